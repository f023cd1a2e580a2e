/*
 * Lets the user export entries or locations to a CSV file, and import one through a dialog that
 * shows what will become of its rows before anything is stored. An import asks for the file,
 * checks its size, loads it into a csv::Import and hands that object to the dialog, which owns it
 * from then on. A changed setting is passed to the import object, and Refresh then runs the
 * preview again and renews the table, the unknown locations and the summary from it. A shared
 * filling flag keeps the dialog's own changes to its boxes from being taken for the user's.
 * SetData must come before exec, since the refresh and the Import button rely on the object being
 * there.
 */
#include "exchange/dlgCsvImport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/Host.h"
#include "common/mErrors.h"
#include "store/cSQL.h"

namespace {
const char kModule[] = "dlgCsvImport";
// 536,870,912 bytes. The check in ImportCsv is for more than this, so a file of exactly 512 MB is
// still read.
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;

// Only 1 takes the singular, so a count of 0 reads "0 entries".
QString Noun(csv::Kind k, int n) {
  if (k == csv::Kind::Entries) return n == 1 ? QStringLiteral("entry") : QStringLiteral("entries");
  return n == 1 ? QStringLiteral("location") : QStringLiteral("locations");
}
}  // namespace

// Every row of the file with its state and problems; cells are read again from the file
// when shown, so a large file is not held twice.
class CsvPreviewModel : public QAbstractTableModel {
 public:
  explicit CsvPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

  // Called by Refresh after each preview, mostly with the same pointer: the reset makes the view
  // ask for the row count and all cells again. The model does not own the import object.
  void SetImport(csv::Import* imp) {
    beginResetModel();
    imp_ = imp;
    // The same row number can hold other cells once the separator or encoding has changed, so the
    // cached row must not outlive a preview.
    cachedRow_ = -1;
    shown_.clear();
    if (imp_) {
      const QStringList want = imp_->kind() == csv::Kind::Entries
                                   ? QStringList{"StartDate", "StartTime", "LocName", "LocNo"}
                                   : QStringList{"LocName", "LocLatt", "LocLong"};
      // Holds field indexes, not file columns, so a new mapping needs no change here: data() asks
      // Column() each time. A name that Fields() lacks gives -1, which ends as an empty heading
      // and empty cells.
      for (const QString& f : want) shown_ << imp_->Fields().indexOf(f);
    }
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !imp_ ? 0 : int(imp_->Rows().size());
  }
  // Line and Action come first, Problems last, the fields between. Entries show four fields and so
  // have 7 columns, with fields in 2 to 5 and Problems in 6; locations show three and have 6.
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3 + int(shown_.size()); }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || !imp_) return {};
    if (section == 0) return QStringLiteral("Line");
    if (section == 1) return QStringLiteral("Action");
    if (section == columnCount() - 1) return QStringLiteral("Problems");
    // The two fixed columns shift the fields: for entries, section 3 is shown_[1], StartTime.
    return imp_->Fields().value(shown_[section - 2]);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!imp_ || !index.isValid()) return {};
    const csv::Import::Row& r = imp_->Rows()[index.row()];
    // The colour applies to the whole row, whichever column is asked for; rows ready to import
    // keep the view's own background.
    if (role == Qt::BackgroundRole) {
      if (r.status == csv::Import::Status::Problem) return QColor(255, 224, 192);
      if (r.status == csv::Import::Status::Duplicate) return QColor(230, 230, 230);
      return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const int c = index.column();
    if (c == 0) return r.line;
    if (c == 1) {
      switch (r.status) {
        case csv::Import::Status::Ready: return QStringLiteral("Import");
        case csv::Import::Status::Problem: return QStringLiteral("Skip: problem");
        case csv::Import::Status::Duplicate:
          return r.duplicateOf > 0 ? QStringLiteral("Skip: same as line %1").arg(r.duplicateOf)
                                   : QStringLiteral("Skip: already in the log");
      }
    }
    // The texts are built on demand from the import object. The tooltip puts each problem on its
    // own line, while the cell joins them with semicolons to stay on one.
    if (c == columnCount() - 1) {
      QStringList texts;
      for (const csv::Import::Problem& p : imp_->Problems(index.row())) texts << imp_->ProblemText(p);
      return texts.join(role == Qt::ToolTipRole ? QStringLiteral("\n") : QStringLiteral("; "));
    }
    const int column = imp_->Column(shown_[c - 2]);
    // A field without a column in the file stays blank, and the row need not be read at all.
    if (column < 0) return {};
    // The view asks cell by cell, so keeping the last row means that its neighbouring fields are
    // split from the file once instead of once per field.
    if (cachedRow_ != index.row()) {
      cachedCells_ = imp_->Cells(index.row());
      cachedRow_ = index.row();
    }
    // value() gives an empty text when the row has fewer cells than the heading.
    QString v = cachedCells_.value(column);
    // Shortens the display only; Commit works from the import object, not from this model.
    if (v.size() > 200) v = v.left(200) + QStringLiteral("...");
    return csv::Unguard(v.replace(QLatin1Char('\n'), QLatin1Char(' ')));
  }

 private:
  csv::Import* imp_ = nullptr;
  QVector<int> shown_;
  mutable int cachedRow_ = -1;
  mutable QStringList cachedCells_;
};

