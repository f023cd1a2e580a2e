/*
 * Turns the bytes of a CSV file into new log entries or locations in three stages: loading decodes
 * the text and matches headings to fields, the preview sorts the rows into ready, duplicate and
 * problem, and the commit stores the ready ones. Fields are handled by an index shared by four
 * parallel lists: name, record position, code table and chosen column. The preview keeps where a
 * row starts, not its cells, so the commit splits and parses the ready rows again with the current
 * column choices. Any change of encoding, separator or columns therefore calls for a new preview
 * before the commit.
 */
#include "exchange/CsvImport.h"

#include <QDate>
#include <QSet>
#include <cmath>

#include "astro/mDay.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "entries/EntryChecks.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/cSQL.h"

namespace csv {

namespace {

// Marks the LocName column of an entry file, which has no position in the entry record. It differs
// from -1, which stands for not found or no column.
constexpr int kLocNameField = -2;
// Counted in UTF-16 units, as QString::size() does.
constexpr int kMaxCell = 65535;
// The largest int16_t, the type that holds record numbers when they are passed back to the store.
constexpr int kMaxNumber = 32767;

QString Quote(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// Drops everything but letters and digits, so "Start Date", "start_date" and "StartDate" all
// become "startdate" and match each other.
QString Normalised(const QString& heading) {
  QString n;
  for (const QChar c : heading)
    if (c.isLetterOrNumber()) n += c.toLower();
  return n;
}

// The one-line form of a text: "a\r\nb" becomes "a~CL~b". CRLF has to be reduced first, or its \r
// would be left standing in front of the marker.
QString Stored(QString s) {
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s.replace(QLatin1Char('\n'), QStringLiteral("~CL~"));
}

// Fields whose line breaks stay real \n characters in the parsed entry or location; the other text
// fields go through Stored and get the marker instead.
bool IsMultiLine(Kind k, int position) {
  if (k == Kind::Locations) return position == loc::kLocDirections || position == loc::kLocDescription;
  return position == entry::kTargetSpecies || position == entry::kBaitUsed || position == entry::kMethod ||
         position == entry::kFishCaught || position == entry::kObbos;
}

// The noun for messages such as "unknown weather 'x'". For locations it is asked only about coded
// fields, so the position is not looked at there.
QString CodeNoun(Kind k, int position) {
  if (k == Kind::Locations) return QStringLiteral("access");
  switch (position) {
    case entry::kTideStart: return QStringLiteral("tide at start");
    case entry::kTideEnd: return QStringLiteral("tide at end");
    case entry::kPrediction: return QStringLiteral("prediction");
    case entry::kWindDir: return QStringLiteral("wind direction");
    case entry::kWindStrength: return QStringLiteral("wind strength");
    case entry::kWeather: return QStringLiteral("weather");
    case entry::kWaterClarity: return QStringLiteral("water clarity");
    case entry::kFishAction: return QStringLiteral("fishing action");
    case entry::kAirPressure: return QStringLiteral("pressure tendency");
    default: return QStringLiteral("code");
  }
}

// Minutes of a normalised time text, with the non-clock texts kept apart.
quint64 TimeCode(const QString& t) {
  // Clock times give 0 to 1439 ("07:30" is 450), so codes from 3000 up cannot meet one. The
  // highest code for other texts is 3002 + 999 = 4001, which still fits the 12 bits EntryKey
  // leaves for it.
  if (t.isEmpty()) return 3000;
  if (t == QLatin1String(":")) return 3001;
  if (t.size() == 5 && t[2] == QLatin1Char(':')) return quint64(t.left(2).toInt() * 60 + t.mid(3).toInt());
  return 3002 + quint64(qHash(t) % 1000);
}

// A stored yyyy-mm-dd date; QDate::fromString with a format is far slower.
QDate IsoToDate(const QString& t) {
  // Gives an invalid date for any other form; callers test isValid() before they use the result.
  if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-')) return {};
  bool y = false, m = false, d = false;
  const QDate date(t.left(4).toInt(&y), t.mid(5, 2).toInt(&m), t.mid(8, 2).toInt(&d));
  return y && m && d ? date : QDate();
}

// Two entries count as the same when start day, start time and location agree. The three are
// packed into one number: location in the low 18 bits, time code in the 12 bits above, Julian day
// from bit 30 up. With plain numbers as keys, the duplicate test is one hash lookup per row.
quint64 EntryKey(const QDate& d, const QString& time, quint64 loc) {
  return (quint64(d.toJulianDay()) << 30) | (TimeCode(time) << 18) | (loc & 0x3FFFF);
}

// A number as the location editor's boxes hold it; a decimal comma is read as a point.
bool ReadNumber(QString& t, double limit, QString& why, const QString& noun) {
  // Works in place, so the caller's text ends up trimmed and with a decimal point. An empty text
  // is accepted and stays empty.
  t = t.trimmed();
  if (t.isEmpty()) return true;
  // "51,5" becomes "51.5". A text with several commas, or with a comma and a point such as
  // "1,234.5", is left alone and then fails as a number.
  if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) {
    why = noun + QStringLiteral(" ") + Quote(t) + QStringLiteral(" is not a number");
    return false;
  }
  // The limit itself is allowed: a latitude of exactly 90 or -90 passes.
  if (std::fabs(v) > limit) {
    why = noun + QStringLiteral(" ") + t + QStringLiteral(" is out of range (-%1 to %1)").arg(limit);
    return false;
  }
  return true;
}

}  // namespace

QString DateOrderName(DateOrder order) {
  switch (order) {
    case DateOrder::YearMonthDay: return QStringLiteral("year-month-day");
    case DateOrder::DayMonthYear: return QStringLiteral("day-month-year");
    case DateOrder::MonthDayYear: return QStringLiteral("month-day-year");
    case DateOrder::Regional: break;
  }
  return QStringLiteral("regional");
}

// Tries the stored form first, then splits the cell into three groups of digits and reads them in
// the given order. On success text receives the date; on failure text is left as it was and why
// holds the message.
bool ReadImportDate(const QString& cell, DateOrder order, QString& text, QString& why) {
  // yyyy-mm-dd as stored reads the same in every order.
  if (cell.size() == 10 && cell[4] == QLatin1Char('-') && cell[7] == QLatin1Char('-')) {
    bool y = false, m = false, d = false;
    const QDate date(cell.left(4).toInt(&y), cell.mid(5, 2).toInt(&m), cell.mid(8, 2).toInt(&d));
    // toInt accepts a sign, so "+5" would pass as a month; AllDigits closes that gap. A cell that
    // fails here is not refused yet but goes on to the general reading below.
    if (y && m && d && date.isValid() && AllDigits(cell.left(4)) && AllDigits(cell.mid(5, 2)) && AllDigits(cell.mid(8, 2))) {
      text = cell;
      return true;
    }
  }
  QString t = cell.trimmed();
  t.replace(QLatin1Char('/'), QLatin1Char('-'));
  QStringList parts;
  // Slashes have become hyphens, so "3/4/24" splits as "3-4-24". One separator has to be used
  // throughout: "3-4.24" gives two parts either way and is no date.
  for (const QChar sep : {QLatin1Char('-'), QLatin1Char('.')}) {
    const QStringList p = t.split(sep);
    if (p.size() == 3 && AllDigits(p[0]) && AllDigits(p[1]) && AllDigits(p[2])) parts = p;
  }
  if (parts.isEmpty()) {
    why = Quote(cell) + QStringLiteral(" is not a date");
    return false;
  }
  // CheckDateFormat works on a copy, and text takes over what it leaves there. If it refuses the
  // date, control falls through to the message at the end.
  if (order == DateOrder::Regional) {
    QString x = t;
    if (CheckDateFormat(x)) {
      text = x;
      return true;
    }
  } else {
    // A four-digit year first is unambiguous whatever the order.
    int y = 0, m = 1, d = 2;
    // For "3/4/24", day-month-year reads 3 April and month-day-year reads 4 March. For "2024/4/3"
    // the indices stay year, month, day in both.
    if (parts[0].size() != 4) {
      if (order == DateOrder::DayMonthYear) y = 2, m = 1, d = 0;
      if (order == DateOrder::MonthDayYear) y = 2, m = 0, d = 1;
    }
    const QString& ys = parts[y];
    // A two-digit year is accepted only in the last place. "24-04-03" read as year-month-day is
    // therefore refused rather than guessed at.
    if ((ys.size() == 4 || (ys.size() == 2 && y == 2)) && parts[m].size() <= 2 && parts[d].size() <= 2) {
      const QDate date(FullYear(ys), parts[m].toInt(), parts[d].toInt());
      // Catches days the calendar does not have, such as 31 February.
      if (date.isValid()) {
        text = DateText(date);
        return true;
      }
    }
  }
  const DateOrder shown = order;
  why = QStringLiteral("date ") + cell.trimmed() + QStringLiteral(" does not exist");
  // The order is named only where it decided the reading, so "31/02/2024" read as day-month-year
  // gets the addition and "2024/02/31" does not.
  if (shown != DateOrder::YearMonthDay && parts[0].size() != 4)
    why += QStringLiteral(" (read as ") +
           (shown == DateOrder::Regional
                ? RegionalDateOrder().replace(QLatin1Char('d'), QStringLiteral("day-")).replace(QLatin1Char('M'), QStringLiteral("month-")).replace(QLatin1Char('y'), QStringLiteral("year-")).chopped(1)
                : DateOrderName(shown)) +
           QLatin1Char(')');
  return false;
}

// Returns false for a text that is no time and leaves text unchanged then. An empty cell is
// accepted. text is written only as the last step before returning true, which lets CommitEntries
// pass one string as both arguments.
bool ReadImportTime(const QString& cell, QString& text) {
  // hh:mm as stored passes the check unchanged; most cells are in that form.
  auto digit = [&](int i) { return cell[i] >= QLatin1Char('0') && cell[i] <= QLatin1Char('9'); };
  // Hours up to 23 and a first minute digit up to 5. "24:00" fails here and is left to
  // CheckTimeFormat further down.
  if (cell.size() == 5 && cell[2] == QLatin1Char(':') && digit(0) && digit(1) && digit(3) && digit(4) &&
      (cell[0].unicode() - '0') * 10 + (cell[1].unicode() - '0') <= 23 && cell[3] <= QLatin1Char('5')) {
    text = cell;
    return true;
  }
  QString t = cell.trimmed();
  // The words match in lower case only. They are accepted for any time here; ParseEntry refuses
  // them outside the sun and moon fields.
  if (t.isEmpty() || t == QLatin1String(":") || t == QLatin1String("never") || t == QLatin1String("sets") ||
      t == QLatin1String("rises")) {
    text = t;
    return true;
  }
  // Parts that are not numbers would make the check report a failure; they are just bad input here.
  const qsizetype p = t.indexOf(QLatin1Char(':'));
  // Without a colon exactly four characters are needed: "0730" is taken as "07" and "30", while
  // "730" is refused.
  if (p < 0 && t.size() != 4) return false;
  for (const QString& part : {p < 0 ? t.left(2) : t.left(p), p < 0 ? t.mid(2, 2) : t.mid(p + 1)}) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (part.trimmed().isEmpty() || !ok || !std::isfinite(v)) return false;
  }
  if (!CheckTimeFormat(t)) return false;
  text = t;
  return true;
}

