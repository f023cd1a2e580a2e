/*
 * Searches log entries and counts how the fishing went under each value of a chosen factor. Select
 * narrows the entries by location, date and text; Compute asks ValuesOf for a trip's values, adds
 * the trip to those rows and turns the sums into means and shares; ToCsv and ToText print the
 * table. CrossTables sets three measures against the fishing action and words their Spearman
 * correlation. Code texts come from the shared gDescs. Times and dates that do not read become
 * empty values, which count as Not Set or leave the trip out.
 */
#include "Insight.h"

#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "store/cDescs.h"

namespace insight {

// ---- finding ----

QString Fold(const QString& text) {
  // Fast path: plain ASCII needs only lower case.
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  // For ASCII, lower case and case folding give the same result, so keys from this path compare
  // equal to keys from the slow one.
  if (ascii) return text.toLower();
  // Form KD splits an accented letter into its base and a combining mark, and the loop below drops
  // the mark: "Café" becomes "cafe". Both the typed words and the searched text go through here,
  // so either may carry the accent or not.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing) out.append(c);
  return out.toCaseFolded();
}

QString SearchText(const LogEntry& e, const QString& locationName) {
  const QString moon = MoonPhaseName(e);
  const QStringList parts = {
      e.StartDate, e.EndDate, e.StartTime, e.EndTime, locationName,
      gDescs.TideStartDesc(e.TideStart), gDescs.TideEndDesc(e.TideEnd), e.HighTide, e.HighTideHt, e.LowTide,
      e.LowTideHt, e.SunRise, e.SunSet, e.MoonRise, e.MoonSet, moon,
      gDescs.PredictionDesc(e.Prediction), e.AirTemp, e.WaterTemp, gDescs.WindDirDesc(e.WindDir),
      gDescs.WindStrengthDesc(e.WindStrength), gDescs.WeatherDesc(e.Weather),
      gDescs.WaterClarityDesc(e.WaterClarity), e.TargetSpecies, e.BaitUsed, e.Method,
      gDescs.FishActionDesc(e.FishAction), e.FishCaught, gDescs.AirPressureDesc(e.AirPressure), e.Pressure,
      e.Obbos, e.Major1, e.Major2, e.Minor1, e.Minor2};
  // Matcher splits its input at white space, so no search word holds a line break; joining with
  // one keeps a word from matching across the end of one field and the start of the next.
  return Fold(parts.join(QLatin1Char('\n')));
}

Matcher::Matcher(const QString& typed) {
  // Typed text that is empty or all blanks leaves no words, and Matches then accepts any text.
  words_ = Fold(typed).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The words may occur in any order, in different fields and inside longer words. The text must
// already have been through Fold, as SearchText's result has, or capitals and accents would
// prevent a match.
bool Matcher::Matches(const QString& foldedText) const {
  for (const QString& w : words_)
    if (!foldedText.contains(w)) return false;
  return true;
}

namespace {
// Read by hand: Qt's format parsing costs more than the rest of a factor's counting.
int Digits(QStringView t, qsizetype from, qsizetype n) {
  // The caller must have checked that the range lies inside the text. Valid results are never
  // negative, so -1 is free to mean a character that is not a digit; the calls here read at most
  // four digits, far from overflow.
  int v = 0;
  for (qsizetype i = from; i < from + n; ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}
QDate ReadDate(const QString& text) {  // yyyy-mm-dd
  const QStringView t = QStringView(text).trimmed();
  if (t.size() != 10 || t[4] != u'-' || t[7] != u'-') return {};
  const int y = Digits(t, 0, 4), m = Digits(t, 5, 2), d = Digits(t, 8, 2);
  if (y < 0 || m < 0 || d < 0) return {};
  return QDate(y, m, d);  // invalid when the day or month is out of range
}
std::optional<int> ReadMinutes(const QString& text) {  // h:mm or hh:mm
  const QStringView t = QStringView(text).trimmed();
  const qsizetype colon = t.indexOf(u':');
  // The colon's place fixes the hour at one or two digits, and the size demands exactly two for
  // the minutes. "7:05" has its colon at 1 and size 4, giving 7 * 60 + 5 = 425; "7:5" is refused.
  if (colon < 1 || colon > 2 || t.size() != colon + 3) return std::nullopt;
  const int h = Digits(t, 0, colon), m = Digits(t, colon + 1, 2);
  if (h < 0 || m < 0 || h > 23 || m > 59) return std::nullopt;
  return h * 60 + m;
}
}  // namespace

bool InDateRange(const LogEntry& e, const QDate& from, const QDate& to) {
  // Without limits an entry whose date does not read is kept; as soon as one limit is set it is
  // left out. Both limits are inclusive, and an invalid limit leaves its side open.
  if (!from.isValid() && !to.isValid()) return true;
  const QDate d = ReadDate(e.StartDate);
  if (!d.isValid()) return false;
  return (!from.isValid() || d >= from) && (!to.isValid() || d <= to);
}

// ---- statistics ----

const QVector<FactorDef>& Factors() {
  static const QVector<FactorDef> kFactors = {
      {Factor::MoonPhase, "moon", "Moon phase"},
      {Factor::Prediction, "prediction", "Solunar prediction"},
      {Factor::MajorPeriod, "major", "Fished in a major period"},
      {Factor::MinorPeriod, "minor", "Fished in a minor period"},
      {Factor::TideStart, "tide-start", "Tide at start"},
      {Factor::TideEnd, "tide-end", "Tide at end"},
      {Factor::StartTime, "start-time", "Start time"},
      {Factor::Month, "month", "Month"},
      {Factor::Season, "season", "Season"},
      {Factor::Weather, "weather", "Weather"},
      {Factor::WindStrength, "wind", "Wind strength"},
      {Factor::WindDir, "wind-direction", "Wind direction"},
      {Factor::WaterClarity, "water", "Water clarity"},
      {Factor::AirPressure, "pressure", "Air pressure"},
      {Factor::Location, "location", "Location"},
      {Factor::Species, "species", "Species caught"},
      {Factor::Bait, "bait", "Bait used"},
      {Factor::Method, "method", "Method"},
  };
  return kFactors;
}

std::optional<Factor> FactorById(const QString& id) {
  // The comparison is exact, including case, so an id must be given as it stands in the Factors
  // table.
  for (const FactorDef& d : Factors())
    if (id == QLatin1String(d.id)) return d.factor;
  return std::nullopt;
}

QString FactorTitle(Factor f) {
  for (const FactorDef& d : Factors())
    if (d.factor == f) return QString::fromLatin1(d.title);
  return {};
}

Places PlacesOf(const QVector<Location>& locations) {
  Places p;
  for (const Location& l : locations) {
    bool ok = false;
    const double lat = l.LocLatt.trimmed().toDouble(&ok);
    // A latitude that is not a number or lies beyond 90 degrees is kept as empty. The place still
    // serves the Location factor by its name, but Season cannot tell its hemisphere and gives Not
    // Set. A repeated LocNo keeps the last location.
    p.insert(l.LocNo, Place{l.LocName, ok && std::abs(lat) <= 90 ? std::optional<double>(lat) : std::nullopt});
  }
  return p;
}

namespace {

const char* const kMoonNames[] = {"New", "Waxing crescent", "First quarter", "Waxing gibbous",
                                  "Full", "Waning gibbous", "Last quarter", "Waning crescent"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};
const char* const kSeasons[] = {"Spring", "Summer", "Autumn", "Winter"};

// A code's text when the code is in its table; the tables' own "Not Set" otherwise.
using Desc = QString (cDescs::*)(const QString&) const;
// Tries codes 0 to 9 and stops at the first without a text, so a table's codes must run from 0
// without gaps. A text's position in the list is then its code, which CrossTables relies on when
// it uses the prediction and action codes as indexes.
QStringList CodeTexts(Desc desc) {
  QStringList t;
  for (int c = 0; c < 10; ++c) {
    const QString d = (gDescs.*desc)(QString::number(c));
    if (d == QLatin1String(kNotSet)) break;
    t << d;
  }
  return t;
}

// A null result marks a factor without a code table. ValuesOf calls through this pointer unchecked
// in its default branch, so a new factor needs either its own case there or an entry both here and
// in CodeOf.
Desc DescOf(Factor f) {
  switch (f) {
    case Factor::Prediction: return &cDescs::PredictionDesc;
    case Factor::TideStart: return &cDescs::TideStartDesc;
    case Factor::TideEnd: return &cDescs::TideEndDesc;
    case Factor::Weather: return &cDescs::WeatherDesc;
    case Factor::WindStrength: return &cDescs::WindStrengthDesc;
    case Factor::WindDir: return &cDescs::WindDirDesc;
    case Factor::WaterClarity: return &cDescs::WaterClarityDesc;
    case Factor::AirPressure: return &cDescs::AirPressureDesc;
    default: return nullptr;
  }
}

// Must cover the same factors as DescOf. The default only gives the reference something to refer
// to; ValuesOf comes here with coded factors alone. The result points into the entry and must not
// outlive it.
const QString& CodeOf(Factor f, const LogEntry& e) {
  switch (f) {
    case Factor::Prediction: return e.Prediction;
    case Factor::TideStart: return e.TideStart;
    case Factor::TideEnd: return e.TideEnd;
    case Factor::Weather: return e.Weather;
    case Factor::WindStrength: return e.WindStrength;
    case Factor::WindDir: return e.WindDir;
    case Factor::WaterClarity: return e.WaterClarity;
    case Factor::AirPressure: return e.AirPressure;
    default: return e.NemboNo;
  }
}

// The fishing action 0..3, when it is a code of its table.
std::optional<int> Action(const LogEntry& e) {
  if (e.FishAction.size() == 1 && e.FishAction[0] >= QLatin1Char('0') && e.FishAction[0] <= QLatin1Char('3'))
    return e.FishAction[0].unicode() - '0';
  return std::nullopt;
}
// Limited to 0..3 because CrossTables uses the code as a row index without a further check.
std::optional<int> PredictionCode(const LogEntry& e) {
  if (e.Prediction.size() == 1 && e.Prediction[0] >= QLatin1Char('0') && e.Prediction[0] <= QLatin1Char('3'))
    return e.Prediction[0].unicode() - '0';
  return std::nullopt;
}

// Whether the trip overlapped one of the day's periods, each reaching halfWidth minutes
// either side of its time; empty when the trip's times or every period time do not read.
std::optional<bool> Overlaps(const LogEntry& e, const QString& p1, const QString& p2, int halfWidth) {
  const QDate startDay = ReadDate(e.StartDate);
  const std::optional<int> start = ReadMinutes(e.StartTime), end = ReadMinutes(e.EndTime);
  if (!startDay.isValid() || !start || !end) return std::nullopt;
  QDate endDay = ReadDate(e.EndDate);
  if (!endDay.isValid()) endDay = startDay;
  // Both ends are minutes from midnight of the start day. A trip from 22:00 to 02:00 with the same
  // date at both ends gives from = 1320 and to = 120, and the next line moves to on to 1560.
  qint64 from = *start, to = startDay.daysTo(endDay) * 1440 + *end;
  if (to < from) to += 1440;  // ended after midnight though the end date was not moved on
  if (to - from > 7 * 1440) return std::nullopt;  // a date typed wrong, not a trip
  bool any = false;
  for (const QString& p : {p1, p2}) {
    const std::optional<int> t = ReadMinutes(p);
    if (!t) continue;
    any = true;
    // The same period on the following days of a trip that runs past midnight.
    for (qint64 day = 0; day * 1440 <= to; ++day) {
      const qint64 centre = *t + day * 1440;
      // Touching counts as overlapping. A period at 06:30 with a half width of 60 spans minutes
      // 330 to 450, so a trip that starts at 07:30, minute 450, is still in it.
      if (centre + halfWidth >= from && centre - halfWidth <= to) return true;
    }
  }
  if (!any) return std::nullopt;
  return false;
}

QStringList Lines(const QString& text) {
  QStringList out;
  QStringList seen;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (t.isEmpty()) continue;
    // Lines are compared folded but returned as typed, so "Cod", " cod " and "Bass" give "Cod" and
    // "Bass": the first spelling stays.
    const QString key = Fold(t);
    if (seen.contains(key)) continue;  // a trip counts once under each of its lines
    seen << key;
    out << t;
  }
  return out;
}

bool IsLineFactor(Factor f) { return f == Factor::Species || f == Factor::Bait || f == Factor::Method; }

// The values a factor has, in its own order; empty for the open-ended factors.
QStringList FixedValues(Factor f) {
  // Compute looks up ValuesOf's results among these labels by exact text. A label spelled
  // differently in the two places would leave a row of zeros here and add a second row at the end.
  switch (f) {
    case Factor::MoonPhase: {
      QStringList v;
      for (const char* n : kMoonNames) v << QString::fromLatin1(n);
      return v;
    }
    case Factor::MajorPeriod:
    case Factor::MinorPeriod: return {QStringLiteral("Yes"), QStringLiteral("No")};
    case Factor::StartTime: {
      QStringList v;
      // The format must stay the same as in ValuesOf, which builds its start time label
      // separately.
      for (int h = 0; h < 24; h += 2) v << QStringLiteral("%1:00-%2:59").arg(h, 2, 10, QLatin1Char('0')).arg(h + 1, 2, 10, QLatin1Char('0'));
      return v;
    }
    case Factor::Month: {
      QStringList v;
      for (const char* n : kMonths) v << QString::fromLatin1(n);
      return v;
    }
    case Factor::Season: {
      QStringList v;
      for (const char* n : kSeasons) v << QString::fromLatin1(n);
      return v;
    }
    default:
      if (const Desc d = DescOf(f)) return CodeTexts(d);
      return {};
  }
}

}  // namespace

QString MoonPhaseName(const LogEntry& e) {
  const std::optional<LogEntry::Phase> p = e.moonPhase();
  if (!p) return {};
  const int n = p->percent;
  if (n <= 3) return QString::fromLatin1(kMoonNames[0]);
  if (n >= 97) return QString::fromLatin1(kMoonNames[4]);
  // Waxing phases take names 1 to 3 and waning ones run back from 7 to 5, so 8 - step mirrors the
  // place. At 40 % lit, step is 2: First quarter when waxing, entry 6, Last quarter, when waning.
  // New and Full were settled above without regard to the direction.
  const int step = n <= 30 ? 1 : n <= 69 ? 2 : 3;
  return QString::fromLatin1(kMoonNames[p->waxing ? step : 8 - step]);
}

QString MoonPhaseHelp() {
  // The percentages repeat the limits in MoonPhaseName and must change with them. The lit part at
  // an angle is (1 - cos angle) / 2: 22.5 degrees gives 3.8 %, hence New up to 3 and crescent from
  // 4; the other edges give 30.9, 69.1 and 96.2 %.
  return QStringLiteral(
      "Moon phases by the part of the disc lit, as each entry stores it: New 0-3 %, crescent 4-30 %, "
      "quarter 31-69 %, gibbous 70-96 %, Full 97-100 %; waxing or waning by the entry's Waxing mark. "
      "The edges are where the Moon is 22.5, 67.5, 112.5 and 157.5 degrees from the Sun.");
}

// Returns at least one value for any entry, with Not Set standing in for missing or unreadable
// data, so that Compute counts each trip somewhere.
QStringList ValuesOf(Factor f, const LogEntry& e, const Places& places) {
  const QString notSet = QString::fromLatin1(kNotSet);
  QString v;
  switch (f) {
    case Factor::MoonPhase: v = MoonPhaseName(e); break;
    case Factor::MajorPeriod:
    case Factor::MinorPeriod: {
      const bool major = f == Factor::MajorPeriod;
      // The half width of 60 for major periods is also used by CrossTables; changing one alone
      // would make the two outputs disagree about the same trip.
      const std::optional<bool> o = major ? Overlaps(e, e.Major1, e.Major2, 60) : Overlaps(e, e.Minor1, e.Minor2, 30);
      if (o) v = *o ? QStringLiteral("Yes") : QStringLiteral("No");
      break;
    }
    case Factor::StartTime:
      if (const std::optional<int> m = ReadMinutes(e.StartTime)) {
        // Integer division picks the two-hour block: 13:45 is minute 825, 825 / 120 is 6, and 6 *
        // 2 gives the block 12:00-13:59.
        const int h = *m / 120 * 2;
        v = QStringLiteral("%1:00-%2:59").arg(h, 2, 10, QLatin1Char('0')).arg(h + 1, 2, 10, QLatin1Char('0'));
      }
      break;
    case Factor::Month:
      if (const QDate d = ReadDate(e.StartDate); d.isValid()) v = QString::fromLatin1(kMonths[d.month() - 1]);
      break;
    case Factor::Season: {
      const QDate d = ReadDate(e.StartDate);
      const auto place = places.constFind(e.LocNo);
      if (d.isValid() && place != places.constEnd() && place->latitude) {
        // The remainder turns December into 0 so that it groups with January and February. July
        // gives 7 / 3 = 2, which is Summer through kNorth and Winter through kSouth. A latitude of
        // exactly 0 counts as northern.
        int s = (d.month() % 12) / 3;  // 0 Dec-Feb, 1 Mar-May, 2 Jun-Aug, 3 Sep-Nov
        const bool south = *place->latitude < 0;
        // Northern: winter, spring, summer, autumn; southern: summer, autumn, winter, spring.
        static const int kNorth[] = {3, 0, 1, 2}, kSouth[] = {1, 2, 3, 0};
        v = QString::fromLatin1(kSeasons[south ? kSouth[s] : kNorth[s]]);
      }
      break;
    }
    case Factor::Location:
      if (const auto place = places.constFind(e.LocNo); place != places.constEnd() && !place->name.trimmed().isEmpty())
        v = place->name;
      break;
    case Factor::Species:
    case Factor::Bait:
    case Factor::Method: {
      // These factors can give several values for one trip, which then counts once in each of
      // those rows. The rows' trips may therefore add up to more than the table's total.
      const QStringList l = Lines(f == Factor::Species ? e.FishCaught : f == Factor::Bait ? e.BaitUsed : e.Method);
      return l.isEmpty() ? QStringList{notSet} : l;
    }
    default: v = (gDescs.*DescOf(f))(CodeOf(f, e)); break;
  }
  return {v.isEmpty() ? notSet : v};
}

FactorTable Compute(Factor f, const QVector<LogEntry>& entries, const Places& places) {
  FactorTable t;
  t.factor = f;
  t.trips = int(entries.size());
  const QString notSet = QString::fromLatin1(kNotSet);
  // trips counts all entries under a value, rated only those with a fishing action. Four trips
  // with actions 1, 2, 3 and none give a mean of 6 / 3 = 2 and a good share of 2 / 3; the unrated
  // trip lowers neither.
  struct Sums {
    int trips = 0, rated = 0, good = 0, actionSum = 0;
  };
  QVector<Sums> sums;
  // Starting from the fixed values keeps their own order and shows those without trips as rows of
  // zeros; an open-ended factor starts empty and gains its rows from the entries.
  QStringList labels = FixedValues(f);
  QHash<QString, int> index;  // folded value -> position
  for (int i = 0; i < labels.size(); ++i) index.insert(labels[i], i);
  sums.resize(labels.size());
  // Free text is grouped by its folded form, so "cod" and "Cod" from different trips share a row,
  // labelled with the first spelling met. Fixed labels are indexed unfolded and must be looked up
  // that way, and Not Set keeps its exact key for the search further down.
  const bool fold = IsLineFactor(f) || f == Factor::Location;
  for (const LogEntry& e : entries) {
    const std::optional<int> action = Action(e);
    for (const QString& v : ValuesOf(f, e, places)) {
      const QString key = fold && v != notSet ? Fold(v) : v;
      auto at = index.constFind(key);
      if (at == index.constEnd()) {
        // The new position is the size of labels before it grows. labels and sums must gain their
        // element together, since the index holds one position for both.
        at = index.insert(key, int(labels.size()));
        labels << v;
        sums.append(Sums{});
      }
      // Taken after the append above, which may move the array and would leave an earlier
      // reference dangling.
      Sums& s = sums[*at];
      ++s.trips;
      if (action) {
        ++s.rated;
        s.actionSum += *action;
        if (*action >= 2) ++s.good;
      }
    }
  }
  // Sorting positions rather than the rows themselves leaves labels, sums and the indexed
  // positions in step.
  QVector<int> order(labels.size());
  std::iota(order.begin(), order.end(), 0);
  if (fold)  // names and lines in alphabetical order
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Fold(labels[a]) < Fold(labels[b]); });
  // "Not Set" last, and only when something was counted there.
  const int notSetAt = index.value(notSet, -1);
  for (int i : order) {
    if (i == notSetAt) continue;
    const Sums& s = sums[i];
    if (s.trips == 0 && fold) continue;
    ValueRow r;
    r.value = labels[i];
    r.trips = s.trips;
    r.rated = s.rated;
    // Without a rated trip both figures keep their defaults, which avoids a division by zero; the
    // output functions print blanks for such a row.
    if (s.rated > 0) {
      r.meanAction = double(s.actionSum) / s.rated;
      r.goodShare = double(s.good) / s.rated;
    }
    t.rows.append(r);
  }
  if (notSetAt >= 0 && sums[notSetAt].trips > 0) {
    const Sums& s = sums[notSetAt];
    ValueRow r{notSet, s.trips, s.rated, s.rated ? double(s.actionSum) / s.rated : 0,
               s.rated ? double(s.good) / s.rated : 0};
    t.rows.append(r);
  }
  return t;
}