dlgCsvImport::dlgCsvImport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgCsvImport"));
  setModal(true);
  auto* top = new QGridLayout;
  lblFile = new QLabel(this);
  lblFile->setObjectName(QStringLiteral("lblFile"));
  lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Object names are set as well as members because SetData finds some widgets by name.
  auto combo = [this](const char* name, const QStringList& items) {
    auto* b = new QComboBox(this);
    b->setObjectName(QString::fromLatin1(name));
    b->addItems(items);
    return b;
  };
  // The item index is cast straight to csv::Separator, and back in SetData, so the items must stay
  // in the order of the enum. The same holds for the encodings and the date orders below.
  cboSeparator = combo("cboSeparator", {"Comma", "Semicolon", "Tab"});
  cboEncoding = combo("cboEncoding", {"UTF-8", "Latin-1", "UTF-16"});
  cboDates = combo("cboDates", {"As the entry editor reads them", "Year-month-day", "Day-month-year", "Month-day-year"});
  // Left empty here, since its items depend on the log; SetData fills it.
  cboDefaultLocation = combo("cboDefaultLocation", {});
  top->addWidget(lblFile, 0, 0, 1, 6);
  top->addWidget(new QLabel(QStringLiteral("Separator:"), this), 1, 0);
  top->addWidget(cboSeparator, 1, 1);
  top->addWidget(new QLabel(QStringLiteral("Encoding:"), this), 1, 2);
  top->addWidget(cboEncoding, 1, 3);
  auto* datesLabel = new QLabel(QStringLiteral("Dates:"), this);
  datesLabel->setObjectName(QStringLiteral("lblDates"));
  top->addWidget(datesLabel, 1, 4);
  top->addWidget(cboDates, 1, 5);
  auto* defaultLabel = new QLabel(QStringLiteral("Location of rows without one:"), this);
  defaultLabel->setObjectName(QStringLiteral("lblDefaultLocation"));
  top->addWidget(defaultLabel, 2, 0, 1, 2);
  top->addWidget(cboDefaultLocation, 2, 2, 1, 4);
  top->setColumnStretch(6, 1);

  tblMapping = new QTableWidget(0, 2, this);
  tblMapping->setObjectName(QStringLiteral("tblMapping"));
  tblMapping->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Column of the file")});
  tblMapping->verticalHeader()->hide();
  tblMapping->horizontalHeader()->setStretchLastSection(true);
  tblMapping->setSelectionMode(QAbstractItemView::NoSelection);
  auto* mapBox = new QGroupBox(QStringLiteral("Columns"), this);
  (new QVBoxLayout(mapBox))->addWidget(tblMapping);

  tblPreview = new QTableView(this);
  tblPreview->setObjectName(QStringLiteral("tblPreview"));
  model_ = new CsvPreviewModel(this);
  tblPreview->setModel(model_);
  tblPreview->verticalHeader()->hide();
  // One text line plus 6 pixels for every row, which goes with word wrap being off.
  tblPreview->verticalHeader()->setDefaultSectionSize(tblPreview->fontMetrics().height() + 6);
  tblPreview->horizontalHeader()->setStretchLastSection(true);
  tblPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblPreview->setWordWrap(false);
  auto* previewBox = new QGroupBox(QStringLiteral("Rows"), this);
  (new QVBoxLayout(previewBox))->addWidget(tblPreview);

  tblNewLocations = new QTableWidget(0, 3, this);
  tblNewLocations->setObjectName(QStringLiteral("tblNewLocations"));
  tblNewLocations->setHorizontalHeaderLabels({QStringLiteral("Location"), QStringLiteral("Rows"), QStringLiteral("Use")});
  tblNewLocations->verticalHeader()->hide();
  tblNewLocations->horizontalHeader()->setStretchLastSection(true);
  tblNewLocations->setSelectionMode(QAbstractItemView::NoSelection);
  auto* newBox = new QGroupBox(QStringLiteral("Locations the log does not have"), this);
  newBox->setObjectName(QStringLiteral("grpNewLocations"));
  (new QVBoxLayout(newBox))->addWidget(tblNewLocations);

  auto* right = new QSplitter(Qt::Vertical, this);
  right->addWidget(previewBox);
  right->addWidget(newBox);
  // Extra height is shared three to one between the rows and the unknown locations.
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 1);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(mapBox);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({330, 650});

  lblSummary = new QLabel(this);
  lblSummary->setObjectName(QStringLiteral("lblSummary"));
  lblSummary->setWordWrap(true);
  cmdImport = new QPushButton(QStringLiteral("Import"), this);
  cmdImport->setObjectName(QStringLiteral("cmdImport"));
  cmdImport->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblSummary, 1);
  buttons->addWidget(cmdImport);
  buttons->addWidget(cmdCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  resize(1000, 640);

  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImport_Click(); });
  // Connected after the items were added, so filling the box above does not get here. A new
  // separator makes the import object read the header and match the columns again, hence
  // FillMapping before Refresh.
  connect(cboSeparator, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (filling_ || !import_) return;
    import_->SetSeparator(static_cast<csv::Separator>(i));
    FillMapping();
    Refresh();
  });
  connect(cboEncoding, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (filling_ || !import_) return;
    import_->SetEncoding(static_cast<csv::Encoding>(i));
    FillMapping();
    Refresh();
  });
  // The date order changes how cells are read but not which column feeds which field, so the
  // mapping boxes, and choices made in them, stay as they are.
  connect(cboDates, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (filling_ || !import_) return;
    import_->SetDateOrder(static_cast<csv::DateOrder>(i));
    Refresh();
  });
  connect(cboDefaultLocation, &QComboBox::currentIndexChanged, this, [this](int) {
    if (filling_ || !import_) return;
    // The location number travels as item data, so locations that share a name are still told
    // apart. The first item carries an empty text, which means no default.
    import_->SetDefaultLocation(cboDefaultLocation->currentData().toString());
    Refresh();
  });
}

