// CSV writing and reading, the formula guard, and the import of good and bad files.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "ExchangeFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "astro/mDay.h"
#include "exchange/Csv.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"

using csv::Import;

namespace {

// Starts after the three bytes of a byte order mark if there is one. Split problems are dropped,
// and the cells come back as written, with the apostrophe of the formula guard still on them.
QVector<QStringList> ReadAll(const QByteArray& utf8, char sep = ',') {
  QVector<QStringList> rows;
  csv::Reader r(utf8, sep, utf8.startsWith(csv::kBom) ? 3 : 0);
  QStringList cells;
  QVector<csv::SplitProblem> problems;
  while (r.Next(cells, problems)) rows << cells;
  return rows;
}

// A data folder with the shipped files and an empty log.
struct Folder {
  TestDir dir;
  // Uses EXPECT because the fatal assertions contain a return that a constructor does not allow.
  Folder() {
    dir.CopyData();
    dir.Write("nembo.xml", "<data></data>");
    dir.Write("location.xml", "<data></data>");
    EXPECT_EQ(dir.InitStore(), 0);
  }
};

// The result of Load is not checked here. A file that could not be read shows itself through
// Error(), which the tests ask for where it matters.
Import Previewed(csv::Kind kind, const QByteArray& file) {
  Import imp(kind);
  imp.Load(file);
  imp.Preview();
  return imp;
}

// Puts the line of the file before each problem, in row order, so one comparison covers which rows
// failed, why, and that no others did.
QStringList AllProblems(const Import& imp) {
  QStringList out;
  for (int i = 0; i < imp.Rows().size(); ++i)
    for (const Import::Problem& p : imp.Problems(i))
      out << QStringLiteral("%1: %2").arg(imp.Rows()[i].line).arg(imp.ProblemText(p));
  return out;
}

}  // namespace