// Keeps the entries in their given order. An empty locNo means all locations, and an entry must
// pass all the filters that are set.
QVector<LogEntry> Select(const QVector<LogEntry>& entries, const Places& places, const Query& q) {
  const Matcher m(q.text);
  QVector<LogEntry> out;
  for (const LogEntry& e : entries) {
    if (!q.locNo.isEmpty() && e.LocNo != q.locNo) continue;
    if (!InDateRange(e, q.from, q.to)) continue;
    // The text test comes last because it builds and folds the whole entry's text. A location
    // missing from places is searched with an empty name, so the entry can still match on its
    // other fields.
    if (!m.IsEmpty()) {
      const auto place = places.constFind(e.LocNo);
      if (!m.Matches(SearchText(e, place == places.constEnd() ? QString() : place->name))) continue;
    }
    out << e;
  }
  return out;
}

// ---- does the prediction work? ----

namespace {
QVector<double> Ranks(const QVector<double>& v) {
  // order lists positions by rising value, and the ranks go back to the original positions. For 5,
  // 3, 5 the order is 1, 0, 2: the 3 gets rank 1, and the two 5s, at i = 1 and j = 2, share 3 / 2
  // + 1 = 2.5.
  QVector<int> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return v[a] < v[b]; });
  QVector<double> r(v.size());
  for (int i = 0; i < order.size();) {
    int j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    const double mean = (i + j) / 2.0 + 1;  // tied values share their mean rank
    for (int k = i; k <= j; ++k) r[order[k]] = mean;
    i = j + 1;
  }
  return r;
}
}  // namespace

