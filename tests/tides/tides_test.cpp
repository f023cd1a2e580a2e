// Tide stations and predictions, checked against official annual predictions (tests/data/tides).
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <numeric>
#include <tcd.h>

#include "TestDir.h"
#include "common/mMain.h"
#include "store/Values.h"
#include "tides/TideCatalogue.h"
#include "tides/TideChoice.h"
#include "tides/TideEntry.h"
#include "tides/TidePredict.h"

using namespace tides;

namespace {

const QString kPearl = QStringLiteral("Fort Kamehameha, Bishop Point, Pearl Harbor, Oahu Island, Hawaii");
const QString kPortsmouth = QStringLiteral("Portsmouth, Portsmouth Harbor, New Hampshire");
const QString kThreemile = QStringLiteral("Threemile Cut entrance, Darien River, Georgia");

const TideCatalogue& FreeData() {
  static TideCatalogue* c = [] {
    auto* cat = new TideCatalogue;
    cat->load({QStringLiteral(NEMBO_TCD_FILE)});
    return cat;
  }();
  return *c;
}

TidePredictor Predictor(const QString& name) {
  const int i = FreeData().find(name);
  EXPECT_GE(i, 0) << name.toStdString();
  return TidePredictor(FreeData(), i);
}

struct Official {
  qint64 utc;
  qint64 alt;  // the other reading of a time in the hour repeated when daylight saving ends
  bool high;
  double feet;
  double cm;  // NaN where the table gives no height
  QDate date;
};

// One NOAA annual XML file; times are local standard or daylight time of the station's zone.
std::vector<Official> ReadOfficial(const QString& file, const char* zone) {
  pugi::xml_document doc;
  const QString path = QStringLiteral(NEMBO_TIDE_TABLES) + "/" + file;
  EXPECT_TRUE(doc.load_file(QFile::encodeName(path).constData())) << path.toStdString();
  const QTimeZone tz(zone);
  std::vector<Official> out;
  for (pugi::xml_node item : doc.child("datainfo").child("data").children("item")) {
    const QDate d = QDate::fromString(QString::fromLatin1(item.child_value("date")), "yyyy/MM/dd");
    const QTime t = QTime::fromString(QString::fromLatin1(item.child_value("time")), "hh:mm AP");
    const qint64 utc = QDateTime(d, t, tz).toSecsSinceEpoch();
    qint64 alt = utc;
    for (qint64 shift : {-3600, 3600}) {
      const QDateTime other = QDateTime::fromSecsSinceEpoch(utc + shift, tz);
      if (other.date() == d && other.time() == t) alt = utc + shift;
    }
    out.push_back({utc, alt, item.child_value("highlow")[0] == 'H', std::atof(item.child_value("predictions_in_ft")),
                   std::atof(item.child_value("predictions_in_cm")), d});
  }
  return out;
}

// High-water times only, as Unix seconds one a line.
std::vector<Official> ReadOfficialHighTimes(const QString& file) {
  QFile f(QStringLiteral(NEMBO_TIDE_TABLES) + "/" + file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  std::vector<Official> out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const qint64 utc = line.trimmed().toLongLong();
    out.push_back({utc, utc, true, NAN, NAN, QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).date()});
  }
  return out;
}

struct Agreement {
  int events = 0, matched = 0, extra = 0, timeMisses = 0;
  double maxMinutes = 0, meanMinutes = 0, medianMinutes = 0, maxCm = 0, maxSlope = 0;  // slope in feet per hour
};

std::ostream& operator<<(std::ostream& os, const Agreement& a) {
  return os << a.matched << " of " << a.events << " official events matched, " << a.extra << " extra; " << a.timeMisses
            << " more than 2 min off; time error mean " << a.meanMinutes << " min, median " << a.medianMinutes << " min, max " << a.maxMinutes
            << " min; height error max " << a.maxCm << " cm; reference slope at the official times up to "
            << a.maxSlope << " ft/h";
}

