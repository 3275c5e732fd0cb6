// The Step 1 page's window driven through its controls' ids.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "tests/pages/Step1Fixture.h"
#include "tests/pages/WizardTestBed.h"
#include "tests/wizard/PageWindow.h"
#include "wizard/TrayHelperPage2.h"

namespace {

// The page in a window of its own over the order, catalog and stores of the test.
class Step1Window : public ::testing::Test, protected CStep1Order {
 protected:
  CQueuePicker m_picker;  // cancels once its queue is empty
  std::unique_ptr<CTrayHelperPage2> m_page;

  void Open() {
    m_page = std::make_unique<CTrayHelperPage2>(Context, Sheet, m_picker);
    ShowPageWindow(*m_page, m_page->Protocol(), 1000, 700);
  }

  template <class W>
  W* Find(const char* id) {
    return FindControl<W>(*m_page, id);
  }

  // The count control of a row: the number and its arrows in one.
  QAbstractSpinBox* Count(const char* id) { return Find<QAbstractSpinBox>(id); }
  void TypeCount(const char* id, const char* text) {
    QAbstractSpinBox* count = Count(id);
    count->setFocus();
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, QString::fromLatin1(text));
  }
  void Click(const char* id) { QTest::mouseClick(Find<QAbstractButton>(id), Qt::LeftButton); }
};

class Step1Page : public Step1Window {
 protected:
  // Eleven 6 × 4 inch products and three reddish 300 × 200 photos.
  void SetUp() override {
    AddProducts(11, 50);
    for (int i = 0; i < 3; ++i) AddJpegPhoto(300, 200, CRgbQuad{40, 40, 210, 0});
    Open();
  }
};

TEST_F(Step1Page, FitsTheSheetAt1024By768) {
  // The sheet's banner and navigation buttons take about 150 pixels of the height.
  const QSize least = m_page->minimumSizeHint();
  EXPECT_LE(least.width(), 1000);
  EXPECT_LE(least.height(), 600);
}

TEST_F(Step1Page, TypingAThousandIsRefusedAndPutsBackTheCountBeforeIt) {
  TypeCount("1018", "1000");
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{"Please enter an integer between 0 and 999."}));
  // "100" on the way to "1000" is not a count the customer chose: field, order and totals are
  // back at the count before the typing.
  EXPECT_EQ(Count("1018")->text(), "0");
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 0);
  EXPECT_EQ(Find<QLabel>("1063")->text(), "0");
  EXPECT_EQ(Find<QLabel>("1064")->text(), "0.00");
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack));
  EXPECT_TRUE(Count("1018")->hasFocus());

  // A count left in the field (Tab) is the one put back the next time.
  TypeCount("1018", "5");
  QTest::keyClick(Count("1018"), Qt::Key_Tab);
  TypeCount("1018", "5000");
  EXPECT_EQ(Ui.Messages.size(), 2u);
  EXPECT_EQ(Count("1018")->text(), "5");
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 5);
  EXPECT_EQ(Find<QLabel>("1064")->text(), "2.50");
}

TEST_F(Step1Page, ACountOffersNextAndShowsTheTotals) {
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack));
  TypeCount("1019", "2");
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack | kWizardNext));
  EXPECT_EQ(Find<QLabel>("1063")->text(), "2");
  EXPECT_EQ(Find<QLabel>("1064")->text(), "1.02");
  TypeCount("1019", "0");
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack));
}

