#include "TidePredict.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace tides {

namespace {

constexpr double kDeg = M_PI / 180.0;
// Slope samples this far apart bracket every extremum except pairs closer than this,
// which are a stand of the water rather than a high and a low anyone fishes by.
constexpr qint64 kSampleStep = 600;

// Longest the old year's terms are kept past midnight while the two years' curves disagree.
constexpr qint64 kMaxSwitchDelay = 6 * 3600;

qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

double SlopeOf(const std::vector<double>& amp, const std::vector<double>& omega, const std::vector<double>& phase,
               double dt) {
  double v = 0;
  for (size_t i = 0; i < amp.size(); ++i) v -= amp[i] * omega[i] * std::sin(omega[i] * dt + phase[i]);
  return v;
}

qint64 DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + qint64(doe) - 719468;
}

}  // namespace

qint64 YearStartUtc(int year) { return DaysFromCivil(year, 1, 1) * 86400; }

int UtcYear(qint64 utc) {
  int y = int(1970 + FloorDiv(utc, 86400) / 365.2425);
  while (YearStartUtc(y) > utc) --y;
  while (YearStartUtc(y + 1) <= utc) ++y;
  return y;
}

qint64 RoundToMinute(qint64 utc) { return FloorDiv(utc + 30, 60) * 60; }

TidePredictor::TidePredictor(const TideCatalogue& catalogue, int station)
    : catalogue_(&catalogue), station_(&catalogue.station(station)), reference_(station_) {
  if (station_->subordinate) {
    if (station_->reference < 0)
      throw TideError(QStringLiteral("The tide station %1 has no reference station in its data file.").arg(station_->name));
    reference_ = &catalogue.station(station_->reference);
  }
  if (reference_->harmonics.empty())
    throw TideError(QStringLiteral("The tide station %1 has no harmonic constants.").arg(station_->name));
  file_ = &catalogue.files().at(size_t(reference_->file));
}

const TidePredictor::YearTerms& TidePredictor::terms(int year) const {
  auto it = years_.find(year);
  if (it != years_.end()) return it->second;
  if (!file_->hasYear(year))
    throw TideError(QStringLiteral("The tide data for %1 covers the years %2 to %3; %4 is outside them.")
                        .arg(station_->name)
                        .arg(file_->startYear)
                        .arg(file_->startYear + file_->years - 1)
                        .arg(year));
  YearTerms t;
  t.start = YearStartUtc(year);
  const int y = year - file_->startYear;
  bool any = false;
  for (const Harmonic& h : reference_->harmonics) {
    const size_t k = size_t(h.constituent * file_->years + y);
    const double f = file_->nodeFactor[k];
    if (f > 0) any = true;
    t.amp.push_back(f * h.amplitude);
    t.omega.push_back(file_->speed[size_t(h.constituent)] * kDeg / 3600.0);
    t.phase.push_back((double(file_->equilibrium[k]) - h.epoch) * kDeg);
  }
  if (!any)
    throw TideError(QStringLiteral("The tide station %1 has no constituents for %2.").arg(station_->name).arg(year));
  return years_.emplace(year, std::move(t)).first->second;
}

qint64 TidePredictor::yearSwitch(int year) const {
  auto it = switches_.find(year);
  if (it != switches_.end()) return it->second;
  const qint64 midnight = YearStartUtc(year);
  qint64 at = midnight;
  // Each year's node factors and equilibrium arguments leave a small step in the curve at
  // midnight. Where one year's curve is still rising and the other's already falling there
  // (or the other way round), switching at midnight would lose the extremum between them or
  // count it twice; the switch waits until both agree.
  if (file_->hasYear(year) && file_->hasYear(year - 1)) {
    const YearTerms& a = terms(year - 1);
    const YearTerms& b = terms(year);
    for (qint64 c = midnight; c <= midnight + kMaxSwitchDelay; c += 60) {
      if ((SlopeOf(a.amp, a.omega, a.phase, double(c - a.start)) > 0) ==
          (SlopeOf(b.amp, b.omega, b.phase, double(c - b.start)) > 0)) {
        at = c;
        break;
      }
    }
  }
  return switches_.emplace(year, at).first->second;
}

