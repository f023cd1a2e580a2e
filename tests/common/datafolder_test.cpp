// The data folder: where it is, its creation and checks, the copy of an old-layout log
// and of the shipped files, and where the file dialogs open.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "app/DataStart.h"
#include "common/DataFolder.h"
#include "common/DialogFolders.h"
#include "common/Paths.h"

namespace {

// A failed ASSERT returns only from this helper, so the calling test runs on and fails at its own
// later checks. Missing parent folders are made first, which lets a test name a path deep in a
// tree that does not exist yet.
void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(content);
}

// Gives an empty array for a file that cannot be opened, just as for an empty one, so a missing
// copy shows up as a mismatch against a non-empty expected text.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs SetUpDataFolder with its standard error caught.
struct SetUpRun {
  // No value means that the start may go on. A value is the exit status: in the tests below 2
  // stands for a bad command line and 1 for a folder that cannot be used.
  std::optional<int> status;
  QString err;
};
// Hands SetUpDataFolder a temporary file in place of standard error and reads it back afterwards.
// At most 4096 bytes come back, which is ample for the one-line messages checked here.
SetUpRun RunSetUp(const QStringList& args) {
  SetUpRun r;
  std::FILE* err = std::tmpfile();
  r.status = SetUpDataFolder(args, err);
  // A stream opened for update must be repositioned between writing and reading, and the reading
  // has to begin at the first byte.
  std::rewind(err);
  char buf[4096];
  const size_t n = std::fread(buf, 1, sizeof buf, err);
  std::fclose(err);
  r.err = QString::fromLocal8Bit(buf, static_cast<qsizetype>(n));
  return r;
}

class DataFolderTest : public ::testing::Test {
 protected:
  // The overrides, the environment variable and the scripted host belong to the whole process, not
  // to the fixture, so whatever a test leaves in them would carry over into the next test.
  void TearDown() override {
    SetAppPathOverride(QString());
    SetDataPathOverride(QString());
    qunsetenv("NEMBO_DATA_DIR");
    TestHost().Clear();
  }
  QTemporaryDir root;
};

// Checks the order of precedence: the option beats the variable, and the variable beats the
// default under XDG_DATA_HOME. Folders come out absolute and cleaned, so "/tmp/from-env/" loses
// its slash and "rel/../here" becomes "here" under the current folder.
TEST_F(DataFolderTest, OptionVariableAndDefault) {
  // The test main gives every test a private XDG_DATA_HOME.
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  // With an empty variable the expected default below would shrink to "/Nembo" and mean nothing.
  ASSERT_FALSE(xdg.isEmpty());
  EXPECT_EQ(DefaultDataPath(), QDir::cleanPath(xdg + "/Nembo"));
  const QString abs = root.path() + "/given";
  struct Case {
    const char* what;
    QStringList args;
    const char* env;
    QString folder;
    QStringList left;
  } cases[] = {
      {"default", {"-x"}, nullptr, QDir::cleanPath(xdg + "/Nembo"), {"-x"}},
      {"variable", {}, "/tmp/from-env/", "/tmp/from-env", {}},
      {"empty variable", {}, "", QDir::cleanPath(xdg + "/Nembo"), {}},
      {"option", {"a", "--data-dir", abs, "b"}, "/tmp/from-env", abs, {"a", "b"}},
      {"option with =", {"--data-dir=" + abs}, nullptr, abs, {}},
      {"last option wins", {"--data-dir", "/tmp/first", "--data-dir", abs}, nullptr, abs, {}},
      {"relative", {"--data-dir", "rel/../here"}, nullptr, QDir::cleanPath(QDir::currentPath() + "/here"), {}},
  };
  for (const Case& c : cases) {
    // A null env means that the variable is not set at all, while "" means set but empty. Both
    // must lead to the default folder.
    if (c.env) qputenv("NEMBO_DATA_DIR", c.env); else qunsetenv("NEMBO_DATA_DIR");
    // Drops the folder chosen in the round before, which would otherwise still be in force for a
    // case without an option.
    SetDataPathOverride(QString());
    // TakeDataDirOption removes what it uses from the list it is given, so it gets a copy: {"a",
    // "--data-dir", abs, "b"} is left as {"a", "b"}.
    QStringList args = c.args;
    EXPECT_EQ(TakeDataDirOption(args), std::nullopt) << c.what;
    EXPECT_EQ(GetDataPath(), c.folder) << c.what;
    EXPECT_EQ(args, c.left) << c.what;
  }
  // A missing or empty value is refused and changes nothing.
  for (const QStringList& bad : {QStringList{"--data-dir"}, QStringList{"--data-dir", "--help"}, QStringList{"--data-dir="}}) {
    // A known folder is put in force first, so that a refused option which still changed something
    // would show. "--help" after the option counts as a missing value, not as a folder name.
    SetDataPathOverride("/tmp/kept");
    QStringList args = bad;
    const auto message = TakeDataDirOption(args);
    ASSERT_TRUE(message.has_value()) << bad.join(' ').toStdString();
    EXPECT_TRUE(message->startsWith("--data-dir has")) << message->toStdString();
    EXPECT_EQ(GetDataPath(), "/tmp/kept");
    EXPECT_EQ(args, bad);
  }
}

