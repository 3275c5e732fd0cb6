// The photos-and-quantities page: counts, totals, product pages, framing edits and photo navigation.
#include "pages/Step1Presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/FormRules.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "pages/PagePresenter.h"
#include "platform/LocaleMoney.h"
#include "platform/UserInterface.h"
#include "print/Framing.h"

namespace {

// Shown by MayFrame when a framing edit is tried on a product the photo has no count for, and only
// while WarnOnNoProductSelect is nonzero.
constexpr const char* kNoProduct = "You must specify a quantity > 0 for at least one product before editing";
// Asked by ZoomOut when a zoom below 1000 is reached while the slot's crop mode is nonzero.
constexpr const char* kBordersQuestion = "If you Zoom out more, you will see borders.  Continue?";
// Asked by GroupChosen only when the order already holds copies.
constexpr const char* kGroupQuestion =
    "Current copy count selections will be lost if you change the group.  Change it?";
constexpr const char* kBackQuestion =
    "If you go back, all photos will be removed from the list. Are you sure?";
constexpr const char* kPageLabel = "Product Page:";
constexpr const char* kNotRecommended = "Not recommended";
// The product-page spin's range; the page number itself wraps in the presenter.
constexpr int kPageSpinMinimum = 0;
// The spin only sends steps; StepProductPage does the wrapping, so these bounds never limit the
// page number.
constexpr int kPageSpinMaximum = 9;

// Callers pass a 1-based index, so photo 2 of 12 (m_photo 2) shows "3 of 12".
std::string Position(int index, int count) {
  char text[32];
  std::snprintf(text, sizeof text, "%d of %d", index, count);
  return text;
}

// Product names come from the store's business rules; the tool tip is rich text.
std::string EscapeRichText(const std::string& text) {
  // Each character is copied or replaced by its entity, so "A&B <x>" becomes "A&amp;B &lt;x&gt;".
  std::string out;
  for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return out;
}

// An empty DisplayName falls back to the product's Name, in rows, tool tips and the "View on:"
// list alike.
const std::string& ShownName(const CProduct& product) {
  return product.DisplayName.empty() ? product.Name : product.DisplayName;
}

}  // namespace

CStep1Presenter::CStep1Presenter(CWizardContext& context, CSheetRequests& sheet, CPhotoPicker& picker,
                                 CStep1View& view)
    : CPagePresenter(context, sheet), m_picker(picker), m_view(view) {}

// Null while no photo is current (m_photo -1), and also when m_photo has fallen outside a list
// that shrank.
CPhoto* CStep1Presenter::Photo() const {
  const auto& photos = m_context.Order.Photos;
  if (m_photo < 0 || m_photo >= static_cast<int>(photos.size())) return nullptr;
  return photos[m_photo].get();
}

// Bounded by ProductCount, not by the catalog's size, so products past CPhoto::kSlots are never
// shown or counted.
const CProduct* CStep1Presenter::Product(int index) const {
  if (index < 0 || index >= ProductCount()) return nullptr;
  return m_context.Catalog.Products[index].get();
}

// Capped at CPhoto::kSlots because a product index is used directly as the slot index into a
// photo's per-product arrays.
int CStep1Presenter::ProductCount() const {
  return std::min(static_cast<int>(m_context.Catalog.Products.size()), CPhoto::kSlots);
}

// Any answer other than IDYES, a closed box included, counts as No.
bool CStep1Presenter::Ask(const std::string& question) {
  return m_context.Ui.MessageBox(question, kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Question) == IDYES;
}

void CStep1Presenter::Refuse(const std::string& text) {
  m_context.Ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Warning);
}

// ---- page protocol ----

void CStep1Presenter::OnInitialise() {
  // A group is selected and the visible products rebuilt only when DefaultProductGroup gives a
  // group above 0; otherwise m_group stays 0.
  m_view.SetGroupChoices(ProductGroupChoices(m_context.Catalog));
  const int group = DefaultProductGroup(m_context.Catalog);
  if (group > 0) {
    m_group = group;
    m_view.SelectGroup(group);
    RebuildVisibleProducts(m_context.Catalog, group);
  }
  // An empty locale symbol falls back to "$".
  const std::string symbol = GetLocaleCurrencySymbol();
  m_view.SetSubtotalLabel("Subtotal:       " + (symbol.empty() ? std::string("$") : symbol));
}