// Each official event against our nearest event of the same kind (within an hour). Besides the
// time and height errors, the slope of the reference curve where the official event puts the
// turn (moved back by a subordinate's offset): how far the two curves differ, whatever the
// tide's range, which the time error alone does not tell at a small, flat tide.
Agreement Compare(const TidePredictor& p, const std::vector<Official>& off) {
  Agreement a;
  const bool heights = !std::isnan(off.front().cm);
  const std::vector<TideEvent> ours = p.events(off.front().utc - 1800, off.back().utc + 1800);
  std::vector<bool> used(ours.size());
  std::vector<double> minutes;
  const bool metres = p.reference().units == QLatin1String("meters");
  for (const Official& o : off) {
    ++a.events;
    int best = -1;
    qint64 bestDt = 0;
    for (size_t k = 0; k < ours.size(); ++k) {
      if (ours[k].high != o.high) continue;
      const qint64 dt = std::min(std::llabs(ours[k].utc - o.utc), std::llabs(ours[k].utc - o.alt));
      if (best < 0 || dt < bestDt) best = int(k), bestDt = dt;
    }
    if (best < 0 || bestDt > 3600) continue;
    used[size_t(best)] = true;
    ++a.matched;
    const double mins = bestDt / 60.0;
    minutes.push_back(mins);
    // Official times are to the minute: allow their rounding.
    if (mins > 2.5) ++a.timeMisses;
    a.maxMinutes = std::max(a.maxMinutes, mins);
    if (heights) a.maxCm = std::max(a.maxCm, std::fabs(ours[size_t(best)].height * (metres ? 100 : 30.48) - o.cm));
    const qint64 e = ours[size_t(best)].utc;
    const qint64 at = std::llabs(e - o.utc) <= std::llabs(e - o.alt) ? o.utc : o.alt;
    const qint64 add = p.station().subordinate ? 60 * qint64(o.high ? p.station().highTimeAdd : p.station().lowTimeAdd) : 0;
    a.maxSlope = std::max(a.maxSlope, std::fabs(p.harmonicSlope(at - add)) / (metres ? 0.3048 : 1));
  }
  // A table of high waters only says nothing of the lows.
  for (size_t k = 0; k < ours.size(); ++k) a.extra += !used[k] && (heights || ours[k].high);
  if (!minutes.empty()) {
    a.meanMinutes = std::accumulate(minutes.begin(), minutes.end(), 0.0) / double(minutes.size());
    std::nth_element(minutes.begin(), minutes.begin() + ptrdiff_t(minutes.size() / 2), minutes.end());
    a.medianMinutes = minutes[minutes.size() / 2];
  }
  return a;
}

std::vector<TideEvent> LocalDay(const TidePredictor& p, const QDate& d, const char* zone) {
  const QTimeZone tz(zone);
  return p.events(d.startOfDay(tz).toSecsSinceEpoch(), d.addDays(1).startOfDay(tz).toSecsSinceEpoch());
}

}  // namespace

// Harmonic constants of the free file against NOAA's published tables (tests/data/tides/README.md),
// each held at what it reaches today. The Georgia and New Jersey stations meet 2 minutes and
// 3 cm everywhere. Portland's subordinates do not: Portland's curve is three times further from
// the official one than Fort Pulaski's (maxSlope), and NOAA's published constants for Portland,
// which are the free file's to 0.001 m, hardly bring it closer. Fort Kamehameha meets 3 cm, and
// its curve is as close to the official one as Fort Pulaski's, but its tide is so small and flat
// that those few thousandths of a foot per hour of slope move its highs and lows by minutes; the
// free file rounds its constants to 0.01 ft (NOAA's own constants, in the next test, come to
// 0.8 minutes on average).
TEST(TideAccuracy, AgainstOfficialTables) {
  struct Case {
    const char* file;
    QString station;
    const char* zone;  // nullptr: a table of UTC high-water times
    double maxMean;    // minutes
    double maxMinutes;
    int maxTimeMisses;
    double maxCm;
    double maxSlope;  // feet per hour
  } cases[] = {
      {"8675843.annual.xml", kThreemile, "America/New_York", 0.5, 2, 0, 3, 0.03},
      {"8675843.2012.annual.xml", kThreemile, "America/New_York", 0.5, 2, 0, 3, 0.03},
      {"TEC3463.annual.xml", QStringLiteral("Blackbeard Island, Georgia"), "America/New_York", 0.5, 2.5, 0, 3, 0.045},
      {"8535805_2020_high_times_utc.txt", QStringLiteral("Swain Channel, Taylor Sound, Cape May Inlet, New Jersey"), nullptr, 0.65, 2, 0, 0, 0.02},
      {"8423745.annual.xml", kPortsmouth, "America/New_York", 1.4, 5.5, 180, 4.1, 0.085},
      {"8423745.2013.annual.xml", kPortsmouth, "America/New_York", 1.4, 6.5, 180, 4.5, 0.09},
      {"8427031.annual.xml", QStringLiteral("Gosport Harbor, Isles of Shoals, New Hampshire"), "America/New_York", 1.3, 5, 140, 4.3, 0.085},
      {"1612366.annual.xml", kPearl, "Pacific/Honolulu", 3.6, 36, 755, 3, 0.03},
  };
  for (const Case& c : cases) {
    const QString file = QString::fromLatin1(c.file);
    const auto off = c.zone ? ReadOfficial(file, c.zone) : ReadOfficialHighTimes(file);
    ASSERT_GT(off.size(), 700u) << c.file;
    const Agreement a = Compare(Predictor(c.station), off);
    std::cout << c.file << ": " << a << "\n";
    EXPECT_EQ(a.matched, a.events) << c.file << ": " << a;
    EXPECT_EQ(a.extra, 0) << c.file << ": " << a;
    EXPECT_LE(a.meanMinutes, c.maxMean) << c.file << ": " << a;
    EXPECT_LE(a.maxMinutes, c.maxMinutes) << c.file << ": " << a;
    EXPECT_LE(a.timeMisses, c.maxTimeMisses) << c.file << ": " << a;
    EXPECT_LE(a.maxCm, c.maxCm) << c.file << ": " << a;
    EXPECT_LE(a.maxSlope, c.maxSlope) << c.file << ": " << a;
  }
}

