/*
 * Works out an almanac day by day: moon phase, prediction, sun and moon clocks, and the major and
 * minor solunar periods. AlmanacRun holds three neighbouring days, because a day without a
 * moonrise borrows the previous day's and one without a moonset borrows the next day's. The
 * constructor prepares the first two; each Next prepares the third, fills the result and moves the
 * window on, so dates only run forward. Clocks travel as hhmm integers, with special codes for
 * missing events, and become text at the end.
 */
#include "astro/mAlmanac.h"

#include <charconv>
#include <cmath>

#include "astro/mCalendar.h"
#include "astro/mRiseSet.h"
#include "astro/mSolunar.h"
#include "common/mErrors.h"
#include "common/mMain.h"

namespace {
// Gaps and limit in decimal hours; 12.4167 is about 12 h 25 min.
constexpr double kMajorGap = 12.4167;
constexpr double kLatestMajor = 24.0167;
constexpr double kMinorGap = 6.2083;

ShortText Word(const char* w) {
  ShortText t;
  while (*w && t.n < sizeof t.c) t.c[t.n++] = *w++;
  return t;
}

// 1345 gives "13:45". Values outside four digits take the slower FormatClock, cut to what
// ShortText holds.
ShortText ClockText(int32_t n) {
  if (n < 0 || n > 9999) return Word(FormatClock(n).toLatin1().constData());
  ShortText t;
  t.c[0] = static_cast<char>('0' + n / 1000);
  t.c[1] = static_cast<char>('0' + n / 100 % 10);
  t.c[2] = ':';
  t.c[3] = static_cast<char>('0' + n / 10 % 10);
  t.c[4] = static_cast<char>('0' + n % 10);
  t.n = 5;
  return t;
}

// The text of a search result or clock.
ShortText KindText(int32_t v) {
  switch (v) {
    case kNoEvent: return {};
    case kAllDayUp: return Word("up");
    case kAllDayDown: return Word("down");
    case kNoTime: return Word(":");
    default: return ClockText(v);
  }
}

// Decimal hours as FormatHours writes them ("hh:mm"), or the empty time.
struct Hours {
  bool empty = true;
  char t[5] = {};
};

// The last two characters of "0" followed by the decimal text of v.
void LastTwo(int64_t v, char* out) {
  // 7 becomes "07", 13 is cut from "013" to "13", and -3 gives "-3".
  char buf[24];
  buf[0] = '0';
  const auto r = std::to_chars(buf + 1, buf + sizeof buf, v);
  const auto n = r.ptr - buf;
  out[0] = buf[n - 2];
  out[1] = buf[n - 1];
}

// Minutes are cut, not rounded: 5.75 gives "05:45" and 2.5833 gives "02:34".
Hours FormatHoursOf(float x) {
  Hours h;
  h.empty = false;
  const float whole = std::trunc(x);
  LastTwo(static_cast<int64_t>(whole), h.t);
  h.t[2] = ':';
  const float f = static_cast<float>(std::fabs(x - whole) * 60.0);  // x - whole is exact in float
  LastTwo(static_cast<int64_t>(std::trunc(f)), h.t + 3);
  return h;
}

int Digit(char c) { return c - '0'; }

// ParseHours of the text, read from its characters.
float HoursOf(const Hours& h) {
  // Needs a non-empty time. Minutes are added even to a negative hour, so "-2:30" reads as -1.5;
  // that is still below 0, which is what Minors tests.
  const int32_t hh = h.t[0] == '-' ? -Digit(h.t[1]) : Digit(h.t[0]) * 10 + Digit(h.t[1]);
  const int32_t mm = Digit(h.t[3]) * 10 + Digit(h.t[4]);
  return static_cast<float>(hh + mm / 60.0);
}

float HoursOfClock(int32_t n) { return static_cast<float>(n / 100 + n % 100 / 60.0); }

std::string_view View(const Hours& h) { return h.empty ? std::string_view(":") : std::string_view(h.t, 5); }
bool SortsBefore(const Hours& a, const Hours& b) { return View(a) < View(b); }

ShortText ToShort(const Hours& h) {
  ShortText t;
  for (char c : View(h)) t.c[t.n++] = c;
  return t;
}

// The midpoint between rise and set. When the set clock is earlier, the span crosses midnight:
// 1800 and 0200 give q = 6, half = 4, x = -2, hence "22:00".
Hours Transit(int32_t r, int32_t s) {
  const float hr = HoursOfClock(r);
  const float hs = HoursOfClock(s);
  float x;
  if (hr <= hs) {
    x = (hr + hs) / 2;
  } else {
    // Each step is stored as a float; merging them could change the rounding and so the cut
    // minute.
    const float q = 24 - hr;
    const float sum = q + hs;
    const float half = sum / 2;
    x = half - q;
    if (x < 0) x = x + 24;
  }
  return FormatHoursOf(x);
}

// The other major lies one gap earlier if that is after midnight, otherwise one gap later: 15:00
// gives "02:34", 11:00 gives "23:25". For 11:40 the later one would be 24.08, past the limit, so
// the day has no second major.
Hours Opposite(const Hours& major1) {
  const float t = HoursOf(major1);
  float x;
  if (t - kMajorGap > 0) {
    x = static_cast<float>(t - kMajorGap);
  } else {
    x = static_cast<float>(t + kMajorGap);
    if (x > kLatestMajor) return {};
    if (x > 24) x = x - 24;
  }
  return FormatHoursOf(x);
}

// Expects major1 to be the earlier one. Majors 08:00 and 20:25 each get the minor before them,
// 01:47 and 14:12. With 02:34 and 15:00 the first would fall before midnight, so both minors
// surround the later major: 08:47 and 21:12. A lone major gets one on each side.
void Minors(const Hours& major1, const Hours& major2, Hours& minor1, Hours& minor2) {
  const double d = kMinorGap;
  const float t1 = HoursOf(major1);
  float m1, m2;
  if (!major2.empty) {
    const float t2 = HoursOf(major2);
    if (t1 - d >= 0) {
      m1 = static_cast<float>(t1 - d);
      m2 = static_cast<float>(t2 - d);
    } else {
      m1 = static_cast<float>(t2 - d);
      m2 = static_cast<float>(t2 + d);
    }
  } else {
    m1 = static_cast<float>(t1 - d);
    m2 = static_cast<float>(t1 + d);
  }
  // The range is tested on the time read back from its text, so 24.01 passes as "24:00".
  auto text = [](float v) {
    const Hours s = FormatHoursOf(v);
    const float back = HoursOf(s);
    return (back < 0 || back > 24) ? Hours{} : s;
  };
  minor1 = text(m1);
  minor2 = text(m2);
}
}  // namespace