TEST(Csv, GuardAndUnguard) {
  // A cell that starts with =, +, -, @ or an apostrophe gets an apostrophe in front, unless the
  // whole cell is a number: "-45" and "-.5" stay, "-5:00" does not. Text that starts with an
  // apostrophe is guarded as well, or reading it back would take the user's own one away.
  const struct {
    const char* cell;
    const char* guarded;
  } cases[] = {
      {"=1+2", "'=1+2"}, {"+61 2 9999", "'+61 2 9999"}, {"-", "'-"}, {"@SUM(A1)", "'@SUM(A1)"},
      {"'abc", "''abc"},  {"''", "'''"},                {"-45", "-45"}, {"+5", "+5"},
      {"-0", "-0"},       {"-33.89", "-33.89"},         {"1e3", "1e3"}, {"hello", "hello"},
      {"", ""},           {"a=b", "a=b"},               {"-.5", "-.5"}, {"-5:00", "'-5:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csv::Guard(QString::fromUtf8(c.cell)), QString::fromUtf8(c.guarded)) << c.cell;
    EXPECT_EQ(csv::Unguard(csv::Guard(QString::fromUtf8(c.cell))), QString::fromUtf8(c.cell)) << c.cell;
  }
  // Only the one apostrophe the export adds is removed; others stay.
  EXPECT_EQ(csv::Unguard("'hello"), "'hello");
  EXPECT_EQ(csv::Unguard("'"), "'");
}

TEST(Csv, RowsQuotedOnlyWhereNeededAndReadBack) {
  const QStringList cells = {"plain", "a,b", "say \"hi\"", "two\nlines", " padded ", "", "Ürlaub 鯛", "=x"};
  QByteArray out;
  csv::AppendRow(out, cells);
  csv::AppendRow(out, {"last"});
  // Quotes appear for a separator, a quote, a line break or outer spaces, and nowhere else. An
  // empty cell is written as nothing between two commas.
  EXPECT_EQ(out, QByteArray("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" padded \",,Ürlaub 鯛,'=x\r\n"
                            "last\r\n"));
  const QVector<QStringList> rows = ReadAll(out);
  ASSERT_EQ(rows.size(), 2);
  QStringList expected = cells;
  // The reader only splits the text. Taking the guard off is a separate step, so "=x" still has
  // its apostrophe here.
  expected[7] = "'=x";
  EXPECT_EQ(rows[0], expected);
  // CR LF, lone CR and LF inside quotes all read as one line break; rows end with any of them.
  const QVector<QStringList> mixed = ReadAll("a,\"x\r\ny\"\rb,\"p\rq\"\nc,\"\"\"\"");
  ASSERT_EQ(mixed.size(), 3);
  EXPECT_EQ(mixed[0], (QStringList{"a", "x\ny"}));
  EXPECT_EQ(mixed[1], (QStringList{"b", "p\nq"}));
  // Four quotes in a row are a quoted cell that holds one doubled quote, thus a single character.
  EXPECT_EQ(mixed[2], (QStringList{"c", "\""}));
}

TEST(Csv, DetectsEncodingAndSeparator) {
  // The literal is split in two because a hex escape takes in every hex digit that follows, and
  // the "a" would become part of the last byte.
  EXPECT_EQ(csv::DetectEncoding("\xEF\xBB\xBF" "a,b"), csv::Encoding::Utf8);
  EXPECT_EQ(csv::DetectEncoding("Gr\xC3\xBC\xC3\x9F"), csv::Encoding::Utf8);
  EXPECT_EQ(csv::DetectEncoding("Gr\xFC\xDF"), csv::Encoding::Latin1);
  // The length is given explicitly because UTF-16 text contains zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(csv::DetectEncoding(QByteArray("\xFF\xFE" "a\0", 4)), csv::Encoding::Utf16);
  const csv::Text latin = csv::Decode("Gr\xFC\xDF;x", csv::Encoding::Latin1);
  EXPECT_EQ(QString::fromUtf8(latin.bytes), QString::fromUtf8("Grüß;x"));
  EXPECT_EQ(csv::Decode("Gr\xFC\xDF", csv::Encoding::Utf8).valid, false);
  const QByteArray utf16("\xFF\xFE" "a\0;\0b\0", 8);
  // The decoded bytes may begin with a mark, and start tells where the text itself begins.
  EXPECT_EQ(csv::Decode(utf16, csv::Encoding::Utf16).bytes.mid(csv::Decode(utf16, csv::Encoding::Utf16).start), "a;b");
  // Only the first row decides, and separators inside quotes do not count: the second text has two
  // semicolons outside quotes, and its two commas are inside. Without any separator the answer is
  // a comma.
  const struct {
    const char* text;
    csv::Separator sep;
  } seps[] = {{"a,b,c\n1;2", csv::Separator::Comma},
              {"a;b;\"x,y,z\"\n", csv::Separator::Semicolon},
              {"a\tb\tc,d", csv::Separator::Tab},
              {"single", csv::Separator::Comma}};
  for (const auto& s : seps) {
    csv::Text t;
    t.bytes = s.text;
    EXPECT_EQ(csv::DetectSeparator(t), s.sep) << s.text;
  }
}

TEST(Csv, ExportFormat) {
  Folder f;
  StoreFixture();
  const QByteArray entries = csv::ExportEntries(LoadEntries(), LoadLocations());
  ASSERT_TRUE(entries.startsWith(csv::kBom));
  EXPECT_TRUE(entries.endsWith("\r\n"));
  const QVector<QStringList> rows = ReadAll(entries);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], csv::Columns(csv::Kind::Entries));
  EXPECT_EQ(rows[0].mid(0, 8), (QStringList{"NemboNo", "StartDate", "EndDate", "StartTime", "EndTime", "LocNo", "LocName", "TideStart"}));
  // Looks a cell up by its heading, so these checks do not depend on the column order, which is
  // tested once above.
  auto cell = [&](int row, const char* column) { return rows[row][rows[0].indexOf(column)]; };
  EXPECT_EQ(cell(1, "LocNo"), "1");
  EXPECT_EQ(cell(1, "LocName"), "Bondi, \"North\" end");
  // Coded fields are exported as words instead of their stored numbers, so that the file can be
  // read by itself. An empty code stays an empty cell.
  EXPECT_EQ(cell(1, "TideStart"), "Run In");
  EXPECT_EQ(cell(1, "FishAction"), "Hot!");
  EXPECT_EQ(cell(1, "WindDir"), "NW");
  EXPECT_EQ(cell(1, "WindStrength"), "");
  EXPECT_EQ(cell(1, "Prediction"), "Good");
  EXPECT_EQ(cell(1, "MoonPhase"), "-45");
  // A negative temperature is a number and goes out bare, while "=18" in the next field looks like
  // a formula and is guarded.
  EXPECT_EQ(cell(1, "AirTemp"), "-5");
  EXPECT_EQ(cell(1, "WaterTemp"), "'=18");
  EXPECT_EQ(cell(1, "Method"), "''float' @ dawn");
  EXPECT_EQ(cell(1, "Obbos"), "Slow start\n\nfish came on at dusk");
  EXPECT_EQ(cell(2, "Obbos"), "'@cmd|' /C calc'!A0");
  EXPECT_EQ(cell(2, "MoonPhase"), "-0");
  EXPECT_EQ(cell(2, "LocName"), "Fjällsjön");
  // Every row ends with CRLF; line breaks inside cells are the cells' own.
  EXPECT_EQ(entries.count("\r\n"), 3);

  const QVector<QStringList> locs = ReadAll(csv::ExportLocations(LoadLocations()));
  ASSERT_EQ(locs.size(), 3);
  EXPECT_EQ(locs[0], csv::Columns(csv::Kind::Locations));
  EXPECT_EQ(locs[1][4], "Both");
  EXPECT_EQ(locs[1][2], "Along the coast road\nleft at the boat ramp, then 200 m");
  EXPECT_EQ(locs[2][2], "'=HYPERLINK(\"x\")");
  EXPECT_EQ(locs[2][6], "-15.25");
}

