#include <QApplication>

#include "AppResources.h"
#include "QtHost.h"
#include "mStart.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nembo"));
  QApplication::setWindowIcon(AppIcon());
  InstallFontSubstitutions();
  QtHost host;
  SetHost(&host);
  if (!Main()) return 1;
  const int rc = QApplication::exec();
  DestroyMainWindow();
  SetHost(nullptr);
  return rc;
}