namespace {

// Harmonic constants as published for one station: name, amplitude, phase; and datums by name.
struct Constants {
  struct Term {
    QString name;
    double amplitude, phase;
  };
  std::vector<Term> terms;
  std::map<QString, double> datums;
};

Constants ReadConstants(const QString& file) {
  QFile f(QStringLiteral(NEMBO_TIDE_TABLES) + "/" + file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
  Constants out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> w = line.simplified().split(' ');
    EXPECT_EQ(w.size(), 3) << line.toStdString();
    if (w.size() != 3) continue;
    if (w[0] == "datum")
      out.datums[QString::fromLatin1(w[1])] = w[2].toDouble();
    else
      out.terms.push_back({QString::fromLatin1(w[0]), w[1].toDouble(), w[2].toDouble()});
  }
  return out;
}

// NOAA's constituent names where the TCD file spells them otherwise.
QString TcdName(const QString& noaa) {
  if (noaa == QLatin1String("LAM2")) return QStringLiteral("LDA2");
  if (noaa == QLatin1String("RHO")) return QStringLiteral("RHO1");
  return noaa;
}

}  // namespace

// Fort Kamehameha again, with NOAA's own constants (to 0.001 m and 0.1 degree, and the four
// terms of 0.001 m the free file drops) on the free file's speeds, equilibrium arguments and
// node factors: the free file's 3.6 minutes on average come down to 0.8. What remains is
// within what the rounding of the published constants moves this flat tide's turns by
// (tests/data/tides/README.md).
TEST(TideAccuracy, OfficialConstantsAgainstTheOfficialTable) {
  const Constants k = ReadConstants(QStringLiteral("1612366.constants.txt"));
  ASSERT_EQ(k.terms.size(), 37u);
  ASSERT_TRUE(k.datums.count("MSL") && k.datums.count("MLLW"));
  TideCatalogue c = FreeData();
  const Station& free = c.station(c.find(kPearl));
  const TideFile& f = c.files().at(size_t(free.file));
  Station s;
  s.name = QStringLiteral("Fort Kamehameha, NOAA constants");
  s.latitude = free.latitude;
  s.longitude = free.longitude;
  s.timeZone = free.timeZone;
  s.units = QStringLiteral("meters");
  s.file = free.file;
  // The constants are about mean sea level; the table's heights are above mean lower low water.
  s.datum = k.datums.at("MSL") - k.datums.at("MLLW");
  for (const auto& t : k.terms) {
    const int i = f.constituent(TcdName(t.name));
    ASSERT_GE(i, 0) << t.name.toStdString();
    if (t.amplitude > 0) s.harmonics.push_back({i, t.amplitude, t.phase});
    // The free file holds the same analysis, amplitudes in feet to 0.01 and the phases as
    // its Greenwich epochs; what rounds to nothing is left out.
    const auto h = std::find_if(free.harmonics.begin(), free.harmonics.end(), [&](const Harmonic& x) { return x.constituent == i; });
    const double feet = std::round(t.amplitude / 0.3048 * 100) / 100;
    if (h == free.harmonics.end()) {
      EXPECT_EQ(feet, 0) << t.name.toStdString();
    } else {
      EXPECT_NEAR(h->amplitude, feet, 1e-6) << t.name.toStdString();
      EXPECT_NEAR(h->epoch, t.phase, 1e-3) << t.name.toStdString();
    }
  }
  EXPECT_EQ(s.harmonics.size(), 25u);
  EXPECT_EQ(free.harmonics.size(), 21u);
  const int added = c.addStation(s);
  ASSERT_GE(added, 0);

  const auto off = ReadOfficial(QStringLiteral("1612366.annual.xml"), "Pacific/Honolulu");
  const Agreement a = Compare(TidePredictor(c, added), off);
  std::cout << "1612366.annual.xml, NOAA constants: " << a << "\n";
  EXPECT_EQ(a.matched, a.events) << a;
  EXPECT_EQ(a.extra, 0) << a;
  EXPECT_LE(a.meanMinutes, 0.85) << a;
  EXPECT_LE(a.medianMinutes, 0.6) << a;
  EXPECT_LE(a.maxMinutes, 9) << a;
  EXPECT_LE(a.timeMisses, 60) << a;
  EXPECT_LE(a.maxCm, 2.2) << a;
  EXPECT_LE(a.maxSlope, 0.016) << a;

  // Only reference stations on the tables of a loaded file can be added.
  Station bad = s;
  bad.subordinate = true;
  EXPECT_EQ(c.addStation(bad), -1);
  bad = s;
  bad.file = int(c.files().size());
  EXPECT_EQ(c.addStation(bad), -1);
  bad = s;
  bad.harmonics.push_back({int(f.names.size()), 0.1, 0});
  EXPECT_EQ(c.addStation(bad), -1);
  EXPECT_EQ(c.size(), added + 1);
}

