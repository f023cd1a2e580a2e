/*
 * Shows the trips and the mean fishing action for each value of a chosen factor as a chart and a
 * table, and on a second tab sets three measures against the fishing action. The constructor
 * builds the widgets and ends in Refresh, which runs again whenever the factor or location box
 * changes. Refresh narrows the entries to the chosen location, feeds both tabs from that one
 * selection and keeps the computed table in table_. ExportCsv writes table_ rather than the cells
 * on screen, and both export commands take their suggested file name from its factor.
 */
#include "fStats.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "charts/ChartHelper.h"
#include "common/Host.h"
#include "common/Paths.h"

namespace {

// Leaving out ItemIsEditable makes the cell read-only. The item has no owner until setItem hands
// it to a table, which then deletes it.
QTableWidgetItem* Cell(const QString& text) {
  auto* i = new QTableWidgetItem(text);
  i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return i;
}
// Shows the number as the module writes it and sorts by its value; no number sorts first.
class NumberItem final : public QTableWidgetItem {
 public:
  explicit NumberItem(const QString& text) : QTableWidgetItem(text) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const QString a = text(), b = other.text();
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && !b.isEmpty();
    return a.toDouble() < b.toDouble();
  }
};
QTableWidgetItem* NumberCell(const QString& text) { return new NumberItem(text); }

}  // namespace

fStats::fStats(QVector<LogEntry> entries, const QVector<Location>& locations, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)), places_(insight::PlacesOf(locations)), locations_(locations) {
  setObjectName(QStringLiteral("fStats"));
  setWindowTitle(QStringLiteral("Statistics"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

  cboFactor = new QComboBox(this);
  cboFactor->setObjectName(QStringLiteral("cboFactor"));
  // The enum value travels as item data. Refresh casts it back and ShowFactor searches for it, so
  // the order of the box need not follow the order of the enum.
  for (const insight::FactorDef& f : insight::Factors())
    cboFactor->addItem(QString::fromLatin1(f.title), int(f.factor));
  cboLocation = new QComboBox(this);
  cboLocation->setObjectName(QStringLiteral("cboLocation"));
  // The empty location number means no filter; InView tests for it.
  cboLocation->addItem(QStringLiteral("All locations"), QString());
  // Sorting a copy leaves the caller's list alone. Names that differ only in case keep their given
  // order, and as each item carries its LocNo, two locations with the same name can still be told
  // apart.
  QVector<Location> sorted = locations;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Location& a, const Location& b) {
    return a.LocName.compare(b.LocName, Qt::CaseInsensitive) < 0;
  });
  for (const Location& l : sorted) cboLocation->addItem(l.LocName, l.LocNo);

  chtStats = charts::MakeChartView(this);
  chtStats->setObjectName(QStringLiteral("chtStats"));
  tblStats = new QTableWidget(0, 5, this);
  tblStats->setObjectName(QStringLiteral("tblStats"));
  tblStats->setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("Trips"), QStringLiteral("Mean action"),
                                       QStringLiteral("Good or Hot! %"), QStringLiteral("Note")});
  tblStats->verticalHeader()->hide();
  tblStats->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblStats->horizontalHeader()->setStretchLastSection(true);
  tblStats->setSortingEnabled(true);
  lblSummary = new QLabel(this);
  lblSummary->setObjectName(QStringLiteral("lblSummary"));
  lblSummary->setWordWrap(true);
  lblHelp = new QLabel(insight::MoonPhaseHelp() +
                           QStringLiteral(" Mean action runs from 0 (Slow) to 3 (Hot!). Values with fewer than %1 trips are "
                                          "too few to judge.").arg(insight::kTooFew),
                       this);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  lblHelp->setWordWrap(true);

  auto* byFactor = new QWidget(this);
  auto* fl = new QVBoxLayout(byFactor);
  auto* pick = new QHBoxLayout;
  auto* factorLabel = new QLabel(QStringLiteral("&Factor:"), byFactor);
  factorLabel->setBuddy(cboFactor);
  pick->addWidget(factorLabel);
  pick->addWidget(cboFactor, 1);
  auto* locLabel = new QLabel(QStringLiteral("&Location:"), byFactor);
  locLabel->setBuddy(cboLocation);
  pick->addWidget(locLabel);
  pick->addWidget(cboLocation, 1);
  fl->addLayout(pick);
  fl->addWidget(chtStats, 3);
  fl->addWidget(tblStats, 2);
  fl->addWidget(lblSummary);
  fl->addWidget(lblHelp);

  auto* check = new QWidget(this);
  auto* cl = new QVBoxLayout(check);
  // The index i links each table, title and sentence to the cross table at the same position in
  // Refresh. Tables and sentences are kept in lists, but the title is found again only by its
  // object name, so that name must stay the same in both places.
  for (int i = 0; i < 3; ++i) {
    auto* title = new QLabel(check);
    title->setObjectName(QStringLiteral("lblCrossTitle%1").arg(i));
    auto* t = new QTableWidget(check);
    t->setObjectName(QStringLiteral("tblCross%1").arg(i));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* sentence = new QLabel(check);
    sentence->setObjectName(QStringLiteral("lblCross%1").arg(i));
    sentence->setWordWrap(true);
    cl->addWidget(title);
    cl->addWidget(t, 1);
    cl->addWidget(sentence);
    tblCross << t;
    lblCross << sentence;
  }

  tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("tabs"));
  tabs->addTab(byFactor, QStringLiteral("By factor"));
  tabs->addTab(check, QStringLiteral("Does the prediction work for me?"));

  cmdExport = new QPushButton(QStringLiteral("&Export Table..."), this);
  cmdExport->setObjectName(QStringLiteral("cmdExport"));
  cmdSaveChart = new QPushButton(QStringLiteral("&Save Chart..."), this);
  cmdSaveChart->setObjectName(QStringLiteral("cmdSaveChart"));
  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  // Push buttons in a dialog are auto-default, so without this Enter could press one of them.
  for (QPushButton* b : {cmdExport, cmdSaveChart, cmdClose}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdExport);
  buttons->addWidget(cmdSaveChart);
  buttons->addStretch(1);
  buttons->addWidget(cmdClose);

  auto* main = new QVBoxLayout(this);
  main->addWidget(tabs, 1);
  main->addLayout(buttons);

  // Connected only now because adding the first item to an empty combo box changes its index: an
  // earlier connection would run Refresh before the chart, tables and labels exist. The call at
  // the end of the constructor does the first fill instead.
  connect(cboFactor, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(cboLocation, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(cmdExport, &QPushButton::clicked, this, [this] { ExportCsv(); });
  connect(cmdSaveChart, &QPushButton::clicked, this, [this] { SaveChart(); });
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 720);
  Refresh();
}

