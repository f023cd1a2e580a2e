#include "cSQL.h"

#include <cstring>

#include "XmlFile.h"
#include "common/mErrors.h"
#include "common/mMain.h"

cSQL gSQL;

namespace {

struct DocInfo {
  const char* file;
  const char* element;
  const char* key;
};

// Loading order of Init follows this table.
const DocInfo kDocs[cSQL::kDocCount] = {
    {"nembo.xml", "nembo", "NemboNo"},         {"field.xml", "field", "FieldNo"},
    {"location.xml", "location", "LocNo"},     {"nemboblank.xml", "nembo", "NemboNo"},
    {"locationblank.xml", "location", "LocNo"}, {"Rpt.xml", "report", "RptNo"},
    {"RptBlank.xml", "report", "RptNo"},
};

const int32_t kFail = 1;
const int32_t kOk = 0;

}  // namespace

const char* cSQL::FileName(Doc d) { return kDocs[d].file; }

QString cSQL::FilePath(Doc d) const { return dir_ + QString::fromLatin1(kDocs[d].file); }

int32_t cSQL::Init() {
  int32_t status = kFail;
  Trap("cSQL", "Init", [&] {
    for (auto& doc : docs_) doc.reset();
    initialised_ = false;
    const QString app = GetDataPath();
    if (app.isEmpty()) throw RunError(ErrNo::FileRead, QStringLiteral("data folder"));
    dir_ = app + QLatin1Char('/');
    for (int d = 0; d < kDocCount; ++d) LoadDocument(docs_[d], FilePath(static_cast<Doc>(d)));
    initialised_ = true;
    status = kOk;
  });
  return status;
}

void cSQL::DeInit() {
  for (auto& doc : docs_) doc.reset();
  initialised_ = false;
}

pugi::xml_node cSQL::Container(Doc d) const {
  // Loading guarantees the first node is the "data" element, or the document is empty.
  const pugi::xml_node c = docs_[d].first_child();
  if (!c || std::strcmp(c.name(), "data") != 0) throw RunError(ErrNo::NoContainer, QString::fromLatin1(kDocs[d].file));
  return c;
}

pugi::xml_node cSQL::Find(Doc d, const QString& key) const {
  // The key text is compared, never built into a query.
  const QByteArray k = key.toUtf8();
  const DocInfo& info = kDocs[d];
  for (pugi::xml_node r = Container(d).child(info.element); r; r = r.next_sibling(info.element)) {
    for (pugi::xml_node f = r.child(info.key); f; f = f.next_sibling(info.key))
      if (std::strcmp(f.text().get(), k.constData()) == 0) return r;
  }
  return {};
}

void cSQL::Save(Doc d) { SaveDocument(docs_[d], FilePath(d)); }

int32_t cSQL::List(Doc d, const char* routine, RecordList& list) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node c = Container(d);
    list.clear();
    for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling())
      if (r.type() == pugi::node_element) list.push_back(r);
    status = kOk;
  });
  return status;
}

int32_t cSQL::Get(Doc data, Doc blank, const char* routine, int16_t number, cRecord& record) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node found;
    if (number != 0) {
      found = Find(data, QString::number(number));
    } else {
      const pugi::xml_node c = docs_[blank].first_child();
      if (c) found = c.first_child();
    }
    if (!found) throw RunError(ErrNo::RecordNotFound, QString::number(number));
    record = cRecord(found);
    status = kOk;
  });
  return status;
}

int32_t cSQL::Delete(Doc d, const char* routine, int16_t number) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node c = Container(d);
    if (const pugi::xml_node r = Find(d, QString::number(number))) c.remove_child(r);
    Save(d);
    status = kOk;
  });
  return status;
}

namespace {
// Makes target a copy of source in place, so handles to target (live lists) stay valid.
void CopyInto(pugi::xml_node target, pugi::xml_node source) {
  if (target == source) return;
  pugi::xml_document tmp;  // source may live inside target's document
  const pugi::xml_node copy = tmp.append_copy(source);
  while (target.first_child()) target.remove_child(target.first_child());
  while (target.first_attribute()) target.remove_attribute(target.first_attribute());
  target.set_name(copy.name());
  for (pugi::xml_attribute a = copy.first_attribute(); a; a = a.next_attribute()) target.append_copy(a);
  for (pugi::xml_node ch = copy.first_child(); ch; ch = ch.next_sibling()) target.append_copy(ch);
}
}  // namespace

