/*
 * Converts dates to day counts, works out sidereal time, and turns clock values between decimal
 * hours, hhmm numbers and text. The rise and set search starts from ModifiedJulianDate, samples
 * with LocalSiderealTime, and passes its results through RoundToClock and then FormatClock.
 * Daylight saving stands apart: AdjustGmtForDst takes the ends of its period from LastSundayOf. No
 * state is kept between calls.
 */
#include "astro/mCalendar.h"

#include <cmath>

#include "common/mMain.h"

int32_t ModifiedJulianDate(int16_t year16, int16_t month16, int16_t day16) {
  int32_t year = year16, month = month16;
  const int32_t day = day16;
  const double a = 10000.0 * year + 100.0 * month + day;
  if (year < 0) year = year + 1;
  // January and February count as months 13 and 14 of the year before, so the leap day ends the
  // counting year. For 2000-01-01, year 1999 and month 13 give 729635 - 679004 + 484 + 428 + 1 =
  // 51544.
  if (month <= 2) {
    month = month + 12;
    year = year - 1;
  }
  int32_t b;
  if (a <= 15821004.1)
    b = (year + 4716) / 4 - 2 - 1179;
  else
    b = year / 400 - year / 100 + year / 4;
  return 365 * year - 679004 + b + static_cast<int32_t>(std::trunc(30.6001 * (month + 1))) + day;
}

int32_t JulianDayNumber(const QDate& date) {
  const int64_t Y = date.year(), M = date.month(), D = date.day();
  // Relies on division truncating towards zero: -1 for January and February, 0 for later months.
  const int64_t k = (M - 14) / 12;
  return static_cast<int32_t>(D - 32075 + 1461 * (Y + 4800 + k) / 4 + 367 * (M - 2 - 12 * k) / 12 -
                              3 * ((Y + 4900 + k) / 100) / 4);
}

double LocalSiderealTime(double mjd, double lonWest) {
  const double mjd0 = std::trunc(mjd);
  const double ut = (mjd - mjd0) * 24;
  const double t = (mjd0 - 51544.5) / 36525;
  const double gmst = 6.697374558 + 1.0027379093 * ut + (8640184.812866 + (0.093104 - 0.0000062 * t) * t) * t / 3600;
  return 24 * FracPart((gmst - lonWest / 15) / 24);
}

int32_t RoundToClock(double ut) {
  // Rounding to whole minutes first carries into the hour: 5.999 becomes 6.0 and then 600, not
  // 560.
  ut = std::floor(ut * 60 + 0.5) / 60;
  const double h = std::floor(ut);
  const double m = std::floor((ut - h) * 60 + 0.5);
  return static_cast<int32_t>(std::floor(h * 100 + m));
}

QString FormatClock(int32_t n) {
  // The pattern "0000": at least four digits, a minus sign in front of them.
  QString s = n < 0 ? QStringLiteral("-") + QString::number(-static_cast<int64_t>(n)).rightJustified(4, QLatin1Char('0'))
                    : QString::number(n).rightJustified(4, QLatin1Char('0'));
  return s.left(2) + QLatin1Char(':') + s.right(2);
}

namespace {
// The whole-number value of a stored text, as the stored-number conversions read it.
int32_t WholeValue(const QString& text) { return ToInt32(text); }

QString LastTwo(const QString& s) { return s.right(2); }
}  // namespace

float ParseHours(const QString& text) {
  // Without a colon the hour text is empty and the first two characters are read as minutes.
  const qsizetype p = text.indexOf(QLatin1Char(':'));
  const int32_t h = WholeValue(text.left(p < 0 ? 0 : p));
  const int32_t m = WholeValue(text.mid(p + 1, 2));
  return static_cast<float>(h + m / 60.0);
}

QString FormatHours(float x) {
  const float whole = std::trunc(x);
  const QString hh = LastTwo(QStringLiteral("0") + QString::number(static_cast<int64_t>(whole)));
  const float f = static_cast<float>(std::fabs(x - whole) * 60.0);  // x - whole is exact in float
  const QString mm = LastTwo(QStringLiteral("0") + QString::number(static_cast<int64_t>(std::trunc(f))));
  return hh + QLatin1Char(':') + mm;
}

QDate LastSundayOf(int year, int month) {
  // There is no year 0 in the calendar of QDate: the year before 1 is -1.
  if (year <= 0) year = year - 1;
  // Needs a month of 31 days, such as March or October: an invalid date would never reach Sunday.
  QDate d(year, month, 31);
  while (d.dayOfWeek() != Qt::Sunday) d = d.addDays(-1);
  return d;
}

DstGmt AdjustGmtForDst(double gmt, const QString& dstFlag, double latitude, const QDate& date) {
  DstGmt r{gmt, false, false, false};
  if (dstFlag != QLatin1String("1")) return r;
  const int Y = date.year();
  QDate start, end;
  if (latitude > 0) {
    start = LastSundayOf(Y, 3);
    end = LastSundayOf(Y, 10);
  } else if (date.month() <= 3) {
    // At latitude 0 and below the period spans New Year, so January to March belong to the one
    // begun last October.
    end = LastSundayOf(Y, 3);
    start = LastSundayOf(Y - 1, 10);
  } else {
    end = LastSundayOf(Y + 1, 3);
    start = LastSundayOf(Y, 10);
  }
  if (start <= date && date <= end) {
    r.gmt = static_cast<float>(static_cast<float>(gmt) + 1.0f);
    r.adjusted = true;
  }
  r.startsToday = (date == start);
  r.endsToday = (date == end);
  return r;
}

QString ShiftBackOneHour(const QString& text) {
  const int32_t h = WholeValue(text.left(2)) - 1;
  if (h < 0) return kEmptyTime;
  // The last three characters carry the colon and minutes over: "10:05" gives "09" and ":05".
  return LastTwo(QStringLiteral("0") + QString::number(h)) + text.right(3);
}
