#pragma once
// The model behind the entry list and the location list: rows of shown texts with a
// "K"+number key, compared through sort keys made once when a row is set, and a proxy
// that sorts by them and can hide rows.
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>
#include <functional>

struct ListRow {
  QString key;  // "K" + record number
  QStringList texts;  // one per column
};

class ListModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kKeyRole = Qt::UserRole;

  explicit ListModel(const QStringList& headings, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Replaces every row (one reset).
  void SetRows(QVector<ListRow> rows);
  // Puts a row in place of the row with its key, or appends it; returns its source row.
  int PutRow(ListRow row);
  // Removes the row with this key; false when there is none.
  bool RemoveRow(const QString& key);
  int RowOfKey(const QString& key) const { return byKey_.value(key, -1); }
  const ListRow& Row(int row) const { return rows_[row]; }
  // Each row's place among the sort keys of a column (equal keys, equal places); made on
  // first use and kept until a row changes, so a sort compares numbers.
  const QVector<int>& Ranks(int column) const;
  bool HasRanks(int column) const { return column < ranks_.size() && ranks_[column].size() == rows_.size(); }
  // Compares two rows' texts of a column as a sort does, without the ranks.
  int CompareTexts(int left, int right, int column) const;

  void SetHeaderIcon(int column, const QIcon& icon);
  QIcon HeaderIcon(int column) const { return icons_.value(column); }
  // The "Up" arrow on the sort column when ascending, "Down" when descending, none elsewhere.
  void SetSortArrows(int column, Qt::SortOrder order, const QIcon& up, const QIcon& down);

 private:
  QStringList headings_;
  QVector<ListRow> rows_;
  QHash<QString, int> byKey_;
  QVector<QIcon> icons_;
  mutable QVector<QVector<int>> ranks_;  // by column; empty until asked for
};

// Sorts by the model's sort keys like a stable sort of the rows as they are shown: rows
// with equal keys keep the order they had before the sort. A filter, when set, hides
// the source rows it refuses, except pinned keys, which stay until the filter changes.
class ListSortProxy final : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ListSortProxy(ListModel* source, QObject* parent = nullptr);

  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  using Filter = std::function<bool(int sourceRow)>;
  void SetFilter(Filter filter);  // empty: every row shows
  bool Filtered() const { return bool(filter_); }
  void Pin(const QString& key) { pinned_.insert(key); }

  ListModel* Source() const { return model_; }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  ListModel* model_;
  QVector<int> before_;  // shown position of each source row before the sort running now
  Filter filter_;
  QSet<QString> pinned_;
};