TEST(Csv, RoundTripIntoAnEmptyFolder) {
  QByteArray entries, locations;
  QVector<LogEntry> before;
  QVector<Location> beforeLocs;
  {
    // The block closes the first folder before the second one is opened, because both work through
    // the same global store.
    Folder f;
    StoreFixture();
    // A gap in the numbers: the new log numbers its own way, names carry the link.
    gSQL.LocationDelete(1);
    cRecord r;
    gSQL.LocationGet(0, r);
    LocationToRecord(FixtureLocation(0), r.node());
    gSQL.LocationUpdate(r.node());
    RecordList list;
    gSQL.EntryList(list);
    // Deleting location 1 and adding it again gave it the number 3, so its entries are pointed
    // there. The new folder has only the numbers 1 and 2, which means that an import going by
    // number could not find it.
    for (pugi::xml_node e : list)
      if (Field(e, entry::kLocNo) == "1") SetField(e, entry::kLocNo, "3");
    before = LoadEntries();
    beforeLocs = LoadLocations();
    entries = csv::ExportEntries(before, beforeLocs);
    locations = csv::ExportLocations(beforeLocs);
  }
  Folder f;
  // Locations go in first. The entries can then find their places by name, and none has to be
  // created.
  Import locs = Previewed(csv::Kind::Locations, locations);
  EXPECT_EQ(AllProblems(locs), QStringList());
  EXPECT_TRUE(locs.Commit().ok);
  Import ents = Previewed(csv::Kind::Entries, entries);
  EXPECT_EQ(AllProblems(ents), QStringList());
  EXPECT_TRUE(ents.NewLocations().isEmpty());
  const Import::Result res = ents.Commit();
  EXPECT_TRUE(res.ok);
  EXPECT_EQ(res.added, 2);
  // The file brings its own sun, moon and period values, so none had to be worked out.
  EXPECT_EQ(res.calculated, 0);

  const QVector<Location> afterLocs = LoadLocations();
  ASSERT_EQ(afterLocs.size(), beforeLocs.size());
  auto nameOf = [](const QVector<Location>& ls, const QString& no) {
    for (const Location& l : ls)
      if (l.LocNo == no) return l.LocName;
    return QString("?");
  };
  for (int i = 0; i < beforeLocs.size(); ++i) {
    Location a = afterLocs[i], b = beforeLocs[i];
    // Numbers are blanked on both sides before comparing, since the new log may number
    // differently. Everything else has to be equal.
    a.LocNo = b.LocNo = QString();
    EXPECT_EQ(a, b) << i;
  }
  const QVector<LogEntry> after = LoadEntries();
  ASSERT_EQ(after.size(), before.size());
  for (int i = 0; i < before.size(); ++i) {
    LogEntry a = after[i], b = before[i];
    EXPECT_EQ(nameOf(afterLocs, a.LocNo), nameOf(beforeLocs, b.LocNo));
    a.NemboNo = b.NemboNo = a.LocNo = b.LocNo = QString();
    for (int k = 0; k < entry::kFieldCount; ++k) EXPECT_EQ(a.at(k), b.at(k)) << "entry " << i << " field " << entry::kFieldNames[k];
  }
  // The same file again doubles nothing.
  Import again = Previewed(csv::Kind::Entries, entries);
  EXPECT_EQ(again.CountOf(Import::Status::Duplicate), 2);
  EXPECT_EQ(again.CountOf(Import::Status::Ready), 0);
  Import againLocs = Previewed(csv::Kind::Locations, locations);
  EXPECT_EQ(againLocs.CountOf(Import::Status::Duplicate), 2);
}

