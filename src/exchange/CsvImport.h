#pragma once
// Import of entries or locations from a CSV file: reading the file, matching its columns
// to fields, a preview of every row with its problems and likely duplicates, and the
// write of the accepted rows, one save per file. Nothing is written before Commit.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "exchange/Csv.h"
#include "exchange/CsvExport.h"
#include "store/Values.h"

namespace csv {

enum class DateOrder { Regional, YearMonthDay, DayMonthYear, MonthDayYear };
QString DateOrderName(DateOrder order);  // "regional", "year-month-day", ...

// A date cell read as the entry editor reads a date box (Regional), or with its parts in
// the given order; "/" counts as "-". On success text is yyyy-mm-dd, else why says why.
bool ReadImportDate(const QString& cell, DateOrder order, QString& text, QString& why);
// A time cell through the entry editor's time check, without reporting anything.
bool ReadImportTime(const QString& cell, QString& text);

class Import {
 public:
  enum class Status : quint8 { Ready, Duplicate, Problem };
  struct Row {
    qsizetype offset;  // where the row starts in the decoded text
    int line;          // its first line in the file
    Status status;
    int firstProblem;
    int problemCount;
    int duplicateOf;   // Duplicate: the line of the same row earlier in the file, 0 for one in the log
  };
  struct Problem {
    int column;  // 0-based column of the file; -1 for the row as a whole
    QString why;
  };
  // A location named by the file that the log does not have.
  struct NewLocation {
    QString name;
    int rows = 0;
    int mapTo = 0;  // 0: create it; else the number of the existing location to use
  };
  struct Result {
    bool ok = false;
    int added = 0;
    int locationsCreated = 0;
    int calculated = 0;  // entries that got calculated sun, moon or solunar fields
    QString error;
  };

  explicit Import(Kind kind);
  Kind kind() const { return kind_; }

  // Takes the file's bytes, detects encoding and separator, reads the header and matches
  // columns to fields. False when the file cannot be read at all (see Error()).
  bool Load(const QByteArray& raw);
  // The reason no rows can be read with the current settings; empty when they can.
  QString Error() const { return error_; }
  // Remarks on the file as a whole: text not valid in its encoding, duplicate headings,
  // fields without a column.
  QStringList Notes() const;

  Encoding encoding() const { return encoding_; }
  Separator separator() const { return separator_; }
  DateOrder dateOrder() const { return dateOrder_; }
  void SetEncoding(Encoding e);   // rereads the header and matches the columns again
  void SetSeparator(Separator s);  // likewise
  void SetDateOrder(DateOrder d) { dateOrder_ = d; }

  const QStringList& Header() const { return header_; }
  // The fields a file can fill, by their names (an entry file: LocName after LocNo).
  const QStringList& Fields() const { return fieldNames_; }
  int Column(int field) const { return columnOf_.value(field, -1); }  // -1: none
  void SetColumn(int field, int column);
  // FIELD=COLUMN from the command line: COLUMN is a heading or a column number from 1.
  bool Map(const QString& field, const QString& column, QString& why);
  // The location of rows that name none (a location number as text; empty: none).
  void SetDefaultLocation(const QString& number) { defaultLocation_ = number; }

  // Reads every row against the log as it is now. Run again after any change above.
  void Preview();
  const QVector<Row>& Rows() const { return rows_; }
  QVector<Problem> Problems(int row) const;
  // "StartDate: date 2004-02-30 does not exist", the column named by its heading.
  QString ProblemText(const Problem& p) const;
  QStringList Cells(int row) const;  // the row's cells, read again from the file
  int CountOf(Status s) const;
  const QVector<NewLocation>& NewLocations() const { return newLocations_; }
  void MapNewLocation(int index, int number);  // then Preview again

  // Writes the ready rows: new locations first, then the entries, one save per file.
  Result Commit();

 private:
  struct Parsed;
  void ReadHeader();
  void AutoMap();
  QString Cell(const QStringList& cells, int field, QVector<Problem>& problems) const;
  bool ParseEntry(const QStringList& cells, LogEntry& e, int& locRef, QVector<Problem>& problems, bool registering);
  bool ParseLocation(const QStringList& cells, Location& l, QVector<Problem>& problems) const;
  void FieldProblem(QVector<Problem>& problems, int field, const QString& why) const;
  int FieldIndex(const QString& name) const;
  bool ReadRow(qsizetype offset, int line, QStringList& cells, QVector<SplitProblem>& split) const;
  Result CommitEntries();
  Result CommitLocations();

  Kind kind_;
  QByteArray raw_;
  Text text_;
  Encoding encoding_ = Encoding::Utf8;
  Separator separator_ = Separator::Comma;
  DateOrder dateOrder_ = DateOrder::Regional;
  QString error_;
  QStringList notes_;
  QStringList header_;
  qsizetype bodyStart_ = 0;
  int bodyLine_ = 2;

  QStringList fieldNames_;
  QVector<int> positions_;  // record position of each field; -2 for an entry's LocName
  QVector<int> columnOf_;
  QVector<QHash<QString, QString>> codes_;  // by field: lower-case text or digit -> code
  QString defaultLocation_;

  QVector<Row> rows_;
  QVector<Problem> problems_;
  QVector<NewLocation> newLocations_;
  QVector<Location> locations_;  // the log's, when the preview was made
  QHash<QString, QVector<int>> byName_, byLowerName_;  // trimmed name -> indexes in locations_
  QHash<QString, int> byNumber_;
  int lastNumber_ = 0;
};

}  // namespace csv
