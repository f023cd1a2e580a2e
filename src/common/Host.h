#pragma once
// Everything that talks to the person or the desktop goes through here, so that
// windows never call QMessageBox or QFileDialog themselves and tests can script the answers.
#include <QString>
#include <QStringList>
#include <optional>

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgResult { OK, Cancel, Abort, Retry, Ignore, Yes, No };

struct FileDialogRequest {
  QString title;
  QString folder;
  QString fileName;    // text pre-filled in the name box
  QString filter;      // "description|pattern|description|pattern"
  QString defaultExt;  // appended by the dialog when a typed name has no extension
  int flags = 0;       // 4: hide read-only box, 256: no validation of the typed name
  bool save = false;   // a save-style dialog rather than an open-style one
};

class IHost {
 public:
  virtual ~IHost() = default;
  virtual MsgResult MessageBox(const QString& text, const QString& title, MsgIcon icon,
                               MsgButtons buttons, MsgResult defaultButton) = 0;
  virtual void Beep() = 0;
  // The chosen full path, or nothing when the user cancelled.
  virtual std::optional<QString> FileDialog(const FileDialogRequest& request) = 0;
  // Starts a program without waiting; false when it could not be started.
  virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
  // Opens a text file in the desktop's text editor; false when that failed.
  virtual bool OpenInTextEditor(const QString& file) = 0;
};

// The installed host; a silent one (answers with the default button, cancels dialogs)
// until the program or a test installs its own.
IHost& Host();
// Installs a host that the caller keeps alive; nullptr restores the silent one.
void SetHost(IHost* host);

// The first button of a set, used when a caller asks for no particular default.
MsgResult FirstButtonOf(MsgButtons buttons);