// Days that trip up simple searches: three extrema, both daylight-saving changes, the new year.
TEST(TideAccuracy, AwkwardDays) {
  const auto off = ReadOfficial("8675843.annual.xml", "America/New_York");
  const TidePredictor p = Predictor(kThreemile);
  std::vector<QDate> days = {QDate(2016, 3, 13), QDate(2016, 11, 6), QDate(2015, 12, 31), QDate(2016, 1, 1)};
  for (size_t i = 1; i + 1 < off.size(); ++i) {
    int n = 0;
    for (const Official& o : off) n += o.date == off[i].date;
    if (n == 3) {
      days.push_back(off[i].date);
      break;
    }
  }
  ASSERT_EQ(days.size(), 5u) << "no day with three extrema in the table";
  for (const QDate& d : days) {
    std::vector<Official> want;
    for (const Official& o : off)
      if (o.date == d) want.push_back(o);
    const auto got = LocalDay(p, d, "America/New_York");
    // The table starts on 2015-12-31 and leaves out that night's first low, which comes
    // from a reference low on the 30th.
    if (d != QDate(2015, 12, 31)) {
      EXPECT_EQ(got.size(), want.size()) << d.toString(Qt::ISODate).toStdString();
    }
    for (const Official& o : want) {
      const auto it = std::find_if(got.begin(), got.end(), [&](const TideEvent& e) {
        return e.high == o.high && std::min(std::llabs(e.utc - o.utc), std::llabs(e.utc - o.alt)) <= 150;
      });
      EXPECT_NE(it, got.end()) << d.toString(Qt::ISODate).toStdString() << " " << QDateTime::fromSecsSinceEpoch(o.utc).toString(Qt::ISODate).toStdString();
    }
  }
  // The new year's node factors and equilibrium arguments leave only a small step in the curve
  // (a tenth of a foot at Portland), not a jump of the phase.
  const TidePredictor ref = Predictor(QStringLiteral("Portland, Casco Bay, Maine"));
  const qint64 ny = YearStartUtc(2016);
  EXPECT_NEAR(ref.harmonicHeight(ny - 1), ref.harmonicHeight(ny), 0.2);
  EXPECT_LT(std::fabs(ref.harmonicHeight(ny) - ref.harmonicHeight(ny + 3600)), 3.0);
}

