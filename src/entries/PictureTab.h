#pragma once
// The Picture tab: the entry's catch picture.
#include "EntryForm.h"

class cPicturePanel;

class PictureTab : public EntryForm {
  Q_OBJECT
 public:
  explicit PictureTab(EntryFormHost& host);

  // The panel is emptied before an entry is shown and opens its picture after.
  void Load(const LogEntry&) override {}
  void Clear() override {}
  void Reset();
  void Open();
  // The Close button takes the focus: the panel's buttons are not where a user starts.
  void FocusFirst() override;

  cPicturePanel* picPanel = nullptr;
};
