// gtest main for every test: a private settings and runtime folder, a QApplication,
// and the scripted host.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ScriptedHost.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  // No test may reach the user's settings or log: all XDG folders are private.
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qunsetenv("NEMBO_DATA_DIR");
  qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
  QDir().mkpath(home.path() + "/runtime");
  QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetHost(&TestHost());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