// Each year's node factors and equilibrium arguments leave a small step in the curve at
// midnight on 1 January; at some stations one year's curve is still rising there while the
// next one's is already falling. No extremum may be lost or doubled there, and a span ending at
// midnight and one starting there find together what one span across it finds.
TEST(TidePrediction, NewYearAtEveryStation) {
  const TideCatalogue& c = FreeData();
  int stations = 0;
  for (int i = 0; i < c.size(); ++i) {
    if (c.station(i).subordinate) continue;
    ++stations;
    const TidePredictor p(c, i);
    for (int year = 2010; year <= 2030; ++year) {
      const qint64 ny = YearStartUtc(year);
      const auto all = p.events(ny - 86400, ny + 86400);
      for (size_t k = 1; k < all.size(); ++k)
        ASSERT_NE(all[k].high, all[k - 1].high)
            << c.station(i).name.toStdString() << " " << year << ": two " << (all[k].high ? "highs" : "lows") << " at "
            << all[k - 1].utc - ny << " s and " << all[k].utc - ny << " s from midnight";
      auto parts = p.events(ny - 86400, ny);
      const auto after = p.events(ny, ny + 86400);
      parts.insert(parts.end(), after.begin(), after.end());
      ASSERT_EQ(parts.size(), all.size()) << c.station(i).name.toStdString() << " " << year;
      for (size_t k = 0; k < all.size(); ++k) ASSERT_EQ(parts[k].utc, all[k].utc) << c.station(i).name.toStdString() << " " << year;
    }
  }
  EXPECT_GT(stations, 1000);
}

// The highs and lows are the turns of the curve to the second: a scan of the slope's sign at
// every second finds the same ones, except pairs closer than the search's ten-minute step.
TEST(TidePrediction, ExtremaAgainstASecondBySecondScan) {
  struct Case {
    QString station;
    qint64 from;
  } cases[] = {
      {kPearl, YearStartUtc(2016) - 5 * 86400},  // small and flat, across the new year
      {QStringLiteral("Portland, Casco Bay, Maine"), YearStartUtc(2016) + 150 * 86400},
      {QStringLiteral("Pensacola, Florida"), YearStartUtc(2016) + 40 * 86400},
  };
  for (const Case& c : cases) {
    const TidePredictor p = Predictor(c.station);
    const qint64 to = c.from + 10 * 86400;
    const auto ev = p.events(c.from, to);
    std::vector<std::pair<qint64, bool>> scan;
    double prev = p.harmonicSlope(c.from);
    for (qint64 t = c.from + 1; t < to; ++t) {
      const double s = p.harmonicSlope(t);
      if ((prev > 0) != (s > 0)) scan.push_back({std::fabs(prev) < std::fabs(s) ? t - 1 : t, prev > 0});
      prev = s;
    }
    ASSERT_GT(scan.size(), 15u) << c.station.toStdString();
    size_t k = 0;
    for (size_t j = 0; j < scan.size(); ++j) {
      const bool closePair = (j > 0 && scan[j].first - scan[j - 1].first < 600) ||
                             (j + 1 < scan.size() && scan[j + 1].first - scan[j].first < 600);
      if (closePair) continue;
      ASSERT_LT(k, ev.size()) << c.station.toStdString();
      EXPECT_EQ(ev[k].high, scan[j].second) << c.station.toStdString() << " at " << scan[j].first;
      EXPECT_LE(std::llabs(ev[k].utc - scan[j].first), 1) << c.station.toStdString() << " at " << scan[j].first;
      EXPECT_NEAR(ev[k].height, p.harmonicHeight(scan[j].first), 1e-4);
      ++k;
    }
    EXPECT_EQ(k, ev.size()) << c.station.toStdString();
  }
}

TEST(TidePrediction, RoundToMinute) {
  const std::pair<qint64, qint64> cases[] = {
      {0, 0},       {29, 0},      {30, 60},     {89, 60},     {90, 120},      {-1, 0},
      {-30, 0},     {-31, -60},   {-89, -60},   {-90, -60},   {-91, -120},    {-100, -120},
      {1451606399, 1451606400},   {-315619170, -315619140},   {-315619171, -315619200},
  };
  for (auto [in, want] : cases) EXPECT_EQ(RoundToMinute(in), want) << in;
}

