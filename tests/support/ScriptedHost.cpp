/*
 * Answers message boxes and file dialogs from queues and records the calls for a test to inspect.
 * TestHost() returns the same object for the whole process, so without Clear between tests,
 * leftover answers and messages would carry over.
 */
#include "ScriptedHost.h"

void ScriptedHost::Clear() {
  answers.clear();
  files.clear();
  messages.clear();
  dialogs.clear();
  started.clear();
  edited.clear();
  beeps = 0;
  startSucceeds = true;
}

int ScriptedHost::CountTitled(const QString& t) const {
  int n = 0;
  for (const auto& m : messages)
    if (m.title == t) ++n;
  return n;
}

MsgResult ScriptedHost::MessageBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                                   MsgResult defaultButton) {
  MsgResult a = defaultButton;
  if (!answers.empty()) {
    a = answers.front();
    answers.pop_front();
  }
  messages.push_back({text, title, icon, buttons, defaultButton, a});
  return a;
}

std::optional<QString> ScriptedHost::FileDialog(const FileDialogRequest& request) {
  dialogs.push_back(request);
  std::optional<QString> f;
  if (!files.empty()) {
    // A queued nullopt leaves f empty, just like an empty queue, but it uses up one place in the
    // queue.
    f.swap(files.front());
    files.pop_front();
  }
  return f;
}

bool ScriptedHost::StartProgram(const QString& program, const QStringList& arguments) {
  started.push_back(QStringList{program} + arguments);
  return startSucceeds;
}

bool ScriptedHost::OpenInTextEditor(const QString& file) {
  edited.append(file);
  return true;
}

ScriptedHost& TestHost() {
  static ScriptedHost host;
  return host;
}
