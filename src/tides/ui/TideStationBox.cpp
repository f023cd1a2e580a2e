/*
 * Lists the tide stations near a location in a combo box and reads and writes the user's pick.
 * Each row carries the choice as its data: a marker for automatic, an empty string for none,
 * otherwise the station's name. SetPlace rebuilds the rows around the current choice, and Save
 * compares that choice with stored_, the value last read from or written to the file.
 */
#include "TideStationBox.h"

#include "TideWindows.h"
#include "store/Values.h"
#include "tides/TideChoice.h"

using namespace tides;

namespace {
constexpr double kListKm = 100;
// Has to differ from the empty string, which is the data of the None row.
const QString kAuto = QStringLiteral("\x01auto");
}  // namespace

TideStationBox::TideStationBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("cboTideStation"));
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(46);
  // activated comes from the user's picks alone, so filling the list in code emits no choiceMade.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] { emit choiceMade(); });
  // Long station names may not fit: the whole text is in the tooltip.
  connect(this, &QComboBox::currentTextChanged, this, [this](const QString& t) { setToolTip(t); });
}

void TideStationBox::Load(int locNo, const QString& lat, const QString& lon) {
  stored_.reset();
  if (locNo != 0) {
    const StationChoices c = ReadChoices();
    if (auto it = c.find(locNo); it != c.end()) stored_ = *it;
  }
  // An empty list makes SetPlace start from stored_ instead of the row picked for the previous
  // location.
  clear();
  SetPlace(lat, lon);
}

std::optional<QString> TideStationBox::Choice() const {
  const QString d = currentData().toString();
  if (currentIndex() < 0 || d == kAuto) return std::nullopt;
  return d;
}

void TideStationBox::Select(const std::optional<QString>& choice) {
  const int i = findData(choice ? *choice : kAuto);
  setCurrentIndex(i >= 0 ? i : 0);
}

void TideStationBox::SetPlace(const QString& lat, const QString& lon) {
  // Read before clear(), which drops the current row.
  const std::optional<QString> keep = count() ? Choice() : stored_;
  lat_ = lat;
  lon_ = lon;
  const TideCatalogue& c = CatalogueForWindows();
  Location here;
  here.LocLatt = lat;
  here.LocLong = lon;
  double la = 0, lo = 0;
  const bool placed = LocationCoordinates(here, la, lo);
  clear();
  auto km = [](double d) { return QString::number(d, 'f', d < 10 ? 1 : 0) + QStringLiteral(" km"); };
  // Distance first: a long station name may not fit in the box.
  QString automatic = QStringLiteral("Automatic");
  std::optional<NearStation> nearest = placed ? c.nearest(la, lo) : std::nullopt;
  if (!placed)
    automatic += QStringLiteral(": needs the latitude and longitude");
  else if (nearest && nearest->km <= kAutoStationKm)
    automatic += QStringLiteral(", ") + km(nearest->km) + QStringLiteral(": ") + c.station(nearest->index).name;
  else
    automatic += QStringLiteral(": no station within 30 km");
  addItem(automatic, kAuto);
  addItem(QStringLiteral("None"), QString());
  bool keptListed = !keep || keep->isEmpty();
  if (placed) {
    for (const NearStation& n : c.within(la, lo, kListKm)) {
      const QString& name = c.station(n.index).name;
      // The choice is stored by name, so a second station of the same name could not be told
      // apart.
      if (findData(name) >= 0) continue;
      addItem(km(n.km) + QStringLiteral(": ") + name, name);
      if (keep && *keep == name) keptListed = true;
    }
  }
  // A chosen station farther away stays listed, with its distance, so the choice is never lost.
  if (!keptListed) {
    const int i = c.find(*keep);
    QString text = *keep;
    if (i >= 0 && placed)
      text = km(DistanceKm(la, lo, c.station(i).latitude, c.station(i).longitude)) + QStringLiteral(": ") + text;
    else if (i < 0)
      text += QStringLiteral(" (not in the tide data)");
    addItem(text, *keep);
  }
  Select(keep);
}

bool TideStationBox::Save(int locNo) {
  if (!Changed()) return true;
  const std::optional<QString> choice = Choice();
  const bool ok = SetChoice(locNo, choice ? &*choice : nullptr);
  // After a failed write stored_ keeps the old value, so Changed() stays true and Save can be
  // tried again.
  if (ok) stored_ = choice;
  return ok;
}