TEST(Csv, ForeignFileImportsAfterMapping) {
  Folder f;
  StoreFixture(0);
  // Semicolons, Latin-1, day-month-year dates, headings of its own.
  const QByteArray file =
      "Datum;Uhrzeit;Gew\xE4sser;Wind;Fang;Bemerkung\r\n"
      "05.03.2004;6:30;Fj\xE4llsj\xF6n;sw;Hecht;\"gro\xDF, 3 kg\"\r\n"
      "31.12.2003;0630;Neuer See;;;\r\n"
      "30.02.2004;07:00;Fj\xE4llsj\xF6n;NNE;;\r\n";
  // The helper Previewed is not used here, because the columns have to be mapped between Load and
  // Preview.
  Import imp(csv::Kind::Entries);
  ASSERT_TRUE(imp.Load(file));
  EXPECT_EQ(imp.encoding(), csv::Encoding::Latin1);
  EXPECT_EQ(imp.separator(), csv::Separator::Semicolon);
  EXPECT_EQ(imp.Header()[2], QString::fromUtf8("Gewässer"));
  EXPECT_EQ(imp.Column(imp.Fields().indexOf("StartDate")), -1);  // nothing matches by itself
  QString why;
  // A column can be named by its heading or by its number counted from one: "2" is "Uhrzeit".
  for (const auto& [field, column] : std::initializer_list<std::pair<const char*, const char*>>{
           {"StartDate", "Datum"}, {"StartTime", "2"}, {"LocName", "Gewässer"}, {"WindDir", "Wind"},
           {"FishCaught", "Fang"}, {"Obbos", "Bemerkung"}})
    EXPECT_TRUE(imp.Map(field, QString::fromUtf8(column), why)) << field << ": " << why.toStdString();
  imp.SetDateOrder(csv::DateOrder::DayMonthYear);
  imp.Preview();
  ASSERT_EQ(imp.Rows().size(), 3);
  EXPECT_EQ(AllProblems(imp), (QStringList{"4: Datum: date 30.02.2004 does not exist (read as day-month-year)",
                                           "4: Wind: unknown wind direction 'NNE'"}));
  ASSERT_EQ(imp.NewLocations().size(), 1) << imp.NewLocations()[0].name.toStdString();
  EXPECT_EQ(imp.NewLocations()[0].name, "Neuer See");
  const Import::Result res = imp.Commit();
  ASSERT_TRUE(res.ok);
  // Of three rows one has problems and is left out, and the two good ones are added. "Neuer See"
  // is in neither fixture location, so it is created and gets number 3.
  EXPECT_EQ(res.added, 2);
  EXPECT_EQ(res.locationsCreated, 1);
  const QVector<LogEntry> e = LoadEntries();
  ASSERT_EQ(e.size(), 2);
  EXPECT_EQ(e[0].StartDate, "2004-03-05");
  // The file has no column for the end date, and the entry takes over its start date.
  EXPECT_EQ(e[0].EndDate, "2004-03-05");
  EXPECT_EQ(e[0].StartTime, "06:30");
  EXPECT_EQ(e[0].LocNo, "2");
  EXPECT_EQ(e[0].WindDir, "5");
  EXPECT_EQ(e[0].Obbos, QString::fromUtf8("groß, 3 kg"));
  EXPECT_EQ(e[1].StartDate, "2003-12-31");
  EXPECT_EQ(e[1].LocNo, "3");
  EXPECT_EQ(LoadLocations().last().LocName, "Neuer See");
  // Empty calculated fields are what a new entry gets for its day and place.
  const Location place = FixtureLocation(1);
  const DayValues v = DayAlmanac(place.LocLatt, place.LocLong, place.LocGMT, place.LocDST, QDate(2004, 3, 5));
  EXPECT_EQ((QStringList{e[0].SunRise, e[0].SunSet, e[0].MoonRise, e[0].MoonSet, e[0].MoonPhase, e[0].Prediction,
                         e[0].Major1, e[0].Major2, e[0].Minor1, e[0].Minor2}),
            (QStringList{v.sunRise, v.sunSet, v.moonRise, v.moonSet, v.moonPhase, v.prediction, v.major1, v.major2,
                         v.minor1, v.minor2}));
  // The new location has no coordinates: only the moon phase and prediction could be worked out.
  EXPECT_EQ(e[1].SunRise, "");
  EXPECT_EQ(e[1].MoonPhase, DayMoonPhase(QDate(2003, 12, 31)).moonPhase);
}

