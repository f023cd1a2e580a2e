#pragma once
#include <QStringList>
#include <cstdio>

// nembo-stats: the statistics window's numbers for one factor; returns the exit status.
int RunStatsTool(const QStringList& args, std::FILE* out, std::FILE* err);
