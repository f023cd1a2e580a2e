#pragma once
// The data folder: where the program and every command-line tool read and write the
// user's files (the documents, pick lists, Nembo.log, backups).
//
// It is, in this order: the folder of "--data-dir DIR" (or "--data-dir=DIR"), the
// NEMBO_DATA_DIR environment variable, or $XDG_DATA_HOME/Nembo (~/.local/share/Nembo).
// The program folder (GetAppPath) only holds what ships and may be read-only.
//
// A command-line tool does, before it touches any data:
//
//   QStringList args = QCoreApplication::arguments();
//   args.removeFirst();
//   if (const auto bad = TakeDataDirOption(args)) { print *bad on stderr; return 2; }
//   // ... parse the remaining args ...
//   // A tool that writes: create and check the folder first.
//   if (const auto bad = PrepareDataFolder()) { print *bad on stderr; return 1; }
//
// GetDataPath() (mMain.h) then names the folder. A tool that only reads need not call
// PrepareDataFolder: a missing folder then just has no files. Put kDataDirHelp in the
// tool's --help text.
#include <QString>
#include <QStringList>
#include <optional>

// The folder used when neither --data-dir nor NEMBO_DATA_DIR is given.
QString DefaultDataPath();

// Removes every "--data-dir DIR" and "--data-dir=DIR" from args (the last one wins),
// falls back to NEMBO_DATA_DIR, then to DefaultDataPath(), makes the folder absolute
// and sets it with SetDataPathOverride. A missing or empty value gives a one-line
// message (without a trailing line break) and leaves the data folder as it was.
std::optional<QString> TakeDataDirOption(QStringList& args);

// Creates the folder (and its parents) when absent and checks that files can be
// created in it. Nothing when it is usable; otherwise one line naming the folder and
// the reason, e.g. "cannot use the data folder /x/Nembo: Permission denied".
std::optional<QString> PrepareDataFolder(const QString& folder);
std::optional<QString> PrepareDataFolder();  // the current GetDataPath()

// The folder of the files that ship with the program: <prefix>/share/nembo beside the
// program's <prefix>/bin (installed, packaged and in a build tree), else the program
// folder itself.
QString ShippedDataPath();

// The files of a data folder that ship with the program.
QStringList ShippedFileNames();

// Copies each file of shipped that data lacks, owner-writable; an existing file is
// never replaced. The reason of a failed copy, naming the file.
std::optional<QString> CopyShippedFiles(const QString& shipped, const QString& data);

// Data kept beside the program, as before the data folder existed.
struct Migration {
  QString from;                  // the folder copied from; empty when nothing was to move
  std::optional<QString> error;  // a copy failed: names the file and the reason
};
// When data has no nembo.xml yet and a folder of the old layout (the program folder, or
// the lib/nembo folder of an earlier install) holds one, copies its data files and
// Nembo.log into data where absent. Never moves, changes or deletes the old files.
// nembo.xml is copied last, so an interrupted copy is done again at the next start.
Migration MigrateOldLayout(const QString& data);

// The option's line for a tool's --help text (ends with a line break).
extern const char kDataDirHelp[];
