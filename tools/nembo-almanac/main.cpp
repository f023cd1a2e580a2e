#include <QCoreApplication>

#include "Almanac.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return RunAlmanac(args, stdout, stderr);
}
