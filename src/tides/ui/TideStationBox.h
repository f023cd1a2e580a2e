#pragma once
// The location editor's "Tide station" choice: automatic (the nearest within 30 km), none,
// or one of the stations near the location, each with its distance.
#include <QComboBox>
#include <optional>

class TideStationBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TideStationBox(QWidget* parent = nullptr);

  // The stored choice of location locNo (0 for a new location: automatic), listed for these coordinates.
  void Load(int locNo, const QString& lat, const QString& lon);
  // Refills the list for these coordinates (the texts of the boxes), keeping the choice.
  void SetPlace(const QString& lat, const QString& lon);
  // nullopt: automatic; empty: no station; else the station's name.
  std::optional<QString> Choice() const;
  bool Changed() const { return Choice() != stored_; }
  // Writes the choice for locNo when it differs from the stored one; false when the file could not be written.
  bool Save(int locNo);

 signals:
  void choiceMade();

 private:
  void Select(const std::optional<QString>& choice);
  std::optional<QString> stored_;
  QString lat_, lon_;
};
