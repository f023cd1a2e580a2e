#include "mStart.h"

#include <memory>

#include "common/mErrors.h"
#include "fNembo.h"
#include "fSplash.h"
#include "store/DataGuard.h"
#include "store/cSQL.h"

namespace {
std::unique_ptr<fNembo> gMainWindow;
std::function<int32_t()> gStoreOpener;
}  // namespace

fNembo* MainWindow() { return gMainWindow.get(); }

void DestroyMainWindow() {
  gMainWindow.reset();
  CloseStore();
}

void SetStoreOpener(std::function<int32_t()> opener) { gStoreOpener = std::move(opener); }

bool Main() {
  bool opened = false;
  Trap("mStart", "Main", [&] {
    // gSQL, gDescs and gSettings are globals built before Main runs; none of their
    // constructors needs another, so no settings or files are touched before Init.
    const int32_t status = gStoreOpener ? gStoreOpener() : OpenStore();
    if (status != 0) return;
    gMainWindow = std::make_unique<fNembo>();
    gMainWindow->show();
    opened = true;
    fSplash splash(gMainWindow.get());
    splash.exec();
    gMainWindow->activateWindow();
  });
  return opened;
}
