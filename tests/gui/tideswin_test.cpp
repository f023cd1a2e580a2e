// The tides window, opened from the main window's Tides command and driven with the mouse.
#include <QAbstractAxis>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ListView.h"
#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "app/fNembo.h"
#include "app/mStart.h"
#include "common/CRegSettings.h"
#include "common/Paths.h"
#include "store/cSQL.h"
#include "tides/TideCatalogue.h"
#include "entries/fEntry.h"
#include "locations/dlgLocMaint.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "tides/TideChoice.h"
#include "tides/ui/TideStationBox.h"
#include "tides/ui/fTides.h"

using namespace tides;

namespace {

Location Place(int no, const char* name, const char* lat, const char* lon, const char* gmt) {
  return MakeLocation(no, name, {{loc::kLocLatt, lat}, {loc::kLocLong, lon}, {loc::kLocGMT, gmt}, {loc::kLocDST, "0"}});
}

LogEntry Trip(int no, const char* date, int place) {
  return MakeEntry(no, {{entry::kStartDate, date}, {entry::kEndDate, date}, {entry::kStartTime, "06:00"},
                        {entry::kEndTime, "09:00"}, {entry::kLocNo, QString::number(place)}});
}

void Shot(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("NEMBO_SHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(dir + "/" + name + ".png");
}

class TidesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSettings.SaveSetting("Qorvi", "XTidePath", "");
    TestHost().Clear();
  }
  void TearDown() override {
    main_.reset();
    DestroyMainWindow();
    SetDataPathOverride(QString());
  }
  void Store(const QVector<Location>& locations, const QVector<LogEntry>& entries = {}) {
    dir.CopyData();
    WriteLocations(dir, locations);
    WriteLog(dir, entries);
    SetDataPathOverride(dir.path());
    ASSERT_EQ(dir.InitStore(), 0);
  }
  fNembo& OpenMain() {
    main_ = std::make_unique<fNembo>();
    main_->show();
    main_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    return *main_;
  }
  // Runs the Tides command; what opened is looked at, then closed by its Close button.
  template <class Look>
  bool RunTides(Look look) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<fTides*>(QApplication::activeModalWidget());
      if (!w) return;
      opened = true;
      look(*w);
      QTest::mouseClick(w->cmdClose, Qt::LeftButton);
    });
    main_->Tides();
    return opened;
  }
  TestDir dir;
  std::unique_ptr<fNembo> main_;
};

}  // namespace

