/*
 * Keeps the record files as XML documents in memory and lists, fetches, changes and deletes their
 * records. Init loads the documents and must run before the record operations. A change is made in
 * the tree first, then Save writes that whole document, provided the file on disk still carries
 * the stamp remembered in stamps_. The record operations run inside Trap and set their status to 0
 * as the last step, so an error on the way leaves it at 1. A save refused because the file has
 * changed notes the document in reloadOffer_, and OfferReload asks the user about it once the Trap
 * block is over.
 */
#include "cSQL.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cstring>

#include "XmlFile.h"
#include "common/Host.h"
#include "common/mErrors.h"
#include "common/mMain.h"

cSQL gSQL;

namespace {

// The element name is what Find looks for under the root, and the key is the child that holds the
// record number. Rows are indexed by cSQL::Doc, so their order must match that enum.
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

// The blank files are templates for new records, not the user's data; DamagedFileText words its
// message accordingly.
bool cSQL::IsDataFile(Doc d) { return d == kEntries || d == kFields || d == kLocations || d == kReports; }

// A missing or damaged file does not make Init fail: the outcome stays in loads_ and the status is
// still 0. An empty data folder path does fail it.
int32_t cSQL::Init() {
  int32_t status = kFail;
  Trap("cSQL", "Init", [&] {
    DeInit();
    const QString app = GetDataPath();
    if (app.isEmpty()) throw RunError(ErrNo::FileRead, QStringLiteral("data folder"));
    dir_ = app + QLatin1Char('/');
    for (int d = 0; d < kDocCount; ++d) {
      loads_[d] = LoadDocumentFrom(doc(static_cast<Doc>(d)), FilePath(static_cast<Doc>(d)));
      stamps_[d] = loads_[d].stamp;
    }
    initialised_ = true;
    status = kOk;
  });
  return status;
}

// Every document is replaced by an empty one and the retired ones are freed, so record handles
// given out earlier must not be used after this.
void cSQL::DeInit() {
  for (auto& d : docs_) d = std::make_unique<pugi::xml_document>();
  retired_.clear();
  for (auto& l : loads_) l = LoadResult();
  for (auto& s : stamps_) s = FileStamp();
  for (auto& b : backedUp_) b.clear();
  backupFailureShown_ = false;
  reloadOffer_ = -1;
  initialised_ = false;
}

pugi::xml_node cSQL::Container(Doc d) const {
  // Loading guarantees the first node is the "data" element, or the document is empty.
  const pugi::xml_node c = doc(d).first_child();
  // A missing or damaged file leaves an empty document, so operations on it end here with
  // NoContainer.
  if (!c || std::strcmp(c.name(), "data") != 0) throw RunError(ErrNo::NoContainer, QString::fromLatin1(kDocs[d].file));
  return c;
}

// Compares whole texts, so "07" does not find record "7". Among duplicates the first in file order
// wins, and a null node means there is no match.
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

// Refuses a damaged or changed file, makes the day's backup if due, then replaces the file. A
// failure throws without undoing the change in the tree; a caller that wants it undone must do so
// itself.
void cSQL::Save(Doc d) {
  const QString path = FilePath(d);
  const QString shown = QDir::toNativeSeparators(path);
  if (loads_[d].state == LoadState::Damaged)
    throw RunError(ErrNo::FileWrite, shown + QStringLiteral(": it could not be read when Nembo started, so it is left as it was"));
  // Someone else's version of the file is never written over, whatever this copy holds.
  const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  // True until the day's backup of this document has been tried; zero or negative backupDays_
  // turns backups off.
  const bool backupDue = backupDays_ > 0 && backedUp_[d] != today;
  QByteArray current;
  // One read gives both stamp and bytes, so the backup holds exactly the content that was
  // compared.
  const FileStamp now = StampOf(path, backupDue ? &current : nullptr);
  // The stamp includes time and inode, so a rewrite with identical bytes counts as a change too. A
  // file deleted since loading passes this test and is simply written again.
  if (now.exists && now != stamps_[d]) {
    // Only noted here; the question waits for OfferReload.
    reloadOffer_ = d;
    throw RunError(ErrNo::FileChanged, shown + QStringLiteral(" was changed by another program after Nembo read it. It was not overwritten; the change stays in this window"));
  }
  if (now.exists && backupDue) Backup(d, current, today);
  FileStamp written;
  try {
    SaveDocument(doc(d), path, &written);
  } catch (...) {
    // Without the new stamp, the next save would take our own file for another program's.
    if (written.exists) stamps_[d] = written;  // replaced, only the folder sync failed
    throw;
  }
  stamps_[d] = written;
}

namespace {
// Checks the shape only. It keeps other folders in the backup folder out of the pruning in Backup,
// which deletes whole folders.
const QRegularExpression& DayName() {
  static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  return re;
}

// The dated backup folders, oldest first.
QStringList BackupDays(const QString& folder) {
  QStringList days;
  // With year first and zero-padded parts, sorting by name is sorting by date.
  for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    if (DayName().match(name).hasMatch()) days << name;
  return days;
}
}  // namespace

// Stores the file's bytes from before this save under today's folder, then drops the oldest days.
// A RunError is caught here, so a failed backup does not stop the save.
void cSQL::Backup(Doc d, const QByteArray& current, const QString& today) {
  const QString folder = BackupFolder() + QLatin1Char('/') + today;
  const QString copy = folder + QLatin1Char('/') + QString::fromLatin1(kDocs[d].file);
  try {
    // The day's first copy holds the file as the day found it; later saves leave it be.
    if (!QFileInfo::exists(copy)) {
      if (!QDir().mkpath(folder))
        throw RunError(ErrNo::FileWrite, QDir::toNativeSeparators(folder) + QStringLiteral(": the folder cannot be made"));
      // Written atomically because the existence test above would accept a half-written copy as
      // the day's backup.
      WriteFileAtomically(copy, current.constData(), static_cast<size_t>(current.size()));
    }
    backedUp_[d] = today;
    const QStringList days = BackupDays(BackupFolder());
    // With backupDays_ 3 and five folders, i = 0 and 1 pass (3 < 5, 4 < 5) and 2 does not, so the
    // two oldest go and the newest three stay.
    for (qsizetype i = 0; i + backupDays_ < days.size(); ++i)
      QDir(BackupFolder() + QLatin1Char('/') + days[i]).removeRecursively();
  } catch (const RunError& e) {
    backedUp_[d] = today;  // one attempt a day; the save goes ahead
    if (backupFailureShown_) return;
    backupFailureShown_ = true;
    Host().MessageBox(QStringLiteral("Nembo could not make today's backup of ") + QString::fromLatin1(kDocs[d].file) +
                          QStringLiteral(".\n\n") + e.description +
                          QStringLiteral("\n\nYour change is saved as usual. This is not shown again until Nembo is started again."),
                      QStringLiteral("Nembo"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
  }
}

// Goes back day by day, because a day's folder holds only the documents that were saved that day.
QString cSQL::LatestBackup(Doc d) const {
  const QStringList days = BackupDays(BackupFolder());
  for (qsizetype i = days.size() - 1; i >= 0; --i) {
    const QString f = BackupFolder() + QLatin1Char('/') + days[i] + QLatin1Char('/') + QString::fromLatin1(kDocs[d].file);
    if (QFileInfo(f).isFile()) return f;
  }
  return {};
}

// Takes the first child element of a record as its number, whatever its name. Numbers 1, 2, 2, 2,
// 3 give just "2", since a repeated number is listed once. An empty document gives an empty list.
QStringList cSQL::DuplicateNumbers(Doc d) const {
  QStringList dup;
  const pugi::xml_node c = doc(d).first_child();
  if (!c) return dup;
  QSet<QByteArray> seen;
  for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element) continue;
    pugi::xml_node k = r.first_child();
    while (k && k.type() != pugi::node_element) k = k.next_sibling();
    if (!k) continue;
    const QByteArray n(k.text().get());
    if (seen.contains(n)) {
      if (!dup.contains(QString::fromUtf8(n))) dup << QString::fromUtf8(n);
    } else {
      seen.insert(n);
    }
  }
  return dup;
}

QString cSQL::DamagedFileText(Doc d) const {
  const QString backup = LatestBackup(d);
  return QDir::toNativeSeparators(FilePath(d)) + QStringLiteral(" could not be read: ") + loads_[d].reason +
         QStringLiteral(".\nThe file has not been changed, and Nembo will not save over it; ") +
         (IsDataFile(d) ? QStringLiteral("its records are not shown until it is mended.") : QStringLiteral("new records cannot be made from it.")) +
         (backup.isEmpty() ? QStringLiteral("\nThere is no backup of it.")
                           : QStringLiteral("\nIts latest backup is ") + QDir::toNativeSeparators(backup) + QLatin1Char('.'));
}

// If the file cannot be loaded now, the document ends up empty and loads_ tells why.
void cSQL::Reload(Doc d) {
  auto fresh = std::make_unique<pugi::xml_document>();
  loads_[d] = LoadDocumentFrom(*fresh, FilePath(d));
  stamps_[d] = loads_[d].stamp;
  // The old document is kept until DeInit because lists may still hold nodes of it. Those nodes
  // stay readable, but changes to them no longer reach the file.
  retired_.push_back(std::move(docs_[d]));
  docs_[d] = std::move(fresh);
}

void cSQL::OfferReload() {
  if (reloadOffer_ < 0) return;
  const Doc d = static_cast<Doc>(reloadOffer_);
  // Cleared before asking, so answering No does not bring the question back by itself; the next
  // save refused for a changed file sets it again.
  reloadOffer_ = -1;
  const QString name = QString::fromLatin1(kDocs[d].file);
  const MsgResult answer = Host().MessageBox(
      name + QStringLiteral(" was changed by another program while Nembo had it open, so Nembo did not save over it.\n\n"
                            "Reload it now? Changes made here since it was read will be lost.\n"
                            "No keeps them in this window, but they cannot be saved to ") +
          name + QStringLiteral(" until it is reloaded."),
      QStringLiteral("Nembo"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No);
  if (answer != MsgResult::Yes) return;
  Reload(d);
  if (loads_[d].state == LoadState::Damaged)
    Host().MessageBox(DamagedFileText(d), QStringLiteral("Nembo"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
}

// Fills the list with handles into the live tree, not copies, so writing through one changes the
// stored document. If there is no container, the caller's list is left as it was.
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

// Number 0 asks for the template, the first node under the root of the blank document; other
// numbers are looked up in the data. Either one missing is RecordNotFound.
int32_t cSQL::Get(Doc data, Doc blank, const char* routine, int16_t number, cRecord& record) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node found;
    if (number != 0) {
      found = Find(data, QString::number(number));
    } else {
      const pugi::xml_node c = doc(blank).first_child();
      if (c) found = c.first_child();
    }
    if (!found) throw RunError(ErrNo::RecordNotFound, QString::number(number));
    record = cRecord(found);
    status = kOk;
  });
  return status;
}

// A number that is not there is no error: the document is saved all the same and the status is 0.
// When the save fails, the record is already gone from memory.
int32_t cSQL::Delete(Doc d, const char* routine, int16_t number) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node c = Container(d);
    if (const pugi::xml_node r = Find(d, QString::number(number))) c.remove_child(r);
    Save(d);
    status = kOk;
  });
  OfferReload();
  return status;
}