// For all locations the entries are returned as they are, without Select. Otherwise only locNo is
// set, and the query's text and dates keep their defaults.
QVector<LogEntry> fStats::InView() const {
  insight::Query q;
  q.locNo = cboLocation->currentData().toString();
  return q.locNo.isEmpty() ? entries_ : insight::Select(entries_, places_, q);
}

// The index change triggers Refresh through the signal. When the factor is already showing, the
// index stays the same and nothing is computed again.
void fStats::ShowFactor(insight::Factor factor) { cboFactor->setCurrentIndex(cboFactor->findData(int(factor))); }

// The location box sits on the first tab but narrows the cross tables of the second tab too; the
// factor box affects only the first.
void fStats::Refresh() {
  const QVector<LogEntry> inView = InView();
  const auto factor = static_cast<insight::Factor>(cboFactor->currentData().toInt());
  table_ = insight::Compute(factor, inView, places_);

  QStringList categories;
  QVector<double> trips, mean;
  for (const insight::ValueRow& r : table_.rows) {
    categories << r.value;
    trips << r.trips;
    // A mean of 0 is a real result, all rated trips Slow, so a value without rated trips gets NaN
    // instead. Four trips with none rated give a bar of 4 and no mean.
    mean << (r.rated ? r.meanAction : std::nan(""));
  }
  const QString title = table_.trips == 0 ? insight::NothingYet() : insight::FactorTitle(factor);
  charts::ShowBarsAndLine(chtStats->chart(), title, table_.trips == 0 ? QStringList() : categories,
                          QStringLiteral("Trips"), trips, QStringLiteral("Mean action"), mean, 3.0);

  // With sorting on, setItem could move a row as soon as its sort column is filled, and the
  // remaining cells for the same i would land in a different row.
  tblStats->setSortingEnabled(false);
  // New numbers come in the factor's own order until a heading is clicked.
  tblStats->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Going down to zero rows deletes the old items, so when no trips are counted the table stays
  // empty.
  tblStats->setRowCount(0);
  tblStats->setHorizontalHeaderItem(0, new QTableWidgetItem(insight::FactorTitle(factor)));
  if (table_.trips > 0) {
    tblStats->setRowCount(int(table_.rows.size()));
    for (int i = 0; i < table_.rows.size(); ++i) {
      const insight::ValueRow& r = table_.rows[i];
      auto* value = Cell(r.value);
      value->setData(Qt::UserRole, i);  // the module's order, for sorting back
      tblStats->setItem(i, 0, value);
      tblStats->setItem(i, 1, NumberCell(QString::number(r.trips)));
      tblStats->setItem(i, 2, NumberCell(insight::MeanText(r)));
      tblStats->setItem(i, 3, NumberCell(insight::ShareText(r)));
      // The note goes by all trips, not by the rated ones: a value with 2 trips gets it, one with
      // 3 does not, even if none of the 3 was rated.
      tblStats->setItem(i, 4, Cell(r.tooFew() ? QStringLiteral("too few to judge") : QString()));
    }
  }
  // Switching sorting on sorts at once by the header's indicator. Section -1, set above, names no
  // column, so the rows stay as filled.
  tblStats->setSortingEnabled(true);
  tblStats->resizeColumnsToContents();
  lblSummary->setText(table_.trips == 0 ? insight::NothingYet()
                                         : QStringLiteral("%1 trips counted.").arg(table_.trips));

  const QVector<insight::CrossTable> cross = insight::CrossTables(inView);
  // Bounded by both lists, so neither an extra result nor an extra table is indexed past its end.
  for (int i = 0; i < cross.size() && i < tblCross.size(); ++i) {
    const insight::CrossTable& c = cross[i];
    // The label shows rich text because of the bold tag, so the title is escaped to keep
    // characters such as < and & literal.
    findChild<QLabel*>(QStringLiteral("lblCrossTitle%1").arg(i))
        ->setText(QStringLiteral("<b>%1</b> against the fishing action (trips)").arg(c.title.toHtmlEscaped()));
    QTableWidget* t = tblCross[i];
    // This count also sets the table's share of the height below: five rows give a stretch of 6,
    // two rows a stretch of 3.
    t->setRowCount(int(c.rowLabels.size()));
    // Room by rows, so a five-row table does not scroll beside a two-row one with space to spare.
    if (auto* box = qobject_cast<QVBoxLayout*>(t->parentWidget()->layout()))
      box->setStretchFactor(t, std::max(1, t->rowCount() + 1));
    t->setColumnCount(int(c.columnLabels.size()));
    t->setVerticalHeaderLabels(c.rowLabels);
    t->setHorizontalHeaderLabels(c.columnLabels);
    for (int r = 0; r < c.rowLabels.size(); ++r)
      for (int k = 0; k < c.columnLabels.size(); ++k) {
        auto* cell = Cell(QString::number(c.counts[r][k]));
        cell->setTextAlignment(Qt::AlignCenter);
        // setItem deletes the cell that was there, so a refresh replaces the old counts without
        // clearing the table first.
        t->setItem(r, k, cell);
      }
    lblCross[i]->setText(c.sentence);
  }
}

