/*
 * Builds the page where a log entry's dates, times, place, tide and calculated sun and moon values
 * are edited, and ties it to the editor that owns the working entry. Values flow two ways: a box
 * is checked on being left and its text handed to the editor, while the editor's calculations call
 * back to refresh the tide fields, the moon phase and the prediction. The controls must exist
 * before they are bound, and the place list must be filled before an entry is loaded, since the
 * location is chosen by its position in that list. Many handlers ask first whether the editor
 * still has a live entry and leave everything alone if not.
 */
#include "GeneralTab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdlib>

#include "EntryEditor.h"
#include "common/Host.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "forms/LeaveGuard.h"
#include "store/EntryLayout.h"
#include "store/Values.h"
#include "store/cSQL.h"
#include "tides/TideChoice.h"
#include "tides/TideEntry.h"
#include "tides/ui/TideWindows.h"

namespace {

// Failures are reported under the window's name, not the tab's.
constexpr const char* kModule = "fEntry";
// Used twice: as the box's tip when the page is built and as the message shown when the box fails
// its check, so the two cannot drift apart.
constexpr const char* kDateHint = "Date in yyyy-mm-dd format";
constexpr const char* kTimeHint = "Time in hh:mm format";

}  // namespace

// The order matters: Bind hands the control pointers to the guard, the filters and the signal
// connections, and they stay null until Build has run.
GeneralTab::GeneralTab(EntryFormHost& host) : EntryForm(host, 0) {
  Build();
  Bind();
}

// Defined here and not in the header, where EntryTideFiller is only declared: the unique_ptr needs
// the complete type to delete it.
GeneralTab::~GeneralTab() = default;

