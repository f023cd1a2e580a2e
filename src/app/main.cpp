/*
 * Takes the program from its arguments to the exit code. Information options are answered before a
 * QApplication exists; the host, data folder and fonts then have to be ready before Main opens the
 * store and the windows.
 */
#include <QApplication>
#include <cstdio>

#include "AppResources.h"
#include "DataStart.h"
#include "QtHost.h"
#include "mStart.h"

int main(int argc, char** argv) {
  QStringList given;
  for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  if (const auto status = AnswerInfoOptions(given, stdout)) return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nembo"));
  QApplication::setWindowIcon(AppIcon());
  QtHost host;
  SetHost(&host);
  // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
  QStringList args = QApplication::arguments();
  args.removeFirst();
  if (const auto status = SetUpDataFolder(args, stderr)) {
    SetHost(nullptr);
    return *status;
  }
  InstallFontSubstitutions();
  if (!Main()) return 1;
  const int rc = QApplication::exec();
  // Widgets need a living QApplication, so the window goes before app leaves scope.
  DestroyMainWindow();
  SetHost(nullptr);
  return rc;
}
