/*
 * Exercises the shared helpers: number and yes/no parsing, line break encoding, sorting, file
 * checks, error reporting, settings and code descriptions. Most tests feed small tables of inputs
 * and compare exact results, so odd cases such as ties, rounding and stray spaces are pinned too.
 * Tests that touch files or raise errors create a TestDir first, because the application path, and
 * with it Nembo.log, points there. Messages are not shown but collected in TestHost().messages,
 * where their number and text are checked.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "common/CRegSettings.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/cDescs.h"

TEST(Numbers, EmptyToNegative) {
  // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. Spaces around a number are
  // accepted, and 40000 counts as a failure although -32768 still converts.
  const struct {
    const char* in;
    int out;
  } cases[] = {{"", -1}, {"abc", -1}, {"3", 3}, {"2.5", 2}, {"3.5", 4}, {"40000", -1}, {"-32768", -32768}, {" 7 ", 7}};
  for (const auto& c : cases) EXPECT_EQ(EmptyToNegative(QString::fromLatin1(c.in)), c.out) << c.in;
  EXPECT_EQ(EmptyToNegative(QString()), -1);
}

TEST(Numbers, NullToFalse) {
  // The last input raises an error that is logged, so the test needs a folder for the log.
  TestDir dir;
  EXPECT_FALSE(NullToFalse(std::nullopt));
  EXPECT_FALSE(NullToFalse(QStringLiteral("0")));
  EXPECT_TRUE(NullToFalse(QStringLiteral("1")));
  EXPECT_TRUE(NullToFalse(QStringLiteral("-1")));
  // Checked before the bad text, so the single message counted below can only come from "abc".
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_FALSE(NullToFalse(QStringLiteral("abc")));
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in mMain.NullToFalse\r\n"));
}

TEST(LineBreaks, EncodingBothWays) {
  QString t = QStringLiteral("a\r\nb");
  CrLfToCL(t);
  EXPECT_EQ(t, QStringLiteral("a~CL~b"));  // the caller's text is converted too
  EXPECT_EQ(CrLfToCL(QStringLiteral("a\nb\rc")), QStringLiteral("a\nb\rc"));
  EXPECT_EQ(CLToCrLf(QStringLiteral("a~CL~~CL~b")), QStringLiteral("a\r\n\r\nb"));
  EXPECT_EQ(CLToCrLf(QStringLiteral("a~cl~b")), QStringLiteral("a~cl~b"));
  // Encoded, this is x~CL~~C~CL~L~. Decoding must find the marker in the middle although a loose
  // ~C stands before it and L~ after it.
  EXPECT_EQ(CLToCrLf(CrLfToCL(QStringLiteral("x\r\n~C\r\nL~"))), QStringLiteral("x\r\n~C\r\nL~"));
}

// True means the first text belongs after the second in the wanted order. Equal texts give false
// in both directions, so a sort that swaps on true leaves them alone.
TEST(Sorting, CompMeIsCodeOrder) {
  EXPECT_TRUE(CompMe("b", "a", false));
  EXPECT_FALSE(CompMe("b", "a", true));
  EXPECT_FALSE(CompMe("a", "a", false));
  EXPECT_FALSE(CompMe("a", "a", true));
  EXPECT_TRUE(CompMe("apple", "Zebra", false));  // upper case comes first
  // Digits compare as text: "9" is above "1", the first character of "10".
  EXPECT_TRUE(CompMe("9", "10", false));
}

namespace {
using Rows = std::vector<std::vector<QString>>;
// Returns a reference into the row, so the key is valid only while that row stays in place.
const QString& FirstColumn(const std::vector<QString>& row) { return row[0]; }

Rows Fill(std::initializer_list<std::pair<const char*, const char*>> rows) {
  Rows t;
  for (auto& r : rows) t.push_back({QString::fromLatin1(r.first), QString::fromLatin1(r.second)});
  return t;
}
// Joins both columns, the key and the starting position, so rows with equal keys can be told
// apart: a/0 and a/3 read "a0 a3".
QString Order(const Rows& t) {
  QString s;
  for (auto& r : t) s += r[0] + r[1] + QLatin1Char(' ');
  return s.trimmed();
}
}  // namespace

TEST(Sorting, ShellSortCases) {
  const struct {
    std::initializer_list<std::pair<const char*, const char*>> rows;
    bool desc;
    const char* expected;
  } cases[] = {
      {{{"pear", "0"}, {"apple", "1"}, {"plum", "2"}}, false, "apple1 pear0 plum2"},
      {{{"9", "0"}, {"10", "1"}}, false, "101 90"},
      {{{"apple", "0"}, {"Zebra", "1"}}, false, "Zebra1 apple0"},
      {{{"b", "0"}, {"a", "1"}, {"c", "2"}, {"a", "3"}}, true, "c2 b0 a1 a3"},
      // Equal keys end in the order these passes give, which is not the stable order.
      {{{"a", "0"}, {"b", "1"}, {"b", "2"}, {"a", "3"}}, false, "a0 a3 b2 b1"},
      {{{"b", "0"}, {"a", "1"}}, false, "a1 b0"},
      {{{"only", "0"}}, false, "only0"},
  };
  for (const auto& c : cases) {
    // ShellSort reorders the table it is given, so each case builds its own.
    Rows t = Fill(c.rows);
    ShellSort(t, FirstColumn, c.desc);
    EXPECT_EQ(Order(t), QString::fromLatin1(c.expected));
  }
}

TEST(Sorting, ShellSortSortsLargeTables) {
  Rows t;
  // 2003 is prime and does not divide 7919, so the 2000 keys are all different and come scattered:
  // 0, 1910, 1817 and so on.
  for (int i = 0; i < 2000; ++i) t.push_back({QString::number((i * 7919) % 2003)});
  ShellSort(t, FirstColumn, false);
  // The order is that of text, not of numbers, so "10" comes before "9". Comparing neighbours is
  // enough to prove the whole order.
  for (size_t i = 1; i < t.size(); ++i) ASSERT_LE(QString::compare(t[i - 1][0], t[i][0]), 0) << i;
}

TEST(Files, AppPathAndFileExist) {
  TestDir dir;
  EXPECT_FALSE(GetAppPath().endsWith('/'));
  EXPECT_EQ(GetAppPath(), dir.path());
  dir.Write("Bait.txt", "x");
  dir.Write(".hidden", "x");
  QDir(dir.path()).mkdir("folder");
  // A named variable is needed here, because the trimming is checked on the caller's own string
  // afterwards.
  QString padded = "  " + dir.File("Bait.txt") + "  ";
  EXPECT_TRUE(FileExist(padded));
  EXPECT_EQ(padded, dir.File("Bait.txt"));  // trimmed in place
  EXPECT_FALSE(FileExist(dir.File("folder")));
  EXPECT_FALSE(FileExist(dir.File(".hidden")));
  EXPECT_FALSE(FileExist(QString("   ")));
  QString tabbed = dir.File("Bait.txt") + "\t";
  EXPECT_FALSE(FileExist(tabbed));  // only spaces are trimmed
  EXPECT_EQ(tabbed, dir.File("Bait.txt") + "\t");
  EXPECT_FALSE(FileExist(dir.File("missing.txt")));
  // The last part of the path may be a pattern. Hidden files stay unfound by pattern as well as by
  // name.
  EXPECT_TRUE(FileExist(dir.File("B*.txt")));
  EXPECT_TRUE(FileExist(dir.File("Bai?.txt")));
  EXPECT_FALSE(FileExist(dir.File("b*.txt")));  // patterns match case as names do
  EXPECT_FALSE(FileExist(dir.File("*.hidden")));
  EXPECT_FALSE(FileExist(dir.File("nowhere/x.txt")));
}

TEST(ErrorLog, EntriesAppendAndMessageText) {
  TestDir dir;
  try {
    throw RunError(ErrNo::RecordNotFound, "7");
  } catch (...) {
    // ReportError receives only the two names, so it is called inside the handler, while the
    // exception it describes is still active.
    ReportError("cSQL", "EntryUpdate");
  }
  ASSERT_EQ(TestHost().messages.size(), 1u);
  const MessageCall& m = TestHost().messages[0];
  EXPECT_EQ(m.title, QStringLiteral("Nembo Error"));
  EXPECT_EQ(m.icon, MsgIcon::Information);
  EXPECT_EQ(m.buttons, MsgButtons::OK);
  EXPECT_EQ(m.text, QStringLiteral("An error has occurred in Nembo in cSQL.EntryUpdate\r\nQt<1092> error raised\r\nRecord not found: 7"));

  QByteArray log = dir.Read("Nembo.log");
  QList<QByteArray> lines = log.split('\n');
  // Splitting after the fifth line end leaves an empty sixth piece. Each other piece keeps its CR,
  // which the expected texts include.
  ASSERT_EQ(lines.size(), 6);  // five lines, each ended by CR LF
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(lines[i].endsWith('\r')) << i;
  EXPECT_EQ(lines[0], QByteArray(63, '-') + '\r');
  EXPECT_EQ(lines[2], QByteArray("Module = cSQL, Routine = EntryUpdate\r"));
  EXPECT_EQ(lines[3], QByteArray("Qt<1092> error raised\r"));
  EXPECT_EQ(lines[4], QByteArray("Record not found: 7\r"));
  EXPECT_TRUE(lines[5].isEmpty());

  Trap("fNembo", "LoadEntryList", [] { throw RunError(ErrNo::TypeMismatch); });
  log = dir.Read("Nembo.log");
  // Overlapping matches count, so exactly two means two separate rules of 63 dashes; a rule of 64
  // would count twice by itself.
  EXPECT_EQ(log.count(QByteArray(63, '-')), 2);
  EXPECT_TRUE(log.startsWith(QByteArray(63, '-')));
  EXPECT_TRUE(log.contains("Module = fNembo, Routine = LoadEntryList\r\n"));
}

TEST(ErrorLog, UnwritableLogStillShowsMessage) {
  TestDir dir;
  dir.Write("Nembo.log", "old");
  QFile::setPermissions(dir.File("Nembo.log"), QFileDevice::ReadOwner);
  Trap("cSQL", "EntryList", [] { throw RunError(ErrNo::NoContainer); });
  // A log that cannot be written must not suppress the message or let the error out of Trap.
  EXPECT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(dir.Read("Nembo.log"), QByteArray("old"));  // also when the system would let us write

  // A log path that is a folder cannot be opened at all.
  QFile::setPermissions(dir.File("Nembo.log"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The file has to go first, since a folder cannot take a name that is in use.
  QFile::remove(dir.File("Nembo.log"));
  QDir(dir.path()).mkdir("Nembo.log");
  Trap("cSQL", "EntryList", [] { throw RunError(ErrNo::NoContainer); });
  // The count runs on from the first Trap, so two means one message for each failure.
  EXPECT_EQ(TestHost().messages.size(), 2u);
}

TEST(Settings, ReadSaveAndDefaults) {
  TestDir dir;
  CRegSettings s;
  const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Nembo/Nembo.ini";
  // Starts without a settings file, so the first read has to use its default and the check that
  // reading creates nothing means something.
  QFile::remove(ini);
  EXPECT_EQ(s.GetSetting("Qorvi", "XTidePath", ""), QString());
  EXPECT_FALSE(QFile::exists(ini));  // reading creates nothing
  EXPECT_EQ(s.SubKey("Qorvi"), QStringLiteral("Control Panel/Qorvi"));
  EXPECT_TRUE(s.SaveSetting("Qorvi", "XTidePath", "/opt/tides/WXTide32.exe"));
  EXPECT_EQ(s.GetSetting("Qorvi", "XTidePath", "x"), QStringLiteral("/opt/tides/WXTide32.exe"));
  EXPECT_TRUE(QFile::exists(ini));
  EXPECT_TRUE(s.SaveSetting("Qorvi", "XTidePath", ""));
  EXPECT_EQ(s.GetSetting("Qorvi", "XTidePath", "x"), QString());
  EXPECT_TRUE(s.SaveSetting("Qorvi", "*", "default value"));
  EXPECT_EQ(s.GetSetting("Qorvi", "*", ""), QStringLiteral("default value"));
  QFile::remove(ini);
}

TEST(Descriptions, CodesAndMoonPhase) {
  EXPECT_EQ(gDescs.TideStartDesc("3"), "Run In");
  // Codes match as exact text, not by value: "03" and "3.0" are not "3".
  for (const char* bad : {"4", "", " 3", "03", "-1", "3.0"}) EXPECT_EQ(gDescs.TideStartDesc(bad), "Not Set") << bad;
  EXPECT_EQ(gDescs.WindDirDesc("7"), "NW");
  EXPECT_EQ(gDescs.WeatherDesc("6"), "Clear");
  EXPECT_EQ(gDescs.AirPressureDesc("2"), "Not Set");
  EXPECT_EQ(gDescs.FishActionDesc("3"), "Hot!");
  EXPECT_EQ(gDescs.PredictionDesc("2"), "Good");
  EXPECT_EQ(gDescs.WaterClarityDesc("2"), "Muddy");
  EXPECT_EQ(gDescs.WindStrengthDesc("0"), "Calm");
  EXPECT_EQ(gDescs.MoonPhaseDesc("0"), "Waxing, 00%");
  EXPECT_EQ(gDescs.MoonPhaseDesc("-7"), "Waning, 07%");
  // The direction comes from the minus sign in the text; as an integer, -0 would lose it and read
  // as waxing.
  EXPECT_EQ(gDescs.MoonPhaseDesc("-0"), "Waning, 00%");
  EXPECT_EQ(gDescs.MoonPhaseDesc("100"), "Waxing, 100%");
  EXPECT_EQ(gDescs.MoonPhaseDesc("45"), "Waxing, 45%");
  EXPECT_EQ(gDescs.MoonPhaseDesc(""), "Not Set");
  EXPECT_EQ(gDescs.MoonPhaseDesc("abc"), "Not Set");  // hand-edited value: shown, not a failure
  // This parses as a number but is far too large for a percentage, so it is treated like
  // unreadable text.
  EXPECT_EQ(gDescs.MoonPhaseDesc("1e20"), "Not Set");
  EXPECT_EQ(gDescs.MoonPhaseDesc("-7.5"), "Waning, 08%");
  // Looks up the describing method by field name; a field without coded values gives a null
  // pointer, which callers must test before use.
  EXPECT_EQ(cDescs::ForField("WindDir"), &cDescs::WindDirDesc);
  EXPECT_EQ(cDescs::ForField("StartDate"), nullptr);
}

TEST(LineBreaks, BoxAndStoredForms) {
  // Boxes separate lines with a bare LF, whereas CrLfToCL converts only CR LF pairs, so the box
  // text has its own pair of functions.
  EXPECT_EQ(BoxToStored(QStringLiteral("a\nb\nc")), QStringLiteral("a~CL~b~CL~c"));
  EXPECT_EQ(StoredToBox(QStringLiteral("a~CL~b~CL~c")), QStringLiteral("a\nb\nc"));
  EXPECT_EQ(StoredToBox(BoxToStored(QStringLiteral("one\n\ntwo"))), QStringLiteral("one\n\ntwo"));
}
