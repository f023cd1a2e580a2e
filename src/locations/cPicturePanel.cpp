/*
 * Shows one picture in a fixed frame by sizing and moving a child box inside it. A picture is
 * decoded once into natural_, and zooming scales from that copy, so zooming out and in again loses
 * nothing. Box size and position are kept in twips and turned into pixels by PlaceBox. Loading
 * gives the box the picture's full size; ApplyZoom then multiplies it by the slider position over
 * zoom_, the position last applied, so zoom_ has to be the slider's maximum after a load. The path
 * lives with the host and is written there before the panel loads from it.
 */
#include "cPicturePanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <cmath>

#include "common/Host.h"
#include "common/Twips.h"
#include "common/mErrors.h"
#include "common/DialogFolders.h"
#include "common/mMain.h"

namespace {
constexpr int kScrollMax = 20;
}  // namespace

void cPictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), palette().base());
  // Draws the exposed part one to one, without scaling, so the picture must already have the box's
  // size.
  if (!picture_.isNull()) p.drawImage(e->rect().topLeft(), picture_, e->rect());
}

// The image reader's limit is in megabytes and holds for the whole process. 0 means no limit, so
// it is raised here but never lowered; 256 MB is 64 * 1024 * 1024 pixels at 4 bytes each.
cPicturePanel::cPicturePanel(int frameWidthTwips, int frameHeightTwips, Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), frameW_(frameWidthTwips), frameH_(frameHeightTwips) {
  // The reader's own cap must not refuse what kMaxPixels lets through.
  if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < 256)
    QImageReader::setAllocationLimit(256);
  const bool entry = kind_ == kEntryEditor;

  frPic = new QFrame(this);
  frPic->setObjectName(QStringLiteral("frPic"));
  frPic->setFixedSize(Px(frameW_), Px(frameH_));
  frPic->setFrameShape(QFrame::NoFrame);
  frPic->setAutoFillBackground(true);
  frPic->setBackgroundRole(QPalette::Mid);

  picBox = new cPictureBox(frPic);
  picBox->setObjectName(entry ? QStringLiteral("picCatch") : QStringLiteral("picLoc"));
  picBox->setFocusPolicy(Qt::StrongFocus);

  imgBox = new QWidget(frPic);
  imgBox->setObjectName(entry ? QStringLiteral("imgCatch") : QStringLiteral("imgLoc"));
  imgBox->hide();

  vscPic = new QScrollBar(Qt::Vertical, this);
  vscPic->setObjectName(QStringLiteral("vscPic"));
  vscPic->setRange(0, kScrollMax);
  vscPic->setPageStep(2);
  vscPic->setFixedHeight(Px(frameH_));

  hscPic = new QScrollBar(Qt::Horizontal, this);
  hscPic->setObjectName(QStringLiteral("hscPic"));
  hscPic->setRange(0, kScrollMax);
  hscPic->setPageStep(2);
  hscPic->setFixedWidth(Px(frameW_));

  sldZoom = new QSlider(Qt::Horizontal, this);
  sldZoom->setObjectName(QStringLiteral("sldZoom"));
  sldZoom->setToolTip(QStringLiteral("Zoom the image"));
  sldZoom->setRange(0, 100);
  sldZoom->setValue(100);
  sldZoom->setPageStep(10);
  sldZoom->setTickPosition(QSlider::TicksBelow);
  sldZoom->setTickInterval(10);
  // Each redraw rescales the whole picture: redraw when the drag ends, not at every pixel.
  sldZoom->setTracking(false);

  cmdLoad = new QPushButton(QStringLiteral("..."), this);
  cmdLoad->setObjectName(QStringLiteral("cmdLoad"));
  cmdLoad->setToolTip(QStringLiteral("Load a picture/map"));
  cmdLoad->setFixedWidth(32);
  cmdLoad->setAutoDefault(false);

  cmdRemove = new QPushButton(QStringLiteral("Remove"), this);
  cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
  cmdRemove->setToolTip(QStringLiteral("Remove the current image"));
  cmdRemove->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(frPic, 0, 0);
  grid->addWidget(vscPic, 0, 1);
  grid->addWidget(hscPic, 1, 0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 6, 0, 0);
  row->setSpacing(6);
  row->addWidget(sldZoom, 1);
  row->addWidget(cmdLoad);
  row->addWidget(cmdRemove);
  grid->addLayout(row, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(2, 1);

  connect(cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(); });
  connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(sldZoom, &QSlider::valueChanged, this, [this] { sldZoom_Change(); });
  // A drag can reach ApplyZoom through both signals; the call that finds the slider where zoom_
  // already is uses factor 1 and rescales nothing.
  connect(sldZoom, &QSlider::sliderReleased, this, [this] { sldZoom_MouseUp(); });
  connect(vscPic, &QScrollBar::sliderMoved, this, [this] { vscPic_Change("vscPic_Scroll"); });
  connect(vscPic, &QScrollBar::valueChanged, this, [this] { vscPic_Change("vscPic_Change"); });
  connect(hscPic, &QScrollBar::sliderMoved, this, [this] { hscPic_Change("hscPic_Scroll"); });
  connect(hscPic, &QScrollBar::valueChanged, this, [this] { hscPic_Change("hscPic_Change"); });

  ResetPanel();
}

