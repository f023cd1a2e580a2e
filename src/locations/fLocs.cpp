/*
 * Lists the stored locations in a sortable one-column view, with buttons that start the editor,
 * the printout and the CSV transfers. Rows go from the store into locModel, and the view sees them
 * through the proxy locSort, so row indexes have to be mapped between the two. The key carried by
 * a row finds it again after a reload and yields the number handed to the editor. Add, Edit and
 * Delete share RunEditor, which locks the list, runs the editor, reloads and unlocks.
 */
#include "fLocs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "store/LocationLayout.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "dlgLocMaint.h"
#include "lists/ListRows.h"
#include "store/cSQL.h"

namespace {
constexpr const char* kModule = "fLocs";
constexpr int kKeyRole = ListModel::kKeyRole;

// Pixmap y runs downwards, so the up arrow has its base at y 11 and its tip at y 5. The
// transparent fill is needed because a new pixmap's contents are undefined.
QIcon Arrow(bool up) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(80, 80, 80));
  const QPolygonF tri = up ? QPolygonF{{3, 11}, {13, 11}, {8, 5}} : QPolygonF{{3, 5}, {13, 5}, {8, 11}};
  p.drawPolygon(tri);
  return QIcon(pm);
}
}  // namespace

fLocs::fLocs(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fLocs"));
  setWindowTitle(QStringLiteral("Location Listing"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  ilSort.insert(QStringLiteral("Down"), Arrow(false));
  ilSort.insert(QStringLiteral("Up"), Arrow(true));

  locModel = new ListModel({QStringLiteral("Location Name")}, this);
  locSort = new ListSortProxy(locModel, this);
  lvwLocs = new QTreeView(this);
  lvwLocs->setObjectName(QStringLiteral("lvwLocs"));
  lvwLocs->setModel(locSort);
  lvwLocs->setRootIsDecorated(false);
  lvwLocs->setItemsExpandable(false);
  lvwLocs->setUniformRowHeights(true);
  lvwLocs->setSelectionMode(QAbstractItemView::SingleSelection);
  lvwLocs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvwLocs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view's own sorting stays off because lvwLocs_ColumnClick sorts the proxy and keeps track
  // of the direction. The header must still be clickable to emit sectionClicked.
  lvwLocs->setSortingEnabled(false);
  lvwLocs->header()->setSectionsClickable(true);
  lvwLocs->header()->setStretchLastSection(true);
  lvwLocs->setMinimumSize(320, 300);
  // Mouse events of an item view arrive at its viewport; a filter on the view itself would miss
  // them.
  lvwLocs->viewport()->installEventFilter(this);

  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
  };
  cmdAdd = button("cmdAdd", "Add");
  cmdEdit = button("cmdEdit", "Edit");
  cmdDelete = button("cmdDelete", "Delete");
  cmdPrint = button("cmdPrint", "Print");
  cmdOK = button("cmdOK", "Close");
  cmdExportCsv = button("cmdExportCsv", "Export CSV...");
  cmdImportCsv = button("cmdImportCsv", "Import CSV...");

  auto* side = new QVBoxLayout;
  for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdPrint}) side->addWidget(b);
  side->addSpacing(12);
  side->addWidget(cmdExportCsv);
  side->addWidget(cmdImportCsv);
  side->addStretch(1);
  side->addWidget(cmdOK);
  auto* main = new QHBoxLayout(this);
  main->addWidget(lvwLocs, 1);
  main->addLayout(side);

  connect(lvwLocs->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvwLocs_ColumnClick(c); });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { Add(); });
  connect(cmdEdit, &QPushButton::clicked, this, [this] { Edit(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { Delete(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdExportCsv, &QPushButton::clicked, this, [this] {
    if (exportCsv) exportCsv(this);
  });
  connect(cmdImportCsv, &QPushButton::clicked, this, [this] {
    if (importCsv && importCsv(this)) LoadLocations();
  });

  // Comes last, as loading uses the model, proxy, view and icons made above.
  LoadLocations();
}

void fLocs::LoadLocations() {
  Trap(kModule, "LoadLocations", [&] {
    RecordList list;
    if (gSQL.LocationList(list) != 0) return;
    // The row the user was on stays current, so a second Edit or Delete acts on it again.
    const QString currentKey = lvwLocs->currentIndex().data(kKeyRole).toString();
    QVector<ListRow> rows;
    rows.reserve(static_cast<qsizetype>(list.size()));
    int16_t count = 0;
    try {
      for (const pugi::xml_node& r : list) {
        rows.append(LocationListRow(LocationFromRecord(r)));
        // The count is 16 bits wide and stops at 32767, so the 32768th row is appended and then
        // raises Overflow. The handler below still shows the rows gathered so far, then rethrows,
        // and the current row is not restored.
        if (count == INT16_MAX) throw RunError(ErrNo::Overflow);
        ++count;
      }
    } catch (...) {
      locModel->SetRows(std::move(rows));
      throw;
    }
    locModel->SetRows(std::move(rows));  // a sorted list sorts the new rows in
    // RowOfKey answers in model rows while the view counts in sorted rows, hence mapFromSource. If
    // the key is not found, no row is chosen here.
    const int again = locModel->RowOfKey(currentKey);
    if (!currentKey.isEmpty() && again >= 0)
      lvwLocs->selectionModel()->setCurrentIndex(locSort->mapFromSource(locModel->index(again, 0)),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    SetCHIcons();
  });
}

void fLocs::SetCHIcons() {
  Trap(kModule, "SetCHIcons", [&] {
    locModel->SetSortArrows(sortColumn_, order_, ilSort.value(QStringLiteral("Up")), ilSort.value(QStringLiteral("Down")));
  });
}

void fLocs::SetControls(bool enabled) {
  Trap(kModule, "SetControls", [&] {
    lvwLocs->setEnabled(enabled);
    QPalette p = lvwLocs->palette();
    // The colours come from the dialog because an earlier call has overwritten the list's own
    // Base, so the normal colour could not be read back from there.
    const QPalette app = palette();
    p.setColor(QPalette::Base, enabled ? app.color(QPalette::Active, QPalette::Base)
                                       : app.color(QPalette::Active, QPalette::Window));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Base));
    lvwLocs->setPalette(p);
  });
}

void fLocs::lvwLocs_ColumnClick(int column) {
  Trap(kModule, "lvwLocs_ColumnClick", [&] {
    // The first click sorts ascending even on column 0, where sortColumn_ already stands, because
    // sorted_ is still false. Further clicks on that column give descending, then ascending again.
    if (column == sortColumn_ && sorted_) {
      order_ = order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
      order_ = Qt::AscendingOrder;
      sortColumn_ = column;
    }
    sorted_ = true;
    locSort->sort(sortColumn_, order_);
    if (locSort->rowCount() > 0) {
      const QModelIndex first = locSort->index(0, 0);
      lvwLocs->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      lvwLocs->scrollTo(first);
    }
    SetCHIcons();
  });
}

// Runs before the view handles the press. A press on empty space does not move the current row
// here, but switches the Edit and Delete buttons off until a row is pressed.
void fLocs::lvwLocs_MouseDown(const QPoint& p) {
  Trap(kModule, "lvwLocs_MouseDown", [&] {
    const QModelIndex hit = lvwLocs->indexAt(p);
    if (hit.isValid())
      lvwLocs->selectionModel()->setCurrentIndex(hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    cmdAdd->setEnabled(true);
    const bool row = hit.isValid() && locSort->rowCount() > 0;
    cmdEdit->setEnabled(row);
    cmdDelete->setEnabled(row);
  });
}

void fLocs::lvwLocs_DblClick() {
  Trap(kModule, "lvwLocs_DblClick", [&] {
    const QModelIndex current = lvwLocs->currentIndex();
    // Qt keeps the current row and the selection apart, so a row can be current without being
    // selected; a double-click then opens nothing.
    if (current.isValid() && lvwLocs->selectionModel()->isSelected(current)) Edit();
  });
}

bool fLocs::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvwLocs->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      lvwLocs_MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) lvwLocs_DblClick();
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool fLocs::CurrentNumber(int16_t& number) const {
  const QModelIndex current = lvwLocs->currentIndex();
  if (!current.isValid()) return false;
  // The number follows one leading character in the key, which mid(1) drops: that character and
  // "12" give 12. Without a current row, number is left untouched.
  number = ToInt16(current.data(kKeyRole).toString().mid(1));
  return true;
}

void fLocs::RunEditor(const char* routine, bool needsRow, bool deleteIt) {
  Trap(kModule, routine, [&] {
    SetControls(false);
    int16_t n = 0;
    // Add needs no row and leaves n at 0. Edit and Delete without a current row skip the editor,
    // yet the list is still reloaded and unlocked.
    if (!needsRow || CurrentNumber(n)) {
      dlgLocMaint editor(this);
      editor.SetData(n, deleteIt);
    }
    LoadLocations();
    SetControls(true);
  });
}

void fLocs::Add() { RunEditor("Add", false, false); }
void fLocs::Edit() { RunEditor("Edit", true, false); }
void fLocs::Delete() { RunEditor("Delete", true, true); }

void fLocs::cmdPrint_Click() {
  Trap(kModule, "cmdPrint_Click", [&] { if (printListing) printListing(this); });
}

void fLocs::cmdOK_Click() {
  Trap(kModule, "cmdOK_Click", [&] { accept(); });
}
