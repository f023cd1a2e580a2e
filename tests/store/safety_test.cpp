// Saves under real failures (a full disk, a killed process, another program), damaged
// files at start, backups, and text that must come back as typed.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InChild.h"
#include "ScriptedHost.h"
#include "LogFixture.h"
#include "TestDir.h"
#include "common/mErrors.h"
#include "store/DataGuard.h"
#include "store/DataLock.h"
#include "store/EntryLayout.h"
#include "store/XmlFile.h"
#include "store/cSQL.h"

namespace {

// n entries made from the shipped blank entry, numbered 1..n.
QByteArray EntryFile(int n) {
  QVector<LogEntry> entries;
  for (int i = 1; i <= n; ++i) entries << MakeEntry(i);
  return LogXml(entries);
}

// Temporary files of a save carry the data file's name plus a further suffix, as in
// nembo.xml.AbC123, so ".xml." in the middle of a name finds them.
QStringList Leftovers(const QString& dir) {
  QStringList out;
  for (const QString& n : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    if (n.contains(".xml.")) out << n;
  return out;
}

// Messages raised in a child process stay in that child's memory, so tests there return them to
// the parent as text.
QByteArray Messages() {
  QByteArray out;
  for (const auto& m : TestHost().messages) out += m.title.toUtf8() + ": " + m.text.toUtf8() + "\n";
  return out;
}

// With --noout xmllint prints no document, only its complaints, and those go to standard error.
bool XmllintAccepts(const QString& file, QString* complaint = nullptr) {
  QProcess p;
  p.start("xmllint", {"--noout", file});
  p.waitForFinished(30000);
  if (complaint) *complaint = QString::fromUtf8(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

// The disk fills during the save: write() fails with EFBIG under RLIMIT_FSIZE, which is
// what an unbuffered write meets on a full disk, without needing root or a small file system.
TEST(SaveSafety, FullDiskLeavesTheOldFileAndReportsIt) {
  // Each operation runs with a small and a large file, because a small one may sit in the write
  // buffer until the flush while a large one meets the limit during the writes.
  const struct {
    const char* op;
    int entries;
  } cases[] = {{"insert", 3}, {"update", 3}, {"delete", 3}, {"insert", 200}, {"update", 200}, {"delete", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " with " + std::to_string(c.entries) + " entries");
    TestDir dir;
    dir.CopyData();
    dir.Write("nembo.xml", EntryFile(c.entries));
    ASSERT_EQ(dir.InitStore(), 0);
    const QByteArray before = dir.Read("nembo.xml");
    ASSERT_EQ(before.size() < 16384, c.entries == 3);  // a small file fits Qt's write buffer
    const std::string op = c.op;

    // The size limit and the ignored signal belong to a process, so the failing save runs in a
    // child and the test process keeps its own limits. The child starts with a copy of the store
    // opened above.
    const QByteArray out = InChild([&]() -> QByteArray {
      // By default SIGXFSZ ends the process at the limit; ignored, it lets write() return the
      // error that the store has to handle.
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{};
      getrlimit(RLIMIT_FSIZE, &lim);
      // A quarter is too little even for the delete from three entries, which still leaves about
      // two thirds of the file. With 8000 bytes before, writing stops at 2000. The hard limit
      // stays as it was, so the soft one can be raised again below.
      const rlimit low{static_cast<rlim_t>(before.size() / 4), lim.rlim_max};
      setrlimit(RLIMIT_FSIZE, &low);
      int32_t status = -1;
      if (op == "insert") {
        // Number 0 fetches the blank entry, and updating that adds it under the next free number:
        // 4 after three entries.
        cRecord r;
        gSQL.EntryGet(0, r);
        status = gSQL.EntryUpdate(r.node());
      } else if (op == "update") {
        cRecord r;
        gSQL.EntryGet(2, r);
        // As many x's as the whole old file has bytes: the new file is sure to outgrow the limit,
        // and the run is easy to find afterwards.
        r.SetField(entry::kObbos, QString(before.size(), QLatin1Char('x')));
        status = gSQL.EntryUpdate(r.node());
      } else {
        status = gSQL.EntryDelete(2);
      }
      // Compared before the limit is lifted, so this sees the file as the failed save left it.
      QFile f(dir.File("nembo.xml"));
      const bool same = f.open(QIODevice::ReadOnly) && f.readAll() == before;
      QByteArray report = "status=" + QByteArray::number(status) + "\nsame=" + QByteArray::number(same) + "\n" +
                          QByteArray::number(before.size()) + "\n" + Messages();
      // Room again: the change kept in memory reaches the file with the next save.
      setrlimit(RLIMIT_FSIZE, &lim);
      // No entry has number 9999, yet the call still saves and returns 0. It adds no change of its
      // own, so whatever is new in the file comes from the operation that failed before.
      report += "later=" + QByteArray::number(gSQL.EntryDelete(9999)) + "\n";
      return report;
    });

    // A status of 1 means the call failed and has already shown its message.
    EXPECT_TRUE(out.startsWith("status=1\n")) << out.constData();
    EXPECT_TRUE(out.contains("Nembo Error: An error has occurred in Nembo in cSQL.Entry")) << out.constData();
    EXPECT_TRUE(out.contains(QFile::encodeName(dir.File("nembo.xml")) + ": File too large")) << out.constData();
    EXPECT_TRUE(out.contains("\nsame=1\n")) << out.constData();
    EXPECT_TRUE(out.contains("later=0")) << out.constData();
    // The failed save left nothing behind; the later one wrote the kept change.
    EXPECT_TRUE(Leftovers(dir.path()).isEmpty()) << Leftovers(dir.path()).join(' ').toStdString();
    // Read from disk in the parent, whose own store never saw the child's change, so only the
    // later save can have put it there.
    const QByteArray after = dir.Read("nembo.xml");
    if (op == "insert") {
      EXPECT_TRUE(after.contains("<NemboNo>" + QByteArray::number(c.entries + 1) + "</NemboNo>"));
    } else if (op == "update") {
      EXPECT_TRUE(after.contains(QByteArray(before.size(), 'x')));
    } else {
      EXPECT_FALSE(after.contains("<NemboNo>2</NemboNo>"));
    }
  }
}

namespace {
// A device that takes the first `room` bytes and refuses the rest.
class FailingDevice final : public QIODevice {
 public:
  // The device opens itself, ready for WriteDocument.
  explicit FailingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
  QByteArray taken;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Accepts part of a write before refusing, as a filling disk does. With room for 100 bytes and
  // writes of 60, the first is taken whole, the second returns 40 and the third returns -1. A
  // caller that checks only for -1 would miss the short second write.
  qint64 writeData(const char* data, qint64 len) override {
    const qint64 n = std::min(len, room_ - taken.size());
    if (n <= 0) {
      setErrorString("device full");
      return -1;
    }
    taken.append(data, n);
    return n;
  }

 private:
  // The total capacity, not what remains; the rest is worked out from the size of taken.
  qint64 room_;
};
}  // namespace

// Covers the three outcomes of WriteDocument: a device that runs out of room, one with room to
// spare, and a file whose error shows only at the flush. Failure must arrive as a RunError, so
// reaching the line after the call is itself a test failure.
TEST(SaveSafety, SerialiserReportsARefusingDevice) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(EntryFile(3).constData()));
  const std::string whole = SerialiseDocument(doc);

  FailingDevice dev(100);
  try {
    WriteDocument(doc, dev);
    ADD_FAILURE() << "a short write was taken for success";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, static_cast<int>(ErrNo::FileWrite));
    EXPECT_TRUE(e.description.contains("device full")) << e.description.toStdString();
  }
  // One mebibyte is ample for three entries, and the bytes must equal what SerialiseDocument gives
  // for the same document.
  FailingDevice roomy(1 << 20);
  WriteDocument(doc, roomy);
  EXPECT_EQ(roomy.taken.toStdString(), whole);

  // A buffered file takes the bytes into its buffer; only the flush meets the full disk.
  QFile full("/dev/full");
  // Opening /dev/full succeeds; it is writing to it that fails with "No space left on device".
  ASSERT_TRUE(full.open(QIODevice::WriteOnly));
  try {
    WriteDocument(doc, full);
    ADD_FAILURE() << "a failed flush was taken for success";
  } catch (const RunError& e) {
    EXPECT_TRUE(e.description.contains("/dev/full")) << e.description.toStdString();
    EXPECT_TRUE(e.description.contains("No space left on device")) << e.description.toStdString();
  }
}

TEST(SaveSafety, ReadOnlyFileNamesTheFile) {
  TestDir dir;
  dir.CopyData();
  ASSERT_EQ(dir.InitStore(), 0);
  // Permissions change only after the store has loaded, so reading works and the save alone meets
  // the read-only file. The folder stays writable.
  QFile::setPermissions(dir.File("Rpt.xml"), QFileDevice::ReadOwner);
  cRecord r;
  ASSERT_EQ(gSQL.ReportGet(0, r), 0);
  EXPECT_EQ(gSQL.ReportUpdate(r.node()), 1);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.contains(dir.File("Rpt.xml") + ": the file is read-only"))
      << TestHost().messages[0].text.toStdString();
}