void cPicturePanel::SetHost(PicturePanelHost host) {
  host_ = std::move(host);
  module_ = host_.module.toLatin1();
}

// The pointer goes into module_, so it is good until the next SetHost.
const char* cPicturePanel::Module() const { return module_.isEmpty() ? "cPicturePanel" : module_.constData(); }

void cPicturePanel::PlaceBox() {
  picBox->setGeometry(Px(boxX_), Px(boxY_), Px(boxW_), Px(boxH_));
}

// setValue emits valueChanged at once, and suppress_ keeps sldZoom_Change from starting a zoom of
// its own.
void cPicturePanel::SetSliderSilently(int value) {
  suppress_ = true;
  sldZoom->setValue(value);
  suppress_ = false;
}

void cPicturePanel::ResetPanel() {
  vscPic->setEnabled(false);
  hscPic->setEnabled(false);
  boxX_ = boxY_ = 0;
  // The empty box is 20 twips smaller than the frame, which keeps both scroll bars off in
  // ScrollbarStuff for either kind of panel.
  boxW_ = frameW_ - 20;
  boxH_ = frameH_ - 20;
  picBox->show();
  PlaceBox();
  imgBox->hide();
  imgBox->setGeometry(picBox->geometry());
}

void cPicturePanel::ClearPictures() {
  natural_ = QImage();
  picBox->SetPicture(QImage());
}

