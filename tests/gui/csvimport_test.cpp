// CSV export and import through the windows: the main window's popup, the location
// window's buttons and the import window, driven by mouse and keys.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "app/fNembo.h"
#include <QLineEdit>
#include "exchange/CsvExport.h"
#include "exchange/dlgCsvImport.h"
#include "locations/fLocs.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/Values.h"
#include "store/cSQL.h"

namespace {

// Drives the export and import windows with simulated mouse and keys, then checks the window
// contents, the recorded messages and the files written. CsvWindows prepares a data folder with
// one location and opens the store. TestHost takes the place of the file dialogs and message
// boxes: a test queues file names before the click that asks for them, and reads the dialogs and
// messages afterwards. A modal window blocks the call that opens it, so a Driver with the steps to
// take inside must exist before that call.
QVector<Location> HarbourWall() {
  return {MakeLocation(1, "Harbour Wall", {{loc::kLocLatt, "-36.8"}, {loc::kLocLong, "174.7"}, {loc::kLocGMT, "12"},
                                           {loc::kLocDST, "1"}})};
}

// A foreign file: semicolons, Latin-1, day-month-year, its own headings.
const QByteArray kForeign =
    "Datum;Zeit;Ort;Wind;Bemerkung\r\n"
    "05.03.2004;06:00;Harbour Wall;SW;gro\xDF\r\n"
    "06.03.2004;07:00;Neuer See;NNE;\r\n"
    "07.03.2004;07:30;Neuer See;N;\"zwei\r\nZeilen\"\r\n";

// Runs steps one after another while modal windows come and go: each waits until its
// condition holds, then acts. Actions that open a window are posted, so the window's
// own loop keeps this driver running.
class Driver : public QObject {
 public:
  // ready is asked again on each tick until it holds; act then runs once.
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit Driver(std::vector<Step> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      // next_ moves on before act runs, so a tick that arrives while act is still busy cannot
      // repeat the step. At most one step starts per tick.
      if (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
    });
    timer_.start(10);
  }
  // True once the last step has been started. If it is false after the window has closed, some
  // step never saw its condition hold.
  bool done() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
};

// Null when no modal window is open or the open one is of another class, so it serves both as a
// step's condition and as access to the window.
template <class W>
W* Modal() {
  return qobject_cast<W*>(QApplication::activeModalWidget());
}

// The click comes from the event loop after the calling step has returned. Qt does not deliver a
// timer again while its own callback is running, so a direct click that opens a window would stall
// the Driver until that window closed. With w as context, the click is dropped if w is destroyed
// first.
void PostClick(QWidget* w) {
  QTimer::singleShot(0, w, [w] { QTest::mouseClick(w, Qt::LeftButton); });
}

struct CsvWindows : ::testing::Test {
  TestDir dir;
  // The files are written before InitStore so that the store opens on them.
  void SetUp() override {
    dir.CopyData();
    dir.Write("nembo.xml", "<data></data>");
    WriteLocations(dir, HarbourWall());
    dir.Write("trips.csv", kForeign);
    ASSERT_EQ(dir.InitStore(), 0);
  }
  static void Show(QWidget* w) {
    w->show();
    w->activateWindow();
    // Keys and focus need an active window. A failed ASSERT leaves only this function, not the
    // test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  // Right-clicks the list and clicks the popup item.
  static void PopupClick(fNembo& w, QAction* item) {
    // Close to the lower left corner, which is below the last row while the list is short.
    QTest::mousePress(w.lvwEntry->viewport(), Qt::RightButton, {}, QPoint(5, w.lvwEntry->viewport()->height() - 5));
    ASSERT_TRUE(w.popPopup->isVisible());
    ASSERT_TRUE(item->isEnabled());
    // When the item opens the import window, this returns only after that window has closed.
    QTest::mouseClick(w.popPopup, Qt::LeftButton, {}, w.popPopup->actionGeometry(item).center());
  }
};

// Sets a box by typing, as a user picks an item with the keyboard.
void Type(QComboBox* box, const QString& keys) {
  // Catches a missing mapping box or a cell widget that is not a combo box, both of which arrive
  // here as null.
  ASSERT_NE(box, nullptr);
  box->setFocus();
  // A combo box jumps to the item that starts with the typed text: "D" picks Day-month-year.
  QTest::keyClicks(box, keys);
}

}  // namespace