Correlation Spearman(const QVector<double>& x, const QVector<double>& y) {
  Correlation c;
  c.trips = int(std::min(x.size(), y.size()));
  // Fewer than two pairs cannot show a trend, so the result goes back with its count but without
  // being marked as defined.
  if (c.trips < 2) return c;
  // The coefficient is the ordinary linear correlation taken over the ranks, which stays correct
  // with tied values. For x = 1, 2, 3 and y = 1, 3, 2 the sums are sxy = 1, sxx = 2 and syy = 2,
  // so rho is 0.5.
  const QVector<double> rx = Ranks(x.mid(0, c.trips)), ry = Ranks(y.mid(0, c.trips));
  const double mx = std::accumulate(rx.begin(), rx.end(), 0.0) / c.trips;
  const double my = std::accumulate(ry.begin(), ry.end(), 0.0) / c.trips;
  double sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < c.trips; ++i) {
    sxy += (rx[i] - mx) * (ry[i] - my);
    sxx += (rx[i] - mx) * (rx[i] - mx);
    syy += (ry[i] - my) * (ry[i] - my);
  }
  // When one measure is the same for all trips its ranks do not vary, and the division below would
  // be by zero.
  if (sxx <= 0 || syy <= 0) return c;
  c.rho = sxy / std::sqrt(sxx * syy);
  c.defined = true;
  return c;
}

