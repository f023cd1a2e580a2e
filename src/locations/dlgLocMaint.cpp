/*
 * Edits one location record in a dialog with a details page and a picture page, or deletes it
 * after asking. SetData is the way in: Prepare fetches the record and fills the controls, and the
 * dialog runs only if Prepare says so. A box writes its text into record_ when it is left, and the
 * buttons and the picture panel do so when used; each real change sets changed_. Nothing reaches
 * the store until SaveData, which writes the record and then the tide station, kept apart from it.
 * loading_ holds back focus moves while Prepare works.
 */
#include "dlgLocMaint.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cPicturePanel.h"
#include "store/LocationLayout.h"
#include "tides/TideChoice.h"
#include "tides/ui/TideStationBox.h"
#include "common/Host.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/cSQL.h"

namespace {
constexpr const char* kModule = "dlgLocMaint";

QPlainTextEdit* MultiLineBox(const char* name, QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(QLatin1String(name));
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the box instead of typing a tab, and leaving is what commits its text.
  box->setTabChangesFocus(true);
  return box;
}

QLineEdit* LineBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  return box;
}
}  // namespace

dlgLocMaint::dlgLocMaint(QWidget* parent) : EditorDialog(parent) {
  setObjectName(QStringLiteral("dlgLocMaint"));
  setWindowTitle(QStringLiteral("Location Maintenance"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  sstLocs = new QTabWidget(this);
  sstLocs->setObjectName(QStringLiteral("sstLocs"));
  // The tab bar does not take the focus itself; sstLocs_Click moves it when the page changes.
  sstLocs->setFocusPolicy(Qt::NoFocus);
  sstLocs->tabBar()->setFocusPolicy(Qt::NoFocus);

  // Details
  auto* details = new QWidget;
  auto* grid = new QGridLayout(details);
  auto label = [&](const char* text, int row, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(QString::fromLatin1(text), details);
    grid->addWidget(l, row, 0, a);
    return l;
  };
  txtLocName = LineBox("txtLocName", details);
  txtLocName->setMaxLength(50);
  label("Location:", 0)->setBuddy(txtLocName);
  grid->addWidget(txtLocName, 0, 1, 1, 3);

  txtDescription = MultiLineBox("txtDescription", details);
  label("Description:", 1, Qt::AlignLeft | Qt::AlignTop)->setBuddy(txtDescription);
  grid->addWidget(txtDescription, 1, 1, 1, 3);

  txtDirections = MultiLineBox("txtDirections", details);
  label("Directions:", 2, Qt::AlignLeft | Qt::AlignTop)->setBuddy(txtDirections);
  grid->addWidget(txtDirections, 2, 1, 1, 3);

  label("This Spot Is:", 3);
  accessGroup_ = new QButtonGroup(this);
  auto* access = new QHBoxLayout;
  const char* accessTexts[3] = {"Land Based", "Boat Only", "Both"};
  for (int i = 0; i < 3; ++i) {
    optAccess[i] = new QRadioButton(QString::fromLatin1(accessTexts[i]), details);
    optAccess[i]->setObjectName(QStringLiteral("optAccess%1").arg(i));
    optAccess[i]->setProperty("index", i);
    // The id is both the index into optAccess and the number stored in kLocAccess.
    accessGroup_->addButton(optAccess[i], i);
    access->addWidget(optAccess[i]);
  }
  access->addStretch(1);
  grid->addLayout(access, 3, 1, 1, 3);

  txtLatt = LineBox("txtLatt", details);
  txtLatt->setToolTip(QStringLiteral(
      "North is positive, South is negative. Enter decimal degrees, eg -33.8 = 33 deg 48 minutes South"));
  label("Latitude:", 4)->setBuddy(txtLatt);
  grid->addWidget(txtLatt, 4, 1);

  txtLong = LineBox("txtLong", details);
  txtLong->setToolTip(QStringLiteral(
      "East is positive, West is negative. Enter decimal degrees, eg 151.25 = 151 deg 15 minutes East"));
  label("Longitude:", 5)->setBuddy(txtLong);
  grid->addWidget(txtLong, 5, 1);

  txtGMT = LineBox("txtGMT", details);
  label("GMT Diff:", 6)->setBuddy(txtGMT);
  grid->addWidget(txtGMT, 6, 1);
  grid->addWidget(new QLabel(QStringLiteral("hours"), details), 6, 2);

  chkDST = new QCheckBox(QStringLiteral("Use DST for this location"), details);
  chkDST->setObjectName(QStringLiteral("chkDST"));
  grid->addWidget(chkDST, 7, 1, 1, 3, Qt::AlignLeft);
  // Kept beside the record, not in it: location records keep their ten fields.
  cboTideStation = new TideStationBox(details);
  label("Tide station:", 8)->setBuddy(cboTideStation);
  grid->addWidget(cboTideStation, 8, 1, 1, 3);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(1, 1);
  grid->setRowStretch(2, 1);
  for (QLineEdit* b : {txtLatt, txtLong, txtGMT}) b->setFixedWidth(110);
  sstLocs->addTab(details, QStringLiteral("Details"));

  // Picture/Diagram
  auto* picture = new QWidget;
  auto* pictureLayout = new QVBoxLayout(picture);
  picPanel = new cPicturePanel(5640, 4920, cPicturePanel::kLocationEditor, picture);
  // The panel reaches the record only through these callbacks: read the path, write it, mark a
  // change, refresh Save. The last one stays empty because the panel calls it just for the entry
  // editor.
  picPanel->SetHost({QString::fromLatin1(kModule),
                     [this] { return record_.IsNull() ? QString() : record_.Field(loc::kLocPicture); },
                     [this](const QString& p) { record_.SetField(loc::kLocPicture, p); },
                     [this] { changed_ = true; }, [this] { cmdOK->setEnabled(changed_); }, {}});
  pictureLayout->addWidget(picPanel, 0, Qt::AlignHCenter | Qt::AlignTop);
  sstLocs->addTab(picture, QStringLiteral("Picture/Diagram"));

  cmdOK = new QPushButton(QStringLiteral("Save"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Close"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdOK, cmdCancel}) {
    // Without this, Enter in a line edit could press one of the dialog's buttons.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(90);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);

  auto* main = new QVBoxLayout(this);
  main->addWidget(sstLocs);
  main->addLayout(buttons);

  setTabOrder(txtLocName, txtDescription);
  setTabOrder(txtDescription, txtDirections);
  setTabOrder(txtDirections, optAccess[0]);
  setTabOrder(optAccess[0], txtLatt);
  setTabOrder(txtLatt, txtLong);
  setTabOrder(txtLong, txtGMT);
  setTabOrder(txtGMT, chkDST);
  setTabOrder(chkDST, cboTideStation);
  setTabOrder(cboTideStation, cmdOK);
  setTabOrder(cmdOK, cmdCancel);

  for (QLineEdit* w : {txtLatt, txtLong, txtGMT}) w->installEventFilter(this);
  // Each box commits when it is left, through the same guard as the entry editor's boxes.
  auto leave = [this](QWidget* box, std::function<void()> commit) {
    guard()->Guard(box, [this, commit] {
      if (!record_.IsNull()) commit();
      return true;  // these boxes take any text
    });
  };
  leave(txtLocName, [this] { ValidateName(); });
  leave(txtDescription, [this] { ValidateText(txtDescription, loc::kLocDescription, "txtDescription_Validate"); });
  leave(txtDirections, [this] { ValidateText(txtDirections, loc::kLocDirections, "txtDirections_Validate"); });
  leave(txtLatt, [this] {
    ValidatePlain(txtLatt, loc::kLocLatt, "txtLatt_Validate");
    cboTideStation->SetPlace(txtLatt->text(), txtLong->text());
  });
  leave(txtLong, [this] {
    ValidatePlain(txtLong, loc::kLocLong, "txtLong_Validate");
    cboTideStation->SetPlace(txtLatt->text(), txtLong->text());
  });
  leave(txtGMT, [this] { ValidatePlain(txtGMT, loc::kLocGMT, "txtGMT_Validate"); });

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(sstLocs, &QTabWidget::currentChanged, this, [this] { sstLocs_Click(); });
  connect(accessGroup_, &QButtonGroup::idClicked, this, [this](int id) { optAccess_Click(id); });
  connect(chkDST, &QCheckBox::clicked, this, [this] { chkDST_Click(); });
  connect(cboTideStation, &TideStationBox::choiceMade, this, [this] {
    // The station is not a field of the record, but SaveData does nothing unless changed_ is set,
    // so a new choice has to set it here.
    if (cboTideStation->Changed()) changed_ = true;
    SyncSave();
  });

  // The change flag follows what is committed; Save also lights while the box being typed
  // in differs from its stored value.
  WatchTyping(txtLocName,
              [this] { return !record_.IsNull() && txtLocName->text() != StoredToBox(record_.Field(loc::kLocName)); });
  // Each test makes the same comparison as the box's own Validate routine: plain text as it
  // stands, multi-line text after encoding. Otherwise Save could light for text that leaving the
  // box would not store.
  const std::pair<QLineEdit*, int> plain[] = {{txtLatt, loc::kLocLatt}, {txtLong, loc::kLocLong}, {txtGMT, loc::kLocGMT}};
  for (const auto& [box, field] : plain)
    WatchTyping(box, [this, box, field] { return !record_.IsNull() && box->text() != record_.Field(field); });
  const std::pair<QPlainTextEdit*, int> multi[] = {{txtDescription, loc::kLocDescription},
                                                   {txtDirections, loc::kLocDirections}};
  for (const auto& [box, field] : multi)
    WatchTyping(box, [this, box, field] {
      return !record_.IsNull() && BoxToStored(box->toPlainText()) != record_.Field(field);
    });
}

void dlgLocMaint::SetChanged(bool on) {
  changed_ = on;
  SyncSave();
}

bool dlgLocMaint::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == txtLatt || watched == txtLong || watched == txtGMT))
    return KeyFilter(watched, event);
  return QDialog::eventFilter(watched, event);
}

// Returns true to swallow the key. Only digits, '.' and '-' get through, so "e" or "," is dropped,
// but their order is not checked: "1-2." can be typed.
bool dlgLocMaint::KeyFilter(QObject* box, QEvent* event) {
  const char* routine = box == txtLatt ? "txtLatt_KeyPress" : box == txtLong ? "txtLong_KeyPress" : "txtGMT_KeyPress";
  bool discard = false;
  Trap(kModule, routine, [&] {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shortcuts (paste, copy, undo...) and keys that type nothing pass untouched.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    const QString text = key->text();
    if (text.isEmpty()) return;
    for (const QChar c : text) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;  // Backspace, Tab, Enter
      if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-')))
        discard = true;
    }
  });
  return discard;
}