namespace {
// Makes target a copy of source in place, so handles to target (live lists) stay valid.
void CopyInto(pugi::xml_node target, pugi::xml_node source) {
  // A caller may pass the stored node itself, edited in place; clearing the target would then wipe
  // the source as well.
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

// Field 0 decides: "0" means a new record to append, anything else replaces the stored record of
// that number.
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
        // The new number follows the last record in file order: after 41 comes 42. The limit is
        // tested first because adding one to the largest 32-bit number would overflow.
        const int32_t lastNo = ToInt32(Field(last, 0));
        if (lastNo == 2147483647) throw RunError(ErrNo::Overflow);
        // The number goes into the caller's record before the copy is made. If the save then
        // fails, passing the same record again finds the appended copy and replaces it instead of
        // adding a second one.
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
  OfferReload();
  return status;
}

// Appends a batch with consecutive numbers and a single save, or takes it all back. The caller's
// records receive their numbers on success and are "0" again after a failure.
int32_t cSQL::InsertMany(Doc d, const char* routine, const RecordList& records) {
  int32_t status = kFail;
  Trap("cSQL", routine, [&] {
    pugi::xml_node c = Container(d);
    int32_t next = 1;
    for (pugi::xml_node r = c.last_child(); r; r = r.previous_sibling())
      if (r.type() == pugi::node_element) {
        // After a last number of 32765, next is 32766: two records fit (32766 + 2 - 1 = 32767),
        // three are refused. An empty container starts at 1.
        next = ToInt32(Field(r, 0)) + 1;
        break;
      }
    // Numbers past 32,767 could not be asked for again.
    if (next < 1 || qint64(next) + qint64(records.size()) - 1 > 32767) throw RunError(ErrNo::TooManyRecords);
    // All records are checked before the first is numbered, so a refusal here changes nothing, and
    // the handler below can restore "0" knowing that it was the earlier value.
    for (pugi::xml_node r : records)
      if (Field(r, 0) != QLatin1String("0")) throw RunError(ErrNo::InvalidArgument, Field(r, 0));
    RecordList added;
    // Reserving first means push_back cannot fail after a copy is in the tree, which would leave
    // that copy out of the rollback.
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
      // Removes only the copies made by this call.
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

// Saves once for the whole set instead of once per number. Numbers that are not found are skipped,
// and removals stay in memory if the save fails.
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

// The name passed along is the routine that Trap is told about. The Get calls also pair the data
// with its blank document, which answers number 0.
int32_t cSQL::EntryList(RecordList& list) { return List(kEntries, "EntryList", list); }
int32_t cSQL::EntryGet(int16_t n, cRecord& r) { return Get(kEntries, kEntryBlank, "EntryGet", n, r); }
int32_t cSQL::EntryDelete(int16_t n) { return Delete(kEntries, "EntryDelete", n); }
int32_t cSQL::EntryUpdate(pugi::xml_node r) { return Update(kEntries, "EntryUpdate", r); }

int32_t cSQL::LocationList(RecordList& list) { return List(kLocations, "LocationList", list); }
int32_t cSQL::LocationGet(int16_t n, cRecord& r) { return Get(kLocations, kLocationBlank, "LocationGet", n, r); }
int32_t cSQL::LocationUpdate(pugi::xml_node r) { return Update(kLocations, "LocationUpdate", r); }
int32_t cSQL::LocationDelete(int16_t n) { return Delete(kLocations, "LocationDelete", n); }

// Returns "1" when the location is not found or the lookup fails, so the result alone does not
// show an error.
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

// Unlike Update, this never appends: "0" has no special meaning and must match a stored record
// like any other number.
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
  OfferReload();
  return status;
}

int32_t cSQL::ReportGet(int16_t n, cRecord& r) { return Get(kReports, kReportBlank, "ReportGet", n, r); }
int32_t cSQL::ReportList(RecordList& list) { return List(kReports, "ReportList", list); }
int32_t cSQL::ReportUpdate(pugi::xml_node r) { return Update(kReports, "ReportUpdate", r); }
int32_t cSQL::ReportDelete(int16_t n) { return Delete(kReports, "ReportDelete", n); }
