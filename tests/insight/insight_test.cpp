// Finding and counting over a small log whose every figure was worked out by hand, through
// the module and through nembo-stats.
#include <QProcess>
#include <gtest/gtest.h>

#include "LogFixture.h"
#include "TestDir.h"
#include "insight/Insight.h"
#include "store/EntryLayout.h"

using namespace insight;

namespace {

// Turns a table of six trips into log entries and two locations, then compares counts, means,
// shares, correlations and searches with figures worked out from that table. The module tests pass
// the entries straight to Compute, CrossTables and Select; the tool tests write the same entries
// to a data folder and read what the nembo-stats process prints. Both halves therefore rest on the
// one table, and a changed trip shifts expected figures in many tests. Several fields are
// deliberately unreadable or out of range, to show where such trips are counted.
struct E {
  const char* date;
  const char* start;
  const char* end;
  const char* loc;
  const char* moon;
  const char* prediction;
  const char* action;
  const char* caught;
  const char* bait;
  const char* major1;
  const char* weather;
};

// Action by trip: 3, 1, 2, 0, none, 3.
const E kLog[] = {
    {"2024-01-10", "06:00", "09:00", "1", "2", "3", "3", "Snapper\nKahawai", "Pilchard", "07:30", "6"},
    {"2024-01-20", "06:00", "08:00", "1", "60", "1", "1", "Snapper", "pilchard\n\n", "12:00", "6"},
    {"2024-02-05", "18:00", "21:00", "2", "-99", "3", "2", "", "Squid", "21:45", "9"},
    {"2024-07-15", "05:00", "07:00", "2", "-45", "0", "0", "Kahawai", "Squid", "", "3"},
    {"2024-07-16", "xx", "07:00", "1", "abc", "2", "", "snapper", "", "06:00", "6"},
    {"2024-13-01", "06:00", "07:00", "9", "20", "5", "3", "", "", "06:30", ""},
};

// Numbers the trips 1 to 6 in table order; the search test names its results by these numbers.
QVector<LogEntry> Entries() {
  QVector<LogEntry> v;
  int n = 0;
  for (const E& e : kLog) {
    LogEntry x;
    x.NemboNo = QString::number(++n);
    x.StartDate = x.EndDate = e.date;
    x.StartTime = e.start;
    x.EndTime = e.end;
    x.LocNo = e.loc;
    x.MoonPhase = e.moon;
    x.Prediction = e.prediction;
    x.FishAction = e.action;
    x.FishCaught = QString::fromUtf8(e.caught);
    x.BaitUsed = e.bait;
    x.Major1 = e.major1;
    // Holds no time, so Major1 alone decides the major period. Trip 2 still counts as No, not as
    // Not Set.
    x.Major2 = ":";
    x.Weather = e.weather;
    v << x;
  }
  return v;
}

// The signs of the latitudes put the two places in opposite hemispheres, which the season figures
// need. Trip 6 names location 9, which is absent here, so it falls under Not Set for both location
// and season.
QVector<Location> Locs() {
  Location a, b;
  a.LocNo = "1";
  a.LocName = "Harbour Wall";
  a.LocLatt = "-36.8";
  b.LocNo = "2";
  b.LocName = QString::fromUtf8("Pointe Ékla");
  b.LocLatt = "43.1";
  return {a, b};
}

// value, trips, mean ("" when none rated), Good-or-Hot share in percent
struct Expected {
  QString value;
  int trips;
  // Compared as formatted text: two decimals for the mean, one for the share.
  QString mean, share;
};

// Compares the rows in order, by default leaving out those without trips, so that a factor with a
// fixed list of values needs only its counted rows written down.
void ExpectRows(const FactorTable& t, const QVector<Expected>& want, bool onlyCounted = true) {
  QVector<ValueRow> rows;
  for (const ValueRow& r : t.rows)
    if (!onlyCounted || r.trips > 0) rows << r;
  // Must stop here on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(rows.size(), want.size()) << FactorTitle(t.factor).toStdString();
  for (int i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].value.toStdString());
    EXPECT_EQ(rows[i].value, want[i].value);
    EXPECT_EQ(rows[i].trips, want[i].trips);
    EXPECT_EQ(MeanText(rows[i]), want[i].mean);
    EXPECT_EQ(ShareText(rows[i]), want[i].share);
    // The limit is on trips, not on rated trips: Clear has three trips but only two ratings, and
    // is still enough.
    EXPECT_EQ(rows[i].tooFew(), want[i].trips < 3);
  }
}

