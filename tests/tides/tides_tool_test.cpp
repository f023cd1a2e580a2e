// nembo-tides run as a program: its tables, its look-ups and its refusals.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTime>
#include <gtest/gtest.h>

#include "LogFixture.h"
#include "TestDir.h"
#include "store/LocationLayout.h"

namespace {
// A status of -1 stands for a run that gave no usable exit code: the program didn't start, ran out
// of time or crashed. The tests expect 0 or 2, so such a run fails them.
struct ToolRun {
  int status = -1;
  QString out, err;
};

// Runs the program to its end and collects both output streams. NEMBO_DATA_DIR is dropped from the
// inherited environment first, so a value set on the developer's machine can't change the results;
// it is set again only when a test passes its own folder.
ToolRun Tides(const QStringList& args, const QString& dataDir = QString()) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("NEMBO_DATA_DIR");
  if (!dataDir.isEmpty()) env.insert("NEMBO_DATA_DIR", dataDir);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NEMBO_TIDES), args);
  ToolRun r;
  // The wait is up to 60 seconds and also fails if the program couldn't be started; the result
  // then keeps status -1 and empty text.
  if (!p.waitForFinished(60000)) return r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// One location for each outcome of a look-up: 1 has a station close by, 2 is too far from one, and
// 3 has blank coordinates. Number 9 is deliberately absent from the set, as the refusal table
// below relies on that.
QByteArray LocationXml() {
  auto place = [](int no, const char* name, const char* lat, const char* lon) {
    return MakeLocation(no, name, {{loc::kLocLatt, lat}, {loc::kLocLong, lon}, {loc::kLocGMT, "-5"}, {loc::kLocDST, "1"}});
  };
  return LocationsXml({place(1, "Piscataqua", "43.08", "-70.75"), place(2, "Inland", "44.5", "-72.5"),
                       place(3, "Unknown", "", "")});
}
}  // namespace

TEST(TidesTool, StationTableInItsZone) {
  // Portsmouth, New Hampshire, on the day daylight saving starts (EDT from 02:00). The official
  // table: 03:13 high 9.5, 09:27 low -1.1, 15:47 high 8.8, 21:47 low -0.5.
  const ToolRun r = Tides({"--station", "Portsmouth, Portsmouth Harbor, New Hampshire", "--from", "2016-03-13"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // Asserted rather than expected, because indexing an empty list below would abort the whole test
  // program.
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "date,time,kind,height");
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(',');
    ASSERT_EQ(cells.size(), 4) << lines[i].toStdString();
    EXPECT_EQ(cells[0], "2016-03-13");
    EXPECT_TRUE(cells[1].contains(QRegularExpression("^\\d\\d:\\d\\d$")));
    EXPECT_TRUE(cells[2] == "high" || cells[2] == "low");
    EXPECT_TRUE(cells[3].endsWith(" ft")) << cells[3].toStdString();
  }
  ASSERT_EQ(lines.size(), 5);
  const char* official[][3] = {{"03:13", "high", "9.5"}, {"09:27", "low", "-1.1"}, {"15:47", "high", "8.8"}, {"21:47", "low", "-0.5"}};
  for (int i = 0; i < 4; ++i) {
    const QStringList cells = lines[i + 1].split(',');
    // Times may differ by six minutes either way: 03:10 against 03:13 is 180 seconds and passes,
    // 03:20 is 420 and fails.
    EXPECT_LE(std::abs(QTime::fromString(cells[1], "hh:mm").secsTo(QTime::fromString(official[i][0], "hh:mm"))), 6 * 60);
    EXPECT_EQ(cells[2], official[i][1]);
    // Dropping three characters takes off " ft", so "9.5 ft" becomes 9.5. The tolerance admits a
    // difference of one tenth but not two.
    EXPECT_NEAR(cells[3].chopped(3).toDouble(), QByteArray(official[i][2]).toDouble(), 0.15);
  }
  // The same station by its id and in a table: the same values.
  const ToolRun byId = Tides({"--station", "8423745", "--from", "2016-03-13", "--format", "table"});
  EXPECT_EQ(byId.status, 0);
  const QStringList t = byId.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(t.size(), lines.size());
  for (int i = 1; i < t.size(); ++i) {
    // The padding of the table is squeezed to single spaces, and the unit is joined to its number
    // so that splitting on spaces still gives four cells, the last like "9.5ft".
    EXPECT_EQ(t[i].simplified().replace(" ft", "ft").split(' '), QString(lines[i]).replace(" ft", "ft").split(','));
  }
}

