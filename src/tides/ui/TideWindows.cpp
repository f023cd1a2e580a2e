#include "TideWindows.h"

#include "common/Host.h"

namespace tides {

const TideCatalogue& CatalogueForWindows() {
  static bool told = false;
  const TideCatalogue& c = TideCatalogue::shared();
  if (!told) {
    told = true;
    if (!c.problems().isEmpty())
      Host().MessageBox(c.problems().join(QLatin1Char('\n')), QStringLiteral("Tide Data"), MsgIcon::Exclamation,
                        MsgButtons::OK, MsgResult::OK);
  }
  return c;
}

}  // namespace tides
