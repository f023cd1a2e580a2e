#pragma once
// The Weather tab: weather, water, wind, temperatures, air pressure and other observations.
#include "EntryForm.h"

class WeatherTab : public EntryForm {
  Q_OBJECT
 public:
  explicit WeatherTab(EntryFormHost& host);

  void Load(const LogEntry& e) override;
  void Clear() override;
  // The weather choice clicked last takes the focus.
  void FocusFirst() override;
  int LastWeather() const { return lastWeather_; }

  // Controls, named as their objectName.
  QButtonGroup *optWeather = nullptr, *optClarity = nullptr, *optWindStr = nullptr, *optWindDir = nullptr,
               *optPressure = nullptr;
  QLineEdit *txtAirTemp = nullptr, *txtWaterTemp = nullptr, *txtPressure = nullptr;
  QPlainTextEdit* txtObbos = nullptr;

 private:
  void Build();
  void Bind();

  int lastWeather_ = 0;
};
