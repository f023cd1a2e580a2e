/*
 * Hands the shared tide catalogue to the windows and reports its problems once per catalogue
 * generation.
 */
#include "TideWindows.h"

#include "common/Host.h"

namespace tides {

const TideCatalogue& CatalogueForWindows() {
  static int told = 0;
  const TideCatalogue& c = TideCatalogue::shared();
  if (told != TideCatalogue::sharedGeneration()) {
    // Set before the box opens, so a call during it stays quiet.
    told = TideCatalogue::sharedGeneration();
    if (!c.problems().isEmpty())
      Host().MessageBox(c.problems().join(QLatin1Char('\n')), QStringLiteral("Tide Data"), MsgIcon::Exclamation,
                        MsgButtons::OK, MsgResult::OK);
  }
  return c;
}

}  // namespace tides
