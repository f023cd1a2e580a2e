/*
 * Wraps a QLockFile so that one program at a time may change a data folder. Acquire either keeps
 * the lock file object or drops it and records why it was refused, and RefusalText turns that
 * record into a sentence. Destruction releases the lock.
 */
#include "DataLock.h"

#include <QDir>
#include <QLockFile>

// Trailing slashes go so that paths and messages have one form: "/data/log//" becomes "/data/log".
// A lone "/" is kept.
DataLock::DataLock(const QString& folder) : folder_(QDir::fromNativeSeparators(folder)) {
  while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/'))) folder_.chop(1);
}

DataLock::~DataLock() { Release(); }

QString DataLock::LockFilePath() const { return folder_ + QStringLiteral("/Nembo.lock"); }

bool DataLock::Acquire() {
  if (IsHeld()) return true;
  // Clears the details of an earlier refusal, so that RefusalText describes this attempt only.
  holder_.clear();
  holderApp_.clear();
  failure_.clear();
  file_ = std::make_unique<QLockFile>(LockFilePath());
  // Only a dead holder makes a lock stale: a window left open for days still owns its log.
  file_->setStaleLockTime(0);
  if (file_->tryLock(0)) return true;
  if (file_->error() == QLockFile::LockFailedError) {
    qint64 pid = 0;
    QString host, app;
    // If the lock's details cannot be read, holder_ stays empty and the message leaves out the
    // bracketed part.
    if (file_->getLockInfo(&pid, &host, &app)) {
      holder_ = QStringLiteral("process %1").arg(pid);
      holderApp_ = app;
      if (!app.isEmpty()) holder_ += QStringLiteral(" (%1)").arg(app);
      if (!host.isEmpty()) holder_ += QStringLiteral(" on host %1").arg(host);
    }
  } else {
    failure_ = file_->error() == QLockFile::PermissionError
                   ? QStringLiteral("The lock file %1 cannot be created: permission denied.").arg(LockFilePath())
                   : QStringLiteral("The lock file %1 cannot be created.").arg(LockFilePath());
  }
  // Drops the unlocked object, so IsHeld is false and a later Acquire starts afresh.
  file_.reset();
  return false;
}

void DataLock::Release() {
  if (file_) file_->unlock();
  file_.reset();
}

bool DataLock::IsHeld() const { return file_ && file_->isLocked(); }

QString DataLock::RefusalText() const {
  if (!failure_.isEmpty()) return failure_ + QStringLiteral(" Nembo cannot make sure it is the only program changing the log in ") + folder_ + QLatin1Char('.');
  // An unknown holder is described as another Nembo window.
  QString text = holderApp_.isEmpty() || holderApp_ == QLatin1String("nembo")
                     ? QStringLiteral("The log in %1 is already open in another Nembo window").arg(folder_)
                     : QStringLiteral("The log in %1 is being changed by another program").arg(folder_);
  if (!holder_.isEmpty()) text += QStringLiteral(" (%1)").arg(holder_);
  return text + QStringLiteral(". Close it first: two programs saving the same log would undo each other's changes.");
}
