#include "fEntry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "EntryChecks.h"
#include "store/EntryLayout.h"
#include "forms/LeaveGuard.h"
#include "astro/mDay.h"
#include "common/Twips.h"
#include "common/Host.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/LocationLayout.h"
#include "locations/cPicturePanel.h"
#include "store/cSQL.h"
#include "store/Values.h"
#include "tides/TideChoice.h"
#include "tides/TideEntry.h"
#include "tides/ui/TideWindows.h"

namespace {

constexpr const char* kModule = "fEntry";
const QColor kBadBackground(255, 224, 192);
constexpr const char* kCalcTip = "The data in this frame is calculated for you";
constexpr const char* kDateHint = "Date in yyyy-mm-dd format";
constexpr const char* kTimeHint = "Time in hh:mm format";

void MarkBad(QWidget* box) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, kBadBackground);
  box->setPalette(p);
  box->setProperty("nemboBad", true);
}

void MarkGood(QWidget* box) {
  box->setPalette(QPalette());
  box->setProperty("nemboBad", false);
}

bool IsBad(QWidget* box) { return box->property("nemboBad").toBool(); }

// Length as the limits count it: a line break is a carriage return and a line feed.
int LimitLength(const QString& t) { return t.size() + static_cast<int>(t.count(QLatin1Char('\n'))); }

QGroupBox* Frame(const QString& title, QWidget* parent) {
  auto* f = new QGroupBox(title, parent);
  if (title.startsWith(QLatin1Char('*'))) f->setToolTip(QString::fromLatin1(kCalcTip));
  return f;
}

QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

void TabOrder(const QList<QWidget*>& order) {
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

cClickLabel::cClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void cClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (rect().contains(e->position().toPoint())) emit clicked();
}

// ---------------------------------------------------------------------------------------------
// Building the window