// Piscataqua River, 2016-03-13: Portsmouth's highs and lows, the sun and moon, the week.
TEST_F(TidesWindowTest, SelectedEntrysLocationAndDay) {
  Store({Place(1, "Auckland", "-36.8", "174.7", "12"), Place(2, "Piscataqua", "43.08", "-70.75", "-5")},
        {Trip(1, "2016-03-13", 2)});
  fNembo& m = OpenMain();
  QTreeView* list = m.lvwEntry;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowRect(list, 0).center());
  ASSERT_EQ(m.SelectedEntryNo(), 1);
  const bool opened = RunTides([&](fTides& w) {
    EXPECT_TRUE(w.lblStation->text().contains("Portsmouth, Portsmouth Harbor, New Hampshire")) << w.lblStation->text().toStdString();
    EXPECT_TRUE(w.lblStation->text().contains("0.2 km from Piscataqua")) << w.lblStation->text().toStdString();
    EXPECT_EQ(w.dtpDay->date(), QDate(2016, 3, 13));
    // The official table's day: high 03:13, low 09:27, high 15:47, low 21:47 (EDT from 02:00).
    ASSERT_EQ(w.DayEvents().size(), 4u);
    const char* official[] = {"03:13", "09:27", "15:47", "21:47"};
    for (int i = 0; i < 4; ++i) {
      const QTime t = QDateTime::fromSecsSinceEpoch(w.DayEvents()[size_t(i)].utc, w.Zone()).time();
      EXPECT_LE(std::abs(t.secsTo(QTime::fromString(official[i], "hh:mm"))), 6 * 60) << i;
      EXPECT_EQ(w.DayEvents()[size_t(i)].high, i % 2 == 0);
    }
    // The location keeps no daylight saving: its 05:58 sunrise is 06:58 on the station's clock.
    // The Moon does not set that day.
    EXPECT_EQ(w.DayMarks(), QStringList({"Sunrise 06:58", "Sunset 18:48", "Moonrise 09:59"}));
    EXPECT_GE(w.tblWeek->rowCount(), 26);
    EXPECT_EQ(w.tblWeek->item(0, 0)->text(), "Sun 2016-03-13");
    EXPECT_EQ(w.tblWeek->item(0, 2)->text(), "High");
    EXPECT_TRUE(w.tblWeek->item(0, 3)->text().endsWith(" ft"));
    EXPECT_TRUE(w.chtTide->chart()->series().size() >= 5u);
    auto timeAxis = [&w] { return w.chtTide->chart()->axes(Qt::Horizontal).value(0)->titleText(); };
    EXPECT_EQ(timeAxis(), "Time (EST/EDT)") << "the clocks go forward at 02:00";
    Shot(&w, "tides-window");

    // The next day by the mouse: its own highs and lows, and the week moves with it.
    const auto before = w.DayEvents().front().utc;
    QTest::mouseClick(w.cmdNext, Qt::LeftButton);
    EXPECT_EQ(w.dtpDay->date(), QDate(2016, 3, 14));
    ASSERT_FALSE(w.DayEvents().empty());
    EXPECT_GT(w.DayEvents().front().utc, before + 20 * 3600);
    EXPECT_EQ(w.tblWeek->item(0, 0)->text(), "Mon 2016-03-14");
    EXPECT_EQ(timeAxis(), "Time (EDT)");

    // A year the data file does not cover: said plainly, nothing drawn.
    w.dtpDay->setDate(QDate(2150, 6, 1));
    EXPECT_TRUE(w.DayEvents().empty());
    EXPECT_TRUE(w.lblNote->text().contains("1700 to 2100")) << w.lblNote->text().toStdString();
    EXPECT_EQ(w.tblWeek->rowCount(), 0);

    // The program button runs the old flow: it asks where the program is.
    TestHost().files.push_back(std::nullopt);
    QTest::mouseClick(w.cmdProgram, Qt::LeftButton);
    EXPECT_EQ(TestHost().dialogs.size(), 1u);
  });
  EXPECT_TRUE(opened);
}

// No entry selected: the first location decides; with no station near it, Tides is the old command.
TEST_F(TidesWindowTest, NoStationNearKeepsTheProgramFlow) {
  Store({Place(1, "Auckland", "-36.8", "174.7", "12"), Place(2, "Piscataqua", "43.08", "-70.75", "-5")});
  OpenMain();
  TestHost().files.push_back(std::nullopt);
  EXPECT_FALSE(RunTides([](fTides&) {}));
  ASSERT_EQ(TestHost().dialogs.size(), 1u);
  EXPECT_EQ(TestHost().dialogs[0].title, "Specify WXTide32 Program Location");
}

