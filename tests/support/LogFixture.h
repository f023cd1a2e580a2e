#pragma once
// Log and location files for tests, built from typed values and written as the store writes
// them: each record a copy of the shipped blank record, filled by the store's own conversion
// and serialised by its writer. Tests that need odd XML (damaged, short or oddly named
// records) write it by hand instead.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <initializer_list>
#include <utility>

#include "store/Values.h"

class TestDir;

// Fields by record position (entry::k..., loc::k...), multi-line ones with "\n" breaks.
using FieldTexts = std::initializer_list<std::pair<int, QString>>;

// Entry number no with the fields given; every other field empty.
LogEntry MakeEntry(int no, FieldTexts fields = {});
// Location number no named name with the fields given; every other field empty.
Location MakeLocation(int no, const QString& name, FieldTexts fields = {});

// The whole file ("<data>" and its records) byte for byte as the store saves it.
QByteArray LogXml(const QVector<LogEntry>& entries);
QByteArray LocationsXml(const QVector<Location>& locations);

// One record as it stands in the file, for tests that put a file together themselves.
QByteArray EntryRecordXml(const LogEntry& e);
QByteArray LocationRecordXml(const Location& l);

// Writes nembo.xml / location.xml into the test's folder.
void WriteLog(TestDir& dir, const QVector<LogEntry>& entries);
void WriteLocations(TestDir& dir, const QVector<Location>& locations);
