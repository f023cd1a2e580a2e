#pragma once
// The texts of the log report, row by row: made by the data assembly, sorted by
// ShellSort and handed to the log report.
#include <QString>
#include <vector>

struct ReportRows {
  std::vector<std::vector<QString>> rows;  // rows[r][c]
  int columns = 0;

  // n columns and a single row of empty texts.
  void Reset(int n) {
    columns = n;
    rows.assign(1, std::vector<QString>(static_cast<size_t>(n)));
  }
  void AppendRow() { rows.emplace_back(static_cast<size_t>(columns)); }
  int RowCount() const { return static_cast<int>(rows.size()); }
};
