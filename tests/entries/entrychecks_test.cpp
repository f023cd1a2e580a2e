/*
 * Runs the date and time checks of the entry form over tables of typed text. Both checks take the
 * text by reference: accepted text may be rewritten into its standard form, and refused text must
 * stay as typed. A time whose parts are not numbers is also reported in a message box and in
 * Nembo.log, which is why those tests set up a TestDir.
 */
#include <gtest/gtest.h>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "entries/EntryChecks.h"

namespace {

// Builds day 25, month 3, year 2004 in the user's regional order.
QString Regional(const QString& sep, const QString& year = QStringLiteral("2004")) {
  // Follows the letters of the regional order, so "-" gives "25-3-2004" where the day comes first
  // and "3-25-2004" where the month does. Day 25 cannot pass for a month, so a mixed-up order is
  // caught.
  QStringList parts;
  for (const QChar c : RegionalDateOrder())
    parts << (c == QLatin1Char('d') ? QStringLiteral("25") : c == QLatin1Char('M') ? QStringLiteral("3") : year);
  return parts.join(sep);
}

struct DateCase {
  QString in;
  bool ok;
  QString out;
};

}  // namespace

TEST(CheckDateFormat, ReadsLenientlyAndNormalises) {
  // Two-digit years get a century: "04" becomes 2004 and "95" becomes 1995. Both separators of a
  // date have to be the same, so "2004-3.5" is refused.
  const DateCase cases[] = {
      {"2004-3-5", true, "2004-03-05"},
      {"2004-03-05", true, "2004-03-05"},
      {"2004.3.5", true, "2004-03-05"},
      {" 2004-3-5 ", true, "2004-03-05"},
      {"0004-3-5", true, "0004-03-05"},
      {Regional("-"), true, "2004-03-25"},
      {Regional("."), true, "2004-03-25"},
      {Regional("-", "04"), true, "2004-03-25"},
      {Regional("-", "95"), true, "1995-03-25"},
      {"2004-02-30", false, "2004-02-30"},
      {"2004-13-01", false, "2004-13-01"},
      {"2004-2-29", true, "2004-02-29"},
      {"2003-2-29", false, "2003-2-29"},
      {"2004/03/05", false, "2004/03/05"},
      {"2004-3a-5", false, "2004-3a-5"},
      {"", false, ""},
      {"2004-03", false, "2004-03"},
      {"2004-003-05", false, "2004-003-05"},
      {"2004-3.5", false, "2004-3.5"},
  };
  for (const auto& c : cases) {
    QString t = c.in;
    EXPECT_EQ(CheckDateFormat(t), c.ok) << c.in.toStdString();
    EXPECT_EQ(t, c.out) << c.in.toStdString();
  }
}

TEST(CheckTimeFormat, AcceptsRewritesAndRefuses) {
  TestDir dir;
  struct Case {
    QString in;
    bool ok;
    QString out;
  };
  // Four digits without a colon are split in the middle, but three are refused. A fractional hour
  // is rounded half to even: 6.5 becomes 6 and 7.5 becomes 8.
  const Case cases[] = {
      {"0630", true, "06:30"},   {"6:5", true, "06:05"},     {"23:59", true, "23:59"},
      {"00:00", true, "00:00"},  {"630", false, "630"},      {"24:00", false, "24:00"},
      {"12:60", false, "12:60"}, {"", true, ""},             {":", true, ":"},
      {"never", true, "never"},  {"rises", true, "rises"},   {"sets", true, "sets"},
      {"Never", false, "Never"}, {"6.5:30", true, "06:30"},  {"7.5:30", true, "08:30"},
      {"12345", false, "12345"}, {"1:2:3", false, "1:2:3"},
  };
  for (const auto& c : cases) {
    QString t = c.in;
    EXPECT_EQ(CheckTimeFormat(t), c.ok) << c.in.toStdString();
    EXPECT_EQ(t, c.out) << c.in.toStdString();
  }
}

TEST(CheckTimeFormat, PartThatIsNotANumberIsReported) {
  for (const QString& in : {QStringLiteral("12:"), QStringLiteral(":30"), QStringLiteral("ab:cd")}) {
    // A fresh folder for each input, so the Nembo.log read below was written for this input alone.
    TestDir dir;
    QString t = in;
    EXPECT_FALSE(CheckTimeFormat(t)) << in.toStdString();
    EXPECT_EQ(t, in);
    ASSERT_EQ(TestHost().messages.size(), 1u) << in.toStdString();
    EXPECT_EQ(TestHost().messages[0].title, "Nembo Error");
    EXPECT_TRUE(TestHost().messages[0].text.contains("fEntry.CheckTimeFormat"));
    EXPECT_TRUE(dir.Read("Nembo.log").contains("CheckTimeFormat"));
  }
}

TEST(CheckTimeFormat, NegativeHourIsRefused) {
  TestDir dir;
  QString t = "-1:30";
  EXPECT_FALSE(CheckTimeFormat(t));
  EXPECT_EQ(t, "-1:30");
}
