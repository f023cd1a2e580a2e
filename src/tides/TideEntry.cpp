/*
 * Turns a station's predictions into the six tide fields of a log entry, as text in the location's
 * own clock. Fill finds the station, builds a predictor and a clock, has TidesForTrip compute the
 * values, and passes back just those that may go into the entry. In between, times are UTC
 * seconds; the clock is applied on the way in and again on the way out. The filler remembers what
 * it handed out, so repeated fills of one entry need the same filler.
 */
#include "TideEntry.h"

#include <cmath>

#include "astro/mCalendar.h"
#include "store/Values.h"

namespace tides {

namespace {

// With an offset of -18000 (GMT-5), 06:00 becomes 11:00 UTC.
qint64 ToUtc(const QDate& d, const QTime& t, const ClockOffset& offset) {
  const qint64 local = d.startOfDay(Qt::UTC).toSecsSinceEpoch() + t.msecsSinceStartOfDay() / 1000;
  return local - offset(d);
}

QString LocalClock(qint64 utc, const ClockOffset& offset) {
  // The day's offset is looked up on the UTC date first, then on the local date it gives.
  const QDate guess = QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).date();
  qint64 local = utc + offset(guess);
  const QDate day = QDateTime::fromSecsSinceEpoch(local, Qt::UTC).date();
  if (day != guess) local = utc + offset(day);
  const qint64 minutes = RoundToMinute(local) / 60;
  // The second modulo keeps the minute of the day in 0..1439 before 1970 too, and 23:59:40,
  // rounded up to 1440, gives 00:00.
  const int m = int(((minutes % 1440) + 1440) % 1440);
  return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

ClockOffset LocationClock(const Location& loc) {
  bool ok = false;
  const double gmt = loc.LocGMT.trimmed().toDouble(&ok);
  if (!ok)
    throw TideError(QStringLiteral("The location %1 has no GMT difference, which the tide times need.").arg(loc.LocName));
  const QString dst = loc.LocDST;
  const double lat = loc.LocLatt.trimmed().toDouble();
  return [gmt, dst, lat](const QDate& d) {
    return int(std::lround(AdjustGmtForDst(gmt, dst, lat, d).gmt * 3600.0));
  };
}

EntryTides TidesForTrip(const TidePredictor& p, const QDate& startDate, const QTime& start, const QDate& endDate,
                        const QTime& end, const ClockOffset& offset) {
  EntryTides out;
  const qint64 t0 = ToUtc(startDate, start, offset);
  qint64 t1 = endDate.isValid() && end.isValid() ? ToUtc(endDate, end, offset) : t0;
  // An end that is missing or before the start counts as the start.
  if (t1 < t0) t1 = t0;
  // A day either side always holds a high and a low for any station that has tides at all.
  // The end is looked at on its own: a trip's dates may lie far apart.
  const std::vector<TideEvent> ev = p.events(t0 - 86400, t0 + 86400);
  // An end under 6 hours after the start still has 18 hours of ev beyond it, enough to reuse the
  // list.
  const std::vector<TideEvent> evEnd = t1 - t0 < 6 * 3600 ? ev : p.events(t1 - 86400, t1 + 86400);
  const TideEvent* high = nullptr;
  const TideEvent* low = nullptr;
  for (const TideEvent& e : ev) {
    const TideEvent*& best = e.high ? high : low;
    // On a tie the earlier event stays.
    if (!best || std::llabs(e.utc - t0) < std::llabs(best->utc - t0)) best = &e;
  }
  const QString& units = p.station().units;
  if (high) {
    out.highAt = LocalClock(high->utc, offset);
    out.highHt = FormatHeight(high->height, units);
  }
  if (low) {
    out.lowAt = LocalClock(low->utc, offset);
    out.lowHt = FormatHeight(low->height, units);
  }
  out.stateStart = TideStateAt(ev, t0);
  out.stateEnd = TideStateAt(evEnd, t1);
  return out;
}

}  // namespace tides

namespace tides {

EntryTideFiller::Result EntryTideFiller::Fill(const TideCatalogue& catalogue, const Location& loc,
                                              const StationChoices& choices, const QDate& startDate,
                                              const QTime& start, const QDate& endDate, const QTime& end,
                                              const Fields& current) {
  Result r;
  const LocationStation s = StationFor(catalogue, loc, choices);
  if (s.station < 0 || !startDate.isValid() || !start.isValid()) return r;
  if (loc.LocGMT.trimmed().isEmpty()) return r;
  EntryTides t;
  try {
    const TidePredictor p(catalogue, s.station);
    t = TidesForTrip(p, startDate, start, endDate, end, LocationClock(loc));
  } catch (const TideError& e) {
    r.message = e.message;
    return r;
  }
  auto take = [](const QString& now, QString& last, const QString& calc, std::optional<QString>& out) {
    if (calc.isEmpty()) return;
    // With last at 06:12 and a new result of 07:03, a field showing 06:12 is replaced and one
    // showing 06:30 stays. The caller has to store what it gets: last already counts it as shown,
    // and a field left at the old value would pass for a typed one next time.
    if (now.isEmpty() || now == last) {
      out = calc;
      last = calc;
    }
  };
  take(current.highAt, last_.highAt, t.highAt, r.highAt);
  take(current.highHt, last_.highHt, t.highHt, r.highHt);
  take(current.lowAt, last_.lowAt, t.lowAt, r.lowAt);
  take(current.lowHt, last_.lowHt, t.lowHt, r.lowHt);
  take(current.tideStart, last_.tideStart, t.stateStart >= 0 ? QString::number(t.stateStart) : QString(), r.tideStart);
  take(current.tideEnd, last_.tideEnd, t.stateEnd >= 0 ? QString::number(t.stateEnd) : QString(), r.tideEnd);
  return r;
}

}  // namespace tides