dlgCsvImport::~dlgCsvImport() = default;

// Takes ownership of an import object that has already been loaded: its detected separator and
// encoding are shown as the starting choices.
void dlgCsvImport::SetData(std::unique_ptr<csv::Import> import, const QString& fileName) {
  import_ = std::move(import);
  const bool entries = import_->kind() == csv::Kind::Entries;
  setWindowTitle(entries ? QStringLiteral("Import Entries from CSV") : QStringLiteral("Import Locations from CSV"));
  lblFile->setText(QStringLiteral("File: ") + QDir::toNativeSeparators(fileName));
  // Setting an index or clearing a box emits currentIndexChanged. Without the flag, each would run
  // a full preview, and a separator or encoding signal would also match the columns again.
  filling_ = true;
  cboSeparator->setCurrentIndex(int(import_->separator()));
  cboEncoding->setCurrentIndex(int(import_->encoding()));
  cboDates->setCurrentIndex(int(import_->dateOrder()));
  cboDefaultLocation->clear();
  cboDefaultLocation->addItem(QStringLiteral("(none: such rows are skipped)"), QString());
  for (const Location& l : LoadLocations()) cboDefaultLocation->addItem(l.LocName, l.LocNo);
  filling_ = false;
  // Date order, default location and unknown locations matter only to entries. The labels and the
  // group box are found by the object names given in the constructor, so those names must match.
  for (QWidget* w : {static_cast<QWidget*>(cboDates), static_cast<QWidget*>(cboDefaultLocation),
                     findChild<QWidget*>(QStringLiteral("lblDates")), findChild<QWidget*>(QStringLiteral("lblDefaultLocation")),
                     findChild<QWidget*>(QStringLiteral("grpNewLocations"))})
    if (w) w->setVisible(entries);
  FillMapping();
  Refresh();
}

