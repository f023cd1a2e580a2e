// scratch: not committed
#include <QAction>
#include "ReportFixture.h"
#include "reports/arLocList.h"
#include "reports/arLogList.h"
#include "reports/engine/Render.h"

// Writes the log report and the location listing out as images, PDF and RTF to be looked at by
// eye; the one expectation, at the end, is that neither run left a message with the test host.
TEST(View, Dump) {
  QByteArray e;
  const char* fish[] = {"Bream", "Flathead~CL~Whiting", "", "Tailor, Jewfish, Snapper and a very long list of other species that must wrap", "Luderick"};
  // The remainders keep values in range: i = 27 gives day 28 and i = 28 starts again at 01, while
  // fish[i % 5] comes round to the empty text at i = 2, 7, 12.
  for (int i = 1; i <= 45; ++i)
    e += EntryXml(i, {{entry::kStartDate, QString("2020-01-%1").arg(i % 28 + 1, 2, 10, QChar('0'))}, {entry::kEndDate, "2020-01-02"},
                      {entry::kStartTime, "06:30"}, {entry::kEndTime, "11:15"}, {entry::kLocNo, i % 2 ? "1" : "2"},
                      {entry::kTideStart, "2"}, {entry::kTideEnd, "3"}, {entry::kPrediction, "4"}, {entry::kFishAction, "2"},
                      {entry::kFishCaught, fish[i % 5]}});
  ReportDir d(e, LocationXml(1, "Breakwall North End", "Drive to the end of Ocean St~CL~Walk 200 m north", "Rocky ledge with deep water close in; good on a rising tide", "0") +
                 LocationXml(2, "Creek Mouth", "", "Sandy", "2", "-33.123456", "151.987654", "10.5"));
  QList<int> nos;
  // Field numbers count from 1, so index k goes in as k + 1; fields whose default is "0" are left
  // out.
  for (size_t k = 0; k < d.fields.size(); ++k) if (Field(d.fields[k], field::kFieldDefault) != "0") nos << int(k + 1);
  // Saving does not create missing folders, so this comes before either report runs.
  QDir().mkpath("/tmp/engview");
  PreviewCapture cap([&](ar::ReportPreview& p) {
    p.RunToEnd();
    p.show();
    p.grab().save("/tmp/engview/preview_log.png");
    ar::PageImage(p.report(), 0, 110).save("/tmp/engview/log_p1.png");
    ar::WritePdf(p.report(), "/tmp/engview/log.pdf");
    ar::WriteRtf(p.report(), "/tmp/engview/log.rtf");
  });
  CreateReport(nullptr, nos, d.fields, 0, false);
  PreviewCapture cap2([&](ar::ReportPreview& p) {
    p.RunToEnd();
    p.show();
    p.grab().save("/tmp/engview/preview_loc.png");
    ar::WritePdf(p.report(), "/tmp/engview/loc.pdf");
    ar::WriteRtf(p.report(), "/tmp/engview/loc.rtf");
  });
  ShowLocationReport(nullptr);
  EXPECT_TRUE(TestHost().messages.empty()) << (TestHost().messages.empty() ? "" : TestHost().messages[0].text.toStdString());
}