fEntry::fEntry(QWidget* parent) : EditorDialog(parent) {
  setObjectName(QStringLiteral("fEntry"));
  setWindowTitle(QStringLiteral("Nembo Log Entry"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);

  sstEntry = new QTabWidget(this);
  sstEntry->setObjectName(QStringLiteral("sstEntry"));
  // Not a tab stop, but a click on a tab takes the focus so a failing box can refuse it.
  sstEntry->setFocusPolicy(Qt::NoFocus);
  sstEntry->tabBar()->setFocusPolicy(Qt::ClickFocus);
  sstEntry->installEventFilter(this);
  const char* tabs[] = {"General", "Weather", "Comments", "Picture"};
  QWidget* pages[4];
  for (int i = 0; i < 4; ++i) {
    pages[i] = new QWidget;
    pages[i]->setObjectName(QStringLiteral("tab%1").arg(i));
    sstEntry->addTab(pages[i], QString::fromLatin1(tabs[i]));
  }
  BuildGeneralTab(pages[0]);
  BuildWeatherTab(pages[1]);
  BuildCommentsTab(pages[2]);
  BuildPictureTab(pages[3]);

  cmdOK = new QPushButton(QStringLiteral("Save"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Close"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdOK, cmdCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(80);
  }
  cmdOK->setEnabled(false);
  lblNote = new QLabel(QStringLiteral("Data in frames with * is calculated for you - but you can change it."), this);
  lblNote->setObjectName(QStringLiteral("lblNote"));
  QSizePolicy notePolicy = lblNote->sizePolicy();
  notePolicy.setRetainSizeWhenHidden(true);
  lblNote->setSizePolicy(notePolicy);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblNote, 1);
  bottom->addWidget(cmdOK);
  bottom->addWidget(cmdCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(sstEntry);
  main->addLayout(bottom);
  main->setSizeConstraint(QLayout::SetFixedSize);

  WireBindings();
  editor_.onChange = [this] { SyncSave(); };
  editor_.onShowText = [this](int field, const QString& text, bool accepted) { ShowCalculated(field, text, accepted); };
  editor_.onShowMoon = [this] { ShowMoon(); };
  editor_.AddCalculation([this](EntryEditor::Trigger) { DoTides(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(sstEntry, &QTabWidget::currentChanged, this, [this](int t) { sstEntry_Click(t); });

  TabOrder({txtStart, txtTStart, txtEnd, txtTEnd, cboLocation});
}

fEntry::~fEntry() = default;

QLineEdit* fEntry::MakeBox(const char* name, QWidget* parent, int maxLength, int width) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  if (width > 0) e->setFixedWidth(width);
  return e;
}

QPlainTextEdit* fEntry::MakeMultiBox(const char* name, QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setTabChangesFocus(true);
  return e;
}

QButtonGroup* fEntry::MakeOptions(const char* name, QWidget* parent, const QStringList& captions) {
  auto* g = new QButtonGroup(this);
  g->setObjectName(QString::fromLatin1(name));
  for (int i = 0; i < captions.size(); ++i) {
    auto* r = new QRadioButton(captions[i], parent);
    r->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
    g->addButton(r, i);
  }
  return g;
}

void fEntry::BuildGeneralTab(QWidget* page) {
  auto* grid = new QGridLayout(page);

  // When You Fished, with the location below it.
  auto* frWhen = Frame(QStringLiteral("When You Fished:"), page);
  auto* gw = new QGridLayout(frWhen);
  txtStart = MakeBox("txtStart", frWhen, 10, 92);
  txtEnd = MakeBox("txtEnd", frWhen, 10, 92);
  txtTStart = MakeBox("txtTStart", frWhen, 5, 52);
  txtTEnd = MakeBox("txtTEnd", frWhen, 5, 52);
  for (QLineEdit* e : {txtStart, txtEnd}) e->setToolTip(QString::fromLatin1(kDateHint));
  for (QLineEdit* e : {txtTStart, txtTEnd}) e->setToolTip(QString::fromLatin1(kTimeHint));
  auto step = [&](cClickLabel*& l, const char* name, const char* text, const char* tip) {
    l = new cClickLabel(QString::fromLatin1(text), frWhen);
    l->setObjectName(QString::fromLatin1(name));
    l->setToolTip(QString::fromLatin1(tip));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedWidth(14);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  };
  step(lblStPlus, "lblStPlus", "+", "Increase start date");
  step(lblStMinus, "lblStMinus", "-", "Decrease start date");
  step(lblEndPlus, "lblEndPlus", "+", "Increase end date");
  step(lblEndMinus, "lblEndMinus", "-", "Decrease end date");
  gw->addWidget(Label(QStringLiteral("Date:"), frWhen), 0, 2);
  gw->addWidget(Label(QStringLiteral("Time:"), frWhen), 0, 4);
  gw->addWidget(Label(QStringLiteral("Start:"), frWhen), 1, 0);
  gw->addWidget(lblStMinus, 1, 1);
  gw->addWidget(txtStart, 1, 2);
  gw->addWidget(lblStPlus, 1, 3);
  gw->addWidget(txtTStart, 1, 4);
  gw->addWidget(Label(QStringLiteral("End:"), frWhen), 2, 0);
  gw->addWidget(lblEndMinus, 2, 1);
  gw->addWidget(txtEnd, 2, 2);
  gw->addWidget(lblEndPlus, 2, 3);
  gw->addWidget(txtTEnd, 2, 4);
  gw->setHorizontalSpacing(4);
  gw->setColumnStretch(5, 1);

  auto* locRow = new QHBoxLayout;
  locRow->addWidget(Label(QStringLiteral("Location:"), page));
  cboLocation = new QComboBox(page);
  cboLocation->setObjectName(QStringLiteral("cboLocation"));
  cboLocation->setEditable(true);
  cboLocation->setInsertPolicy(QComboBox::NoInsert);
  cboLocation->setMinimumWidth(200);
  locRow->addWidget(cboLocation, 1);

  // The Tide When You: Started / Finished.
  auto* frTide = Frame(QStringLiteral("The Tide When You:"), page);
  auto* ht = new QHBoxLayout(frTide);
  const QStringList tide = {"Top", "Run Out", "Bottom", "Run In"};
  auto* frSt = Frame(QStringLiteral("Started:"), frTide);
  auto* frEnd = Frame(QStringLiteral("Finished:"), frTide);
  optTideSt = MakeOptions("optTideSt", frSt, tide);
  optTideEnd = MakeOptions("optTideEnd", frEnd, tide);
  for (auto [fr, g] : {std::pair{frSt, optTideSt}, std::pair{frEnd, optTideEnd}}) {
    auto* v = new QVBoxLayout(fr);
    for (QAbstractButton* b : g->buttons()) v->addWidget(b);
    ht->addWidget(fr);
  }

  auto* frTimes = Frame(QStringLiteral("Tide Times:"), page);
  auto* gt = new QGridLayout(frTimes);
  txtTideHigh = MakeBox("txtTideHigh", frTimes, 5, 52);
  txtTideLow = MakeBox("txtTideLow", frTimes, 5, 52);
  gt->addWidget(Label(QStringLiteral("High Tide At:"), frTimes), 0, 0);
  gt->addWidget(txtTideHigh, 0, 1);
  gt->addWidget(Label(QStringLiteral("Low Tide At:"), frTimes), 1, 0);
  gt->addWidget(txtTideLow, 1, 1);

  auto* frHeights = Frame(QStringLiteral("Tide Heights:"), page);
  auto* gh = new QGridLayout(frHeights);
  txtTideHighHt = MakeBox("txtTideHighHt", frHeights, 0, 60);
  txtTideLowHt = MakeBox("txtTideLowHt", frHeights, 0, 60);
  gh->addWidget(Label(QStringLiteral("High:"), frHeights), 0, 0);
  gh->addWidget(txtTideHighHt, 0, 1);
  gh->addWidget(Label(QStringLiteral("Low:"), frHeights), 1, 0);
  gh->addWidget(txtTideLowHt, 1, 1);

  auto* frAction = Frame(QStringLiteral("Fishing Action Was:"), page);
  optAction = MakeOptions("optAction", frAction, {"Slow", "Fair", "Good", "Hot!"});
  auto* ga = new QGridLayout(frAction);
  for (int i = 0; i < 4; ++i) ga->addWidget(optAction->button(i), i % 2, i / 2);

  auto* frPred = Frame(QStringLiteral("* Prediction Was:"), page);
  optPrediction = MakeOptions("optPrediction", frPred, {"Poor", "Fair", "Good", "Best"});
  auto* gp = new QGridLayout(frPred);
  for (int i = 0; i < 4; ++i) {
    optPrediction->button(i)->setEnabled(false);
    gp->addWidget(optPrediction->button(i), i % 2, i / 2);
  }

  auto* frSun = Frame(QStringLiteral("* Sun And Moon Data:"), page);
  auto* gs = new QGridLayout(frSun);
  txtSunRise = MakeBox("txtSunRise", frSun, 5, 52);
  txtSunSet = MakeBox("txtSunSet", frSun, 5, 52);
  txtMoonRise = MakeBox("txtMoonRise", frSun, 5, 52);
  txtMoonSet = MakeBox("txtMoonSet", frSun, 5, 52);
  txtMoon = MakeBox("txtMoon", frSun, 3, 40);
  txtMoon->setEnabled(false);
  chkMoon = new QCheckBox(QStringLiteral("Waxing"), frSun);
  chkMoon->setObjectName(QStringLiteral("chkMoon"));
  chkMoon->setEnabled(false);
  gs->addWidget(Label(QStringLiteral("Sun"), frSun), 0, 1, Qt::AlignHCenter);
  gs->addWidget(Label(QStringLiteral("Moon"), frSun), 0, 2, Qt::AlignHCenter);
  gs->addWidget(Label(QStringLiteral("Rise:"), frSun), 1, 0);
  gs->addWidget(txtSunRise, 1, 1);
  gs->addWidget(txtMoonRise, 1, 2);
  gs->addWidget(Label(QStringLiteral("Set:"), frSun), 2, 0);
  gs->addWidget(txtSunSet, 2, 1);
  gs->addWidget(txtMoonSet, 2, 2);
  gs->addWidget(Label(QStringLiteral("Moon Phase (%Lit)"), frSun), 0, 4);
  auto* phase = new QHBoxLayout;
  phase->addWidget(txtMoon);
  phase->addWidget(chkMoon);
  phase->addStretch(1);
  gs->addLayout(phase, 1, 4);
  gs->setColumnMinimumWidth(3, 12);
  gs->setColumnStretch(5, 1);

  auto* frPeak = Frame(QStringLiteral("* Peak Activity Times:"), page);
  auto* gk = new QGridLayout(frPeak);
  txtMajor1 = MakeBox("txtMajor1", frPeak, 5, 52);
  txtMajor2 = MakeBox("txtMajor2", frPeak, 5, 52);
  txtMinor1 = MakeBox("txtMinor1", frPeak, 5, 52);
  txtMinor2 = MakeBox("txtMinor2", frPeak, 5, 52);
  gk->addWidget(Label(QStringLiteral("Major:"), frPeak), 0, 0);
  gk->addWidget(txtMajor1, 0, 1);
  gk->addWidget(Label(QStringLiteral("and"), frPeak), 0, 2);
  gk->addWidget(txtMajor2, 0, 3);
  gk->addWidget(Label(QStringLiteral("Minor:"), frPeak), 1, 0);
  gk->addWidget(txtMinor1, 1, 1);
  gk->addWidget(Label(QStringLiteral("and"), frPeak), 1, 2);
  gk->addWidget(txtMinor2, 1, 3);
  gk->setColumnStretch(4, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(frWhen);
  left->addLayout(locRow);
  left->addStretch(1);
  grid->addLayout(left, 0, 0, 1, 2);
  grid->addWidget(frTide, 0, 2, 1, 2);
  grid->addWidget(frTimes, 1, 0);
  grid->addWidget(frHeights, 1, 1);
  grid->addWidget(frAction, 1, 2);
  grid->addWidget(frPred, 1, 3);
  grid->addWidget(frSun, 2, 0, 1, 2);
  grid->addWidget(frPeak, 2, 2, 1, 2);
  grid->setRowStretch(3, 1);

  TabOrder({txtTideHigh, txtTideLow, txtTideHighHt, txtTideLowHt, txtSunRise, txtMoonRise, txtSunSet,
               txtMoonSet, txtMajor1, txtMajor2, txtMinor1, txtMinor2});
}

void fEntry::BuildWeatherTab(QWidget* page) {
  auto* grid = new QGridLayout(page);

  auto* frWeather = Frame(QStringLiteral("The Weather Was:"), page);
  optWeather = MakeOptions("optWeather", frWeather,
                           {"Stormy", "Rainy", "Showery", "Overcast", "Cloudy", "Few Clouds", "Clear"});
  auto* gw = new QGridLayout(frWeather);
  for (int i = 0; i < 7; ++i) gw->addWidget(optWeather->button(i), i % 4, i / 4);

  auto* frClarity = Frame(QStringLiteral("The Water Was:"), page);
  optClarity = MakeOptions("optClarity", frClarity, {"Clear", "Cloudy", "Muddy"});
  auto* gc = new QVBoxLayout(frClarity);
  for (QAbstractButton* b : optClarity->buttons()) gc->addWidget(b);

  auto* frStr = Frame(QStringLiteral("Wind Strength:"), page);
  optWindStr = MakeOptions("optWindStr", frStr, {"Calm", "Light", "Moderate", "Strong"});
  auto* gs = new QVBoxLayout(frStr);
  for (QAbstractButton* b : optWindStr->buttons()) gs->addWidget(b);

  auto* frTemp = Frame(QStringLiteral("Temperatures:"), page);
  auto* gt = new QGridLayout(frTemp);
  txtAirTemp = MakeBox("txtAirTemp", frTemp, 3, 44);
  txtWaterTemp = MakeBox("txtWaterTemp", frTemp, 3, 44);
  gt->addWidget(Label(QStringLiteral("Air:"), frTemp), 0, 0);
  gt->addWidget(txtAirTemp, 0, 1);
  gt->addWidget(Label(QStringLiteral("Water:"), frTemp), 1, 0);
  gt->addWidget(txtWaterTemp, 1, 1);
  gt->setColumnStretch(2, 1);

  // Wind direction as a compass rose: N at the top, clockwise.
  auto* frDir = Frame(QStringLiteral("Wind Direction:"), page);
  optWindDir = MakeOptions("optWindDir", frDir, {"N", "NE", "E", "SE", "S", "SW", "W", "NW"});
  auto* gd = new QGridLayout(frDir);
  const int cell[8][2] = {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}};
  for (int i = 0; i < 8; ++i) gd->addWidget(optWindDir->button(i), cell[i][0], cell[i][1], Qt::AlignCenter);

  auto* frPress = Frame(QStringLiteral("Air Pressure:"), page);
  auto* gp = new QGridLayout(frPress);
  txtPressure = MakeBox("txtPressure", frPress, 15, 110);
  optPressure = MakeOptions("optPressure", frPress, {"Rising", "Falling"});
  gp->addWidget(txtPressure, 0, 0, 1, 2);
  gp->addWidget(optPressure->button(0), 1, 0);
  gp->addWidget(optPressure->button(1), 1, 1);

  auto* frObbos = Frame(QStringLiteral("Other Observations (hatches, baitfish, etc):"), page);
  auto* go = new QVBoxLayout(frObbos);
  txtObbos = MakeMultiBox("txtObbos", frObbos);
  txtObbos->setFixedHeight(90);
  go->addWidget(txtObbos);

  grid->addWidget(frWeather, 0, 0);
  grid->addWidget(frClarity, 0, 1);
  grid->addWidget(frStr, 0, 2);
  grid->addWidget(frTemp, 1, 0);
  grid->addWidget(frDir, 1, 1);
  grid->addWidget(frPress, 1, 2);
  grid->addWidget(frObbos, 2, 0, 1, 3);
  grid->setRowStretch(3, 1);

  QList<QWidget*> order;
  for (QAbstractButton* b : optWeather->buttons()) order << b;
  order << txtAirTemp << txtWaterTemp;
  for (QAbstractButton* b : optClarity->buttons()) order << b;
  for (QAbstractButton* b : optWindDir->buttons()) order << b;
  for (QAbstractButton* b : optWindStr->buttons()) order << b;
  order << txtPressure << optPressure->button(0) << optPressure->button(1) << txtObbos;
  TabOrder(order);
}

void fEntry::BuildCommentsTab(QWidget* page) {
  auto* grid = new QGridLayout(page);
  struct CommentFrame {
    const char* title;
    const char* box;
    const char* edit;
    const char* editTip;
    const char* dd;
    const char* target;
    const char* file;
    QPlainTextEdit** member;
    cClickLabel** editMember;
    cClickLabel** ddMember;
    int row, col;
  };
  const CommentFrame frames[] = {
      {"Species You Targetted:", "txtTarget", "lblEditTargets", "Edit target species file", "lblDDTarget", "Targets",
       "Species.txt", &txtTarget, &lblEditTargets, &lblDDTarget, 0, 0},
      {"Species You Encountered/Caught:", "txtCaught", "lblEditCaught", "Edit species caught file", "lblDDCaught",
       "Caught", "Species.txt", &txtCaught, &lblEditCaught, &lblDDCaught, 0, 1},
      {"Bait/Lure/Fly You Used:", "txtBait", "lblEditBait", "Edit bait/lure/fly file", "lblDDBait", "Bait",
       "Bait.txt", &txtBait, &lblEditBait, &lblDDBait, 1, 0},
      {"Methods You Used:", "txtMethods", "lblEditMethods", "Edit methods file", "lblDDMethods", "Methods",
       "Methods.txt", &txtMethods, &lblEditMethods, &lblDDMethods, 1, 1},
  };
  static const char* const kDDRoutine[] = {"lblDDTarget_Click", "lblDDCaught_Click", "lblDDBait_Click",
                                           "lblDDMethods_Click"};
  static const char* const kEditRoutine[] = {"lblEditTargets_Click", "lblEditCaught_Click", "lblEditBait_Click",
                                             "lblEditMethods_Click"};
  int k = 0;
  for (const CommentFrame& s : frames) {
    auto* fr = Frame(QString::fromLatin1(s.title), page);
    auto* v = new QGridLayout(fr);
    *s.member = MakeMultiBox(s.box, fr);
    (*s.member)->setMinimumWidth(260);
    (*s.member)->setFixedHeight(120);
    *s.editMember = new cClickLabel(QStringLiteral("!"), fr);
    (*s.editMember)->setObjectName(QString::fromLatin1(s.edit));
    (*s.editMember)->setToolTip(QString::fromLatin1(s.editTip));
    *s.ddMember = new cClickLabel(QStringLiteral(">"), fr);
    (*s.ddMember)->setObjectName(QString::fromLatin1(s.dd));
    (*s.ddMember)->setToolTip(QStringLiteral("Open drop down list"));
    for (cClickLabel* l : {*s.editMember, *s.ddMember}) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
      l->setFixedWidth(16);
      l->setAlignment(Qt::AlignCenter);
      l->setFrameShape(QFrame::Panel);
      l->setFrameShadow(QFrame::Raised);
    }
    v->addWidget(*s.ddMember, 0, 0);
    v->addWidget(*s.editMember, 0, 1);
    v->addWidget(*s.member, 1, 0, 1, 3);
    v->setColumnStretch(2, 1);
    grid->addWidget(fr, s.row, s.col);
    picks_.push_back({*s.ddMember, *s.editMember, *s.member, fr, s.target, s.file, kDDRoutine[k], kEditRoutine[k],
                      s.col == 1});
    ++k;
  }
  grid->setRowStretch(2, 1);

  lstList = new QListWidget(page);
  lstList->setObjectName(QStringLiteral("lstList"));
  lstList->setToolTip(QStringLiteral("click item to select/unselect"));
  lstList->setSelectionMode(QAbstractItemView::MultiSelection);
  lstList->setFixedWidth(180);
  lstList->hide();
  TabOrder({txtTarget, txtCaught, txtBait, txtMethods});
}

void fEntry::BuildPictureTab(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  picPanel = new cPicturePanel(6720, 3435, cPicturePanel::kEntryEditor, page);
  picPanel->SetHost({QString::fromLatin1(kModule),
                     [this] { return editor_.Live() ? editor_.entry().Picture : QString(); },
                     [this](const QString& p) { editor_.CommitText(entry::kPicture, p, "cmdLoad_Click"); },
                     [this] { SetChanged(true); }, [this] { SyncSave(); }, [this] { cmdCancel->setFocus(); }});
  picPanel->cmdLoad->setAutoDefault(false);
  picPanel->cmdRemove->setAutoDefault(false);
  v->addWidget(picPanel, 0, Qt::AlignTop | Qt::AlignHCenter);
  v->addStretch(1);
}

void fEntry::WireBindings() {
  options_ = {{optTideSt, entry::kTideStart, "optTideSt_Click"},
              {optTideEnd, entry::kTideEnd, "optTideEnd_Click"},
              {optAction, entry::kFishAction, "optAction_Click"},
              {optPrediction, entry::kPrediction, "optPrediction_Click"},
              {optWeather, entry::kWeather, "optWeather_Click"},
              {optClarity, entry::kWaterClarity, "optClarity_Click"},
              {optWindStr, entry::kWindStrength, "optWindStr_Click"},
              {optWindDir, entry::kWindDir, "optWindDir_Click"},
              {optPressure, entry::kAirPressure, "optPressure_Click"}};
  for (const OptionBinding& b : options_) {
    QButtonGroup* g = b.group;
    connect(g, &QButtonGroup::idClicked, this, [this, g](int id) {
      if (g == optWeather) lastWeather_ = id;
      Option_Click(*BindingOf(g), id);
    });
  }

  plains_ = {{txtTideHighHt, entry::kHighTideHt, "txtTideHighHt_Validate"},
             {txtTideLowHt, entry::kLowTideHt, "txtTideLowHt_Validate"},
             {txtAirTemp, entry::kAirTemp, "txtAirTemp_Validate"},
             {txtWaterTemp, entry::kWaterTemp, "txtWaterTemp_Validate"},
             {txtPressure, entry::kPressure, "txtPressure_Validate"},
             {txtMajor1, entry::kMajor1, "txtMajor1_Validate"},
             {txtMajor2, entry::kMajor2, "txtMajor2_Validate"},
             {txtMinor1, entry::kMinor1, "txtMinor1_Validate"},
             {txtMinor2, entry::kMinor2, "txtMinor2_Validate"}};
  for (size_t i = 0; i < plains_.size(); ++i) {
    guard()->Guard(plains_[i].box, [this, i] { return PlainBox_Validate(plains_[i]); });
    WatchTyping(plains_[i].box, [this, i] { return editor_.Live() && plains_[i].box->text() != editor_.entry().at(plains_[i].field); });
  }

  times_ = {{txtTStart, entry::kStartTime, "txtTStart_Validate"},
            {txtTEnd, entry::kEndTime, "txtTEnd_Validate"},
            {txtTideHigh, entry::kHighTide, "txtTideHigh_Validate"},
            {txtTideLow, entry::kLowTide, "txtTideLow_Validate"},
            {txtSunRise, entry::kSunRise, "txtSunRise_Validate"},
            {txtSunSet, entry::kSunSet, "txtSunSet_Validate"},
            {txtMoonRise, entry::kMoonRise, "txtMoonRise_Validate"},
            {txtMoonSet, entry::kMoonSet, "txtMoonSet_Validate"}};
  for (const PlainBinding& t : times_) {
    QLineEdit* box = t.box;
    guard()->Guard(box, [this, box] { return TimeBox_Validate(box); });
    box->installEventFilter(this);
    const int field = t.field;
    WatchTyping(box, [this, box, field] { return editor_.Live() && box->text() != editor_.entry().at(field); });
  }
  for (QLineEdit* box : {txtStart, txtEnd}) {
    guard()->Guard(box, [this, box] { return DateBox_Validate(box); });
    box->installEventFilter(this);
    const int field = box == txtStart ? entry::kStartDate : entry::kEndDate;
    WatchTyping(box, [this, box, field] { return editor_.Live() && box->text() != editor_.entry().at(field); });
  }
  guard()->Guard(cboLocation, [this] { return cboLocation_Validate(); });
  cboLocation->installEventFilter(this);

  multis_ = {{txtTarget, entry::kTargetSpecies, 200, "txtTarget_Validate"},
             {txtBait, entry::kBaitUsed, 500, "txtBait_Validate"},
             {txtMethods, entry::kMethod, 500, "txtMethods_Validate"},
             {txtCaught, entry::kFishCaught, 500, "txtCaught_Validate"},
             {txtObbos, entry::kObbos, 500, "txtObbos_Validate"}};
  for (size_t i = 0; i < multis_.size(); ++i) {
    guard()->Guard(multis_[i].box, [this, i] { return MultiBox_Validate(multis_[i]); });
    connect(multis_[i].box, &QPlainTextEdit::textChanged, this, [this, i] {
      FitMultiLine(multis_[i]);
      SetChanged(true);
    });
  }

  guard()->Guard(lstList, [this] { return lstList_LostFocus(); });
  for (const PickBinding& p : picks_) {
    const PickBinding* pb = &p;
    connect(p.dropDown, &cClickLabel::clicked, this, [this, pb] { OpenPickList(*pb); });
    connect(p.edit, &cClickLabel::clicked, this, [this, pb] { EditPickFile(*pb); });
  }

  connect(lblStPlus, &cClickLabel::clicked, this, [this] { StepDate(txtStart, 1, "lblStPlus_Click"); });
  connect(lblStMinus, &cClickLabel::clicked, this, [this] { StepDate(txtStart, -1, "lblStMinus_Click"); });
  connect(lblEndPlus, &cClickLabel::clicked, this, [this] { StepDate(txtEnd, 1, "lblEndPlus_Click"); });
  connect(lblEndMinus, &cClickLabel::clicked, this, [this] { StepDate(txtEnd, -1, "lblEndMinus_Click"); });

  connect(txtMoon, &QLineEdit::textChanged, this, [this] { PhaseChange(); });
  connect(chkMoon, &QCheckBox::toggled, this, [this] { PhaseChange(); });
}

// ---------------------------------------------------------------------------------------------
// Entry point and loading

void fEntry::SetData(int16_t number, bool deleteFlag) {
  if (Prepare(number, deleteFlag)) exec();
}

bool fEntry::Prepare(int16_t number, bool deleteFlag) {
  bool show = false;
  loading_ = true;
  deleting_ = deleteFlag;
  Trap(kModule, "SetData", [&] {
    number_ = number;
    if (!LoadLocations()) {
      Host().MessageBox(QStringLiteral("You need to add some locations prior to adding log entries!"),
                        QStringLiteral("No Locations Entered!"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
      return;
    }
    if (!editor_.Fetch(number)) return;
    LoadTheForm();
    if (deleteFlag) {
      editor_.AskAndDelete();
      return;
    }
    // An entry whose location is gone keeps its stored number until a location is chosen.
    editor_.AdoptPlace(cboLocation->currentIndex());
    editor_.SetChanged(false);
    if (sstEntry->currentIndex() != 0)
      sstEntry->setCurrentIndex(0);
    else
      sstEntry_Click(0);
    txtStart->setFocus();
    show = true;
  });
  loading_ = false;
  if (!show) editor_.Drop();
  return show;
}

bool fEntry::LoadLocations() {
  if (!editor_.LoadLocations()) return false;
  cboLocation->clear();
  for (const EntryEditor::Place& p : editor_.places()) cboLocation->addItem(p.name, p.number);
  return cboLocation->count() > 0;
}

void fEntry::SetBoxText(QLineEdit* box, const QString& text) {
  // A stored text longer than the box's limit is shown whole, never cut.
  if (text.size() > box->maxLength()) box->setMaxLength(text.size());
  box->setText(text);
}

void fEntry::LoadTheForm() {
  Trap(kModule, "LoadTheForm", [&] {
    picPanel->ResetPanel();
    const LogEntry& e = editor_.entry();
    if (number_ != 0) {
      SetBoxText(txtStart, e.StartDate);
      SetBoxText(txtEnd, e.EndDate);
      SetBoxText(txtTStart, e.StartTime);
      SetBoxText(txtTEnd, e.EndTime);
      cboLocation->setCurrentIndex(editor_.SelectedPlace());

      for (const OptionBinding& b : options_) {
        const QString f = e.at(b.field);
        bool ok = false;
        const int v = f.toInt(&ok);
        ClearOptions(b.group);
        if (!f.isEmpty() && ok && b.group->button(v)) SelectOption(b.group, v);
      }
      for (const PlainBinding& t : times_) SetBoxText(t.box, e.at(t.field));
      const bool periods = editor_.HasAllPeriods();
      for (const PlainBinding& p : plains_)
        if (periods || (p.field != entry::kMajor1 && p.field != entry::kMajor2 && p.field != entry::kMinor1 &&
                        p.field != entry::kMinor2))
          SetBoxText(p.box, e.at(p.field));
      for (const MultiBinding& m : multis_) m.box->setPlainText(e.at(m.field));
      int percent = 0;
      bool waxing = true;
      if (PhaseOf(e.MoonPhase, percent, waxing)) {
        txtMoon->setText(QString::number(percent));
        chkMoon->setChecked(waxing);
      }
      editor_.OpenExisting(deleting_);
    } else {
      for (QButtonGroup* g : {optTideSt, optTideEnd, optWindDir, optWeather, optClarity, optWindStr, optAction,
                              optPressure})
        ClearOptions(g);
      for (QLineEdit* b : {txtTideLow, txtTideHigh, txtTideLowHt, txtTideHighHt, txtAirTemp, txtWaterTemp,
                           txtPressure})
        b->clear();
      for (QPlainTextEdit* b : {txtTarget, txtCaught, txtBait, txtMethods, txtObbos}) b->clear();
      cboLocation->setCurrentIndex(0);
      editor_.StartNew(QDate::currentDate());
      txtStart->setText(e.StartDate);
      txtEnd->setText(e.EndDate);
      txtTStart->setText(e.StartTime);
      txtTEnd->setText(e.EndTime);
    }
    picPanel->Open();
  });
}

bool fEntry::PhaseOf(const QString& phase, int& percent, bool& waxing) {
  int16_t n = 0;
  if (phase.isEmpty() || !Ignore([&] { n = ToInt16(phase); })) return false;
  percent = std::abs(static_cast<int>(n));
  // "-0" (a waning new moon) keeps its sign rather than reopening as waxing.
  waxing = n >= 0 && !phase.trimmed().startsWith(QLatin1Char('-'));
  return true;
}

void fEntry::ShowCalculated(int field, const QString& text, bool accepted) {
  QLineEdit* box = nullptr;
  for (const PlainBinding& b : times_)
    if (b.field == field) box = b.box;
  for (const PlainBinding& b : plains_)
    if (b.field == field) box = b.box;
  if (!box) return;
  box->setText(text);
  if (accepted) {
    MarkGood(box);
  } else {
    MarkBad(box);
    Host().Beep();
  }
}

void fEntry::DoTides() {
  Trap(kModule, "DoTides", [&] {
    if (!editor_.Live()) return;
    const LogEntry& e = editor_.entry();
    bool isNumber = false;
    const int no = e.LocNo.toInt(&isNumber);
    if (!isNumber) return;
    cRecord place;
    if (gSQL.LocationGet(static_cast<int16_t>(no), place) != 0) return;
    const QDate start = QDate::fromString(e.StartDate, QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(e.EndDate, QStringLiteral("yyyy-MM-dd"));
    const tides::EntryTideFiller::Fields now = {e.HighTide, e.HighTideHt, e.LowTide, e.LowTideHt, e.TideStart, e.TideEnd};
    if (!tideFiller_) tideFiller_ = std::make_unique<tides::EntryTideFiller>();
    const tides::EntryTideFiller::Result r = tideFiller_->Fill(
        tides::CatalogueForWindows(), LocationFromRecord(place.node()), tides::ReadChoices(), start,
        QTime::fromString(e.StartTime, QStringLiteral("hh:mm")), end.isValid() ? end : start,
        QTime::fromString(e.EndTime, QStringLiteral("hh:mm")), now);
    if (!r.message.isEmpty()) {
      Host().MessageBox(r.message, QStringLiteral("Tide Data"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
      return;
    }
    const std::pair<int, const std::optional<QString>*> texts[] = {
        {entry::kHighTide, &r.highAt}, {entry::kHighTideHt, &r.highHt}, {entry::kLowTide, &r.lowAt}, {entry::kLowTideHt, &r.lowHt}};
    for (const auto& [field, value] : texts) {
      if (!*value) continue;
      editor_.CommitText(field, **value, "DoTides");
      ShowCalculated(field, **value, true);
    }
    const std::pair<QButtonGroup*, const std::optional<QString>*> states[] = {{optTideSt, &r.tideStart}, {optTideEnd, &r.tideEnd}};
    for (const auto& [group, value] : states) {
      if (!*value) continue;
      const int i = (*value)->toInt();
      editor_.CommitOption(group == optTideSt ? entry::kTideStart : entry::kTideEnd, i, "DoTides");
      if (QAbstractButton* b = group->button(i)) b->setChecked(true);
    }
  });
}

void fEntry::ShowMoon() {
  int percent = 0;
  bool waxing = true;
  const LogEntry& e = editor_.entry();
  if (PhaseOf(e.MoonPhase, percent, waxing)) {
    // The pair shows what the entry holds; its own change rule has nothing to add.
    const QSignalBlocker a(txtMoon), b(chkMoon);
    txtMoon->setText(QString::number(percent));
    chkMoon->setChecked(waxing);
  }
  const QSignalBlocker c(optPrediction);
  ClearOptions(optPrediction);
  bool ok = false;
  const int k = e.Prediction.toInt(&ok);
  if (ok)
    if (QAbstractButton* b = optPrediction->button(k)) b->setChecked(true);
}

// ---------------------------------------------------------------------------------------------
// Change flag and commits

void fEntry::SetChanged(bool on) { editor_.SetChanged(on); }

const fEntry::OptionBinding* fEntry::BindingOf(QButtonGroup* g) const {
  for (const OptionBinding& b : options_)
    if (b.group == g) return &b;
  return nullptr;
}

void fEntry::ClearOptions(QButtonGroup* g) {
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) b->setChecked(false);
  g->setExclusive(true);
}

void fEntry::SelectOption(QButtonGroup* g, int index) {
  if (QAbstractButton* b = g->button(index)) {
    b->setChecked(true);
    Option_Click(*BindingOf(g), index);
  }
}

void fEntry::Option_Click(const OptionBinding& b, int index) { editor_.CommitOption(b.field, index, b.routine); }

bool fEntry::PlainBox_Validate(const PlainBinding& b) {
  editor_.CommitText(b.field, b.box->text(), b.routine);
  return true;
}

void fEntry::FitMultiLine(const MultiBinding& b) {
  QPlainTextEdit* box = b.box;
  QString t = box->toPlainText();
  const int prev = box->property("nemboLength").toInt();
  const int len = LimitLength(t);
  // Only growth past the limit is refused; a longer stored text is shown whole.
  if (len > b.maxLength && len > prev && !loading_) {
    int allowed = std::max(b.maxLength, prev);
    QTextCursor c = box->textCursor();
    int pos = c.position();
    const QSignalBlocker block(box);
    while (LimitLength(t) > allowed && !t.isEmpty()) {
      if (pos > 0) {
        t.remove(--pos, 1);
      } else {
        t.chop(1);
      }
    }
    box->setPlainText(t);
    c = box->textCursor();
    c.setPosition(std::min(pos, static_cast<int>(t.size())));
    box->setTextCursor(c);
  }
  box->setProperty("nemboLength", LimitLength(box->toPlainText()));
}

bool fEntry::MultiBox_Validate(const MultiBinding& b) {
  editor_.CommitText(b.field, b.box->toPlainText(), b.routine);
  return true;
}

// Marks a box that fails its check (with a beep and what it expects) or shows the
// normalised text of one that passes.
void fEntry::ShowCheck(QLineEdit* box, bool accepted, const QString& text, const char* expected) {
  if (!accepted) {
    MarkBad(box);
    Host().Beep();
    // The colour alone does not say what the box wants.
    if (isVisible())
      QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), QString::fromLatin1(expected), box);
    return;
  }
  if (IsBad(box)) QToolTip::hideText();
  MarkGood(box);
  if (text != box->text()) box->setText(text);
}

bool fEntry::DateBox_Validate(QLineEdit* box) {
  const bool isStart = box == txtStart;
  QString text = box->text();
  const QString endBefore = editor_.Live() ? editor_.entry().EndDate : QString();
  const EntryEditor::DateLeave r = editor_.LeaveDate(isStart, text, (isStart ? txtEnd : txtStart)->text());
  if (!editor_.Live()) return false;
  // A new end date moves the end of the trip: its tide state follows.
  if (!isStart && editor_.entry().EndDate != endBefore) DoTides();
  ShowCheck(box, r.accepted, text, kDateHint);
  if (r.endPushed) {
    txtEnd->setText(editor_.entry().EndDate);
    MarkGood(txtEnd);
  }
  return r.accepted;
}

bool fEntry::TimeBox_Validate(QLineEdit* box) {
  for (const PlainBinding& b : times_)
    if (b.box == box) {
      QString text = box->text();
      const bool ok = editor_.LeaveTime(b.field, text, b.routine);
      if (!editor_.Live()) return false;
      ShowCheck(box, ok, text, kTimeHint);
      return ok;
    }
  return true;
}

bool fEntry::cboLocation_Validate() {
  bool accept = false;
  Trap(kModule, "cboLocation_Validate", [&] {
    if (!editor_.Live()) return;
    const QString text = cboLocation->currentText();
    int i = cboLocation->currentIndex();
    if (i < 0 || cboLocation->itemText(i) != text) i = cboLocation->findText(text, Qt::MatchFixedString);
    if (i < 0) {
      Host().Beep();
      return;
    }
    accept = true;
    if (i != cboLocation->currentIndex()) cboLocation->setCurrentIndex(i);
    if (cboLocation->currentText() != cboLocation->itemText(i)) cboLocation->setEditText(cboLocation->itemText(i));
  });
  if (accept) editor_.CommitLocation(cboLocation->currentIndex());
  return accept;
}

void fEntry::StepDate(QLineEdit* box, int days, const char* routine) {
  // A failing box elsewhere holds everything; the stepped box itself is read by the step.
  if (guard()->BoxOf(QApplication::focusWidget()) != box && !guard()->commit()) return;
  Trap(kModule, routine, [&] {
    if (!editor_.Live()) return;
    box->setText(EntryEditor::StepDate(box->text(), days));
    DateBox_Validate(box);
  });
}

// ---------------------------------------------------------------------------------------------
// Calculations

void fEntry::DoTheCalcs() { editor_.DoTheCalcs(); }
void fEntry::DoMoonPhase() { editor_.DoMoonPhase(); }
void fEntry::DoRiseSet() { editor_.DoRiseSet(); }
void fEntry::PhaseChange() { editor_.PhaseChange(txtMoon->text(), chkMoon->isChecked()); }

// ---------------------------------------------------------------------------------------------
// Commands

void fEntry::SaveData() { editor_.Save(); }

void fEntry::cmdOK_Click() {
  if (!guard()->commit()) return;
  Trap(kModule, "cmdOK_Click", [&] {
    if (editor_.changed()) SaveData();
  });
}

void fEntry::cmdCancel_Click() { CloseWithSave(kModule, "cmdCancel_Click"); }

void fEntry::sstEntry_Click(int tab) {
  Trap(kModule, "sstEntry_Click", [&] {
    lblNote->setVisible(tab == 0);
    if (loading_) return;
    switch (tab) {
      case 0: txtStart->setFocus(Qt::TabFocusReason); break;
      case 1:
        if (QAbstractButton* b = optWeather->button(lastWeather_)) b->setFocus(Qt::TabFocusReason);
        break;
      case 2: txtTarget->setFocus(Qt::TabFocusReason); break;
      case 3: cmdCancel->setFocus(Qt::TabFocusReason); break;
    }
  });
}

bool fEntry::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cboLocation) {
    // The location commits on leaving the box, so it changes only while it has the focus.
    if (event->type() != QEvent::Wheel || cboLocation->hasFocus()) return false;
    event->ignore();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  if (watched == sstEntry) {
    // Changing tabs from the keyboard moves no focus first: check the box here.
    const bool tabKey = (k->modifiers() & Qt::ControlModifier) &&
                        (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_PageUp ||
                         k->key() == Qt::Key_PageDown);
    return tabKey && !guard()->commit();
  }
  // Date and time boxes let through only their characters and Backspace.
  const QString text = k->text();
  if (text.isEmpty() || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Delete)
    return false;
  if (text == QLatin1String("\b")) return false;
  const bool dateBox = watched == txtStart || watched == txtEnd;
  const QString allowed = dateBox ? QStringLiteral("0123456789-.") : QStringLiteral("0123456789:.");
  return !(text.size() == 1 && allowed.contains(text[0]));
}

// ---------------------------------------------------------------------------------------------
// Pick lists

void fEntry::OpenPickList(const PickBinding& b) {
  // An open list keeps the focus: its selection is dropped, not appended.
  if (QApplication::focusWidget() != lstList && !guard()->commit()) return;
  Trap(kModule, b.ddRoutine, [&] {
    pickTarget_ = QString::fromLatin1(b.target);
    lstList->clear();
    const QStringList items =
        EntryEditor::ReadPickList(GetDataPath() + QLatin1Char('/') + QString::fromLatin1(b.file));
    if (items.isEmpty()) {
      lstList->hide();
      return;
    }
    lstList->addItems(items);
    lstList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QWidget* page = lstList->parentWidget();
    const int rows = std::min(static_cast<int>(items.size()), 10);
    const int h = rows * lstList->sizeHintForRow(0) + 2 * lstList->frameWidth() + 2;
    const QPoint labelBottom = b.dropDown->mapTo(page, QPoint(0, b.dropDown->height()));
    const int top = labelBottom.y() + Px(40);
    int left;
    if (b.rightFrame)
      left = b.frame->x() + Px(100) - lstList->width();
    else
      left = b.dropDown->x();
    lstList->setGeometry(left, top, lstList->width(), std::min(h, std::max(40, page->height() - top)));
    lstList->show();
    lstList->raise();
    lstList->setFocus(Qt::OtherFocusReason);
  });
}

bool fEntry::lstList_LostFocus() {
  Trap(kModule, "lstList_LostFocus", [&] {
    if (!lstList->isVisible()) return;
    const EntryEditor::PickSource* source = EntryEditor::PickFor(pickTarget_);
    const MultiBinding* target = nullptr;
    for (const MultiBinding& m : multis_)
      if (source && m.field == source->field) target = &m;
    QStringList chosen;
    for (int i = 0; i < lstList->count(); ++i)
      if (lstList->item(i)->isSelected()) chosen << lstList->item(i)->text();
    lstList->hide();
    if (!target) return;
    QPlainTextEdit* box = target->box;
    const QString before = box->toPlainText();
    const QString text = EntryEditor::AppendPicks(before, chosen);
    if (text != before) {
      // The limit holds back typing only: chosen items go in whole.
      box->setProperty("nemboLength", LimitLength(text));
      box->setPlainText(text);
      box->moveCursor(QTextCursor::End);
      MultiBox_Validate(*target);
    }
  });
  return true;
}

void fEntry::EditPickFile(const PickBinding& b) {
  if (QApplication::focusWidget() != lstList && !guard()->commit()) return;
  Trap(kModule, b.editRoutine, [&] {
    const QString file = GetDataPath() + QLatin1Char('/') + QString::fromLatin1(b.file);
    if (!Host().OpenInTextEditor(file))
      throw RunError(ErrNo::Unexpected, QStringLiteral("the text editor could not be started for ") + file);
  });
}
