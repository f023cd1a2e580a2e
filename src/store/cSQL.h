#pragma once
// The record store: the seven XML documents of the program directory, with every
// change written to its file at once. Operations return 0 for success and 1 for a
// failure that has already been reported (module "cSQL", the operation's name).
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "Record.h"
#include "XmlFile.h"
#include "ReportDataTable.h"

class cSQL {
 public:
  enum Doc { kEntries, kFields, kLocations, kEntryBlank, kLocationBlank, kReports, kReportBlank, kDocCount };

  int32_t Init();
  void DeInit();

  int32_t EntryList(RecordList& list);
  int32_t EntryGet(int16_t number, cRecord& record);
  int32_t EntryDelete(int16_t number);
  int32_t EntryUpdate(pugi::xml_node record);

  int32_t LocationList(RecordList& list);
  int32_t LocationGet(int16_t number, cRecord& record);
  int32_t LocationUpdate(pugi::xml_node record);
  int32_t LocationDelete(int16_t number);
  QString LocationNameGet(const QString& number);

  // Bulk import: appends every record (each numbered "0") with the next numbers, writing
  // them into the caller's records, and saves once. All or nothing: when the save fails
  // the records are taken out again.
  int32_t EntryInsertMany(const RecordList& records);
  int32_t LocationInsertMany(const RecordList& records);
  // Removes the locations of these numbers with one save.
  int32_t LocationDeleteMany(const std::vector<int16_t>& numbers);

  int32_t FieldList(RecordList& list);
  int32_t FieldUpdate(pugi::xml_node record);

  int32_t ReportGet(int16_t number, cRecord& record);
  int32_t ReportList(RecordList& list);
  int32_t ReportUpdate(pugi::xml_node record);
  int32_t ReportDelete(int16_t number);

  // The log report's data table from the entries (see ReportLogData.cpp); none after a
  // reported failure.
  std::optional<ReportDataTable> ReportLogData(const QString& names, const QString& numbers, int16_t location);

  bool IsInitialised() const { return initialised_; }
  // The file a document was loaded from.
  QString FilePath(Doc d) const;
  static const char* FileName(Doc d);
  static bool IsDataFile(Doc d);  // saved by the store (not a template)

  // How each file fared at Init: a damaged file leaves its document empty and is never
  // written over.
  const LoadResult& LoadOutcome(Doc d) const { return loads_[d]; }
  // Record numbers that more than one record of the document carries, in file order.
  QStringList DuplicateNumbers(Doc d) const;
  // For the user: which file did not load, why, that it was left alone, and its latest backup.
  QString DamagedFileText(Doc d) const;
  // Reads the file again, as another program left it (the current document is dropped).
  void Reload(Doc d);

  // Before the first save of a day to each data file, its current content is copied to
  // backups/yyyy-MM-dd/ beside the data; the last `days` dated folders are kept (0: no backups).
  void SetBackupDays(int days) { backupDays_ = days; }
  QString BackupFolder() const { return dir_ + QStringLiteral("backups"); }
  // The newest backup of the file, or empty.
  QString LatestBackup(Doc d) const;

 private:
  int32_t List(Doc d, const char* routine, RecordList& list);
  int32_t Get(Doc data, Doc blank, const char* routine, int16_t number, cRecord& record);
  int32_t Delete(Doc d, const char* routine, int16_t number);
  int32_t Update(Doc d, const char* routine, pugi::xml_node record);
  int32_t InsertMany(Doc d, const char* routine, const RecordList& records);
  pugi::xml_node Container(Doc d) const;  // throws NoContainer
  pugi::xml_node Find(Doc d, const QString& key) const;
  void Save(Doc d);
  void Backup(Doc d, const QByteArray& current, const QString& today);
  void OfferReload();
  pugi::xml_document& doc(Doc d) const { return *docs_[d]; }

  std::unique_ptr<pugi::xml_document> docs_[kDocCount];
  // Documents replaced by Reload: records handed out from them must stay valid.
  std::vector<std::unique_ptr<pugi::xml_document>> retired_;
  LoadResult loads_[kDocCount];
  FileStamp stamps_[kDocCount];  // the file as last read or written
  QString backedUp_[kDocCount];  // the day of the last backup made
  int backupDays_ = 14;
  bool backupFailureShown_ = false;
  int reloadOffer_ = -1;  // a document found changed by someone else during the last operation
  QString dir_;
  bool initialised_ = false;
};

extern cSQL gSQL;