TEST(Csv, NewLocationMappedToAnExistingOne) {
  Folder f;
  StoreFixture(0);
  Import imp = Previewed(csv::Kind::Entries, "StartDate,LocName\n2004-01-01,Bondi North\n2004-01-02,Bondi North\n");
  ASSERT_EQ(imp.NewLocations().size(), 1);
  // Two rows name the same unknown place, which makes one new location used by two rows.
  EXPECT_EQ(imp.NewLocations()[0].rows, 2);
  // The first argument is the index in NewLocations, the second the number of the stored location
  // to use instead. Nothing is created then, and both entries point to location 1.
  imp.MapNewLocation(0, 1);
  imp.Preview();
  EXPECT_EQ(imp.NewLocations()[0].mapTo, 1);  // kept over a new preview
  const Import::Result res = imp.Commit();
  EXPECT_TRUE(res.ok);
  EXPECT_EQ(res.locationsCreated, 0);
  EXPECT_EQ(LoadLocations().size(), 2);
  for (const LogEntry& e : LoadEntries()) EXPECT_EQ(e.LocNo, "1");
}

TEST(Csv, BadInputGivesMessagesOrRowProblems) {
  Folder f;
  StoreFixture(0);
  // A file-level error means that no rows can be read, while row problems leave the other rows
  // usable. The zero byte is reported at byte 12, counted from one: ten bytes of heading and line
  // end, then 0x01, then the zero. Checks that compare two cells come after those on single cells,
  // so the EndDate problem follows the one on Prediction.
  const struct {
    const char* name;
    QByteArray file;
    const char* error;  // file-level message, or empty
    QStringList problems;
  } cases[] = {
      {"empty", "", "The file is empty.", {}},
      {"only a BOM", "\xEF\xBB\xBF", "The file is empty.", {}},
      {"only a header", "StartDate,LocName\r\n", "The file holds a header row but no rows to import.", {}},
      {"binary", QByteArray("StartDate\n\x01\x00\xFF", 13), "The file holds binary data (a zero byte at byte 12), not CSV text.", {}},
      {"unbalanced quote",
       "StartDate,LocName,Obbos\n2004-01-01,Fjällsjön,\"never closed\n2004-01-02,Fjällsjön,x\n",
       "",
       {"2: Obbos: the quote opened on line 2 is never closed, so the rest of the file is in this cell"}},
      {"text after a quote", "StartDate,LocName\n2004-01-01,\"Fjällsjön\"x\n", "", {"2: LocName: text follows the closing quote"}},
      {"ragged rows",
       "StartDate,LocName,Obbos\n2004-01-01,Fjällsjön\n2004-01-02,Fjällsjön,a,b\n2004-01-03,Fjällsjön,ok\n",
       "",
       {"2: the row has 2 cells, the header 3", "3: the row has 4 cells, the header 3"}},
      {"bad values",
       "StartDate,EndDate,StartTime,LocName,LocNo,MoonPhase,Prediction,SunRise\n"
       "2004-02-30,,06:00,Fjällsjön,,,,\n"
       "2004-03-05,2004-03-01,25:00,Fjällsjön,,101,Great,never\n"
       "2004-03-05,,12:,,9,,,\n"
       ",,never,,,,,\n",
       "",
       {"2: StartDate: date 2004-02-30 does not exist", "3: StartTime: time '25:00' is not a time of day (hh:mm)",
        "3: MoonPhase: moon phase '101' is not a whole number from -100 to 100", "3: Prediction: unknown prediction 'Great'",
        "3: EndDate: the end date 2004-03-01 is before the start date 2004-03-05", "4: StartTime: time '12:' is not a time of day (hh:mm)",
        "4: LocNo: the log has no location numbered '9'", "5: StartDate: the start date is missing",
        "5: StartTime: time 'never' is not a time of day (hh:mm)", "5: LocName: the location is missing"}},
      {"control character", "StartDate,LocName,Obbos\n2004-01-01,Fjällsjön,a\x01z\n2004-01-02,Fjällsjön,fine\n", "",
       {"2: Obbos: the cell holds the control character U+0001"}},
  };
  // All cases write into the same log, so good rows add up: "ragged rows" leaves 2004-01-03 and
  // the control character case adds 2004-01-02.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost().Clear();
    Import imp = Previewed(csv::Kind::Entries, c.file);
    EXPECT_EQ(imp.Error(), QString::fromUtf8(c.error));
    EXPECT_EQ(AllProblems(imp), c.problems);
    EXPECT_EQ(TestHost().messages.size(), 0u);  // no error box for bad input
    if (imp.Error().isEmpty()) {
      // Commit also succeeds when rows were refused, and even when no row was ready at all.
      EXPECT_TRUE(imp.Commit().ok);
    }
  }
  // Only the rows without problems were written, in file order.
  QStringList dates;
  for (const LogEntry& e : LoadEntries()) dates << e.StartDate;
  EXPECT_EQ(dates, (QStringList{"2004-01-03", "2004-01-02"}));
}

