// The photos-and-quantities page without a window: every rule of the page, told to a small view.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pages/AddPhotos.h"
#include "pages/PagePresenter.h"
#include "pages/PhotoPreview.h"
#include "pages/WizardContext.h"

class CPhoto;
class CProduct;
class CRaster;

// One product row as the page shows it.
struct CStep1Row {
  std::string Name;      // the product's display name
  std::string Price;     // its formatted unit price
  std::string ToolTip;   // "<b>name</b><br>description"
  int CountMinimum = 0;  // the count spin's range
  int CountMaximum = 999;
  bool operator==(const CStep1Row&) const = default;
};

// What the page shows; the Qt page implements it, tests record it. Rows are 0 to 9.
class CStep1View {
 public:
  virtual ~CStep1View() = default;

  // The "Show:" combo with its label: these entries, or both hidden when there are none.
  virtual void SetGroupChoices(const std::vector<std::string>& entries) = 0;
  virtual void SelectGroup(int index) = 0;
  virtual void SetSubtotalLabel(const std::string& text) = 0;
  // The "View on:" combo: the visible products' display names.
  virtual void SetProductChoices(const std::vector<std::string>& names) = 0;
  virtual void SelectProductChoice(int index) = 0;
  // The photo selector: the photos' display names.
  virtual void SetPhotoChoices(const std::vector<std::string>& names) = 0;
  virtual void SelectPhoto(int index) = 0;
  virtual void SetPhotoPosition(const std::string& text) = 0;

  // The product-page label, position text and spin: shown or hidden together.
  virtual void ShowPageControls(bool show, int spinMinimum, int spinMaximum) = 0;
  virtual void SetPageTexts(const std::string& label, const std::string& position) = 0;

  // A row's name, price, count field, count spin and "Apply To All" button.
  virtual void ShowRow(int row, const CStep1Row& content) = 0;
  virtual void HideRow(int row) = 0;
  virtual std::string CountText(int row) const = 0;
  // Rewrites a count field; this must not come back as a typed count.
  virtual void SetCountText(int row, const std::string& text) = 0;
  virtual void FocusCount(int row) = 0;

  virtual void SetTotals(const std::string& prints, const std::string& subtotal) = 0;
  virtual void EnablePhotoButtons(bool firstAndPrevious, bool nextAndLast) = 0;
  // The print-quality warning: icon and text shown, or hidden with the text emptied.
  virtual void ShowQualityWarning(bool show, const std::string& text) = 0;

  // The preview area's size in pixels, and a request to paint it again from the presenter.
  virtual void PreviewAreaSize(int& width, int& height) const = 0;
  virtual void RepaintPreview() = 0;
  // Ends a pan drag the view holds (mouse capture and hand cursor).
  virtual void EndDrag() = 0;

  // The photo editor: whether it is open; open it for a photo (or load another photo into the
  // open editor when reload is set); close it.
  virtual bool IsEditorOpen() const = 0;
  virtual void OpenEditor(CPhoto& photo, bool reload) = 0;
  virtual void CloseEditor() = 0;
};

class CStep1Presenter : public CPagePresenter {
 public:
  static constexpr int kRows = 10;
  static constexpr int kMinZoom = 100;
  static constexpr int kMaxZoom = 10000;

  CStep1Presenter(CWizardContext& context, CSheetRequests& sheet, CPhotoPicker& picker, CStep1View& view);

  void OnInitialise() override;
  bool OnActivate() override;
  // Closes the editor and reads the counts back: an invalid count keeps the page.
  bool OnDeactivate() override;
  // Closes the editor and drops any count text that would be refused, without a message.
  void OnAbandon() override;
  // Asks whether the photos may be given up; Yes goes back.
  CPageMove OnBack() override;

  // The controls' handlers below hold the sheet busy while they run, so that a move asked for
  // during one of their questions (the window system lets events through) waits until the handler
  // is done with the photo it works on.

