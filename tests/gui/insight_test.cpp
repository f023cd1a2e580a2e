// The find bar through real keystrokes, and the statistics window read back with its exports.
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ListView.h"
#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "app/fNembo.h"
#include "entries/fEntry.h"
#include "insight/ui/fStats.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/cSQL.h"

namespace {

// Both places share their coordinates, so tests can tell them apart only by number and name.
Location Place(int no, const QString& name) {
  return MakeLocation(no, name, {{loc::kLocLatt, "-36.8"}, {loc::kLocLong, "174.7"}, {loc::kLocGMT, "12"},
                                 {loc::kLocDST, "1"}});
}

// A trip starts and ends on the same date, and caught holds one species per line. The action is
// also stored as the prediction, so a rated trip lands on the diagonal of the prediction and
// action table.
LogEntry Trip(int no, const QString& date, int loc, const QString& caught, const QString& action, const QString& weather) {
  return MakeEntry(no, {{entry::kStartDate, date}, {entry::kEndDate, date}, {entry::kStartTime, "06:00"},
                        {entry::kEndTime, "09:30"}, {entry::kLocNo, QString::number(loc)}, {entry::kFishCaught, caught},
                        {entry::kFishAction, action}, {entry::kWeather, weather}, {entry::kPrediction, action},
                        {entry::kMoonPhase, "50"}});
}

class InsightGui : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the window is gone while the directory
  // still exists.
  void TearDown() override { window.reset(); }

  void Store() {
    dir.CopyData();
    // The expectations below are worked out from these four trips: actions 3, 2, 0, 1 under
    // weather 6, 6, 3, 6. Changing a value here shifts counts, means and filter results in several
    // tests.
    WriteLog(dir, {Trip(1, "2024-01-05", 1, "Snapper\nKahawai", "3", "6"),
                   Trip(2, "2024-02-05", 2, QString::fromUtf8("Tāmure"), "2", "6"),
                   Trip(3, "2024-03-05", 1, "Gurnard", "0", "3"), Trip(4, "2024-04-05", 2, "snapper", "1", "6")});
    WriteLocations(dir, {Place(1, "Harbour Wall"), Place(2, QString::fromUtf8("Ōhope Spit"))});
    ASSERT_EQ(dir.InitStore(), 0);
    window = std::make_unique<fNembo>();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Reads the first column in the order shown, so comparing with it checks the sorting as well as
  // the filter.
  QStringList Dates() {
    QStringList d;
    for (int r = 0; r < Rows(window->lvwEntry); ++r) d << CellText(window->lvwEntry, r, 0);
    return d;
  }

  TestDir dir;
  std::unique_ptr<fNembo> window;
};

TEST_F(InsightGui, FindBarFiltersAsYouTypeAndEscRestores) {
  Store();
  EXPECT_FALSE(window->fraFind->isVisible());
  // The shortcut is sent to the list, where the focus would be before the bar opens.
  QTest::keyClick(window->lvwEntry, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(window->fraFind->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), window->txtFind);
  EXPECT_EQ(window->lblFindCount->text(), "4 of 4 entries");

  QTest::keyClicks(window->txtFind, "SNAP");
  EXPECT_EQ(Dates(), QStringList({"2024-01-05", "2024-04-05"}));
  EXPECT_EQ(window->lblFindCount->text(), "2 of 4 entries");
  // Accents and case do not matter, nor does the order of words; the location's name counts.
  window->txtFind->clear();
  // The two words match in different fields of trip 2: its catch and the name of its location.
  QTest::keyClicks(window->txtFind, "tamure ohope");
  EXPECT_EQ(Dates(), QStringList({"2024-02-05"}));
  window->txtFind->clear();
  QTest::keyClicks(window->txtFind, "overcast");  // a coded value's text
  EXPECT_EQ(Dates(), QStringList({"2024-03-05"}));
  window->txtFind->clear();
  // A date range narrows; a box that is not a date is marked and left out.
  QTest::keyClicks(window->txtFindFrom, "2024-02-01");
  // "2024-03" is not yet a full date, so only the lower bound applies and the April trip stays in
  // view.
  QTest::keyClicks(window->txtFindTo, "2024-03");
  EXPECT_EQ(Dates(), QStringList({"2024-02-05", "2024-03-05", "2024-04-05"}));
  EXPECT_FALSE(window->txtFindTo->styleSheet().isEmpty());
  // Typed after the existing text, this completes 2024-03-31; the mark goes and the April trip
  // drops out.
  QTest::keyClicks(window->txtFindTo, "-31");
  EXPECT_EQ(Dates(), QStringList({"2024-02-05", "2024-03-05"}));
  EXPECT_TRUE(window->txtFindTo->styleSheet().isEmpty());
  EXPECT_TRUE(RowSelected(window->lvwEntry, 0)) << "the first shown row is selected";
  // Row 0 now stands for entry 2, so the number has to come from the filtered row and not from its
  // position in the log.
  EXPECT_EQ(window->SelectedEntryNo(), 2);

  QTest::keyClick(window->txtFindTo, Qt::Key_Escape);
  EXPECT_FALSE(window->fraFind->isVisible());
  EXPECT_EQ(Rows(window->lvwEntry), 4);
}

TEST_F(InsightGui, AnEditedEntryThatNoLongerMatchesStaysUntilTheFilterChanges) {
  Store();
  window->ShowFind();
  QTest::keyClicks(window->txtFind, "gurnard");
  ASSERT_EQ(Dates(), QStringList({"2024-03-05"}));
  QTest::mouseClick(window->lvwEntry->viewport(), Qt::LeftButton, {}, RowRect(window->lvwEntry, 0).center());
  auto* poll = new QTimer(window.get());
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* e = qobject_cast<fEntry*>(QApplication::activeModalWidget());
    if (!e || !e->isVisible()) return;
    poll->stop();
    // The catch is changed on the record and stored directly, not typed, so the test rests on the
    // list's refresh after editing and not on the editor's boxes.
    cRecord r(e->WorkingRecord().node());
    r.SetField(entry::kFishCaught, "Snapper");
    EXPECT_EQ(gSQL.EntryUpdate(r.node()), 0);
    e->close();
  });
  poll->start(10);
  // Blocks until the poller closes the editor, so the list is read only after the edit is over.
  window->Button("icoEdit")->trigger();
  delete poll;
  EXPECT_EQ(Dates(), QStringList({"2024-03-05"})) << "still shown though it no longer says gurnard";
  EXPECT_EQ(window->lblFindCount->text(), "1 of 4 entries");
  // End puts the cursor behind the text, so the next key appends and gives "gurnardd", which no
  // entry contains.
  QTest::keyClick(window->txtFind, Qt::Key_End);
  QTest::keyClick(window->txtFind, Qt::Key_D);  // the filter changed
  ASSERT_EQ(window->txtFind->text(), "gurnardd");
  EXPECT_EQ(Rows(window->lvwEntry), 0);
  window->txtFind->clear();
  QTest::keyClicks(window->txtFind, "snapper");
  // Trip 3 is now found by its new catch, beside trips 1 and 4.
  EXPECT_EQ(Dates(), QStringList({"2024-01-05", "2024-03-05", "2024-04-05"}));
  QTest::mouseClick(window->cmdFindClose, Qt::LeftButton);
  EXPECT_EQ(Rows(window->lvwEntry), 4);
}

