#pragma once
// The desktop side of the host seam: Qt message boxes, the beep, a Qt file dialog,
// detached program start and the desktop's text editor.
#include <QString>

#include "common/Host.h"

class QtHost final : public IHost {
 public:
  MsgResult MessageBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                       MsgResult defaultButton) override;
  void Beep() override;
  std::optional<QString> FileDialog(const FileDialogRequest& request) override;
  bool StartProgram(const QString& program, const QStringList& arguments) override;
  bool OpenInTextEditor(const QString& file) override;

  // "desc|pattern|desc|pattern" (patterns separated by ";") in Qt's "desc (p1 p2)" form.
  static QStringList NameFilters(const QString& filter);
};

// The reports and windows name fonts that Linux desktops lack; map them to look-alikes.
void InstallFontSubstitutions();