TEST_F(CsvWindows, ImportFromThePopupAfterMappingTheColumns) {
  fNembo w;
  Show(&w);
  TestHost().files.push_back(dir.File("trips.csv"));
  QStringList summary, problems, firstCells;
  int previewRows = -1;
  Driver drive({{[] { return Modal<dlgCsvImport>() != nullptr; },
                 [&] {
                   dlgCsvImport* d = Modal<dlgCsvImport>();
                   EXPECT_EQ(d->windowTitle(), "Import Entries from CSV");
                   EXPECT_EQ(d->cboSeparator->currentText(), "Semicolon");
                   // The byte DF followed by a carriage return is not valid UTF-8, so the file
                   // cannot be taken for it.
                   EXPECT_EQ(d->cboEncoding->currentText(), "Latin-1");
                   EXPECT_FALSE(d->cmdImport->isEnabled());  // no start date column yet
                   summary << d->lblSummary->text();
                   // The digits are column positions in the file: Datum 1, Zeit 2, Ort 3 and
                   // Bemerkung 5. Wind, column 4, is not set here, yet its NNE is reported below,
                   // so it was matched by its heading.
                   Type(d->MappingBox("StartDate"), "1");
                   Type(d->MappingBox("StartTime"), "2");
                   Type(d->MappingBox("LocName"), "3");
                   Type(d->MappingBox("Obbos"), "5");
                   Type(d->cboDates, "D");
                   EXPECT_EQ(d->cboDates->currentText(), "Day-month-year");
                   // The new location goes to the existing one instead.
                   ASSERT_EQ(d->tblNewLocations->rowCount(), 1);
                   EXPECT_EQ(d->tblNewLocations->item(0, 0)->text(), "Neuer See");
                   // Picks the item starting with U, which sends the rows for Neuer See to Harbour
                   // Wall, so no location is created.
                   Type(qobject_cast<QComboBox*>(d->tblNewLocations->cellWidget(0, 2)), "U");
                   QAbstractItemModel* m = d->tblPreview->model();
                   previewRows = m->rowCount();
                   // The last preview column holds the problem of each row and is empty for a good
                   // one.
                   for (int r = 0; r < m->rowCount(); ++r) problems << m->index(r, m->columnCount() - 1).data().toString();
                   for (int c = 0; c < m->columnCount(); ++c) firstCells << m->index(0, c).data().toString();
                   // Taken a second time after the mapping; the checks below compare the two
                   // summaries in this order.
                   summary << d->lblSummary->text();
                   if (qEnvironmentVariableIsSet("NEMBO_SHOTS"))
                     d->grab().save(qEnvironmentVariable("NEMBO_SHOTS") + "/csv_import.png");
                   QTest::mouseClick(d->cmdImport, Qt::LeftButton);
                 }}});
  PopupClick(w, w.miImportCsv);
  EXPECT_TRUE(drive.done());
  EXPECT_EQ(summary.value(0), "3 rows: 0 entries to import, 3 with problems skipped.\n"
                              "No column is chosen for StartDate, so no row can be imported.\n"
                              "No column is chosen for the location (LocName or LocNo), and no location is chosen for rows "
                              "without one.");
  EXPECT_EQ(summary.value(1), "3 rows: 2 entries to import, 1 with problems skipped.");
  EXPECT_EQ(previewRows, 3);
  EXPECT_EQ(problems, (QStringList{"", "Wind: unknown wind direction 'NNE'", ""}));
  EXPECT_EQ(firstCells, (QStringList{"2", "Import", "05.03.2004", "06:00", "Harbour Wall", "", ""}));
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text, "Imported 2 entries.");
  // The list shows what was written, and the log holds it.
  EXPECT_EQ(w.lvwEntry->model()->rowCount(), 2);
  const QVector<LogEntry> e = LoadEntries();
  ASSERT_EQ(e.size(), 2);
  EXPECT_EQ(e[0].StartDate, "2004-03-05");
  EXPECT_EQ(e[0].Obbos, QString::fromUtf8("groß"));
  // The third row named Neuer See but was stored under location 1, as chosen in the window.
  EXPECT_EQ(e[1].LocNo, "1");
  // The line break inside the quoted cell was CR LF in the file and is stored as a single LF.
  EXPECT_EQ(e[1].Obbos, "zwei\nZeilen");
  EXPECT_EQ(LoadLocations().size(), 1);
}

