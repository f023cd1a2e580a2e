/*
 * Turns the one-digit codes of an entry record into display texts and lists the entry field names
 * by position. A description method hands its code and its own table to Lookup, which uses the
 * digit as an index; the moon phase is parsed as a signed number instead. ForField leads from a
 * field name to the matching method, for callers that know a field only by name. Nothing here
 * keeps state, and an unreadable code gives "Not Set" rather than an error.
 */
#include "store/cDescs.h"

#include <cstdlib>

#include "store/EntryLayout.h"
#include "common/mMain.h"

cDescs gDescs;

namespace entry {
// A name's index is the field's position in the record, so the order must match the entry::k...
// positions. A name too few still compiles and leaves a null pointer at the end.
const char* const kFieldNames[kFieldCount] = {
    "NemboNo",  "StartDate",    "EndDate",      "StartTime",     "EndTime",    "LocNo",
    "TideStart", "TideEnd",     "HighTide",     "HighTideHt",    "LowTide",    "LowTideHt",
    "SunRise",  "SunSet",       "MoonRise",     "MoonSet",       "MoonPhase",  "Prediction",
    "AirTemp",  "WaterTemp",    "WindDir",      "WindStrength",  "Weather",    "WaterClarity",
    "TargetSpecies", "BaitUsed", "Method",      "FishAction",    "FishCaught", "AirPressure",
    "Pressure", "Obbos",        "Major1",       "Major2",        "Minor1",     "Minor2",
    "Picture"};
}

namespace {
// Every table has fewer than ten codes, so a code is exactly one digit.
template <size_t N>
QString Lookup(const QString& code, const char* const (&texts)[N]) {
  static_assert(N <= 10);
  if (code.size() == 1) {
    // With kTide, "2" gives index 2, "Bottom"; "7" is past its four texts and a letter falls
    // outside the range, so both end as "Not Set".
    const int i = code[0].unicode() - '0';
    if (i >= 0 && i < static_cast<int>(N)) return QString::fromLatin1(texts[i]);
  }
  return QStringLiteral("Not Set");
}

// In these tables the index is the stored code: moving or inserting a text changes the meaning of
// records already saved.
const char* const kTide[] = {"Top", "Run Out", "Bottom", "Run In"};
const char* const kAction[] = {"Slow", "Fair", "Good", "Hot!"};
const char* const kPrediction[] = {"Poor", "Fair", "Good", "Best"};
const char* const kWeather[] = {"Stormy", "Rainy", "Showery", "Overcast", "Cloudy", "Few Clouds", "Clear"};
const char* const kClarity[] = {"Clear", "Cloudy", "Muddy"};
const char* const kWindStrength[] = {"Calm", "Light", "Moderate", "Strong"};
const char* const kWindDir[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
const char* const kPressure[] = {"Rising", "Falling"};
}  // namespace

QString cDescs::TideStartDesc(const QString& c) const { return Lookup(c, kTide); }
QString cDescs::TideEndDesc(const QString& c) const { return Lookup(c, kTide); }
QString cDescs::FishActionDesc(const QString& c) const { return Lookup(c, kAction); }
QString cDescs::PredictionDesc(const QString& c) const { return Lookup(c, kPrediction); }
QString cDescs::WeatherDesc(const QString& c) const { return Lookup(c, kWeather); }
QString cDescs::WaterClarityDesc(const QString& c) const { return Lookup(c, kClarity); }
QString cDescs::WindStrengthDesc(const QString& c) const { return Lookup(c, kWindStrength); }
QString cDescs::WindDirDesc(const QString& c) const { return Lookup(c, kWindDir); }
QString cDescs::AirPressureDesc(const QString& c) const { return Lookup(c, kPressure); }

QString cDescs::MoonPhaseDesc(const QString& value) const {
  if (value.isEmpty()) return QStringLiteral("Not Set");
  // The sign is read from the text because llabs drops it below: "-7" becomes "Waning, 07%" and
  // "0" becomes "Waxing, 00%".
  const QString prefix = value.startsWith(QLatin1Char('-')) ? QStringLiteral("Waning, ") : QStringLiteral("Waxing, ");
  long long n = 0;
  try {
    n = std::llabs(ToInt32(value));  // a number too large to read shows as not set, like text
  } catch (...) {
    return QStringLiteral("Not Set");
  }
  return prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + QLatin1Char('%');
}

// The result is a member pointer, called as (gDescs.*fn)(code). Plain fields such as "StartDate"
// give nullptr, so test it before calling.
cDescs::DescFn cDescs::ForField(const QString& f) {
  struct Entry {
    const char* name;
    DescFn fn;
  };
  static const Entry kTable[] = {
      {"TideStart", &cDescs::TideStartDesc},       {"TideEnd", &cDescs::TideEndDesc},
      {"FishAction", &cDescs::FishActionDesc},     {"Prediction", &cDescs::PredictionDesc},
      {"Weather", &cDescs::WeatherDesc},           {"WaterClarity", &cDescs::WaterClarityDesc},
      {"WindStrength", &cDescs::WindStrengthDesc}, {"WindDir", &cDescs::WindDirDesc},
      {"AirPressure", &cDescs::AirPressureDesc},   {"MoonPhase", &cDescs::MoonPhaseDesc},
  };
  for (const auto& e : kTable)
    if (f == QLatin1String(e.name)) return e.fn;
  return nullptr;
}
