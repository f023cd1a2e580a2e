/*
 * Runs a command-line tool inside a Qt core application, with a host installed that shows nothing,
 * starts nothing and answers with default buttons.
 */
#include "ToolMain.h"

#include <QCoreApplication>

#include "Host.h"

namespace {
class QuietHost final : public IHost {
 public:
  MsgResult MessageBox(const QString&, const QString&, MsgIcon, MsgButtons, MsgResult defaultButton) override {
    return defaultButton;
  }
  void Beep() override {}
  std::optional<QString> FileDialog(const FileDialogRequest&) override { return std::nullopt; }
  bool StartProgram(const QString&, const QStringList&) override { return false; }
  bool OpenInTextEditor(const QString&) override { return false; }
};
}  // namespace

int RunToolMain(int argc, char** argv, int (*run)(const QStringList&, std::FILE*, std::FILE*)) {
  QCoreApplication app(argc, argv);
  QuietHost host;
  SetHost(&host);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  const int status = run(args, stdout, stderr);
  // The host is a local object, so the global pointer must let go of it before this function
  // returns.
  SetHost(nullptr);
  return status;
}