struct Case {
  Factor factor;
  QVector<Expected> rows;
};

// Trips without an action count as trips but stay out of the mean and share. Clear has trips 1, 2
// and 5 with actions 3, 1 and none: three trips, mean (3 + 1) / 2 = 2.00, and one of two rated
// Good or better, 50.0. Trip 1 caught two species and counts under both, so the species rows add
// up to 7.
QVector<Case> HandCases() {
  return {
      {Factor::Weather, {{"Overcast", 1, "0.00", "0.0"}, {"Clear", 3, "2.00", "50.0"}, {"Not Set", 2, "2.50", "100.0"}}},
      {Factor::Species, {{"Kahawai", 2, "1.50", "50.0"}, {"Snapper", 3, "2.00", "50.0"}, {"Not Set", 2, "2.50", "100.0"}}},
      {Factor::Bait, {{"Pilchard", 2, "2.00", "50.0"}, {"Squid", 2, "1.00", "50.0"}, {"Not Set", 2, "3.00", "100.0"}}},
      // South of the equator January is summer; north of it July is.
      {Factor::Season, {{"Summer", 3, "1.33", "33.3"}, {"Winter", 2, "2.00", "100.0"}, {"Not Set", 1, "3.00", "100.0"}}},
      {Factor::MajorPeriod, {{"Yes", 2, "2.50", "100.0"}, {"No", 1, "1.00", "0.0"}, {"Not Set", 3, "1.50", "50.0"}}},
      {Factor::Location, {{"Harbour Wall", 3, "2.00", "50.0"}, {QString::fromUtf8("Pointe Ékla"), 2, "1.00", "50.0"},
                          {"Not Set", 1, "3.00", "100.0"}}},
      {Factor::MoonPhase, {{"New", 1, "3.00", "100.0"}, {"Waxing crescent", 1, "3.00", "100.0"},
                           {"First quarter", 1, "1.00", "0.0"}, {"Full", 1, "2.00", "100.0"},
                           {"Last quarter", 1, "0.00", "0.0"}, {"Not Set", 1, "", ""}}},
  };
}

}  // namespace

TEST(Insight, HandCountedFactors) {
  const Places places = PlacesOf(Locs());
  for (const Case& c : HandCases()) {
    const FactorTable t = Compute(c.factor, Entries(), places);
    // Counts each trip once, even where the rows add up to more.
    EXPECT_EQ(t.trips, 6);
    ExpectRows(t, c.rows);
  }
  // The fixed values show even without trips, in their own order.
  const FactorTable moon = Compute(Factor::MoonPhase, Entries(), places);
  QStringList names;
  for (const ValueRow& r : moon.rows) names << r.value;
  EXPECT_EQ(names, QStringList({"New", "Waxing crescent", "First quarter", "Waxing gibbous", "Full", "Waning gibbous",
                                "Last quarter", "Waning crescent", "Not Set"}));
}

// Pairs of neighbouring values pin where one phase ends and the next begins: 3 is New, 4 is Waxing
// crescent. The sign tells waxing from waning, and both ends of the scale count as Full. Empty
// text, a non-number and a value beyond 100 give an empty name.
TEST(Insight, MoonPhaseBinEdges) {
  const struct {
    const char* stored;
    const char* name;
  } cases[] = {{"0", "New"},          {"-0", "New"},           {"3", "New"},           {"4", "Waxing crescent"},
               {"30", "Waxing crescent"}, {"31", "First quarter"}, {"69", "First quarter"}, {"70", "Waxing gibbous"},
               {"96", "Waxing gibbous"}, {"97", "Full"},          {"-100", "Full"},       {"-96", "Waning gibbous"},
               {"-50", "Last quarter"}, {"-4", "Waning crescent"}, {"", ""},             {"101", ""},
               {"x", ""}};
  for (const auto& c : cases) {
    LogEntry e;
    e.MoonPhase = c.stored;
    EXPECT_EQ(MoonPhaseName(e), QString(c.name)) << c.stored;
  }
}

