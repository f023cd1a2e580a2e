#pragma once
// The solunar table of the command line: arguments in, table or a one-line complaint out.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdio>

// Runs the tool on its arguments (without the program name); writes the table to out
// and a complaint to err. Returns the exit status: 0 done, 2 bad input, 1 output failed.
int RunAlmanac(const QStringList& args, std::FILE* out, std::FILE* err);

struct AlmanacPlace;
// The lines of days days from from, without the header, csv or table, written in order
// while jobs threads work on parts of the range.
void WriteAlmanacTable(std::FILE* out, const AlmanacPlace& place, const QDate& from, int days, int jobs, bool table);