// Every activation starts afresh: first photo, product page 0, product 0 previewed, no drag. Next
// is withheld here and offered again by UpdateTotals once the order holds copies.
bool CStep1Presenter::OnActivate() {
  m_active = true;
  m_photo = m_context.Order.Photos.empty() ? -1 : 0;
  m_page = 0;
  m_preview = 0;
  m_panning = false;
  RefreshPhotoChoices();
  RefreshProductChoices();
  UpdatePageControls();
  FillRows();
  LoadCounts();
  m_sheet.ShowButton(ENavButton::Back, true);
  m_sheet.SetWizardButtons(kWizardBack);
  // The Page source keeps m_preview (just reset to 0) instead of seeking the photo's first ordered
  // product.
  if (m_photo >= 0) {
    ShowPhoto(0, ENavSource::Page);
  } else {
    // Without photos ComputeFrame leaves the frame empty, so the preview paints nothing and no pan
    // can start.
    m_view.SetPhotoPosition("");
    ComputeFrame();
    m_view.RepaintPreview();
    UpdateTotals();
    EnableNavigation();
  }
  return true;
}

// The counts read are thrown away: each valid keystroke was already stored by CountEdited, so only
// the check matters here.
bool CStep1Presenter::OnDeactivate() {
  if (m_view.IsEditorOpen()) m_view.CloseEditor();
  std::array<int, kRows> counts{};
  if (!ReadFieldsBack(counts)) return false;
  Leave();
  return true;
}

void CStep1Presenter::OnAbandon() {
  if (m_view.IsEditorOpen()) m_view.CloseEditor();
  // The fields show what the order holds again: a text that would be refused is dropped unasked.
  LoadCounts();
  Leave();
}

// Shared by OnDeactivate and OnAbandon, so both end a drag and both make later handler calls do
// nothing.
void CStep1Presenter::Leave() {
  if (m_panning) {
    m_panning = false;
    m_view.EndDrag();
  }
  // From here on the page's controls and the editor's late messages change nothing.
  m_active = false;
}

CPageMove CStep1Presenter::OnBack() { return Ask(kBackQuestion) ? CPageMove::Back() : CPageMove::StayHere(); }

// ---- counts and totals ----

bool CStep1Presenter::ReadFieldsBack(std::array<int, kRows>& counts) {
  // Rows past the last product read as 0 and are not checked. The first refused row ends the loop,
  // so rows after it are left unread.
  for (int row = 0; row < kRows; ++row) {
    counts[row] = 0;
    if (!Product(m_page * kRows + row)) continue;
    std::string refusal;
    if (ParseCount(m_view.CountText(row), counts[row], refusal)) continue;
    // Field, order and subtotal agree on the count put back while the refusal is on the screen.
    const std::string settled = std::to_string(m_settled[row]);
    if (m_view.CountText(row) != settled) m_view.SetCountText(row, settled);
    // The order is put back too, so the subtotal computed next matches the field.
    if (CPhoto* photo = Photo()) photo->Quantity[m_page * kRows + row] = m_settled[row];
    UpdateTotals();
    Refuse(refusal);
    m_view.FocusCount(row);
    return false;
  }
  return true;
}

// A row whose product index is past ProductCount is hidden; with 23 products, page 2 shows rows 0
// to 2 and hides rows 3 to 9.
void CStep1Presenter::FillRows() {
  for (int row = 0; row < kRows; ++row) {
    const CProduct* product = Product(m_page * kRows + row);
    if (!product) {
      m_view.HideRow(row);
      continue;
    }
    CStep1Row content;
    content.Name = ShownName(*product);
    content.Price = FormatPrice(product->iUnitPricePennies, false, true);
    content.ToolTip =
        "<b>" + EscapeRichText(ShownName(*product)) + "</b><br>" + EscapeRichText(product->Description);
    content.CountMinimum = kMinCount;
    content.CountMaximum = kMaxCount;
    m_view.ShowRow(row, content);
  }
}