// Another program writes the file while it is open here: same size, same time stamp, so
// only the content tells; then one that replaces the file by another of its own.
TEST(SaveSafety, OutsideChangeIsNeverOverwritten) {
  // The first round defeats a check by size and time; the second swaps in a different file under
  // the same name, one byte longer.
  for (const bool sameStamp : {true, false}) {
    SCOPED_TRACE(sameStamp ? "same size and time" : "replaced");
    TestDir dir;
    dir.CopyData();
    dir.Write("nembo.xml", EntryFile(3));
    ASSERT_EQ(dir.InitStore(), 0);
    QByteArray theirs = EntryFile(3);
    // One digit replaces another, so the length stays the same. The 7 also marks their version
    // when it is reloaded later.
    theirs.replace("<NemboNo>3</NemboNo>", "<NemboNo>7</NemboNo>");
    const QByteArray path = QFile::encodeName(dir.File("nembo.xml"));
    if (sameStamp) {
      // The times are taken before the write and put back after it, to the nanosecond, access time
      // first as utimensat expects.
      struct stat st;
      ASSERT_EQ(stat(path.constData(), &st), 0);
      dir.Write("nembo.xml", theirs);
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else {
      dir.Write("theirs.tmp", theirs + " ");
      // QFile::rename does not overwrite an existing file, so the old one has to go first.
      ASSERT_TRUE(QFile::remove(dir.File("nembo.xml")));
      ASSERT_TRUE(QFile::rename(dir.File("theirs.tmp"), dir.File("nembo.xml")));
    }
    const QByteArray onDisk = dir.Read("nembo.xml");

    // No reload: their file stays, this window keeps its change.
    TestHost().answers = {MsgResult::OK, MsgResult::No};
    EXPECT_EQ(gSQL.EntryDelete(1), 1);
    ASSERT_EQ(TestHost().messages.size(), 2u);
    EXPECT_TRUE(TestHost().messages[0].text.contains(dir.File("nembo.xml") + " was changed by another program"))
        << TestHost().messages[0].text.toStdString();
    EXPECT_EQ(TestHost().messages[1].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(TestHost().messages[1].text.contains("Reload it now?"));
    EXPECT_EQ(dir.Read("nembo.xml"), onDisk);
    RecordList l;
    // Two entries are left in memory: the refused delete still counts in this window although the
    // disk holds three.
    ASSERT_EQ(gSQL.EntryList(l), 0);
    EXPECT_EQ(l.size(), 2u);

    // The next save is refused the same way; this time the user reloads.
    TestHost().Clear();
    TestHost().answers = {MsgResult::OK, MsgResult::Yes};
    // Reloading does not repeat the delete, so the call still returns 1. Both deletes of entry 1
    // are dropped and the list has three entries again, the last being their number 7.
    EXPECT_EQ(gSQL.EntryDelete(1), 1);
    EXPECT_EQ(dir.Read("nembo.xml"), onDisk);
    ASSERT_EQ(gSQL.EntryList(l), 0);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(Field(l[2], 0), "7");
    // From their version on, saves go through again.
    EXPECT_EQ(gSQL.EntryDelete(7), 0);
    EXPECT_FALSE(dir.Read("nembo.xml").contains("<NemboNo>7</NemboNo>"));
  }
}

// OpenStore must refuse while another process holds the folder's lock, name that process and leave
// the store uninitialised. Once the holder is dead, the same call must succeed.
TEST(SaveSafety, SecondProgramOnTheFolderIsRefusedAtStart) {
  TestDir dir;
  dir.CopyData();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    DataLock lock(dir.path());
    const char c = lock.Acquire() ? '1' : '0';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    // The child must stay alive and keep the lock object in scope; it leaves this loop only by
    // being killed.
    for (;;) pause();
  }
  char c = 0;
  // Waiting for the byte makes sure the lock is taken before OpenStore tries; otherwise the two
  // processes would race for it.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');

  EXPECT_EQ(OpenStore(), 1);
  EXPECT_FALSE(gSQL.IsInitialised());
  ASSERT_EQ(TestHost().messages.size(), 1u);
  const QString text = TestHost().messages[0].text;
  EXPECT_TRUE(text.contains("The log in " + dir.path())) << text.toStdString();
  EXPECT_TRUE(text.contains("(process " + QString::number(holder))) << text.toStdString();
  EXPECT_TRUE(text.contains("Close it first")) << text.toStdString();

  kill(holder, SIGKILL);
  // A killed process keeps its number until it is waited for, so without this the holder could
  // still look alive.
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  TestHost().Clear();
  EXPECT_EQ(OpenStore(), 0);  // the dead holder's lock is recovered
  EXPECT_TRUE(TestHost().messages.empty()) << Messages().constData();
  CloseStore();
}

// Kills an inserting process at random moments; every file must load afterwards, holding
// the entries of whole inserts only (numbered 1..n, each complete).
TEST(SaveSafety, KilledDuringInsertsLeavesWholeFiles) {
  TestDir dir;
  dir.CopyData();
  // Starting from an empty log makes the numbering predictable: record n must carry number n.
  dir.Write("nembo.xml", "<data></data>");
  const int fields = entry::kFieldCount;
  int last = 0;
  int kills = 0;
  // The folder is kept from round to round, so each child also has to open what the previous kill
  // left, including a lock file whose owner is dead.
  for (int round = 0; round < 50; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      if (OpenStore() != 0) _exit(3);
      // Sent only after the store is open, so the kill falls among the inserts and not in the
      // start.
      if (write(ready[1], "1", 1) != 1) _exit(4);
      for (;;) {
        cRecord r;
        // Different exit codes tell a failed start (3), a failed signal to the parent (4) and a
        // failed insert (6) apart.
        if (gSQL.EntryGet(0, r) != 0 || gSQL.EntryUpdate(r.node()) != 0) _exit(6);
      }
    }
    // With the parent's write end closed, a child that exits early ends the pipe, and the read
    // returns 0 instead of waiting.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // Between 1 and just under 15 milliseconds, so that kills land at different points of a save.
    usleep(QRandomGenerator::global()->bounded(1000, 15000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child must have died from the signal; a normal exit would mean that an insert or the
    // start failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the insert loop stopped by itself: " << status;
    ++kills;

    // Every data file is loaded, not just the log, since a start or a save might touch the others
    // too.
    for (int d = 0; d < cSQL::kDocCount; ++d) {
      pugi::xml_document doc;
      const auto name = QString::fromLatin1(cSQL::FileName(static_cast<cSQL::Doc>(d)));
      ASSERT_EQ(LoadDocumentFrom(doc, dir.File(name)).state, LoadState::Loaded) << name.toStdString();
    }
    pugi::xml_document doc;
    ASSERT_EQ(LoadDocumentFrom(doc, dir.File("nembo.xml")).state, LoadState::Loaded);
    int n = 0;
    // The document's first child is the root element and its children are the records. A gap, a
    // repeat or a half-written record shows up as a wrong number or a wrong field count.
    for (pugi::xml_node r = doc.first_child().first_child(); r; r = r.next_sibling()) {
      ++n;
      ASSERT_EQ(Field(r, 0), QString::number(n));
      ASSERT_EQ(FieldCount(r), fields);
    }
    EXPECT_GE(n, last);  // a saved insert is never undone
    last = n;
  }
  EXPECT_EQ(kills, 50);
  // Guards against a run in which no insert reached the disk, which would pass the checks above
  // without testing anything.
  EXPECT_GT(last, 0);
  // What the kills left is tidied at the next start, under the lock.
  TestHost().Clear();
  ASSERT_EQ(OpenStore(), 0);
  EXPECT_TRUE(Leftovers(dir.path()).isEmpty());
  EXPECT_TRUE(TestHost().messages.empty()) << Messages().constData();
  CloseStore();
}

// Only a data file's name followed by a dot and six letters or digits is removed. The others
// differ in one point each: "bak" is too short, "AbC1234" has seven characters, and notes.txt is
// not a data file. Dated backup folders are tidied as well.
TEST(SaveSafety, StartTidiesOnlyLeftoverTemporaries) {
  TestDir dir;
  dir.CopyData();
  for (const char* n : {"nembo.xml.AbC123", "Rpt.xml.x1y2z3", "nembo.xml.bak", "nembo.xml.AbC1234", "notes.txt.AbC123"})
    dir.Write(n, "x");
  QDir(dir.path()).mkpath("backups/2026-01-02");
  dir.Write("backups/2026-01-02/location.xml.Q9w8e7", "x");
  ASSERT_EQ(OpenStore(), 0);
  CloseStore();
  QStringList left = QDir(dir.path()).entryList({"*.xml.*", "*.txt.*"}, QDir::Files);
  // Sorting fixes the order for the comparison; capitals come before small letters, so AbC1234
  // precedes bak.
  left.sort();
  EXPECT_EQ(left, QStringList({"nembo.xml.AbC1234", "nembo.xml.bak", "notes.txt.AbC123"}));
  EXPECT_FALSE(QFile::exists(dir.File("backups/2026-01-02/location.xml.Q9w8e7")));
}

// Each kind of damage has its own message naming the file; the file is never changed.
TEST(StartSafety, DamagedFilesAreNamedAndLeftAlone) {
  // Each row gives a file, its damaged content and the reason expected in the message. Columns
  // count from 1: in the second line of the "caf" case, <StartDate> takes 11 and "caf" 3, so the
  // bad byte is at column 15. The binary case passes its length because its first byte is zero and
  // would otherwise end the text.
  const struct {
    const char* file;
    QByteArray content;
    const char* reason;
  } cases[] = {
      {"nembo.xml", "", "could not be read: is empty"},
      {"nembo.xml", QByteArray("\x00\x01\x02\xff", 4), "is not UTF-8 text: byte 0x00 at line 1, column 1"},
      {"nembo.xml", "<data><nembo><NemboNo>1</NemboNo>\n<StartDate>caf\xe9</StartDate></nembo></data>",
       "is not UTF-8 text: byte 0xe9 at line 2, column 15"},
      {"location.xml", "<root><location><LocNo>1</LocNo></location></root>", "its root element is <root>, not <data>"},
      {"Rpt.xml", "<data><report><RptNo>1</RptNo>\n<RptDesc>Tro", "at line 2"},
      {"field.xml", "<data><field><FieldNo>1</FieldNo></fild></data>", "start-end tags mismatch at line 1, column"},
      {"nemboblank.xml", "<data></data>trailing", "other than the <data> element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TestDir dir;
    dir.CopyData();
    dir.Write(c.file, c.content);
    // A damaged file does not stop the start: the store opens, with one message about that file.
    ASSERT_EQ(OpenStore(), 0);
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const QString text = TestHost().messages[0].text;
    EXPECT_TRUE(text.contains(dir.File(c.file) + " could not be read: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    EXPECT_TRUE(text.contains("The file has not been changed")) << text.toStdString();
    EXPECT_TRUE(text.contains("There is no backup of it.")) << text.toStdString();
    // Whatever the user then does, that file stays as it was.
    cRecord r;
    // The results are ignored, because some of these calls fail depending on which file is
    // damaged. What counts is that none of them writes over it, as the last line of the loop
    // checks.
    if (gSQL.EntryGet(0, r) == 0) gSQL.EntryUpdate(r.node());
    if (gSQL.LocationGet(0, r) == 0) gSQL.LocationUpdate(r.node());
    if (gSQL.ReportGet(0, r) == 0) gSQL.ReportUpdate(r.node());
    gSQL.EntryDelete(1);
    gSQL.ReportDelete(1);
    CloseStore();
    // The store is global, so it is emptied before the next round opens another folder.
    gSQL.DeInit();
    EXPECT_EQ(dir.Read(c.file), c.content);
  }
}

// The backup named is the newest that really holds the file: the folder for 2026-05-06 is later
// but has no location.xml, so the one of 2026-03-04 is given.
TEST(StartSafety, FolderInPlaceOfAFileAndTheLatestBackupAreNamed) {
  TestDir dir;
  dir.CopyData();
  ASSERT_TRUE(QFile::remove(dir.File("location.xml")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("location.xml"));
  for (const char* day : {"2026-01-02", "2026-03-04"}) {
    QDir(dir.path()).mkpath(QString("backups/") + day);
    dir.Write(QString("backups/") + day + "/location.xml", "<data></data>");
  }
  QDir(dir.path()).mkpath("backups/2026-05-06");  // a later day without this file
  ASSERT_EQ(OpenStore(), 0);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  const QString text = TestHost().messages[0].text;
  EXPECT_TRUE(text.contains(dir.File("location.xml") + " could not be read: is a folder")) << text.toStdString();
  EXPECT_TRUE(text.contains("Its latest backup is " + dir.File("backups/2026-03-04/location.xml"))) << text.toStdString();
  CloseStore();
}

// As root a file's permissions would not apply, so the start runs as nobody.
TEST(StartSafety, UnreadableFileSaysPermissionDenied) {
  TestDir dir;
  dir.CopyData();
  // Qt writes permissions as hex digits for owner, user, group and others. The folder must be open
  // to all, or the child running as nobody could not enter it or create files there.
  QFile::setPermissions(dir.path(), QFile::Permissions(0x7777));
  for (const QString& n : QDir(dir.path()).entryList(QDir::Files))
    QFile::setPermissions(dir.File(n), QFile::Permissions(0x6666));
  // All rights are removed from this one file, so it alone fails to load.
  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::Permissions());
  const QByteArray before = dir.Read("nembo.xml");
  int status = 0;
  const QByteArray out = InChild(
      [&]() -> QByteArray {
        // The group has to change first: after setuid the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return "cannot become nobody";
        const int32_t opened = OpenStore();
        cRecord r;
        // Tries to save over the unreadable log; the parent then checks that its content is the
        // same.
        if (gSQL.EntryGet(0, r) == 0) gSQL.EntryUpdate(r.node());
        return "opened=" + QByteArray::number(opened) + "\n" + Messages();
      },
      &status);
  EXPECT_TRUE(out.startsWith("opened=0\n")) << out.constData();
  EXPECT_TRUE(out.contains(QFile::encodeName(dir.File("nembo.xml")) + " could not be read: permission denied"))
      << out.constData();
  EXPECT_EQ(dir.Read("nembo.xml"), before);
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A repeated number is only a warning: the store opens, all three records are listed, and closing
// does not rewrite the file to repair it.
TEST(StartSafety, DuplicateNumbersAreReported) {
  TestDir dir;
  dir.CopyData();
  const QByteArray entries = EntryFile(3).replace("<NemboNo>3</NemboNo>", "<NemboNo>2</NemboNo>");
  dir.Write("nembo.xml", entries);
  ASSERT_EQ(OpenStore(), 0);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.contains(dir.File("nembo.xml") + " holds more than one record numbered 2"))
      << TestHost().messages[0].text.toStdString();
  RecordList l;
  EXPECT_EQ(gSQL.EntryList(l), 0);  // the log still opens
  EXPECT_EQ(l.size(), 3u);
  CloseStore();
  EXPECT_EQ(dir.Read("nembo.xml"), entries);
}

TEST(BackupSafety, FirstSaveOfTheDayKeepsTheFileAsTheDayFoundIt) {
  TestDir dir;
  dir.CopyData();
  dir.Write("nembo.xml", EntryFile(2));
  const QByteArray morning = dir.Read("nembo.xml");
  // Twenty older days with changes; with today's that is one too many of 14 ... and more.
  for (int i = 1; i <= 20; ++i) {
    const QString day = QDate::currentDate().addDays(-i).toString("yyyy-MM-dd");
    QDir(dir.path()).mkpath("backups/" + day);
    dir.Write("backups/" + day + "/nembo.xml", "<data></data>");
  }
  // Its name is not a date, so it neither counts towards the 14 nor gets deleted.
  QDir(dir.path()).mkpath("backups/keep-me");
  ASSERT_EQ(OpenStore(), 0);
  ASSERT_EQ(gSQL.EntryDelete(1), 0);
  // A second save on the same day must leave the backup alone; copying again would store a log
  // that already lacks entry 1.
  ASSERT_EQ(gSQL.EntryDelete(2), 0);
  const QString today = "backups/" + QDate::currentDate().toString("yyyy-MM-dd");
  EXPECT_EQ(dir.Read(today + "/nembo.xml"), morning);
  EXPECT_FALSE(QFile::exists(dir.File(today + "/location.xml")));  // not changed today
  QStringList days = QDir(dir.File("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  EXPECT_EQ(days.size(), 15);  // 14 dated folders and the user's own
  EXPECT_TRUE(days.contains("keep-me"));
  EXPECT_TRUE(days.contains(QDate::currentDate().addDays(-13).toString("yyyy-MM-dd")));
  EXPECT_FALSE(days.contains(QDate::currentDate().addDays(-14).toString("yyyy-MM-dd")));
  CloseStore();

  // A later start the same day keeps the morning's copy.
  ASSERT_EQ(OpenStore(), 0);
  // There is no entry 5, but the call saves all the same. The log is empty by now, so a fresh copy
  // would differ from the morning's.
  ASSERT_EQ(gSQL.EntryDelete(5), 0);
  EXPECT_EQ(dir.Read(today + "/nembo.xml"), morning);
  EXPECT_TRUE(TestHost().messages.empty()) << Messages().constData();
  CloseStore();
}

TEST(BackupSafety, FailedBackupIsReportedOnceAndNeverBlocksTheSave) {
  TestDir dir;
  dir.CopyData();
  // A plain file with the folder's name makes it impossible to create any dated folder below it.
  dir.Write("backups", "a file where the folder should be");
  ASSERT_EQ(OpenStore(), 0);
  ASSERT_EQ(gSQL.EntryDelete(1), 0);
  cRecord r;
  ASSERT_EQ(gSQL.LocationGet(0, r), 0);
  // Saving a second file cannot be backed up either, but the message count must stay at one. The
  // save itself still goes through, as the new location number 1 in the file shows.
  ASSERT_EQ(gSQL.LocationUpdate(r.node()), 0);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.contains("could not make today's backup of nembo.xml"))
      << TestHost().messages[0].text.toStdString();
  EXPECT_TRUE(dir.Read("location.xml").contains("<LocNo>1</LocNo>"));
  CloseStore();
}

TEST(TextSafety, WhitespaceComesBackAndControlCharactersAreDropped) {
  TestDir dir;
  dir.CopyData();
  ASSERT_EQ(dir.InitStore(), 0);
  cRecord r;
  ASSERT_EQ(gSQL.EntryGet(0, r), 0);
  // Texts of nothing but white space are the hard case, since XML parsers often drop them by
  // default.
  r.SetField(entry::kObbos, " ");
  r.SetField(entry::kWeather, "\t");
  // XML 1.0 does not allow characters 1 and 0x1f, so they are dropped, while 0x7f is allowed and
  // stays. A bare carriage return would be read back as a line feed, so "\r\n" tests that it is
  // written in a form that survives.
  r.SetField(entry::kWaterClarity, QString("a") + QChar(1) + "b" + QChar(0x1f) + "\r\nc" + QChar(0x7f));
  r.SetField(entry::kTargetSpecies, "  two  ");
  ASSERT_EQ(gSQL.EntryUpdate(r.node()), 0);
  QString complaint;
  EXPECT_TRUE(XmllintAccepts(dir.File("nembo.xml"), &complaint)) << complaint.toStdString();

  // Opening again reads the texts from the file; without it the checks would only see what was
  // kept in memory.
  ASSERT_EQ(dir.InitStore(), 0);
  ASSERT_EQ(gSQL.EntryGet(1, r), 0);
  EXPECT_EQ(r.Field(entry::kObbos), " ");
  EXPECT_EQ(r.Field(entry::kWeather), "\t");
  EXPECT_EQ(r.Field(entry::kWaterClarity), QString("ab\r\nc") + QChar(0x7f));
  EXPECT_EQ(r.Field(entry::kTargetSpecies), "  two  ");

  // A file written elsewhere with such characters loads without them, and saves clean.
  dir.Write("location.xml",
            "<data>\n  <location><LocNo>1</LocNo><LocName>Weir&#1; pool\x02</LocName><a> </a><b/><c/><d/><e/><f/>"
            "<g>1</g><h/></location>\n</data>\n");
  ASSERT_EQ(dir.InitStore(), 0);
  // Both forms disappear: the reference &#1; inside the name and the raw byte 2 at its end.
  EXPECT_EQ(gSQL.LocationNameGet("1"), "Weir pool");
  ASSERT_EQ(gSQL.LocationGet(1, r), 0);
  // The single space inside <a> is a value and is kept, unlike the line breaks and indentation
  // between elements, which must be gone after the save.
  EXPECT_EQ(r.Field(2), " ");
  ASSERT_EQ(gSQL.LocationUpdate(r.node()), 0);
  EXPECT_TRUE(XmllintAccepts(dir.File("location.xml"), &complaint)) << complaint.toStdString();
  EXPECT_FALSE(dir.Read("location.xml").contains('\n'));  // indentation is not kept as text
}
