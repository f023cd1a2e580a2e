/*
 * Shows the fishing log as a sortable, searchable list and starts the commands that work on it.
 * Records go from gSQL through EntryListRow into entryModel; the view looks at that through
 * entrySort, so row numbers in view and model differ once sorted or filtered. Keys, "K" and the
 * entry number, tie rows, entries_ and searchText_ together. Add, Edit and Delete lock the list,
 * run the editor and then let UpdateEntryRows bring the list in line with the store. Trap around
 * the commands' bodies catches their failures.
 */
#include "fNembo.h"

#include "tides/ui/fTides.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QShortcut>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "AppResources.h"
#include "common/CRegSettings.h"
#include "common/Host.h"
#include "common/mErrors.h"
#include "common/DialogFolders.h"
#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "insight/Insight.h"
#include "insight/ui/fStats.h"
#include "lists/ListRows.h"
#include "entries/fEntry.h"
#include "exchange/dlgCsvImport.h"
#include "fSplash.h"
#include "locations/fLocs.h"
#include "reports/arLocList.h"
#include "reports/fRptLog.h"
#include "store/cSQL.h"

namespace {

const char* const kModule = "fNembo";

// The key does three jobs: the picture's file name, the action's object name that Button looks
// for, and the word tlbNembo_ButtonClick chooses the command by. Changing one means changing all
// of them.
struct ToolButtonDef {
  const char* key;
  const char* caption;
  const char* tooltip;
};

const ToolButtonDef kToolButtons[] = {
    {"icoAdd", "Add", "Add Log Entry"},       {"icoEdit", "Edit", "Edit Log Entry"},
    {"icoDelete", "Delete", "Delete Log Entry"}, {"Earth", "Locations", "Locations"},
    {"icoReports", "Reporting", "Reporting"},  {"icoStats", "Statistics", "Statistics"},  {"icoTides", "Tides", "Tides"},
    {"icoAbout", "About", "About Nembo"},
};

// The positions must match PopupItem below, since miPopUp is filled in this order and read by
// those numbers. The constructor's loop counts the seven items as a literal.
const char* const kPopupItems[] = {"Add", "Edit", "Delete", "Locations", "Reports", "About...", "Tides"};
enum PopupItem { kPopAdd, kPopEdit, kPopDelete, kPopLocations, kPopReports, kPopAbout, kPopTides };

const int kColumnWidths[] = {90, 90, 170, 60, 60, 90, 90, 90, 90};

// Gives the list back to the user when a command ends, also when it ends in a failure.
class ControlsBack {
 public:
  // Created right after SetControls(false) and before the command's window: locals go in reverse
  // order, so the window is gone before the list is usable again, on an early return too.
  explicit ControlsBack(fNembo* w) : w_(w) {}
  ~ControlsBack() { w_->SetControls(true); }
  ControlsBack(const ControlsBack&) = delete;
  ControlsBack& operator=(const ControlsBack&) = delete;

 private:
  fNembo* w_;
};

}  // namespace

