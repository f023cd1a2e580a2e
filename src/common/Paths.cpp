#include "Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString gAppPathOverride;
}

void SetAppPathOverride(const QString& path) { gAppPathOverride = path; }

QString GetAppPath() {
  QString path = gAppPathOverride.isEmpty() ? QCoreApplication::applicationDirPath() : gAppPathOverride;
  if (path.isEmpty()) path = QDir::currentPath();
  path = QDir::fromNativeSeparators(path);
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

namespace {
QString gDataPathOverride;
}

void SetDataPathOverride(const QString& path) { gDataPathOverride = path; }

QString GetDataPath() {
  if (gDataPathOverride.isEmpty()) return GetAppPath();
  QString path = QDir::fromNativeSeparators(gDataPathOverride);
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}
