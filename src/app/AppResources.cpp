/*
 * Registers the built-in pictures once, however often asked, and takes the program's icon from
 * them.
 */
#include "AppResources.h"

#include <QtGlobal>

static void InitNemboResource() { Q_INIT_RESOURCE(nembo); }

void InitAppResources() {
  static const bool done = (InitNemboResource(), true);
  (void)done;
}

QIcon AppIcon() {
  InitAppResources();
  return QIcon(QStringLiteral(":/nembo/images/nembo.svg"));
}
