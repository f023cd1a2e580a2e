/*
 * Opens and closes the program's hold on its data folder. The lock comes first, then leftover
 * files are removed, the store is initialised and load problems are shown, so nothing in the
 * folder is touched before the lock is held. The lock lives in a file-level pointer from a
 * successful OpenStore until CloseStore.
 */
#include "DataGuard.h"

#include <QDir>
#include <QFile>
#include <memory>

#include "DataLock.h"
#include "XmlFile.h"
#include "cSQL.h"
#include "common/CRegSettings.h"
#include "common/Host.h"
#include "common/Paths.h"

namespace {
// Filled only once Init has succeeded; before that the lock belongs to OpenStore's local pointer.
std::unique_ptr<DataLock> gLock;
const int kDefaultBackupDays = 14;
}  // namespace

int BackupDaysSetting() {
  bool ok = false;
  const int n = gSettings.GetSetting(QStringLiteral("Qorvi"), QStringLiteral("BackupDays"),
                                     QString::number(kDefaultBackupDays))
                    .trimmed()
                    .toInt(&ok);
  // Zero is accepted as a setting; "-3" or "abc" falls back to 14.
  return ok && n >= 0 ? n : kDefaultBackupDays;
}

QStringList TidyTemporaries(const QString& folder) {
  QStringList removed;
  const auto tidy = [&](const QString& dir) {
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The names were listed before any deletion, so removing files does not disturb the loop. A
    // name is reported only if its file was really removed.
    for (const QString& name : names)
      for (int d = 0; d < cSQL::kDocCount; ++d)
        if (IsLeftoverTemporary(name, QString::fromLatin1(cSQL::FileName(static_cast<cSQL::Doc>(d)))) &&
            QFile::remove(dir + QLatin1Char('/') + name))
          removed << name;
  };
  tidy(folder);
  const QString backups = folder + QStringLiteral("/backups");
  // Goes one level down only: each folder directly under backups is tidied, not folders inside it.
  for (const QString& day : QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) tidy(backups + QLatin1Char('/') + day);
  return removed;
}

QString LoadProblems() {
  QStringList parts;
  // One document can add two parts, one for damage and one for repeated numbers; the parts are
  // separated by a blank line.
  for (int i = 0; i < cSQL::kDocCount; ++i) {
    const auto d = static_cast<cSQL::Doc>(i);
    if (gSQL.LoadOutcome(d).state == LoadState::Damaged) parts << gSQL.DamagedFileText(d);
    const QStringList dup = gSQL.DuplicateNumbers(d);
    if (!dup.isEmpty())
      parts << QDir::toNativeSeparators(gSQL.FilePath(d)) +
                   (dup.size() == 1 ? QStringLiteral(" holds more than one record numbered ") + dup.first()
                                    : QStringLiteral(" holds more than one record with each of the numbers ") +
                                          dup.join(QStringLiteral(", "))) +
                   QStringLiteral(". Only the first record of a number can be opened, changed or deleted; the file has not been changed.");
  }
  return parts.join(QStringLiteral("\n\n"));
}

int32_t OpenStore() {
  const QString folder = GetDataPath();
  auto lock = std::make_unique<DataLock>(folder);
  if (!lock->Acquire()) {
    Host().MessageBox(lock->RefusalText(), QStringLiteral("Nembo"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    return 1;
  }
  // Only the lock's holder may decide that a temporary file is nobody's.
  TidyTemporaries(folder);
  gSQL.SetBackupDays(BackupDaysSetting());
  // Returning here destroys the local lock, which releases the folder.
  if (gSQL.Init() != 0) return 1;
  gLock = std::move(lock);
  const QString problems = LoadProblems();
  if (!problems.isEmpty())
    Host().MessageBox(problems, QStringLiteral("Nembo"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
  return 0;
}

// Destroying the DataLock releases it; calling this with no lock held does nothing.
void CloseStore() { gLock.reset(); }