void GeneralTab::Build() {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);

  // When You Fished, with the location below it.
  auto* frWhen = EntryFrame(QStringLiteral("When You Fished:"), page);
  auto* gw = new QGridLayout(frWhen);
  txtStart = MakeBox("txtStart", frWhen, 10, 92);
  txtEnd = MakeBox("txtEnd", frWhen, 10, 92);
  txtTStart = MakeBox("txtTStart", frWhen, 5, 52);
  txtTEnd = MakeBox("txtTEnd", frWhen, 5, 52);
  for (QLineEdit* e : {txtStart, txtEnd}) e->setToolTip(QString::fromLatin1(kDateHint));
  for (QLineEdit* e : {txtTStart, txtTEnd}) e->setToolTip(QString::fromLatin1(kTimeHint));
  // The label arrives as a reference to the member pointer, so each call both creates the label
  // and stores it in the class.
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
  // Typed text must not become a new item: a row in the box stands for the place at the same
  // position in the editor's list, and an extra row would break that match.
  cboLocation->setInsertPolicy(QComboBox::NoInsert);
  cboLocation->setMinimumWidth(200);
  locRow->addWidget(cboLocation, 1);

  // The Tide When You: Started / Finished.
  auto* frTide = EntryFrame(QStringLiteral("The Tide When You:"), page);
  auto* ht = new QHBoxLayout(frTide);
  const QStringList tide = {"Top", "Run Out", "Bottom", "Run In"};
  auto* frSt = EntryFrame(QStringLiteral("Started:"), frTide);
  auto* frEnd = EntryFrame(QStringLiteral("Finished:"), frTide);
  optTideSt = MakeOptions("optTideSt", frSt, tide);
  optTideEnd = MakeOptions("optTideEnd", frEnd, tide);
  for (auto [fr, g] : {std::pair{frSt, optTideSt}, std::pair{frEnd, optTideEnd}}) {
    auto* v = new QVBoxLayout(fr);
    for (QAbstractButton* b : g->buttons()) v->addWidget(b);
    ht->addWidget(fr);
  }

  auto* frTimes = EntryFrame(QStringLiteral("Tide Times:"), page);
  txtTideHigh = MakeBox("txtTideHigh", frTimes, 5, 52);
  txtTideLow = MakeBox("txtTideLow", frTimes, 5, 52);
  CaptionedRows(frTimes, {{QStringLiteral("High Tide At:"), txtTideHigh}, {QStringLiteral("Low Tide At:"), txtTideLow}});

  auto* frHeights = EntryFrame(QStringLiteral("Tide Heights:"), page);
  txtTideHighHt = MakeBox("txtTideHighHt", frHeights, 0, 60);
  txtTideLowHt = MakeBox("txtTideLowHt", frHeights, 0, 60);
  CaptionedRows(frHeights, {{QStringLiteral("High:"), txtTideHighHt}, {QStringLiteral("Low:"), txtTideLowHt}});

  auto* frAction = EntryFrame(QStringLiteral("Fishing Action Was:"), page);
  optAction = MakeOptions("optAction", frAction, {"Slow", "Fair", "Good", "Hot!"});
  auto* ga = new QGridLayout(frAction);
  // Fills the frame column by column: the row is i % 2 and the column i / 2, so Slow is at 0,0,
  // Fair at 1,0, Good at 0,1 and Hot! at 1,1.
  for (int i = 0; i < 4; ++i) ga->addWidget(optAction->button(i), i % 2, i / 2);

  auto* frPred = EntryFrame(QStringLiteral("* Prediction Was:"), page);
  optPrediction = MakeOptions("optPrediction", frPred, {"Poor", "Fair", "Good", "Best"});
  auto* gp = new QGridLayout(frPred);
  for (int i = 0; i < 4; ++i) {
    // Disabled because the prediction is a result: the user cannot click it, and ShowMoon sets the
    // button from the entry.
    optPrediction->button(i)->setEnabled(false);
    gp->addWidget(optPrediction->button(i), i % 2, i / 2);
  }

  auto* frSun = EntryFrame(QStringLiteral("* Sun And Moon Data:"), page);
  auto* gs = new QGridLayout(frSun);
  txtSunRise = MakeBox("txtSunRise", frSun, 5, 52);
  txtSunSet = MakeBox("txtSunSet", frSun, 5, 52);
  txtMoonRise = MakeBox("txtMoonRise", frSun, 5, 52);
  txtMoonSet = MakeBox("txtMoonSet", frSun, 5, 52);
  txtMoon = MakeBox("txtMoon", frSun, 3, 40);
  // The phase pair cannot be edited by hand, but a change made by code still emits its signals and
  // so reaches the editor's PhaseChange.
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

  auto* frPeak = EntryFrame(QStringLiteral("* Peak Activity Times:"), page);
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

  // Tab moves along the rows as they are seen, for example sun rise, moon rise, sun set, moon set,
  // and not in the order the boxes were created.
  EntryTabOrder({txtTideHigh, txtTideLow, txtTideHighHt, txtTideLowHt, txtSunRise, txtMoonRise, txtSunSet, txtMoonSet,
                 txtMajor1, txtMajor2, txtMinor1, txtMinor2});
  // Each date is followed by its own time, so a trip is typed as start date, start time, end date,
  // end time, then the place.
  EntryTabOrder({txtStart, txtTStart, txtEnd, txtTEnd, cboLocation});
}

