#include <QCoreApplication>

#include "StatsTool.h"
#include "common/Host.h"

namespace {
// A failure of the store is already in Nembo.log; the tool says it in its own one line.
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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QuietHost host;
  SetHost(&host);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  const int status = RunStatsTool(args, stdout, stderr);
  SetHost(nullptr);
  return status;
}
