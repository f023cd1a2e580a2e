// The picture panel on its own, hosted by a minimal fake record.
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "common/DialogFolders.h"
#include "locations/cPicturePanel.h"

namespace {

// Compared as a whole, so spelling, spaces and the line breaks must match the panel's message
// character by character.
const QString kProblemText = QStringLiteral(
    "There is a problem with the image you are tring to load. It could be:\r\n"
    "   - that the image is too large when opened (filesize)\r\n"
    "   - you do not have sufficient memory to handle the iamge\r\n"
    "   - you need to close other applications which are open");

// A 1 x 1 GIF: Qt can read GIF but not write it.
const QByteArray kTinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// A BMP header promising 60000 x 60000 pixels with no pixel data behind it.
QByteArray HugeBmpHeader() {
  // The 54 bytes are a 14-byte file header followed by a 40-byte picture header. At 24 bits a
  // pixel the promised size comes to 60000 x 60000 x 3 bytes, more than 10 GB, so a decoder that
  // believes the header cannot succeed.
  QByteArray b(54, '\0');
  // Writes the bytes in the order the format asks for on any machine, and copes with offsets such
  // as 2 and 10 that are not aligned for a 32-bit value.
  auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, b.data() + at); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, 60000);
  put32(22, 60000);
  put16(26, 1);
  put16(28, 24);
  return b;
}

// Stands in for the record being edited: the panel reads and writes the path through callbacks,
// and the flag and counters show which of the other callbacks it used.
struct FakeRecord {
  QString path;
  bool changed = false;
  int saveSyncs = 0;
  int closeFocus = 0;
};

class PicturePanelTest : public ::testing::Test {
 protected:
  // Width and height are given in twips, 15 to a pixel: 5640 x 4920 gives a frame of 376 x 328
  // pixels. A second call replaces the panel, while the record keeps its values.
  void Make(cPicturePanel::Kind kind, int w = 5640, int h = 4920) {
    panel = std::make_unique<cPicturePanel>(w, h, kind);
    panel->SetHost({kind == cPicturePanel::kEntryEditor ? "fEntry" : "dlgLocMaint",
                    [this] { return rec.path; }, [this](const QString& p) { rec.path = p; },
                    [this] { rec.changed = true; }, [this] { ++rec.saveSyncs; }, [this] { ++rec.closeFocus; }});
    panel->show();
  }
  // A picture of w x h pixels: blue, with a red bottom row and a green right column.
  QString Picture(const QString& name, int w, int h, const char* format = nullptr) {
    QImage img(w, h, QImage::Format_RGB32);
    // The coloured edges let a screenshot show which part of the picture is visible. The green
    // column stops one pixel short, so the bottom right corner stays red and the bottom row is red
    // throughout.
    img.fill(Qt::blue);
    for (int x = 0; x < w; ++x) img.setPixelColor(x, h - 1, Qt::red);
    for (int y = 0; y < h - 1; ++y) img.setPixelColor(w - 1, y, Qt::green);
    const QString file = dir.File(name);
    // Without a format, QImage picks one from the file's suffix.
    EXPECT_TRUE(img.save(file, format));
    return file;
  }
  // Sets the path directly and not through the host, so the record does not count as changed by
  // opening it.
  void OpenWith(const QString& path) {
    rec.path = path;
    panel->Open();
  }
  // Place and size of the picture within the frame; the top or left turns negative once the
  // picture is scrolled.
  QRect Box() const { return panel->picBox->geometry(); }

  TestDir dir;
  FakeRecord rec;
  std::unique_ptr<cPicturePanel> panel;
};

