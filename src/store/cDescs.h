#pragma once
// Texts of the coded entry values.
#include <QString>

class cDescs {
 public:
  QString TideStartDesc(const QString& code) const;
  QString TideEndDesc(const QString& code) const;
  QString FishActionDesc(const QString& code) const;
  QString PredictionDesc(const QString& code) const;
  QString WeatherDesc(const QString& code) const;
  QString WaterClarityDesc(const QString& code) const;
  QString WindStrengthDesc(const QString& code) const;
  QString WindDirDesc(const QString& code) const;
  QString AirPressureDesc(const QString& code) const;
  // "Waxing, 45%" / "Waning, 07%"; "Not Set" when empty. A value that is not a number
  // (only a hand-edited file holds one) is shown as "Not Set" too.
  QString MoonPhaseDesc(const QString& value) const;

  // The description operation of a field name ("WindDir" -> WindDirDesc); nullptr
  // when the field has none.
  using DescFn = QString (cDescs::*)(const QString&) const;
  static DescFn ForField(const QString& fieldName);
};

extern cDescs gDescs;
