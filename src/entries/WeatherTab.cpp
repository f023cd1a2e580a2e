/*
 * Builds the weather page and binds its option groups, short boxes and one multi-line box to
 * fields of the entry. Build has to run before Bind, which takes the finished controls and
 * registers them with the base class. Load then walks those registrations, so a control that is
 * not bound is not filled. The page also remembers the weather choice clicked last, which decides
 * where the focus goes when the page is opened.
 */
#include "WeatherTab.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "store/EntryLayout.h"
#include "store/Values.h"

WeatherTab::WeatherTab(EntryFormHost& host) : EntryForm(host, 1) {
  Build();
  Bind();
}

void WeatherTab::Build() {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);

  auto* frWeather = EntryFrame(QStringLiteral("The Weather Was:"), page);
  optWeather =
      MakeOptions("optWeather", frWeather, {"Stormy", "Rainy", "Showery", "Overcast", "Cloudy", "Few Clouds", "Clear"});
  auto* gw = new QGridLayout(frWeather);
  // Seven choices run down two columns, four in the first and three in the second. Id 4, "Cloudy",
  // gives row 0, column 1.
  for (int i = 0; i < 7; ++i) gw->addWidget(optWeather->button(i), i % 4, i / 4);

  auto* frClarity = EntryFrame(QStringLiteral("The Water Was:"), page);
  optClarity = MakeOptions("optClarity", frClarity, {"Clear", "Cloudy", "Muddy"});
  auto* gc = new QVBoxLayout(frClarity);
  for (QAbstractButton* b : optClarity->buttons()) gc->addWidget(b);

  auto* frStr = EntryFrame(QStringLiteral("Wind Strength:"), page);
  optWindStr = MakeOptions("optWindStr", frStr, {"Calm", "Light", "Moderate", "Strong"});
  auto* gs = new QVBoxLayout(frStr);
  for (QAbstractButton* b : optWindStr->buttons()) gs->addWidget(b);

  auto* frTemp = EntryFrame(QStringLiteral("Temperatures:"), page);
  txtAirTemp = MakeBox("txtAirTemp", frTemp, 3, 44);
  txtWaterTemp = MakeBox("txtWaterTemp", frTemp, 3, 44);
  CaptionedRows(frTemp, {{QStringLiteral("Air:"), txtAirTemp}, {QStringLiteral("Water:"), txtWaterTemp}})
      ->setColumnStretch(2, 1);

  // Wind direction as a compass rose: N at the top, clockwise.
  auto* frDir = EntryFrame(QStringLiteral("Wind Direction:"), page);
  optWindDir = MakeOptions("optWindDir", frDir, {"N", "NE", "E", "SE", "S", "SW", "W", "NW"});
  auto* gd = new QGridLayout(frDir);
  // Row and column for ids 0 to 7; the centre cell (1, 1) stays free. Id 3, "SE", goes to row 2,
  // column 2. The pairs have to stay in step with the order of the names above.
  const int cell[8][2] = {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}};
  for (int i = 0; i < 8; ++i) gd->addWidget(optWindDir->button(i), cell[i][0], cell[i][1], Qt::AlignCenter);

  auto* frPress = EntryFrame(QStringLiteral("Air Pressure:"), page);
  auto* gp = new QGridLayout(frPress);
  txtPressure = MakeBox("txtPressure", frPress, 15, 110);
  optPressure = MakeOptions("optPressure", frPress, {"Rising", "Falling"});
  gp->addWidget(txtPressure, 0, 0, 1, 2);
  gp->addWidget(optPressure->button(0), 1, 0);
  gp->addWidget(optPressure->button(1), 1, 1);

  auto* frObbos = EntryFrame(QStringLiteral("Other Observations (hatches, baitfish, etc):"), page);
  auto* go = new QVBoxLayout(frObbos);
  txtObbos = MakeMultiBox("txtObbos", frObbos);
  txtObbos->setFixedHeight(90);
  go->addWidget(txtObbos);

  grid->addWidget(frWeather, 0, 0);
  grid->addWidget(frClarity, 0, 1);
  grid->addWidget(frStr, 0, 2);
  grid->addWidget(frTemp, 1, 0);
  grid->addWidget(frDir, 1, 1);
  grid->addWidget(frPress, 1, 2);
  grid->addWidget(frObbos, 2, 0, 1, 3);
  grid->setRowStretch(3, 1);

  // Tab moves down the page's columns, not across its rows: weather and temperatures, then clarity
  // and wind direction, then wind strength and pressure, with the observations last.
  QList<QWidget*> order;
  for (QAbstractButton* b : optWeather->buttons()) order << b;
  order << txtAirTemp << txtWaterTemp;
  for (QAbstractButton* b : optClarity->buttons()) order << b;
  for (QAbstractButton* b : optWindDir->buttons()) order << b;
  for (QAbstractButton* b : optWindStr->buttons()) order << b;
  order << txtPressure << optPressure->button(0) << optPressure->button(1) << txtObbos;
  EntryTabOrder(order);
}

void WeatherTab::Bind() {
  // A click sets this, but checking a button from code does not, so loading an entry leaves the
  // remembered choice alone.
  connect(optWeather, &QButtonGroup::idClicked, this, [this](int id) { lastWeather_ = id; });
  BindOptions({{optWeather, entry::kWeather, "optWeather_Click"},
               {optClarity, entry::kWaterClarity, "optClarity_Click"},
               {optWindStr, entry::kWindStrength, "optWindStr_Click"},
               {optWindDir, entry::kWindDir, "optWindDir_Click"},
               {optPressure, entry::kAirPressure, "optPressure_Click"}});
  BindPlains({{txtAirTemp, entry::kAirTemp, "txtAirTemp_Validate"},
              {txtWaterTemp, entry::kWaterTemp, "txtWaterTemp_Validate"},
              {txtPressure, entry::kPressure, "txtPressure_Validate"}});
  BindMultis({{txtObbos, entry::kObbos, 500, "txtObbos_Validate"}});
}

// Uses the three kinds of binding in turn: option groups, single-line boxes and the multi-line
// box.
void WeatherTab::Load(const LogEntry& e) {
  LoadOptions(e);
  for (const PlainBinding& p : plains_) SetBoxText(p.box, e.at(p.field));
  LoadMultis(e);
}

// Empties the controls for a new entry. The remembered weather choice is kept, so the focus still
// returns to it.
void WeatherTab::Clear() {
  for (QButtonGroup* g : {optWindDir, optWeather, optClarity, optWindStr, optPressure}) ClearOptions(g);
  for (QLineEdit* b : {txtAirTemp, txtWaterTemp, txtPressure}) b->clear();
  txtObbos->clear();
}

// Before any click the id is 0, so "Stormy" takes the focus.
void WeatherTab::FocusFirst() {
  if (QAbstractButton* b = optWeather->button(lastWeather_)) b->setFocus(Qt::TabFocusReason);
}