// Also resets every row's settled count to the order's value, so a refusal after a refresh puts
// back what the order holds. Without a photo every field shows 0.
void CStep1Presenter::LoadCounts() {
  const CPhoto* photo = Photo();
  for (int row = 0; row < kRows; ++row) {
    const int index = m_page * kRows + row;
    m_settled[row] = 0;
    if (!Product(index)) continue;
    m_settled[row] = photo ? photo->Quantity[index] : 0;
    const std::string text = std::to_string(m_settled[row]);
    // Only a field whose text differs is written, so a refresh raises no edit of its own.
    if (m_view.CountText(row) != text) m_view.SetCountText(row, text);
  }
}

// Recomputes the totals from the whole order, so counts on other photos and pages count towards
// the prints and towards Next.
void CStep1Presenter::UpdateTotals() {
  ComputeSubtotal(m_context.Catalog, m_context.Order);
  const COrderTotals& totals = m_context.Order.Totals;
  m_view.SetTotals(std::to_string(totals.Copies), FormatPrice(totals.Subtotal, false, false));
  m_sheet.SetWizardButtons(totals.Copies > 0 ? kWizardBack | kWizardNext : kWizardBack);
}

// -1 before activation and after Leave, which is how the handlers below ignore controls while the
// page is not current.
int CStep1Presenter::RowProduct(int row) const {
  if (!m_active || row < 0 || row >= kRows || !Product(m_page * kRows + row)) return -1;
  return m_page * kRows + row;
}

// ReadFieldsBack checks every row of the page, not only the edited one; a refusal anywhere leaves
// this row's count unstored.
void CStep1Presenter::CountEdited(int row) {
  const CSheetBusy busy(m_sheet);
  const int index = RowProduct(row);
  std::array<int, kRows> counts{};
  if (index < 0 || !ReadFieldsBack(counts)) return;
  if (CPhoto* photo = Photo()) photo->Quantity[index] = counts[row];
  UpdateTotals();
  // The product just counted becomes the previewed one.
  PreviewProduct(index);
}

// Unparsable text counts as 0. From "5" with steps -10 the clamp gives 0; from "999" with +1 it
// gives 999 again, equal to value, so nothing is written.
void CStep1Presenter::CountSpun(int row, int steps) {
  const CSheetBusy busy(m_sheet);
  if (RowProduct(row) < 0) return;
  int value = 0;
  std::string refusal;
  if (!ParseCount(m_view.CountText(row), value, refusal)) value = 0;
  const int spun = std::clamp(value + steps, kMinCount, kMaxCount);
  if (spun == value) return;
  m_view.SetCountText(row, std::to_string(spun));
  // CountFinished follows because a spin press completes its edit: the spun count becomes the one
  // a later refusal puts back.
  CountEdited(row);
  CountFinished(row);
}

// Takes the count from the order, not the field, so a refused text never becomes the settled
// count.
void CStep1Presenter::CountFinished(int row) {
  const int index = RowProduct(row);
  const CPhoto* photo = Photo();
  if (index < 0 || !photo) return;
  m_settled[row] = photo->Quantity[index];
}

// The row's fields are validated first; a refusal stops the copy to the other photos.
void CStep1Presenter::ApplyToAll(int row) {
  const CSheetBusy busy(m_sheet);
  const int index = RowProduct(row);
  std::array<int, kRows> counts{};
  if (index < 0 || !ReadFieldsBack(counts)) return;
  // A grey photo keeps its own counts; they can still be typed on it.
  for (const auto& photo : m_context.Order.Photos) {
    if (photo->Grey == 0) photo->Quantity[index] = counts[row];
  }
  // Reloading the fields also settles each row to the stored counts.
  LoadCounts();
  UpdateTotals();
}

// ---- product pages and the previewed product ----

void CStep1Presenter::RefreshProductChoices() {
  std::vector<std::string> names;
  for (int i = 0; i < ProductCount(); ++i) names.push_back(ShownName(*Product(i)));
  m_view.SetProductChoices(names);
}

