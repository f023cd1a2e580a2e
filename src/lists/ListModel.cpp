/*
 * Holds rows of texts for a table view and sorts them through a proxy without comparing strings
 * over and over. Row changes go through SetRows, PutRow or RemoveRow, which keep byKey_ in step
 * with rows_ and drop the cached ranks. ListSortProxy::sort has the model rank the column once,
 * and lessThan then compares those numbers. After a single row has changed the ranks are gone, so
 * lessThan compares the two texts instead.
 */
#include "ListModel.h"

#include <algorithm>
#include <numeric>

ListModel::ListModel(const QStringList& headings, QObject* parent)
    : QAbstractTableModel(parent), headings_(headings), icons_(headings.size()) {}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headings_.size()); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ListRow& r = rows_[index.row()];
  if (role == Qt::DisplayRole) return r.texts.value(index.column());
  if (role == kKeyRole) return r.key;
  return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= headings_.size()) return {};
  if (role == Qt::DisplayRole) return headings_[section];
  if (role == Qt::DecorationRole && !icons_[section].isNull()) return icons_[section];
  return {};
}

namespace {
// Texts compared without regard to case; most texts (dates, times, codes) need no copy.
QString SortKey(const QString& t) {
  for (QChar c : t)
    if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) return t.toCaseFolded();
  return t;
}
}  // namespace

// Sorts the row numbers by key and hands out places, equal keys sharing one: the keys "b", "a",
// "b" get the ranks 1, 0, 1. std::sort may leave equal keys in either order, which does not matter
// as their rank is the same. The reference holds until the next row change clears ranks_.
const QVector<int>& ListModel::Ranks(int column) const {
  if (ranks_.size() != headings_.size()) ranks_.resize(headings_.size());
  QVector<int>& ranks = ranks_[column];
  if (ranks.size() == rows_.size()) return ranks;
  QVector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  QStringList keys;
  keys.reserve(rows_.size());
  for (const ListRow& r : rows_) keys.append(SortKey(r.texts.value(column)));
  std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  ranks.resize(rows_.size());
  int rank = 0;
  for (int i = 0; i < order.size(); ++i) {
    if (i > 0 && keys[order[i]] != keys[order[i - 1]]) ++rank;
    ranks[order[i]] = rank;
  }
  return ranks;
}

int ListModel::CompareTexts(int left, int right, int column) const {
  return SortKey(rows_[left].texts.value(column)).compare(SortKey(rows_[right].texts.value(column)));
}

void ListModel::SetRows(QVector<ListRow> rows) {
  ranks_.clear();
  beginResetModel();
  rows_ = std::move(rows);
  byKey_.clear();
  byKey_.reserve(rows_.size());
  // If a key occurs twice, the last row with it wins.
  for (int i = 0; i < rows_.size(); ++i) byKey_.insert(rows_[i].key, i);
  endResetModel();
}

int ListModel::PutRow(ListRow row) {
  // The cache is checked by row count alone, so it must be cleared even when a row is only
  // replaced; otherwise a sort would use the places of the old texts.
  ranks_.clear();
  const int at = RowOfKey(row.key);
  if (at >= 0) {
    rows_[at] = std::move(row);
    emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    return at;
  }
  const int end = int(rows_.size());
  beginInsertRows({}, end, end);
  // The key is read before the append moves the row away.
  byKey_.insert(row.key, end);
  rows_.append(std::move(row));
  endInsertRows();
  return end;
}

bool ListModel::RemoveRow(const QString& key) {
  const int at = RowOfKey(key);
  if (at < 0) return false;
  ranks_.clear();
  beginRemoveRows({}, at, at);
  rows_.remove(at);
  byKey_.remove(key);
  // Rows below the removed one have moved up by one, so their numbers in byKey_ are written again.
  for (int i = at; i < rows_.size(); ++i) byKey_[rows_[i].key] = i;
  endRemoveRows();
  return true;
}

void ListModel::SetSortArrows(int column, Qt::SortOrder order, const QIcon& up, const QIcon& down) {
  for (int c = 0; c < columnCount(); ++c)
    SetHeaderIcon(c, c != column ? QIcon() : order == Qt::DescendingOrder ? down : up);
}

void ListModel::SetHeaderIcon(int column, const QIcon& icon) {
  if (column < 0 || column >= icons_.size()) return;
  // Setting the same icon again emits nothing, so SetSortArrows can go over every column and only
  // changed headers are announced.
  if (icons_[column].cacheKey() == icon.cacheKey()) return;
  icons_[column] = icon;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

ListSortProxy::ListSortProxy(ListModel* source, QObject* parent) : QSortFilterProxyModel(parent), model_(source) {
  setSourceModel(source);
  // A changed, added or newly matching row goes to its place in the sorted list.
  setDynamicSortFilter(true);
}

void ListSortProxy::sort(int column, Qt::SortOrder order) {
  // Equal keys keep their shown order, so note it for lessThan.
  before_.resize(model_->rowCount());
  std::iota(before_.begin(), before_.end(), 0);
  const int shown = rowCount();
  // With 3 rows shown they get -3, -2 and -1, while hidden rows keep their source row number, 0 or
  // more, and so come after them among equal keys.
  for (int p = 0; p < shown; ++p) before_[mapToSource(index(p, 0)).row()] = p - shown;  // shown rows first
  if (column >= 0) model_->Ranks(column);  // one ranking, then comparing numbers
  QSortFilterProxyModel::sort(column, order);
  before_.clear();
}

bool ListSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int l = left.row(), r = right.row();
  const int c = left.column();
  if (model_->HasRanks(c)) {
    const QVector<int>& ranks = model_->Ranks(c);
    if (ranks[l] != ranks[r]) return ranks[l] < ranks[r];
  } else if (const int cmp = model_->CompareTexts(l, r, c); cmp != 0) {
    // A changed or added row finds its place in a few comparisons; no ranking for that.
    return cmp < 0;
  }
  // Outside sort() before_ is empty, and ties fall back to the source row order.
  const int bl = before_.isEmpty() ? l : before_[l];
  const int br = before_.isEmpty() ? r : before_[r];
  // A descending sort asks lessThan(right, left); ties must still keep the shown order.
  return sortOrder() == Qt::DescendingOrder ? bl > br : bl < br;
}

bool ListSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  if (!filter_) return true;
  if (!pinned_.isEmpty() && pinned_.contains(model_->Row(sourceRow).key)) return true;
  return filter_(sourceRow);
}

void ListSortProxy::SetFilter(Filter filter) {
  filter_ = std::move(filter);
  // Pins belong to the old filter, so they go before the rows are tested again.
  pinned_.clear();
  invalidateRowsFilter();
}