fNembo::fNembo(QWidget* parent) : QMainWindow(parent) {
  // Has to come before the first ":/nembo/..." path, which finds nothing until the pictures are
  // registered.
  InitAppResources();
  setObjectName(QStringLiteral("fNembo"));
  setWindowTitle(QStringLiteral("Nembo - Fishing Log"));
  setWindowIcon(AppIcon());

  for (const auto& b : kToolButtons)
    imlToolbarIcons.insert(QString::fromLatin1(b.key), QIcon(QStringLiteral(":/nembo/images/%1.svg").arg(QLatin1String(b.key))));
  ilSort.insert(QStringLiteral("Down"), QIcon(QStringLiteral(":/nembo/images/Down.svg")));
  ilSort.insert(QStringLiteral("Up"), QIcon(QStringLiteral(":/nembo/images/Up.svg")));

  tlbNembo = new QToolBar(this);
  tlbNembo->setObjectName(QStringLiteral("tlbNembo"));
  tlbNembo->setWindowTitle(QStringLiteral("Toolbar"));
  tlbNembo->setMovable(false);
  tlbNembo->setFloatable(false);
  tlbNembo->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tlbNembo->setIconSize(QSize(32, 32));
  tlbNembo->setContextMenuPolicy(Qt::PreventContextMenu);
  for (const auto& b : kToolButtons) {
    const QString key = QString::fromLatin1(b.key);
    QAction* a = tlbNembo->addAction(imlToolbarIcons.value(key), QString::fromLatin1(b.caption));
    a->setObjectName(key);
    a->setToolTip(QString::fromLatin1(b.tooltip));
    connect(a, &QAction::triggered, this, [this, key] { tlbNembo_ButtonClick(key); });
    if (key == QLatin1String("icoDelete") || key == QLatin1String("icoStats")) tlbNembo->addSeparator();
  }
  addToolBar(Qt::TopToolBarArea, tlbNembo);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);

  QStringList headings;
  for (const char* h : kEntryListHeadings) headings << QString::fromLatin1(h);
  entryModel = new ListModel(headings, this);
  entrySort = new ListSortProxy(entryModel, this);
  lvwEntry = new QTreeView(central);
  lvwEntry->setModel(entrySort);
  lvwEntry->setObjectName(QStringLiteral("lvwEntry"));
  lvwEntry->setToolTip(QStringLiteral("Right-click in the list area for options"));
  lvwEntry->setRootIsDecorated(false);
  lvwEntry->setUniformRowHeights(true);
  lvwEntry->setAllColumnsShowFocus(true);
  lvwEntry->setSelectionMode(QAbstractItemView::SingleSelection);
  lvwEntry->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvwEntry->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvwEntry->setContextMenuPolicy(Qt::PreventContextMenu);
  lvwEntry->setSortingEnabled(false);  // the header click sorts, as the list's own rules say
  QHeaderView* header = lvwEntry->header();
  header->setSectionsClickable(true);
  // The arrows come from entryModel instead, through SetCHIcons.
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(true);
  header->setSectionsMovable(false);
  for (int c = 0; c < 9; ++c) header->resizeSection(c, kColumnWidths[c]);
  connect(header, &QHeaderView::sectionClicked, this, &fNembo::lvwEntry_ColumnClick);
  // Mouse events over the rows reach the viewport, not the view itself, so the filter has to sit
  // there.
  lvwEntry->viewport()->installEventFilter(this);
  fraFind = new QWidget(central);
  fraFind->setObjectName(QStringLiteral("fraFind"));
  auto* findRow = new QHBoxLayout(fraFind);
  findRow->setContentsMargins(0, 0, 0, 0);
  auto* findLabel = new QLabel(QStringLiteral("F&ind:"), fraFind);
  txtFind = new QLineEdit(fraFind);
  txtFind->setObjectName(QStringLiteral("txtFind"));
  txtFind->setPlaceholderText(QStringLiteral("species, bait, place, notes..."));
  txtFind->setClearButtonEnabled(true);
  findLabel->setBuddy(txtFind);
  auto* fromLabel = new QLabel(QStringLiteral("&From:"), fraFind);
  txtFindFrom = new QLineEdit(fraFind);
  txtFindFrom->setObjectName(QStringLiteral("txtFindFrom"));
  txtFindFrom->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
  txtFindFrom->setMaximumWidth(100);
  fromLabel->setBuddy(txtFindFrom);
  auto* toLabel = new QLabel(QStringLiteral("&To:"), fraFind);
  txtFindTo = new QLineEdit(fraFind);
  txtFindTo->setObjectName(QStringLiteral("txtFindTo"));
  txtFindTo->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
  txtFindTo->setMaximumWidth(100);
  toLabel->setBuddy(txtFindTo);
  lblFindCount = new QLabel(fraFind);
  lblFindCount->setObjectName(QStringLiteral("lblFindCount"));
  cmdFindClose = new QToolButton(fraFind);
  cmdFindClose->setObjectName(QStringLiteral("cmdFindClose"));
  cmdFindClose->setText(QStringLiteral("Close"));
  cmdFindClose->setToolTip(QStringLiteral("Close the find bar (Esc)"));
  findRow->addWidget(findLabel);
  findRow->addWidget(txtFind, 1);
  findRow->addWidget(fromLabel);
  findRow->addWidget(txtFindFrom);
  findRow->addWidget(toLabel);
  findRow->addWidget(txtFindTo);
  findRow->addWidget(lblFindCount);
  findRow->addWidget(cmdFindClose);
  fraFind->hide();
  layout->addWidget(fraFind);
  for (QLineEdit* box : {txtFind, txtFindFrom, txtFindTo})
    connect(box, &QLineEdit::textChanged, this, [this] { ApplyFind(); });
  connect(cmdFindClose, &QToolButton::clicked, this, &fNembo::HideFind);
  auto* findKey = new QShortcut(QKeySequence::Find, this);
  connect(findKey, &QShortcut::activated, this, &fNembo::ShowFind);
  auto* escKey = new QShortcut(QKeySequence(Qt::Key_Escape), fraFind);
  // Limits Esc to the find bar and its boxes, so that the key stays free for the rest of the
  // window.
  escKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escKey, &QShortcut::activated, this, &fNembo::HideFind);
  layout->addWidget(lvwEntry, 1);

  auto* bottom = new QHBoxLayout();
  Label1 = new QLabel(QStringLiteral("(right click list for options, click on a column header to sort the data)"), central);
  Label1->setObjectName(QStringLiteral("Label1"));
  cmdExit = new QPushButton(QStringLiteral("Exit"), central);
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  cmdExit->setMinimumWidth(90);
  connect(cmdExit, &QPushButton::clicked, this, &fNembo::cmdExit_Click);
  bottom->addWidget(Label1, 1);
  bottom->addWidget(cmdExit);
  layout->addLayout(bottom);
  setCentralWidget(central);

  popPopup = new QMenu(this);
  popPopup->setObjectName(QStringLiteral("popPopup"));
  for (int i = 0; i < 7; ++i) {
    QAction* a = popPopup->addAction(QString::fromLatin1(kPopupItems[i]));
    a->setObjectName(QStringLiteral("miPopUp%1").arg(i));
    miPopUp.append(a);
  }
  connect(miPopUp[kPopAdd], &QAction::triggered, this, &fNembo::Add);
  connect(miPopUp[kPopEdit], &QAction::triggered, this, &fNembo::Edit);
  connect(miPopUp[kPopDelete], &QAction::triggered, this, &fNembo::Delete);
  connect(miPopUp[kPopLocations], &QAction::triggered, this, &fNembo::Locations);
  connect(miPopUp[kPopReports], &QAction::triggered, this, &fNembo::Reports);
  connect(miPopUp[kPopAbout], &QAction::triggered, this, &fNembo::About);
  connect(miPopUp[kPopTides], &QAction::triggered, this, &fNembo::Tides);
  popPopup->addSeparator();
  miExportCsv = popPopup->addAction(QStringLiteral("Export CSV..."));
  miExportCsv->setObjectName(QStringLiteral("miExportCsv"));
  miImportCsv = popPopup->addAction(QStringLiteral("Import CSV..."));
  miImportCsv->setObjectName(QStringLiteral("miImportCsv"));
  connect(miExportCsv, &QAction::triggered, this, &fNembo::ExportCsv);
  connect(miImportCsv, &QAction::triggered, this, &fNembo::ImportCsv);
  miStats = new QAction(QStringLiteral("Statistics"), popPopup);
  miStats->setObjectName(QStringLiteral("miStats"));
  // Goes in before About, and stays outside miPopUp so that the numbers in PopupItem still hold.
  // The menu ends up as Add, Edit, Delete, Locations, Reports, Statistics, About..., Tides, a
  // separator, Export CSV..., Import CSV..., Find.
  popPopup->insertAction(miPopUp[kPopAbout], miStats);
  connect(miStats, &QAction::triggered, this, &fNembo::Statistics);
  miFind = popPopup->addAction(QStringLiteral("Find"));
  miFind->setObjectName(QStringLiteral("miFind"));
  connect(miFind, &QAction::triggered, this, &fNembo::ShowFind);

  resize(880, 520);
  // Last, because it needs the list, the header and the toolbar buttons made above.
  Form_Load();
}