TEST_F(CsvWindows, CancelWritesNothing) {
  fNembo w;
  Show(&w);
  const QByteArray before = dir.Read("nembo.xml");
  TestHost().files.push_back(dir.File("trips.csv"));
  Driver drive({{[] { return Modal<dlgCsvImport>() != nullptr; },
                 [&] {
                   dlgCsvImport* d = Modal<dlgCsvImport>();
                   Type(d->MappingBox("StartDate"), "1");
                   Type(d->MappingBox("LocName"), "3");
                   // The mapping has to be good enough to import, or Cancel would prove nothing.
                   EXPECT_TRUE(d->cmdImport->isEnabled());
                   QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
                 }}});
  PopupClick(w, w.miImportCsv);
  EXPECT_TRUE(drive.done());
  EXPECT_EQ(dir.Read("nembo.xml"), before);
  EXPECT_EQ(dir.Read("location.xml"), LocationsXml(HarbourWall()));
  // Cancelling is silent.
  EXPECT_EQ(TestHost().messages.size(), 0u);
}

TEST_F(CsvWindows, UnreadableFilesAreRefusedWithAMessage) {
  fNembo w;
  Show(&w);
  dir.Write("empty.csv", "");
  TestHost().files.push_back(dir.File("empty.csv"));
  // No Driver is needed: the file is refused before an import window opens. If one did open, this
  // call would block.
  PopupClick(w, w.miImportCsv);
  TestHost().files.push_back(dir.File("missing.csv"));
  PopupClick(w, w.miImportCsv);
  ASSERT_EQ(TestHost().messages.size(), 2u);
  EXPECT_EQ(TestHost().messages[0].text, dir.File("empty.csv") + ": The file is empty.");
  EXPECT_EQ(TestHost().messages[1].text, "The file " + dir.File("missing.csv") + " cannot be read: No such file or directory");
  EXPECT_EQ(TestHost().messages[1].title, "Import CSV");
}

TEST_F(CsvWindows, ExportFromThePopupWritesTheListedEntries) {
  LogEntry one = MakeEntry(1, {{entry::kStartDate, "2024-03-02"}, {entry::kEndDate, "2024-03-02"},
                               {entry::kStartTime, "06:00"}, {entry::kEndTime, "09:30"}, {entry::kLocNo, "1"},
                               {entry::kTideStart, "3"}, {entry::kMoonPhase, "-45"}, {entry::kObbos, "a\nb"}});
  LogEntry two = one;
  two.NemboNo = "2";
  two.StartDate = "2024-03-09";
  WriteLog(dir, {one, two});
  // SetUp opened the store on an empty log, so it is opened again to load the two entries.
  ASSERT_EQ(dir.InitStore(), 0);
  fNembo w;
  Show(&w);
  TestHost().files.push_back(dir.File("out.csv"));
  PopupClick(w, w.miExportCsv);
  ASSERT_EQ(TestHost().dialogs.size(), 1u);
  EXPECT_TRUE(TestHost().dialogs[0].save);
  EXPECT_EQ(TestHost().dialogs[0].title, "Export Entries to CSV");
  const QByteArray out = dir.Read("out.csv");
  EXPECT_EQ(out, csv::ExportEntries(LoadEntries(), LoadLocations()));
  // Location number 1 is followed by its name, and the tide code 3 is written as Run In.
  EXPECT_TRUE(out.contains("\r\n1,2024-03-02,2024-03-02,06:00,09:30,1,Harbour Wall,Run In,"));
  // A cell with a line break is quoted and keeps its bare LF, although rows end in CR LF.
  EXPECT_TRUE(out.contains(",\"a\nb\","));
  EXPECT_TRUE(out.contains("\r\n2,2024-03-09,"));
  // With the list filtered by the find bar, only the rows in view are written.
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(w.txtFindFrom->isVisible());
  w.txtFindFrom->setFocus();
  // This date lies between the two entries, 2024-03-02 and 2024-03-09, so only the second stays in
  // the list.
  QTest::keyClicks(w.txtFindFrom, "2024-03-05");
  ASSERT_EQ(w.lvwEntry->model()->rowCount(), 1);
  TestHost().files.push_back(dir.File("shown.csv"));
  QTest::mousePress(w.lvwEntry->viewport(), Qt::RightButton, {}, w.lvwEntry->visualRect(w.lvwEntry->model()->index(0, 0)).center());
  ASSERT_TRUE(w.popPopup->isVisible());
  QTest::mouseClick(w.popPopup, Qt::LeftButton, {}, w.popPopup->actionGeometry(w.miExportCsv).center());
  // The store still holds both entries; mid(1) leaves the second, the one in view.
  EXPECT_EQ(dir.Read("shown.csv"), csv::ExportEntries(LoadEntries().mid(1), LoadLocations()));
  // A folder that cannot be written is said, not hidden.
  TestHost().files.push_back(dir.File("no/such/folder/out.csv"));
  PopupClick(w, w.miExportCsv);
  // Exactly one message, so the two successful exports before it showed none.
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].title, "Export CSV");
}

