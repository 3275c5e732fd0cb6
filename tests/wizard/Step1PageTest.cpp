// The Step 1 page's window driven through its controls' ids.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "tests/pages/Step1Fixture.h"
#include "wizard/TrayHelperPage2.h"

namespace {

class CNoPicker : public CPhotoPicker {
 public:
  bool PickPhotos(const std::string&, std::vector<std::string>&) override { return false; }
};

class Step1Page : public ::testing::Test, protected CStep1Order {
 protected:
  CNoPicker picker;
  std::unique_ptr<CTrayHelperPage2> page;

  // Eleven 6 × 4 inch products and three reddish 300 × 200 photos.
  void SetUp() override {
    AddProducts(11, 50);
    for (int i = 0; i < 3; ++i) AddJpegPhoto(300, 200, CRgbQuad{40, 40, 210, 0});
    page = std::make_unique<CTrayHelperPage2>(context, sheet, picker);
    page->resize(1000, 700);
    page->show();
    page->Protocol().OnInitialise();
    page->Protocol().OnActivate();
    QCoreApplication::processEvents();
  }

  template <class W>
  W* Find(const char* id) {
    W* w = page->findChild<W*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }

  void TypeCount(const char* id, const char* text) {
    QLineEdit* edit = Find<QLineEdit>(id);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
};

TEST_F(Step1Page, FitsTheSheetAt1024By768) {
  // The sheet's banner and navigation buttons take about 150 pixels of the height.
  const QSize least = page->minimumSizeHint();
  EXPECT_LE(least.width(), 1000);
  EXPECT_LE(least.height(), 600);
}

TEST_F(Step1Page, TypingAThousandIsRefusedWithTheRange) {
  TypeCount("1018", "1000");
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Please enter an integer between 0 and 999."}));
  // "1", "10" and "100" were taken as they were typed; "1000" was not.
  EXPECT_EQ(order.Photos[0]->Quantity[0], 100);
  EXPECT_TRUE(Find<QLineEdit>("1018")->hasFocus());
}

TEST_F(Step1Page, ACountOffersNextAndShowsTheTotals) {
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack));
  TypeCount("1019", "2");
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack | kWizardNext));
  EXPECT_EQ(Find<QLabel>("1063")->text(), "2");
  EXPECT_EQ(Find<QLabel>("1064")->text(), "1.02");
  TypeCount("1019", "0");
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack));
}

TEST_F(Step1Page, CountSpinStepsTheField) {
  QAbstractSpinBox* spin = Find<QAbstractSpinBox>("1030");
  QTest::keyClick(spin, Qt::Key_Up);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(Find<QLineEdit>("1020")->text(), "2");
  EXPECT_EQ(order.Photos[0]->Quantity[2], 2);
}

TEST_F(Step1Page, ApplyToAllSetsTheRowOnEveryPhoto) {
  TypeCount("1018", "3");
  QTest::mouseClick(Find<QPushButton>("1038"), Qt::LeftButton);
  for (const auto& photo : order.Photos) EXPECT_EQ(photo->Quantity[0], 3);
  EXPECT_EQ(Find<QLabel>("1063")->text(), "9");
}

TEST_F(Step1Page, ProductPageSpinWrapsWithElevenProducts) {
  QAbstractSpinBox* spin = Find<QAbstractSpinBox>("1154");
  ASSERT_TRUE(spin->isVisible());
  EXPECT_EQ(Find<QLabel>("1155")->text(), "1 of 2");
  QTest::keyClick(spin, Qt::Key_Right);
  EXPECT_EQ(Find<QLabel>("1155")->text(), "2 of 2");
  EXPECT_EQ(Find<QPushButton>("2000")->text(), "Product 10");
  EXPECT_FALSE(Find<QPushButton>("2001")->isVisible());
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(Find<QLabel>("1155")->text(), "1 of 2");
  EXPECT_TRUE(Find<QPushButton>("2009")->isVisible());
  QTest::keyClick(spin, Qt::Key_Left);
  EXPECT_EQ(Find<QLabel>("1155")->text(), "2 of 2");
}

TEST_F(Step1Page, ZoomButtonsCropAndAskAboutBorders) {
  TypeCount("1018", "1");
  QTest::mouseClick(Find<QToolButton>("1065"), Qt::LeftButton);
  EXPECT_EQ(order.Photos[0]->Zoom[0], 1100);
  ui.answers.push_back(IDYES);
  // 1,100 × 0.9 = 990 would show borders: asked, and Yes fits the photo at full size.
  QTest::mouseClick(Find<QToolButton>("1066"), Qt::LeftButton);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"If you Zoom out more, you will see borders.  Continue?"}));
  EXPECT_EQ(order.Photos[0]->Zoom[0], 1000);
  EXPECT_EQ(order.Photos[0]->CropMode[0], 0);
  QTest::mouseClick(Find<QToolButton>("1066"), Qt::LeftButton);
  EXPECT_EQ(order.Photos[0]->Zoom[0], 900);
  EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(Step1Page, PreviewPaintsThePhotoInsideTheBlueOutline) {
  QWidget* area = Find<QWidget>("1002");
  const CPreviewRect frame = page->Presenter().PaintedFrameRect();
  ASSERT_FALSE(frame.IsEmpty());
  const QImage shot = area->grab().toImage();
  // In device pixels, so the check holds on a scaled screen too.
  const double r = shot.devicePixelRatio();
  auto at = [&](int x, int y) { return shot.pixelColor(int(x * r), int(y * r)); };
  EXPECT_EQ(at(frame.left + 1, frame.top + frame.height / 2), QColor(0, 0, 255));
  const QColor middle = at(frame.left + frame.width / 2, frame.top + frame.height / 2);
  EXPECT_GT(middle.red(), 170);
  EXPECT_LT(middle.blue(), 80);
  // Outside the frame and its shadow the area is white.
  EXPECT_EQ(at(frame.left + frame.width / 2, frame.top - 3), QColor(Qt::white));
  // A picture of the whole page for the documentation, when a folder is named for it.
  if (const char* folder = std::getenv("LUMORA_SCREENSHOT_DIR"))
    page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/step1-page.png"));
}

TEST_F(Step1Page, DraggingInsideTheFramePans) {
  TypeCount("1018", "1");
  order.Photos[0]->Zoom[0] = 2000;
  page->Presenter().PreviewResized();
  QWidget* area = Find<QWidget>("1002");
  const CPreviewRect f = page->Presenter().PaintedFrameRect();
  const QPoint from(f.left + f.width / 2, f.top + f.height / 2);
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(area, from + QPoint(-10, 0));
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, from + QPoint(-10, 0));
  // Dragged left: the picture follows the pointer, the crop window moves right.
  EXPECT_GT(order.Photos[0]->PanX[0], 0);
  // The arrow keys pan too: up moves the picture up, the crop window down.
  const float panY = order.Photos[0]->PanY[0];
  area->setFocus();
  QTest::keyClick(area, Qt::Key_Up);
  EXPECT_GT(order.Photos[0]->PanY[0], panY);
}

}  // namespace