void GeneralTab::Bind() {
  BindOptions({{optTideSt, entry::kTideStart, "optTideSt_Click"},
               {optTideEnd, entry::kTideEnd, "optTideEnd_Click"},
               {optAction, entry::kFishAction, "optAction_Click"},
               {optPrediction, entry::kPrediction, "optPrediction_Click"}});
  // These boxes need no format check from this class, so the base form commits their text. Boxes
  // holding a clock time with its own rule go into times_ below.
  BindPlains({{txtTideHighHt, entry::kHighTideHt, "txtTideHighHt_Validate"},
              {txtTideLowHt, entry::kLowTideHt, "txtTideLowHt_Validate"},
              {txtMajor1, entry::kMajor1, "txtMajor1_Validate"},
              {txtMajor2, entry::kMajor2, "txtMajor2_Validate"},
              {txtMinor1, entry::kMinor1, "txtMinor1_Validate"},
              {txtMinor2, entry::kMinor2, "txtMinor2_Validate"}});

  // The one table of time boxes. Binding, Load, BoxOf and TimeBox_Validate all walk it, so a row
  // added here is guarded, filtered, watched, filled and found without further code. The base form
  // does not know these rows.
  times_ = {
      {txtTStart, entry::kStartTime, "txtTStart_Validate"},    {txtTEnd, entry::kEndTime, "txtTEnd_Validate"},
      {txtTideHigh, entry::kHighTide, "txtTideHigh_Validate"}, {txtTideLow, entry::kLowTide, "txtTideLow_Validate"},
      {txtSunRise, entry::kSunRise, "txtSunRise_Validate"},    {txtSunSet, entry::kSunSet, "txtSunSet_Validate"},
      {txtMoonRise, entry::kMoonRise, "txtMoonRise_Validate"}, {txtMoonSet, entry::kMoonSet, "txtMoonSet_Validate"}};
  for (const PlainBinding& t : times_) {
    QLineEdit* box = t.box;
    host_.guard.Guard(box, [this, box] { return TimeBox_Validate(box); });
    box->installEventFilter(this);
    WatchTyping(box, t.field);
  }
  // The two dates stay out of times_ because they are checked as a pair: DateBox_Validate passes
  // the text of the other box along with the one being left.
  for (QLineEdit* box : {txtStart, txtEnd}) {
    host_.guard.Guard(box, [this, box] { return DateBox_Validate(box); });
    box->installEventFilter(this);
    WatchTyping(box, box == txtStart ? entry::kStartDate : entry::kEndDate);
  }
  host_.guard.Guard(cboLocation, [this] { return cboLocation_Validate(); });
  // Compares the visible text and not the index, so half-typed names count as a difference too.
  // With no place selected the entry counts as empty text: an empty box then shows no difference,
  // while typing one letter does.
  host_.watchChoice(cboLocation, [this] {
    if (!editor_.Live()) return false;
    const int shown = editor_.SelectedPlace();
    return cboLocation->currentText() != (shown < 0 ? QString() : cboLocation->itemText(shown));
  });
  // This box needs the filter only for the mouse wheel; eventFilter treats it apart from the date
  // and time boxes.
  cboLocation->installEventFilter(this);

  connect(lblStPlus, &cClickLabel::clicked, this, [this] { StepDate(txtStart, 1, "lblStPlus_Click"); });
  connect(lblStMinus, &cClickLabel::clicked, this, [this] { StepDate(txtStart, -1, "lblStMinus_Click"); });
  connect(lblEndPlus, &cClickLabel::clicked, this, [this] { StepDate(txtEnd, 1, "lblEndPlus_Click"); });
  connect(lblEndMinus, &cClickLabel::clicked, this, [this] { StepDate(txtEnd, -1, "lblEndMinus_Click"); });

  // The entry keeps percent and direction as one signed value, so a change to either control
  // reports both.
  const auto phaseChange = [this] { editor_.PhaseChange(txtMoon->text(), chkMoon->isChecked()); };
  connect(txtMoon, &QLineEdit::textChanged, this, phaseChange);
  connect(chkMoon, &QCheckBox::toggled, this, phaseChange);

  // The editor calls back through these two hooks. The trigger is ignored: whatever caused the
  // recalculation, the tide fields are worked out afresh from the entry.
  editor_.onShowMoon = [this] { ShowMoon(); };
  editor_.AddCalculation([this](EntryEditor::Trigger) { DoTides(); });
}

// Rebuilds the list in the editor's order, so that a row number means the same place in the box,
// in SelectedPlace() and in CommitLocation. The place's own number travels as item data. False, on
// a failed load or an empty list, tells the window not to open.
bool GeneralTab::FillPlaces() {
  if (!editor_.LoadLocations()) return false;
  cboLocation->clear();
  for (const EntryEditor::Place& p : editor_.places()) cboLocation->addItem(p.name, p.number);
  return cboLocation->count() > 0;
}

