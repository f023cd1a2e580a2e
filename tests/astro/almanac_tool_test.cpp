// nembo-almanac run as a program: its table, its help and its refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>

#include "LogFixture.h"
#include "TestDir.h"
#include "store/LocationLayout.h"

namespace {
// A status of -1 stands for a run that did not finish normally, so it can't be confused with the 0
// and 2 the tests expect from the tool.
struct ToolRun {
  int status = -1;
  QString out, err;
};

// Runs the program at NEMBO_ALMANAC and blocks until it ends. The arguments go over as a list with
// no shell between, so an empty text, a "1,5" or a name with a space arrives as one argument,
// unchanged.
ToolRun Almanac(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NEMBO_ALMANAC), args);
  ToolRun r;
  // A program that can't start or is still running after 60 seconds gives status -1 with both
  // texts empty. An empty out therefore proves nothing by itself; check status beside it.
  if (!p.waitForFinished(60000)) return r;
  // QProcess gives a meaningful exitCode only after a normal exit, so a crash is mapped to -1.
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// The expected texts are built on this line, newline included. A changed column name or order must
// be changed here and in the rows below together.
const QString kHeader = QStringLiteral("date,sunrise,sunset,moonrise,moonset,moon_phase,prediction,major1,major2,minor1,minor2\n");
}  // namespace