namespace {
QString Strength(double rho) {
  // The sign is dropped here, and Sentence expresses it by its choice of wording. The limits
  // belong to the stronger class: exactly 0.3 is moderate and 0.5 is strong. An empty result means
  // no link.
  const double a = std::abs(rho);
  if (a < 0.1) return {};
  return a < 0.3 ? QStringLiteral("a weak") : a < 0.5 ? QStringLiteral("a moderate") : QStringLiteral("a strong");
}

// better: how the first measure reads when it rises ("better predictions").
// what: the data a trip needs ("a prediction"); subject: the measure ("the prediction").
QString Sentence(const Correlation& c, const QString& what, const QString& subject, const QString& rising,
                 const QString& falling) {
  const QString caution = QStringLiteral(" Small counts prove little.");
  if (c.trips == 0)
    return QStringLiteral("No trip has both %1 and a fishing action yet.").arg(what) + caution;
  // Zero trips are undefined too, so they had to be caught first to get their own message. A
  // single trip, or a measure that does not vary, ends here.
  if (!c.defined)
    return QStringLiteral("The %1 trips with %2 and a fishing action do not vary enough to compare.")
               .arg(c.trips).arg(what) + caution;
  // Rounded for display only; the strength is judged on the full value, so 0.096 prints as 0.10
  // and still counts as no link.
  const QString rho = QString::number(c.rho, 'f', 2);
  const QString strength = Strength(c.rho);
  if (strength.isEmpty())
    return QStringLiteral("Over %1 trips, %2 showed no link with the fishing action (Spearman %3).")
               .arg(c.trips).arg(subject, rho) + caution;
  return QStringLiteral("Over %1 trips, %2 link: %3 went with better fishing (Spearman %4).")
             .arg(c.trips).arg(strength, c.rho > 0 ? rising : falling, rho) + caution;
}

QStringList ActionLabels() { return CodeTexts(&cDescs::FishActionDesc); }
}  // namespace