TEST(TidesTool, ListNearestAndLocations) {
  const ToolRun list = Tides({"--list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_GT(list.out.count('\n'), 3000);
  const ToolRun near = Tides({"--nearest", "21.33", "-157.967"});
  EXPECT_EQ(near.status, 0);
  EXPECT_TRUE(near.out.contains("Fort Kamehameha")) << near.out.toStdString();
  EXPECT_TRUE(near.out.contains(",0.0\n")) << near.out.toStdString();

  TestDir dir;
  dir.Write("location.xml", LocationXml());
  const ToolRun byNumber = Tides({"--location", "1", "--from", "2016-06-01", "--data-dir", dir.path()});
  EXPECT_EQ(byNumber.status, 0) << byNumber.err.toStdString();
  // The folder comes from the environment here and from --data-dir above, so equal output covers
  // both ways of giving it as well as both ways of choosing a location.
  const ToolRun byName = Tides({"--location", "Piscataqua", "--from", "2016-06-01"}, dir.path());
  EXPECT_EQ(byName.out, byNumber.out);
  // Two empty outputs would also be equal; this asks for the header and at least three tides.
  EXPECT_GE(byName.out.count('\n'), 4);

  // Arguments paired with a fragment of the expected message. Where a row combines --station 1
  // with a bad second option, the message must be about that option.
  struct Bad {
    QStringList args;
    const char* says;
  } bad[] = {
      {{"--location", "2"}, "no tide station within 30 km"},
      {{"--location", "3"}, "has no latitude and longitude"},
      {{"--location", "9"}, "no location named or numbered"},
      {{"--station", "Portsmouth"}, "names 10 stations"},
      {{"--station", "Nowhere at all"}, "no station is named"},
      {{"--station", "1", "--from", "2016-02-30"}, "is not a date"},
      {{"--station", "1", "--from", "2200-01-01"}, "1700 to 2100"},
      {{"--station", "1", "--days", "0"}, "out of range"},
      {{"--station", "1", "--format", "xml"}, "is not a format"},
      {{"--nearest", "91", "0"}, "out of range"},
      {{"--nearest", "1"}, "needs two values"},
      {{"--station", "1", "--list"}, "one at a time"},
      {{"--bogus"}, "unknown option"},
      {{}, "nothing to do"},
  };
  // A refusal means exit code 2, nothing on standard output and exactly one prefixed line on
  // standard error.
  for (const Bad& b : bad) {
    const ToolRun r = Tides(b.args, dir.path());
    EXPECT_EQ(r.status, 2) << b.args.join(' ').toStdString();
    EXPECT_EQ(r.out, "") << b.args.join(' ').toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("nembo-tides: ") && r.err.contains(b.says)) << r.err.toStdString();
  }
}

// The broken file costs one warning with its full path, while the exit code stays 0 and the
// look-up still finds its station.
TEST(TidesTool, DamagedFileInTheDataFolderIsNamedAndSkipped) {
  TestDir dir;
  QDir().mkpath(dir.File("tides"));
  dir.Write("tides/broken.tcd", "[VERSION] = PFM Software - libtcd v2.2.7\n[MAJOR REV] = 2\n");
  const ToolRun r = Tides({"--nearest", "43.08", "-70.75"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_TRUE(r.err.contains(dir.File("tides/broken.tcd"))) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Portsmouth Harbor")) << r.out.toStdString();
}