TEST_F(TidesWindowTest, FirstLocationWithoutGmtStillShowsTides) {
  Store({Place(1, "Pearl Harbor", "21.33", "-157.96", "")});
  OpenMain();
  const bool opened = RunTides([](fTides& w) {
    EXPECT_TRUE(w.lblStation->text().contains("Fort Kamehameha"));
    EXPECT_EQ(w.dtpDay->date(), QDate::currentDate());
    EXPECT_FALSE(w.DayEvents().empty());
    EXPECT_TRUE(w.DayMarks().isEmpty());
    EXPECT_TRUE(w.lblNote->text().contains("GMT difference")) << w.lblNote->text().toStdString();
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(TestHost().dialogs.empty());
}

namespace {
// Every location's field texts, ten to a record.
QList<QStringList> Fields(const QByteArray& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
  QList<QStringList> out;
  for (pugi::xml_node l : doc.child("data").children("location")) {
    QStringList f;
    for (pugi::xml_node c : l.children()) f << QString::fromUtf8(c.text().get());
    EXPECT_EQ(f.size(), 10);
    out << f;
  }
  return out;
}

void ShowDialog(QWidget* w) {
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([w] { return w->isActiveWindow(); }));
}
}  // namespace

// The location editor's station choice: kept in its own file under the location's number.
TEST_F(TidesWindowTest, LocationEditorStationChoice) {
  Store({Place(1, "Auckland", "-36.8", "174.7", "12"), Place(2, "Piscataqua", "43.08", "-70.75", "-5")});
  const QByteArray locationsBefore = dir.Read("location.xml");
  QString chosen;
  {
    auto d = std::make_unique<dlgLocMaint>();
    ASSERT_TRUE(d->Prepare(2, false));
    ShowDialog(d.get());
    TideStationBox* box = d->cboTideStation;
    EXPECT_EQ(box->currentText(), "Automatic, 0.2 km: Portsmouth, Portsmouth Harbor, New Hampshire");
    EXPECT_EQ(box->itemText(1), "None");
    ASSERT_GT(box->count(), 5);
    for (int i = 3; i < box->count(); ++i) {
      EXPECT_TRUE(box->itemText(i).contains(QRegularExpression("^\\d+(\\.\\d)? km: "))) << box->itemText(i).toStdString();
    }
    EXPECT_FALSE(d->cmdOK->isEnabled());
    Shot(d.get(), "location-editor");
    // Down twice: past "None" to the nearest station in the list.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), "None");
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(box->Choice().has_value());
    chosen = *box->Choice();
    EXPECT_TRUE(d->cmdOK->isEnabled());
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d->cmdOK->isEnabled());
  }
  EXPECT_EQ(ReadChoices().value(2), chosen);
  EXPECT_EQ(Fields(dir.Read("location.xml")), Fields(locationsBefore)) << "the records keep their ten fields";
  {
    // Reopened: the choice shows; moved far away, the choice stays listed with its distance.
    auto d = std::make_unique<dlgLocMaint>();
    ASSERT_TRUE(d->Prepare(2, false));
    ShowDialog(d.get());
    EXPECT_EQ(d->cboTideStation->Choice(), chosen);
    d->txtLatt->setFocus();
    d->txtLatt->selectAll();
    QTest::keyClicks(d->txtLatt, "-36.8");
    d->txtLong->setFocus();
    EXPECT_EQ(d->cboTideStation->itemText(0), "Automatic: no station within 30 km");
    EXPECT_EQ(d->cboTideStation->Choice(), chosen);
    EXPECT_TRUE(d->cboTideStation->currentText().endsWith(" km: " + chosen)) << d->cboTideStation->currentText().toStdString();
  }
  {
    // A new location set to no station: stored under the number the save gave it.
    auto d = std::make_unique<dlgLocMaint>();
    ASSERT_TRUE(d->Prepare(0, false));
    ShowDialog(d.get());
    EXPECT_EQ(d->cboTideStation->currentText(), "Automatic: needs the latitude and longitude");
    d->txtLocName->setFocus();
    QTest::keyClicks(d->txtLocName, "New spot");
    d->cboTideStation->setFocus();
    QTest::keyClick(d->cboTideStation, Qt::Key_Down);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(d->Number(), 3);
  }
  EXPECT_TRUE(ReadChoices().contains(3));
  EXPECT_EQ(ReadChoices().value(3), QString());
  // Deleting a location forgets its station, so a later location of that number starts afresh.
  TestHost().answers.push_back(MsgResult::Yes);
  auto d = std::make_unique<dlgLocMaint>();
  EXPECT_FALSE(d->Prepare(2, true));
  EXPECT_FALSE(ReadChoices().contains(2));
  EXPECT_TRUE(ReadChoices().contains(3));
}