int32_t cSQL::Update(Doc d, const char* routine, pugi::xml_node record) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    const QString k = Field(record, 0);
    pugi::xml_node c = Container(d);
    if (k == QLatin1String("0")) {
      int count = 0;
      pugi::xml_node last;
      for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling())
        if (r.type() == pugi::node_element) {
          ++count;
          last = r;
        }
      if (count > 0) {
        if (count - 1 > 32767) throw RunError(ErrNo::TooManyRecords);
        const int32_t lastNo = ToInt32(Field(last, 0));
        if (lastNo == 2147483647) throw RunError(ErrNo::Overflow);
        SetField(record, 0, QString::number(lastNo + 1));
      } else {
        SetField(record, 0, QStringLiteral("1"));
      }
      if (!c.append_copy(record)) throw RunError(ErrNo::OutOfMemory);
    } else {
      const pugi::xml_node stored = Find(d, k);
      if (!stored) throw RunError(ErrNo::RecordNotFound, k);
      CopyInto(stored, record);
    }
    Save(d);
    status = kOk;
  });
  return status;
}

int32_t cSQL::InsertMany(Doc d, const char* routine, const RecordList& records) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node c = Container(d);
    int32_t next = 1;
    for (pugi::xml_node r = c.last_child(); r; r = r.previous_sibling())
      if (r.type() == pugi::node_element) {
        next = ToInt32(Field(r, 0)) + 1;
        break;
      }
    // Numbers past 32,767 could not be asked for again.
    if (next < 1 || qint64(next) + qint64(records.size()) - 1 > 32767) throw RunError(ErrNo::TooManyRecords);
    for (pugi::xml_node r : records)
      if (Field(r, 0) != QLatin1String("0")) throw RunError(ErrNo::InvalidArgument, Field(r, 0));
    RecordList added;
    added.reserve(records.size());
    try {
      for (pugi::xml_node r : records) {
        SetField(r, 0, QString::number(next++));
        const pugi::xml_node copy = c.append_copy(r);
        if (!copy) throw RunError(ErrNo::OutOfMemory);
        added.push_back(copy);
      }
      Save(d);
    } catch (...) {
      for (pugi::xml_node a : added) c.remove_child(a);
      for (pugi::xml_node r : records) SetField(r, 0, QStringLiteral("0"));
      throw;
    }
    status = kOk;
  });
  return status;
}

int32_t cSQL::EntryInsertMany(const RecordList& r) { return InsertMany(kEntries, "EntryInsertMany", r); }
int32_t cSQL::LocationInsertMany(const RecordList& r) { return InsertMany(kLocations, "LocationInsertMany", r); }

int32_t cSQL::LocationDeleteMany(const std::vector<int16_t>& numbers) {
  int32_t status = kFail;
  Trap("cSQL", "LocationDeleteMany", [&] {
    pugi::xml_node c = Container(kLocations);
    for (const int16_t n : numbers)
      if (const pugi::xml_node r = Find(kLocations, QString::number(n))) c.remove_child(r);
    Save(kLocations);
    status = kOk;
  });
  return status;
}

int32_t cSQL::EntryList(RecordList& list) { return List(kEntries, "EntryList", list); }
int32_t cSQL::EntryGet(int16_t n, cRecord& r) { return Get(kEntries, kEntryBlank, "EntryGet", n, r); }
int32_t cSQL::EntryDelete(int16_t n) { return Delete(kEntries, "EntryDelete", n); }
int32_t cSQL::EntryUpdate(pugi::xml_node r) { return Update(kEntries, "EntryUpdate", r); }

int32_t cSQL::LocationList(RecordList& list) { return List(kLocations, "LocationList", list); }
int32_t cSQL::LocationGet(int16_t n, cRecord& r) { return Get(kLocations, kLocationBlank, "LocationGet", n, r); }
int32_t cSQL::LocationUpdate(pugi::xml_node r) { return Update(kLocations, "LocationUpdate", r); }
int32_t cSQL::LocationDelete(int16_t n) { return Delete(kLocations, "LocationDelete", n); }

QString cSQL::LocationNameGet(const QString& number) {
  QString result = QStringLiteral("1");
  Trap("cSQL", "LocationNameGet", [&] {
    const pugi::xml_node r = Find(kLocations, number);
    if (!r) throw RunError(ErrNo::RecordNotFound, number);
    result = Field(r, 1);
  });
  return result;
}

int32_t cSQL::FieldList(RecordList& list) { return List(kFields, "FieldList", list); }

int32_t cSQL::FieldUpdate(pugi::xml_node record) {
  int32_t status = kFail;
  Trap("cSQL", "FieldUpdate", [&] {
    const QString k = Field(record, 0);
    const pugi::xml_node stored = Find(kFields, k);
    if (!stored) throw RunError(ErrNo::RecordNotFound, k);
    CopyInto(stored, record);
    Save(kFields);
    status = kOk;
  });
  return status;
}

int32_t cSQL::ReportGet(int16_t n, cRecord& r) { return Get(kReports, kReportBlank, "ReportGet", n, r); }
int32_t cSQL::ReportList(RecordList& list) { return List(kReports, "ReportList", list); }
int32_t cSQL::ReportUpdate(pugi::xml_node r) { return Update(kReports, "ReportUpdate", r); }
int32_t cSQL::ReportDelete(int16_t n) { return Delete(kReports, "ReportDelete", n); }