QVector<CrossTable> CrossTables(const QVector<LogEntry>& entries) {
  QVector<CrossTable> out;
  const QStringList actions = ActionLabels();
  const auto make = [&](const QString& title, const QStringList& rows) {
    CrossTable t;
    t.title = title;
    t.rowLabels = rows;
    t.columnLabels = actions;
    // Rows are the measure and columns the action. Action and PredictionCode admit 0 to 3, so both
    // description tables must have texts for these four codes for the indexes to fit.
    t.counts = QVector<QVector<int>>(rows.size(), QVector<int>(actions.size(), 0));
    return t;
  };

  {
    CrossTable t = make(QStringLiteral("Solunar prediction"), CodeTexts(&cDescs::PredictionDesc));
    QVector<double> x, y;
    for (const LogEntry& e : entries) {
      const auto p = PredictionCode(e);
      const auto a = Action(e);
      // A trip enters the counts and the correlation together or not at all, which keeps x and y
      // paired and the table's total equal to the correlation's trips.
      if (!p || !a) continue;
      ++t.counts[*p][*a];
      x << *p;
      y << *a;
    }
    t.correlation = Spearman(x, y);
    t.sentence = Sentence(t.correlation, QStringLiteral("a prediction"), QStringLiteral("the prediction"),
                          QStringLiteral("better predictions"),
                          QStringLiteral("poorer predictions"));
    out << t;
  }
  {
    // 0 at full and new moon, 50 at the quarters.
    CrossTable t = make(QStringLiteral("Moon: distance from full or new"),
                        {QStringLiteral("0-10 %"), QStringLiteral("11-20 %"), QStringLiteral("21-30 %"),
                         QStringLiteral("31-40 %"), QStringLiteral("41-50 %")});
    QVector<double> x, y;
    for (const LogEntry& e : entries) {
      const auto p = e.moonPhase();
      const auto a = Action(e);
      if (!p || !a) continue;
      // Folds the lit percentage at the half: 80 % becomes 20, and (20 - 1) / 10 = 1 puts it in
      // the row 11-20 %. A distance of 0 gives -1 / 10, which truncates to 0, and 50 gives 4, the
      // last row.
      const int d = std::min(p->percent, 100 - p->percent);
      ++t.counts[std::clamp((d - 1) / 10, 0, 4)][*a];
      x << d;
      y << *a;
    }
    t.correlation = Spearman(x, y);
    // The distance rises towards the quarters, so a positive correlation speaks for them and a
    // negative one for full and new moon.
    t.sentence = Sentence(t.correlation, QStringLiteral("a moon phase"), QStringLiteral("the moon's distance from full or new"),
                          QStringLiteral("days nearer the quarters"),
                          QStringLiteral("days nearer full and new moon"));
    out << t;
  }
  {
    CrossTable t = make(QStringLiteral("Fished in a major period"), {QStringLiteral("Yes"), QStringLiteral("No")});
    QVector<double> x, y;
    for (const LogEntry& e : entries) {
      const auto o = Overlaps(e, e.Major1, e.Major2, 60);
      const auto a = Action(e);
      if (!o || !a) continue;
      // Yes is the first row but the higher value in x. This way a positive correlation means
      // better fishing inside a major period, as the rising wording below says.
      ++t.counts[*o ? 0 : 1][*a];
      x << (*o ? 1 : 0);
      y << *a;
    }
    t.correlation = Spearman(x, y);
    t.sentence = Sentence(t.correlation, QStringLiteral("start and end times and a major period"),
                          QStringLiteral("fishing in a major period"), QStringLiteral("fishing in a major period"),
                          QStringLiteral("fishing outside the major periods"));
    out << t;
  }
  return out;
}