// Fills the boxes from a stored entry. FillPlaces must have run, since SelectedPlace() is used as
// a row of the location box; a negative one leaves the box with no choice.
void GeneralTab::Load(const LogEntry& e) {
  SetBoxText(txtStart, e.StartDate);
  SetBoxText(txtEnd, e.EndDate);
  SetBoxText(txtTStart, e.StartTime);
  SetBoxText(txtTEnd, e.EndTime);
  cboLocation->setCurrentIndex(editor_.SelectedPlace());
  LoadOptions(e);
  for (const PlainBinding& t : times_) SetBoxText(t.box, e.at(t.field));
  // The stored periods are shown only when all four are there; the editor fills the rest.
  const bool periods = editor_.HasAllPeriods();
  // Without all four periods only the two tide heights are filled by this loop. An entry with
  // three of the four therefore shows none of the three from here.
  for (const PlainBinding& p : plains_)
    if (periods || (p.field != entry::kMajor1 && p.field != entry::kMajor2 && p.field != entry::kMinor1 &&
                    p.field != entry::kMinor2))
      SetBoxText(p.box, e.at(p.field));
  int percent = 0;
  bool waxing = true;
  // Both values are taken from the entry before either control changes, because setting the
  // percent already runs PhaseChange with the old check mark. If the mark then flips, a second
  // call carries the right pair.
  if (PhaseOf(e.MoonPhase, percent, waxing)) {
    txtMoon->setText(QString::number(percent));
    chkMoon->setChecked(waxing);
  }
}

// The prediction is left out because ShowMoon redraws it, and the dates and times because
// ShowStart fills them. Row 0 makes the first listed place the default; the window opens only when
// there is at least one.
void GeneralTab::Clear() {
  for (QButtonGroup* g : {optTideSt, optTideEnd, optAction}) ClearOptions(g);
  for (QLineEdit* b : {txtTideLow, txtTideHigh, txtTideLowHt, txtTideHighHt}) b->clear();
  cboLocation->setCurrentIndex(0);
}

// Call it after the editor has started the new entry: it copies what the entry holds at that
// moment.
void GeneralTab::ShowStart() {
  const LogEntry& e = editor_.entry();
  txtStart->setText(e.StartDate);
  txtEnd->setText(e.EndDate);
  txtTStart->setText(e.StartTime);
  txtTEnd->setText(e.EndTime);
}

void GeneralTab::FocusFirst() { txtStart->setFocus(Qt::TabFocusReason); }

// The base form cannot see times_, so this table is searched first and other fields are left to
// the base.
QLineEdit* GeneralTab::BoxOf(int field) const {
  for (const PlainBinding& b : times_)
    if (b.field == field) return b.box;
  return EntryForm::BoxOf(field);
}

// Splits the stored phase into a percentage and a direction, the sign giving the direction: "35"
// is 35 and waxing, "-35" is 35 and waning. Empty text or text that does not convert returns false
// and leaves both outputs as they were, so callers must not show them then.
bool GeneralTab::PhaseOf(const QString& phase, int& percent, bool& waxing) {
  int16_t n = 0;
  if (phase.isEmpty() || !Ignore([&] { n = ToInt16(phase); })) return false;
  percent = std::abs(static_cast<int>(n));
  // "-0" (a waning new moon) keeps its sign rather than reopening as waxing.
  waxing = n >= 0 && !phase.trimmed().startsWith(QLatin1Char('-'));
  // Zero needs the text as well as the number, since -0 converts to plain 0 and the sign would be
  // lost.
  return true;
}