TEST_F(PicturePanelTest, ChildControlsAndFrameSize) {
  Make(cPicturePanel::kLocationEditor);
  EXPECT_EQ(panel->frPic->size(), QSize(376, 328));
  for (const char* n : {"frPic", "picLoc", "imgLoc", "vscPic", "hscPic", "sldZoom", "cmdLoad", "cmdRemove"})
    EXPECT_NE(panel->findChild<QWidget*>(n), nullptr) << n;
  EXPECT_FALSE(panel->imgBox->isVisible());
  EXPECT_EQ(panel->cmdLoad->text(), "...");
  EXPECT_EQ(panel->cmdLoad->toolTip(), "Load a picture/map");
  EXPECT_EQ(panel->cmdRemove->text(), "Remove");
  EXPECT_EQ(panel->cmdRemove->toolTip(), "Remove the current image");
  EXPECT_EQ(panel->sldZoom->toolTip(), "Zoom the image");
  // The bars run from 0 to 20 whatever the size of the picture, so a value is a share of the
  // hidden part and not a number of pixels.
  EXPECT_EQ(panel->vscPic->maximum(), 20);
  EXPECT_EQ(panel->hscPic->maximum(), 20);

  // 6720 and 3435 twips divided by 15 give 448 x 229 pixels. The kind also decides the names of
  // the picture controls, which are picCatch and imgCatch here instead of picLoc and imgLoc.
  cPicturePanel entry(6720, 3435, cPicturePanel::kEntryEditor);
  EXPECT_EQ(entry.frPic->size(), QSize(448, 229));
  EXPECT_NE(entry.findChild<QWidget*>("picCatch"), nullptr);
  EXPECT_NE(entry.findChild<QWidget*>("imgCatch"), nullptr);
}

TEST_F(PicturePanelTest, SmallPictureAtNaturalSizeTopLeft) {
  Make(cPicturePanel::kLocationEditor);
  OpenWith(Picture("small.bmp", 100, 80));
  EXPECT_TRUE(panel->HasPicture());
  EXPECT_EQ(Box(), QRect(0, 0, 100, 80));
  EXPECT_FALSE(panel->vscPic->isEnabled());
  EXPECT_FALSE(panel->hscPic->isEnabled());
  EXPECT_FALSE(panel->sldZoom->isEnabled());
  EXPECT_TRUE(panel->cmdRemove->isEnabled());
  EXPECT_FALSE(panel->cmdLoad->isEnabled());
  EXPECT_FALSE(rec.changed);
  EXPECT_TRUE(TestHost().messages.empty());
  // The picture is 80 pixels high, so row 79 is its red bottom edge and row 81 already lies
  // outside it. Together they show that it is drawn unscaled from the top left corner.
  const QImage shot = panel->frPic->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(50, 79), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(50, 81), QColor(Qt::red));
}

TEST_F(PicturePanelTest, ZoomSliderScalesLargePicture) {
  Make(cPicturePanel::kLocationEditor);
  OpenWith(Picture("large.jpg", 800, 700));
  ASSERT_TRUE(panel->sldZoom->isEnabled());
  EXPECT_EQ(Box().size(), QSize(800, 700));
  EXPECT_TRUE(panel->vscPic->isEnabled());
  EXPECT_TRUE(panel->hscPic->isEnabled());

  struct Step {
    int to, expectSlider;
    QSize box;
    bool bars;
  };
  // At 50 the picture is 400 x 350, still larger than the 376 x 328 frame, so the bars stay on.
  // Zero is raised to 1, which gives 8 x 7 and switches them off. Going back to 100 must bring the
  // full size again, so scaling has to start from the original and not from the small copy.
  for (const Step& s : {Step{50, 50, {400, 350}, true}, Step{100, 100, {800, 700}, true},
                        Step{0, 1, {8, 7}, false}, Step{100, 100, {800, 700}, true}}) {
    panel->sldZoom->setValue(s.to);
    EXPECT_EQ(panel->sldZoom->value(), s.expectSlider) << s.to;
    EXPECT_EQ(Box().size(), s.box) << s.to;
    // Checks the image that is drawn, not just the control around it.
    EXPECT_EQ(panel->picBox->Picture().size(), s.box) << "drawn size at " << s.to;
    EXPECT_EQ(panel->vscPic->isEnabled(), s.bars) << s.to;
    EXPECT_EQ(panel->Zoom(), s.expectSlider);
  }
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_FALSE(rec.changed);  // zooming is looking, not changing
}

