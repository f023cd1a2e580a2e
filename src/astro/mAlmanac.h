#pragma once
// Consecutive days of the almanac at one place. The place's texts are read once, and each
// date's Moon search is done once and shared by the day before and the day after it; the
// arithmetic is that of the single-day routines, so the texts come out the same.
#include <QDate>
#include <QString>
#include <cstdint>
#include <string_view>

// A short text kept in place ("hh:mm", "never", "-100"), so a day allocates nothing.
struct ShortText {
  char c[8] = {};
  uint8_t n = 0;
  std::string_view View() const { return {c, n}; }
  QString ToQString() const { return QString::fromLatin1(c, n); }
};

// A search result that is not a clock number (clocks are hhmm, 0 and up).
enum : int32_t {
  kNoEvent = -1,      // "": only the other event of the pair happens that day
  kAllDayUp = -2,     // "up"
  kAllDayDown = -3,   // "down"
  kNoTime = -4,       // ":", the empty time
};

// The four periods as SolunarPeriods gives them (major1 <= major2), from the day's rise and
// set (kNoTime when the day has none), the previous day's rise and the next day's set.
struct SolunarTexts {
  ShortText major1, major2, minor1, minor2;
};
SolunarTexts SolunarFromClocks(int32_t rise, int32_t set, int32_t previousRise, int32_t nextSet);

struct AlmanacPlace {
  double latitude = 0, longitude = 0;
  double gmt = 0;     // hours, as the location holds it
  double gmtDst = 0;  // the same on a daylight-saving day, as the rise and set search reads it
  QString gmtDstText;
  bool gmtDstValid = false;  // false: a daylight-saving day fails as gmtDstText fails to read
  bool dst = false;          // LocDST is "1"
};
// lat, lon, gmt and dst as a location holds them. Throws RunError TypeMismatch when lat,
// lon or gmt is not a number (empty included).
AlmanacPlace ReadPlace(const QString& lat, const QString& lon, const QString& gmt, const QString& dst);

// One day as the entry editor fills it (see DayTimes and DayMoon in mDay.h).
struct AlmanacDay {
  ShortText sunRise, sunSet, moonRise, moonSet, major1, major2, minor1, minor2;
  ShortText moonPhase;  // "45", "-45"
  int percent = 0;      // whole percentage lit
  bool waxing = false;
  int prediction = 0;   // code 0..3
};

class AlmanacRun {
 public:
  // Days from first on; the first call of Next gives first.
  AlmanacRun(const AlmanacPlace& place, const QDate& first);
  void Next(AlmanacDay& day);

 private:
  struct DateSearch {
    QDate date;
    int16_t y, m, d;
    double mjd0;               // UT of local midnight
    bool startsToday, endsToday;
    int32_t moonRise, moonSet; // clocks after the day's daylight-saving correction, or a kind below
  };
  struct LastSundays {
    int year = 0;
    QDate prevOct, mar, oct, nextMar;
  };
  void Prepare(DateSearch& s, const QDate& date);
  int32_t Correct(int32_t clock, const DateSearch& s) const;

  AlmanacPlace place_;
  double lonWest_, sinPhi_, cosPhi_, sinh0Moon_, sinh0Sun_;
  LastSundays sundays_;
  DateSearch prev_, cur_, next_;
};
