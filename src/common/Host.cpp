/*
 * Keeps the pointer to the current host and a fallback that prints message texts to standard error
 * and returns the caller's default button. The pointer starts at the fallback and goes back to it
 * on null, so Host() has an object to return.
 */
#include "Host.h"

#include <cstdio>

namespace {

class SilentHost final : public IHost {
 public:
  MsgResult MessageBox(const QString& text, const QString& title, MsgIcon, MsgButtons,
                       MsgResult defaultButton) override {
    std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    return defaultButton;
  }
  void Beep() override {}
  std::optional<QString> FileDialog(const FileDialogRequest&) override { return std::nullopt; }
  bool StartProgram(const QString&, const QStringList&) override { return false; }
  bool OpenInTextEditor(const QString&) override { return false; }
};

SilentHost gSilentHost;
IHost* gHost = &gSilentHost;

}  // namespace

IHost& Host() { return *gHost; }

// The host is not owned: install another one, or null, before destroying it.
void SetHost(IHost* host) { gHost = host ? host : &gSilentHost; }

MsgResult FirstButtonOf(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel: return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
  }
  return MsgResult::OK;
}
