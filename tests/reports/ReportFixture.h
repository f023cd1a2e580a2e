#pragma once
// A program directory with locations and entries, the field list, and a hook that hands
// each previewed report to the test instead of showing it.
#include <QAction>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/ReportLayouts.h"
#include "reports/engine/Render.h"
#include "reports/engine/ReportPreview.h"
#include "store/Values.h"
#include "store/cSQL.h"

// An entry record; fields not given are empty.
inline QByteArray EntryXml(int no, const std::map<int, QString>& values) {
  LogEntry e = MakeEntry(no);
  for (const auto& [position, text] : values) e.at(position) = text;
  return EntryRecordXml(e);
}

inline QByteArray LocationXml(int no, const QString& name, const QString& directions, const QString& description,
                              const QString& access, const QString& lat = "-33.5", const QString& lon = "151.25",
                              const QString& gmt = "10") {
  return LocationRecordXml(MakeLocation(no, name,
                                        {{loc::kLocDirections, directions},
                                         {loc::kLocDescription, description},
                                         {loc::kLocAccess, access},
                                         {loc::kLocLatt, lat},
                                         {loc::kLocLong, lon},
                                         {loc::kLocGMT, gmt},
                                         {loc::kLocDST, "1"}}));
}

struct ReportDir {
  TestDir dir;
  QVector<ReportField> fields;
  ReportDir(const QByteArray& entries, const QByteArray& locations) {
    dir.CopyData();
    dir.Write("location.xml", "<data>" + locations + "</data>");
    dir.Write("nembo.xml", "<data>" + entries + "</data>");
    EXPECT_EQ(dir.InitStore(), 0);
    fields = LoadReportFields();
    EXPECT_FALSE(fields.isEmpty());
  }
  void SetFieldText(int k, int position, const QString& v) { fields[k - 1].at(position) = v; }
};

// While alive, previews go to the body instead of opening.
struct PreviewCapture {
  std::function<void(ar::ReportPreview&)> body;
  int calls = 0;
  explicit PreviewCapture(std::function<void(ar::ReportPreview&)> b) : body(std::move(b)) {
    ar::SetPreviewHook([this](ar::ReportPreview& p) {
      ++calls;
      body(p);
    });
  }
  ~PreviewCapture() { ar::SetPreviewHook(nullptr); }
};

// Clicks a tool of the preview's toolbar, as the user would.
inline void ClickTool(ar::ReportPreview& p, const QString& caption) {
  QAction* a = p.ToolAction(caption);
  ASSERT_TRUE(a) << caption.toStdString();
  QWidget* button = p.tlbPreview->widgetForAction(a);
  ASSERT_TRUE(button) << caption.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

// The texts of a page whose baseline lies within a band of y values, left to right.
inline QStringList TextsInBand(const ar::Page& page, double top, double bottom) {
  std::vector<const ar::TextItem*> items;
  for (const auto& t : page.texts)
    if (t.origin.y() >= top && t.origin.y() < bottom) items.push_back(&t);
  std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->origin.x() < b->origin.x(); });
  QStringList out;
  for (auto* t : items) out << t->text;
  return out;
}

// Runs an outside reader; its standard output.
inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QStringLiteral("<%1 did not finish>").arg(program);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One control of a template as its layout gives it: the text is a label's caption or the
// report field a field shows; summaries and lines are checked apart.
struct ControlRow {
  ar::Kind kind;
  const char* name;
  const char* text;
  const char* font;
  double size;
  bool bold;
  ar::HAlign align;
  ar::VAlign valign;
  int left, top, width, height;
};

inline void ExpectControls(ar::Section& s, const std::vector<ControlRow>& rows) {
  for (const ControlRow& r : rows) {
    SCOPED_TRACE(r.name);
    const ar::Control* c = s.Find(r.name);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, QString(r.name));  // spelled as the layout spells it, not only matched
    EXPECT_EQ(c->kind, r.kind);
    EXPECT_EQ(c->left, r.left);
    EXPECT_EQ(c->top, r.top);
    EXPECT_EQ(c->width, r.width);
    EXPECT_EQ(c->height, r.height);
    EXPECT_TRUE(c->visible);
    if (r.kind == ar::Kind::Picture) continue;
    if (r.kind == ar::Kind::Field && c->summary == ar::Summary::None)
      EXPECT_EQ(c->dataField, QString(r.text));
    else
      EXPECT_EQ(c->caption, QString(r.text));
    EXPECT_EQ(c->font.name, QString(r.font));
    EXPECT_EQ(c->font.size, r.size);
    EXPECT_EQ(c->font.bold, r.bold);
    EXPECT_EQ(c->alignment, r.align);
    EXPECT_EQ(c->verticalAlignment, r.valign);
  }
}