TEST_F(PicturePanelTest, ScrollBarsMovePictureEdgeToFrameEdge) {
  Make(cPicturePanel::kLocationEditor);
  OpenWith(Picture("tall.png", 300, 1000));
  ASSERT_TRUE(panel->vscPic->isEnabled());
  EXPECT_FALSE(panel->hscPic->isEnabled());
  // At 300 pixels the picture is narrower than the frame, and 1000 pixels is taller. Zooming needs
  // it to be larger in both directions.
  EXPECT_FALSE(panel->sldZoom->isEnabled());  // only taller, not wider
  panel->vscPic->setValue(20);
  // QRect::bottom() is the last row inside the rectangle, hence the height less one.
  EXPECT_EQ(Box().bottom(), panel->frPic->height() - 1);
  const QImage shot = panel->frPic->grab().toImage();
  EXPECT_EQ(shot.pixelColor(10, shot.height() - 1), QColor(Qt::red));
  panel->vscPic->setValue(10);
  // Halfway along the bar half of the hidden 672 pixels have moved out at the top, so the picture
  // starts at -336.
  EXPECT_EQ(Box().top(), (328 - 1000) / 2);
  panel->vscPic->setValue(0);
  EXPECT_EQ(Box().top(), 0);

  // Scrolled to the bottom, then zoomed out: the picture comes back to the top left.
  OpenWith(Picture("big.png", 1000, 1000));
  panel->vscPic->setValue(20);
  panel->hscPic->setValue(20);
  // At 10 percent the picture is 100 x 100 and fits the frame. An offset kept from the scroll bars
  // would leave it partly or wholly out of sight.
  panel->sldZoom->setValue(10);
  EXPECT_EQ(Box(), QRect(0, 0, 100, 100));
}

TEST_F(PicturePanelTest, LoadThroughFileDialog) {
  Make(cPicturePanel::kLocationEditor);
  OpenWith(QString());
  EXPECT_TRUE(panel->cmdLoad->isEnabled());
  EXPECT_FALSE(panel->cmdRemove->isEnabled());
  const QString file = Picture("chosen.bmp", 500, 400);
  TestHost().files.push_back(file);
  // The dialog opens where the last picture was chosen.
  RememberDialogFolder(DialogPlace::Picture, dir.File("earlier.jpg"));
  QTest::mouseClick(panel->cmdLoad, Qt::LeftButton);

  ASSERT_EQ(TestHost().dialogs.size(), 1u);
  const FileDialogRequest& r = TestHost().dialogs[0];
  EXPECT_EQ(r.title, "Select the image to display");
  EXPECT_EQ(r.folder, dir.path());
  EXPECT_EQ(r.fileName, "Image Files");
  EXPECT_EQ(r.filter,
            "*.bmp,*.jpg,*.tif,*.gif,*.ico,*.wmf,*.png,*.jpeg,*.webp,*.svg|"
            "*.bmp;*.jpg;*.tif;*.gif;*.ico;*.wmf;*.png;*.jpeg;*.webp;*.svg");
  EXPECT_EQ(r.flags, 260);
  EXPECT_FALSE(r.save);

  EXPECT_EQ(rec.path, file);
  EXPECT_TRUE(rec.changed);
  // Only a lower limit is checked, since the number of calls for one load is not what matters
  // here.
  EXPECT_GE(rec.saveSyncs, 1);
  EXPECT_EQ(Box().size(), QSize(500, 400));
  EXPECT_TRUE(panel->cmdRemove->isEnabled());
  EXPECT_FALSE(panel->cmdLoad->isEnabled());
  // 500 x 400 exceeds the frame in both directions, so the slider is available.
  EXPECT_TRUE(panel->sldZoom->isEnabled());
  EXPECT_EQ(panel->sldZoom->value(), 100);
  // Moving the focus to Close belongs to the entry editor; the location editor leaves it alone.
  EXPECT_EQ(rec.closeFocus, 0);
}

