#pragma once
// A private folder for one test, made the program directory and the data folder while it lives.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

class TestDir {
 public:
  TestDir();   // empty folder, set as program directory and data folder; the test host is cleared
  ~TestDir();  // releases the store and restores both folders

  QString path() const { return dir_.path(); }
  QString File(const QString& name) const { return dir_.path() + "/" + name; }
  // Copies the shipped data files (all, or the named ones) into the folder.
  void CopyData();
  void CopyData(const QStringList& names);
  void Write(const QString& name, const QByteArray& content);
  QByteArray Read(const QString& name) const;
  // gSQL.Init on this folder; returns its status.
  int InitStore();

 private:
  QTemporaryDir dir_;
};

// Readable QString in gtest messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
