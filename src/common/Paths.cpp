/*
 * Works out the program and data folders, from an override if one is set and otherwise from a
 * default, with forward slashes throughout.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>

#include "DataFolder.h"

namespace {
QString gAppPathOverride;
}

void SetAppPathOverride(const QString& path) { gAppPathOverride = path; }

QString GetAppPath() {
  QString path = gAppPathOverride.isEmpty() ? QCoreApplication::applicationDirPath() : gAppPathOverride;
  if (path.isEmpty()) path = QDir::currentPath();
  path = QDir::fromNativeSeparators(path);
  // Drops one trailing slash, "/opt/x/" becoming "/opt/x"; the length test keeps the root "/"
  // whole.
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

namespace {
QString gDataPathOverride;
}

void SetDataPathOverride(const QString& path) { gDataPathOverride = path; }

QString GetDataPath() {
  QString path = QDir::fromNativeSeparators(gDataPathOverride.isEmpty() ? DefaultDataPath() : gDataPathOverride);
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}