// ---- output ----

QString MeanText(const ValueRow& r) { return r.rated ? QString::number(r.meanAction, 'f', 2) : QString(); }
// Blank when no trip was rated, so that missing ratings are not read as a share of 0. Two good
// trips out of three print as 66.7.
QString ShareText(const ValueRow& r) { return r.rated ? QString::number(r.goodShare * 100, 'f', 1) : QString(); }

QString NothingYet() { return QStringLiteral("There is nothing to count yet: no trips are in view."); }

namespace {
QString CsvField(const QString& s) {
  // A comma, quote or line break would end the field early, so such a text is quoted and its own
  // quotes doubled: 6" lure, red becomes "6"" lure, red".
  if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))) return s;
  return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
QString Note(const ValueRow& r) { return r.tooFew() ? QStringLiteral("too few to judge") : QString(); }
}  // namespace

QString ToCsv(const FactorTable& t) {
  // Unlike ToText, this writes the heading even for a table without trips, followed by whatever
  // rows it has. The order of the names must match the fields joined in the loop.
  QString out = CsvField(FactorTitle(t.factor)) + QStringLiteral(",Trips,Mean action,Good or Hot! %,Note\n");
  for (const ValueRow& r : t.rows)
    out += CsvField(r.value) + QLatin1Char(',') + QString::number(r.trips) + QLatin1Char(',') + MeanText(r) +
           QLatin1Char(',') + ShareText(r) + QLatin1Char(',') + Note(r) + QLatin1Char('\n');
  return out;
}

