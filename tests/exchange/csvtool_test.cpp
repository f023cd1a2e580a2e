// nembo-csv run as a program, and its files read by outside readers: Python's csv module
// and LibreOffice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ExchangeFixture.h"
#include "TestDir.h"
#include "exchange/Csv.h"
#include "exchange/CsvExport.h"
#include "store/DataLock.h"

namespace {
// Runs nembo-csv as a child process on a data folder prepared by Log, then checks its exit status,
// both output streams and the files in that folder. Tool makes the run and hands back a ToolRun;
// ExpectFailure checks a refused one. PythonRows and OurRows read the same CSV bytes through two
// separate readers, so that an export can be compared cell by cell. The store behind gSQL is
// shared by the whole test process: Log leaves it closed, and a test that calls LoadEntries or
// LoadLocations has to open it again first.
struct ToolRun {
  int status = -1;
  QByteArray out;
  QString err;
};

// NEMBO_DATA_DIR is taken out of the child's environment, so a value set on the developer's
// machine cannot pick the data folder. A run that does not start or lasts over two minutes comes
// back as a default ToolRun, with status -1 and no output.
ToolRun Tool(const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("NEMBO_DATA_DIR");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NEMBO_CSV), args);
  p.write(input);
  // Gives the child an end of file on its standard input; a child reading it would otherwise wait
  // until the timeout.
  p.closeWriteChannel();
  ToolRun r;
  if (!p.waitForFinished(120000)) return r;
  // The exit code means something only after a normal exit, so a crash is mapped to -1, which
  // matches neither the 0 nor the 2 the tests expect.
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// The rows of a CSV file as Python's csv module reads them.
QVector<QStringList> PythonRows(const QString& file) {
  // newline='' keeps line breaks inside quoted cells as they are, and utf-8-sig drops a leading
  // byte order mark, which would otherwise stick to the first heading. The rows travel as JSON, so
  // line breaks and non-ASCII text in cells survive the pipe.
  QProcess p;
  p.start("python3", {"-c",
                      "import csv, json, sys\n"
                      "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                      "    print(json.dumps(list(csv.reader(f))))\n",
                      file});
  p.waitForFinished(60000);
  QVector<QStringList> rows;
  // Output that is not JSON parses to an empty array, so a failed Python run comes out as no rows.
  for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
    QStringList cells;
    for (const QJsonValue& c : row.toArray()) cells << c.toString();
    rows << cells;
  }
  return rows;
}

QVector<QStringList> OurRows(const QByteArray& utf8) {
  QVector<QStringList> rows;
  // Starts behind the three bytes of the byte order mark if there is one, to agree with what
  // PythonRows drops.
  csv::Reader r(utf8, ',', utf8.startsWith(csv::kBom) ? 3 : 0);
  QStringList cells;
  QVector<csv::SplitProblem> problems;
  while (r.Next(cells, problems)) rows << cells;
  return rows;
}

// The files have to be in place before InitStore, and the fixture can only be stored while the
// store is open. The constructor uses EXPECT because ASSERT returns from the function, which does
// not compile in a constructor.
struct Log {
  TestDir dir;
  explicit Log(bool fixture) {
    dir.CopyData();
    dir.Write("nembo.xml", "<data></data>");
    dir.Write("location.xml", "<data></data>");
    EXPECT_EQ(dir.InitStore(), 0);
    if (fixture) StoreFixture();
    gSQL.DeInit();
  }
};

// The match is exact: status 2, nothing on standard output, and one prefixed line on standard
// error. Rewording a message in the tool means changing it here too.
void ExpectFailure(const ToolRun& r, const QString& message) {
  EXPECT_EQ(r.status, 2) << message.toStdString();
  EXPECT_EQ(r.out, QByteArray()) << message.toStdString();
  EXPECT_EQ(r.err, "nembo-csv: " + message + "\n");
}
}  // namespace

TEST(CsvTool, ExportReadByPythonAsWritten) {
  Log log(true);
  const ToolRun e = Tool({"export", "entries", "--data-dir", log.dir.path()});
  ASSERT_EQ(e.status, 0) << e.err.toStdString();
  // Log closed the store, and LoadEntries below needs it open.
  ASSERT_EQ(log.dir.InitStore(), 0);
  EXPECT_EQ(e.out, csv::ExportEntries(LoadEntries(), LoadLocations()));
  gSQL.DeInit();
  ASSERT_EQ(Tool({"export", "locations", "--out", log.dir.File("l.csv"), "--data-dir", log.dir.path()}).status, 0);
  log.dir.Write("e.csv", e.out);
  for (const char* name : {"e.csv", "l.csv"}) {
    SCOPED_TRACE(name);
    const QVector<QStringList> py = PythonRows(log.dir.File(name));
    // The header and two records, for entries and locations alike.
    ASSERT_EQ(py.size(), 3);
    EXPECT_EQ(py, OurRows(log.dir.Read(name)));
  }
  // A few cells as Python sees them: line breaks, quotes and the formula guard.
  const QVector<QStringList> py = PythonRows(log.dir.File("e.csv"));
  const QStringList& h = py[0];
  EXPECT_EQ(py[1][h.indexOf("FishCaught")], QString::fromUtf8("Brassen\nÅland, Überfisch 鯛\n"));
  EXPECT_EQ(py[1][h.indexOf("LocName")], "Bondi, \"North\" end");
  // The apostrophe is part of the exported cell, so Python shows it; it keeps a spreadsheet from
  // taking text that starts with @ as a formula.
  EXPECT_EQ(py[2][h.indexOf("Obbos")], "'@cmd|' /C calc'!A0");
}

