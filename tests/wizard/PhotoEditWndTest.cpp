// The photo editor window driven through its controls: layout, bar commands, red-eye circles, close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <cstdlib>

#include "image/Raster.h"
#include "tests/pages/TestWizardContext.h"
#include "wizard/PhotoEditWnd.h"

namespace {

// The bar's ids in the order the bar shows them, with the exact text of each tool tip.
struct CBarText {
  const char* Id;
  const char* Tip;
};
constexpr CBarText kBar[] = {
    {"1145",
     "Remove Red Eye.  After clicking, draw a circle around the red eye(s) with your mouse (right click to "
     "zoom "
     "in/out)"},
    {"1146", "Make the photo black and white"},
    {"1151", "Sepia tone the photo (give it an old-fashioned look)"},
    {"1148", "Automatically adjust brightness, contrast, and color"},
    {"1147", "Undo the last action"},
    {"1152", "Redo the last action"},
    {"1150", "Discard all changes and reload the original photo"},
    {"1126", "Display the previous photo in your list"},
    {"1125", "Display the next photo in your list"},
    {"1149", "Save all changes and return to Lumora (your original photo will NOT be altered)"},
};

class PhotoEditWndFixture : public testing::Test, protected CTestWizardContext {
 protected:
  void SetUp() override { m_wnd.SetScreenSize(QSize(1024, 768)); }

  // A photo file of width × height with a colour ramp, so every part of it looks different.
  CPhoto& AddPhoto(int width, int height) {
    const std::string path = (Temp / ("p" + std::to_string(Order.Photos.size()) + ".jpg")).string();
    CRaster r;
    EXPECT_NE(r.Create(width, height, 24, RASTER_FORMAT_JPEG), nullptr);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        r.SetPixel(
            x, y,
            MakeQuad(static_cast<uint8_t>(x * 255 / width), 90, static_cast<uint8_t>(y * 255 / height)));
    EXPECT_TRUE(r.WriteFile(path)) << r.LastErrorText();
    Order.Photos.push_back(MakePhotoFromFile(path));
    return *Order.Photos.back();
  }
  QToolButton* Button(const char* id) { return m_wnd.findChild<QToolButton*>(QString::fromLatin1(id)); }
  QWidget* ImageArea() { return m_wnd.findChild<QWidget*>(QStringLiteral("photoEditImage")); }
  QWidget* Bar() { return m_wnd.findChild<QWidget*>(QStringLiteral("photoEditBar")); }
  // Lets the posted bar command through, then the page message it posts in turn.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  void Click(const char* id) {
    QToolButton* b = Button(id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
    Settle();
  }
  void Circle(QPoint from, QPoint to) {
    QWidget* area = ImageArea();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
    Settle();
  }

