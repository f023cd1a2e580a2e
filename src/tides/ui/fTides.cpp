/*
 * Shows one day's tide curve with its highs, lows, sun and moon times, and a table of the highs
 * and lows for seven days. ShowTidesWindow picks the location, day and station, then SetData sets
 * up the predictor and the station's time zone and draws. After that a change of dtpDay runs
 * ShowDay and then FillWeek, which both work from predictor_, zone_ and the date shown. Positions
 * along the chart are hours elapsed since midnight in zone_, while sun and moon times arrive in
 * the location's own clock and are converted through UTC.
 */
#include "fTides.h"

#include <QCategoryAxis>
#include <QChart>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

#include "TideWindows.h"
#include "charts/ChartHelper.h"
#include "astro/mCalendar.h"
#include "astro/mDay.h"
#include "store/Record.h"
#include "store/cSQL.h"
#include "tides/TideEntry.h"

using namespace tides;

namespace {

constexpr qint64 kCurveStep = 300;

QString Clock(qint64 utc, const QTimeZone& zone) {
  // Rounded first, since the format drops the seconds: 06:12:40 shows as 06:13.
  return QDateTime::fromSecsSinceEpoch(RoundToMinute(utc), zone).toString(QStringLiteral("hh:mm"));
}

// One point with its own fixed label: Qt Charts labels a point only with its coordinates otherwise.
QScatterSeries* LabelledPoint(QChart* chart, double x, double y, const QString& label, const QColor& colour, qreal size) {
  auto* s = new QScatterSeries;
  s->append(x, y);
  s->setMarkerSize(size);
  s->setColor(colour);
  s->setBorderColor(colour);
  s->setPointLabelsFormat(label);
  s->setPointLabelsVisible(!label.isEmpty());
  s->setPointLabelsClipping(false);
  s->setPointLabelsColor(colour.darker(150));
  // The chart owns the series from here on. It has to be in the chart before the caller attaches
  // the axes.
  chart->addSeries(s);
  return s;
}

}  // namespace

fTides::fTides(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tides"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  lblStation = new QLabel(this);
  lblStation->setObjectName(QStringLiteral("lblStation"));
  lblStation->setWordWrap(true);
  QFont bold = lblStation->font();
  bold.setBold(true);
  lblStation->setFont(bold);

  cmdPrev = new QPushButton(QStringLiteral("<"), this);
  cmdPrev->setObjectName(QStringLiteral("cmdPrev"));
  cmdPrev->setToolTip(QStringLiteral("Previous day"));
  dtpDay = new QDateEdit(this);
  dtpDay->setObjectName(QStringLiteral("dtpDay"));
  dtpDay->setCalendarPopup(true);
  dtpDay->setDisplayFormat(QStringLiteral("ddd yyyy-MM-dd"));
  cmdNext = new QPushButton(QStringLiteral(">"), this);
  cmdNext->setObjectName(QStringLiteral("cmdNext"));
  cmdNext->setToolTip(QStringLiteral("Next day"));
  cmdToday = new QPushButton(QStringLiteral("Today"), this);
  cmdToday->setObjectName(QStringLiteral("cmdToday"));
  for (QPushButton* b : {cmdPrev, cmdNext}) b->setFixedWidth(32);

  chtTide = charts::MakeChartView(this);
  chtTide->setObjectName(QStringLiteral("chtTide"));
  chtTide->setMinimumSize(640, 320);
  lblNote = new QLabel(this);
  lblNote->setObjectName(QStringLiteral("lblNote"));
  lblNote->setWordWrap(true);

  tblWeek = new QTableWidget(0, 4, this);
  tblWeek->setObjectName(QStringLiteral("tblWeek"));
  tblWeek->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Tide"), QStringLiteral("Height")});
  tblWeek->verticalHeader()->setVisible(false);
  tblWeek->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblWeek->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblWeek->horizontalHeader()->setStretchLastSection(true);
  tblWeek->setMinimumHeight(180);

  cmdProgram = new QPushButton(QStringLiteral("Tide Program..."), this);
  cmdProgram->setObjectName(QStringLiteral("cmdProgram"));
  cmdProgram->setToolTip(QStringLiteral("Start the tide prediction program"));
  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));

  auto* day = new QHBoxLayout;
  day->addWidget(new QLabel(QStringLiteral("Day:"), this));
  day->addWidget(cmdPrev);
  day->addWidget(dtpDay);
  day->addWidget(cmdNext);
  day->addWidget(cmdToday);
  day->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdProgram);
  buttons->addStretch();
  buttons->addWidget(cmdClose);
  auto* all = new QVBoxLayout(this);
  all->addWidget(lblStation);
  all->addLayout(day);
  all->addWidget(chtTide, 3);
  all->addWidget(lblNote);
  all->addWidget(new QLabel(QStringLiteral("Highs and lows of the week:"), this));
  all->addWidget(tblWeek, 2);
  all->addLayout(buttons);
  resize(760, 680);

  connect(cmdPrev, &QPushButton::clicked, this, [this] { dtpDay->setDate(dtpDay->date().addDays(-1)); });
  connect(cmdNext, &QPushButton::clicked, this, [this] { dtpDay->setDate(dtpDay->date().addDays(1)); });
  connect(cmdToday, &QPushButton::clicked, this, [this] { dtpDay->setDate(QDate::currentDate()); });
  connect(dtpDay, &QDateEdit::dateChanged, this, [this] {
    if (predictor_) {
      ShowDay();
      FillWeek();
    }
  });
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdProgram, &QPushButton::clicked, this, [this] {
    if (runProgram_) runProgram_();
  });
}