TEST_F(Step1Page, TheCountIsOneControlWithItsArrows) {
  QAbstractSpinBox* count = Count("1020");
  EXPECT_EQ(count->accessibleName(), "Copies of Product 2");
  EXPECT_EQ(m_page->findChild<QWidget*>(QStringLiteral("1030")), nullptr) << "no second box beside it";
  count->setFocus();
  QTest::keyClick(count, Qt::Key_Down);
  EXPECT_EQ(count->text(), "0") << "nothing below 0";
  QTest::keyClick(count, Qt::Key_Up);
  QTest::keyClick(count, Qt::Key_Up);
  EXPECT_EQ(count->text(), "2");
  EXPECT_EQ(Order.Photos[0]->Quantity[2], 2);
  QTest::keyClick(count, Qt::Key_PageUp);
  EXPECT_EQ(Order.Photos[0]->Quantity[2], 12);
  QTest::keyClick(count, Qt::Key_Down);
  EXPECT_EQ(count->text(), "11");
  EXPECT_EQ(Find<QLabel>("1063")->text(), "11");
  TypeCount("1020", "999");
  QTest::keyClick(count, Qt::Key_Up);
  EXPECT_EQ(count->text(), "999") << "nothing above 999";
  EXPECT_EQ(Order.Photos[0]->Quantity[2], 999);
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(Step1Page, ApplyToAllSetsTheRowOnEveryPhoto) {
  TypeCount("1018", "3");
  QTest::mouseClick(Find<QPushButton>("1038"), Qt::LeftButton);
  for (const auto& photo : Order.Photos) EXPECT_EQ(photo->Quantity[0], 3);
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
  EXPECT_EQ(Order.Photos[0]->Zoom[0], 1100);
  Ui.Answers.push_back(IDYES);
  // 1,100 × 0.9 = 990 would show borders: asked, and Yes fits the photo at full size.
  QTest::mouseClick(Find<QToolButton>("1066"), Qt::LeftButton);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{"If you Zoom out more, you will see borders.  Continue?"}));
  EXPECT_EQ(Order.Photos[0]->Zoom[0], 1000);
  EXPECT_EQ(Order.Photos[0]->CropMode[0], 0);
  QTest::mouseClick(Find<QToolButton>("1066"), Qt::LeftButton);
  EXPECT_EQ(Order.Photos[0]->Zoom[0], 900);
  EXPECT_EQ(Ui.Messages.size(), 1u);
}

TEST_F(Step1Page, PreviewPaintsThePhotoInsideTheBlueOutline) {
  QWidget* area = Find<QWidget>("1002");
  const CPreviewRect frame = m_page->Presenter().PaintedFrameRect();
  ASSERT_FALSE(frame.IsEmpty());
  const QImage shot = area->grab().toImage();
  // In device pixels, so the check holds on a scaled screen too.
  const double r = shot.devicePixelRatio();
  auto at = [&](int x, int y) { return shot.pixelColor(int(x * r), int(y * r)); };
  EXPECT_EQ(at(frame.Left + 1, frame.Top + frame.Height / 2), QColor(0, 0, 255));
  const QColor middle = at(frame.Left + frame.Width / 2, frame.Top + frame.Height / 2);
  EXPECT_GT(middle.red(), 170);
  EXPECT_LT(middle.blue(), 80);
  // Outside the frame and its shadow the area is white.
  EXPECT_EQ(at(frame.Left + frame.Width / 2, frame.Top - 3), QColor(Qt::white));
  // A picture of the whole page for the documentation, when a folder is named for it.
  if (const char* folder = std::getenv("LUMORA_SCREENSHOT_DIR"))
    m_page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/step1-page.png"));
}

TEST_F(Step1Page, DraggingInsideTheFramePans) {
  TypeCount("1018", "1");
  Order.Photos[0]->Zoom[0] = 2000;
  m_page->Presenter().PreviewResized();
  QWidget* area = Find<QWidget>("1002");
  const CPreviewRect f = m_page->Presenter().PaintedFrameRect();
  const QPoint from(f.Left + f.Width / 2, f.Top + f.Height / 2);
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(area, from + QPoint(-10, 0));
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, from + QPoint(-10, 0));
  // Dragged left: the picture follows the pointer, the crop window moves right.
  EXPECT_GT(Order.Photos[0]->PanX[0], 0);
  // The arrow keys pan too: up moves the picture up, the crop window down.
  const float panY = Order.Photos[0]->PanY[0];
  area->setFocus();
  QTest::keyClick(area, Qt::Key_Up);
  EXPECT_GT(Order.Photos[0]->PanY[0], panY);
}

}  // namespace

// Step 1 with the products, photos and groups each test makes before opening it.
using Step1Edges = Step1Window;

TEST_F(Step1Edges, ApplyToAllWithZeroClearsTheProductOnEveryPhoto) {
  AddProducts(2, 50);
  for (int i = 0; i < 3; ++i) AddJpegPhoto(300, 200).Quantity[1] = 4;
  Order.Photos[0]->Quantity[0] = 1;
  Open();
  TypeCount("1019", "0");
  Click("1039");
  for (const auto& photo : Order.Photos) EXPECT_EQ(photo->Quantity[1], 0);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 1) << "other products keep their counts";
  EXPECT_EQ(Find<QLabel>("1063")->text(), "1");
}

