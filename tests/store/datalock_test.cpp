#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InChild.h"
#include "store/DataLock.h"

namespace {

// A second process that takes the folder's lock and holds it until it is killed.
pid_t HoldLockInChild(const QString& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    DataLock lock(folder);
    const char ok = lock.Acquire() ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  if (read(ready[0], &ok, 1) != 1 || ok != '1') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    return -1;
  }
  close(ready[0]);
  return pid;
}

}  // namespace

TEST(DataLock, SecondProcessIsRefusedUntilTheHolderDies) {
  QTemporaryDir dir;
  const pid_t holder = HoldLockInChild(dir.path());
  ASSERT_GT(holder, 0);

  DataLock lock(dir.path());
  EXPECT_FALSE(lock.Acquire());
  EXPECT_FALSE(lock.IsHeld());
  EXPECT_TRUE(lock.Holder().contains(QString::number(holder))) << lock.Holder().toStdString();
  EXPECT_TRUE(lock.RefusalText().contains(dir.path()));
  EXPECT_TRUE(lock.RefusalText().contains("already open in another Nembo window") ||
              lock.RefusalText().contains("being changed by another program"));

  // A crash leaves the lock file behind; it belongs to nobody once its process is gone.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(QFile::exists(lock.LockFilePath()));
  EXPECT_TRUE(lock.Acquire());
  EXPECT_TRUE(lock.IsHeld());

  // Held here now: another process is refused, and releasing lets it in.
  DataLock other(dir.path());
  EXPECT_FALSE(other.Acquire());
  lock.Release();
  EXPECT_FALSE(QFile::exists(lock.LockFilePath()));
  EXPECT_TRUE(other.Acquire());
}

// As root the folder's permissions would not apply, so the attempt runs as nobody.
TEST(DataLock, UnwritableFolderIsRefusedWithItsReason) {
  QTemporaryDir dir;
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
  int status = 0;
  const QByteArray text = InChild(
      [&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        DataLock lock(dir.path());
        const bool got = lock.Acquire();
        return (got ? QString("acquired") : lock.Holder() + "|" + lock.RefusalText()).toUtf8();
      },
      &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(text.startsWith("|")) << text.constData();  // no holder
  EXPECT_TRUE(text.contains("permission denied")) << text.constData();
  EXPECT_TRUE(text.contains(QFile::encodeName(dir.path()))) << text.constData();
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