TEST(AlmanacTool, Csv) {
  const ToolRun r = Almanac({"--lat", "-33.87", "--lon", "151.21", "--gmt", "10", "--dst", "0", "--from", "2000-06-20",
                         "--days", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The whole output is compared, so an extra line or a different line end fails too. In the rows
  // the two majors lie 12:25 apart and each minor follows its major by 6:12: 02:30, 08:42, 14:55,
  // 21:07.
  EXPECT_EQ(r.out, kHeader +
                       "2000-06-20,07:00,16:54,19:44,09:16,-80,1,02:30,14:55,08:42,21:07\n"
                       "2000-06-21,07:00,16:54,20:38,09:56,-73,0,03:16,15:41,09:28,21:53\n"
                       "2000-06-22,07:00,16:54,21:34,10:33,-66,0,04:03,16:28,10:15,22:40\n");
}

TEST(AlmanacTool, WordsEmptyCellsAnd2400) {
  // Polar night, the Sun rising without setting (an empty cell), a waning "-0", a moonset at 24:00.
  ToolRun r = Almanac({"--lat", "69.65", "--lon", "18.96", "--gmt", "1", "--dst", "1", "--from", "1990-12-14"});
  // Where there is no time, the rise and set cells read as one phrase, "never,rises". With the
  // Moon in that state the four period cells hold ":".
  EXPECT_EQ(r.out, kHeader + "1990-12-14,never,rises,never,rises,-21,2,:,:,:,:\n");
  r = Almanac({"--lat", "69.65", "--lon", "18.96", "--gmt", "1", "--dst", "1", "--from", "1990-05-17", "--days", "1"});
  // The empty sunset leaves two commas in a row, which keeps later cells in their columns. major1
  // is the middle of the Moon's 03:34 and 09:44, that is 06:39.
  EXPECT_EQ(r.out, kHeader + "1990-05-17,01:22,,03:34,09:44,-50,0,06:39,19:04,00:26,12:51\n");
  r = Almanac({"--lat", "51.5", "--lon", "-0.12", "--gmt", "0", "--dst", "1", "--from", "1990-06-23"});
  EXPECT_EQ(r.out, kHeader + "1990-06-23,04:43,21:22,04:56,22:25,-0,1,01:14,13:40,07:27,19:52\n");
  r = Almanac({"--lat=-33.87", "--lon=151.21", "--gmt=10", "--from=1990-05-31"});
  // This run uses the --name=value spelling and leaves out --dst and --days. The Moon's 12:11 and
  // 24:00 put major2 at 18:05; a minor 6:12 later would be 24:17, past the day's end, and that
  // cell is ":".
  EXPECT_EQ(r.out, kHeader + "1990-05-31,06:50,16:55,12:11,24:00,45,0,05:39,18:05,11:52,:\n");
}

TEST(AlmanacTool, TableHoldsTheSameValues) {
  const QStringList args = {"--lat", "51.5", "--lon", "-0.12", "--gmt", "0", "--dst", "1", "--from", "2000-03-25", "--days", "3"};
  const ToolRun csv = Almanac(args);
  const ToolRun table = Almanac(args + QStringList{"--format", "table"});
  EXPECT_EQ(table.status, 0);
  const QStringList c = csv.out.split('\n', Qt::SkipEmptyParts), t = table.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(c.size(), 4);
  ASSERT_EQ(t.size(), 4);
  // Splitting at spaces drops a blank cell, while splitting at commas keeps an empty one. The
  // comparison therefore needs days on which every cell has text, unlike 1990-05-17 above.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i].split(' ', Qt::SkipEmptyParts), c[i].split(',')) << i;
  // Aligned: every column starts where its heading starts.
  for (const char* heading : {"sunrise", "moon_phase", "minor2"}) {
    const qsizetype at = t[0].indexOf(heading);
    for (int i = 1; i < 4; ++i) EXPECT_NE(t[i][at], ' ') << heading;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(t[i][at - 1], ' ') << heading;
  }
}

TEST(AlmanacTool, HelpAndLimits) {
  const ToolRun h = Almanac({"--help"});
  EXPECT_EQ(h.status, 0);
  for (const char* opt : {"--lat", "--lon", "--gmt", "--dst", "--location", "--from", "--days", "--format", "--jobs", "--data-dir", "--help"})
    EXPECT_TRUE(h.out.contains(opt)) << opt;
  // The extremes are accepted; 36600 days run through.
  const ToolRun r = Almanac({"--lat", "-90", "--lon", "180", "--gmt", "-14", "--dst", "1", "--from", "1582-01-01", "--days", "36600"});
  EXPECT_EQ(r.status, 0);
  // One heading line and 36600 days.
  EXPECT_EQ(r.out.count('\n'), 36601);
  // 1582-01-01 to 1682-01-01 is 36525 days, 25 of the years being leap years. The last row is
  // 36599 days after the first, so 74 days into 1682: 16 March.
  EXPECT_TRUE(r.out.endsWith("\n1682-03-16,never,sets,never,rises,48,0,:,:,:,:\n"));
  // The days are QDate's, so the ten days dropped in 1582 are all there.
  EXPECT_TRUE(r.out.contains("\n1582-10-04,never,sets,never,rises,46,0,:,:,:,:\n1582-10-05,"));
  // Each text runs on into the next row's date, which shows that 5 October directly follows the
  // 4th and 15 October directly follows the 14th.
  EXPECT_TRUE(r.out.contains("\n1582-10-14,never,sets,never,rises,-86,1,:,:,:,:\n1582-10-15,"));
}

TEST(AlmanacTool, SameTableForEveryNumberOfJobs) {
  // Many parts over years of clock changes in both hemispheres; more parts asked for than days.
  for (const QStringList& place : {QStringList{"--lat", "51.5", "--lon", "-0.12", "--gmt", "0", "--dst", "1"},
                                   QStringList{"--lat", "-43.95", "--lon", "-176.55", "--gmt", "12.75", "--dst", "1"}}) {
    // 2922 days are the eight years 1999 to 2006 with their two leap days. The three-day range is
    // the one with fewer days than the 7 and 256 jobs asked for.
    for (const QStringList& range : {QStringList{"--from", "1999-01-01", "--days", "2922"},
                                     QStringList{"--from", "2000-03-25", "--days", "3"}}) {
      const ToolRun one = Almanac(place + range + QStringList{"--jobs", "1"});
      // Without this check, runs that all failed with empty output would compare as equal below.
      ASSERT_EQ(one.status, 0);
      for (const char* jobs : {"2", "7", "256"}) {
        // The single-job run gives no format, so naming csv here also checks that csv is the
        // default.
        const ToolRun many = Almanac(place + range + QStringList{"--jobs", jobs, "--format", "csv"});
        EXPECT_EQ(many.status, 0);
        EXPECT_EQ(many.err, "");
        EXPECT_EQ(many.out, one.out) << jobs << " jobs, " << range.join(' ').toStdString();
      }
      EXPECT_EQ(Almanac(place + range).out, one.out) << "the default";
    }
  }
}

TEST(AlmanacTool, BadInput) {
  // Valid by itself, so a case built on it fails for what it adds or, when used alone, for the
  // absent --from. Cases about the coordinates or GMT write their arguments out in full.
  const QStringList place = {"--lat", "51.5", "--lon", "-0.12", "--gmt", "0"};
  struct Case {
    QStringList args;
    const char* named;  // the message names the value
  } cases[] = {
      {{"--lat", "abc", "--lon", "0", "--gmt", "0", "--from", "2000-01-01"}, "abc"},
      {{"--lat", "", "--lon", "0", "--gmt", "0", "--from", "2000-01-01"}, "--lat"},
      {{"--lat", "90.01", "--lon", "0", "--gmt", "0", "--from", "2000-01-01"}, "90.01"},
      {{"--lat", "0", "--lon", "-180.5", "--gmt", "0", "--from", "2000-01-01"}, "-180.5"},
      {{"--lat", "0", "--lon", "1,5", "--gmt", "0", "--from", "2000-01-01"}, "1,5"},
      {{"--lat", "0", "--lon", "0", "--gmt", "14.5", "--from", "2000-01-01"}, "14.5"},
      {{"--lat", "0", "--lon", "0", "--gmt", "five", "--from", "2000-01-01"}, "five"},
      {place + QStringList{"--from", "2000-02-30"}, "2000-02-30"},
      {place + QStringList{"--from", "21/06/2000"}, "21/06/2000"},
      {place + QStringList{"--from", "2000-01-01", "--days", "0"}, "\"0\""},
      {place + QStringList{"--from", "2000-01-01", "--days", "36601"}, "36601"},
      {place + QStringList{"--from", "2000-01-01", "--days", "ten"}, "ten"},
      {place + QStringList{"--from", "2000-01-01", "--dst", "yes"}, "yes"},
      {place + QStringList{"--from", "2000-01-01", "--format", "xml"}, "xml"},
      {place + QStringList{"--from", "2000-01-01", "--colour"}, "--colour"},
      {place + QStringList{"--from", "2000-01-01", "--jobs", "0"}, "\"0\""},
      {place + QStringList{"--from", "2000-01-01", "--jobs", "257"}, "257"},
      {place + QStringList{"--from", "2000-01-01", "--jobs", "two"}, "two"},
      {place, "--from"},
      {{"--lon", "0", "--gmt", "0", "--from", "2000-01-01"}, "--lat"},
      {place + QStringList{"--from"}, "--from"},
      {place + QStringList{"--from", "2000-01-01", "--location", "Home"}, "--location"},
  };
  // The contract for refused input: exit status 2, nothing on standard output, and exactly one
  // finished line on standard error. Several values sit just past an accepted limit: 36601 days
  // against 36600, 257 jobs against 256.
  for (const Case& c : cases) {
    const ToolRun r = Almanac(c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.count('\n'), 1) << what;
    EXPECT_TRUE(r.err.endsWith('\n')) << what;
    EXPECT_TRUE(r.err.contains(c.named)) << what << ": " << r.err.toStdString();
  }
}

TEST(AlmanacTool, Location) {
  TestDir dir;
  // Every run in this test goes through here, so the tool reads the temporary folder and not the
  // user's own locations.
  auto at = [&](const QStringList& args) { return Almanac(args + QStringList{"--data-dir", dir.path()}); };
  // No location file at all.
  ToolRun r = at({"--location", "1", "--from", "2000-06-21"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");

  auto rec = [](int no, const char* name, const char* lat, const char* lon, const char* gmt, const char* dst) {
    return MakeLocation(no, name, {{loc::kLocLatt, lat}, {loc::kLocLong, lon}, {loc::kLocGMT, gmt}, {loc::kLocDST, dst}});
  };
  // Record 3 is named "7" and has an empty latitude, and record 4 has a longitude that is no
  // number. Both are stored as they stand and matter only when a run asks for them.
  WriteLocations(dir, {rec(1, "Sydney Heads", "-33.87", "151.21", "10", "1"), rec(2, "Thames", "51.5", "-0.12", "0", "1"),
                       rec(3, "7", "", "1", "1", "0"), rec(4, "Nowhere", "12", "east", "1", "0")});
  const ToolRun direct = Almanac({"--lat", "-33.87", "--lon", "151.21", "--gmt", "10", "--dst", "1", "--from", "2000-10-28",
                              "--days", "3"});
  // Number and full name must lead to the same record, and its stored texts must give the same
  // table as typing them as options.
  for (const char* key : {"1", "Sydney Heads"}) {
    r = at({"--location", key, "--from", "2000-10-28", "--days", "3"});
    EXPECT_EQ(r.status, 0) << key;
    EXPECT_EQ(r.out, direct.out) << key;
  }
  r = at({"--location", "Thames", "--from", "2000-06-21", "--format", "table"});
  EXPECT_TRUE(r.out.contains("2000-06-21  04:43")) << r.out.toStdString();

  // A damaged file: one line, the store's own report goes to the error log.
  const QByteArray good = dir.Read("location.xml");
  dir.Write("location.xml", "<data><location>");
  r = at({"--location", "1", "--from", "2000-06-21"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("location.xml")) << r.err.toStdString();
  // Every other damaged file the same way: one line, never an abort.
  for (const QByteArray& damaged :
       {QByteArray(""), QByteArray("\x00\xff", 2), QByteArray("<root></root>"), QByteArray("<data><location><LocNo>1</LocNo></location></data>"),
        QByteArray("<data><note/>") + LocationRecordXml(rec(1, "A", "1", "1", "1", "0")) + "</data>"}) {
    // The two-byte content is built with its length because it starts with a zero byte; without
    // the length it would end there and repeat the empty file.
    dir.Write("location.xml", damaged);
    r = at({"--location", "1", "--from", "2000-06-21"});
    EXPECT_EQ(r.status, 2) << damaged.constData();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("location.xml")) << r.err.toStdString();
  }
  // The cases below are about keys and record values, so they need the readable file back.
  dir.Write("location.xml", good);

  struct Bad {
    const char* key;
    const char* named;
  } bad[] = {{"9", "\"9\""}, {"Sydney", "\"Sydney\""}, {"3", "latitude"}, {"7", "latitude"}, {"Nowhere", "east"}};
  // "Sydney" fails because a name must match whole. "3" finds its record by number and "7" finds
  // the same one by name, so a key of digits can also be a name. The empty latitude can't be
  // quoted, so the message names the field.
  for (const Bad& b : bad) {
    r = at({"--location", b.key, "--from", "2000-06-21"});
    EXPECT_EQ(r.status, 2) << b.key;
    EXPECT_EQ(r.out, "") << b.key;
    EXPECT_EQ(r.err.count('\n'), 1) << b.key;
    EXPECT_TRUE(r.err.contains(b.named)) << b.key << ": " << r.err.toStdString();
  }
}

// The data folder comes from --data-dir, else NEMBO_DATA_DIR, else $XDG_DATA_HOME/Nembo.
TEST(AlmanacTool, DataFolderChoice) {
  QTemporaryDir root;
  const QString xdg = root.path() + "/xdg", env = root.path() + "/env", opt = root.path() + "/opt";
  // The folders differ just in the location's name, so whether a name is found tells which folder
  // was read.
  auto place = [](const QString& folder, const char* name) {
    QDir().mkpath(folder);
    QFile f(folder + "/location.xml");
    f.open(QIODevice::WriteOnly);
    f.write(LocationsXml({MakeLocation(1, name, {{loc::kLocLatt, "-33.87"}, {loc::kLocLong, "151.21"},
                                                 {loc::kLocGMT, "10"}, {loc::kLocDST, "1"}})}));
  };
  place(xdg + "/Nembo", "FromXdg");
  place(env, "FromEnv");
  place(opt, "FromOption");
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("XDG_DATA_HOME", xdg);
  // A value set in the tester's own environment would otherwise override the XDG folder in the
  // "default" case.
  e.remove("NEMBO_DATA_DIR");
  QProcessEnvironment withEnv = e;
  withEnv.insert("NEMBO_DATA_DIR", env);
  const QStringList day{"--from", "2000-06-21"};
  struct Case {
    const char* what;
    QStringList args;
    QProcessEnvironment env;
    int status;
  } cases[] = {
      {"default", QStringList{"--location", "FromXdg"} + day, e, 0},
      {"variable", QStringList{"--location", "FromEnv"} + day, withEnv, 0},
      {"option over variable", QStringList{"--location", "FromOption", "--data-dir", opt} + day, withEnv, 0},
      {"option with =", QStringList{"--data-dir=" + opt, "--location", "FromOption"} + day, e, 0},
      {"not the other folder", QStringList{"--location", "FromXdg"} + day, withEnv, 2},
  };
  // The last case asks for a name that exists in the XDG folder while the variable points
  // elsewhere. Status 2 shows that the folders are not searched in turn: one is chosen, and a name
  // absent there is an error.
  for (const Case& c : cases) {
    const ToolRun r = Almanac(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.toStdString();
  }
  for (const QStringList& bad : {QStringList{"--data-dir"}, QStringList{"--data-dir", "--from", "2000-06-21"},
                                 QStringList{"--data-dir="}}) {
    // The coordinates make a location file unnecessary, yet a --data-dir without a value is still
    // refused. An option that follows it, such as --from, is not taken as the folder.
    const ToolRun r = Almanac(bad + QStringList{"--lat", "1", "--lon", "1", "--gmt", "0", "--from", "2000-06-21"}, e);
    EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.startsWith("nembo-almanac: --data-dir has")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1);
  }
  // Reading creates nothing.
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/none"));
  EXPECT_EQ(Almanac({"--data-dir", root.path() + "/none", "--location", "1", "--from", "2000-06-21"}, e).status, 2);
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/none"));
}