TEST(Csv, DuplicateHeadingsHugeCellsAndManyRows) {
  Folder f;
  StoreFixture(0);
  Import dup = Previewed(csv::Kind::Entries, "StartDate,LocName,StartDate\n2004-01-01,Fjällsjön,1999-01-01\n");
  EXPECT_TRUE(dup.Notes().contains("Column 3 has the same heading 'StartDate' as column 1; only column 1 is matched."));
  QString why;
  // Two columns carry this heading, so the name alone is ambiguous and Map refuses it. The number
  // 3 is clear and is accepted.
  EXPECT_FALSE(dup.Map("StartDate", "StartDate", why));
  EXPECT_EQ(why, "the heading 'StartDate' names 2 columns; give the column's number instead");
  EXPECT_TRUE(dup.Map("StartDate", "3", why));
  dup.Preview();
  ASSERT_EQ(dup.CountOf(Import::Status::Ready), 1);

  // 10 * 1024 * 1024 is the 10,485,760 in the message. The cell is refused with its full length
  // and not cut to fit.
  const QByteArray big = "StartDate,LocName,Obbos\n2004-01-01,Fjällsjön,\"" + QByteArray(10 * 1024 * 1024, 'x') + "\"\n";
  Import huge = Previewed(csv::Kind::Entries, big);
  EXPECT_EQ(AllProblems(huge), QStringList{"2: Obbos: the cell holds 10,485,760 characters; a field holds at most 65,535"});

  // 100,000 rows: the log takes what its numbers allow and says why it stops.
  QByteArray many = "StartDate,StartTime,LocName\n";
  const QDate first(1900, 1, 1);
  // Every row has its own date, so none is taken for a duplicate of another and only the record
  // limit can stop them.
  for (int i = 0; i < 100000; ++i) many += first.addDays(i).toString("yyyy-MM-dd").toLatin1() + ",06:00,Fjällsjön\n";
  Import lots = Previewed(csv::Kind::Entries, many);
  ASSERT_EQ(lots.Rows().size(), 100000);
  EXPECT_EQ(lots.CountOf(Import::Status::Ready), 32767);
  // Rows 0 to 32766 fill the numbers 1 to 32,767, so index 32767 is the first row that finds no
  // number left.
  EXPECT_EQ(lots.ProblemText(lots.Problems(32767).value(0)), "the log is full: record numbers go up to 32,767");
}

TEST(Csv, FailedSaveWritesNothing) {
  Folder f;
  StoreFixture(0);
  const QByteArray before = f.dir.Read("nembo.xml"), beforeLocs = f.dir.Read("location.xml");
  // Only the entries file is made read-only. The location file can still be written, so the new
  // place is saved before the entries fail, and the import has something to undo.
  ASSERT_EQ(chmod(f.dir.File("nembo.xml").toLocal8Bit().constData(), 0444), 0);
  Import imp = Previewed(csv::Kind::Entries, "StartDate,LocName\n2004-01-01,Somewhere New\n2004-01-02,Fjällsjön\n");
  const Import::Result res = imp.Commit();
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.error, "the entries could not be saved; nothing was imported");
  // One report for the whole attempt, not one for each row.
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);  // the store's own report
  EXPECT_EQ(f.dir.Read("nembo.xml"), before);
  // The location made for it is taken out again, on disk and in memory.
  EXPECT_EQ(f.dir.Read("location.xml"), beforeLocs);
  EXPECT_EQ(LoadLocations().size(), 2);
  RecordList list;
  EXPECT_EQ(gSQL.EntryList(list), 0);
  EXPECT_TRUE(list.empty());
}
