/*
 * Tests file names, reads numbers from text, and converts line breaks between stored and displayed
 * form. Number reading goes through ToNumber, which throws RunError; the integer readers round and
 * range-check its result, while EmptyToNegative and NullToFalse turn a failure into a return
 * value.
 */
#include "mMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "mErrors.h"

namespace {
bool IsOrdinaryVisibleFile(const QFileInfo& fi) {
  return fi.exists() && fi.isFile() && !fi.fileName().startsWith(QLatin1Char('.'));
}
}  // namespace

bool FileExist(QString& name) {
  bool found = false;
  Ignore([&] {
    // Spaces only: a tab or line end is part of a Linux file name.
    qsizetype b = 0, e = name.size();
    while (b < e && name[b] == QLatin1Char(' ')) ++b;
    while (e > b && name[e - 1] == QLatin1Char(' ')) --e;
    // The trimmed name reaches the caller even when no file is found.
    name = name.mid(b, e - b);
    if (name.isEmpty()) return;
    const QFileInfo fi(name);
    const QString base = fi.fileName();
    // Only the last path component is matched as a pattern; wildcards in the folder part are taken
    // literally.
    if (base.contains(QLatin1Char('*')) || base.contains(QLatin1Char('?'))) {
      const QDir dir = fi.dir();
      // Names are case-sensitive here, so a pattern is too.
      const QStringList hits = dir.entryList({base}, QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive);
      for (const QString& h : hits)
        if (IsOrdinaryVisibleFile(QFileInfo(dir.filePath(h)))) found = true;
      return;
    }
    found = IsOrdinaryVisibleFile(fi);
  });
  return found;
}

bool FileExist(const QString& name) {
  QString copy = name;
  return FileExist(copy);
}

double RoundHalfEven(double x) { return std::nearbyint(x); }  // default mode rounds to even

double ToNumber(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  // Empty text leaves ok false, so it throws like any other non-number instead of reading as 0.
  const double v = t.isEmpty() ? 0.0 : t.toDouble(&ok);  // C locale: "." as decimal point
  if (!ok || !std::isfinite(v)) throw RunError(ErrNo::TypeMismatch, QStringLiteral("\"") + text + QStringLiteral("\""));
  return v;
}

int16_t ToInt16(const QString& text) {
  const double r = RoundHalfEven(ToNumber(text));
  // The range is tested after rounding: "32767.4" gives 32767, but "32767.5" rounds to 32768 and
  // overflows.
  if (r < -32768.0 || r > 32767.0) throw RunError(ErrNo::Overflow);
  return static_cast<int16_t>(r);
}

int32_t ToInt32(const QString& text) {
  const double r = RoundHalfEven(ToNumber(text));
  if (r < -2147483648.0 || r > 2147483647.0) throw RunError(ErrNo::Overflow);
  return static_cast<int32_t>(r);
}

int16_t EmptyToNegative(const QString& value) {
  if (value.isEmpty()) return -1;
  try {
    return ToInt16(value);
  } catch (...) {
    // Mismatch and overflow both end here, so callers cannot tell them from a stored "-1".
    return -1;
  }
}

bool NullToFalse(const std::optional<QString>& value) {
  if (!value) return false;
  bool result = false;
  // No rounding takes place, so "0.4" counts as true; a present but empty text is reported.
  Trap("mMain", "NullToFalse", [&] { result = ToNumber(*value) != 0.0; });
  return result;
}

QString& CLToCrLf(QString& text) {
  text.replace(QStringLiteral("~CL~"), QStringLiteral("\r\n"), Qt::CaseSensitive);
  return text;
}

QString& CrLfToCL(QString& text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("~CL~"), Qt::CaseSensitive);
  return text;
}

QString CLToCrLf(const QString& text) {
  QString t = text;
  return CLToCrLf(t);
}

QString CrLfToCL(const QString& text) {
  QString t = text;
  return CrLfToCL(t);
}

QString BoxToStored(const QString& box) {
  QString t = box;
  // CrLfToCL only recognises the pair, so "a\nb" first becomes "a\r\nb", then "a~CL~b".
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return CrLfToCL(t);
}

QString StoredToBox(const QString& stored) {
  QString t = CLToCrLf(stored);
  return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool CompMe(const QString& a, const QString& b, bool descending) {
  // QString::compare without a locale compares UTF-16 code units.
  const int c = QString::compare(a, b, Qt::CaseSensitive);
  // Equal texts give false in both directions, so ShellSort does not shift a row past its equal.
  return descending ? c < 0 : c > 0;
}