// Separators have no object name and so do not match. Callers use the result without a check, so
// the key has to be one from kToolButtons.
QAction* fNembo::Button(const QString& key) const {
  for (QAction* a : tlbNembo->actions())
    if (a->objectName() == key) return a;
  return nullptr;
}

// Runs at the start and after a CSV import. Add depends on there being a location, the other four
// buttons on a row being shown; a failed LocationList leaves the buttons as they are.
void fNembo::Form_Load() {
  Trap(kModule, "Form_Load", [&] {
    LoadEntryList();
    RecordList locations;
    if (gSQL.LocationList(locations) == 0) {
      const bool rows = entrySort->rowCount() > 0;
      Button(QStringLiteral("icoAdd"))->setEnabled(!locations.empty());
      Button(QStringLiteral("icoEdit"))->setEnabled(rows);
      Button(QStringLiteral("icoDelete"))->setEnabled(rows);
      Button(QStringLiteral("icoReports"))->setEnabled(rows);
      Button(QStringLiteral("icoStats"))->setEnabled(rows);
    }
  });
}

namespace {
// One lookup per location number: the store searches its list, and a missing location
// is reported once rather than once per entry.
class LocationNames {
 public:
  // The reference points into the hash and may not be kept past the next Get, whose insert can
  // move the values. Whatever the store answers is kept, so a missing location too is asked for
  // only once.
  const QString& Get(const QString& locNo) {
    auto found = names_.constFind(locNo);
    if (found == names_.constEnd()) found = names_.insert(locNo, gSQL.LocationNameGet(locNo));
    return found.value();
  }