// Semidiurnal, mixed and diurnal stations: two highs a day, two unequal highs, one high.
TEST(TidePrediction, KindsOfTide) {
  struct Case {
    QString station;
    int minHighs, maxHighs;  // in 30 days
    bool unequal;
  } cases[] = {
      {QStringLiteral("Portland, Casco Bay, Maine"), 57, 59, false},
      {kPearl, 50, 59, true},
      {QStringLiteral("Pensacola, Florida"), 25, 40, false},
  };
  const qint64 from = YearStartUtc(2016) + 40 * 86400;
  for (const Case& c : cases) {
    const auto ev = Predictor(c.station).events(from, from + 30 * 86400);
    int highs = 0;
    double maxStep = 0;
    for (size_t k = 0; k < ev.size(); ++k) {
      highs += ev[k].high;
      if (k > 0) {
        EXPECT_NE(ev[k].high, ev[k - 1].high) << c.station.toStdString() << ": highs and lows alternate";
      }
      if (k > 1 && ev[k].high) maxStep = std::max(maxStep, std::fabs(ev[k].height - ev[k - 2].height));
      if (k > 0 && ev[k].high) {
        EXPECT_GT(ev[k].height, ev[k - 1].height);
      }
    }
    EXPECT_GE(highs, c.minHighs) << c.station.toStdString();
    EXPECT_LE(highs, c.maxHighs) << c.station.toStdString();
    if (c.unequal) {
      EXPECT_GT(maxStep, 0.4) << c.station.toStdString();
    }
  }
}

// A subordinate station's highs and lows are its reference's, moved and scaled; its curve runs through them.
TEST(TidePrediction, SubordinateOffsets) {
  const TidePredictor sub = Predictor(kPortsmouth);
  ASSERT_TRUE(sub.station().subordinate);
  EXPECT_EQ(sub.reference().name, QStringLiteral("Portland, Casco Bay, Maine"));
  const TidePredictor ref(FreeData(), sub.station().reference);
  const qint64 from = YearStartUtc(2016) + 100 * 86400;
  const auto r = ref.events(from, from + 86400);
  const auto s = sub.events(from, from + 86400 + 3600);
  ASSERT_GE(r.size(), 3u);
  for (const TideEvent& e : r) {
    const int mins = e.high ? 22 : 17;
    const auto it = std::find_if(s.begin(), s.end(), [&](const TideEvent& x) { return std::llabs(x.utc - e.utc - 60 * mins) <= 2; });
    ASSERT_NE(it, s.end());
    EXPECT_NEAR(it->height, e.height * 0.86, 1e-3);
    const auto c = sub.curve(it->utc, it->utc, 60);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].height, it->height, 1e-9);
  }
}

TEST(TideCatalogue, StationsSearchAndNearest) {
  const TideCatalogue& c = FreeData();
  EXPECT_TRUE(c.problems().isEmpty());
  EXPECT_GT(c.size(), 3000);
  for (const Station& s : c.stations()) ASSERT_TRUE(s.units == "feet" || s.units == "meters") << "currents are not tide stations";
  EXPECT_EQ(c.find(kPortsmouth.toUpper()), c.find(kPortsmouth));
  const auto hits = c.search(QStringLiteral("portsmouth  HARBOR"));
  EXPECT_GE(hits.size(), 5u);
  for (int i : hits) EXPECT_TRUE(c.station(i).name.contains("Portsmouth Harbor"));
  const Station& p = c.station(c.find(kPortsmouth));
  const auto n = c.nearest(p.latitude, p.longitude);
  ASSERT_TRUE(n);
  EXPECT_LT(n->km, 1e-6);
  EXPECT_EQ(c.station(n->index).latitude, p.latitude);
  const auto w = c.within(p.latitude, p.longitude, 10);
  ASSERT_GE(w.size(), 3u);
  for (size_t k = 1; k < w.size(); ++k) EXPECT_LE(w[k - 1].km, w[k].km);
  EXPECT_LE(w.back().km, 10);
  // The same answer as looking at every station.
  for (auto [lat, lon] : {std::pair{21.3, -158.0}, {-33.87, 151.21}, {60.1, -149.4}}) {
    double best = 1e9;
    for (const Station& s : c.stations()) best = std::min(best, DistanceKm(lat, lon, s.latitude, s.longitude));
    EXPECT_DOUBLE_EQ(c.nearest(lat, lon)->km, best);
  }
}