// With fewer than two product pages the controls are hidden and the position text emptied;
// otherwise it shows the 1-based page, "1 of 3" for page 0.
void CStep1Presenter::UpdatePageControls() {
  m_pages = m_context.Catalog.ComputeProductPages();
  if (m_pages < 2) {
    m_view.SetPageTexts(kPageLabel, "");
    m_view.ShowPageControls(false, kPageSpinMinimum, kPageSpinMaximum);
    return;
  }
  m_view.ShowPageControls(true, kPageSpinMinimum, kPageSpinMaximum);
  m_view.SetPageTexts(kPageLabel, Position(m_page + 1, m_pages));
}

// Asking for the page already in view does nothing, so fields are not rewritten.
void CStep1Presenter::SetPage(int page) {
  if (page == m_page) return;
  m_page = page;
  UpdatePageControls();
  FillRows();
  LoadCounts();
  UpdateTotals();
}

// With 3 pages, -1 from page 0 gives page 2 and +1 from page 2 gives page 0.
void CStep1Presenter::StepProductPage(int steps) {
  int page = m_page + steps;
  if (page < 0) page = m_pages - 1;
  if (page >= m_pages) page = 0;
  SetPage(page);
}

void CStep1Presenter::ProductNameClicked(int row) { PreviewProduct(m_page * kRows + row); }

// Switches to the product page holding index: with 10 rows, product 23 lies on page 2. Nothing
// happens without a photo or for an index past ProductCount.
void CStep1Presenter::PreviewProduct(int index) {
  if (!Photo() || !Product(index)) return;
  if (index / kRows != m_page) SetPage(index / kRows);
  m_preview = index;
  m_view.SelectProductChoice(index);
  ComputeFrame();
  m_view.RepaintPreview();
  CheckQuality();
  EnableNavigation();
}

// The frame is emptied first, so every early return below leaves nothing to paint or pan.
void CStep1Presenter::ComputeFrame() {
  m_frame = CPreviewRect{};
  const CPhoto* photo = Photo();
  const CProduct* product = Product(m_preview);
  if (!photo || !product) return;
  int areaWidth = 0, areaHeight = 0;
  m_view.PreviewAreaSize(areaWidth, areaHeight);
  const CPreviewRect square = PreviewSquare(areaWidth, areaHeight);
  if (square.IsEmpty()) return;
  m_cache.Cover(square.Width, square.Height);
  int width = 0, height = 0;
  std::string why;
  // A photo that cannot be decoded still shows the print's outline, empty, the way round a
  // landscape photo would print.
  if (!m_cache.PhotoSize(*photo, width, height, why)) width = height = 1;
  // The photo's Turn flag is passed as a bool; any nonzero value counts as turned.
  m_frame = PreviewFrame(square, width, height, product->iMediaWidthInches1000,
                         product->iMediaHeightInches1000, photo->Turn != 0, photo->Rotation);
}

// With no photo the quality counts as good and the warning is hidden with empty text.
void CStep1Presenter::CheckQuality() {
  const CPhoto* photo = Photo();
  m_qualityGood = !photo || PreviewQualityGood(m_cache, *photo, m_preview, Product(m_preview));
  m_view.ShowQualityWarning(!m_qualityGood, m_qualityGood ? "" : kNotRecommended);
}

void CStep1Presenter::PreviewResized() {
  ComputeFrame();
  m_view.RepaintPreview();
}

CPreviewRect CStep1Presenter::PaintedFrameRect() const {
  const CPhoto* photo = Photo();
  return photo ? PaintedFrame(m_frame, photo->Rotation) : CPreviewRect{};
}

// The scale is clamped to 1 to 4: a 300 by 200 frame at 1.5 renders 450 by 300, at 8 it renders
// 1200 by 800. Each side is at least 1 pixel.
bool CStep1Presenter::RenderFrame(CRaster& out, double scale, std::string& why) {
  why.clear();
  const CPhoto* photo = Photo();
  const CProduct* product = Product(m_preview);
  const CPreviewRect painted = PaintedFrameRect();
  if (!photo || !product || painted.IsEmpty()) return false;
  const int width = std::max(1, static_cast<int>(std::lround(painted.Width * std::clamp(scale, 1.0, 4.0))));
  const int height = std::max(1, static_cast<int>(std::lround(painted.Height * std::clamp(scale, 1.0, 4.0))));
  m_cache.Cover(width, height);
  return RenderPreview(m_cache, *photo, m_preview, *product, m_context.Sepia, width, height, out, why);
}