// Opens the statistics window from the toolbar and runs check on it.
void WithStats(fNembo& w, const std::function<void(fStats&)>& check) {
  bool seen = false;
  auto* poll = new QTimer(&w);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* s = qobject_cast<fStats*>(QApplication::activeModalWidget());
    if (!s || !s->isVisible()) return;
    poll->stop();
    seen = true;
    // A failed ASSERT inside check returns from that function only, so the close below still runs
    // and the modal loop ends.
    check(*s);
    s->close();
  });
  poll->start(10);
  QTest::mousePress(w.lvwEntry->viewport(), Qt::LeftButton, {}, RowRect(w.lvwEntry, 0).center());
  ASSERT_TRUE(w.Button("icoStats")->isEnabled());
  w.Button("icoStats")->trigger();
  delete poll;
  // Without this, a window that never opened would pass, since the checks would simply not have
  // run.
  EXPECT_TRUE(seen);
}

// A cell without an item gives an empty string, so the result has one value per row and positions
// stay aligned.
QStringList Column(QTableWidget* t, int c) {
  QStringList v;
  for (int r = 0; r < t->rowCount(); ++r) v << (t->item(r, c) ? t->item(r, c)->text() : QString());
  return v;
}

TEST_F(InsightGui, StatisticsShowTheEntriesInViewAsChartAndTableAndExport) {
  Store();
  window->ShowFind();
  QTest::keyClicks(window->txtFindTo, "2024-03-31");  // three trips in view
  WithStats(*window, [&](fStats& s) {
    s.cboFactor->setCurrentIndex(s.cboFactor->findText("Species caught"));
    QTableWidget* t = s.tblStats;
    // Trip 1 caught two species and counts under both, so three trips make four rows. Each species
    // takes the action of its trip: Snapper and Kahawai 3, Tāmure 2, Gurnard 0.
    EXPECT_EQ(Column(t, 0), QStringList({"Gurnard", "Kahawai", "Snapper", QString::fromUtf8("Tāmure")}));
    EXPECT_EQ(Column(t, 1), QStringList({"1", "1", "1", "1"}));
    EXPECT_EQ(Column(t, 2), QStringList({"0.00", "3.00", "3.00", "2.00"}));
    EXPECT_EQ(Column(t, 4), QStringList(4, "too few to judge"));
    // A click on the heading sorts by mean action, as numbers.
    QHeaderView* h = t->horizontalHeader();
    // Aims a few pixels inside the third heading; the position is relative to the header's
    // viewport, which is where the click is sent.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    EXPECT_EQ(Column(t, 2), QStringList({"0.00", "2.00", "3.00", "3.00"}));

    // The chart: trips as bars, mean action as a line, both over the values.
    s.cboFactor->setCurrentIndex(s.cboFactor->findText("Weather"));
    QChart* chart = s.chtStats->chart();
    QBarSeries* bars = nullptr;
    QList<QPointF> line;  // every run of the line; values with no rated trip break it
    for (QAbstractSeries* a : chart->series()) {
      // Bars and line runs come back in one list of series, so the cast sorts them out.
      if (auto* b = qobject_cast<QBarSeries*>(a)) bars = b;
      if (auto* l = qobject_cast<QLineSeries*>(a)) line += l->points();
    }
    ASSERT_TRUE(bars);
    QBarSet* set = bars->barSets().value(0);
    ASSERT_TRUE(set);
    // Weather codes in order: Stormy .. Overcast(3) .. Clear(6); Overcast 1 trip (Slow), Clear 2 (Hot!, Good).
    ASSERT_EQ(set->count(), 7);
    EXPECT_EQ(set->at(3), 1);
    EXPECT_EQ(set->at(6), 2);
    // Clear has trips 1 and 2, so its mean is (3 + 2) / 2 = 2.5; Overcast has only trip 3 with
    // action 0. A mean of zero is a real point, unlike a value without trips.
    EXPECT_EQ(line, QList<QPointF>({{3, 0.0}, {6, 2.5}})) << "no mean where no trip was";
    // Whole-number ticks for counts: 0, 1, 2 rather than 0, 0.4, 0.8... printed as "0".
    auto* trips = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical, bars).value(0));
    ASSERT_TRUE(trips);
    EXPECT_EQ(trips->max(), 2);
    // Three ticks from 0 to 2 give steps of exactly 1.
    EXPECT_EQ(trips->tickCount(), 3);
    EXPECT_EQ(Column(s.tblStats, 3).at(6), "100.0");

    // Exports through the host's dialog, read back by outside readers.
    TestHost().files.push_back(dir.File("weather.csv"));
    EXPECT_TRUE(s.ExportCsv());
    TestHost().files.push_back(dir.File("weather.png"));
    EXPECT_TRUE(s.SaveChart());
    // The same call as for the PNG; the ending of the file name decides the format, which the two
    // readers at the end confirm.
    TestHost().files.push_back(dir.File("weather.svg"));
    EXPECT_TRUE(s.SaveChart());
    TestHost().files.push_back(std::nullopt);
    EXPECT_FALSE(s.ExportCsv()) << "cancelled";
    TestHost().files.push_back(dir.File("no/such/folder/x.csv"));
    EXPECT_FALSE(s.ExportCsv());
    // The count covers the cancelled export too, so exactly one also shows that cancelling raises
    // no message.
    EXPECT_EQ(TestHost().CountTitled("Export Table"), 1) << "the failed save is reported";

    s.tabs->setCurrentIndex(1);
    // Only trip 1 has 3 as both prediction and action; trips 2 and 3 fall in other cells of the
    // diagonal.
    EXPECT_EQ(s.tblCross[0]->item(3, 3)->text(), "1") << "Best prediction, Hot! action";
    EXPECT_TRUE(s.lblCross[0]->text().contains("Over 3 trips")) << s.lblCross[0]->text().toStdString();
  });
  QProcess py;
  // The heading is row 0, so a weather code sits one row further down: Overcast (3) in row 4,
  // Clear (6) in row 7. Python's own csv module reads the file, which keeps the check independent
  // of the code that wrote it.
  py.start("python3", {"-c",
                       "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                       "print(rows[0][0]+'|'+rows[4][0]+'|'+rows[4][1]+'|'+rows[7][0]+'|'+rows[7][2]+'|'+rows[7][3])",
                       dir.File("weather.csv")});
  ASSERT_TRUE(py.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "Weather|Overcast|1|Clear|2.50|100.0");
  const QImage png(dir.File("weather.png"));
  EXPECT_FALSE(png.isNull());
  EXPECT_GT(png.width(), 300);
  QSvgRenderer svg(dir.File("weather.svg"));
  EXPECT_TRUE(svg.isValid());
}

TEST_F(InsightGui, StatisticsOfNothingSaySo) {
  // Built directly on empty lists, with no store or main window, and shown without a modal loop,
  // so no poller is needed.
  fStats s({}, {});
  s.show();
  EXPECT_EQ(s.lblSummary->text(), "There is nothing to count yet: no trips are in view.");
  EXPECT_TRUE(s.chtStats->chart()->series().isEmpty());
  EXPECT_EQ(s.tblStats->rowCount(), 0);
  EXPECT_TRUE(s.lblHelp->text().contains("New 0-3 %"));
}

}  // namespace
