#include "fLocs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "store/LocationLayout.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "dlgLocMaint.h"
#include "store/cSQL.h"

namespace {
constexpr const char* kModule = "fLocs";
constexpr int kKeyRole = Qt::UserRole;

// Rows compare by their text without regard to case.
class LocItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
    return QString::compare(text(c), other.text(c), Qt::CaseInsensitive) < 0;
  }
};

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

  lvwLocs = new QTreeWidget(this);
  lvwLocs->setObjectName(QStringLiteral("lvwLocs"));
  lvwLocs->setColumnCount(1);
  lvwLocs->setHeaderLabels({QStringLiteral("Location Name")});
  lvwLocs->setRootIsDecorated(false);
  lvwLocs->setItemsExpandable(false);
  lvwLocs->setUniformRowHeights(true);
  lvwLocs->setSelectionMode(QAbstractItemView::SingleSelection);
  lvwLocs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvwLocs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvwLocs->setSortingEnabled(false);
  lvwLocs->header()->setSectionsClickable(true);
  lvwLocs->header()->setStretchLastSection(true);
  lvwLocs->setMinimumSize(320, 300);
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

  auto* side = new QVBoxLayout;
  for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdPrint}) side->addWidget(b);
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

  LoadLocations();
}

void fLocs::LoadLocations() {
  Trap(kModule, "LoadLocations", [&] {
    RecordList list;
    if (gSQL.LocationList(list) != 0) return;
    // The row the user was on stays current, so a second Edit or Delete acts on it again.
    const QString currentKey = lvwLocs->currentItem() ? lvwLocs->currentItem()->data(0, kKeyRole).toString() : QString();
    lvwLocs->clear();
    QTreeWidgetItem* again = nullptr;
    int16_t count = 0;
    for (const pugi::xml_node& r : list) {
      auto* item = new LocItem(lvwLocs);
      item->setText(0, Field(r, loc::kLocName));
      item->setData(0, kKeyRole, QStringLiteral("K") + Field(r, loc::kLocNo));
      if (!currentKey.isEmpty() && item->data(0, kKeyRole).toString() == currentKey) again = item;
      if (count == INT16_MAX) throw RunError(ErrNo::Overflow);
      ++count;
    }
    if (sorted_) lvwLocs->sortItems(sortColumn_, order_);
    if (again) lvwLocs->setCurrentItem(again);
    SetCHIcons();
  });
}

void fLocs::SetCHIcons() {
  Trap(kModule, "SetCHIcons", [&] {
    QTreeWidgetItem* h = lvwLocs->headerItem();
    for (int c = 0; c < lvwLocs->columnCount(); ++c) {
      if (c != sortColumn_) h->setIcon(c, QIcon());
      else h->setIcon(c, ilSort.value(order_ == Qt::DescendingOrder ? QStringLiteral("Down") : QStringLiteral("Up")));
    }
  });
}

void fLocs::SetControls(bool enabled) {
  Trap(kModule, "SetControls", [&] {
    lvwLocs->setEnabled(enabled);
    QPalette p = lvwLocs->palette();
    const QPalette app = palette();
    p.setColor(QPalette::Base, enabled ? app.color(QPalette::Active, QPalette::Base)
                                       : app.color(QPalette::Active, QPalette::Window));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Base));
    lvwLocs->setPalette(p);
  });
}

void fLocs::lvwLocs_ColumnClick(int column) {
  Trap(kModule, "lvwLocs_ColumnClick", [&] {
    if (column == sortColumn_ && sorted_) {
      order_ = order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
      order_ = Qt::AscendingOrder;
      sortColumn_ = column;
    }
    sorted_ = true;
    lvwLocs->sortItems(sortColumn_, order_);
    if (lvwLocs->topLevelItemCount() > 0) {
      QTreeWidgetItem* first = lvwLocs->topLevelItem(0);
      lvwLocs->setCurrentItem(first);
      lvwLocs->scrollToItem(first);
    }
    SetCHIcons();
  });
}

void fLocs::lvwLocs_MouseDown(const QPoint& p) {
  Trap(kModule, "lvwLocs_MouseDown", [&] {
    QTreeWidgetItem* hit = lvwLocs->itemAt(p);
    if (hit) lvwLocs->setCurrentItem(hit);
    cmdAdd->setEnabled(true);
    const bool row = hit && lvwLocs->topLevelItemCount() > 0;
    cmdEdit->setEnabled(row);
    cmdDelete->setEnabled(row);
  });
}

void fLocs::lvwLocs_DblClick() {
  Trap(kModule, "lvwLocs_DblClick", [&] {
    QTreeWidgetItem* current = lvwLocs->currentItem();
    if (current && current->isSelected()) Edit();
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
  const QTreeWidgetItem* current = lvwLocs->currentItem();
  if (!current) return false;
  number = ToInt16(current->data(0, kKeyRole).toString().mid(1));
  return true;
}

void fLocs::RunEditor(const char* routine, bool needsRow, bool deleteIt) {
  Trap(kModule, routine, [&] {
    SetControls(false);
    int16_t n = 0;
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