// Null before SetData or for a field name that is not in Fields(). Relies on FillMapping giving
// each field the table row of its index.
QComboBox* dlgCsvImport::MappingBox(const QString& field) const {
  if (!import_) return nullptr;
  const int row = int(import_->Fields().indexOf(field));
  return row < 0 ? nullptr : qobject_cast<QComboBox*>(tblMapping->cellWidget(row, 1));
}

// Makes all the boxes anew, because the headings they offer may have changed with the separator or
// encoding. Needs the import object's header and matching to be up to date.
void dlgCsvImport::FillMapping() {
  filling_ = true;
  const QStringList& fields = import_->Fields();
  const QStringList& header = import_->Header();
  tblMapping->setRowCount(int(fields.size()));
  QStringList items{QStringLiteral("(none)")};
  // Columns count from 1 for the user, so column 0 headed StartDate reads "1: StartDate". The
  // heading is filled in last, so a percent sign with a digit in it is not taken for a place
  // marker.
  for (qsizetype c = 0; c < header.size(); ++c)
    items << QStringLiteral("%1: %2").arg(c + 1).arg(header[c].trimmed().left(60));
  for (int f = 0; f < fields.size(); ++f) {
    auto* name = new QTableWidgetItem(fields[f]);
    name->setFlags(Qt::ItemIsEnabled);
    tblMapping->setItem(f, 0, name);
    auto* box = new QComboBox(tblMapping);
    box->setObjectName(QStringLiteral("cboMap") + fields[f]);
    box->addItems(items);
    // Item 0 is "(none)", so items sit one above the columns: no column, -1, selects item 0, and
    // column 4 selects item 5. The handler below takes the 1 off again.
    box->setCurrentIndex(import_->Column(f) + 1);
    // The field index is captured by value, since one handler per box outlives the loop. Only a
    // refresh follows, not FillMapping, so the box sending the signal is not replaced while it
    // does so.
    connect(box, &QComboBox::currentIndexChanged, this, [this, f](int i) {
      if (filling_) return;
      import_->SetColumn(f, i - 1);
      Refresh();
    });
    tblMapping->setCellWidget(f, 1, box);
  }
  tblMapping->resizeColumnToContents(0);
  filling_ = false;
}

void dlgCsvImport::FillNewLocations() {
  const QVector<csv::Import::NewLocation>& list = import_->NewLocations();
  // The same names as shown: only the counts change, and the boxes (one of which may be
  // the sender of this refresh) stay.
  bool same = tblNewLocations->rowCount() == list.size();
  // Compares in order and stops at the first difference, so the same names in another order count
  // as a change. The equal row count, tested first, ensures that item(i, 0) exists.
  for (int i = 0; same && i < list.size(); ++i) same = tblNewLocations->item(i, 0)->text() == list[i].name;
  if (same) {
    for (int i = 0; i < list.size(); ++i) tblNewLocations->item(i, 1)->setText(QString::number(list[i].rows));
    return;
  }
  // Only reached when the list of names differs from the table; every row then gets a new box, set
  // from the mapTo held by the import object.
  filling_ = true;
  const QVector<Location> existing = LoadLocations();
  tblNewLocations->setRowCount(int(list.size()));
  for (int i = 0; i < list.size(); ++i) {
    auto* name = new QTableWidgetItem(list[i].name);
    name->setFlags(Qt::ItemIsEnabled);
    tblNewLocations->setItem(i, 0, name);
    auto* rows = new QTableWidgetItem(QString::number(list[i].rows));
    rows->setFlags(Qt::ItemIsEnabled);
    tblNewLocations->setItem(i, 1, rows);
    auto* box = new QComboBox(tblNewLocations);
    box->setObjectName(QStringLiteral("cboNewLocation%1").arg(i));
    // The data 0 is the value of mapTo that stands for creating the location; the other items
    // carry the number of an existing one.
    box->addItem(QStringLiteral("Create this location"), 0);
    for (const Location& l : existing) box->addItem(QStringLiteral("Use ") + l.LocName, l.LocNo.toInt());
    // findData returns -1 when no item carries the number, and max() then selects the first item.
    box->setCurrentIndex(std::max(0, box->findData(list[i].mapTo)));
    connect(box, &QComboBox::currentIndexChanged, this, [this, i, box](int) {
      if (filling_) return;
      // Passes the number held by the chosen item, not its index. i is a position in
      // NewLocations(), which matches the table row as long as the names are unchanged.
      import_->MapNewLocation(i, box->currentData().toInt());
      Refresh();
    });
    tblNewLocations->setCellWidget(i, 2, box);
  }
  tblNewLocations->resizeColumnToContents(0);
  filling_ = false;
}

