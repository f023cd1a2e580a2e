#pragma once
// The Comments tab: species targeted and caught, bait and methods, each with a pick list
// of its file's items and a way to edit that file.
#include "EntryForm.h"

class QListWidget;

class CommentsTab : public EntryForm {
  Q_OBJECT
 public:
  explicit CommentsTab(EntryFormHost& host);

  void Load(const LogEntry& e) override;
  void Clear() override;
  void FocusFirst() override;
  // The pick list last opened ("Targets", "Caught", "Bait", "Methods").
  QString PickTarget() const { return pickTarget_; }

  // Controls, named as their objectName.
  QPlainTextEdit *txtTarget = nullptr, *txtCaught = nullptr, *txtBait = nullptr, *txtMethods = nullptr;
  cClickLabel *lblEditTargets = nullptr, *lblEditCaught = nullptr, *lblEditBait = nullptr, *lblEditMethods = nullptr;
  cClickLabel *lblDDTarget = nullptr, *lblDDCaught = nullptr, *lblDDBait = nullptr, *lblDDMethods = nullptr;
  QListWidget* lstList = nullptr;

 private:
  struct PickBinding {
    cClickLabel* dropDown;
    cClickLabel* edit;
    QPlainTextEdit* box;
    QGroupBox* frame;
    const char* target;
    const char* file;
    const char* ddRoutine;
    const char* editRoutine;
    bool rightFrame;
  };

  void Build();
  void Bind();
  void OpenPickList(const PickBinding& b);
  // Leaving the open list appends its chosen items to the box it serves.
  bool lstList_LostFocus();
  void EditPickFile(const PickBinding& b);

  std::vector<PickBinding> picks_;
  QString pickTarget_;
};
