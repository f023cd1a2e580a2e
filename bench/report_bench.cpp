// Log report figures on a realistic program directory: 10,000 entries over 40 locations,
// the default report (the fields whose FieldDefault is not "0").
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/ReportLayouts.h"
#include "reports/arLogList.h"
#include "reports/engine/Render.h"
#include "reports/engine/RtfWriter.h"
#include "reports/engine/ReportPreview.h"
#include "store/cSQL.h"

namespace {

using Clock = std::chrono::steady_clock;
QTemporaryDir* gDir = nullptr;
QVector<ReportField> gFields;
QList<int> gDefault;

void Setup(int rows = 10000) {
  gDir = new QTemporaryDir;
  OpenReportBenchDir(gDir->path(), rows, gFields, gDefault);
}

// From CreateReport to the preview holding its first page.
void BM_FirstPage(benchmark::State& state) {
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now(), t1;
    int ready = 0;
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      t1 = Clock::now();
      ready = p.report().ReadyPages();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    if (ready < 1) state.SkipWithError("no first page");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_FirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From CreateReport to a finished PDF of every page.
void BM_Pdf(benchmark::State& state) {
  const QString file = gDir->filePath("bench.pdf");
  int pages = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now(), t1;
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      p.RunToEnd();
      if (!ar::WritePdf(p.report(), file)) std::abort();
      t1 = Clock::now();
      pages = p.report().PageCount();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["pages"] = pages;
  state.counters["pdf_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_Pdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Every page set text by text with drawText, each text shaped as it is drawn: the way
// pages were drawn before their glyphs were kept. The baseline of BM_PdfDrawing.
void WriteTextByTextPdf(const ar::Report& report, const QString& file) {
  QPdfWriter pdf(file);
  pdf.setResolution(static_cast<int>(ar::kTwipsPerInch));
  pdf.setPageLayout(ar::PageLayoutOf(report));
  QPainter painter(&pdf);
  QPen pen(Qt::black);
  pen.setWidthF(15.0);
  pen.setCapStyle(Qt::FlatCap);
  for (int i = 0; i < report.PageCount(); ++i) {
    if (i > 0) pdf.newPage();
    const ar::Page& page = report.Pages()[static_cast<size_t>(i)];
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ar::ImageItem& im : page.images) painter.drawImage(im.rect, im.image);
    painter.setPen(pen);
    for (const ar::LineItem& l : page.lines) painter.drawLine(l.a, l.b);
    for (const ar::TextItem& t : page.texts) {
      painter.setFont(ar::MakeFont(t.font));
      painter.drawText(QPointF(ar::ItemX(t, report.PageCount()), t.origin.y()), ar::ItemText(t, report.PageCount()));
    }
  }
}

// The PDF of a finished report drawn from kept glyphs, a face at a time, against the same
// pages set text by text, in the same iteration: text_by_text_ratio is the baseline's time
// over ours.
void BM_PdfDrawing(benchmark::State& state) {
  const QString ours = gDir->filePath("drawn.pdf"), theirs = gDir->filePath("text-by-text.pdf");
  double kept = 0, set = 0;
  for (auto _ : state) {
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      p.RunToEnd();
      const Clock::time_point t0 = Clock::now();
      if (!ar::WritePdf(p.report(), ours)) std::abort();
      const Clock::time_point t1 = Clock::now();
      WriteTextByTextPdf(p.report(), theirs);
      const Clock::time_point t2 = Clock::now();
      kept = std::chrono::duration<double>(t1 - t0).count();
      set = std::chrono::duration<double>(t2 - t1).count();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    state.SetIterationTime(kept);
  }
  state.counters["text_by_text_ms"] = set * 1000;
  state.counters["text_by_text_ratio"] = set / kept;
}
BENCHMARK(BM_PdfDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// RTF of every page, for comparison.
void BM_Rtf(benchmark::State& state) {
  const QString file = gDir->filePath("bench.rtf");
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now(), t1;
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      p.RunToEnd();
      if (!ar::WriteRtf(p.report(), file)) std::abort();
      t1 = Clock::now();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["rtf_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_Rtf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory in KiB from /proc/self/status: "VmRSS" now, "VmHWM" the peak.
long StatusKiB(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(static_cast<qsizetype>(std::strlen(key)) + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

// In a child process of its own: one export of rows entries. Prints the seconds from
// CreateReport to the written file, the peak resident memory and what it was before.
int ExportChild(const QString& kind, int rows) {
  Setup(rows);
  // The peak from here on is the report's: the log is loaded, the generator's buffers gone.
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return 3;
  clear.close();
  const long before = StatusKiB("VmRSS:");
  const QString file = gDir->filePath(QStringLiteral("bench.") + kind);
  Clock::time_point t0 = Clock::now(), t1;
  long atPreview = 0;
  size_t packed = 0;
  ar::SetPreviewHook([&](ar::ReportPreview& p) {
    atPreview = StatusKiB("VmHWM:");
    p.RunToEnd();
    packed = p.report().Pages().PackedBytes();
    if (!(kind == QLatin1String("pdf") ? ar::WritePdf(p.report(), file) : ar::WriteRtf(p.report(), file))) std::abort();
    t1 = Clock::now();
  });
  CreateReport(nullptr, gDefault, gFields, 0, false);
  ar::SetPreviewHook(nullptr);
  std::printf("%.4f %ld %ld %ld %zu\n", std::chrono::duration<double>(t1 - t0).count(), StatusKiB("VmHWM:"), before,
              atPreview, packed / 1024);
  gSQL.DeInit();
  SetAppPathOverride(QString());
  delete gDir;
  return 0;
}

// Export time and peak memory, each run in a fresh child: args kind (0 PDF, 1 RTF), rows.
void BM_ExportPeak(benchmark::State& state) {
  const QString kind = state.range(0) == 0 ? QStringLiteral("pdf") : QStringLiteral("rtf");
  double seconds = 0, peak = 0, before = 0, atPreview = 0, packed = 0;
  for (auto _ : state) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--export-child"), kind, QString::number(state.range(1))});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
      state.SkipWithError("the export child failed");
      return;
    }
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 5) {
      state.SkipWithError("the export child said nothing");
      return;
    }
    seconds = v[0].toDouble();
    peak = v[1].toDouble() / 1024;
    before = v[2].toDouble() / 1024;
    atPreview = v[3].toDouble() / 1024;
    packed = v[4].toDouble() / 1024;
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MiB"] = peak;
  state.counters["loaded_MiB"] = before;
  state.counters["report_MiB"] = peak - before;
  // Of that: the report data and the first page, and the finished pages as kept.
  state.counters["data_MiB"] = atPreview - before;
  state.counters["pages_MiB"] = packed;
}
// An empty log shows what the program and a report take by themselves.
BENCHMARK(BM_ExportPeak)
    ->ArgNames({"rtf", "rows"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--export-child") == 0) return ExportChild(QString::fromLatin1(argv[2]), std::atoi(argv[3]));
  Setup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gSQL.DeInit();
  SetAppPathOverride(QString());
  SetDataPathOverride(QString());
  delete gDir;
  return 0;
}