// Fills the parallel lists that share the field index: fieldNames_, positions_, codes_ and
// columnOf_. They must stay equal in length and order, because the parsers walk them together.
Import::Import(Kind kind) : kind_(kind) {
  const QStringList all = Columns(kind);
  for (qsizetype i = 0; i < all.size(); ++i) {
    // A record's own number is not imported, since the commit writes 0 for it. LocNo stays a field
    // of an entry file, where it tells which location the entry belongs to.
    if (all[i] == QLatin1String("NemboNo") || (kind == Kind::Locations && all[i] == QLatin1String("LocNo"))) continue;
    fieldNames_ << all[i];
  }
  for (const QString& name : fieldNames_) {
    int position = kLocNameField;
    if (kind == Kind::Entries) {
      // LocName is not among the record's names, so it keeps kLocNameField.
      for (int p = 0; p < entry::kFieldCount; ++p)
        if (name == QLatin1String(entry::kFieldNames[p])) position = p;
    } else {
      // Looked up in the full column list, not in fieldNames_, so that leaving out LocNo does not
      // shift the positions.
      position = int(Columns(kind).indexOf(name));
    }
    positions_ << position;
    QHash<QString, QString> codes;
    const QStringList texts = position >= 0 ? CodeTexts(kind, position) : QStringList();
    // A coded cell may hold the text in any case or the code itself: the text at index 2 is
    // entered in lower case and as "2", both leading to "2".
    for (qsizetype c = 0; c < texts.size(); ++c) {
      codes.insert(texts[c].toLower(), QString::number(c));
      codes.insert(QString::number(c), QString::number(c));
    }
    // Stands for an empty stored value. A field without code texts keeps an empty table, which is
    // how the parsers recognise plain text.
    if (!texts.isEmpty()) codes.insert(QStringLiteral("not set"), QString());
    codes_ << codes;
  }
  // -1 means that no column is chosen for the field.
  columnOf_.fill(-1, fieldNames_.size());
}

