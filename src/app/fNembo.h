#pragma once
// The main log window: every log entry in a sortable list, and the commands that reach
// the rest of the program.
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QLineEdit>
#include <QDate>
#include <QHash>
#include <QTreeView>

#include "lists/ListModel.h"
#include "store/Values.h"

class fNembo : public QMainWindow {
  Q_OBJECT

 public:
  explicit fNembo(QWidget* parent = nullptr);

  // Loading the window: fills the list and sets the enabled states.
  void Form_Load();

  // The commands of the toolbar, the popup menu and the double-click.
  void Add();
  void Edit();
  void Delete();
  void Locations();
  void Reports();
  void Tides();
  void About();
  // CSV export of the listed entries and import into the log.
  void ExportCsv();
  void ImportCsv();
  void Statistics();
  // The find bar: shown by Ctrl+F, hidden by Esc or its close button (the list shows
  // every entry again).
  void ShowFind();
  void HideFind();

  // Greys the list while another window is in front.
  void SetControls(bool enabled);

  // The list view's sort state.
  bool Sorted() const { return sorted_; }
  int SortKey() const { return sortKey_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  // After Add, Edit or Delete: the rows of added, changed (number) and removed entries
  // follow the store; the other rows stay.
  void UpdateEntryRows(int16_t number);

  // Every listed entry as a whole value, by row key ("K" + number).
  const QHash<QString, LogEntry>& Entries();

  // The entry number of the selected row, or 0 when no row is selected.
  int16_t SelectedEntryNo() const;

  QToolBar* tlbNembo;
  QMap<QString, QIcon> imlToolbarIcons;
  QTreeView* lvwEntry;
  ListModel* entryModel;  // one row per entry, in file order
  ListSortProxy* entrySort;  // what the list shows: sorted, and filtered by the find bar
  QMap<QString, QIcon> ilSort;
  QLabel* Label1;
  QPushButton* cmdExit;
  QMenu* popPopup;
  // Popup items in order: Add, Edit, Delete, Locations, Reports, About..., Tides.
  QList<QAction*> miPopUp;
  // After them, "Export CSV..." and "Import CSV...".
  QAction* miExportCsv;
  QAction* miImportCsv;
  QAction* miStats;
  QAction* miFind;
  QWidget* fraFind;
  QLineEdit* txtFind;
  QLineEdit* txtFindFrom;
  QLineEdit* txtFindTo;
  QLabel* lblFindCount;  // "n of N entries"
  QToolButton* cmdFindClose;

  // Toolbar buttons by key ("icoAdd" ... "icoAbout").
  QAction* Button(const QString& key) const;

 public slots:
  void cmdExit_Click();
  void lvwEntry_ColumnClick(int column);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadEntryList();
  void SetCHIcons();
  void SelectFirstRow();
  void SortList();
  void lvwEntry_MouseDown(Qt::MouseButton button, const QPoint& p);
  void lvwEntry_DblClick();
  void tlbNembo_ButtonClick(const QString& key);
  void RunEntryEditor(const char* routine, bool needsRow, bool deleting);
  // The external tide program: asks for its path once, then starts it.
  void RunTideProgram();

  bool sorted_ = true;
  int sortKey_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool exiting_ = false;
  bool namesStale_ = false;  // the locations window was open: names may have changed
  QHash<QString, LogEntry> entries_;  // by row key, made when first asked for
  bool entriesLoaded_ = false;
  // What the find bar matches against, by row key; filled when the bar opens.
  void ApplyFind();
  void IndexForFind(const QString& key);
  void ShowFindCount();
  QHash<QString, QString> searchText_;
  bool findOpen_ = false;
};
