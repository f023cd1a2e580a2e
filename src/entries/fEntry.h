#pragma once
// The entry editor: one log entry, created, viewed, changed or deleted. The window edits a
// private copy of the record held by the EntryEditor; each tab's form binds its boxes to it,
// Save hands it to the store.
#include <QDialog>
#include <QLabel>
#include <QString>
#include <array>
#include <cstdint>

#include "CommentsTab.h"
#include "EntryEditor.h"
#include "GeneralTab.h"
#include "PictureTab.h"
#include "WeatherTab.h"
#include "forms/EditorDialog.h"
#include "store/Record.h"

class QPushButton;
class QTabWidget;

class fEntry : public EditorDialog {
  Q_OBJECT
 public:
  explicit fEntry(QWidget* parent = nullptr);
  ~fEntry() override;

  // The entry point: prepares the window and, for Add and Edit, shows it modally.
  void SetData(int16_t number, bool deleteFlag);
  // SetData without the modal loop: true when the window is ready to be shown
  // (Add, Edit); false when it must not be (no locations, a store failure, Delete).
  bool Prepare(int16_t number, bool deleteFlag);

  // The rules and the working entry behind the window.
  EntryEditor& Editor() { return editor_; }
  // The working record in its stored form (null once the window has closed) and the change flag.
  cRecord WorkingRecord() const { return editor_.WorkingRecord(); }
  bool Changed() const { return editor_.changed(); }

  // Controls, named as their objectName; the tabs' own controls are the forms' members.
  QTabWidget* sstEntry = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QLabel* lblNote = nullptr;
  GeneralTab* general = nullptr;
  WeatherTab* weather = nullptr;
  CommentsTab* comments = nullptr;
  PictureTab* picture = nullptr;

 protected:
  bool HasChanges() const override { return editor_.changed(); }
  void SaveChanges() override { editor_.Save(); }
  QPushButton* SaveButton() const override { return cmdOK; }
  void DropRecord() override { editor_.Drop(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadTheForm();
  void ShowCalculated(int field, const QString& text, bool accepted);
  void sstEntry_Click(int tab);
  void cmdOK_Click();
  void cmdCancel_Click();

  EntryEditor editor_;
  EntryFormHost host_;
  std::array<EntryForm*, 4> forms_{};
  int16_t number_ = 0;
  bool loading_ = false;
  bool deleting_ = false;
};
