#pragma once
// A realistic program directory for the benchmarks: entries with every field filled the
// way the editor fills them, over a number of locations.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <cstdlib>

#include "common/Paths.h"
#include "store/EntryLayout.h"
#include "store/Values.h"
#include "store/cSQL.h"

inline QByteArray BenchEntries(int n, int locations) {
  const char* caught[] = {"Bream~CL~Flathead", "", "Whiting", "Tailor~CL~Salmon~CL~Trevally",
                          "Luderick, Drummer and a Snapper of about 2 kg taken on a running sinker rig"};
  QByteArray x = "<data>";
  x.reserve(n * 900);
  for (int i = 1; i <= n; ++i) {
    x += "<nembo>";
    for (int f = 0; f < entry::kFieldCount; ++f) {
      QByteArray v;
      switch (f) {
        case entry::kNemboNo: v = QByteArray::number(i); break;
        case entry::kStartDate:
        case entry::kEndDate:
          v = QByteArray::number(1990 + i % 35) + "-" + QByteArray::number(10 + i % 3) + "-" +
              QByteArray::number(10 + i % 18);
          break;
        case entry::kStartTime: v = "0" + QByteArray::number(4 + i % 6) + ":" + QByteArray::number(10 + i % 50); break;
        case entry::kEndTime: v = QByteArray::number(10 + i % 9) + ":30"; break;
        case entry::kLocNo: v = QByteArray::number(1 + (i * 7) % locations); break;
        case entry::kMoonPhase: v = QByteArray::number((i % 201) - 100); break;
        case entry::kObbos: v = i % 3 ? "Slow start~CL~fish came on at dusk" : ""; break;
        case entry::kFishCaught: v = caught[i % 5]; break;
        case entry::kPicture: break;
        default: v = (f >= 12 && f <= 15) || f >= 32 ? "05:4" + QByteArray::number(i % 10) : QByteArray::number(i % 4);
      }
      const QByteArray name = entry::kFieldNames[f];
      x += "<" + name + ">" + v + "</" + name + ">";
    }
    x += "</nembo>";
  }
  return x + "</data>";
}

inline QByteArray BenchLocations(int n) {
  QByteArray x = "<data>";
  for (int i = 1; i <= n; ++i)
    x += "<location><LocNo>" + QByteArray::number(i) + "</LocNo><LocName>Spot " + QByteArray::number(i) +
         " by the southern breakwall</LocName><LocDirections>North along the coast road~CL~left at the boat ramp"
         "</LocDirections><LocDescription>Rocky point</LocDescription><LocAccess>2</LocAccess><LocLatt>-33.87</LocLatt>"
         "<LocLong>151.21</LocLong><LocGMT>10</LocGMT><LocDST>1</LocDST><LocPicture></LocPicture></location>";
  return x + "</data>";
}

// Fills dir with the shipped files and the generated entries and locations.
inline void MakeBenchDir(const QString& dir, int entries, int locations) {
  const QDir data(QStringLiteral(NEMBO_DATA_DIR));
  for (const QString& n : data.entryList(QDir::Files)) {
    QFile::remove(dir + "/" + n);
    QFile::copy(data.filePath(n), dir + "/" + n);
  }
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
  };
  write("nembo.xml", BenchEntries(entries, locations));
  write("location.xml", BenchLocations(locations));
}

// The main of a benchmark on windows: the benchmarks run with a bench folder of this many
// entries and locations as the program and data folder.
inline int RunInBenchDir(int argc, char** argv, int entries, int locations) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  MakeBenchDir(dir.path(), entries, locations);
  SetAppPathOverride(dir.path());
  SetDataPathOverride(dir.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// For the report benchmarks: dir made as above and opened as the program and data folder,
// with its report fields and the numbers (from 1) of the columns a new report starts with.
inline void OpenReportBenchDir(const QString& dir, int entries, QVector<ReportField>& fields, QList<int>& defaults) {
  MakeBenchDir(dir, entries, 40);
  SetAppPathOverride(dir);
  // The log and the field file are read from the data folder, not the program's.
  SetDataPathOverride(dir);
  if (gSQL.Init() != 0 || (fields = LoadReportFields()).isEmpty()) std::abort();
  for (int k = 0; k < fields.size(); ++k)
    if (fields[k].FieldDefault != QLatin1String("0")) defaults << k + 1;
}