// station.station must be a valid catalogue index, not -1, and the catalogue must outlive the
// window, because the predictor keeps pointers into it.
void fTides::SetData(const TideCatalogue& catalogue, const Location& loc, const LocationStation& station, const QDate& day) {
  location_ = loc;
  predictor_.reset();
  const Station& s = catalogue.station(station.station);
  zone_ = QTimeZone(s.timeZone.toLatin1());
  // A zone name that Qt does not know falls back to UTC, so the chart still has a usable clock.
  if (!zone_.isValid()) zone_ = QTimeZone::utc();
  QString where = QStringLiteral("Tide station: ") + s.name;
  if (station.hasCoordinates)
    where += QStringLiteral(", %1 km from %2").arg(QString::number(station.km, 'f', station.km < 10 ? 1 : 0), loc.LocName);
  else
    where += QStringLiteral(", chosen for ") + loc.LocName;
  lblStation->setText(where);
  try {
    predictor_.emplace(catalogue, station.station);
  } catch (const TideError& e) {
    lblNote->setText(e.message);
  }
  // With dateChanged blocked the window is drawn once, by the calls below, and also when the date
  // stays the same and no signal would come.
  const QSignalBlocker block(dtpDay);
  dtpDay->setDate(day.isValid() ? day : QDate::currentDate());
  ShowDay();
  FillWeek();
}