// ---- framing edits ----

bool CStep1Presenter::MayFrame() {
  CPhoto* photo = Photo();
  if (!photo || !Product(m_preview) || photo->Grey != 0) return false;
  if (photo->Quantity[m_preview] >= 1) return true;
  if (m_context.WarnOnNoProductSelect != 0) {
    if (m_panning) {
      m_panning = false;
      m_view.EndDrag();
    }
    Refuse(kNoProduct);
  }
  return false;
}

void CStep1Presenter::Reframed(int slot) {
  if (CPhoto* photo = Photo()) photo->Crop[slot] = CFRect{};
}

// Zoom grows by 10 %, 1000 to 1100. A crop mode of -1 first takes the product's default sizing; a
// nonzero mode keeps zoom at 1000 or more, mode 0 allows down to kMinZoom.
void CStep1Presenter::ZoomIn() {
  const CSheetBusy busy(m_sheet);
  if (!MayFrame()) return;
  CPhoto& photo = *Photo();
  const int slot = m_preview;
  if (photo.CropMode[slot] == -1) photo.CropMode[slot] = Product(slot)->iDefSizing;
  const int lowest = photo.CropMode[slot] != 0 ? 1000 : kMinZoom;
  photo.Zoom[slot] = std::clamp(static_cast<int>(std::lround(photo.Zoom[slot] * 1.1)), lowest, kMaxZoom);
  Reframed(slot);
  PreviewProduct(slot);
}

void CStep1Presenter::ZoomOut() {
  // The borders question lets other events through: the sheet holds every move (a "return to
  // start" empties the photo list) until the photo below has its new zoom.
  const CSheetBusy busy(m_sheet);
  if (!MayFrame()) return;
  CPhoto& photo = *Photo();
  const int slot = m_preview;
  if (photo.CropMode[slot] == -1) photo.CropMode[slot] = Product(slot)->iDefSizing;
  // Zoom shrinks by 10 %, 1000 to 900. Yes switches the slot to mode 0 at 1000; No holds it at
  // 1000 and keeps the mode.
  int zoom = static_cast<int>(std::lround(photo.Zoom[slot] * 0.9));
  if (zoom < 1000 && photo.CropMode[slot] != 0) {
    // Filling the print cannot show less than the whole frame; going on means fitting with borders.
    if (Ask(kBordersQuestion)) {
      zoom = 1000;
      photo.CropMode[slot] = 0;
    } else {
      zoom = std::clamp(zoom, 1000, kMaxZoom);
    }
  }
  // The floor applies in every mode: 105 times 0.9 rounds to 95, stored as 100.
  photo.Zoom[slot] = std::max(zoom, kMinZoom);
  Reframed(slot);
  PreviewProduct(slot);
}

// Turn toggles between 0 and 1; any other nonzero value becomes 0.
void CStep1Presenter::FlipCropBox() {
  const CSheetBusy busy(m_sheet);
  if (!MayFrame()) return;
  CPhoto& photo = *Photo();
  photo.Turn = photo.Turn != 0 ? 0 : 1;
  // The turn frames every product of the photo anew.
  for (CFRect& crop : photo.Crop) crop = CFRect{};
  PreviewProduct(m_preview);
}

// Rotation needs no count for the previewed product, only a non-grey photo. The fields are read
// back first, but the rotation goes ahead even when a count is refused and put back.
void CStep1Presenter::Rotate(int degrees) {
  const CSheetBusy busy(m_sheet);
  CPhoto* photo = Photo();
  if (!photo || photo->Grey != 0) return;
  std::array<int, kRows> counts{};
  ReadFieldsBack(counts);
  // Steps of 90 wrap into 0 to 270: 0 turned by -90 gives (-1 % 4 + 4) % 4 = 3, so 270; 270 turned
  // by +90 gives 0.
  photo->Rotation = (((photo->Rotation / 90 + degrees / 90) % 4 + 4) % 4) * 90;
  ComputeFrame();
  m_view.RepaintPreview();
  // An open editor is reloaded with the rotated photo; a closed one stays closed.
  if (m_view.IsEditorOpen()) m_view.OpenEditor(*photo, true);
}

