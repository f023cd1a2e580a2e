#pragma once
// The tide table of the command line: arguments in, table or a one-line complaint out.
#include <QStringList>
#include <cstdio>

// Runs the tool on its arguments (without the program name). Returns the exit status:
// 0 done, 2 bad input (one line on err), 1 the output could not be written.
int RunTides(const QStringList& args, std::FILE* out, std::FILE* err);