TEST_F(Step1Edges, EditingWithoutAChosenProductIsRefusedOrIgnored) {
  AddProducts(1, 50);
  AddJpegPhoto(300, 200);
  for (int warn : {1, 0}) {
    SCOPED_TRACE(warn);
    Context.WarnOnNoProductSelect = warn;
    Ui.Messages.clear();
    Open();
    for (const char* id : {"1065", "1068"}) Click(id);
    EXPECT_EQ(Order.Photos[0]->Zoom[0], 1000);
    EXPECT_EQ(Order.Photos[0]->Turn, 0);
    if (warn) {
      EXPECT_EQ(Ui.Texts(),
                (std::vector<std::string>(
                    2, "You must specify a quantity > 0 for at least one product before editing")));
    } else {
      EXPECT_TRUE(Ui.Texts().empty());
    }
  }
}

TEST_F(Step1Edges, GroupChangeAsksWhilePrintsAreChosen) {
  AddProducts(3, 50);
  auto group = std::make_unique<CProductGroup>();
  group->Name = "Glossy";
  group->Products = {"p1"};
  Catalog.Groups.push_back(std::move(group));
  Catalog.TakeSnapshot();
  AddJpegPhoto(300, 200).Quantity[0] = 2;
  Open();
  QComboBox* groups = Find<QComboBox>("1129");
  ASSERT_EQ(groups->count(), 2);

  // No: group, counts and the combo stay as they were.
  Ui.Answers = {IDNO};
  groups->setFocus();
  QTest::keyClick(groups, Qt::Key_Down);
  EXPECT_EQ(Ui.Texts(),
            (std::vector<std::string>{
                "Current copy count selections will be lost if you change the group.  Change it?"}));
  EXPECT_EQ(groups->currentIndex(), 0);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 2);
  EXPECT_EQ(Catalog.Products.size(), 3u);

  // Yes: the counts go and only the group's product is offered.
  Ui.Answers = {IDYES};
  QTest::keyClick(groups, Qt::Key_Down);
  EXPECT_EQ(groups->currentIndex(), 1);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 0);
  ASSERT_EQ(Catalog.Products.size(), 1u);
  EXPECT_EQ(Find<QPushButton>("2000")->text(), "Product 1");
  EXPECT_FALSE(Find<QPushButton>("2001")->isVisible());
}

TEST_F(Step1Edges, AddingPhotosWhileThirdOfFiveShowsTheSixth) {
  AddProducts(1, 50);
  for (int i = 0; i < 5; ++i) AddJpegPhoto(300, 200);
  Open();
  Click("1125");
  Click("1125");
  EXPECT_EQ(Find<QLabel>("1003")->text(), "3 of 5");
  m_picker.Choices.push_back({AddJpegPhoto(200, 300).SourcePath, AddJpegPhoto(200, 300).SourcePath});
  // The two photos made for the dialog are not in the order until it returns them.
  Order.Photos.resize(5);
  Click("1137");
  EXPECT_EQ(Order.Photos.size(), 7u);
  EXPECT_EQ(Find<QLabel>("1003")->text(), "6 of 7");
  EXPECT_EQ(Find<QComboBox>("1340")->currentIndex(), 5);
  EXPECT_TRUE(Find<QToolButton>("1125")->isEnabled());
}

TEST_F(Step1Edges, ADamagedPhotoShowsAnEmptyFrameThatSaysWhy) {
  AddProducts(1, 50);
  const std::string path = AddJpegPhoto(600, 400).SourcePath;
  // Cut the file in the middle of its picture data.
  const std::string bytes = ReadFileBytes(path);
  WriteFileBytes(path, bytes.substr(0, bytes.size() / 2));
  Open();
  QWidget* preview = Find<QWidget>("1002");
  preview->grab();  // paints it
  EXPECT_FALSE(preview->accessibleDescription().isEmpty());
  EXPECT_TRUE(preview->accessibleDescription().contains("damaged"))
      << preview->accessibleDescription().toStdString();
}