namespace {

// A small TCD file of our own: one reference station whose constants cover 2000..2002.
void MakeTcd(const QString& path, bool withConstants, NV_INT32 zoneOffset = 0) {
  static char m2[] = "M2";
  static char s2[] = "S2";
  char* names[] = {m2, s2};
  double speeds[] = {28.9841042, 30.0};
  float eq0[3] = {10, 20, 30}, eq1[3] = {0, 0, 0};
  float nf0[3] = {1, 1, 1}, nf1[3] = {1, 1, 1};
  float* eqs[] = {eq0, eq1};
  float* nfs[] = {nf0, nf1};
  QByteArray p = QFile::encodeName(path);
  ASSERT_TRUE(create_tide_db(p.data(), 2, names, speeds, 2000, 3, eqs, nfs));
  DB_HEADER_PUBLIC db = get_tide_db_header();
  static TIDE_RECORD rec;
  std::memset(&rec, 0, sizeof rec);
  rec.header.record_type = REFERENCE_STATION;
  rec.header.latitude = -41.28;
  rec.header.longitude = 174.78;
  rec.header.reference_station = -1;
  std::strcpy(rec.header.name, "Test Harbour");
  rec.header.tzfile = NV_INT16(find_or_add_tzfile(const_cast<char*>(":Pacific/Auckland"), &db));
  rec.level_units = NV_U_BYTE(find_level_units(const_cast<char*>("meters")));
  rec.datum = NV_INT16(find_or_add_datum(const_cast<char*>("Chart Datum"), &db));
  rec.datum_offset = 1.0f;
  rec.zone_offset = zoneOffset;
  rec.min_direction = rec.max_direction = 361;
  rec.flood_begins = rec.ebb_begins = NULLSLACKOFFSET;
  if (withConstants) {
    rec.amplitude[0] = 0.6f;
    rec.epoch[0] = 100;
    rec.amplitude[1] = 0.1f;
    rec.epoch[1] = 120;
  }
  ASSERT_TRUE(add_tide_record(&rec, &db));
  close_tide_db();
}

}  // namespace

TEST(TideCatalogue, BadFilesAndYears) {
  TestDir dir;
  const QString good = dir.File("good.tcd"), empty = dir.File("empty.tcd");
  MakeTcd(good, true);
  MakeTcd(empty, false);
  QFile big(QStringLiteral(NEMBO_TCD_FILE));
  ASSERT_TRUE(big.open(QIODevice::ReadOnly));
  dir.Write("cut.tcd", big.read(300000));
  dir.Write("junk.tcd", "[VERSION] = nothing here\n");

  TideCatalogue c;
  c.load({dir.File("cut.tcd"), good, dir.File("junk.tcd"), empty});
  ASSERT_EQ(c.problems().size(), 2);
  EXPECT_TRUE(c.problems()[0].contains(dir.File("cut.tcd"))) << c.problems()[0].toStdString();
  EXPECT_TRUE(c.problems()[1].contains(dir.File("junk.tcd"))) << c.problems()[1].toStdString();
  ASSERT_EQ(c.size(), 2);
  EXPECT_EQ(c.station(0).timeZone, QStringLiteral("Pacific/Auckland"));
  EXPECT_EQ(c.station(0).unitShort(), QStringLiteral("m"));

  TidePredictor p(c, 0);
  const auto ev = p.events(YearStartUtc(2001), YearStartUtc(2001) + 86400);
  EXPECT_GE(ev.size(), 3u);
  for (const TideEvent& e : ev) EXPECT_NEAR(std::fabs(e.height - 1.0), 0.6, 0.1001);
  try {
    p.events(YearStartUtc(2005), YearStartUtc(2005) + 86400);
    ADD_FAILURE() << "a year outside the file";
  } catch (const TideError& e) {
    EXPECT_TRUE(e.message.contains("2000 to 2002")) << e.message.toStdString();
  }
  EXPECT_THROW(TidePredictor(c, 1), TideError);  // no constants at all
}

// Epochs referred to a zone meridian (zone_offset, hhmm east of UTC): the same epochs at
// -0400 instead of -0500 put a high of 5:00 EST at 4:00 EST, libtcd's own example.
TEST(TideCatalogue, ZoneOffsetOfTheEpochs) {
  TestDir dir;
  const qint64 from = YearStartUtc(2001) + 100 * 86400;
  std::vector<TideEvent> utc;
  for (const auto& [zone, hoursLater] : {std::pair{0, 0.0}, {-500, 5.0}, {-400, 4.0}, {530, -5.5}, {1245, -12.75}}) {
    const QString path = dir.File(QStringLiteral("zone%1.tcd").arg(zone));
    MakeTcd(path, true, zone);
    TideCatalogue c;
    c.load({path});
    ASSERT_EQ(c.size(), 1);
    const qint64 shift = qint64(hoursLater * 3600);
    const auto ev = TidePredictor(c, 0).events(from + shift, from + shift + 2 * 86400);
    if (zone == 0) {
      utc = ev;
      ASSERT_GE(utc.size(), 7u);
      continue;
    }
    ASSERT_EQ(ev.size(), utc.size()) << zone;
    for (size_t k = 0; k < ev.size(); ++k) {
      EXPECT_LE(std::llabs(ev[k].utc - utc[k].utc - shift), 1) << zone;
      EXPECT_EQ(ev[k].high, utc[k].high);
      EXPECT_NEAR(ev[k].height, utc[k].height, 1e-4);
    }
  }
}