  // A count field typed in or spun (ignored while the page is not current). Each valid keystroke
  // is stored at once. A refused text puts the field back to the count it held before the customer
  // began typing in it, and the order and the subtotal with it, before the refusal is shown: the
  // order never keeps a number on the way to the refused one ("100" of "1000").
  void CountEdited(int row);
  // The customer is done with a count field (it lost the focus, or Enter): its count becomes the
  // one a later refusal puts back.
  void CountFinished(int row);
  // The count spin of a row pressed: steps the field's number by steps within 0 to 999.
  void CountSpun(int row, int steps);
  void ApplyToAll(int row);
  // The product-page spin: +1 for its right arrow, -1 for its left; wraps around.
  void StepProductPage(int steps);
  // "View on:" chose a product, or a product name was clicked (row of the current page).
  void PreviewProduct(int index);
  void ProductNameClicked(int row);

  void ZoomIn();   // "Crop"
  void ZoomOut();  // "Show more"
  void RotateCounterClockwise();
  void RotateClockwise();
  void FlipCropBox();

  // A pan drag in preview pixels: true when the press starts one (inside the painted frame).
  bool BeginPan(int x, int y);
  void PanTo(int x, int y);
  void EndPan();
  bool IsPanning() const { return m_panning; }

  void ShowFirstPhoto();
  void ShowPreviousPhoto();
  void ShowNextPhoto();
  void ShowLastPhoto();
  void PhotoChosen(int index);  // the photo selector
  void AddPhotos();
  void GroupChosen(int index);  // the "Show:" combo
  // The editor button or a double-click inside the frame.
  void OpenEditor();
  // A message of the photo editor: 1 previous photo, 2 next photo, 3 repaint (ignored while the
  // page is not current). Returns 0.
  int EditorMessage(int message);
  // The preview area changed size.
  void PreviewResized();

  // What the view paints: the painted frame (empty when nothing is shown) and the photo rendered
  // into it as it will print, at scale device pixels per preview pixel (a screen at 200 % asks
  // for 2). false when there is nothing to show or the photo cannot be decoded; why then says,
  // in the customer's words, what is wrong with the photo's file (empty when nothing is shown).
  CPreviewRect PaintedFrameRect() const;
  bool RenderFrame(CRaster& out, double scale, std::string& why);

  int CurrentPhoto() const { return m_photo; }
  int ProductPage() const { return m_page; }
  int ProductPages() const { return m_pages; }
  int PreviewedProduct() const { return m_preview; }
  int Group() const { return m_group; }
  bool QualityGood() const { return m_qualityGood; }
  CPreviewCache& Cache() { return m_cache; }

 private:
  enum class ENavSource { Button, Selector, Editor, Page };

  CPhoto* Photo() const;
  const CProduct* Product(int index) const;
  int ProductCount() const;
  // The product index of a row of the page in view; -1 before activation or for an empty row.
  int RowProduct(int row) const;
  // Reads every count of the page; on a refused one, puts that row back (see CountEdited), tells
  // the customer and focuses it.
  bool ReadFieldsBack(std::array<int, kRows>& counts);
  // The page stops being current: a drag ends, and controls and editor messages are ignored.
  void Leave();
  void FillRows();
  void LoadCounts();
  void UpdateTotals();
  void UpdatePageControls();
  void SetPage(int page);
  void ComputeFrame();
  void CheckQuality();
  void EnableNavigation();
  void ShowPhoto(int index, ENavSource source);
  void RefreshPhotoChoices();
  void RefreshProductChoices();
  // Whether zoom, pan or flip may change the current photo for the previewed product: not for a
  // grey photo, and not without a count for that product (then the customer may be told).
  bool MayFrame();
  // The slot's framing changed: its stored crop is dropped so the preview, the quality check and
  // the print file all frame it afresh.
  void Reframed(int slot);
  void Rotate(int degrees);
  bool Ask(const std::string& question);
  void Refuse(const std::string& text);

  CPhotoPicker& m_picker;
  CStep1View& m_view;
  CPreviewCache m_cache;

  bool m_active = false;
  int m_photo = -1;  // -1: no photo
  int m_page = 0;
  int m_pages = 1;
  int m_preview = 0;
  int m_group = 0;
  bool m_qualityGood = true;
  CPreviewRect m_frame;  // as PreviewFrame computes it: width and height not yet exchanged
  bool m_panning = false;
  int m_panX = 0, m_panY = 0;  // the last point of the drag
  // Per row, the count the field held before the customer began typing in it.
  std::array<int, kRows> m_settled{};
};