TEST(Insight, PredictionAgainstActionSpearmanAndCrossTable) {
  const QVector<CrossTable> t = CrossTables(Entries());
  ASSERT_EQ(t.size(), 3);
  // Pairs (prediction, action): (3,3) (1,1) (3,2) (0,0); by hand rho = 4.5 / sqrt(4.5 * 5).
  EXPECT_EQ(t[0].correlation.trips, 4);
  // Stops the test if there is no correlation, as rho would then mean nothing.
  ASSERT_TRUE(t[0].correlation.defined);
  EXPECT_NEAR(t[0].correlation.rho, 0.9487, 1e-4);
  EXPECT_EQ(t[0].rowLabels, QStringList({"Poor", "Fair", "Good", "Best"}));
  EXPECT_EQ(t[0].columnLabels, QStringList({"Slow", "Fair", "Good", "Hot!"}));
  // Rows are predictions, columns actions. The Good row is empty because trip 5, the only one
  // predicted 2, has no action; trip 6 is left out for its prediction of 5.
  const QVector<QVector<int>> counts = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}};
  EXPECT_EQ(t[0].counts, counts);
  EXPECT_TRUE(t[0].sentence.contains("Over 4 trips, a strong link: better predictions went with better fishing"))
      << t[0].sentence.toStdString();
  EXPECT_TRUE(t[0].sentence.contains("Small counts prove little."));
  // Major period: yes (3), no (1), yes (2) -> perfectly ranked.
  EXPECT_EQ(t[2].correlation.trips, 3);
  // The two yes trips tie and share rank 2.5, which keeps rho below 1: 1.5 / sqrt(1.5 * 2) =
  // 0.8660.
  EXPECT_NEAR(t[2].correlation.rho, 0.8660, 1e-4);

  // A list of equal values has no spread to rank, so the formula would divide by zero.
  const Correlation none = Spearman({1, 1, 1}, {0, 1, 2});
  EXPECT_FALSE(none.defined);
  EXPECT_TRUE(CrossTables({})[0].sentence.startsWith("No trip has both a prediction and a fishing action yet."));
}

// The Query fields are, in order, the search text, first day, last day and location number; an
// empty one does not filter.
TEST(Insight, FindIgnoresCaseAndAccentsAcrossEveryTextAndDates) {
  const Places places = PlacesOf(Locs());
  const auto numbers = [&](const Query& q) {
    QStringList n;
    for (const LogEntry& e : Select(Entries(), places, q)) n << e.NemboNo;
    return n;
  };
  EXPECT_EQ(numbers({"EKLA", {}, {}, {}}), QStringList({"3", "4"})) << "location name, accent-free";
  EXPECT_EQ(numbers({"snapper", {}, {}, {}}), QStringList({"1", "2", "5"}));
  // The words may match in different fields: squid is the bait, ekla the location's name.
  EXPECT_EQ(numbers({"squid ekla", {}, {}, {}}), QStringList({"3", "4"})) << "every word somewhere";
  EXPECT_EQ(numbers({"overcast", {}, {}, {}}), QStringList({"4"})) << "a coded value's text";
  EXPECT_EQ(numbers({"2024-07", {}, {}, {}}), QStringList({"4", "5"}));
  // Both ends of the range are looked at: trip 4 falls on the last day and is kept, trip 1 is
  // before the first day.
  EXPECT_EQ(numbers({"", QDate(2024, 1, 15), QDate(2024, 7, 15), {}}), QStringList({"2", "3", "4"}))
      << "a date that does not read is outside any range";
  EXPECT_EQ(numbers({"", {}, {}, "1"}), QStringList({"1", "2", "5"}));
}

// Without trips even the Not Set row is absent, and the text form is a single sentence.
TEST(Insight, EmptyLogCountsNothing) {
  const FactorTable t = Compute(Factor::Species, {}, {});
  EXPECT_EQ(t.trips, 0);
  EXPECT_TRUE(t.rows.isEmpty());
  EXPECT_EQ(ToText(t), NothingYet() + "\n");
}

