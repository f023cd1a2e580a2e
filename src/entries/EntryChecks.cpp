/*
 * Turns what a user types in a date or time box into one fixed spelling, or refuses it. Dates go
 * through ReadDate, which tries both separators and, for each, year first and then the regional
 * order, until Build yields a real calendar date. Times are split and rounded on a path of their
 * own, and the caller's text is overwritten only after a reading has succeeded.
 */
#include "EntryChecks.h"

#include <QLocale>
#include <QStringList>

#include "common/mErrors.h"
#include "common/mMain.h"

// Keeps the first occurrence of d, M and y in the short format, so "dd/MM/yyyy" gives "dMy" and
// "M/d/yy" gives "Mdy".
QString RegionalDateOrder() {
  const QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
  QString order;
  for (const QChar c : f) {
    const QChar k = c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y') ? c : QChar();
    if (!k.isNull() && !order.contains(k)) order += k;
  }
  // A format without all three parts (unusual locales) falls back to day, month, year.
  if (order.size() != 3) order = QStringLiteral("dMy");
  return order;
}

bool AllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The length of the text decides, not the value: "07" gives 2007 and "85" gives 1985, but "0085"
// stays 85.
int FullYear(const QString& y) {
  const int v = y.toInt();
  if (y.size() == 2) return v < 30 ? 2000 + v : 1900 + v;
  return v;
}

namespace {

std::optional<QDate> Build(const QString& y, const QString& m, const QString& d, bool twoDigitYear) {
  if (!(y.size() == 4 || (twoDigitYear && y.size() == 2))) return std::nullopt;
  if (m.size() > 2 || d.size() > 2) return std::nullopt;
  const QDate date(FullYear(y), m.toInt(), d.toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<QDate> ReadDate(const QString& input) {
  const QString text = input.trimmed();
  for (const QChar sep : {QLatin1Char('-'), QLatin1Char('.')}) {
    const QStringList p = text.split(sep);
    if (p.size() != 3 || !AllDigits(p[0]) || !AllDigits(p[1]) || !AllDigits(p[2])) continue;
    // Year first needs four digits: 2024-03-05 is settled here, while 05-03-24 goes on to the
    // regional order.
    if (auto d = Build(p[0], p[1], p[2], false)) return d;
    const QString order = RegionalDateOrder();
    const QString& y = p[order.indexOf(QLatin1Char('y'))];
    const QString& m = p[order.indexOf(QLatin1Char('M'))];
    const QString& d = p[order.indexOf(QLatin1Char('d'))];
    if (auto r = Build(y, m, d, true)) return r;
  }
  return std::nullopt;
}

QString DateText(const QDate& d) {
  return QStringLiteral("%1-%2-%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

bool CheckDateFormat(QString& text) {
  const auto d = ReadDate(text);
  if (!d) return false;
  text = DateText(*d);
  return true;
}

bool CheckTimeFormat(QString& text) {
  if (text.isEmpty() || text == QLatin1String(":") || text == QLatin1String("never") ||
      text == QLatin1String("sets") || text == QLatin1String("rises"))
    return true;
  bool ok = false;
  Trap("fEntry", "CheckTimeFormat", [&] {
    const int p = text.indexOf(QLatin1Char(':'));
    // Without a colon the text must have four characters: 0630 splits into 06 and 30, and 630 is
    // refused.
    if (p < 0 && text.size() != 4) return;
    const QString hourPart = p < 0 ? text.left(2) : text.left(p);
    const QString minutePart = p < 0 ? text.mid(2, 2) : text.mid(p + 1);
    // Rounding comes before the range check, so a minute part of 59.6 becomes 60 and is refused.
    const double hour = RoundHalfEven(ToNumber(hourPart));
    const double minute = RoundHalfEven(ToNumber(minutePart));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    text = QStringLiteral("%1:%2")
               .arg(static_cast<int>(hour), 2, 10, QLatin1Char('0'))
               .arg(static_cast<int>(minute), 2, 10, QLatin1Char('0'));
    ok = true;
  });
  return ok;
}
