#pragma once
// The program's hold on its data folder (GetDataPath()) from start to end: the folder's
// lock, the tidying of what a crash left behind, the store's Init and the start-up
// report of files that did not load.
#include <QString>
#include <QStringList>
#include <cstdint>

// Takes the lock (refusing, with a message, when another Nembo has the log open),
// removes leftover temporary files, sets the backup count from the settings, runs
// gSQL.Init and tells the user once about damaged files and duplicate record numbers.
// 0 when the store is open; 1 when the program should end (already said or reported).
int32_t OpenStore();
// Releases the lock taken by OpenStore.
void CloseStore();

// The temporary files an interrupted save left beside the documents in folder, and in
// its backups; returns the names removed.
QStringList TidyTemporaries(const QString& folder);

// The start-up message about the documents gSQL could not load, and duplicate record
// numbers; empty when all is well.
QString LoadProblems();

// The per-user setting of how many dated backup folders are kept (default 14).
int BackupDaysSetting();
