#pragma once
// The location list: every stored location by name, sortable, with Add, Edit and Delete
// through the location editor, and the location listing report.
#include <QDialog>
#include <QIcon>
#include <QMap>
#include <cstdint>
#include <functional>

class QPushButton;
class QTreeView;
class ListModel;
class ListSortProxy;

class fLocs : public QDialog {
  Q_OBJECT
 public:
  explicit fLocs(QWidget* parent = nullptr);  // loads the list

  void LoadLocations();
  void SetControls(bool enabled);
  void SetCHIcons();
  void Add();
  void Edit();
  void Delete();

  bool Sorted() const { return sorted_; }
  Qt::SortOrder SortOrder() const { return order_; }

  QTreeView* lvwLocs = nullptr;
  ListModel* locModel = nullptr;
  ListSortProxy* locSort = nullptr;
  QMap<QString, QIcon> ilSort;  // "Down", "Up"
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdEdit = nullptr;
  QPushButton* cmdDelete = nullptr;
  QPushButton* cmdPrint = nullptr;
  QPushButton* cmdExportCsv = nullptr;
  QPushButton* cmdImportCsv = nullptr;
  QPushButton* cmdOK = nullptr;

  // Shows the location listing over the given window. The reports sit above this
  // window, so whoever opens it supplies the listing.
  std::function<void(QWidget*)> printListing;
  // CSV export and import of the locations, supplied the same way; the import gives
  // true when it wrote to the log, and the list is then loaded again.
  std::function<void(QWidget*)> exportCsv;
  std::function<bool(QWidget*)> importCsv;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void lvwLocs_ColumnClick(int column);
  void lvwLocs_MouseDown(const QPoint& p);
  void lvwLocs_DblClick();
  void cmdPrint_Click();
  void cmdOK_Click();
  // The number in the current row's key; false when there is no current row.
  bool CurrentNumber(int16_t& number) const;
  void RunEditor(const char* routine, bool needsRow, bool deleteIt);

  bool sorted_ = false;
  int sortColumn_ = 0;
  Qt::SortOrder order_ = Qt::AscendingOrder;
};