void fTides::ShowDay() {
  QChart* chart = chtTide->chart();
  charts::ClearChart(chart);
  chart->legend()->setVisible(false);
  chart->setMargins(QMargins(4, 4, 18, 4));
  dayEvents_.clear();
  dayMarks_.clear();
  QStringList notes;
  const QDate d = dtpDay->date();
  const qint64 from = d.startOfDay(zone_).toSecsSinceEpoch();
  // Taken from the calendar, not as from + 86400, which would miss the next midnight on a day when
  // the clocks change.
  const qint64 to = d.addDays(1).startOfDay(zone_).toSecsSinceEpoch();
  const double hours = double(to - from) / 3600.0;
  std::vector<CurvePoint> curve;
  if (predictor_) {
    try {
      curve = predictor_->curve(from, to, kCurveStep);
      dayEvents_ = predictor_->events(from, to);
    } catch (const TideError& e) {
      notes << e.message;
      // curve may already be filled when events throws; both are emptied so that the chart shows
      // neither.
      curve.clear();
      dayEvents_.clear();
    }
  }
  const QString unit = predictor_ ? predictor_->station().unitShort() : QString();
  const QString units = predictor_ ? predictor_->station().units : QString();
  double lo = 0, hi = 1;
  if (!curve.empty()) {
    lo = hi = curve.front().height;
    for (const CurvePoint& p : curve) {
      lo = std::min(lo, p.height);
      hi = std::max(hi, p.height);
    }
  }
  // The floor of 0.5 keeps the axis from collapsing on a nearly flat day.
  const double span = std::max(hi - lo, 0.5);
  // Room above for the labels of the sun and moon marks, and below for those of the lows. With
  // heights from 0 to 4, span is 4, the axis runs from -0.8 to 5.4 before rounding, and a low at 0
  // has its label point at -0.52.
  const double top = hi + span * 0.35, bottom = lo - span * 0.2;

  auto* x = new QCategoryAxis;
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (int h = 0; h <= 24; h += 3) {
    // Each tick is placed by real elapsed time: when the clocks jump from 02:00 to 03:00, the
    // 03:00 tick sits at 2 and 06:00 at 5. QTime has no hour 24, so the last tick is the next
    // day's midnight.
    const QDateTime at = h == 24 ? d.addDays(1).startOfDay(zone_) : QDateTime(d, QTime(h, 0), zone_);
    x->append(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')), double(at.toSecsSinceEpoch() - from) / 3600.0);
  }
  x->setRange(0, hours);
  // A day when the clocks change names both, "EST/EDT", as its 23 or 25 hours show.
  const QString early = zone_.abbreviation(QDateTime::fromSecsSinceEpoch(from, zone_));
  // One second back, because to itself belongs to the next day.
  const QString late = zone_.abbreviation(QDateTime::fromSecsSinceEpoch(to - 1, zone_));
  x->setTitleText(QStringLiteral("Time (%1)").arg(early == late ? early : early + QLatin1Char('/') + late));
  auto* y = new QValueAxis;
  y->setRange(bottom, top);
  y->setTitleText(QStringLiteral("Height (%1)").arg(unit));
  y->setLabelFormat(units == QLatin1String("meters") ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
  y->applyNiceNumbers();  // ticks on round heights; the range only grows
  // Read after applyNiceNumbers, which may have lowered it; the dashed lines start here.
  const double axisBottom = y->min();
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  auto attach = [&](QAbstractSeries* s) {
    s->attachAxis(x);
    s->attachAxis(y);
  };

  // Sun and moon times in the location's own clock, as its entries show them.
  ClockOffset clock;
  DayTimes times;
  bool haveTimes = false;
  if (!location_.LocLatt.trimmed().isEmpty() && !location_.LocLong.trimmed().isEmpty() &&
      !location_.LocGMT.trimmed().isEmpty()) {
    // A failure here, such as a GMT difference that is not a number, leaves haveTimes false: a
    // note replaces the marks and the tide curve is still drawn. clock is then not called, which
    // matters because it may be empty and would throw.
    try {
      clock = LocationClock(location_);
      times = DayRiseSet(location_.LocLatt, location_.LocLong, location_.LocGMT, location_.LocDST, d);
      haveTimes = true;
    } catch (...) {
    }
  }
  if (!haveTimes) notes << QStringLiteral("Sunrise, sunset, moonrise and moonset need the location's latitude, longitude and GMT difference.");
  if (haveTimes) {
    const struct {
      const char* name;
      QString text;
      QColor colour;
    } marks[] = {{"Sunrise", times.sunRise, QColor(230, 140, 0)},
                 {"Sunset", times.sunSet, QColor(200, 80, 0)},
                 {"Moonrise", times.moonRise, QColor(90, 90, 160)},
                 {"Moonset", times.moonSet, QColor(60, 60, 120)}};
    int row = 0;
    for (const auto& m : marks) {
      const QTime t = QTime::fromString(m.text, QStringLiteral("hh:mm"));
      if (!t.isValid()) continue;
      // The time is read as if it were UTC and the location's offset removed: 06:30 at -5 hours is
      // 11:30 UTC. On a chart whose midnight is 04:00 UTC that lies at 7.5 and is labelled 07:30.
      const qint64 utc = d.startOfDay(Qt::UTC).toSecsSinceEpoch() + t.msecsSinceStartOfDay() / 1000 - clock(d);
      const double at = double(utc - from) / 3600.0;
      // Where the two clocks differ, a time near midnight can fall outside the charted day.
      if (at < 0 || at > hours) continue;
      // Labelled in the chart's zone, so the mark and the axis agree.
      const QString label = QString::fromLatin1(m.name) + QLatin1Char(' ') + Clock(utc, zone_);
      dayMarks_ << label;
      auto* line = new QLineSeries;
      QPen pen(m.colour, 1.5, Qt::DashLine);
      line->setPen(pen);
      line->append(at, axisBottom);
      // Every second mark ends a little lower, so that neighbouring labels are less likely to
      // overlap: with top 5.4 and span 4 the ends alternate between 5.4 and 5.08. row counts drawn
      // marks only, which keeps the alternation when one is skipped.
      line->append(at, top - span * 0.08 * (row % 2));
      chart->addSeries(line);
      attach(line);
      attach(LabelledPoint(chart, at, top - span * 0.08 * (row % 2), label, m.colour, 6));
      ++row;
    }
  }

  auto* water = new QLineSeries;
  water->setName(QStringLiteral("Height"));
  water->setPen(QPen(QColor(20, 90, 170), 2.5));
  for (const CurvePoint& p : curve) water->append(double(p.utc - from) / 3600.0, p.height);
  chart->addSeries(water);
  attach(water);
  for (const TideEvent& e : dayEvents_) {
    const QString label = (e.high ? QStringLiteral("High ") : QStringLiteral("Low ")) + Clock(e.utc, zone_) +
                          QLatin1Char(' ') + FormatHeight(e.height, units) + QLatin1Char(' ') + unit;
    const double at = double(e.utc - from) / 3600.0;
    const QColor colour = e.high ? QColor(0, 110, 60) : QColor(170, 30, 30);
    if (e.high) {
      attach(LabelledPoint(chart, at, e.height, label, colour, 10));
    } else {
      // Labels sit above their point: a low's goes on an unseen point below it, clear of the curve.
      attach(LabelledPoint(chart, at, e.height, QString(), colour, 10));
      attach(LabelledPoint(chart, at, e.height - span * 0.13, label, colour, 0));
    }
  }
  lblNote->setText(notes.join(QLatin1Char(' ')));
}

// Runs after ShowDay, because that rewrites lblNote and would wipe out a message set here.
void fTides::FillWeek() {
  tblWeek->setRowCount(0);
  if (!predictor_) return;
  const QDate d = dtpDay->date();
  std::vector<TideEvent> week;
  try {
    // Seven calendar days from the date shown. If they reach a year outside the data, as from 28
    // December of its last year, events throws and the whole table stays empty.
    week = predictor_->events(d.startOfDay(zone_).toSecsSinceEpoch(), d.addDays(7).startOfDay(zone_).toSecsSinceEpoch());
  } catch (const TideError& e) {
    lblNote->setText(e.message);
    return;
  }
  const Station& s = predictor_->station();
  // Rows must exist before setItem, which also hands each cell to the table.
  tblWeek->setRowCount(int(week.size()));
  for (int r = 0; r < int(week.size()); ++r) {
    const TideEvent& e = week[size_t(r)];
    const QDateTime local = QDateTime::fromSecsSinceEpoch(e.utc, zone_);
    const QStringList cells = {local.date().toString(QStringLiteral("ddd yyyy-MM-dd")), Clock(e.utc, zone_),
                               e.high ? QStringLiteral("High") : QStringLiteral("Low"),
                               FormatHeight(e.height, s.units) + QLatin1Char(' ') + s.unitShort()};
    for (int c = 0; c < 4; ++c) tblWeek->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  tblWeek->resizeColumnsToContents();
}

// Returns false without opening a window when there are no locations, the entry cannot be read,
// its location is gone or no station serves it; true once the window has been closed. An entryNo
// of 0 means the first location and today.
bool ShowTidesWindow(QWidget* parent, int16_t entryNo, const std::function<void()>& runProgram) {
  const QVector<Location> locations = LoadLocations();
  if (locations.isEmpty()) return false;
  const Location* loc = &locations.front();
  QDate day = QDate::currentDate();
  if (entryNo != 0) {
    cRecord record;
    if (gSQL.EntryGet(entryNo, record) != 0) return false;
    const LogEntry e = EntryFromRecord(record.node());
    // Cleared so that an entry whose location is missing does not fall back to the first one.
    loc = nullptr;
    for (const Location& l : locations)
      if (l.LocNo == e.LocNo) loc = &l;
    if (!loc) return false;
    // Without a readable start date the window opens on today.
    if (const QDate start = QDate::fromString(e.StartDate, QStringLiteral("yyyy-MM-dd")); start.isValid()) day = start;
  }
  const TideCatalogue& catalogue = CatalogueForWindows();
  const LocationStation station = StationFor(catalogue, *loc, ReadChoices());
  if (station.station < 0) return false;
  fTides w(parent);
  w.SetData(catalogue, *loc, station, day);
  w.SetProgramCommand(runProgram);
  w.exec();
  return true;
}
