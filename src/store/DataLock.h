#pragma once
// One writer per data folder. Every program that changes the documents of a data folder
// (Nembo itself, a bulk import) holds this lock for as long as it may save; read-only
// tools take none. The lock is the file Nembo.lock in the folder. A lock left behind by a
// process that has died (a crash, a power cut) is recovered; a live holder is never
// overridden, however long it has held the lock.
//
//   DataLock lock(GetDataPath());
//   if (!lock.Acquire()) { complain(lock.RefusalText()); return; }
//   ... load, change and save ...
//   // released when lock goes out of scope
#include <QString>
#include <memory>

class QLockFile;

class DataLock {
 public:
  explicit DataLock(const QString& folder);
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

  // Takes the lock without waiting. False when another live process holds it, or the
  // lock file cannot be made (then Holder() is empty and RefusalText() says why).
  bool Acquire();
  void Release();
  bool IsHeld() const;

  QString Folder() const { return folder_; }
  QString LockFilePath() const;
  // After a refused Acquire: who holds the lock, e.g. "process 4242 (nembo) on host anglerpc";
  // empty when that is unknown.
  QString Holder() const { return holder_; }
  // After a refused Acquire: one plain sentence or two for the user, naming the folder.
  QString RefusalText() const;

 private:
  QString folder_;
  std::unique_ptr<QLockFile> file_;
  QString holder_;
  QString holderApp_;
  QString failure_;
};