// The entry editor fills the tide fields from the location's station and keeps what is typed.
TEST_F(TidesWindowTest, EntryEditorFillsTidesAndKeepsTypedValues) {
  Store({Place(1, "Darien", "31.3567", "-81.3767", "-5"), Place(2, "Auckland", "-36.8", "174.7", "12")});
  auto w = std::make_unique<fEntry>();
  ASSERT_TRUE(w->Prepare(0, false));
  ShowDialog(w.get());
  // A new entry (today, 06:00 to 12:00) gets tides at once.
  EXPECT_FALSE(w->general->txtTideHigh->text().isEmpty());
  EXPECT_FALSE(w->general->txtTideLowHt->text().isEmpty());
  EXPECT_GE(w->general->optTideSt->checkedId(), 0);
  auto typeAndLeave = [](QLineEdit* box, const QString& text) {
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
  };
  // 2016-02-10, official: low 04:05 -1.4 ft, high 09:58 8.2 ft, low 16:38 -1.5 ft.
  typeAndLeave(w->general->txtStart, "2016-02-10");
  typeAndLeave(w->general->txtEnd, "2016-02-10");
  EXPECT_EQ(w->general->txtTideHigh->text(), "09:58");
  EXPECT_EQ(w->general->txtTideLow->text(), "04:05");
  EXPECT_NEAR(w->general->txtTideHighHt->text().toDouble(), 8.2, 0.15);
  EXPECT_NEAR(w->general->txtTideLowHt->text().toDouble(), -1.4, 0.15);
  EXPECT_EQ(w->general->optTideSt->checkedId(), 3);   // rising two hours after the low: Run In
  EXPECT_EQ(w->general->optTideEnd->checkedId(), 1);  // two hours after the high at 12:00: Run Out
  EXPECT_EQ(w->WorkingRecord().Field(entry::kHighTide), "09:58");
  EXPECT_EQ(w->WorkingRecord().Field(entry::kTideStart), "3");

  // A typed high water stays; the rest follows the new start time.
  typeAndLeave(w->general->txtTideHigh, "10:30");
  typeAndLeave(w->general->txtTStart, "04:20");
  EXPECT_EQ(w->general->txtTideHigh->text(), "10:30");
  EXPECT_EQ(w->general->txtTideLow->text(), "04:05");
  EXPECT_EQ(w->general->optTideSt->checkedId(), 2);  // within half an hour of the low: Bottom
  // A clicked tide state is the user's too.
  QAbstractButton* top = w->general->optTideEnd->button(0);
  QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(8, top->height() / 2));
  ASSERT_EQ(w->general->optTideEnd->checkedId(), 0);
  typeAndLeave(w->general->txtTEnd, "16:40");
  EXPECT_EQ(w->general->optTideEnd->checkedId(), 0);

  // A year the tide data does not cover: said once, and the fields stay as they are.
  TestHost().Clear();
  typeAndLeave(w->general->txtStart, "2150-01-01");
  ASSERT_EQ(TestHost().CountTitled("Tide Data"), 1);
  for (const auto& m : TestHost().messages) {
    if (m.title == "Tide Data") {
      EXPECT_TRUE(m.text.contains("1700 to 2100")) << m.text.toStdString();
    }
  }
  EXPECT_EQ(w->general->txtTideLow->text(), "04:05");
  EXPECT_EQ(w->general->txtTideHigh->text(), "10:30");

  // A location with no station near leaves the fields alone.
  TestHost().Clear();
  w->general->cboLocation->setFocus();
  ASSERT_EQ(w->general->cboLocation->currentIndex(), 0);
  QTest::keyClick(w->general->cboLocation, Qt::Key_Down);  // the next location, as the arrow key picks it
  ASSERT_EQ(w->general->cboLocation->currentIndex(), 1);
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  EXPECT_EQ(w->WorkingRecord().Field(entry::kLocNo), "2");
  EXPECT_EQ(w->general->txtTideLow->text(), "04:05");
  EXPECT_EQ(TestHost().CountTitled("Tide Data"), 0);
}

// A damaged tide file is named once, the others still serve.
TEST_F(TidesWindowTest, DamagedTideFileIsNamedOnce) {
  Store({Place(1, "Piscataqua", "43.08", "-70.75", "-5")});
  QTemporaryDir system;
  const QString cut = system.filePath("cut.tcd");
  ASSERT_TRUE(QFile::copy("/usr/share/xtide/harmonics-dwf-20191229-free.tcd", system.filePath("free.tcd")));
  QFile whole(system.filePath("free.tcd")), part(cut);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
  part.write(whole.read(400000));
  part.close();
  qputenv("NEMBO_TIDE_SYSTEM_DIR", system.path().toUtf8());
  TideCatalogue::resetShared();
  OpenMain();
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(RunTides([](fTides& w) { EXPECT_FALSE(w.DayEvents().empty()); }));
  }
  ASSERT_EQ(TestHost().CountTitled("Tide Data"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains(cut)) << TestHost().messages[0].text.toStdString();
  EXPECT_EQ(TestHost().messages[0].text.count('\n'), 0);
  qunsetenv("NEMBO_TIDE_SYSTEM_DIR");
  TideCatalogue::resetShared();
}