// ---- the tool ----

namespace {

// A status of -1 stands for a process that crashed, so it cannot be mistaken for an exit code the
// tests expect.
struct ToolRun {
  int status;
  QString out, err;
};

ToolRun Stats(const QStringList& args, const QString& dataDir = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Drops a folder set in the caller's own environment, so the tool sees one only when the test
  // passes it.
  env.remove("NEMBO_DATA_DIR");
  if (!dataDir.isEmpty()) env.insert("NEMBO_DATA_DIR", dataDir);
  p.setProcessEnvironment(env);
  // The arguments go as a list without a shell, so "harbour wall" stays one argument.
  p.start(NEMBO_STATS, args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// The shipped data with the entries and locations above.
void WriteFolder(TestDir& dir) {
  dir.CopyData();
  WriteLog(dir, Entries());
  WriteLocations(dir, Locs());
}

}  // namespace

TEST(StatsTool, PrintsTheModulesNumbers) {
  TestDir dir;
  WriteFolder(dir);
  const ToolRun csv = Stats({"--by", "species", "--format", "csv", "--data-dir", dir.path()});
  ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
  // The same figures as the species rows in HandCases, with the note on rows under three trips.
  EXPECT_EQ(csv.out,
            "Species caught,Trips,Mean action,Good or Hot! %,Note\n"
            "Kahawai,2,1.50,50.0,too few to judge\n"
            "Snapper,3,2.00,50.0,\n"
            "Not Set,2,2.50,100.0,too few to judge\n");
  EXPECT_TRUE(csv.err.isEmpty());

  // The data folder from the environment, a location by name and a date range.
  const ToolRun byEnv = Stats({"--by", "weather", "--format=csv", "--location", "harbour wall", "--to", "2024-06-30"},
                          dir.path());
  ASSERT_EQ(byEnv.status, 0) << byEnv.err.toStdString();
  EXPECT_TRUE(byEnv.out.contains("\nClear,2,2.00,50.0,too few to judge\n")) << byEnv.out.toStdString();
  EXPECT_FALSE(byEnv.out.contains("Overcast,1")) << byEnv.out.toStdString();

  const ToolRun found = Stats({"--by", "location", "--find", "EKLA", "--data-dir", dir.path()});
  ASSERT_EQ(found.status, 0);
  EXPECT_TRUE(found.out.startsWith("Location")) << found.out.toStdString();
  EXPECT_TRUE(found.out.contains(QString::fromUtf8("Pointe Ékla      2         1.00            50.0  too few to judge")))
      << found.out.toStdString();

  const ToolRun check = Stats({"--by", "check", "--data-dir", dir.path()});
  ASSERT_EQ(check.status, 0);
  // The 0.9487 of the module test, rounded to two decimals.
  EXPECT_TRUE(check.out.contains("Spearman 0.95")) << check.out.toStdString();

  const ToolRun help = Stats({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const FactorDef& f : Factors()) EXPECT_TRUE(help.out.contains(QString("  ") + f.id)) << f.id;
  EXPECT_TRUE(help.out.contains("New 0-3 %"));
}

TEST(StatsTool, BadOptionsSayWhyOnOneLine) {
  TestDir dir;
  WriteFolder(dir);
  // Most cases name a good data folder, so that only the option under test can be what fails.
  const QList<QStringList> bad = {
      {},
      {"--by", "colour", "--data-dir", dir.path()},
      {"--by", "moon", "--from", "10/01/2024", "--data-dir", dir.path()},
      {"--by", "moon", "--format", "xml", "--data-dir", dir.path()},
      {"--by", "moon", "--location", "Nowhere", "--data-dir", dir.path()},
      {"--by", "moon", "--data-dir", dir.File("missing")},
      {"--by", "moon", "--by", "month"},
      {"--by", "moon", "--colour"},
      {"--by"},
  };
  for (const QStringList& args : bad) {
    const ToolRun r = Stats(args);
    EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
    // Errors go to standard error alone, so a reader of the output never takes a message for data.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("nembo-stats: ")) << r.err.toStdString();
    // Exactly one line break: the message ends its line and adds no usage text.
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  }
}