TEST_F(PicturePanelTest, NewerPictureKindsLoadThroughTheDialog) {
  dir.Write("drawn.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" height=\"360\">"
            "<rect width=\"420\" height=\"360\" fill=\"blue\"/></svg>");
  const struct {
    QString file;
    QSize size;
  } kinds[] = {{Picture("photo.png", 410, 350, "PNG"), {410, 350}},
               {Picture("photo.jpeg", 400, 390, "JPEG"), {400, 390}},
               {Picture("photo.webp", 430, 380, "WEBP"), {430, 380}},
               {dir.File("drawn.svg"), {420, 360}}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.file.toStdString());
    Make(cPicturePanel::kLocationEditor);
    // Record and host are cleared in each round, so dialogs.at(0) and the messages belong to the
    // current file and not to an earlier one.
    rec = {};
    OpenWith(QString());
    TestHost().Clear();
    TestHost().files.push_back(k.file);
    QTest::mouseClick(panel->cmdLoad, Qt::LeftButton);
    EXPECT_TRUE(TestHost().messages.empty());  // no "Picture Problem"
    EXPECT_EQ(rec.path, k.file);
    EXPECT_EQ(Box().size(), k.size);
    // The dialog offers the pattern of the file chosen.
    const QString ext = QStringLiteral("*.") + QFileInfo(k.file).suffix();
    EXPECT_TRUE(TestHost().dialogs.at(0).filter.section('|', 1).split(';').contains(ext));
  }
}

TEST_F(PicturePanelTest, CancelledDialogChangesNothing) {
  Make(cPicturePanel::kLocationEditor);
  const QString file = Picture("kept.bmp", 50, 50);
  OpenWith(file);
  // Load is off while a picture is shown, and a click on a disabled button does nothing, so it is
  // switched on by hand to reach the dialog.
  panel->cmdLoad->setEnabled(true);
  QTest::mouseClick(panel->cmdLoad, Qt::LeftButton);  // no queued file: cancel
  EXPECT_EQ(TestHost().dialogs.size(), 1u);
  EXPECT_EQ(rec.path, file);
  EXPECT_FALSE(rec.changed);
  // The host is asked to bring its Save state up to date even after a cancel, although nothing was
  // marked as changed.
  EXPECT_EQ(rec.saveSyncs, 1);
  EXPECT_TRUE(panel->HasPicture());
}

