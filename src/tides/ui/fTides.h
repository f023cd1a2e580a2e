#pragma once
// The tides window: a location's tide station, the day's curve with its highs and lows and
// the sun and moon times, and the week's highs and lows.
#include <QChartView>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "store/Values.h"
#include "tides/TideChoice.h"
#include "tides/TidePredict.h"

class fTides : public QDialog {
  Q_OBJECT

 public:
  explicit fTides(QWidget* parent = nullptr);

  // Prepares the window for a location and its station; the day shown first is day.
  void SetData(const tides::TideCatalogue& catalogue, const Location& loc, const tides::LocationStation& station,
               const QDate& day);
  // What the "Tide Program..." button runs.
  void SetProgramCommand(std::function<void()> run) { runProgram_ = std::move(run); }

  QLabel* lblStation;
  QPushButton* cmdPrev;
  QDateEdit* dtpDay;
  QPushButton* cmdNext;
  QPushButton* cmdToday;
  QChartView* chtTide;
  QLabel* lblNote;
  QTableWidget* tblWeek;
  QPushButton* cmdProgram;
  QPushButton* cmdClose;

  // The highs and lows drawn on the chart, and the sun and moon marks ("Sunrise 06:12"...).
  const std::vector<tides::TideEvent>& DayEvents() const { return dayEvents_; }
  const QStringList& DayMarks() const { return dayMarks_; }
  QTimeZone Zone() const { return zone_; }

 private:
  void ShowDay();
  void FillWeek();

  std::optional<tides::TidePredictor> predictor_;
  Location location_;
  QTimeZone zone_;
  std::vector<tides::TideEvent> dayEvents_;
  QStringList dayMarks_;
  std::function<void()> runProgram_;
};

// The main window's Tides command: opens the tides window for the location of the selected
// entry (entryNo, 0 for none) or else the first location, when it has a tide station. Returns
// false, having shown nothing, when it has none; runProgram is the window's program button.
bool ShowTidesWindow(QWidget* parent, int16_t entryNo, const std::function<void()>& runProgram);
