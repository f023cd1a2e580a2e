#pragma once
// The program's command line and its data folder, settled before any window opens.
#include <QStringList>
#include <cstdio>
#include <optional>

// --help and --version, looked for before the windowing system starts, so that they
// work without a display. The exit status when one was answered.
std::optional<int> AnswerInfoOptions(const QStringList& args, std::FILE* out);

// Takes --data-dir from args (see DataFolder.h), refuses what else is not an option of
// the program, creates and checks the data folder, copies a log of the old layout and
// the shipped files where absent. The exit status when the program must not go on
// (2 bad command line, 1 unusable data folder), after one line on err; a message box
// as well when a desktop is there to show it.
std::optional<int> SetUpDataFolder(QStringList args, std::FILE* err);

// The usage text of nembo --help.
extern const char kNemboUsage[];