namespace {
// Writes through a temporary file, so a failed write leaves no half file behind.
QString WriteFile(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  // The steps run in order and stop at the first failure, so commit, which puts the new file in
  // place of the old, is reached only after every byte was accepted. Unbuffered lets write itself
  // report a full disk. Without a commit the QSaveFile destructor drops the temporary file and an
  // existing target keeps its contents.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size() || !f.commit())
    return f.errorString();
  // An empty text means success; ExportCsv tests for exactly that.
  return {};
}
}  // namespace

// Returns false both for a cancelled dialog and for a failed write, but only the failure shows a
// message. Rows go out in the factor's own order, whatever heading the user has sorted by.
bool fStats::ExportCsv() {
  FileDialogRequest r;
  r.title = QStringLiteral("Export Table");
  r.folder = GetDataPath();
  r.fileName = insight::FactorTitle(table_.factor) + QStringLiteral(".csv");
  r.filter = QStringLiteral("CSV Files (*.csv)|*.csv");
  r.defaultExt = QStringLiteral("csv");
  r.save = true;
  const std::optional<QString> path = Host().FileDialog(r);
  if (!path) return false;
  const QString why = WriteFile(*path, insight::ToCsv(table_).toUtf8());
  if (!why.isEmpty()) {
    Host().MessageBox(QStringLiteral("The table could not be saved to %1: %2").arg(*path, why),
                      QStringLiteral("Export Table"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    return false;
  }
  return true;
}

bool fStats::SaveChart() {
  FileDialogRequest r;
  r.title = QStringLiteral("Save Chart");
  r.folder = GetDataPath();
  r.fileName = insight::FactorTitle(table_.factor) + QStringLiteral(".png");
  r.filter = QStringLiteral("PNG Pictures (*.png)|*.png|SVG Drawings (*.svg)|*.svg");
  r.defaultExt = QStringLiteral("png");
  r.save = true;
  const std::optional<QString> path = Host().FileDialog(r);
  if (!path) return false;
  // The typed ending picks the format, not the chosen filter: "Month.SVG" is written as SVG, and
  // any name without that ending goes to SavePng.
  const QString why = path->endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? charts::SaveSvg(chtStats, *path)
                                                                                 : charts::SavePng(chtStats, *path);
  if (!why.isEmpty()) {
    Host().MessageBox(why, QStringLiteral("Save Chart"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    return false;
  }
  return true;
}