int TidePredictor::termsYear(qint64 utc) const {
  const int year = UtcYear(utc);
  return utc < yearSwitch(year) ? year - 1 : year;
}

double TidePredictor::harmonicHeight(qint64 utc) const {
  const YearTerms& t = terms(termsYear(utc));
  const double dt = double(utc - t.start);
  double h = reference_->datum;
  for (size_t i = 0; i < t.amp.size(); ++i) h += t.amp[i] * std::cos(t.omega[i] * dt + t.phase[i]);
  return h;
}

double TidePredictor::harmonicSlope(qint64 utc) const {
  const YearTerms& t = terms(termsYear(utc));
  return SlopeOf(t.amp, t.omega, t.phase, double(utc - t.start)) * 3600.0;
}

std::vector<TideEvent> TidePredictor::referenceEvents(qint64 from, qint64 to) const {
  std::vector<TideEvent> out;
  if (to <= from) return out;
  // Node factors and equilibrium arguments change at each new year: one segment per year.
  // Samples sit on a fixed grid of kSampleStep (plus the segment's ends), whatever the span
  // asked for, so that every span finds the same highs and lows.
  for (qint64 a = from; a < to;) {
    const int year = termsYear(a);
    const qint64 begin = std::max(yearSwitch(year), FloorDiv(a, kSampleStep) * kSampleStep);
    const qint64 segmentEnd = yearSwitch(year + 1);
    const qint64 b = std::min(segmentEnd, (FloorDiv(to - 1, kSampleStep) + 1) * kSampleStep);
    const YearTerms& t = terms(year);
    const size_t n = t.amp.size();
    // Slope (without the common factor) by rotating each term's phasor one step at a time.
    std::vector<double> c(n), s(n), cd(n), sd(n), w(n);
    for (size_t i = 0; i < n; ++i) {
      cd[i] = std::cos(t.omega[i] * kSampleStep);
      sd[i] = std::sin(t.omega[i] * kSampleStep);
      w[i] = t.amp[i] * t.omega[i];
    }
    // Puts each phasor at the time given rather than rotating it there; returns the slope.
    auto phasorsAt = [&](qint64 at) {
      double v = 0;
      for (size_t i = 0; i < n; ++i) {
        sincos(t.omega[i] * double(at - t.start) + t.phase[i], &s[i], &c[i]);
        v -= w[i] * s[i];
      }
      return v;
    };
    auto height = [&](double dt) {
      double v = reference_->datum;
      for (size_t i = 0; i < n; ++i) v += t.amp[i] * std::cos(t.omega[i] * dt + t.phase[i]);
      return v;
    };
    double prev = phasorsAt(begin);
    qint64 tp = begin;
    while (tp < b) {
      const qint64 tn = std::min(b, (FloorDiv(tp, kSampleStep) + 1) * kSampleStep);
      double next;
      if (tn - tp == kSampleStep) {
        next = 0;
        for (size_t i = 0; i < n; ++i) {
          const double cn = c[i] * cd[i] - s[i] * sd[i];
          const double sn = s[i] * cd[i] + c[i] * sd[i];
          c[i] = cn;
          s[i] = sn;
          next -= w[i] * sn;
        }
      } else {
        next = phasorsAt(tn);
      }
      const bool rising = prev > 0;
      if ((prev > 0 && next <= 0) || (prev < 0 && next >= 0)) {
        // Newton on the slope from the false-position guess (one sincos a term per step);
        // bisection takes over should a step leave the bracket.
        double lo = double(tp - t.start), hi = double(tn - t.start);
        const double flo = prev;
        double x = (prev * hi - next * lo) / (prev - next);
        bool converged = false;
        for (int iter = 0; iter < 8; ++iter) {
          double slope = 0, curve = 0;
          for (size_t i = 0; i < n; ++i) {
            double sn, cs;
            sincos(t.omega[i] * x + t.phase[i], &sn, &cs);
            slope -= w[i] * sn;
            curve -= w[i] * t.omega[i] * cs;
          }
          if (curve == 0) break;
          const double step = -slope / curve;
          x += step;
          if (!(x > lo && x < hi)) break;
          if (std::fabs(step) < 0.05) {
            converged = true;
            break;
          }
        }
        if (!converged) {
          double fl = flo;
          while (hi - lo > 0.5) {
            const double m = 0.5 * (lo + hi);
            const double fm = SlopeOf(t.amp, t.omega, t.phase, m);
            if ((fm > 0) == (fl > 0)) {
              lo = m;
              fl = fm;
            } else {
              hi = m;
            }
          }
          x = 0.5 * (lo + hi);
        }
        // Down to the whole second, so that the span a turn falls in is the span its second is in.
        const double root = std::floor(x);
        const qint64 at = t.start + qint64(root);
        if (at >= from && at < to) out.push_back({at, rising, height(x)});
      }
      prev = next;
      tp = tn;
    }
    a = b;
  }
  return out;
}