// Returns the index into the parallel lists, which is not the position in the record; positions_
// translates between them. Gives -1 for an unknown name.
int Import::FieldIndex(const QString& name) const {
  for (qsizetype i = 0; i < fieldNames_.size(); ++i)
    if (fieldNames_[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// The steps build on each other: the separator is looked for in decoded text, and the header needs
// both. The raw bytes are kept so that SetEncoding can decode them afresh. False means that error_
// says why no header could be read.
bool Import::Load(const QByteArray& raw) {
  raw_ = raw;
  encoding_ = DetectEncoding(raw_);
  text_ = Decode(raw_, encoding_);
  separator_ = DetectSeparator(text_);
  ReadHeader();
  AutoMap();
  return error_.isEmpty();
}

// Keeps the separator in use. As in SetSeparator, reading the header again drops the previewed
// rows, and AutoMap replaces column choices made by hand.
void Import::SetEncoding(Encoding e) {
  encoding_ = e;
  text_ = Decode(raw_, encoding_);
  ReadHeader();
  AutoMap();
}

void Import::SetSeparator(Separator s) {
  separator_ = s;
  ReadHeader();
  AutoMap();
}

// Finds the first row that is not blank and notes where the body begins. On failure header_ stays
// empty and error_ is set; AutoMap and Preview both stop on that. Old rows are dropped because
// their offsets belong to the previous text or separator.
void Import::ReadHeader() {
  error_.clear();
  header_.clear();
  rows_.clear();
  problems_.clear();
  const QByteArray& b = text_.bytes;
  // Measured from after the byte-order mark, so a file holding nothing else counts as empty.
  if (b.size() <= text_.start) {
    error_ = QStringLiteral("The file is empty.");
    return;
  }
  const qsizetype zero = b.indexOf('\0', text_.start);
  if (zero >= 0) {
    error_ = QStringLiteral("The file holds binary data (a zero byte at byte %1), not CSV text.").arg(zero + 1);
    return;
  }
  Reader r(b, SeparatorChar(separator_), text_.start);
  QVector<SplitProblem> split;
  QStringList cells;
  while (r.Next(cells, split)) {
    // Blank rows ahead of the header are skipped, including rows made up of separators and spaces
    // only.
    bool blank = true;
    for (const QString& c : cells) blank = blank && c.trimmed().isEmpty();
    if (blank) continue;
    header_ = cells;
    break;
  }
  if (header_.isEmpty()) {
    error_ = QStringLiteral("The file holds no header row.");
    return;
  }
  if (!split.isEmpty()) {
    error_ = QStringLiteral("The header row on line %1 cannot be read: %2.").arg(r.RowLine()).arg(split.first().why);
    header_.clear();
    return;
  }
  // Offset and line are kept together so that Preview can start behind the header and still report
  // line numbers of the whole file.
  bodyStart_ = r.Position();
  bodyLine_ = r.Line();
}

// Starts from no choices at all and matches headings to fields by their normalised form. The field
// names are entered first, as they come from this program's own export.
void Import::AutoMap() {
  columnOf_.fill(-1, fieldNames_.size());
  notes_.clear();
  if (header_.isEmpty()) return;
  QHash<QString, int> alias;  // normalised heading -> field
  for (qsizetype f = 0; f < fieldNames_.size(); ++f) alias.insert(Normalised(fieldNames_[f]), int(f));
  if (kind_ == Kind::Entries && gSQL.IsInitialised()) {
    // The report headings and descriptions of field.xml, as a report or an older export shows them.
    RecordList list;
    if (gSQL.FieldList(list) == 0)
      for (pugi::xml_node r : list) {
        QString name, desc, label;
        // A record whose texts cannot be read adds no headings; the others still do.
        if (!Ignore([&] { name = Field(r, 1); desc = Field(r, 2); label = Field(r, 3); })) continue;
        // The descriptions of LocNo lead to the location's name. A column headed LocNo itself is
        // still read as the number, because that heading is already taken.
        const int f = name == QLatin1String("LocNo") ? FieldIndex(QStringLiteral("LocName")) : FieldIndex(name);
        if (f < 0) continue;
        // Whatever is in the table already wins, so a description can never take over the name of
        // another field.
        for (const QString& h : {desc, label})
          if (!alias.contains(Normalised(h))) alias.insert(Normalised(h), f);
      }
  }
  if (kind_ == Kind::Locations) {
    const char* const extra[][2] = {{"Name", "LocName"},          {"Location", "LocName"},        {"Location Name", "LocName"},
                                    {"Directions", "LocDirections"}, {"How To Get There", "LocDirections"},
                                    {"Description", "LocDescription"}, {"Access", "LocAccess"},
                                    {"Accessible By", "LocAccess"}, {"Latitude", "LocLatt"},     {"Lat", "LocLatt"},
                                    {"Longitude", "LocLong"},      {"Long", "LocLong"},          {"Lon", "LocLong"},
                                    {"GMT", "LocGMT"},              {"GMT Difference", "LocGMT"}, {"DST", "LocDST"},
                                    {"Daylight Saving", "LocDST"},  {"Picture", "LocPicture"}};
    // Unlike the headings from field.xml, these replace an equal entry that is already in the
    // table.
    for (const auto& e : extra) alias.insert(Normalised(QString::fromLatin1(e[0])), FieldIndex(QString::fromLatin1(e[1])));
  }
  QHash<QString, int> seen;
  for (qsizetype c = 0; c < header_.size(); ++c) {
    const QString h = header_[c].trimmed();
    if (h.isEmpty()) continue;
    // Repeated headings are compared without regard to case, and the leftmost column is the one
    // that counts.
    if (seen.contains(h.toLower())) {
      notes_ << QStringLiteral("Column %1 has the same heading %2 as column %3; only column %3 is matched.")
                    .arg(c + 1)
                    .arg(Quote(h))
                    .arg(seen.value(h.toLower()) + 1);
      continue;
    }
    seen.insert(h.toLower(), int(c));
    const auto it = alias.constFind(Normalised(h));
    // Different headings can lead to the same field, such as "Lat" and "Latitude"; the first from
    // the left keeps it.
    if (it != alias.constEnd() && columnOf_[*it] < 0) columnOf_[*it] = int(c);
  }
}

// Put together afresh on each call from the current choices, so a note disappears once its column
// or the default location has been chosen. Notes do not stop the import by themselves.
QStringList Import::Notes() const {
  QStringList n;
  if (!text_.valid)
    n << QStringLiteral("The file is not valid %1 text; letters may be wrong. Try another encoding.").arg(EncodingName(encoding_));
  n << notes_;
  if (!header_.isEmpty()) {
    const QString must = kind_ == Kind::Entries ? QStringLiteral("StartDate") : QStringLiteral("LocName");
    if (Column(FieldIndex(must)) < 0) n << QStringLiteral("No column is chosen for %1, so no row can be imported.").arg(must);
    if (kind_ == Kind::Entries && Column(FieldIndex(QStringLiteral("LocName"))) < 0 &&
        Column(FieldIndex(QStringLiteral("LocNo"))) < 0 && defaultLocation_.isEmpty())
      n << QStringLiteral("No column is chosen for the location (LocName or LocNo), and no location is chosen for rows without one.");
  }
  return n;
}

// An unknown field is ignored, while a column outside the header clears the choice. The rows keep
// their old status until Preview runs again.
void Import::SetColumn(int field, int column) {
  if (field < 0 || field >= columnOf_.size()) return;
  columnOf_[field] = column >= 0 && column < header_.size() ? column : -1;
}

// Takes the field by name and the column as a heading, as a number counted from 1, or as "none" or
// an empty text to clear it. On false the previous choice stands and why explains the refusal.
bool Import::Map(const QString& field, const QString& column, QString& why) {
  const int f = FieldIndex(field.trimmed());
  if (f < 0) {
    why = QStringLiteral("%1 is not a field; expected one of %2").arg(Quote(field), fieldNames_.join(QStringLiteral(", ")));
    return false;
  }
  const QString c = column.trimmed();
  if (c.isEmpty() || c.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
    columnOf_[f] = -1;
    return true;
  }
  // Headings are tried before numbers, so "3" picks a column headed 3 if there is one and only
  // otherwise the third column. Upper and lower case must agree here.
  QVector<int> matches;
  for (qsizetype i = 0; i < header_.size(); ++i)
    if (header_[i].trimmed() == c) matches << int(i);
  if (matches.size() == 1) {
    columnOf_[f] = matches[0];
    return true;
  }
  if (matches.size() > 1) {
    why = QStringLiteral("the heading %1 names %2 columns; give the column's number instead").arg(Quote(c)).arg(matches.size());
    return false;
  }
  bool ok = false;
  const int n = c.toInt(&ok);
  // People count columns from 1 and columnOf_ from 0: "2" is stored as 1.
  if (ok && n >= 1 && n <= header_.size()) {
    columnOf_[f] = n - 1;
    return true;
  }
  why = QStringLiteral("the file has no column %1; expected a heading of its header or a number from 1 to %2")
            .arg(Quote(c))
            .arg(header_.size());
  return false;
}

// A number above 0 sends the rows with this name to that existing location; 0 has the location
// created.
void Import::MapNewLocation(int index, int number) {
  if (index >= 0 && index < newLocations_.size()) newLocations_[index].mapTo = number;
}

// Problems are filed under the file's column, not the field, so that ProblemText can show the
// heading the user knows. Without a chosen column it is -1.
void Import::FieldProblem(QVector<Problem>& problems, int field, const QString& why) const {
  problems.push_back({columnOf_.value(field, -1), why});
}

// The text of one field with the export's guard apostrophe removed. An empty result can mean no
// column, a row that is too short, an empty cell or a refused one; only the refused one adds a
// problem.
QString Import::Cell(const QStringList& cells, int field, QVector<Problem>& problems) const {
  const int c = columnOf_.value(field, -1);
  if (c < 0 || c >= cells.size()) return {};
  const QString& v = cells[c];
  if (v.size() > kMaxCell) {
    FieldProblem(problems, field, QStringLiteral("the cell holds %L1 characters; a field holds at most %L2").arg(v.size()).arg(kMaxCell));
    return {};
  }
  for (const QChar ch : v) {
    const ushort u = ch.unicode();
    // XML 1.0 allows no control characters below U+0020 except tab, line feed and carriage return,
    // nor U+FFFE and U+FFFF, and the records are XML nodes.
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
      FieldProblem(problems, field, QStringLiteral("the cell holds the control character U+%1").arg(u, 4, 16, QLatin1Char('0')));
      return {};
    }
    // U+FFFD is what decoders put in place of unreadable bytes. In a file that decoded cleanly it
    // is a character of the text and is accepted.
    if (u == 0xFFFD && !text_.valid) {
      FieldProblem(problems, field, QStringLiteral("the cell holds bytes that are not %1 text").arg(EncodingName(encoding_)));
      return {};
    }
  }
  return Unguard(v);
}

// Reads one row into e and resolves its location. locRef is the number of an existing location,
// -(index + 1) for one in newLocations_, or 0 when none was found. Preview passes registering as
// true to collect and count unknown names; CommitEntries passes false so that list and counts stay
// as previewed. True means this call added no problem, whatever problems already held.
bool Import::ParseEntry(const QStringList& cells, LogEntry& e, int& locRef, QVector<Problem>& problems,
                        bool registering) {
  const int before = int(problems.size());
  e = LogEntry();
  QString locName, locNo;
  for (qsizetype f = 0; f < fieldNames_.size(); ++f) {
    const int field = int(f);
    const int p = positions_[f];
    const QString v = Cell(cells, field, problems);
    // Must be handled before e.at, as LocName has no position in the record. Name and number are
    // set aside because the location is settled only after all fields are read.
    if (p == kLocNameField) {
      locName = v.trimmed();
      continue;
    }
    QString& out = e.at(p);
    switch (p) {
      case entry::kLocNo: locNo = v.trimmed(); break;
      case entry::kStartDate:
      case entry::kEndDate: {
        if (v.trimmed().isEmpty()) {
          // Only the start date is required; an empty end date is filled in below.
          if (p == entry::kStartDate) FieldProblem(problems, field, QStringLiteral("the start date is missing"));
          break;
        }
        QString why;
        if (!ReadImportDate(v, dateOrder_, out, why)) FieldProblem(problems, field, why);
        break;
      }
      case entry::kStartTime:
      case entry::kEndTime:
      case entry::kHighTide:
      case entry::kLowTide:
      case entry::kSunRise:
      case entry::kSunSet:
      case entry::kMoonRise:
      case entry::kMoonSet: {
        // Relies on the sun and moon positions lying next to each other, from kSunRise to
        // kMoonSet.
        const bool words = p >= entry::kSunRise && p <= entry::kMoonSet;
        QString t;
        const QString trimmed = v.trimmed();
        const bool word = trimmed == QLatin1String("never") || trimmed == QLatin1String("sets") || trimmed == QLatin1String("rises");
        if (!ReadImportTime(v, t) || (word && !words))
          FieldProblem(problems, field, QStringLiteral("time %1 is not a time of day (hh:mm)").arg(Quote(trimmed)));
        else
          out = t;
        break;
      }
      case entry::kMoonPhase: {
        const QString t = v.trimmed();
        if (t.isEmpty()) break;
        QString digits = t;
        const bool minus = t.startsWith(QLatin1Char('-'));
        if (minus || t.startsWith(QLatin1Char('+'))) digits = t.mid(1);
        // After the sign at most three digits are allowed, which also keeps toInt within range.
        // "+045" is stored as "45" and "-7" as "-7".
        if (!AllDigits(digits) || digits.size() > 3 || digits.toInt() > 100)
          FieldProblem(problems, field, QStringLiteral("moon phase %1 is not a whole number from -100 to 100").arg(Quote(t)));
        else
          out = (minus ? QStringLiteral("-") : QString()) + QString::number(digits.toInt());
        break;
      }
      default: {
        if (!codes_[f].isEmpty()) {
          const QString t = v.trimmed();
          if (t.isEmpty()) break;
          // Finds the text or the code and stores the code; "not set" stores an empty value.
          const auto it = codes_[f].constFind(t.toLower());
          if (it == codes_[f].constEnd())
            FieldProblem(problems, field, QStringLiteral("unknown %1 %2").arg(CodeNoun(kind_, p), Quote(t)));
          else
            out = *it;
        } else {
          out = IsMultiLine(kind_, p) ? QString(v).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : Stored(v);
        }
      }
    }
  }
  const int endField = FieldIndex(QStringLiteral("EndDate"));
  // A trip without an end date ended the day it started, as a new entry does.
  if (!e.StartDate.isEmpty() && e.EndDate.isEmpty()) e.EndDate = e.StartDate;
  // Dates in yyyy-mm-dd form sort as text in calendar order, so comparing strings is enough. A
  // date that could not be read is empty and causes no second message here.
  if (!e.StartDate.isEmpty() && !e.EndDate.isEmpty() && e.EndDate < e.StartDate)
    FieldProblem(problems, endField,
                 QStringLiteral("the end date %1 is before the start date %2").arg(e.EndDate, e.StartDate));

  // The location: by name, else by number, else the chosen default.
  locRef = 0;
  const int nameField = FieldIndex(QStringLiteral("LocName")), noField = FieldIndex(QStringLiteral("LocNo"));
  // A name takes precedence: when it is given, the number only helps to choose between locations
  // of the same name.
  if (!locName.isEmpty()) {
    const Location* found = nullptr;
    // The same name, preferring the one of the same number; else the name in any case.
    for (const int i : byName_.value(locName))
      if (!found || locations_[i].LocNo == locNo) found = &locations_[i];
    if (!found)
      for (const int i : byLowerName_.value(locName.toLower()))
        if (!found) found = &locations_[i];
    if (found) {
      locRef = found->LocNo.toInt();
    } else {
      // New names are compared without regard to case, so "Pier" and "pier" become one location,
      // spelled as it first appeared.
      int index = -1;
      for (qsizetype i = 0; i < newLocations_.size(); ++i)
        if (newLocations_[i].name.compare(locName, Qt::CaseInsensitive) == 0) index = int(i);
      if (index < 0 && registering) {
        newLocations_.push_back({locName, 0, 0});
        index = int(newLocations_.size()) - 1;
      }
      if (index >= 0) {
        if (registering) ++newLocations_[index].rows;
        // The first new location is -1 and not 0, which keeps it apart from the value for no
        // location.
        locRef = newLocations_[index].mapTo > 0 ? newLocations_[index].mapTo : -(index + 1);
      }
    }
  } else if (!locNo.isEmpty()) {
    // Compared as text with the stored number, so "007" does not find location 7.
    if (byNumber_.contains(locNo)) locRef = locNo.toInt();
    if (locRef == 0) FieldProblem(problems, noField, QStringLiteral("the log has no location numbered %1").arg(Quote(locNo)));
  } else if (!defaultLocation_.isEmpty()) {
    locRef = defaultLocation_.toInt();
  } else {
    FieldProblem(problems, Column(nameField) >= 0 ? nameField : noField, QStringLiteral("the location is missing"));
  }
  // A location still to be created has no number yet; CommitEntries fills it in.
  if (locRef > 0) e.LocNo = QString::number(locRef);
  return int(problems.size()) == before;
}

// Reads one row into l. Only the name is required. True means this call added no problem; problems
// from splitting the row are the caller's to check.
bool Import::ParseLocation(const QStringList& cells, Location& l, QVector<Problem>& problems) const {
  const int before = int(problems.size());
  l = Location();
  for (qsizetype f = 0; f < fieldNames_.size(); ++f) {
    const int field = int(f);
    const int p = positions_[f];
    const QString v = Cell(cells, field, problems);
    QString& out = l.at(p);
    QString why;
    switch (p) {
      case loc::kLocName:
        out = Stored(v.trimmed());
        if (out.isEmpty()) FieldProblem(problems, field, QStringLiteral("the location name is missing"));
        break;
      case loc::kLocLatt:
      case loc::kLocLong:
      case loc::kLocGMT: {
        out = v;
        // Degrees for latitude and longitude, hours for the GMT difference.
        const double limit = p == loc::kLocLatt ? 90 : p == loc::kLocLong ? 180 : 14;
        const QString noun = p == loc::kLocLatt ? QStringLiteral("latitude") : p == loc::kLocLong ? QStringLiteral("longitude") : QStringLiteral("GMT difference");
        if (!ReadNumber(out, limit, why, noun)) FieldProblem(problems, field, why);
        break;
      }
      case loc::kLocDST: {
        const QString t = v.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("true")) out = QStringLiteral("1");
        else if (t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("false")) out = QStringLiteral("0");
        else if (!t.isEmpty()) FieldProblem(problems, field, QStringLiteral("daylight saving %1 is not 1 or 0").arg(Quote(v.trimmed())));
        break;
      }
      default:
        if (!codes_[f].isEmpty()) {
          const QString t = v.trimmed();
          if (t.isEmpty()) break;
          const auto it = codes_[f].constFind(t.toLower());
          if (it == codes_[f].constEnd()) FieldProblem(problems, field, QStringLiteral("unknown %1 %2").arg(CodeNoun(kind_, p), Quote(t)));
          else out = *it;
        } else {
          out = IsMultiLine(kind_, p) ? QString(v).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : Stored(v);
        }
    }
  }
  return int(problems.size()) == before;
}

// Splits a single row again from its stored offset. This holds only while text and separator are
// those of the preview; changing either goes through ReadHeader, which empties rows_.
bool Import::ReadRow(qsizetype offset, int line, QStringList& cells, QVector<SplitProblem>& split) const {
  Reader r(text_.bytes, SeparatorChar(separator_), offset, line);
  return r.Next(cells, split);
}

// Judges all rows without writing to the log. It starts over on each call, apart from the choices
// made for new locations, which are carried across by name because their indices may change.
void Import::Preview() {
  rows_.clear();
  problems_.clear();
  locations_ = gSQL.IsInitialised() ? LoadLocations() : QVector<Location>();
  byName_.clear();
  byLowerName_.clear();
  byNumber_.clear();
  for (int i = 0; i < locations_.size(); ++i) {
    const QString name = locations_[i].LocName.trimmed();
    byName_[name] << i;
    byLowerName_[name.toLower()] << i;
    byNumber_.insert(locations_[i].LocNo, i);
  }
  // Locations named before keep the choice made for them.
  QHash<QString, int> chosen;
  for (const NewLocation& n : newLocations_) chosen.insert(n.name.toLower(), n.mapTo);
  newLocations_.clear();
  if (!error_.isEmpty() || header_.isEmpty()) return;

  // What the log holds now: its keys for the duplicates, its last number for the room left.
  QSet<quint64> logKeys;
  QSet<QString> logNames;
  // Stays 0 for an empty or closed log, which leaves the full range of numbers free.
  lastNumber_ = 0;
  RecordList list;
  const bool listed = gSQL.IsInitialised() &&
                      (kind_ == Kind::Entries ? gSQL.EntryList(list) : gSQL.LocationList(list)) == 0;
  if (listed) {
    for (pugi::xml_node r : list) {
      Ignore([&] {
        if (kind_ == Kind::Entries) {
          const QDate d = IsoToDate(Field(r, entry::kStartDate));
          // Entries without a readable start date get no key, so no row is taken for their
          // duplicate.
          if (d.isValid()) logKeys.insert(EntryKey(d, Field(r, entry::kStartTime), quint64(Field(r, entry::kLocNo).toInt())));
        } else {
          logNames.insert(Field(r, loc::kLocName).trimmed().toLower());
        }
      });
    }
    if (!list.empty()) Ignore([&] { lastNumber_ = ToInt32(Field(list.back(), 0)); });
  }

  // Hold the line on which a key or name was first accepted, for the message about a later
  // duplicate.
  QHash<quint64, int> fileKeys;
  QHash<QString, int> fileNames;
  int ready = 0;
  const char sep = SeparatorChar(separator_);
  Reader reader(text_.bytes, sep, bodyStart_, bodyLine_);
  QStringList cells;
  QVector<SplitProblem> split;
  QVector<Problem> problems;
  LogEntry e;
  Location l;
  while (reader.Next(cells, split)) {
    // A row with a splitting problem is never blank, so it is reported instead of skipped.
    bool blank = split.isEmpty();
    for (const QString& c : cells) blank = blank && c.trimmed().isEmpty();
    if (blank) continue;
    problems.clear();
    for (const SplitProblem& s : split) problems.push_back({s.column, s.why});
    // Column -1 marks a problem of the row as a whole. Too many and too few cells are both
    // refused, since the values may have slipped into the wrong columns.
    if (cells.size() != header_.size())
      problems.push_back({-1, QStringLiteral("the row has %1 cells, the header %2").arg(cells.size()).arg(header_.size())});
    // The problems of all rows share one vector; a row notes where its own begin and, below, how
    // many there are. The slices stay right because problems_ is only appended to, in row order.
    Row row{reader.RowOffset(), reader.RowLine(), Status::Ready, int(problems_.size()), 0, -1};
    int locRef = 0;
    bool good = false;
    quint64 key = 0;
    QString name;
    if (kind_ == Kind::Entries) {
      // The second test is needed because ParseEntry answers for its own problems only, not for
      // those from splitting or the cell count.
      good = ParseEntry(cells, e, locRef, problems, true) && problems.isEmpty();
      if (good) {
        const QDate d = IsoToDate(e.StartDate);
        // New locations need keys of their own: reference -1 gives 0x20001, or 131073, far above
        // the highest record number of 32767 and still within 18 bits.
        key = EntryKey(d, e.StartTime, locRef > 0 ? quint64(locRef) : quint64(0x20000 - locRef));
      }
    } else {
      good = ParseLocation(cells, l, problems) && problems.isEmpty();
      name = l.LocName.trimmed().toLower();
    }
    if (!good) {
      row.status = Status::Problem;
    } else if (kind_ == Kind::Entries ? logKeys.contains(key) : logNames.contains(name)) {
      row.status = Status::Duplicate;
      // 0 means the record is in the log already; a positive value is the line of the earlier row
      // in this file.
      row.duplicateOf = 0;
    } else if (kind_ == Kind::Entries && fileKeys.contains(key)) {
      row.status = Status::Duplicate;
      row.duplicateOf = fileKeys.value(key);
    } else if (kind_ == Kind::Locations && fileNames.contains(name)) {
      row.status = Status::Duplicate;
      row.duplicateOf = fileNames.value(name);
    } else if (lastNumber_ + ready + 1 > kMaxNumber) {
      // With 32760 as the last number, seven ready rows fit (32760 + 6 + 1 = 32767) and the eighth
      // is refused.
      row.status = Status::Problem;
      problems.push_back({-1, QStringLiteral("the log is full: record numbers go up to %L1").arg(kMaxNumber)});
    } else {
      // Only ready rows are remembered, so a duplicate points to a row that will be imported,
      // never to one with problems.
      ++ready;
      if (kind_ == Kind::Entries) fileKeys.insert(key, row.line);
      else fileNames.insert(name, row.line);
    }
    // Counted only now, because the test for a full log may have added a problem.
    row.problemCount = int(problems.size());
    problems_ += problems;
    rows_.push_back(row);
  }
  // Names not seen before get 0, which means they are to be created.
  for (NewLocation& n : newLocations_) n.mapTo = chosen.value(n.name.toLower(), 0);
  if (rows_.isEmpty() && error_.isEmpty()) error_ = QStringLiteral("The file holds a header row but no rows to import.");
}

// Cuts the row's own slice out of the shared vector; an unknown row gives an empty list.
QVector<Import::Problem> Import::Problems(int row) const {
  if (row < 0 || row >= rows_.size()) return {};
  return problems_.mid(rows_[row].firstProblem, rows_[row].problemCount);
}

// Puts the heading in front, as in "StartDate: the start date is missing", or the column's number
// if the heading is empty. Problems of the whole row stand alone.
QString Import::ProblemText(const Problem& p) const {
  if (p.column < 0 || p.column >= header_.size()) return p.why;
  const QString h = header_[p.column].trimmed();
  return (h.isEmpty() ? QStringLiteral("column %1").arg(p.column + 1) : h) + QStringLiteral(": ") + p.why;
}

// Splits the row again from the text; an unknown row gives no cells.
QStringList Import::Cells(int row) const {
  QStringList cells;
  QVector<SplitProblem> split;
  if (row >= 0 && row < rows_.size()) ReadRow(rows_[row].offset, rows_[row].line, cells, split);
  return cells;
}

int Import::CountOf(Status s) const {
  int n = 0;
  for (const Row& r : rows_) n += r.status == s;
  return n;
}

// Stores the rows the last Preview marked ready. Without a preview there are none, and the result
// is ok with nothing added.
Import::Result Import::Commit() {
  if (!gSQL.IsInitialised()) {
    Result r;
    r.error = QStringLiteral("the log is not open");
    return r;
  }
  return kind_ == Kind::Entries ? CommitEntries() : CommitLocations();
}

Import::Result Import::CommitLocations() {
  Result result;
  cRecord blank;
  // Record 0 is the blank one; its copies are the starting point for the new records.
  if (gSQL.LocationGet(0, blank) != 0) {
    result.error = QStringLiteral("the blank location (locationblank.xml) cannot be read");
    return result;
  }
  // Owns the nodes. The entries of records are only handles into this document, so it has to live
  // until the insert is done.
  pugi::xml_document batch;
  RecordList records;
  QStringList cells;
  QVector<SplitProblem> split;
  QVector<Problem> problems;
  Location l;
  for (const Row& row : rows_) {
    if (row.status != Status::Ready) continue;
    ReadRow(row.offset, row.line, cells, split);
    problems.clear();
    ParseLocation(cells, l, problems);
    pugi::xml_node rec = batch.append_copy(blank.node());
    const Location base = LocationFromRecord(rec);
    // base is read before l is written over the copy, so the blank's own setting is still there to
    // fall back on.
    if (Column(FieldIndex(QStringLiteral("LocDST"))) < 0 || l.LocDST.isEmpty()) l.LocDST = base.LocDST;
    l.LocNo = QStringLiteral("0");
    LocationToRecord(l, rec);
    records.push_back(rec);
  }
  // Nothing to import counts as success, and the store is not called.
  if (records.empty()) {
    result.ok = true;
    return result;
  }
  // All records go in with one call, so there is one result for the whole batch.
  if (gSQL.LocationInsertMany(records) != 0) {
    result.error = QStringLiteral("the locations could not be saved; nothing was imported");
    return result;
  }
  result.ok = true;
  result.added = int(records.size());
  return result;
}

// Works in an order that matters: parse the ready rows, create the locations they need, fill in
// calculated values, then insert the entries. The locations come before the entries, so they have
// to be taken back if the entries fail.
Import::Result Import::CommitEntries() {
  Result result;
  cRecord blank, blankLocation;
  if (gSQL.EntryGet(0, blank) != 0) {
    result.error = QStringLiteral("the blank entry (nemboblank.xml) cannot be read");
    return result;
  }
  // Parse the ready rows once more; note the new locations they use.
  struct Ready {
    LogEntry e;
    int locRef;
  };
  std::vector<Ready> ready;
  QStringList cells;
  QVector<SplitProblem> split;
  QVector<Problem> problems;
  // One flag per new location. Names found only on rows with problems or duplicates, or sent to an
  // existing location, stay false and are not created.
  QVector<bool> used(newLocations_.size(), false);
  for (const Row& row : rows_) {
    if (row.status != Status::Ready) continue;
    ReadRow(row.offset, row.line, cells, split);
    problems.clear();
    Ready r;
    ParseEntry(cells, r.e, r.locRef, problems, false);
    // Reverses -(index + 1): a reference of -1 sets the flag at 0.
    if (r.locRef < 0) used[-r.locRef - 1] = true;
    ready.push_back(std::move(r));
  }
  // Leaves before any location is created.
  if (ready.empty()) {
    result.ok = true;
    return result;
  }

  // New locations first, so the entries can name their numbers.
  pugi::xml_document batch;
  RecordList newRecords;
  QVector<int> newIndex;
  for (qsizetype i = 0; i < newLocations_.size(); ++i) {
    if (!used[i]) continue;
    // The blank location is fetched once, and only if a new location is needed.
    if (blankLocation.IsNull() && gSQL.LocationGet(0, blankLocation) != 0) {
      result.error = QStringLiteral("the blank location (locationblank.xml) cannot be read");
      return result;
    }
    pugi::xml_node rec = batch.append_copy(blankLocation.node());
    Location l = LocationFromRecord(rec);
    l.LocNo = QStringLiteral("0");
    l.LocName = newLocations_[i].name;
    LocationToRecord(l, rec);
    newRecords.push_back(rec);
    // Runs parallel to newRecords, so that the numbers can be traced back to their names after the
    // insert.
    newIndex << int(i);
  }
  QHash<int, int> createdNumber;  // new-location index -> its number
  std::vector<int16_t> created;
  if (!newRecords.empty()) {
    if (gSQL.LocationInsertMany(newRecords) != 0) {
      result.error = QStringLiteral("the new locations could not be saved; nothing was imported");
      return result;
    }
    for (size_t k = 0; k < newRecords.size(); ++k) {
      // The insert has written the assigned number into field 0 of the nodes passed to it.
      const int n = Field(newRecords[k], 0).toInt();
      createdNumber.insert(newIndex[int(k)], n);
      created.push_back(int16_t(n));
    }
  }

  // Loaded again here so that the locations just created are included.
  QHash<int, Location> places;
  for (const Location& l : LoadLocations()) places.insert(l.LocNo.toInt(), l);
  RecordList records;
  records.reserve(ready.size());
  for (Ready& r : ready) {
    LogEntry& e = r.e;
    const int number = r.locRef > 0 ? r.locRef : createdNumber.value(-r.locRef - 1);
    e.LocNo = QString::number(number);
    e.NemboNo = QStringLiteral("0");
    // Calculated fields the file leaves empty get what a new entry gets.
    bool calculated = false;
    const QDate day = IsoToDate(e.StartDate);
    // Needs only the date. Values given in the file are kept; just the empty ones are filled.
    if (day.isValid() && (e.MoonPhase.isEmpty() || e.Prediction.isEmpty())) {
      const DayMoon m = DayMoonPhase(day);
      if (e.MoonPhase.isEmpty()) e.MoonPhase = m.moonPhase;
      if (e.Prediction.isEmpty()) e.Prediction = QString::number(m.prediction);
      calculated = true;
    }
    // Pointers into the entry, in the same order as values below; the two lists are matched by
    // index.
    QString* times[] = {&e.SunRise, &e.SunSet, &e.MoonRise, &e.MoonSet, &e.Major1, &e.Major2, &e.Minor1, &e.Minor2};
    bool anyEmpty = false;
    for (QString* t : times) anyEmpty = anyEmpty || t->isEmpty();
    const Location place = places.value(number);
    const QString lat = place.LocLatt.trimmed(), lon = place.LocLong.trimmed(), gmt = place.LocGMT.trimmed();
    // Rise and set times depend on the place, so position and GMT difference must all be there.
    // Otherwise the fields stay empty and the entry is imported as it is.
    if (day.isValid() && anyEmpty && !lat.isEmpty() && !lon.isEmpty() && !gmt.isEmpty()) {
      DayTimes d;
      // A failed calculation does not stop the import; the times then simply stay empty.
      if (Ignore([&] { d = DayRiseSet(lat, lon, gmt, place.LocDST, day); })) {
        // The first four are rise and set times, which are checked before use; the major and minor
        // times after them are stored as calculated.
        const QString values[] = {d.sunRise, d.sunSet, d.moonRise, d.moonSet, d.major1, d.major2, d.minor1, d.minor2};
        for (int i = 0; i < 8; ++i) {
          if (!times[i]->isEmpty()) continue;
          QString v = values[i];
          // As in the editor: a rise or set the time check refuses (24:00) is not stored.
          if (i < 4 && !ReadImportTime(v, v)) continue;
          *times[i] = v;
          calculated = true;
        }
      }
    }
    // Adds 1 for an entry with at least one calculated field, however many were filled.
    result.calculated += calculated;
    pugi::xml_node rec = batch.append_copy(blank.node());
    EntryToRecord(e, rec);
    records.push_back(rec);
  }
  if (gSQL.EntryInsertMany(records) != 0) {
    // Removes the locations created for this import, which were saved before the entries were.
    if (!created.empty()) gSQL.LocationDeleteMany(created);
    result.error = QStringLiteral("the entries could not be saved; nothing was imported");
    return result;
  }
  result.ok = true;
  result.added = int(records.size());
  result.locationsCreated = int(created.size());
  return result;
}

}  // namespace csv