// Brings everything shown in line with the current settings. Preview has to run first: the table,
// the unknown locations, the error and the counts below are all read from its outcome. It reads
// every row again, hence the wait cursor.
void dlgCsvImport::Refresh() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  import_->Preview();
  model_->SetImport(import_.get());
  tblPreview->resizeColumnsToContents();
  if (import_->kind() == csv::Kind::Entries) FillNewLocations();
  QApplication::restoreOverrideCursor();

  const csv::Kind k = import_->kind();
  QStringList lines;
  // With an error no rows can be read, so it takes the place of the counts; the notes are added in
  // both cases.
  if (!import_->Error().isEmpty()) {
    lines << import_->Error();
  } else {
    const int ready = import_->CountOf(csv::Import::Status::Ready);
    const int dups = import_->CountOf(csv::Import::Status::Duplicate);
    const int bad = import_->CountOf(csv::Import::Status::Problem);
    // With 12 rows, of which 9 are ready, 2 duplicates and 1 faulty, the line reads "12 rows: 9
    // entries to import, 2 likely duplicates skipped, 1 with problems skipped."
    QString s = QStringLiteral("%1 rows: %2 %3 to import").arg(import_->Rows().size()).arg(ready).arg(Noun(k, ready));
    if (dups > 0) s += QStringLiteral(", %1 likely duplicates skipped").arg(dups);
    if (bad > 0) s += QStringLiteral(", %1 with problems skipped").arg(bad);
    int created = 0;
    // Adds 1 for each location to be created: mapTo values of 0, 7 and 0 give 2, as the second
    // uses an existing location.
    for (const csv::Import::NewLocation& n : import_->NewLocations()) created += n.mapTo == 0;
    if (created > 0) s += QStringLiteral("; %1 new %2").arg(created).arg(Noun(csv::Kind::Locations, created));
    lines << s + QLatin1Char('.');
  }
  lines << import_->Notes();
  lblSummary->setText(lines.join(QLatin1Char('\n')));
  // Rows with problems or duplicates do not block the import, but at least one row must be ready.
  cmdImport->setEnabled(import_->Error().isEmpty() && import_->CountOf(csv::Import::Status::Ready) > 0);
}

