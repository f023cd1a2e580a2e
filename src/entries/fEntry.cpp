/*
 * Runs the window in which one log entry is added, edited or deleted, with four tab forms sharing
 * a single editor and a single leave guard. Opening goes in a fixed order: list the places, fetch
 * the entry, fill the forms, then show the window or drop the entry again. A loading flag covers
 * that phase so that tab changes do not move the focus. Afterwards the editor's callbacks keep the
 * Save button and the calculated boxes up to date, and saving or changing tabs by keyboard first
 * has the guard check the current box.
 */
#include "fEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/Host.h"
#include "common/mErrors.h"

namespace {
constexpr const char* kModule = "fEntry";
}  // namespace

// The forms keep a reference to host_, so it is complete before they are created below. Its
// callbacks look at the window when called, not now: cmdCancel does not exist until after the
// forms, so no form may ask for that focus while it is being built.
fEntry::fEntry(QWidget* parent)
    : EditorDialog(parent),
      host_{editor_,
            *guard(),
            [this](QLineEdit* box, std::function<bool()> differs) { WatchTyping(box, std::move(differs)); },
            [this](QComboBox* box, std::function<bool()> differs) { WatchTyping(box, std::move(differs)); },
            [this] { SyncSave(); },
            [this] { return loading_; },
            [this](Qt::FocusReason why) { cmdCancel->setFocus(why); }} {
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
  // The order must match the captions below: the tab number is used directly as an index into
  // forms_, and number 0 is taken to be General.
  forms_ = {general = new GeneralTab(host_), weather = new WeatherTab(host_), comments = new CommentsTab(host_),
            picture = new PictureTab(host_)};
  const char* tabs[] = {"General", "Weather", "Comments", "Picture"};
  for (int i = 0; i < 4; ++i) sstEntry->addTab(forms_[static_cast<size_t>(i)], QString::fromLatin1(tabs[i]));

  cmdOK = new QPushButton(QStringLiteral("Save"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Close"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // In a dialog, push buttons are auto-default, so Enter in a box could press one. Turning that
  // off leaves saving and closing to a deliberate press.
  for (QPushButton* b : {cmdOK, cmdCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(80);
  }
  cmdOK->setEnabled(false);
  lblNote = new QLabel(QStringLiteral("Data in frames with * is calculated for you - but you can change it."), this);
  lblNote->setObjectName(QStringLiteral("lblNote"));
  // The note is hidden on the other tabs, and the window's size is fixed to its layout. Keeping
  // the note's space stops the layout from shrinking when it goes.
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

  editor_.onChange = [this] { SyncSave(); };
  editor_.onShowText = [this](int field, const QString& text, bool accepted) { ShowCalculated(field, text, accepted); };
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Connected after the tabs are added, because adding the first tab already emits currentChanged.
  connect(sstEntry, &QTabWidget::currentChanged, this, [this](int t) { sstEntry_Click(t); });
}

fEntry::~fEntry() = default;

// ---------------------------------------------------------------------------------------------
// Entry point and loading

void fEntry::SetData(int16_t number, bool deleteFlag) {
  // The window runs only if Prepare says there is something to show; a delete is finished inside
  // Prepare.
  if (Prepare(number, deleteFlag)) exec();
}

// Loads entry number, where 0 means a new one, and returns whether to show the window. The early
// returns leave only the trapped block, so the loading flag is still reset and an entry that will
// not be shown is still dropped.
bool fEntry::Prepare(int16_t number, bool deleteFlag) {
  bool show = false;
  loading_ = true;
  deleting_ = deleteFlag;
  Trap(kModule, "SetData", [&] {
    number_ = number;
    if (!general->FillPlaces()) {
      Host().MessageBox(QStringLiteral("You need to add some locations prior to adding log entries!"),
                        QStringLiteral("No Locations Entered!"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
      return;
    }
    if (!editor_.Fetch(number)) return;
    LoadTheForm();
    if (deleteFlag) {
      // The form is loaded before the question is asked, and show stays false, so the entry is
      // dropped afterwards whatever the answer.
      editor_.AskAndDelete();
      return;
    }
    // An entry whose location is gone keeps its stored number until a location is chosen.
    editor_.AdoptPlace(general->cboLocation->currentIndex());
    // Filling the boxes can run the same commits as a user's edits, so the entry is declared
    // unchanged only once loading is done.
    editor_.SetChanged(false);
    // Selecting the current tab again emits no signal, so the handler is called by hand to set the
    // note.
    if (sstEntry->currentIndex() != 0)
      sstEntry->setCurrentIndex(0);
    else
      sstEntry_Click(0);
    // Needed because the tab handler skips its own focus step while loading.
    general->txtStart->setFocus();
    show = true;
  });
  loading_ = false;
  if (!show) editor_.Drop();
  return show;
}

// A stored entry is shown first and then opened in the editor. A new one goes the other way: boxes
// emptied, entry started for today, then its dates and times copied to the boxes.
void fEntry::LoadTheForm() {
  Trap(kModule, "LoadTheForm", [&] {
    picture->Reset();
    if (number_ != 0) {
      const LogEntry& e = editor_.entry();
      for (EntryForm* f : forms_) f->Load(e);
      editor_.OpenExisting(deleting_);
    } else {
      for (EntryForm* f : forms_) f->Clear();
      editor_.StartNew(QDate::currentDate());
      general->ShowStart();
    }
    picture->Open();
  });
}

// Offers the text to the forms in tab order and stops at the first that has a box for the field.
void fEntry::ShowCalculated(int field, const QString& text, bool accepted) {
  for (EntryForm* f : forms_)
    if (f->ShowCalculated(field, text, accepted)) return;
}

// ---------------------------------------------------------------------------------------------
// Commands

void fEntry::cmdOK_Click() {
  // Puts the text of the box still being edited into the entry before it is saved. It also has to
  // precede the changed() test, since that commit may be the only change.
  if (!guard()->commit()) return;
  Trap(kModule, "cmdOK_Click", [&] {
    if (editor_.changed()) editor_.Save();
  });
}

void fEntry::cmdCancel_Click() { CloseWithSave(kModule, "cmdCancel_Click"); }

void fEntry::sstEntry_Click(int tab) {
  Trap(kModule, "sstEntry_Click", [&] {
    lblNote->setVisible(tab == 0);
    // The note follows the tab even while loading; only the focus step is skipped.
    if (loading_) return;
    if (tab >= 0 && tab < static_cast<int>(forms_.size())) forms_[static_cast<size_t>(tab)]->FocusFirst();
  });
}

bool fEntry::eventFilter(QObject* watched, QEvent* event) {
  if (watched != sstEntry || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  // Changing tabs from the keyboard moves no focus first: check the box here.
  auto* k = static_cast<QKeyEvent*>(event);
  const bool tabKey =
      (k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                                                 k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown);
  // Only these keys run the check, and a failing box swallows them so the tab stays. All other
  // keys pass unchecked.
  return tabKey && !guard()->commit();
}