TEST_F(PicturePanelTest, MissingFileGivesEmptyPanelAndRemoveStillClears) {
  Make(cPicturePanel::kLocationEditor);
  const QString gone = dir.File("gone.jpg");
  OpenWith(gone);
  EXPECT_FALSE(panel->HasPicture());
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(rec.path, gone);
  // 5620 and 4900 twips are 374.67 and 326.67 pixels, rounded to 375 x 327.
  EXPECT_EQ(Box(), QRect(0, 0, 375, 327));  // the frame less 20 twips
  EXPECT_TRUE(panel->cmdLoad->isEnabled());

  panel->cmdRemove->setEnabled(true);  // as after a failed load
  QTest::mouseClick(panel->cmdRemove, Qt::LeftButton);
  EXPECT_EQ(rec.path, "");
  EXPECT_TRUE(rec.changed);
  EXPECT_TRUE(panel->cmdLoad->isEnabled());
  EXPECT_FALSE(panel->cmdRemove->isEnabled());
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(PicturePanelTest, RemoveEmptiesAShownPicture) {
  Make(cPicturePanel::kLocationEditor);
  OpenWith(Picture("shown.bmp", 800, 800));
  // Moved away from 100 so that the check further down shows Remove setting the slider back.
  panel->sldZoom->setValue(40);
  QTest::mouseClick(panel->cmdRemove, Qt::LeftButton);
  EXPECT_FALSE(panel->HasPicture());
  EXPECT_EQ(Box(), QRect(0, 0, 375, 327));
  EXPECT_EQ(panel->sldZoom->value(), 100);
  EXPECT_FALSE(panel->sldZoom->isEnabled());
  EXPECT_FALSE(panel->vscPic->isEnabled());
  EXPECT_EQ(rec.path, "");
  EXPECT_TRUE(rec.changed);
}

TEST_F(PicturePanelTest, EveryOfferedKindDecodes) {
  Make(cPicturePanel::kLocationEditor);
  const QStringList files = {Picture("a.bmp", 40, 30), Picture("a.jpg", 40, 30), Picture("a.tif", 40, 30),
                             Picture("a.ico", 32, 32)};
  for (const QString& f : files) {
    OpenWith(f);
    EXPECT_TRUE(panel->HasPicture()) << f.toStdString();
  }
  dir.Write("a.gif", kTinyGif);
  OpenWith(dir.File("a.gif"));
  EXPECT_TRUE(panel->HasPicture());
  EXPECT_EQ(Box().size(), QSize(1, 1));
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(PicturePanelTest, UnreadableFilesGivePictureProblem) {
  Make(cPicturePanel::kLocationEditor);
  // The suffix promises a picture and the content is plain text, so the decision must come from
  // decoding and not from the name.
  dir.Write("notes.jpg", "this is not a picture");
  dir.Write("map.wmf", QByteArray::fromHex("d7cdc69a0000") + QByteArray(100, '\x01'));
  dir.Write("huge.bmp", HugeBmpHeader());
  const QString before = Picture("before.bmp", 60, 50);
  for (const QString& name : {QStringLiteral("notes.jpg"), QStringLiteral("map.wmf"), QStringLiteral("huge.bmp")}) {
    TestHost().Clear();
    // Clears the change flag of the previous round. Opening the earlier picture does not set it,
    // so a set flag at the end comes from the load alone.
    rec = {};
    OpenWith(before);
    TestHost().files.push_back(dir.File(name));
    panel->cmdLoad->setEnabled(true);
    QTest::mouseClick(panel->cmdLoad, Qt::LeftButton);
    ASSERT_EQ(TestHost().messages.size(), 1u) << name.toStdString();
    const MessageCall& m = TestHost().messages[0];
    EXPECT_EQ(m.title, "Picture Problem");
    EXPECT_EQ(m.text, kProblemText);
    EXPECT_EQ(m.icon, MsgIcon::Information);
    EXPECT_EQ(m.buttons, MsgButtons::OK);
    // The path is kept and the earlier picture still shows.
    EXPECT_EQ(rec.path, dir.File(name));
    EXPECT_TRUE(rec.changed);
    EXPECT_TRUE(panel->HasPicture());
    EXPECT_EQ(Box().size(), QSize(60, 50));
  }
}

TEST_F(PicturePanelTest, EntryEditorDifferences) {
  // A picture exactly as tall and wide as the frame: within "frame less 20 twips" only.
  Make(cPicturePanel::kEntryEditor, 6720, 3435);
  OpenWith(Picture("edge.bmp", 448, 229));
  // The entry editor compares with the frame less 20 twips, that is about 446.7 x 227.7 pixels, so
  // 448 x 229 counts as too large. The location editor below compares with the full frame, where
  // the same picture just fits.
  EXPECT_TRUE(panel->vscPic->isEnabled());
  EXPECT_TRUE(panel->hscPic->isEnabled());
  cPicturePanel loc(6720, 3435, cPicturePanel::kLocationEditor);
  FakeRecord other{dir.File("edge.bmp")};
  // Only the path can be read through this host. That is enough for Open(), which changes nothing
  // in the record.
  loc.SetHost({"dlgLocMaint", [&] { return other.path; }, {}, {}, {}, {}});
  loc.Open();
  EXPECT_FALSE(loc.vscPic->isEnabled());
  EXPECT_FALSE(loc.hscPic->isEnabled());

  // After the dialog the slider follows the picture and the focus goes to Close.
  const QString small = Picture("small.bmp", 20, 20);
  TestHost().files.push_back(small);
  panel->cmdLoad->setEnabled(true);
  QTest::mouseClick(panel->cmdLoad, Qt::LeftButton);
  // A 20 x 20 picture fits easily, and in the location editor the slider would be off for it. The
  // entry editor switches it on for any picture loaded through the dialog.
  EXPECT_TRUE(panel->sldZoom->isEnabled());
  EXPECT_TRUE(panel->cmdRemove->isEnabled());
  EXPECT_EQ(rec.closeFocus, 1);
  QTest::mouseClick(panel->cmdRemove, Qt::LeftButton);
  EXPECT_EQ(rec.closeFocus, 2);
  EXPECT_EQ(rec.path, "");

  // A cancel leaves Remove as it was.
  QTest::mouseClick(panel->cmdLoad, Qt::LeftButton);
  EXPECT_FALSE(panel->cmdRemove->isEnabled());
  // Load, Remove and the cancelled Load have each moved the focus once, so a cancel counts here
  // like a successful choice.
  EXPECT_EQ(rec.closeFocus, 3);
}

}  // namespace