TEST(CsvTool, LibreOfficeKeepsEveryCell) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  Log log(true);
  ASSERT_EQ(Tool({"export", "entries", "--out", log.dir.File("e.csv"), "--data-dir", log.dir.path()}).status, 0);
  // A profile of its own keeps this run apart from a LibreOffice the user may have open.
  QTemporaryDir profile;
  auto office = [&](const QStringList& args) {
    QProcess p;
    p.start(soffice, QStringList{"--headless", "-env:UserInstallation=file://" + profile.path()} + args);
    return p.waitForFinished(180000) && p.exitCode() == 0;
  };
  // Every column read as text, as a user does to keep dates and codes as they are.
  QStringList text;
  // Pairs of column number and format, joined with slashes below: three columns would give
  // 1/2/2/2/3/2.
  for (int c = 1; c <= csv::Columns(csv::Kind::Entries).size(); ++c) text << QString("%1/2").arg(c);
  ASSERT_TRUE(office({"--infilter=CSV:44,34,76,1," + text.join('/'), "--convert-to", "xlsx", "--outdir",
                      log.dir.File("x"), log.dir.File("e.csv")}));
  // The exit code alone does not prove that a file was written.
  ASSERT_TRUE(QFile::exists(log.dir.File("x/e.xlsx")));
  ASSERT_TRUE(office({"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false", "--outdir",
                      log.dir.File("back"), log.dir.File("x/e.xlsx")}));
  const QVector<QStringList> back = PythonRows(log.dir.File("back/e.csv"));
  const QVector<QStringList> original = PythonRows(log.dir.File("e.csv"));
  ASSERT_EQ(back.size(), original.size());
  for (int r = 0; r < original.size(); ++r) EXPECT_EQ(back[r], original[r]) << "row " << r;

  // And what comes back from the spreadsheet imports as the same log.
  Log fresh(false);
  QFile::copy(log.dir.File("back/e.csv"), fresh.dir.File("e.csv"));
  const ToolRun imp = Tool({"import", "entries", fresh.dir.File("e.csv"), "--data-dir", fresh.dir.path()});
  EXPECT_EQ(imp.status, 0) << imp.err.toStdString();
  // The fresh log has no locations, so both are created from the names in the entries.
  EXPECT_TRUE(imp.out.endsWith("2 rows: 2 to import, 0 likely duplicates and 0 with problems skipped; imported 2, created 2 locations\n"))
      << imp.out.toStdString();
}

