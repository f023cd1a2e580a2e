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
  QStringList sortKeys;  // case-folded texts, filled by ListModel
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
  const QString& SortKey(int row, int column) const { return rows_[row].sortKeys[column]; }

  void SetHeaderIcon(int column, const QIcon& icon);
  QIcon HeaderIcon(int column) const { return icons_.value(column); }
  // The "Up" arrow on the sort column when ascending, "Down" when descending, none elsewhere.
  void SetSortArrows(int column, Qt::SortOrder order, const QIcon& up, const QIcon& down);

 private:
  static void MakeSortKeys(ListRow& row);
  QStringList headings_;
  QVector<ListRow> rows_;
  QHash<QString, int> byKey_;
  QVector<QIcon> icons_;
};

// Sorts by the model's sort keys like a stable sort of the rows as they are shown: rows
// with equal keys keep the order they had before the sort. A filter, when set, hides
// the source rows it refuses, except pinned keys, which stay until the filter changes.
class ListSortProxy final : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ListSortProxy(ListModel* source, QObject* parent = nullptr);

  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Sorts again from the model's own order (as after a refill).
  void Resort();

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