std::vector<TideEvent> TidePredictor::events(qint64 from, qint64 to) const {
  if (!station_->subordinate) return referenceEvents(from, to);
  const qint64 margin = 3600 + 60 * qint64(std::max(std::abs(station_->highTimeAdd), std::abs(station_->lowTimeAdd)));
  std::vector<TideEvent> ref = referenceEvents(from - margin, to + margin);
  std::vector<TideEvent> out;
  for (const TideEvent& e : ref) {
    TideEvent s = e;
    if (e.high) {
      s.utc += 60 * qint64(station_->highTimeAdd);
      s.height = e.height * station_->highMultiply + station_->highAdd;
    } else {
      s.utc += 60 * qint64(station_->lowTimeAdd);
      s.height = e.height * station_->lowMultiply + station_->lowAdd;
    }
    if (s.utc >= from && s.utc < to) out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(), [](const TideEvent& x, const TideEvent& y) { return x.utc < y.utc; });
  return out;
}

std::vector<CurvePoint> TidePredictor::curve(qint64 from, qint64 to, qint64 step) const {
  std::vector<CurvePoint> out;
  if (step <= 0 || to < from) return out;
  if (!station_->subordinate) {
    for (qint64 t = from; t <= to; t += step) out.push_back({t, harmonicHeight(t)});
    return out;
  }
  // Half-cosine between consecutive highs and lows, which is how the offsets are meant to be read.
  const std::vector<TideEvent> ev = events(from - 86400, to + 86400);
  size_t k = 0;
  for (qint64 t = from; t <= to; t += step) {
    while (k + 1 < ev.size() && ev[k + 1].utc <= t) ++k;
    if (ev.size() < 2 || ev[k].utc > t || k + 1 >= ev.size()) continue;
    const TideEvent& e1 = ev[k];
    const TideEvent& e2 = ev[k + 1];
    const double x = double(t - e1.utc) / double(e2.utc - e1.utc);
    out.push_back({t, e1.height + (e2.height - e1.height) * (1 - std::cos(M_PI * x)) / 2});
  }
  return out;
}

int TideStateAt(const std::vector<TideEvent>& events, qint64 utc) {
  const TideEvent* near = nullptr;
  const TideEvent* next = nullptr;
  for (const TideEvent& e : events) {
    if (!near || std::llabs(e.utc - utc) < std::llabs(near->utc - utc)) near = &e;
    if (!next && e.utc > utc) next = &e;
  }
  if (near && std::llabs(near->utc - utc) <= 30 * 60) return near->high ? 0 : 2;
  if (next) return next->high ? 3 : 1;
  // After the last known event: the water moves away from it.
  if (near) return near->high ? 1 : 3;
  return -1;
}

QString FormatHeight(double height, const QString& units) {
  const int decimals = units == QLatin1String("meters") ? 2 : 1;
  QString s = QString::number(height, 'f', decimals);
  if (s.startsWith('-') && s.toDouble() == 0) s.remove(0, 1);
  return s;
}

}  // namespace tides
