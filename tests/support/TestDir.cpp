/*
 * Redirects the program and data folders to a temporary folder, fills it and starts the store
 * there.
 */
#include "TestDir.h"

#include <QDir>
#include <QFile>

#include "ScriptedHost.h"
#include "common/mMain.h"
#include "store/cSQL.h"

TestDir::TestDir() {
  SetAppPathOverride(dir_.path());
  SetDataPathOverride(dir_.path());
  TestHost().Clear();
}

TestDir::~TestDir() {
  // Runs while the overrides still name this folder and before dir_ deletes it, since members are
  // destroyed after this body.
  gSQL.DeInit();
  SetAppPathOverride(QString());
  SetDataPathOverride(QString());
}

void TestDir::CopyData() {
  const QDir data(QStringLiteral(NEMBO_DATA_DIR));
  CopyData(data.entryList(QDir::Files));
}

void TestDir::CopyData(const QStringList& names) {
  const QDir data(QStringLiteral(NEMBO_DATA_DIR));
  for (const QString& n : names) {
    // QFile::copy does not overwrite, so an earlier file has to go first.
    QFile::remove(File(n));
    QFile::copy(data.filePath(n), File(n));
    // The copy inherits the source's permissions; without this, read-only shipped files would make
    // saves fail.
    QFile::setPermissions(File(n), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
  }
}

void TestDir::Write(const QString& name, const QByteArray& content) {
  QFile f(File(name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << name.toStdString();
  f.write(content);
}

QByteArray TestDir::Read(const QString& name) const {
  QFile f(File(name));
  // A missing file reads as empty.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

int TestDir::InitStore() { return gSQL.Init(); }
