#pragma once
// The report data table: the log report's texts, columns by rows. Only the stored texts
// of the chosen columns are kept, in one block, and each row's printed texts are made as
// it is printed, so a long log reports in little memory.
#include <QHash>
#include <QString>
#include <string>
#include <vector>

#include "store/cDescs.h"

class ReportDataTable {
 public:
  // With no entries in it, a report still prints one row of empty texts.
  int RowCount() const { return blank_ ? 1 : static_cast<int>(starts_.size()); }
  int Columns() const { return static_cast<int>(columns_.size()); }
  // The printed texts of row r, one per column.
  void Fill(int r, std::vector<QString>& texts) const;
  // Sorts the rows on their first column with ShellSort.
  void Sort(bool descending);
  // Every text, row by row.
  std::vector<std::vector<QString>> Texts() const;

  // How a column's stored text is printed.
  enum class Rule { Plain, LocationName, Desc, DescWithCode, MultiLine };

 private:
  friend class cSQL;
  struct Column {
    int child;
    Rule rule;
    cDescs::DescFn desc;
  };
  QString Text(size_t column, const QString& stored) const;

  std::vector<Column> columns_;
  std::string pool_;            // each row's stored texts, column by column, each ending in NUL
  std::vector<size_t> starts_;  // where each row begins in pool_, in the order printed
  bool blank_ = false;
  QHash<QString, QString> locationNames_;  // by location number, looked up when made
};