 private:
  QHash<QString, QString> names_;
};
}  // namespace

// Rebuilds everything from the store: rows, then search texts, then order, arrows and selection.
// UpdateEntryRows handles the cheaper cases.
void fNembo::LoadEntryList() {
  Trap(kModule, "LoadEntryList", [&] {
    RecordList records;
    // Returns before anything is cleared, so a failed read leaves the old list standing.
    if (gSQL.EntryList(records) != 0) return;
    // sorted_ is put back only after all rows are in. If a record throws, it stays false, the
    // partial list keeps the store's order, and the next header click sorts upwards.
    const bool wasSorted = sorted_;
    sorted_ = false;
    namesStale_ = false;
    LocationNames names;
    QVector<ListRow> rows;
    rows.reserve(static_cast<qsizetype>(records.size()));
    // The cached records are the previous ones. Entries() reads the store again when something
    // next asks for them.
    entries_.clear();
    entriesLoaded_ = false;
    searchText_.clear();
    // Sorting waits until every row is in, so the proxy sorts once.
    entrySort->sort(-1);
    try {
      for (const pugi::xml_node& r : records) {
        const LogEntry e = EntryListFields(r);
        rows.append(EntryListRow(e, names.Get(e.LocNo)));
      }
    } catch (...) {
      // The rows made before a record that cannot be listed stay in the list.
      entryModel->SetRows(std::move(rows));
      throw;
    }
    entryModel->SetRows(std::move(rows));
    if (findOpen_) {
      for (int i = 0; i < entryModel->rowCount(); ++i) IndexForFind(entryModel->Row(i).key);
      ShowFindCount();
    }
    sorted_ = wasSorted;
    if (sorted_) SortList();
    SetCHIcons();
    SelectFirstRow();
  });
}

// Brings the list in line after a command without a full rebuild. number is the entry worked on, 0
// after Add. The counts tell what happened: with 10 rows listed, 10 records mean an edit of that
// entry, 9 that it was deleted, 11 that one was added. What fits none of these goes through the
// slower pass over all records.
void fNembo::UpdateEntryRows(int16_t number) {
  // Set by Locations: a changed name can sit in any row, so here only a full reload will do.
  if (namesStale_) {
    LoadEntryList();
    return;
  }
  Trap(kModule, "LoadEntryList", [&] {
    RecordList records;
    if (gSQL.EntryList(records) != 0) return;
    LocationNames names;
    const auto put = [&](pugi::xml_node r) {
      const LogEntry shown = EntryListFields(r);
      ListRow row = EntryListRow(shown, names.Get(shown.LocNo));
      // entries_ is patched only when loaded; otherwise a later Entries() reads the whole store
      // anyway. This has to precede IndexForFind, which builds the search text from it.
      if (entriesLoaded_) entries_.insert(row.key, EntryFromRecord(r));
      if (findOpen_) {
        IndexForFind(row.key);
        entrySort->Pin(row.key);  // stays in view until the filter changes
      }
      const int at = entryModel->RowOfKey(row.key);
      // A row whose texts are the same is not put again, which spares the model a change.
      if (at < 0 || entryModel->Row(at).texts != row.texts) entryModel->PutRow(std::move(row));
    };
    // The number compared as stored text: no text is made per record.
    const QByteArray wanted = QByteArray::number(number);
    const auto find = [&]() -> pugi::xml_node {
      for (const pugi::xml_node& r : records)
        if (wanted == FieldNode(r, entry::kNemboNo).text().get()) return r;
      return {};
    };
    const qsizetype stored = static_cast<qsizetype>(records.size());
    // Counts the model's rows, not the proxy's: rows hidden by a filter would otherwise look like
    // newly added entries.
    const qsizetype listed = entryModel->rowCount();
    const QString key = QStringLiteral("K") + QString::number(number);
    bool done = false;
    if (number != 0 && stored == listed) {
      if (const pugi::xml_node r = find()) {
        put(r);
        done = true;
      }
    } else if (number != 0 && stored == listed - 1 && entryModel->RowOfKey(key) >= 0 && !find()) {
      entryModel->RemoveRow(key);
      entries_.remove(key);
      done = true;
    } else if (stored == listed + 1 &&
               entryModel->RowOfKey(QStringLiteral("K") + Field(records.back(), entry::kNemboNo)) < 0) {
      put(records.back());  // a new entry goes at the end of the file
      done = true;
    }
    if (!done) {
      // Anything else: every record's row follows the store.
      QSet<QString> inStore;
      inStore.reserve(stored);
      for (const pugi::xml_node& r : records) {
        const QString k = QStringLiteral("K") + Field(r, entry::kNemboNo);
        inStore.insert(k);
        // Only missing rows and the named entry's row are made; the others keep their texts.
        if (entryModel->RowOfKey(k) < 0 || k == key) put(r);
      }
      // Keys are collected first, since removing a row while counting through them would shift the
      // ones behind it.
      QStringList gone;
      for (int i = 0; i < entryModel->rowCount(); ++i)
        if (!inStore.contains(entryModel->Row(i).key)) gone << entryModel->Row(i).key;
      for (const QString& k : gone) {
        entryModel->RemoveRow(k);
        entries_.remove(k);
      }
    }
    if (findOpen_) ShowFindCount();
    SetCHIcons();
    SelectFirstRow();
  });
}

