#pragma once
#include <QStringList>
#include <cstdio>

// nembo-csv: export and import of entries and locations; returns the exit status.
int RunCsvTool(const QStringList& args, std::FILE* out, std::FILE* err);