// Asks the filler for tide values for the entry's place, dates and times, then commits and shows
// what comes back. It reads the entry and not the boxes, so text not yet committed plays no part.
// With no live entry, no numeric place or no record for that place it leaves the tide fields as
// they are.
void GeneralTab::DoTides() {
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
    // The present tide values go along, so the filler can take them into account when it decides
    // what to return.
    const tides::EntryTideFiller::Fields now = {e.HighTide,  e.HighTideHt, e.LowTide,
                                                e.LowTideHt, e.TideStart,  e.TideEnd};
    // Made on the first run that gets this far and kept by the tab for later runs.
    if (!tideFiller_) tideFiller_ = std::make_unique<tides::EntryTideFiller>();
    // A missing or unreadable end date is replaced by the start date, so the trip is then taken to
    // end on the day it began, at the entry's end time.
    const tides::EntryTideFiller::Result r =
        tideFiller_->Fill(tides::CatalogueForWindows(), LocationFromRecord(place.node()), tides::ReadChoices(), start,
                          QTime::fromString(e.StartTime, QStringLiteral("hh:mm")), end.isValid() ? end : start,
                          QTime::fromString(e.EndTime, QStringLiteral("hh:mm")), now);
    // A message ends the run before anything is written: no tide field is committed from a result
    // that carries one.
    if (!r.message.isEmpty()) {
      Host().MessageBox(r.message, QStringLiteral("Tide Data"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
      return;
    }
    const std::pair<int, const std::optional<QString>*> texts[] = {{entry::kHighTide, &r.highAt},
                                                                   {entry::kHighTideHt, &r.highHt},
                                                                   {entry::kLowTide, &r.lowAt},
                                                                   {entry::kLowTideHt, &r.lowHt}};
    // An unset value means leave this field alone. That differs from a set but empty text, which
    // would be committed and shown like any other.
    for (const auto& [field, value] : texts) {
      if (!*value) continue;
      editor_.CommitText(field, **value, "DoTides");
      ShowCalculated(field, **value, true);
    }
    const std::pair<QButtonGroup*, const std::optional<QString>*> states[] = {{optTideSt, &r.tideStart},
                                                                              {optTideEnd, &r.tideEnd}};
    // The value is the button's number: "2" commits 2 and checks Bottom. The commit comes before
    // the button is looked up, so it does not depend on the group having a button with that
    // number.
    for (const auto& [group, value] : states) {
      if (!*value) continue;
      const int i = (*value)->toInt();
      editor_.CommitOption(group == optTideSt ? entry::kTideStart : entry::kTideEnd, i, "DoTides");
      if (QAbstractButton* b = group->button(i)) b->setChecked(true);
    }
  });
}

// Redraws the calculated phase and prediction from the entry. An unreadable phase leaves the old
// pair on screen, whereas the prediction is cleared first, so one that is empty or not a number
// ends with no button chosen.
void GeneralTab::ShowMoon() {
  int percent = 0;
  bool waxing = true;
  const LogEntry& e = editor_.entry();
  if (PhaseOf(e.MoonPhase, percent, waxing)) {
    // The pair shows what the entry holds; its own change rule has nothing to add.
    const QSignalBlocker a(txtMoon), b(chkMoon);
    txtMoon->setText(QString::number(percent));
    chkMoon->setChecked(waxing);
  }
  // Keeps the group silent while the old choice is cleared and the new one set, as this only shows
  // what the entry already holds.
  const QSignalBlocker c(optPrediction);
  ClearOptions(optPrediction);
  bool ok = false;
  const int k = e.Prediction.toInt(&ok);
  if (ok)
    if (QAbstractButton* b = optPrediction->button(k)) b->setChecked(true);
}

// Marks a box that fails its check (with a beep and what it expects) or shows the
// normalised text of one that passes.
void GeneralTab::ShowCheck(QLineEdit* box, bool accepted, const QString& text, const char* expected) {
  // A refused box keeps the text as typed, so the user can correct it instead of starting again.
  if (!accepted) {
    MarkBad(box);
    Host().Beep();
    // The colour alone does not say what the box wants.
    if (window()->isVisible())
      QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), QString::fromLatin1(expected), box);
    return;
  }
  // Asked before MarkGood removes the mark: only a box that was failing has a hint to take down,
  // and other tips are left alone.
  if (IsBad(box)) QToolTip::hideText();
  MarkGood(box);
  // Setting equal text would still move the cursor to the end, so the box is written only when the
  // check changed the text.
  if (text != box->text()) box->setText(text);
}

// Runs when a date box is left and also after a step label is clicked. The result tells the guard
// whether the box may be left.
bool GeneralTab::DateBox_Validate(QLineEdit* box) {
  const bool isStart = box == txtStart;
  QString text = box->text();
  // Remembered before LeaveDate runs, because the comparison below needs the end date as it was.
  const QString endBefore = editor_.Live() ? editor_.entry().EndDate : QString();
  const EntryEditor::DateLeave r = editor_.LeaveDate(isStart, text, (isStart ? txtEnd : txtStart)->text());
  // The check can end with no live entry. There is then nothing to show, and the box is not
  // reported as passed.
  if (!editor_.Live()) return false;
  // A new end date moves the end of the trip: its tide state follows.
  if (!isStart && editor_.entry().EndDate != endBefore) DoTides();
  ShowCheck(box, r.accepted, text, kDateHint);
  // Checking one date can move the end date as well. The box is refilled from the entry, and an
  // old failure mark on it is removed because its text has been replaced.
  if (r.endPushed) {
    txtEnd->setText(editor_.entry().EndDate);
    MarkGood(txtEnd);
  }
  return r.accepted;
}