// Entries() runs first because it may fill entries_, whose end the next line compares with. An
// entry not found there gets no search text. Column 2 of the row holds the location's name.
void fNembo::IndexForFind(const QString& key) {
  const auto e = Entries().constFind(key);
  if (e == entries_.constEnd()) return;
  // The name as the list shows it.
  const int row = entryModel->RowOfKey(key);
  const QString name = row >= 0 ? entryModel->Row(row).texts.value(2) : QString();
  searchText_.insert(key, insight::SearchText(*e, name));
}

// Search texts are kept only while the bar is open. Asking for Find again just goes back to the
// box with its text selected.
void fNembo::ShowFind() {
  Trap(kModule, "ShowFind", [&] {
    if (!findOpen_) {
      findOpen_ = true;
      searchText_.clear();
      for (int i = 0; i < entryModel->rowCount(); ++i) IndexForFind(entryModel->Row(i).key);
      fraFind->show();
      // The boxes keep their text from last time, so an old search takes effect again at once.
      // findOpen_ must be true by now, or ApplyFind would return.
      ApplyFind();
    }
    txtFind->setFocus();
    txtFind->selectAll();
  });
}

void fNembo::HideFind() {
  Trap(kModule, "HideFind", [&] {
    if (!findOpen_) return;
    findOpen_ = false;
    fraFind->hide();
    // The filter goes first, as it reads searchText_, which is cleared next.
    entrySort->SetFilter({});
    searchText_.clear();
    SelectFirstRow();
    lvwEntry->setFocus();
  });
}

void fNembo::ApplyFind() {
  Trap(kModule, "ApplyFind", [&] {
    if (!findOpen_) return;
    // A date box that does not read is marked and left out of the range.
    const auto date = [](QLineEdit* box) {
      const QString t = box->text().trimmed();
      // The pattern wants two digits for month and day: 2016-03-13 reads, 2016-3-13 does not.
      // While a date is half typed the box is marked and sets no limit.
      const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
      const bool bad = !t.isEmpty() && !d.isValid();
      box->setStyleSheet(bad ? QStringLiteral("background-color: #ffd8b0;") : QString());
      box->setToolTip(bad ? QStringLiteral("Not a date: type it as yyyy-mm-dd") : QString());
      return d;
    };
    const QDate from = date(txtFindFrom), to = date(txtFindTo);
    const insight::Matcher matcher(txtFind->text());
    if (matcher.IsEmpty() && !from.isValid() && !to.isValid()) {
      entrySort->SetFilter({});
    } else {
      // The proxy keeps this function after ApplyFind returns, so the words and dates are copied
      // in, while the texts are looked up live through this. sourceRow counts in entryModel, not
      // in the view.
      entrySort->SetFilter([this, matcher, from, to](int sourceRow) {
        const QString& key = entryModel->Row(sourceRow).key;
        if (from.isValid() || to.isValid()) {
          const auto e = entries_.constFind(key);
          if (e == entries_.constEnd() || !insight::InDateRange(*e, from, to)) return false;
        }
        return matcher.IsEmpty() || matcher.Matches(searchText_.value(key));
      });
    }
    ShowFindCount();
    SelectFirstRow();
  });
}