void CStep1Presenter::RotateCounterClockwise() { Rotate(-90); }
void CStep1Presenter::RotateClockwise() { Rotate(90); }

namespace {
// The right and bottom edges are outside, and an empty rectangle contains no point.
bool Inside(const CPreviewRect& r, int x, int y) {
  return !r.IsEmpty() && x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height;
}
}  // namespace

// Only records the start point; whether the photo may be framed is checked on the first move.
bool CStep1Presenter::BeginPan(int x, int y) {
  if (!Photo() || !Product(m_preview) || !Inside(PaintedFrameRect(), x, y)) return false;
  m_panning = true;
  m_panX = x;
  m_panY = y;
  return true;
}

void CStep1Presenter::EndPan() { m_panning = false; }

// Leaving the painted frame ends the drag without moving the photo.
void CStep1Presenter::PanTo(int x, int y) {
  if (!m_panning) return;
  const CSheetBusy busy(m_sheet);
  if (!Inside(PaintedFrameRect(), x, y)) {
    m_panning = false;
    m_view.EndDrag();
    return;
  }
  if (!MayFrame()) return;
  CPhoto& photo = *Photo();
  const CProduct& product = *Product(m_preview);
  const int slot = m_preview;
  // Previous minus current: moving the mouse 5 pixels right gives dx -5.
  const int dx = m_panX - x, dy = m_panY - y;
  m_panX = x;
  m_panY = y;
  int width = 0, height = 0;
  std::string why;
  // A photo that cannot be decoded uses up the movement without panning.
  if (!m_cache.PhotoSize(photo, width, height, why)) return;
  // Turned by the rotation, in frame units, stored clamped so a drag past the edge leaves no pan
  // that must be undone first; the slot's crop is dropped to be framed afresh.
  PanPreview(photo, slot, product, m_frame, width, height, dx, dy);
  ComputeFrame();
  m_view.RepaintPreview();
}

// ---- photos ----

void CStep1Presenter::RefreshPhotoChoices() {
  std::vector<std::string> names;
  for (const auto& photo : m_context.Order.Photos) names.push_back(photo->FileName);
  m_view.SetPhotoChoices(names);
  if (m_photo >= 0) {
    m_view.SelectPhoto(m_photo);
    m_view.SetPhotoPosition(Position(m_photo + 1, static_cast<int>(names.size())));
  }
}

// With 3 photos and the last one current this enables first and previous but not next and last;
// without products every photo button is off.
void CStep1Presenter::EnableNavigation() {
  const int count = static_cast<int>(m_context.Order.Photos.size());
  const bool products = ProductCount() > 0;
  m_view.EnablePhotoButtons(products && m_photo > 0, products && m_photo >= 0 && m_photo < count - 1);
}

// The index is clamped, so Previous on the first photo shows it again; with no photos nothing
// changes.
void CStep1Presenter::ShowPhoto(int index, ENavSource source) {
  const auto& photos = m_context.Order.Photos;
  const int count = static_cast<int>(photos.size());
  if (count == 0) return;
  m_photo = std::clamp(index, 0, count - 1);
  m_view.SelectPhoto(m_photo);
  std::vector<const CPhoto*> list;
  for (const auto& photo : photos) list.push_back(photo.get());
  m_cache.KeepWindow(list, m_photo);
  // The neighbours decode meanwhile, so the next step through the photos finds them ready.
  m_cache.Prefetch(list, m_photo);
  m_view.SetPhotoPosition(Position(m_photo + 1, count));
  LoadCounts();
  const CPhoto& photo = *photos[m_photo];
  // Page keeps the product already previewed; every other source picks one below.
  int shown = m_preview;
  if (source != ENavSource::Page) {
    // The first product the photo is ordered on, else the first of the page in view.
    shown = m_page * kRows;
    for (int i = 0; i < ProductCount(); ++i) {
      if (photo.Quantity[i] > 0) {
        shown = i;
        break;
      }
    }
  }
  // When no product sits at shown, the frame is computed (empty) and the quality check still runs,
  // so an old warning does not stay up.
  if (Product(shown)) {
    PreviewProduct(shown);
  } else {
    ComputeFrame();
    m_view.RepaintPreview();
    CheckQuality();
  }
  UpdateTotals();
  EnableNavigation();
  // A button press reloads only an editor already open; an editor message always reloads it; the
  // selector and page activation never open it.
  if ((source == ENavSource::Button && m_view.IsEditorOpen()) || source == ENavSource::Editor)
    m_view.OpenEditor(*photos[m_photo], true);
}