QString ToText(const FactorTable& t) {
  // The table's trip count is tested, not its rows, because a factor with fixed values has rows of
  // zeros even when nothing was counted.
  if (t.trips == 0) return NothingYet() + QLatin1Char('\n');
  QStringList head = {FactorTitle(t.factor), QStringLiteral("Trips"), QStringLiteral("Mean action"),
                      QStringLiteral("Good or Hot! %"), QStringLiteral("Note")};
  QVector<QStringList> rows = {head};
  for (const ValueRow& r : t.rows) rows << QStringList{r.value, QString::number(r.trips), MeanText(r), ShareText(r), Note(r)};
  // The heading is among the rows measured, so a column is at least as wide as its title.
  QVector<int> width(head.size(), 0);
  for (const QStringList& r : rows)
    for (int c = 0; c < r.size(); ++c) width[c] = std::max(width[c], int(r[c].size()));
  QString out;
  for (const QStringList& r : rows) {
    QString line;
    for (int c = 0; c < r.size(); ++c) {
      // Columns 1 to 3 are the trips, mean and share, set to the right so their digits line up;
      // the value and the note are set to the left. A column added to head shifts these limits.
      const bool number = c >= 1 && c <= 3;
      const QString cell = number ? r[c].rightJustified(width[c]) : r[c].leftJustified(width[c]);
      line += (c ? QStringLiteral("  ") : QString()) + cell;
    }
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    out += line + QLatin1Char('\n');
  }
  return out;
}

}  // namespace insight