// Stores the name only when it differs from what the record holds, so walking through an untouched
// box does not turn on the change flag. The other two Validate routines work the same way.
void dlgLocMaint::ValidateName() {
  Trap(kModule, "txtLocName_Validate", [&] {
    const QString stored = record_.Field(loc::kLocName);
    QString box = txtLocName->text();
    if (box != StoredToBox(stored)) {
      record_.SetField(loc::kLocName, BoxToStored(box));
      changed_ = true;
    }
    SyncSave();
  });
}

void dlgLocMaint::ValidateText(QPlainTextEdit* box, int field, const char* routine) {
  Trap(kModule, routine, [&] {
    const QString encoded = BoxToStored(box->toPlainText());
    if (encoded != record_.Field(field)) {
      record_.SetField(field, encoded);
      changed_ = true;
    }
    SyncSave();
  });
}

// Takes the text as it stands, with no check that it is a number or in range.
void dlgLocMaint::ValidatePlain(QLineEdit* box, int field, const char* routine) {
  Trap(kModule, routine, [&] {
    if (box->text() != record_.Field(field)) {
      record_.SetField(field, box->text());
      changed_ = true;
    }
    SyncSave();
  });
}

void dlgLocMaint::optAccess_Click(int index) {
  Trap(kModule, "optAccess_Click", [&] {
    // The field is written only when its number differs from the clicked id, so a second click on
    // the same button does not count as a change.
    if (EmptyToNegative(record_.Field(loc::kLocAccess)) != index) {
      record_.SetField(loc::kLocAccess, QString::number(index));
      changed_ = true;
    }
    SyncSave();
  });
}