void cPicturePanel::PictureProblem() {
  Host().MessageBox(
      QStringLiteral("There is a problem with the image you are tring to load. It could be:\r\n"
                     "   - that the image is too large when opened (filesize)\r\n"
                     "   - you do not have sufficient memory to handle the iamge\r\n"
                     "   - you need to close other applications which are open"),
      QStringLiteral("Picture Problem"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
}

QImage cPicturePanel::ReadPicture(const QString& file) const {
  QImageReader reader(file);
  if (!reader.canRead()) throw RunError(ErrNo::BadPicture, file);
  // A header can promise any size: refuse it before anything is allocated.
  const QSize size = reader.size();
  // The product is taken in 64 bits: 50000 x 50000 is 2.5 billion and would overflow an int. 8192
  // x 8192 is exactly the limit and passes.
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
    throw RunError(ErrNo::OutOfMemory, file);
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw RunError(ErrNo::BadPicture, file);
  // Not every format tells its size up front, so the decoded picture is measured too.
  if (static_cast<qint64>(image.width()) * image.height() > kMaxPixels) throw RunError(ErrNo::OutOfMemory, file);
  return image;
}

void cPicturePanel::LoadPanelPicture() {
  try {
    const QString p = host_.path ? host_.path() : QString();
    // The box takes the picture's own size.
    if (p.isEmpty()) {
      ClearPictures();
    } else {
      // Read into a local first: when this throws, natural_ and the box keep what they had.
      QImage image = ReadPicture(p);
      natural_ = std::move(image);
      picBox->SetPicture(natural_);
      boxW_ = natural_.width() * kTwipsPerPixel;
      boxH_ = natural_.height() * kTwipsPerPixel;
    }
    if (natural_.isNull()) {
      boxW_ = frameW_ - 20;
      boxH_ = frameH_ - 20;
    }
    PlaceBox();
    imgBox->setGeometry(picBox->geometry());
    // Zoom is offered here only when the picture exceeds the empty box both ways. In a 5640 x 4920
    // frame, 800 x 300 pixels make 12000 x 4500 twips, and 4500 is not above 4900, so the slider
    // is off.
    sldZoom->setEnabled(boxH_ > frameH_ - 20 && boxW_ > frameW_ - 20 && !natural_.isNull());
  } catch (...) {
    PictureProblem();
  }
}

void cPicturePanel::ApplyZoom() {
  try {
    if (natural_.isNull()) return;
    // Position 0 would make the box zero wide, and no later factor could bring it back.
    if (sldZoom->value() == 0) SetSliderSilently(1);
    const int position = sldZoom->value();
    if (zoom_ <= 0) throw RunError(ErrNo::InvalidArgument);
    // The factor is relative to the last zoom. A box 12000 wide at 100 goes to 6000 at 50 (factor
    // 0.5), then to 9000 at 75 (factor 1.5), three quarters of the full size.
    const float f = position == zoom_ ? 1.0f : static_cast<float>(position) / static_cast<float>(zoom_);
    boxW_ *= f;
    boxH_ *= f;
    PlaceBox();
    const QSize target(Px(boxW_), Px(boxH_));
    if (target == natural_.size()) {
      picBox->SetPicture(natural_);
    } else if (target.isEmpty()) {
      picBox->SetPicture(QImage());
    } else if (picBox->Picture().size() != target) {
      const QImage scaled = natural_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (scaled.isNull()) throw RunError(ErrNo::OutOfMemory);
      picBox->SetPicture(scaled);
    }
    ScrollbarStuff();
    // Set last, since the factor above still needs the old position.
    zoom_ = position;
  } catch (...) {
    PictureProblem();
  }
}

void cPicturePanel::ScrollbarStuff() {
  Trap(Module(), "ScrollbarStuff", [&] {
    const double margin = kind_ == kEntryEditor ? 20 : 0;
    // In the entry editor a bar comes on 20 twips earlier: for a frame 4920 high, above 4900
    // rather than above 4920.
    vscPic->setEnabled(boxH_ > frameH_ - margin);
    hscPic->setEnabled(boxW_ > frameW_ - margin);
    // A bar that is switched off must not leave the picture where it had scrolled it.
    vscPic->setValue(0);
    hscPic->setValue(0);
    // A bar that already stood at 0 sends no signal from setValue, so the box position is cleared
    // by hand.
    boxX_ = boxY_ = 0;
    PlaceBox();
  });
}

void cPicturePanel::vscPic_Change(const char* routine) {
  Trap(Module(), routine, [&] {
    // Full travel shifts the box by what sticks out of the frame. With a frame of 4920 and a box
    // of 9840, position 10 of 20 gives -2460, and 20 gives -4920, where the bottom edges meet.
    boxY_ = (frameH_ - boxH_) * vscPic->sliderPosition() / kScrollMax;
    PlaceBox();
  });
}

void cPicturePanel::hscPic_Change(const char* routine) {
  Trap(Module(), routine, [&] {
    boxX_ = (frameW_ - boxW_) * hscPic->sliderPosition() / kScrollMax;
    PlaceBox();
  });
}

void cPicturePanel::sldZoom_Change() {
  if (suppress_) return;
  Trap(Module(), "sldZoom_Change", [&] { ApplyZoom(); });
}

void cPicturePanel::sldZoom_MouseUp() {
  if (suppress_) return;
  Trap(Module(), "sldZoom_MouseUp", [&] { ApplyZoom(); });
}

void cPicturePanel::cmdLoad_Click() {
  Trap(Module(), "cmdLoad_Click", [&] {
    FileDialogRequest request;
    request.title = QStringLiteral("Select the image to display");
    request.folder = DialogStartFolder(DialogPlace::Picture);
    request.fileName = QStringLiteral("Image Files");
    // The classic kinds first, then the ones pictures come in today.
    request.filter = QStringLiteral(
        "*.bmp,*.jpg,*.tif,*.gif,*.ico,*.wmf,*.png,*.jpeg,*.webp,*.svg|"
        "*.bmp;*.jpg;*.tif;*.gif;*.ico;*.wmf;*.png;*.jpeg;*.webp;*.svg");
    request.flags = 260;
    const std::optional<QString> chosen = Host().FileDialog(request);
    if (chosen) {
      Ignore([&] { RememberDialogFolder(DialogPlace::Picture, *chosen); });
      Ignore([&] {
        // Slider and zoom_ go to the maximum first, so that the freshly loaded full-size box gets
        // factor 1 in ApplyZoom.
        SetSliderSilently(sldZoom->maximum());
        zoom_ = sldZoom->maximum();
        if (host_.setPath) host_.setPath(*chosen);
        cmdRemove->setEnabled(true);
        // Focus moves to Remove before Load is disabled, as Qt would otherwise move it by itself.
        // Remove has to be enabled first to take it.
        cmdRemove->setFocus();
        cmdLoad->setEnabled(false);
        LoadPanelPicture();
        ApplyZoom();
        if (host_.markChanged) host_.markChanged();
      });
    }
    if (host_.syncSave) host_.syncSave();
    if (kind_ == kEntryEditor) {
      if (chosen) cmdRemove->setEnabled(true);
      if (!picBox->Picture().isNull()) sldZoom->setEnabled(true);
      if (host_.focusClose) host_.focusClose();
    }
  });
}

void cPicturePanel::cmdRemove_Click() {
  Trap(Module(), "cmdRemove_Click", [&] {
    if (host_.setPath) host_.setPath(QString());
    LoadPanelPicture();
    SetSliderSilently(sldZoom->maximum());
    zoom_ = sldZoom->value();
    ApplyZoom();
    // ApplyZoom returns at once without a picture, so the scroll bars are switched off here.
    ScrollbarStuff();
    if (host_.markChanged) host_.markChanged();
    cmdLoad->setEnabled(true);
    if (kind_ == kEntryEditor) {
      if (host_.focusClose) host_.focusClose();
    } else {
      cmdLoad->setFocus();
    }
    cmdRemove->setEnabled(false);
    if (host_.syncSave) host_.syncSave();
  });
}

void cPicturePanel::Open() {
  ResetPanel();
  QString p = host_.path ? host_.path() : QString();
  // A missing file is passed over quietly instead of raising the Picture Problem message.
  if (!p.isEmpty() && FileExist(p)) LoadPanelPicture();
  cmdRemove->setEnabled(HasPicture());
  cmdLoad->setEnabled(!cmdRemove->isEnabled());
  // A loaded picture's box has its full size now, whatever the slider says; a slider left at 50
  // makes ApplyZoom halve it.
  zoom_ = sldZoom->maximum();
  ApplyZoom();
}

void cPicturePanel::SetTabStops(bool on) {
  const Qt::FocusPolicy p = on ? Qt::StrongFocus : Qt::NoFocus;
  picBox->setFocusPolicy(p);
  cmdLoad->setFocusPolicy(p);
  cmdRemove->setFocusPolicy(p);
}