TEST(CsvTool, ImportDryRunWritesNothingThenImports) {
  Log log(false);
  // Semicolons separate the cells because the numbers use decimal commas; -33,85 has to arrive as
  // -33.85.
  log.dir.Write("locs.csv", "Name;Latitude;Longitude;GMT\r\nHarbour;-33,85;151,2;10\r\n");
  // One row for each outcome: the first is good, NNE is not a known direction, and the third
  // repeats the date, time and place of the first with another wind.
  log.dir.Write("e.csv",
                "Datum,Zeit,Ort,Wind\n05/03/2004,06:00,Harbour,SW\n06/03/2004,07:00,Harbour,NNE\n05/03/2004,06:00,Harbour,S\n");
  const ToolRun locs = Tool({"import", "locations", log.dir.File("locs.csv"), "--data-dir", log.dir.path()});
  EXPECT_EQ(locs.status, 0) << locs.err.toStdString();
  EXPECT_EQ(locs.out, "1 rows: 1 to import, 0 likely duplicates and 0 with problems skipped; imported 1\n");
  EXPECT_TRUE(log.dir.Read("location.xml").contains("<LocLatt>-33.85</LocLatt><LocLong>151.2</LocLong><LocGMT>10</LocGMT>"));

  const QByteArray before = log.dir.Read("nembo.xml");
  // Covers the forms of --map: several pairs after one option, a column given by heading or by
  // number (2 is Zeit), and the spelling with an equals sign.
  const QStringList args = {"import", "entries", log.dir.File("e.csv"), "--data-dir", log.dir.path(), "--dates", "dmy",
                            "--map", "StartDate=Datum", "StartTime=2", "LocName=Ort", "--map=WindDir=Wind"};
  const ToolRun dry = Tool(args + QStringList{"--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err.toStdString();
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.out,
            "line 3: Wind: unknown wind direction 'NNE'\n"
            "line 4: skipped, the same entry as line 2\n"
            "3 rows: 1 to import, 1 likely duplicates and 1 with problems skipped; nothing written (--dry-run)\n");
  EXPECT_EQ(log.dir.Read("nembo.xml"), before);
  const ToolRun real = Tool(args);
  EXPECT_EQ(real.status, 0) << real.err.toStdString();
  EXPECT_TRUE(real.out.endsWith("; imported 1\n"));
  // With dmy, 05/03/2004 is 5 March; read month first it would be 2004-05-03.
  EXPECT_TRUE(log.dir.Read("nembo.xml").contains("<StartDate>2004-03-05</StartDate>"));
  EXPECT_TRUE(log.dir.Read("nembo.xml").contains("<WindDir>5</WindDir>"));
}

TEST(CsvTool, RefusalsAreOneLineWithStatus2) {
  Log log(false);
  log.dir.Write("empty.csv", "");
  log.dir.Write("e.csv", "StartDate,LocName\n2004-01-01,X\n");
  const QString d = log.dir.path();
  const QByteArray before = log.dir.Read("nembo.xml");
  ExpectFailure(Tool({}), "no command; expected export or import (see --help)");
  ExpectFailure(Tool({"sync", "entries"}), "\"sync\" is not a command; expected export or import");
  ExpectFailure(Tool({"export", "trips"}), "\"trips\" is not entries or locations");
  ExpectFailure(Tool({"export", "entries", "--colour"}),
                "unknown option \"--colour\"; expected --out, --dry-run, --map, --separator, --encoding, --dates, --data-dir or --help");
  ExpectFailure(Tool({"import", "entries"}), "import: the CSV file to read is missing");
  ExpectFailure(Tool({"import", "entries", d + "/none.csv", "--data-dir", d}),
                d + "/none.csv cannot be read: No such file or directory");
  ExpectFailure(Tool({"import", "entries", d + "/empty.csv", "--data-dir", d}), d + "/empty.csv: The file is empty.");
  // The expected list leaves out the first column, which --map does not offer as a field.
  ExpectFailure(Tool({"import", "entries", d + "/e.csv", "--data-dir", d, "--map", "Depth=2"}),
                "--map Depth=2: 'Depth' is not a field; expected one of " + csv::Columns(csv::Kind::Entries).mid(1).join(", "));
  ExpectFailure(Tool({"import", "entries", d + "/e.csv", "--data-dir", d, "--map", "StartDate=Datum"}),
                "--map StartDate=Datum: the file has no column 'Datum'; expected a heading of its header or a number from 1 to 2");
  ExpectFailure(Tool({"import", "entries", d + "/e.csv", "--data-dir", d, "--encoding", "ebcdic"}),
                "--encoding: \"ebcdic\" is not utf-8, latin-1 or utf-16");
  ExpectFailure(Tool({"export", "entries", "--data-dir", d + "/missing"}), "the data folder " + d + "/missing does not exist");
  // The log is removed for one case and put back from the saved bytes, since the cases after it
  // need it.
  QFile::remove(log.dir.File("nembo.xml"));
  ExpectFailure(Tool({"export", "entries", "--data-dir", d}), "the log file " + d + "/nembo.xml is missing or cannot be read");
  log.dir.Write("nembo.xml", before);
  ExpectFailure(Tool({"export", "entries", "--data-dir", d, "--out", d + "/no/such/dir/x.csv"}),
                "--out: " + d + "/no/such/dir/x.csv cannot be written");
  // The data folder also comes from the environment.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set up by hand because Tool removes this variable.
  env.insert("NEMBO_DATA_DIR", d);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NEMBO_CSV), {"export", "locations"});
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0);
  // A log without locations still exports the byte order mark and the header.
  EXPECT_EQ(p.readAllStandardOutput(), "\xEF\xBB\xBFLocNo,LocName,LocDirections,LocDescription,LocAccess,LocLatt,LocLong,LocGMT,LocDST,LocPicture\r\n");
  EXPECT_EQ(log.dir.Read("nembo.xml"), before);
}

TEST(CsvTool, ImportRefusedWhileTheLogIsOpen) {
  Log log(false);
  log.dir.Write("e.csv", "StartDate,LocName\n2004-01-01,X\n");
  const QByteArray before = log.dir.Read("nembo.xml");
  DataLock held(log.dir.path());  // as the program holds it while its window is open
  ASSERT_TRUE(held.Acquire());
  const QStringList args = {"import", "entries", log.dir.File("e.csv"), "--data-dir", log.dir.path()};
  const ToolRun refused = Tool(args);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, QByteArray());
  EXPECT_TRUE(refused.err.startsWith("nembo-csv: The log in " + log.dir.path() + " is ")) << refused.err.toStdString();
  // The end of the message is left open, but it must stay on one line.
  EXPECT_EQ(refused.err.count('\n'), 1);
  EXPECT_EQ(log.dir.Read("nembo.xml"), before);
  // A dry run writes nothing, so it needs no lock.
  EXPECT_EQ(Tool(args + QStringList{"--dry-run"}).status, 0);
  // The same arguments now succeed, which shows that the lock alone caused the refusal.
  held.Release();
  const ToolRun done = Tool(args);
  EXPECT_EQ(done.status, 0) << done.err.toStdString();
  EXPECT_NE(log.dir.Read("nembo.xml"), before);
}