// Finds the box's row in times_ to learn which field and routine name belong to it, so one method
// serves all eight boxes.
bool GeneralTab::TimeBox_Validate(QLineEdit* box) {
  for (const PlainBinding& b : times_)
    if (b.box == box) {
      QString text = box->text();
      const bool ok = editor_.LeaveTime(b.field, text, b.routine);
      if (!editor_.Live()) return false;
      ShowCheck(box, ok, text, kTimeHint);
      return ok;
    }
  // A box that is not in the table has no time rule here and must not hold the focus.
  return true;
}

// Accepts only a name that is in the list. The index, then the text, are brought into line with
// the matching row before the place is committed.
bool GeneralTab::cboLocation_Validate() {
  bool accept = false;
  Trap(kModule, "cboLocation_Validate", [&] {
    if (!editor_.Live()) return;
    const QString text = cboLocation->currentText();
    int i = cboLocation->currentIndex();
    // While a name is being typed the index can still point at the previous choice, so it counts
    // only if its text matches. Otherwise the list is searched without regard to case: "north
    // pier" finds "North Pier".
    if (i < 0 || cboLocation->itemText(i) != text) i = cboLocation->findText(text, Qt::MatchFixedString);
    if (i < 0) {
      Host().Beep();
      return;
    }
    accept = true;
    if (i != cboLocation->currentIndex()) cboLocation->setCurrentIndex(i);
    // Choosing a row that is already current does not rewrite the text, so the list's own spelling
    // is put back here.
    if (cboLocation->currentText() != cboLocation->itemText(i)) cboLocation->setEditText(cboLocation->itemText(i));
  });
  // Comes after the index has been set, because the editor is given the row and not the typed
  // name.
  if (accept) editor_.CommitLocation(cboLocation->currentIndex());
  return accept;
}

// The click labels never take the focus, so clicking one does not make the current box run its
// check. That is why the guard is asked here. If the focus is in the stepped box, its text is used
// as it stands.
void GeneralTab::StepDate(QLineEdit* box, int days, const char* routine) {
  // A failing box elsewhere holds everything; the stepped box itself is read by the step.
  if (host_.guard.BoxOf(QApplication::focusWidget()) != box && !host_.guard.commit()) return;
  Trap(kModule, routine, [&] {
    if (!editor_.Live()) return;
    box->setText(EntryEditor::StepDate(box->text(), days));
    // Setting the text by code is not leaving the box, so the check that commits the date has to
    // be called by hand.
    DateBox_Validate(box);
  });
}

bool GeneralTab::eventFilter(QObject* watched, QEvent* event) {
  // Only the wheel over an unfocused location box is stopped. Marking the event as ignored leaves
  // it unclaimed by the box.
  if (watched == cboLocation) {
    // The location commits on leaving the box, so it changes only while it has the focus.
    if (event->type() != QEvent::Wheel || cboLocation->hasFocus()) return false;
    event->ignore();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return EntryForm::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  // Date and time boxes let through only their characters and Backspace.
  const QString text = k->text();
  // Returning false lets the key through. Arrow keys and the like carry no text; Tab and Delete
  // can carry a control character, so they are named by key.
  if (text.isEmpty() || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Delete)
    return false;
  if (text == QLatin1String("\b")) return false;
  const bool dateBox = watched == txtStart || watched == txtEnd;
  const QString allowed = dateBox ? QStringLiteral("0123456789-.") : QStringLiteral("0123456789:.");
  // True swallows the key: in a date box "7" or "-" gets through and "a" does not. This limits
  // single characters only; whether the whole text is a date or time is decided when the box is
  // left.
  return !(text.size() == 1 && allowed.contains(text[0]));
}