SolunarTexts SolunarFromClocks(int32_t rise, int32_t set, int32_t previousRise, int32_t nextSet) {
  const int32_t r = rise == kNoTime ? previousRise : rise;
  const int32_t s = set == kNoTime ? nextSet : set;
  const ShortText none = Word(":");
  // If a clock is still negative after borrowing, there is no midpoint to build on.
  if (r < 0 || s < 0) return {none, none, none, none};
  Hours major1 = Transit(r, s);
  Hours major2 = Opposite(major1);
  // ':' sorts after the digits, so an empty second major stays second and Minors can rely on
  // major1 holding a time.
  if (SortsBefore(major2, major1)) std::swap(major1, major2);
  Hours minor1, minor2;
  Minors(major1, major2, minor1, minor2);
  return {ToShort(major1), ToShort(major2), ToShort(minor1), ToShort(minor2)};
}

AlmanacPlace ReadPlace(const QString& lat, const QString& lon, const QString& gmt, const QString& dst) {
  AlmanacPlace p;
  p.latitude = ToNumber(lat);
  p.longitude = ToNumber(lon);
  p.gmt = ToNumber(gmt);
  p.dst = dst == QLatin1String("1");
  // On a daylight-saving day the search reads the single-precision sum as a single prints.
  const float summer = static_cast<float>(static_cast<float>(p.gmt) + 1.0f);
  p.gmtDstText = QString::number(static_cast<double>(summer), 'g', 7);
  // A failed conversion is only noted here; Prepare repeats it, and so raises the error, once a
  // date falls in summer time.
  p.gmtDstValid = Ignore([&] { p.gmtDst = ToNumber(p.gmtDstText); });
  return p;
}

AlmanacRun::AlmanacRun(const AlmanacPlace& place, const QDate& first)
    : place_(place),
      lonWest_(-place.longitude),
      sinPhi_(SinDeg(place.latitude)),
      cosPhi_(CosDeg(place.latitude)),
      sinh0Moon_(ReferenceAltitude(1)),
      sinh0Sun_(ReferenceAltitude(2)) {
  Prepare(prev_, first.addDays(-1));
  Prepare(cur_, first);
}

// Prepare applies the summer offset to the whole changeover day; this takes the hour back before
// 02:00 on the first day and from 04:00 on the last. 0130 becomes 0030, while 0030 would fall on
// the day before and becomes kNoTime.
int32_t AlmanacRun::Correct(int32_t v, const DateSearch& s) const {
  if (v < 0) return v;
  const int32_t h = v / 100;
  if ((h < 2 && s.startsToday) || (h > 3 && s.endsToday)) return h - 1 < 0 ? kNoTime : v - 100;
  return v;
}