void fNembo::ShowFindCount() {
  lblFindCount->setText(QStringLiteral("%1 of %2 entries").arg(entrySort->rowCount()).arg(entryModel->rowCount()));
}

void fNembo::Statistics() {
  Trap(kModule, "Statistics", [&] {
    SetControls(false);
    const ControlsBack back(this);
    const QHash<QString, LogEntry>& all = Entries();
    QVector<LogEntry> inView;
    inView.reserve(entrySort->rowCount());
    // Goes through the proxy, so with a filter on, the figures cover only the entries shown.
    for (int r = 0; r < entrySort->rowCount(); ++r) {
      const auto e = all.constFind(entrySort->index(r, 0).data(ListModel::kKeyRole).toString());
      if (e != all.constEnd()) inView << *e;
    }
    fStats stats(std::move(inView), LoadLocations(), this);
    stats.exec();
  });
}

// Full records, read at the first need and kept. LoadEntryList drops them; UpdateEntryRows patches
// them in place. The keys are those of the list rows, such as "K7" for entry 7.
const QHash<QString, LogEntry>& fNembo::Entries() {
  if (!entriesLoaded_) {
    entries_.clear();
    RecordList records;
    if (gSQL.EntryList(records) == 0) {
      entries_.reserve(static_cast<qsizetype>(records.size()));
      for (const pugi::xml_node& r : records) {
        LogEntry e = EntryFromRecord(r);
        entries_.insert(QStringLiteral("K") + e.NemboNo, std::move(e));
      }
    }
    entriesLoaded_ = true;
  }
  return entries_;
}

void fNembo::SortList() { entrySort->sort(sortKey_, sortOrder_); }

void fNembo::SelectFirstRow() {
  if (entrySort->rowCount() == 0) return;
  // Row 0 of the proxy: the first row as shown, after sorting and filtering.
  const QModelIndex first = entrySort->index(0, 0);
  lvwEntry->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lvwEntry->scrollTo(first);
}

void fNembo::lvwEntry_ColumnClick(int column) {
  Trap(kModule, "lvwEntry_ColumnClick", [&] {
    // Clicks on columns 3, 3 and 1 sort by 3 upwards, by 3 downwards, then by 1 upwards. Without
    // the test of sorted_, a first click on the column sortKey_ starts with would turn the order
    // round instead.
    if (column == sortKey_ && sorted_) {
      sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
      sortOrder_ = Qt::AscendingOrder;
      sortKey_ = column;
    }
    sorted_ = true;
    SortList();
    SelectFirstRow();
    SetCHIcons();
  });
}

void fNembo::SetCHIcons() {
  Trap(kModule, "SetCHIcons", [&] {
    entryModel->SetSortArrows(sortKey_, sortOrder_, ilSort.value(QStringLiteral("Up")), ilSort.value(QStringLiteral("Down")));
  });
}

void fNembo::SetControls(bool enabled) {
  Trap(kModule, "SetControls", [&] {
    lvwEntry->setEnabled(enabled);
    // The system colours: window background when usable, a grey like an inactive
    // border while another window is in front.
    const QPalette system = QApplication::palette();
    const QColor colour = enabled ? system.color(QPalette::Active, QPalette::Base)
                                  : system.color(QPalette::Active, QPalette::Window);
    QPalette p = lvwEntry->palette();
    // A disabled view paints from the Disabled group and one in a background window from Inactive,
    // so each group gets the colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Base, colour);
    lvwEntry->setPalette(p);
  });
}

int16_t fNembo::SelectedEntryNo() const {
  const QModelIndexList selected = lvwEntry->selectionModel()->selectedRows();
  if (selected.isEmpty()) return 0;
  // Drops the "K", so "K123" gives 123; the 0 above stands for no selection.
  return ToInt16(selected.first().data(ListModel::kKeyRole).toString().mid(1));
}