  CPhotoEditWnd m_wnd{Context, nullptr};
};

struct LayoutCase {
  const char* Name;
  int Width, Height;
  QRect Image;  // the image area in the window
  QRect Bar;    // the bar in the window
};

class PhotoEditWndLayoutTest : public PhotoEditWndFixture, public testing::WithParamInterface<LayoutCase> {};

TEST_P(PhotoEditWndLayoutTest, BarBesideAPortraitBelowALandscape) {
  const LayoutCase& c = GetParam();
  CPhoto& photo = AddPhoto(c.Width, c.Height);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  EXPECT_TRUE(m_wnd.IsOpen());
  EXPECT_TRUE(m_wnd.isVisible());
  EXPECT_EQ(m_wnd.windowTitle(), QStringLiteral("p0.jpg - Right click photo to zoom in/out"));
  EXPECT_EQ(ImageArea()->geometry(), c.Image);
  EXPECT_EQ(Bar()->geometry(), c.Bar);
  EXPECT_EQ(m_wnd.size(), c.Image.united(c.Bar).size());

  // The buttons run along the bar in their order.
  QPoint last(-1, -1);
  for (const CBarText& b : kBar) {
    SCOPED_TRACE(b.Id);
    QToolButton* button = Button(b.Id);
    ASSERT_NE(button, nullptr);
    const QPoint at = button->mapTo(&m_wnd, QPoint(0, 0));
    EXPECT_TRUE(c.Bar.contains(at));
    if (c.Bar.width() == 40)
      EXPECT_GT(at.y(), last.y());
    else
      EXPECT_GT(at.x(), last.x());
    last = at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoEditWndLayoutTest,
    testing::Values(LayoutCase{"Portrait", 150, 200, {0, 0, 384, 512}, {384, 0, 40, 512}},
                    LayoutCase{"Landscape", 200, 150, {0, 0, 683, 512}, {0, 512, 683, 40}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PhotoEditWndFixture, BarButtonsCarryTheirTipsAndNames) {
  for (const CBarText& b : kBar) {
    SCOPED_TRACE(b.Id);
    QToolButton* button = Button(b.Id);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Qt::mightBeRichText(button->toolTip()));
    // The tip's own text, read as the tool tip shows it (its heading on the first line).
    QString shown = QTextDocumentFragment::fromHtml(button->toolTip()).toPlainText();
    shown.replace(QChar(0xA0), QChar(' '));
    EXPECT_EQ(shown.section(QChar('\n'), 1).toStdString(), b.Tip);
    EXPECT_FALSE(button->accessibleName().isEmpty());
    EXPECT_FALSE(button->icon().isNull());
  }
}

TEST_F(PhotoEditWndFixture, LayoutFollowsATurnOnThePage) {
  CPhoto& photo = AddPhoto(200, 150);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  EXPECT_EQ(Bar()->width(), 683);
  photo.Rotation = 90;
  ASSERT_TRUE(m_wnd.OpenFor(photo, true));
  EXPECT_EQ(ImageArea()->size(), QSize(384, 512));
  EXPECT_EQ(Bar()->geometry(), QRect(384, 0, 40, 512));
}

TEST_F(PhotoEditWndFixture, ATurnThatChangesTheLayoutKeepsThePhotoItsEditsAndItsHistory) {
  CPhoto& photo = AddPhoto(200, 150);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  Click("1146");  // black and white
  ASSERT_EQ(m_wnd.Presenter().UndoCount(), 1u);
  // Turned on the page: the page reloads the open editor for the same photo, now portrait.
  photo.Rotation = 270;
  ASSERT_TRUE(m_wnd.OpenFor(photo, true));
  EXPECT_EQ(m_wnd.Presenter().Photo(), &photo);
  EXPECT_EQ(m_wnd.Presenter().Geometry().Layout, EPhotoEditLayout::Vertical);
  EXPECT_EQ(m_wnd.Presenter().UndoCount(), 1u);
  EXPECT_EQ(photo.Edits.Grey, 1);
  // What the window shows is that photo, grey: not an empty area, not the colours of the file.
  const QImage shown = ImageArea()->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(384, 512));
  int grey = 0, white = 0;
  for (int y = 16; y < shown.height(); y += 32)
    for (int x = 16; x < shown.width(); x += 32) {
      const QColor c = shown.pixelColor(x, y);
      white += c == QColor(Qt::white);
      grey += std::abs(c.red() - c.blue()) <= 8 && std::abs(c.red() - c.green()) <= 8;
    }
  EXPECT_EQ(white, 0);
  EXPECT_EQ(grey, 12 * 16);
  // Undo still restores this photo's colours.
  Click("1147");
  EXPECT_EQ(photo.Edits.Grey, 0);
}

TEST_F(PhotoEditWndFixture, GreyTwiceThenUndoTwice) {
  CPhoto& photo = AddPhoto(200, 150);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  QSignalSpy messages(&m_wnd, &CPhotoEditWnd::PhotoEditMessage);
  struct Step {
    const char* Id;
    int Grey;
  };
  for (const Step& s : {Step{"1146", 1}, Step{"1146", 0}, Step{"1147", 1}, Step{"1147", 0}}) {
    Click(s.Id);
    EXPECT_EQ(photo.Edits.Grey, s.Grey) << s.Id;
  }
  ASSERT_EQ(messages.count(), 4);
  for (const QList<QVariant>& m : messages) EXPECT_EQ(m.at(0).toInt(), 3);
  EXPECT_EQ(m_wnd.Presenter().RedoCount(), 2u);
}

TEST_F(PhotoEditWndFixture, MessagesReachThePageOnlyAfterTheEvent) {
  CPhoto& photo = AddPhoto(200, 150);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  QSignalSpy messages(&m_wnd, &CPhotoEditWnd::PhotoEditMessage);
  QTest::mouseClick(Button("1125"), Qt::LeftButton);
  QTest::mouseClick(Button("1126"), Qt::LeftButton);
  EXPECT_EQ(messages.count(), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.count(), 2);
  EXPECT_EQ(messages.at(0).at(0).toInt(), 2);
  EXPECT_EQ(messages.at(1).at(0).toInt(), 1);
}

TEST_F(PhotoEditWndFixture, RedEyeCircleLandsOnTheSameSpotAtZoomFour) {
  CPhoto& photo = AddPhoto(200, 150);  // 683 × 512 on the screen
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  Click("1145");
  EXPECT_EQ(ImageArea()->cursor().shape(), Qt::BitmapCursor);
  Circle(QPoint(100, 80), QPoint(116, 96));
  ASSERT_EQ(photo.Edits.RedEyes.size(), 1u);
  EXPECT_EQ(photo.Edits.RedEyes[0]->Circle, (CIntRect{100, 80, 116, 96}));
  EXPECT_EQ(photo.Edits.RedEyes[0]->Reference, (CIntRect{0, 0, 683, 512}));

  // Zoom in twice at the circle's corner: it stays under the pointer, four times as large.
  QTest::mouseClick(ImageArea(), Qt::RightButton, Qt::NoModifier, QPoint(100, 80));
  QTest::mouseClick(ImageArea(), Qt::RightButton, Qt::NoModifier, QPoint(100, 80));
  ASSERT_EQ(m_wnd.Presenter().Zoom(), 4);
  EXPECT_TRUE(m_wnd.Presenter().IsRedEyeMode());
  Circle(QPoint(100, 80), QPoint(164, 144));
  ASSERT_EQ(photo.Edits.RedEyes.size(), 2u);
  EXPECT_EQ(photo.Edits.RedEyes[1]->Circle, photo.Edits.RedEyes[0]->Circle);

  // A third right click is back at zoom 1; another command ends red-eye mode and its cursor.
  QTest::mouseClick(ImageArea(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(m_wnd.Presenter().Zoom(), 1);
  Click("1147");
  EXPECT_EQ(photo.Edits.RedEyes.size(), 1u);
  EXPECT_EQ(ImageArea()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PhotoEditWndFixture, CloseBoxKeepsEditsAndStoresThePosition) {
  CPhoto& photo = AddPhoto(200, 150);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  Click("1151");
  m_wnd.move(123, 45);
  m_wnd.close();
  EXPECT_FALSE(m_wnd.IsOpen());
  EXPECT_FALSE(m_wnd.isVisible());
  EXPECT_EQ(photo.Edits.Sepia, 1);
  EXPECT_EQ(Store.GetInt("PhotoEdit", "xpos", -1), 123);
  EXPECT_EQ(Store.GetInt("PhotoEdit", "ypos", -1), 45);
  // Opened again where it was left.
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  EXPECT_EQ(m_wnd.pos(), QPoint(123, 45));
}

TEST_F(PhotoEditWndFixture, SaveButtonClosesAndUndecodablePhotoOpensNothing) {
  WriteFileBytes(Temp / "bad.jpg", "not a picture at all");
  Order.Photos.push_back(MakePhotoFromFile((Temp / "bad.jpg").string()));
  EXPECT_FALSE(m_wnd.OpenFor(*Order.Photos.back(), false));
  EXPECT_FALSE(m_wnd.isVisible());

  CPhoto& photo = AddPhoto(150, 200);
  ASSERT_TRUE(m_wnd.OpenFor(photo, false));
  // Centred on the 1024 × 768 screen (the offscreen window has no frame).
  EXPECT_EQ(m_wnd.pos(), QPoint((1024 - 424) / 2, (768 - 512) / 2));
  Click("1149");
  EXPECT_FALSE(m_wnd.IsOpen());
  EXPECT_FALSE(m_wnd.isVisible());
  EXPECT_TRUE(Store.Has("PhotoEdit", "xpos"));
}

// Saves a picture of the editor when LUMORA_SCREENSHOT_DIR names a folder (for the documentation):
// a face with red eyes, one eye already mended and a circle being drawn round the other.
TEST_F(PhotoEditWndFixture, Screenshot) {
  const char* dir = std::getenv("LUMORA_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "LUMORA_SCREENSHOT_DIR not set";
  QImage scene(400, 300, QImage::Format_RGB32);
  {
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(110, 160, 220));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.fillRect(scene.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 140, 60));
    p.drawEllipse(QRect(-100, 230, 600, 200));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QRect(120, 40, 160, 200));
    for (int x : {165, 235}) {
      p.setBrush(Qt::white);
      p.drawEllipse(QPoint(x, 120), 18, 11);
      p.setBrush(QColor(225, 30, 30));
      p.drawEllipse(QPoint(x, 120), 8, 8);
    }
    p.setPen(QPen(QColor(150, 60, 60), 4));
    p.drawArc(QRect(165, 150, 70, 45), 200 * 16, 140 * 16);
  }
  const std::string path = (Temp / "face.jpg").string();
  CRaster r;
  ASSERT_NE(r.Create(400, 300, 24, RASTER_FORMAT_JPEG), nullptr);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const QRgb c = scene.pixel(x, y);
      r.SetPixel(x, 299 - y, MakeQuad(qRed(c), qGreen(c), qBlue(c)));
    }
  ASSERT_TRUE(r.WriteFile(path));
  Order.Photos.push_back(MakePhotoFromFile(path));
  ASSERT_TRUE(m_wnd.OpenFor(*Order.Photos.back(), false));
  Click("1145");
  // 683 / 400 on the screen: the eyes at (282, 205) and (401, 205).
  Circle(QPoint(262, 185), QPoint(302, 225));
  QTest::mousePress(ImageArea(), Qt::LeftButton, Qt::NoModifier, QPoint(381, 185));
  QTest::mouseMove(ImageArea(), QPoint(421, 225));
  Settle();
  EXPECT_TRUE(m_wnd.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("editor.png"))));
  QTest::mouseRelease(ImageArea(), Qt::LeftButton, Qt::NoModifier, QPoint(421, 225));
}

}  // namespace
