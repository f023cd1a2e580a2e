#pragma once
// The shared main of the command-line tools.
#include <QStringList>
#include <cstdio>

// Runs a tool on the program's arguments (without the program name) under a host that
// shows nothing: a store failure is already in Nembo.log, and the tool says it in its
// own one line on standard error.
int RunToolMain(int argc, char** argv, int (*run)(const QStringList& args, std::FILE* out, std::FILE* err));
