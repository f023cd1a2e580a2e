#pragma once
// Shared helpers: file tests, number reading, the "~CL~"
// line-break encoding and the sort of the report rows.
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Paths.h"
#include "mErrors.h"

// Trims the caller's name in place; true when it names an existing ordinary, non-hidden
// file. A name with wildcards is true when any such file of its folder matches.
bool FileExist(QString& name);
bool FileExist(const QString& name);

// The value as a whole number, or -1 for empty, unreadable or out-of-range text.
int16_t EmptyToNegative(const QString& value);
// False for a missing value; otherwise whether it is a number unequal to 0. A text that
// is not a number is reported (mMain.NullToFalse) and gives false.
bool NullToFalse(const std::optional<QString>& value);

QString& CLToCrLf(QString& text);
QString& CrLfToCL(QString& text);
QString CLToCrLf(const QString& text);
QString CrLfToCL(const QString& text);
// Text boxes show "\n"; the stored form is "~CL~" for each "\r\n".
QString BoxToStored(const QString& box);
QString StoredToBox(const QString& stored);

// True when a must come after b: code order, case-sensitive.
bool CompMe(const QString& a, const QString& b, bool descending);
// Sorts rows in place on the text keyOf gives for each, with CompMe; a failure is
// reported and leaves them partly sorted.
template <class T, class KeyOf>
void ShellSort(std::vector<T>& rows, KeyOf keyOf, bool descending) {
  Trap("mMain", "ShellSort", [&] {
    const int last = static_cast<int>(rows.size()) - 1;
    if (last < 1) return;
    int g = 3 * (last - 1);
    bool finalPass = false;
    for (;;) {
      g = (g + 1) / 3;
      const int from = g + 1;
      for (int i = from; i <= last; ++i) {
        T aside = std::move(rows[static_cast<size_t>(i)]);
        int j = i;
        if (g == 0) {
          g = 1;
          finalPass = true;
        }
        for (;;) {
          if (CompMe(keyOf(rows[static_cast<size_t>(j - g)]), keyOf(aside), descending)) {
            rows[static_cast<size_t>(j)] = std::move(rows[static_cast<size_t>(j - g)]);
            j -= g;
            if (!(j > g)) break;
          } else {
            break;
          }
        }
        rows[static_cast<size_t>(j)] = std::move(aside);
      }
      if (g == 0 || finalPass) break;
    }
  });
}

// Number reading of stored texts. Throw RunError TypeMismatch or Overflow.
double ToNumber(const QString& text);                // surrounding spaces allowed
int16_t ToInt16(const QString& text);                // rounds half to even
int32_t ToInt32(const QString& text);                // rounds half to even
// Rounds half to even, as the stored-number conversions do.
double RoundHalfEven(double x);
