#pragma once
// The picture panel: one picture or map file attached to a record, shown at its natural
// size inside a fixed frame, shrunk with a zoom slider and moved with two scroll bars.
// The location editor and the entry editor both host it; the record keeps only the path.
//
// Use:
//   auto* panel = new cPicturePanel(5640, 4920, cPicturePanel::kLocationEditor, parent);
//   panel->SetHost({"dlgLocMaint", readPath, writePath, markChanged, syncSave, {}});
//   // on opening a record:
//   panel->Open();          // or ResetPanel / LoadPanelPicture / ApplyZoom by hand
//
// Sizes are kept in twips (15 per pixel) as the layout rules are written in them.
// Child objectNames: frPic, picLoc|picCatch, imgLoc|imgCatch, vscPic, hscPic, sldZoom,
// cmdLoad, cmdRemove.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QPushButton;
class QScrollBar;
class QSlider;

// What the hosting editor supplies.
struct PicturePanelHost {
  QString module;                                  // "dlgLocMaint" or "fEntry", for failures
  std::function<QString()> path;                   // reads the record's path field
  std::function<void(const QString&)> setPath;     // writes it
  std::function<void()> markChanged;               // sets the host's change flag
  std::function<void()> syncSave;                  // Save button enabled = change flag
  std::function<void()> focusClose;                // entry editor: focus to its Close button
};

// The picture box: paints the scaled picture it was last given.
class cPictureBox : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  void SetPicture(const QImage& scaled) { picture_ = scaled; update(); }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage picture_;
};

class cPicturePanel : public QWidget {
  Q_OBJECT
 public:
  enum Kind { kLocationEditor, kEntryEditor };

  // Decoded pictures above this many pixels are refused (about 256 MB as 32-bit colour).
  static constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

  cPicturePanel(int frameWidthTwips, int frameHeightTwips, Kind kind, QWidget* parent = nullptr);

  void SetHost(PicturePanelHost host);

  // Empty state: scroll bars off, picture box at (0,0) with the empty size.
  void ResetPanel();
  // Drops the pictures of both the box and the holder.
  void ClearPictures();
  // Loads the file named by the host's path field; "Picture Problem" when it cannot.
  void LoadPanelPicture();
  // Redraws at the slider's position.
  void ApplyZoom();
  // Enables the scroll bars the current picture box size needs.
  void ScrollbarStuff();
  // What a host does when it opens a record: reset, load an existing file, set the
  // buttons, zoom to the slider's maximum and lay out.
  void Open();

  bool HasPicture() const { return !natural_.isNull(); }
  int Zoom() const { return zoom_; }
  void SetZoom(int z) { zoom_ = z; }
  // Picture box geometry in twips (unrounded) for checks and hosts.
  double BoxWidth() const { return boxW_; }
  double BoxHeight() const { return boxH_; }
  double BoxLeft() const { return boxX_; }
  double BoxTop() const { return boxY_; }
  int FrameWidth() const { return frameW_; }
  int FrameHeight() const { return frameH_; }
  // Tab stops of the panel's own controls, switched by the host's tab rule.
  void SetTabStops(bool on);

  QFrame* frPic = nullptr;
  cPictureBox* picBox = nullptr;  // picLoc or picCatch
  QWidget* imgBox = nullptr;      // imgLoc or imgCatch (hidden)
  QScrollBar* vscPic = nullptr;
  QScrollBar* hscPic = nullptr;
  QSlider* sldZoom = nullptr;
  QPushButton* cmdLoad = nullptr;
  QPushButton* cmdRemove = nullptr;

 private:
  void cmdLoad_Click();
  void cmdRemove_Click();
  void sldZoom_Change();
  void sldZoom_MouseUp();
  void vscPic_Change(const char* routine);
  void hscPic_Change(const char* routine);
  void PictureProblem();
  void PlaceBox();
  void SetSliderSilently(int value);
  const char* Module() const;
  QImage ReadPicture(const QString& file) const;  // throws RunError BadPicture

  PicturePanelHost host_;
  Kind kind_;
  int frameW_, frameH_;
  double boxW_ = 0, boxH_ = 0, boxX_ = 0, boxY_ = 0;
  QImage natural_;  // the holder's picture
  int zoom_ = 100;
  bool suppress_ = false;
  QByteArray module_;
};