// Returning true keeps the event from the view. A left press passes on after lvwEntry_MouseDown,
// so the list still does its own handling.
bool fNembo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvwEntry->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      lvwEntry_MouseDown(me->button(), me->position().toPoint());
      // The right button only opens the popup; the list's own handling would move the selection again.
      if (me->button() == Qt::RightButton) return true;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lvwEntry_DblClick();
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void fNembo::lvwEntry_MouseDown(Qt::MouseButton button, const QPoint& p) {
  Trap(kModule, "lvwEntry_MouseDown", [&] {
    const QModelIndex hit = lvwEntry->indexAt(p);
    const bool under = hit.isValid();
    if (under)
      lvwEntry->selectionModel()->setCurrentIndex(hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RecordList locations;
    if (gSQL.LocationList(locations) != 0) return;
    const bool rows = entrySort->rowCount() > 0;
    const bool add = !locations.empty();
    // A click below the last row hits nothing, so Edit and Delete go off even while a row is still
    // selected.
    const bool editDelete = under && rows;
    Button(QStringLiteral("icoAdd"))->setEnabled(add);
    Button(QStringLiteral("icoEdit"))->setEnabled(editDelete);
    Button(QStringLiteral("icoDelete"))->setEnabled(editDelete);
    Button(QStringLiteral("icoReports"))->setEnabled(rows);
    Button(QStringLiteral("icoStats"))->setEnabled(rows);
    if (button == Qt::RightButton) {
      miPopUp[kPopAdd]->setEnabled(add);
      miPopUp[kPopEdit]->setEnabled(editDelete);
      miPopUp[kPopDelete]->setEnabled(editDelete);
      miPopUp[kPopLocations]->setEnabled(true);
      miPopUp[kPopReports]->setEnabled(rows);
      miStats->setEnabled(rows);
      miFind->setEnabled(true);
      miPopUp[kPopAbout]->setEnabled(true);
      miPopUp[kPopTides]->setEnabled(true);
      miExportCsv->setEnabled(rows);
      miImportCsv->setEnabled(true);
      // popup() returns at once and the chosen action runs later through its signal, so the items
      // must be set up before.
      popPopup->popup(lvwEntry->viewport()->mapToGlobal(p));
    }
  });
}

void fNembo::lvwEntry_DblClick() {
  Trap(kModule, "lvwEntry_DblClick", [&] {
    const QModelIndex current = lvwEntry->currentIndex();
    if (entrySort->rowCount() > 0 && current.isValid() && lvwEntry->selectionModel()->isSelected(current)) Edit();
  });
}

void fNembo::tlbNembo_ButtonClick(const QString& key) {
  // Each command reports its own failures; the dispatch itself carries on silently.
  Ignore([&] {
    if (key == QLatin1String("icoAdd")) Add();
    else if (key == QLatin1String("icoEdit")) Edit();
    else if (key == QLatin1String("icoDelete")) Delete();
    else if (key == QLatin1String("Earth")) Locations();
    else if (key == QLatin1String("icoReports")) Reports();
    else if (key == QLatin1String("icoStats")) Statistics();
    else if (key == QLatin1String("icoTides")) Tides();
    else if (key == QLatin1String("icoAbout")) About();
  });
}

void fNembo::Add() {
  Trap(kModule, "Add", [&] {
    SetControls(false);
    const ControlsBack back(this);
    fEntry editor(this);
    editor.SetData(0, false);
    // The new number is not known here. One new record is found at the end of the file; if none
    // was added the counts are equal, but 0 skips that branch, and the full pass finds nothing to
    // change.
    UpdateEntryRows(0);
  });
}

void fNembo::Edit() {
  Trap(kModule, "Edit", [&] {
    SetControls(false);
    const ControlsBack back(this);
    if (!lvwEntry->selectionModel()->hasSelection()) return;
    const int16_t n = SelectedEntryNo();
    fEntry editor(this);
    editor.SetData(n, false);
    UpdateEntryRows(n);
  });
}

void fNembo::Delete() {
  Trap(kModule, "Delete", [&] {
    SetControls(false);
    const ControlsBack back(this);
    if (!lvwEntry->selectionModel()->hasSelection()) return;
    const int16_t n = SelectedEntryNo();
    fEntry editor(this);
    // The true is the only difference from Edit. The row goes only when the record has left the
    // store, so a delete called off keeps it.
    editor.SetData(n, true);
    UpdateEntryRows(n);
  });
}

void fNembo::Locations() {
  Trap(kModule, "Locations", [&] {
    SetControls(false);
    const ControlsBack back(this);
    // The list is not reloaded here: the flag makes the next UpdateEntryRows do it.
    namesStale_ = true;
    fLocs locs(this);
    locs.printListing = ShowLocationReport;
    // The :: picks the free functions; without it the names would find the members ExportCsv and
    // ImportCsv.
    locs.exportCsv = [](QWidget* owner) { ::ExportCsv(owner, csv::Kind::Locations); };
    locs.importCsv = [](QWidget* owner) { return ::ImportCsv(owner, csv::Kind::Locations); };
    locs.exec();
  });
}

void fNembo::ExportCsv() {
  Trap(kModule, "ExportCsv", [&] {
    SetControls(false);
    const ControlsBack back(this);
    QVector<LogEntry> entries = LoadEntries();
    if (entrySort->Filtered()) {
      // The find bar narrows the list: export what it shows, in its order.
      QHash<QString, int> byNumber;
      // With entries 5, 6, 7 read and rows 7, 5 shown, the file gets 7 and then 5. A row whose
      // number is not among the records read gives -1 and is left out. Without a filter the list's
      // sorting does not reach the export.
      for (int i = 0; i < entries.size(); ++i) byNumber.insert(entries[i].NemboNo, i);
      QVector<LogEntry> shown;
      for (int r = 0; r < entrySort->rowCount(); ++r) {
        const QString key = entrySort->index(r, 0).data(ListModel::kKeyRole).toString();
        const int i = byNumber.value(key.mid(1), -1);
        if (i >= 0) shown << entries[i];
      }
      entries = shown;
    }
    ::ExportCsv(this, csv::Kind::Entries, entries);
  });
}

void fNembo::ImportCsv() {
  Trap(kModule, "ImportCsv", [&] {
    SetControls(false);
    const ControlsBack back(this);
    if (::ImportCsv(this, csv::Kind::Entries)) Form_Load();  // new locations may enable Add
  });
}

void fNembo::Reports() {
  Trap(kModule, "Reports", [&] {
    SetControls(false);
    const ControlsBack back(this);
    fRptLog::Run(this);
  });
}

void fNembo::About() {
  Trap(kModule, "About", [&] {
    SetControls(false);
    const ControlsBack back(this);
    fSplash about(this);
    about.ShowHelp();
  });
}

void fNembo::Tides() {
  // A location near a tide station gets the tides window; otherwise the external program, as ever.
  bool shown = false;
  // A failure caught by Trap ends the command here; only a plain "not shown" goes on to the
  // external program. The window gets the same RunTideProgram as a callback.
  if (!Trap(kModule, "Tides", [&] { shown = ShowTidesWindow(this, SelectedEntryNo(), [this] { RunTideProgram(); }); }))
    return;
  if (!shown) RunTideProgram();
}

void fNembo::RunTideProgram() {
  bool dialogShown = false;
  Trap(kModule, "Tides", [&] {
    QString path = gSettings.GetSetting(QStringLiteral("Qorvi"), QStringLiteral("XTidePath"), QString());
    // The user is asked for the program when no path is remembered or its file is gone.
    if (path.isEmpty() || !FileExist(path)) {
      FileDialogRequest request;
      request.folder = DialogStartFolder(DialogPlace::TideProgram);
      request.filter = QStringLiteral("WXTide32 Progam File (WXTide32.exe)|WXTide32.exe");
      request.defaultExt = QStringLiteral("WXTide32.exe");
      request.title = QStringLiteral("Specify WXTide32 Program Location");
      request.flags = 4 | 256;
      dialogShown = true;
      // Cancelling, or a failure before a choice is made, leaves path as it was: an empty one ends
      // below, an outdated one is still tried, and since the dialog was shown its failing raises
      // no error.
      Ignore([&] {
        if (const std::optional<QString> chosen = Host().FileDialog(request)) {
          path = *chosen;
          gSettings.SaveSetting(QStringLiteral("Qorvi"), QStringLiteral("XTidePath"), path);
        }
      });
    }
    if (path.isEmpty()) return;
    if (!Host().StartProgram(path, {}) && !dialogShown)
      throw RunError(static_cast<int>(ErrNo::InvalidArgument), QStringLiteral("The program could not be started: ") + path);
  });
}

void fNembo::cmdExit_Click() {
  Trap(kModule, "cmdExit_Click", [&] {
    const MsgResult answer = Host().MessageBox(QStringLiteral("Are you sure you want to exit Nembo?"),
                                               QStringLiteral("Going Fishing Again?"), MsgIcon::Question,
                                               MsgButtons::YesNoCancel, MsgResult::No);
    if (answer != MsgResult::Yes) return;
    gSQL.DeInit();
    // Set after DeInit, so a failure there leaves the window open, and before close(), whose
    // closeEvent would otherwise ask again.
    exiting_ = true;
    close();
    QCoreApplication::quit();
  });
}

// cmdExit_Click sets exiting_ on Yes; after No or Cancel it is still false, and the ignored event
// keeps the window open.
void fNembo::closeEvent(QCloseEvent* event) {
  // Closing the window by its frame asks the same question as Exit.
  if (!exiting_) cmdExit_Click();
  if (exiting_)
    event->accept();
  else
    event->ignore();
}
