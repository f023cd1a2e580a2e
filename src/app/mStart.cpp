#include "mStart.h"

#include <memory>

#include "common/CRegSettings.h"
#include "common/mErrors.h"
#include "entries/cDescs.h"
#include "fNembo.h"
#include "fSplash.h"
#include "store/cSQL.h"

namespace {
std::unique_ptr<fNembo> gMainWindow;
std::function<int32_t()> gStoreOpener;
}  // namespace

fNembo* MainWindow() { return gMainWindow.get(); }

void DestroyMainWindow() { gMainWindow.reset(); }

void SetStoreOpener(std::function<int32_t()> opener) { gStoreOpener = std::move(opener); }

bool Main() {
  bool opened = false;
  Trap("mStart", "Main", [&] {
    // gSQL, gDescs and gSettings are built before Main runs, in that order.
    (void)gSQL;
    (void)gDescs;
    (void)gSettings;
    const int32_t status = gStoreOpener ? gStoreOpener() : gSQL.Init();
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
