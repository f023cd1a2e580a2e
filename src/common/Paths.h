#pragma once
// Where the program and its data live. Kept apart from mMain so the error log can
// find its folder without depending on the helpers that report errors.
#include <QString>

// The directory of the program, without a trailing separator.
QString GetAppPath();
// Tests and tools point the program directory elsewhere; an empty path restores the default.
void SetAppPathOverride(const QString& path);

// The folder of everything the program writes or the user edits (the documents, pick
// lists, the error log), without a trailing separator: the one set, else
// $XDG_DATA_HOME/Nembo. DataFolder.h sets it from --data-dir and NEMBO_DATA_DIR.
QString GetDataPath();
void SetDataPathOverride(const QString& path);