void dlgCsvImport::cmdImport_Click() {
  Trap(kModule, "cmdImport_Click", [&] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Kept in a member because ImportCsv reads it after the dialog has closed.
    result_ = import_->Commit();
    // Restored before the message boxes, so that the user does not answer them under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    const csv::Kind k = import_->kind();
    if (!result_.ok) {
      Host().MessageBox(QStringLiteral("Nothing was imported: ") + result_.error + QLatin1Char('.'),
                        QStringLiteral("Import CSV"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
      // The dialog stays open after a failure, with the rows checked again against the log as it
      // now is, so that the user can change a setting and try again or cancel.
      Refresh();
      return;
    }
    QString text = QStringLiteral("Imported %1 %2").arg(result_.added).arg(Noun(k, result_.added));
    if (result_.locationsCreated > 0)
      text += QStringLiteral(" and created %1 %2").arg(result_.locationsCreated).arg(Noun(csv::Kind::Locations, result_.locationsCreated));
    Host().MessageBox(text + QLatin1Char('.'), QStringLiteral("Import CSV"), MsgIcon::Information, MsgButtons::OK,
                      MsgResult::OK);
    accept();
  });
}

// entries is used only for an export of entries; for locations it is ignored and the log's own
// list is written.
void ExportCsv(QWidget* owner, csv::Kind kind, const QVector<LogEntry>& entries) {
  Q_UNUSED(owner);
  Trap(kModule, "ExportCsv", [&] {
    const bool e = kind == csv::Kind::Entries;
    FileDialogRequest req;
    req.title = e ? QStringLiteral("Export Entries to CSV") : QStringLiteral("Export Locations to CSV");
    req.folder = QDir::homePath();
    req.fileName = e ? QStringLiteral("Nembo entries.csv") : QStringLiteral("Nembo locations.csv");
    req.filter = QStringLiteral("CSV Files (*.csv)|*.csv");
    req.defaultExt = QStringLiteral("csv");
    req.flags = 2 | 4;  // ask before replacing a file; no read-only box
    req.save = true;
    const std::optional<QString> path = Host().FileDialog(req);
    // No path means that no file was chosen; this ends quietly, without a message.
    if (!path) return;
    // The whole content is built in memory before WriteFile is called. Entries need the locations
    // as well, so both kinds load them.
    const QByteArray content = e ? csv::ExportEntries(entries, LoadLocations()) : csv::ExportLocations(LoadLocations());
    // A RunError from writing becomes a message that names the file and suggests another place;
    // other exceptions pass on to the surrounding Trap.
    try {
      csv::WriteFile(*path, content);
    } catch (const RunError&) {
      Host().MessageBox(QStringLiteral("The file ") + QDir::toNativeSeparators(*path) +
                            QStringLiteral(" could not be written. Choose another folder or name."),
                        QStringLiteral("Export CSV"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    }
  });
}

// True only when a commit succeeded and added or created something, so a caller can tell whether
// the log has changed. Cancelling, a file that is too large or cannot be read, and a failed commit
// all give false.
bool ImportCsv(QWidget* owner, csv::Kind kind) {
  bool written = false;
  Trap(kModule, "ImportCsv", [&] {
    const bool e = kind == csv::Kind::Entries;
    FileDialogRequest req;
    req.title = e ? QStringLiteral("Import Entries from CSV") : QStringLiteral("Import Locations from CSV");
    req.folder = QDir::homePath();
    req.filter = QStringLiteral("CSV Files (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*");
    req.defaultExt = QStringLiteral("csv");
    req.flags = 4 | 0x1000;  // the file must exist
    const std::optional<QString> path = Host().FileDialog(req);
    if (!path) return;
    auto tell = [](const QString& text) {
      Host().MessageBox(text, QStringLiteral("Import CSV"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    };
    QFile f(*path);
    // Checked before opening because readAll below takes the whole file into memory. A missing
    // file has size 0 here and is reported by the failed open instead.
    if (QFileInfo(*path).size() > kMaxFileSize) {
      tell(QStringLiteral("The file ") + QDir::toNativeSeparators(*path) + QStringLiteral(" is larger than 512 MB; it is not read."));
      return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
      tell(QStringLiteral("The file ") + QDir::toNativeSeparators(*path) + QStringLiteral(" cannot be read: ") + f.errorString());
      return;
    }
    auto imp = std::make_unique<csv::Import>(kind);
    // Load comes before the dialog exists, so a file that cannot be read at all gets a message
    // with the reason and no empty preview.
    if (!imp->Load(f.readAll())) {
      tell(QDir::toNativeSeparators(*path) + QStringLiteral(": ") + imp->Error());
      return;
    }
    dlgCsvImport dlg(owner);
    // imp is empty after the move; from here on the import object is reached through the dialog
    // only.
    dlg.SetData(std::move(imp), *path);
    dlg.exec();
    // This result() gives the outcome of Commit, not the accepted or rejected code of QDialog. If
    // the user cancels without importing, ok is still false.
    written = dlg.result().ok && (dlg.result().added > 0 || dlg.result().locationsCreated > 0);
  });
  return written;
}