// Station per location: the user's choice, else the nearest within 30 km, else none.
TEST(TideChoice, LocationsAndChoices) {
  TestDir dir;
  SetDataPathOverride(dir.path());
  const TideCatalogue& c = FreeData();
  const Station& ports = c.station(c.find(kPortsmouth));
  Location near{"3", "Harbour", "", "", "", QString::number(ports.latitude + 0.05), QString::number(ports.longitude), "-5", "0", ""};
  Location far{"4", "Sydney", "", "", "", "-33.87", "151.21", "10", "0", ""};
  Location none{"5", "Somewhere", "", "", "", "", "151.21", "10", "0", ""};

  auto a = StationFor(c, near, ReadChoices());
  ASSERT_GE(a.station, 0);
  EXPECT_FALSE(a.chosen);
  EXPECT_LE(a.km, 30);
  EXPECT_EQ(StationFor(c, far, ReadChoices()).station, -1);
  const auto n = StationFor(c, none, ReadChoices());
  EXPECT_EQ(n.station, -1);
  EXPECT_FALSE(n.hasCoordinates);

  const QString pearl = kPearl;
  ASSERT_TRUE(SetChoice(4, &pearl));
  const QString noStation;
  ASSERT_TRUE(SetChoice(3, &noStation));
  const auto chosen = StationFor(c, far, ReadChoices());
  EXPECT_EQ(chosen.station, c.find(kPearl));
  EXPECT_TRUE(chosen.chosen);
  EXPECT_GT(chosen.km, 8000);
  EXPECT_EQ(StationFor(c, near, ReadChoices()).station, -1);
  ASSERT_TRUE(SetChoice(3, nullptr));
  EXPECT_EQ(StationFor(c, near, ReadChoices()).station, a.station);
  EXPECT_EQ(ReadChoices().size(), 1);
  SetDataPathOverride(QString());
}

// The entry's tide fields for a trip, in the location's own clock.
TEST(TideEntry, TripFields) {
  const TidePredictor p = Predictor(kThreemile);
  const auto off = ReadOfficial("8675843.annual.xml", "America/New_York");
  // 2016-02-10 in standard time: the location clock is UTC-5 without daylight saving.
  Location loc{"1", "Darien", "", "", "", "31.3567", "-81.3767", "-5", "0", ""};
  const ClockOffset clock = LocationClock(loc);
  const QDate d(2016, 2, 10);
  std::vector<Official> day;
  for (const Official& o : off)
    if (o.date == d) day.push_back(o);
  ASSERT_GE(day.size(), 3u);
  auto hhmm = [](qint64 utc) { return QDateTime::fromSecsSinceEpoch(utc - 5 * 3600, Qt::UTC).time(); };
  const Official& first = day[0];
  const Official& second = day[1];
  // Starting at the first event: that state, and that event's time and height in its field.
  const EntryTides at = TidesForTrip(p, d, hhmm(first.utc), d, hhmm(second.utc).addSecs(-2 * 3600), clock);
  const QString want = hhmm(first.utc).toString("hh:mm");
  const QString& got = first.high ? at.highAt : at.lowAt;
  EXPECT_LE(std::abs(QTime::fromString(got, "hh:mm").secsTo(QTime::fromString(want, "hh:mm"))), 120) << got.toStdString();
  EXPECT_NEAR((first.high ? at.highHt : at.lowHt).toDouble(), first.feet, 0.15);
  EXPECT_EQ(at.stateStart, first.high ? 0 : 2);
  EXPECT_EQ(at.stateEnd, first.high ? 1 : 3);  // two hours before the next event, moving towards it
  // An hour and a half after the first event the water is moving away from it.
  const EntryTides later = TidesForTrip(p, d, hhmm(first.utc).addSecs(5400), d, hhmm(second.utc).addSecs(-600), clock);
  EXPECT_EQ(later.stateStart, first.high ? 1 : 3);
  EXPECT_EQ(later.stateEnd, second.high ? 0 : 2);

  Location noGmt = loc;
  noGmt.LocGMT.clear();
  EXPECT_THROW(LocationClock(noGmt), TideError);
}