// Writes the field and marks a change on every call, also when FillControls or Prepare makes it;
// Prepare clears the flag afterwards. The field ends up as "0" or "1", so another nonzero number
// from a file becomes "1".
void dlgLocMaint::chkDST_Click() {
  Trap(kModule, "chkDST_Click", [&] {
    record_.SetField(loc::kLocDST, chkDST->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    changed_ = true;
    SyncSave();
  });
}

void dlgLocMaint::ClearControls() {
  // FillControls may have raised the limit for the last record's long name.
  txtLocName->setMaxLength(50);
  for (QLineEdit* b : {txtLocName, txtLatt, txtLong, txtGMT}) b->clear();
  txtDescription->clear();
  txtDirections->clear();
  // An exclusive group does not let its checked button be unchecked, so exclusivity is off while
  // the three are cleared.
  accessGroup_->setExclusive(false);
  for (QRadioButton* o : optAccess) o->setChecked(false);
  accessGroup_->setExclusive(true);
}

void dlgLocMaint::FillControls() {
  // The limit is for typing; a longer stored name must not be cut short just by opening it.
  const QString name = record_.Field(loc::kLocName);
  txtLocName->setMaxLength(std::max(50, static_cast<int>(name.size())));
  txtLocName->setText(name);
  txtDescription->setPlainText(StoredToBox(record_.Field(loc::kLocDescription)));
  txtDirections->setPlainText(StoredToBox(record_.Field(loc::kLocDirections)));
  txtLatt->setText(record_.Field(loc::kLocLatt));
  txtLong->setText(record_.Field(loc::kLocLong));
  txtGMT->setText(record_.Field(loc::kLocGMT));
  // The two coded fields of a hand-edited file may not be numbers: report, and still
  // fill the rest so that nothing the user leaves later overwrites good fields with blanks.
  Trap(kModule, "SetData", [&] {
    const QString access = record_.Field(loc::kLocAccess);
    if (!access.isEmpty()) {
      const int16_t i = ToInt16(access);
      // i indexes the three buttons, so a 3 or a -1 must stop here; no button is then checked.
      if (i < 0 || i > 2) throw RunError(ErrNo::InvalidArgument, access);
      optAccess[i]->setChecked(true);
    }
  });
  Trap(kModule, "SetData", [&] {
    chkDST->setChecked(ToInt16(record_.Field(loc::kLocDST)) != 0);
    // setChecked does not emit clicked, so the handler is called by hand to write the field.
    chkDST_Click();
  });
}

// Loads the record and fills the dialog, returning true only if it should be shown. Number 0 skips
// the stored values and starts blank with DST on. A delete request asks, deletes on Yes and
// returns false whatever the answer, so the dialog does not open for it.
bool dlgLocMaint::Prepare(int16_t number, bool deleteIt) {
  bool show = false;
  Trap(kModule, "SetData", [&] {
    // While this is set, sstLocs_Click sets focus policies but leaves the focus alone.
    loading_ = true;
    number_ = number;
    if (gSQL.LocationGet(number, record_) != 0) {
      loading_ = false;
      return;
    }
    picPanel->ResetPanel();
    // Drops the last record's picture, which would otherwise stay and make HasPicture true for a
    // record without one.
    picPanel->ClearPictures();
    picPanel->sldZoom->setEnabled(false);
    ClearControls();
    if (number != 0) {
      FillControls();
      QString path = record_.Field(loc::kLocPicture);
      if (!path.isEmpty() && FileExist(path)) picPanel->LoadPanelPicture();
    } else {
      chkDST->setChecked(true);
      chkDST_Click();
    }
    picPanel->cmdRemove->setEnabled(picPanel->HasPicture());
    picPanel->cmdLoad->setEnabled(!picPanel->cmdRemove->isEnabled());
    if (!deleteIt) cboTideStation->Load(number, txtLatt->text(), txtLong->text());

    if (deleteIt) {
      const MsgResult a = Host().MessageBox(QStringLiteral("Are you sure you want to delete this location from the log?"),
                                            QStringLiteral("Delete Location?"), MsgIcon::Question,
                                            MsgButtons::YesNoCancel, MsgResult::Cancel);
      // A nonzero result stops before the tide choice is removed, so a location that could not be
      // deleted keeps it.
      if (a == MsgResult::Yes && gSQL.LocationDelete(number) != 0) return;
      // A later location may get this number again; it must not inherit the tide station.
      if (a == MsgResult::Yes) tides::SetChoice(number, nullptr);
      record_.Reset();
      return;
    }

    // Must come after the filling, because chkDST_Click has set the flag by then.
    SetChanged(false);
    // A picture just loaded gave the box its full size, so zoom_ has to say maximum before
    // ApplyZoom scales it to the slider.
    picPanel->SetZoom(picPanel->sldZoom->maximum());
    picPanel->ApplyZoom();
    sstLocs->setCurrentIndex(0);
    // currentChanged is silent when page 0 is already current, so the handler is called directly.
    sstLocs_Click();
    loading_ = false;
    show = true;
  });
  loading_ = false;
  return show;
}

void dlgLocMaint::SetData(int16_t number, bool deleteIt) {
  if (Prepare(number, deleteIt)) {
    txtLocName->setFocus();
    exec();
  }
}

// The record goes first, then the tide station, which is filed under the number read back from the
// updated record. If either step fails, changed_ stays set, so Save can be tried again.
void dlgLocMaint::SaveData() {
  Trap(kModule, "SaveData", [&] {
    if (!changed_) return;
    if (gSQL.LocationUpdate(record_.node()) != 0) return;
    number_ = ToInt16(record_.Field(loc::kLocNo));
    if (!cboTideStation->Save(number_))
      throw RunError(ErrNo::FileWrite, tides::ChoicesPath());
    SetChanged(false);
  });
}

void dlgLocMaint::cmdOK_Click() {
  // Saving writes record_, not the boxes, so the box still being typed in has to be committed
  // first.
  if (!guard()->commit()) return;
  Trap(kModule, "cmdOK_Click", [&] { SaveData(); });
}

void dlgLocMaint::cmdCancel_Click() { CloseWithSave(kModule, "cmdCancel_Click"); }

void dlgLocMaint::sstLocs_Click() {
  Trap(kModule, "sstLocs_Click", [&] {
    const bool details = sstLocs->currentIndex() == 0;
    const Qt::FocusPolicy on = Qt::StrongFocus, off = Qt::NoFocus;
    // Boxes on the hidden page are taken out of the Tab key's round, and the picture panel's
    // controls get the opposite setting.
    for (QWidget* w : std::initializer_list<QWidget*>{txtLocName, txtDescription, txtDirections, optAccess[0],
                                                      optAccess[1], optAccess[2], txtLatt, txtLong, txtGMT, chkDST})
      w->setFocusPolicy(details ? on : off);
    picPanel->SetTabStops(!details);
    if (loading_) return;
    // Moving the focus to Close also leaves the Details box being edited, which commits it.
    if (details) txtLocName->setFocus();
    else cmdCancel->setFocus();
  });
}
