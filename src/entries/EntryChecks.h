#pragma once
// The checks of the entry editor's date and time boxes. Both normalise the caller's
// text in place when it passes and leave it unchanged when it does not.
#include <QDate>
#include <QString>
#include <optional>

// Reads a date leniently: year-month-day with a four-digit year, or day, month and year
// in the user's regional order, "-" or "." between the parts. Writes it as yyyy-mm-dd.
bool CheckDateFormat(QString& text);
// True for a non-empty run of ASCII digits.
bool AllDigits(const QString& s);
// A year as written, with two-digit years in the usual desktop window: 30..99 is the
// 1900s, 00..29 the 2000s.
int FullYear(const QString& y);
// A date as the entry stores it: yyyy-mm-dd.
QString DateText(const QDate& d);
// The date a text stands for under the same reading, if any.
std::optional<QDate> ReadDate(const QString& text);
// The regional order of the day, month and year parts, as three letters of "dMy".
QString RegionalDateOrder();

// hh:mm (also h:m and four digits such as 0630), ":" and empty text, and the words the
// calculation writes; passing times are rewritten as hh:mm.
// A part that is not a number is a reported failure (fEntry.CheckTimeFormat) and false.
bool CheckTimeFormat(QString& text);
