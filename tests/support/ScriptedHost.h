#pragma once
// A host for tests: answers message boxes and file dialogs from queues and records
// every call. Installed for every test by the test main.
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "common/Host.h"

struct MessageCall {
  QString text, title;
  MsgIcon icon;
  MsgButtons buttons;
  MsgResult defaultButton;
  MsgResult answer;
};

class ScriptedHost final : public IHost {
 public:
  // Queued answers; an unanswered message box returns its default button, an
  // unanswered file dialog is cancelled.
  std::deque<MsgResult> answers;
  std::deque<std::optional<QString>> files;  // nullopt = cancel

  std::vector<MessageCall> messages;
  std::vector<FileDialogRequest> dialogs;
  std::vector<QStringList> started;  // program, then its arguments
  QStringList edited;                // files opened in the text editor
  int beeps = 0;
  bool startSucceeds = true;

  void Clear();
  // Messages whose title is t.
  int CountTitled(const QString& t) const;

  MsgResult MessageBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                       MsgResult defaultButton) override;
  void Beep() override { ++beeps; }
  std::optional<QString> FileDialog(const FileDialogRequest& request) override;
  bool StartProgram(const QString& program, const QStringList& arguments) override;
  bool OpenInTextEditor(const QString& file) override;
};

// The host installed by the test main.
ScriptedHost& TestHost();