TEST_F(CsvWindows, LocationWindowExportsAndImports) {
  fNembo main;
  Show(&main);
  // River Mouth is new; Harbour Wall is already in the log and comes with other coordinates, to
  // show that it is skipped by name.
  dir.Write("new.csv", "Name,Latitude,Longitude,GMT\nRiver Mouth,-36.9,174.8,12\nHarbour Wall,1,2,3\n");
  // The names are used up in order, so the export file must be queued before the import file.
  TestHost().files.push_back(dir.File("locs.csv"));
  TestHost().files.push_back(dir.File("new.csv"));
  QStringList names, problems;
  // The import click waits until the export has asked for its file, which is when the first dialog
  // is recorded; otherwise the two could take each other's file names.
  Driver drive({{[] { return Modal<fLocs>() != nullptr; }, [&] { PostClick(Modal<fLocs>()->cmdExportCsv); }},
                {[&] { return TestHost().dialogs.size() == 1; }, [&] { PostClick(Modal<fLocs>()->cmdImportCsv); }},
                {[] { return Modal<dlgCsvImport>() != nullptr; },
                 [&] {
                   dlgCsvImport* d = Modal<dlgCsvImport>();
                   EXPECT_EQ(d->windowTitle(), "Import Locations from CSV");
                   // Choosing what to do with new locations applies only to importing entries.
                   EXPECT_FALSE(d->tblNewLocations->isVisibleTo(d));
                   QAbstractItemModel* m = d->tblPreview->model();
                   for (int r = 0; r < m->rowCount(); ++r) problems << m->index(r, 1).data().toString();
                   QTest::mouseClick(d->cmdImport, Qt::LeftButton);
                 }},
                {[] { return Modal<fLocs>() != nullptr && Modal<dlgCsvImport>() == nullptr; },
                 [&] {
                   fLocs* l = Modal<fLocs>();
                   // Read before OK is pressed, so the list must already show the imported
                   // location.
                   for (int i = 0; i < l->lvwLocs->model()->rowCount(); ++i) names << l->lvwLocs->model()->index(i, 0).data().toString();
                   QTest::mouseClick(l->cmdOK, Qt::LeftButton);
                 }}});
  // Blocks until the last step presses OK.
  main.Locations();
  EXPECT_TRUE(drive.done());
  EXPECT_EQ(TestHost().dialogs[0].title, "Export Locations to CSV");
  // The export ran before the import, so only the first location belongs in it.
  EXPECT_EQ(dir.Read("locs.csv"), csv::ExportLocations(LoadLocations().mid(0, 1)));
  EXPECT_EQ(problems, (QStringList{"Import", "Skip: already in the log"}));
  EXPECT_EQ(names, (QStringList{"Harbour Wall", "River Mouth"}));
  EXPECT_EQ(LoadLocations().last().LocLatt, "-36.9");
}
