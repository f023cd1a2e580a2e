/*
 * Checks the conversions between store records and typed values without a store or any file. Each
 * test fills records in a pugixml document by position, converts them and compares the values or
 * the record written back. Multi-line fields exchange the stored ~CL~ mark for a line break,
 * single-line fields keep their text unchanged, and a record that is one field short makes the
 * conversion throw.
 */
#include <gtest/gtest.h>

#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/ReportLayouts.h"
#include "store/Values.h"

namespace {
// Every field gets the same element name, because the conversions go by position. The returned
// node belongs to doc and is valid only while doc lives.
pugi::xml_node MakeRecord(pugi::xml_document& doc, const char* name, int fields) {
  pugi::xml_node r = doc.append_child(name);
  for (int i = 0; i < fields; ++i) r.append_child("f").text().set("");
  return r;
}
}  // namespace

TEST(Values, EntryRoundTripKeepsStoredForms) {
  pugi::xml_document doc;
  pugi::xml_node r = MakeRecord(doc, "nembo", entry::kFieldCount);
  SetField(r, entry::kNemboNo, "7");
  SetField(r, entry::kFishCaught, "2 bream~CL~1 flathead");
  SetField(r, entry::kMoonPhase, "-45");
  SetField(r, entry::kPicture, "a~CL~b");  // single-line field: kept as stored
  LogEntry e = EntryFromRecord(r);
  EXPECT_EQ(e.NemboNo, "7");
  EXPECT_EQ(e.FishCaught, "2 bream\n1 flathead");
  EXPECT_EQ(e.Picture, "a~CL~b");
  ASSERT_TRUE(e.moonPhase());
  EXPECT_EQ(e.moonPhase()->percent, 45);
  EXPECT_FALSE(e.moonPhase()->waxing);

  pugi::xml_document out;
  pugi::xml_node r2 = MakeRecord(out, "nembo", entry::kFieldCount);
  EntryToRecord(e, r2);
  // Compares stored forms, so the line break in FishCaught must have become ~CL~ again.
  for (int i = 0; i < entry::kFieldCount; ++i) EXPECT_EQ(Field(r2, i), Field(r, i)) << i;
}

TEST(Values, MoonPhaseSign) {
  LogEntry e;
  // The sign says whether the moon is waxing, so "-0" is 0 percent waning and "0" is 0 percent
  // waxing. An integer cannot hold that difference; the minus has to be taken from the text.
  // Empty, non-numeric and too large texts give no phase at all.
  const struct { const char* text; int percent; bool waxing; bool valid; } cases[] = {
      {"45", 45, true, true}, {"-0", 0, false, true}, {"0", 0, true, true},
      {"", 0, true, false},   {"abc", 0, true, false}, {"1e20", 0, true, false}};
  for (const auto& c : cases) {
    e.MoonPhase = c.text;
    auto p = e.moonPhase();
    ASSERT_EQ(bool(p), c.valid) << c.text;
    if (p) {
      EXPECT_EQ(p->percent, c.percent) << c.text;
      EXPECT_EQ(p->waxing, c.waxing) << c.text;
    }
  }
  e.setMoonPhase(7, false);
  EXPECT_EQ(e.MoonPhase, "-7");
}

TEST(Values, ShortRecordThrows) {
  pugi::xml_document doc;
  pugi::xml_node r = MakeRecord(doc, "location", loc::kFieldCount - 1);
  EXPECT_ANY_THROW(LocationFromRecord(r));
}

TEST(Values, ReportFieldAndSavedReportKeepEveryField) {
  pugi::xml_document doc;
  pugi::xml_node f = MakeRecord(doc, "field", field::kFieldCount);
  const char* fieldTexts[] = {"5", "LocNo", "Location", "Spot", "16", "8", "0", "1"};
  for (int i = 0; i < field::kFieldCount; ++i) SetField(f, i, fieldTexts[i]);
  const ReportField rf = ReportFieldFromRecord(f);
  EXPECT_EQ(rf.FieldName, "LocNo");
  EXPECT_EQ(rf.FieldLabel, "Spot");
  EXPECT_EQ(rf.at(field::kFieldWidth), "16");

  pugi::xml_node r = MakeRecord(doc, "report", rpt::kFieldCount);
  const char* reportTexts[] = {"2", "Trips a~CL~b", "StartDate,LocNo", "1,5"};
  for (int i = 0; i < rpt::kFieldCount; ++i) SetField(r, i, reportTexts[i]);
  const SavedReport sr = SavedReportFromRecord(r);
  EXPECT_EQ(sr.RptDesc, "Trips a~CL~b");  // single-line: as stored
  EXPECT_EQ(sr.names(), QStringList({"StartDate", "LocNo"}));
  EXPECT_EQ(sr.numbers(), QList<int>({1, 5}));

  // Fresh records with empty fields, so each non-empty text compared below must have been written
  // by the conversion.
  pugi::xml_node f2 = MakeRecord(doc, "field", field::kFieldCount);
  pugi::xml_node r2 = MakeRecord(doc, "report", rpt::kFieldCount);
  ReportFieldToRecord(rf, f2);
  SavedReportToRecord(sr, r2);
  for (int i = 0; i < field::kFieldCount; ++i) EXPECT_EQ(Field(f2, i), fieldTexts[i]) << i;
  for (int i = 0; i < rpt::kFieldCount; ++i) EXPECT_EQ(Field(r2, i), reportTexts[i]) << i;

  SavedReport bad = sr;
  bad.RptFieldNos = "1,x";
  // One part that is not a number makes the whole list fail; it is not skipped.
  EXPECT_ANY_THROW(bad.numbers());
  EXPECT_ANY_THROW(ReportFieldFromRecord(MakeRecord(doc, "field", field::kFieldCount - 1)));
}