// No value from PrepareDataFolder means success. A failure gives one text that names the folder as
// it was passed in and then the reason.
TEST_F(DataFolderTest, PrepareCreatesOrNamesFolderAndReason) {
  // None of the three levels exists yet, so the whole chain has to be created.
  const QString nested = root.path() + "/a/b/Nembo";
  EXPECT_EQ(PrepareDataFolder(nested), std::nullopt);
  EXPECT_TRUE(QFileInfo(nested).isDir());
  // Hidden entries are listed too, since a leftover whose name starts with a dot would otherwise
  // go unnoticed.
  EXPECT_EQ(QDir(nested).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
      << "the write check leaves nothing behind";
  EXPECT_EQ(PrepareDataFolder(nested), std::nullopt) << "an existing folder";

  // One plain file serves two failures: as the data folder itself it gets a reason worded by the
  // program, and as the parent of the data folder it gets the system's error text.
  WriteFile(root.path() + "/file", "x");
  struct Bad {
    QString folder;
    const char* reason;
  } bad[] = {{root.path() + "/file", "it is a file, not a folder"},
             {root.path() + "/file/Nembo", "Not a directory"}};
  for (const Bad& b : bad) {
    const auto message = PrepareDataFolder(b.folder);
    ASSERT_TRUE(message.has_value()) << b.folder.toStdString();
    EXPECT_EQ(*message, "cannot use the data folder " + b.folder + ": " + b.reason);
  }
  // Permission bits do not stop root, so the locked folder would be usable and the expected
  // refusals would not come.
  if (::geteuid() != 0) {
    const QString locked = root.path() + "/locked";
    QDir().mkpath(locked);
    // Without write permission the folder can still be entered. The first call below therefore
    // fails on writing into an existing folder, the second on creating a new one inside it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(PrepareDataFolder(locked), "cannot use the data folder " + locked + ": Permission denied");
    EXPECT_EQ(PrepareDataFolder(locked + "/Nembo"), "cannot use the data folder " + locked + "/Nembo: Permission denied");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

// An old log beside the program: root/prog/bin holds it, root/prog/share/nembo what ships.
class MigrationTest : public DataFolderTest {
 protected:
  // Builds an installed program tree with the real shipped files in it. The folder named by data
  // is deliberately not created, because that is the job of the code under test.
  void SetUp() override {
    bin = root.path() + "/prog/bin";
    shipped = root.path() + "/prog/share/nembo";
    data = root.path() + "/home/Nembo";
    QDir().mkpath(bin);
    QDir().mkpath(shipped);
    // NEMBO_DATA_DIR is a macro here that holds a path. It is not the environment variable of the
    // same name, which picks the user's data folder.
    for (const QString& n : QDir(NEMBO_DATA_DIR).entryList(QDir::Files))
      QFile::copy(QStringLiteral(NEMBO_DATA_DIR) + "/" + n, shipped + "/" + n);
    SetAppPathOverride(bin);
    TestHost().Clear();
  }
  QString bin, shipped, data;
};

TEST_F(MigrationTest, CopiesOldLogOnceAndLeavesItAsItWas) {
  const QByteArray log = "<data><nembo><NemboNo>1</NemboNo></nembo></data>";
  const QByteArray locs = "<data><location><LocNo>1</LocNo></location></data>";
  WriteFile(bin + "/nembo.xml", log);
  WriteFile(bin + "/location.xml", locs);
  // The CR LF endings are written and compared as raw bytes, so a copy that converted line ends
  // would fail.
  WriteFile(bin + "/Bait.txt", "Squid\r\n");
  WriteFile(bin + "/Nembo.log", "old errors\r\n");
  // Read-only old files: the copies must still be writable.
  QFile::setPermissions(bin + "/nembo.xml", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  // Time stamp and file list are taken after the old folder is complete and before the run, so any
  // later difference comes from SetUpDataFolder.
  const QDateTime stamp = QFileInfo(bin + "/nembo.xml").lastModified();
  const QStringList before = QDir(bin).entryList(QDir::Files);

  const SetUpRun r = RunSetUp({"--data-dir", data});
  EXPECT_EQ(r.status, std::nullopt) << r.err.toStdString();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(data + "/nembo.xml"), log);
  EXPECT_EQ(ReadFile(data + "/location.xml"), locs);
  EXPECT_EQ(ReadFile(data + "/Bait.txt"), "Squid\r\n");
  EXPECT_EQ(ReadFile(data + "/Nembo.log"), "old errors\r\n");
  EXPECT_TRUE(QFileInfo(data + "/nembo.xml").isWritable());
  // What the old folder lacked comes from what ships.
  EXPECT_EQ(ReadFile(data + "/field.xml"), ReadFile(shipped + "/field.xml"));
  EXPECT_EQ(ReadFile(data + "/Species.txt"), ReadFile(shipped + "/Species.txt"));
  // The old files are untouched.
  EXPECT_EQ(QDir(bin).entryList(QDir::Files), before);
  EXPECT_EQ(ReadFile(bin + "/nembo.xml"), log);
  EXPECT_EQ(QFileInfo(bin + "/nembo.xml").lastModified(), stamp);
  // The assertion guards the index in the lines below. The single message has to name both the new
  // folder and the old one.
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.contains(data)) << TestHost().messages[0].text.toStdString();
  EXPECT_TRUE(TestHost().messages[0].text.contains(bin)) << TestHost().messages[0].text.toStdString();
  EXPECT_EQ(TestHost().messages[0].icon, MsgIcon::Information);

  // The next start says nothing and copies nothing again, even after the old log changed.
  WriteFile(data + "/nembo.xml", "<data></data>");
  // The old log was made read-only above, and WriteFile could not open it for writing without
  // this. The new contents on both sides differ, so a second copy would overwrite "<data></data>"
  // and be seen.
  QFile::setPermissions(bin + "/nembo.xml", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  WriteFile(bin + "/nembo.xml", log + " ");
  TestHost().Clear();
  EXPECT_EQ(RunSetUp({"--data-dir", data}).status, std::nullopt);
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(ReadFile(data + "/nembo.xml"), "<data></data>");
}

TEST_F(MigrationTest, EarlierInstallAndFreshStart) {
  // An earlier per-user install kept its data in lib/nembo beside bin/.
  const QString lib = root.path() + "/prog/lib/nembo";
  // bin/ holds no log in this test, so the one in lib/nembo is the only old log to be found.
  WriteFile(lib + "/nembo.xml", "<data>old install</data>");
  EXPECT_EQ(RunSetUp({"--data-dir", data}).status, std::nullopt);
  EXPECT_EQ(ReadFile(data + "/nembo.xml"), "<data>old install</data>");
  EXPECT_EQ(ReadFile(lib + "/nembo.xml"), "<data>old install</data>");
  EXPECT_EQ(TestHost().messages.size(), 1u);

  // No old log: the shipped files only, and no message.
  TestHost().Clear();
  QDir(lib).removeRecursively();
  // A new folder is needed, because the first run has already put a log into the other one.
  const QString fresh = root.path() + "/fresh/Nembo";
  EXPECT_EQ(RunSetUp({"--data-dir", fresh}).status, std::nullopt);
  for (const QString& n : ShippedFileNames()) EXPECT_EQ(ReadFile(fresh + "/" + n), ReadFile(shipped + "/" + n)) << n.toStdString();
  EXPECT_TRUE(TestHost().messages.empty());
  // A shipped file the user changed or deleted: kept, or put back.
  WriteFile(fresh + "/Bait.txt", "Mine\r\n");
  QFile::remove(fresh + "/Methods.txt");
  // The decision is made file by file: Bait.txt exists and keeps the user's text, while
  // Methods.txt is missing and is copied again.
  EXPECT_EQ(RunSetUp({"--data-dir", fresh}).status, std::nullopt);
  EXPECT_EQ(ReadFile(fresh + "/Bait.txt"), "Mine\r\n");
  EXPECT_EQ(ReadFile(fresh + "/Methods.txt"), ReadFile(shipped + "/Methods.txt"));
}

// Each line is compared with the whole of standard error, so a second line or a missing line end
// would fail. An empty status also fails, since an optional without a value equals no number.
TEST_F(MigrationTest, RefusalsGiveOneLineAndStatus) {
  WriteFile(root.path() + "/afile", "x");
  struct Case {
    QStringList args;
    int status;
    QString line;
  } cases[] = {
      {{"--data-dir"}, 2, "nembo: --data-dir has no value; expected a folder\n"},
      {{"--frobnicate"}, 2, "nembo: unknown option \"--frobnicate\"; see nembo --help\n"},
      {{"notes.txt"}, 2, "nembo: unexpected argument \"notes.txt\"; see nembo --help\n"},
      {{"--data-dir", root.path() + "/afile"}, 1,
       "nembo: cannot use the data folder " + root.path() + "/afile: it is a file, not a folder\n"},
  };
  for (const Case& c : cases) {
    const SetUpRun r = RunSetUp(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.err, c.line);
  }
  // Headless, nobody could close a box: standard error only.
  EXPECT_TRUE(TestHost().messages.empty());
}

// Each kind of dialog has its own default and its own memory. RememberDialogFolder takes the path
// of a file and keeps its folder, so "reports/trip.pdf" makes the next export start in "reports".
TEST_F(DataFolderTest, DialogsStartWhereTheUserKeepsFiles) {
  TestDir dir;  // the program folder, writable
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString pics = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QDir().mkpath(docs);
  QDir().mkpath(pics);
  EXPECT_EQ(DialogStartFolder(DialogPlace::Export), docs);
  EXPECT_EQ(DialogStartFolder(DialogPlace::Picture), pics);
  EXPECT_EQ(DialogStartFolder(DialogPlace::TideProgram), dir.path());

  const QString reports = root.path() + "/reports", photos = root.path() + "/photos";
  QDir().mkpath(reports);
  QDir().mkpath(photos);
  RememberDialogFolder(DialogPlace::Export, reports + "/trip.pdf");
  RememberDialogFolder(DialogPlace::Picture, photos + "/snapper.jpg");
  EXPECT_EQ(DialogStartFolder(DialogPlace::Export), reports);
  EXPECT_EQ(DialogStartFolder(DialogPlace::Picture), photos);
  // A remembered folder that has gone: back to the default.
  QDir(reports).removeRecursively();
  EXPECT_EQ(DialogStartFolder(DialogPlace::Export), docs);
  // TearDown resets no remembered folder, so the test passes an empty path for pictures itself
  // before it ends.
  RememberDialogFolder(DialogPlace::Picture, QString());

  if (::geteuid() != 0) {
    // The program folder is offered only while it can be written to; after this the home folder
    // takes its place. Root is left out because the permission bits would not hold it back.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(DialogStartFolder(DialogPlace::TideProgram), QDir::homePath());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

}  // namespace