// Searches only the moon, as neighbouring days lend nothing else; Next searches the sun from the
// stored mjd0.
void AlmanacRun::Prepare(DateSearch& s, const QDate& date) {
  s.date = date;
  int y, m, d;
  date.getDate(&y, &m, &d);
  s.y = static_cast<int16_t>(y);
  s.m = static_cast<int16_t>(m);
  s.d = static_cast<int16_t>(d);

  double gmt = place_.gmt;
  s.startsToday = s.endsToday = false;
  if (place_.dst) {
    // The rule of AdjustGmtForDst, with the year's last Sundays worked out once.
    if (sundays_.year != y || !sundays_.mar.isValid()) {
      sundays_.year = y;
      sundays_.prevOct = LastSundayOf(y - 1, 10);
      sundays_.mar = LastSundayOf(y, 3);
      sundays_.oct = LastSundayOf(y, 10);
      sundays_.nextMar = LastSundayOf(y + 1, 3);
    }
    QDate start, end;
    // At or below the equator the season spans New Year, so January to March belong to the
    // previous October's start.
    if (place_.latitude > 0) {
      start = sundays_.mar;
      end = sundays_.oct;
    } else if (m <= 3) {
      end = sundays_.mar;
      start = sundays_.prevOct;
    } else {
      end = sundays_.nextMar;
      start = sundays_.oct;
    }
    if (start <= date && date <= end) {
      if (!place_.gmtDstValid) ToNumber(place_.gmtDstText);  // throws as the single-day path does
      gmt = place_.gmtDst;
    }
    s.startsToday = date == start;
    s.endsToday = date == end;
  }
  const double z = gmt / 24;
  // Shifts the search start to local midnight: an offset of 2 hours moves it 1/12 day earlier.
  s.mjd0 = ModifiedJulianDate(s.y, s.m, s.d) - z;

  const RiseSetClocks c = SearchRiseSet(1, s.mjd0, lonWest_, cosPhi_, sinPhi_, sinh0Moon_);
  if (!c.rise && !c.set) {
    s.moonRise = s.moonSet = c.above ? kAllDayUp : kAllDayDown;
  } else {
    s.moonRise = Correct(c.rise ? c.riseClock : kNoEvent, s);
    s.moonSet = Correct(c.set ? c.setClock : kNoEvent, s);
  }
}

void AlmanacRun::Next(AlmanacDay& day) {
  Prepare(next_, cur_.date.addDays(1));

  const LunarPhase p = LunarPhasePercent(cur_.date);
  day.percent = static_cast<int>(RoundHalfEven(p.percentage));
  day.waxing = p.waxing;
  day.moonPhase = {};
  // A waning moon is marked by a minus in the text only: "-43", while percent stays 43.
  if (!p.waxing) day.moonPhase.c[day.moonPhase.n++] = '-';
  const auto r = std::to_chars(day.moonPhase.c + day.moonPhase.n, day.moonPhase.c + sizeof day.moonPhase.c, day.percent);
  day.moonPhase.n = static_cast<uint8_t>(r.ptr - day.moonPhase.c);
  day.prediction = PredictionStars(p.percentage, p.waxing) - 1;

  const RiseSetClocks sun = SearchRiseSet(2, cur_.mjd0, lonWest_, cosPhi_, sinPhi_, sinh0Sun_);
  int32_t sunRise, sunSet;
  if (!sun.rise && !sun.set) {
    sunRise = sunSet = sun.above ? kAllDayUp : kAllDayDown;
  } else {
    sunRise = Correct(sun.rise ? sun.riseClock : kNoEvent, cur_);
    sunSet = Correct(sun.set ? sun.setClock : kNoEvent, cur_);
  }
  // A missing sunrise reads like a sun that stays down, "never" and "rises".
  if (sunRise == kNoEvent || sunRise == kAllDayUp || sunRise == kAllDayDown) {
    day.sunRise = Word("never");
    day.sunSet = Word(sunRise == kAllDayUp ? "sets" : "rises");
  } else {
    day.sunRise = KindText(sunRise);
    day.sunSet = KindText(sunSet);
  }

  // Unlike the sun, a missing moon event becomes kNoTime, which shows as ":" and lets
  // SolunarFromClocks borrow from a neighbour.
  const int32_t moonRise = cur_.moonRise == kNoEvent ? kNoTime : cur_.moonRise;
  const int32_t moonSet = cur_.moonSet == kNoEvent ? kNoTime : cur_.moonSet;
  if (moonRise == kAllDayUp || moonRise == kAllDayDown) {
    day.moonRise = Word("never");
    day.moonSet = Word(moonRise == kAllDayUp ? "sets" : "rises");
  } else {
    day.moonRise = KindText(moonRise);
    day.moonSet = KindText(moonSet);
  }

  const SolunarTexts s = SolunarFromClocks(moonRise, moonSet, prev_.moonRise, next_.moonSet);
  auto ordered = [](const ShortText& a, const ShortText& b, ShortText& first, ShortText& second) {
    // Fixed-width "hh:mm" texts sort by time, and ":" goes last.
    const bool swap = b.View() < a.View();
    first = swap ? b : a;
    second = swap ? a : b;
  };
  ordered(s.major1, s.major2, day.major1, day.major2);
  ordered(s.minor1, s.minor2, day.minor1, day.minor2);

  prev_ = cur_;
  cur_ = next_;
}
