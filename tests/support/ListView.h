/*
 * Reads a QTreeView through the model set on it, so row numbers follow that model's current order.
 * The view must already have a model.
 */
#pragma once
// Reading the two lists as a user sees them: rows in shown order.
#include <QAbstractItemModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QTreeView>

inline int Rows(const QTreeView* v) { return v->model()->rowCount(); }
inline QModelIndex Cell(const QTreeView* v, int row, int column = 0) { return v->model()->index(row, column); }
inline QString CellText(const QTreeView* v, int row, int column) { return Cell(v, row, column).data().toString(); }
// The key is kept in the first column under Qt::UserRole.
inline QString RowKey(const QTreeView* v, int row) { return Cell(v, row).data(Qt::UserRole).toString(); }
inline bool RowSelected(const QTreeView* v, int row) { return v->selectionModel()->isRowSelected(row, {}); }
inline QRect RowRect(const QTreeView* v, int row) { return v->visualRect(Cell(v, row)); }
inline QString HeaderText(const QTreeView* v, int column) {
  return v->model()->headerData(column, Qt::Horizontal).toString();
}
inline QIcon HeaderIcon(const QTreeView* v, int column) {
  return v->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
}
// Goes to column 0 of the current row, whichever column is current; without a current row the text
// is empty.
inline QString CurrentText(const QTreeView* v) { return v->currentIndex().siblingAtColumn(0).data().toString(); }