void CStep1Presenter::ShowFirstPhoto() { ShowPhoto(0, ENavSource::Button); }
void CStep1Presenter::ShowPreviousPhoto() { ShowPhoto(m_photo - 1, ENavSource::Button); }
void CStep1Presenter::ShowNextPhoto() { ShowPhoto(m_photo + 1, ENavSource::Button); }
void CStep1Presenter::ShowLastPhoto() {
  ShowPhoto(static_cast<int>(m_context.Order.Photos.size()) - 1, ENavSource::Button);
}
void CStep1Presenter::PhotoChosen(int index) { ShowPhoto(index, ENavSource::Selector); }

// The first new photo, at index before, becomes current; when nothing was added the current photo
// stays.
void CStep1Presenter::AddPhotos() {
  const CSheetBusy busy(m_sheet);
  const int before = static_cast<int>(m_context.Order.Photos.size());
  RunAddPhotos(m_context, m_picker);
  RefreshPhotoChoices();
  EnableNavigation();
  if (static_cast<int>(m_context.Order.Photos.size()) > before) ShowPhoto(before, ENavSource::Selector);
}

// Opens a fresh editor (reload false) for the current photo; nothing happens without one.
void CStep1Presenter::OpenEditor() {
  if (CPhoto* photo = Photo()) m_view.OpenEditor(*photo, false);
}

int CStep1Presenter::EditorMessage(int message) {
  // Queued by the editor: it may arrive after the page was left and its photos emptied.
  if (!m_active) return 0;
  // Previous and next are ignored with a single photo, and ShowPhoto clamps at either end; other
  // message numbers do nothing.
  const bool several = m_context.Order.Photos.size() > 1;
  if (message == 1 && several) ShowPhoto(m_photo - 1, ENavSource::Editor);
  if (message == 2 && several) ShowPhoto(m_photo + 1, ENavSource::Editor);
  if (message == 3) m_view.RepaintPreview();
  return 0;
}

// ---- groups ----

void CStep1Presenter::GroupChosen(int index) {
  const CSheetBusy busy(m_sheet);
  std::array<int, kRows> counts{};
  ReadFieldsBack(counts);
  const bool changed = index != m_group;
  if (changed) {
    ComputeSubtotal(m_context.Catalog, m_context.Order);
    if (m_context.Order.Totals.Copies > 0 && !Ask(kGroupQuestion)) {
      m_view.SelectGroup(m_group);
      return;
    }
  }
  // The same group reported again (a combo reports a click on its current entry too) leaves every
  // slot with its product, so the customer's counts and framing stay; only the view is refreshed.
  if (changed) {
    for (const auto& photo : m_context.Order.Photos) {
      photo->Quantity.fill(0);
      // A slot belongs to whatever product the new list puts there: a framing made for the old
      // product would cut the new one's print to the wrong shape.
      photo->Zoom.fill(1000);
      photo->PanX.fill(0);
      photo->PanY.fill(0);
      photo->Crop.fill(CFRect{});
      photo->CropMode.fill(-1);
    }
    m_group = index;
    RebuildVisibleProducts(m_context.Catalog, index);
  }

  // Both a new group and a repeated one return to product page 0.
  m_page = 0;
  UpdatePageControls();
  FillRows();
  LoadCounts();
  UpdateTotals();
  RefreshProductChoices();
  // The previewed product is kept in the new range: 7 with 4 products becomes 3; with none it
  // becomes 0, Product(0) is null and the frame is left empty.
  m_preview = std::clamp(m_preview, 0, std::max(ProductCount() - 1, 0));
  if (Product(m_preview)) {
    PreviewProduct(m_preview);
  } else {
    ComputeFrame();
    m_view.RepaintPreview();
  }
}
