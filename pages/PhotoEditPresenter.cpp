// The photo editor's rules: geometry, zoom, red-eye circles, bar commands, undo and redo, display copy.
#include "pages/PhotoEditPresenter.h"

#include <algorithm>
#include <cmath>

#include "image/PhotoEdit.h"
#include "image/PrintFile.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"
#include "print/PrintValues.h"
#include "submit/UploadPreparation.h"

namespace {

// Profile section that keeps the editor window's last position, under the keys "xpos" and "ypos".
constexpr const char* kSection = "PhotoEdit";

// Rounds to the nearest integer but never below 1, so a tiny screen or an extreme aspect ratio
// still gives an image of at least one pixel (0.4 gives 1, 2.5 gives 3).
int RoundPositive(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

// A quarter turn swaps the photo's width and height on screen; any other value, 180 included,
// keeps them.
bool IsQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

// Sizes the image at two thirds of the screen along its longer side and keeps the aspect ratio;
// sizes below 1 are raised to 1 so the division cannot be by zero. Example: a 4000x3000 photo on a
// 1920x1080 screen gives 1280x960, laid out horizontally in a 1280 by 960 plus bar-thickness
// client area.
CPhotoEditGeometry PhotoEditGeometry(int width, int height, int screenWidth, int screenHeight) {
  CPhotoEditGeometry g;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width < height) {
    g.ImageHeight = RoundPositive(screenHeight * 2.0 / 3.0);
    g.ImageWidth = RoundPositive(static_cast<double>(g.ImageHeight) * width / height);
  } else {
    g.ImageWidth = RoundPositive(screenWidth * 2.0 / 3.0);
    g.ImageHeight = RoundPositive(static_cast<double>(g.ImageWidth) * height / width);
  }
  // The command bar goes beside a tall image and under a wide or square one.
  if (g.ImageWidth < g.ImageHeight) {
    g.Layout = EPhotoEditLayout::Vertical;
    g.ClientWidth = g.ImageWidth + kPhotoEditBarThickness;
    g.ClientHeight = g.ImageHeight;
  } else {
    g.Layout = EPhotoEditLayout::Horizontal;
    g.ClientWidth = g.ImageWidth;
    g.ClientHeight = g.ImageHeight + kPhotoEditBarThickness;
  }
  return g;
}

// At zoom 2 the doubled image is shifted by the first right-click point; at zoom 4 the quadrupled
// image is shifted by 2·first + second. Any other zoom fills the area, stretched to its size.
CPhotoEditPlacement PhotoEditPlacement(int zoom, CEditPoint first, CEditPoint second, int imageWidth,
                                       int imageHeight, int areaWidth, int areaHeight) {
  switch (zoom) {
    case 2:
      return {-first.X, -first.Y, 2 * imageWidth, 2 * imageHeight};
    case 4:
      return {-2 * first.X - second.X, -2 * first.Y - second.Y, 4 * imageWidth, 4 * imageHeight};
    default:
      return {0, 0, areaWidth, areaHeight};
  }
}

// Inverts PhotoEditPlacement for a rectangle drawn on the view. At zoom 2 a view x maps to (x +
// first.X) / 2, so first.X = 100 and left = 40 give 70; the width and height are divided by the
// zoom. Other zooms return the rectangle unchanged.
CIntRect ViewRectToImage(const CIntRect& drawn, int zoom, CEditPoint first, CEditPoint second) {
  const int width = drawn.right - drawn.left;
  const int height = drawn.bottom - drawn.top;
  CIntRect r = drawn;
  if (zoom == 2) {
    r.left = (drawn.left + first.X) / 2;
    r.top = (drawn.top + first.Y) / 2;
    r.right = r.left + width / 2;
    r.bottom = r.top + height / 2;
  } else if (zoom == 4) {
    // Each term is divided on its own: the view origin at zoom 4 is 2·first + second.
    r.left = second.X / 4 + first.X / 2 + drawn.left / 4;
    r.top = second.Y / 4 + first.Y / 2 + drawn.top / 4;
    r.right = r.left + width / 4;
    r.bottom = r.top + height / 4;
  }
  return r;
}

// Maps a rectangle on the turned display image back onto the unturned picture; width and height
// are those of the turned image. Example: at 90 with width 300, {10,20,50,80} becomes
// {20,250,80,290}. Unlisted rotations pass the rectangle through.
CIntRect UnturnRect(const CIntRect& r, int width, int height, int rotation) {
  switch (rotation) {
    case 90:
      return {r.top, width - r.right, r.bottom, width - r.left};
    case 180:
      return {width - r.right, height - r.bottom, width - r.left, height - r.top};
    case 270:
      return {height - r.bottom, r.left, height - r.top, r.right};
    default:
      return r;
  }
}

CPhotoEditPresenter::CPhotoEditPresenter(CWizardContext& context, CPhotoEditListener& listener)
    : m_context(context), m_listener(listener) {}

// Returns nullptr when the file cannot be read, scaled or turned, and the output parameters are
// then not all set. The geometry is computed on the turned size, so the source dimensions are
// swapped for a quarter turn.
std::unique_ptr<CRaster> CPhotoEditPresenter::Load(const CPhoto& photo, int screenWidth, int screenHeight,
                                                   CPhotoEditGeometry& geometry, int& sourceWidth,
                                                   int& sourceHeight) const {
  CRaster decoded;
  // The display is at most two thirds of the screen's larger side; a JPEG may decode smaller.
  const int most = RoundPositive(std::max(screenWidth, screenHeight) * 2.0 / 3.0);
  decoded.SetDecodeSizeHint(most, most);
  if (!decoded.ReadFile(photo.SourcePath)) return nullptr;
  sourceWidth = decoded.SourceWidth();
  sourceHeight = decoded.SourceHeight();
  const bool quarter = IsQuarterTurn(photo.Rotation);
  geometry = quarter ? PhotoEditGeometry(sourceHeight, sourceWidth, screenWidth, screenHeight)
                     : PhotoEditGeometry(sourceWidth, sourceHeight, screenWidth, screenHeight);
  // Resampled before turning, so with width and height exchanged for a quarter turn.
  auto display = std::make_unique<CRaster>();
  const int w = quarter ? geometry.ImageHeight : geometry.ImageWidth;
  const int h = quarter ? geometry.ImageWidth : geometry.ImageHeight;
  if (!decoded.ScaleTo(w, h, 0, display.get()) || !TurnByRotation(*display, photo.Rotation)) return nullptr;
  return display;
}

// A new decode is forced by reload, by a different photo or by having no image. Otherwise the
// geometry is recomputed from the cached source size and compared with the loaded one, so a
// changed screen or rotation also triggers a decode.
bool CPhotoEditPresenter::Open(CPhoto& photo, bool reload, int screenWidth, int screenHeight) {
  const bool otherPhoto = &photo != m_photo;
  bool decode = reload || otherPhoto || !m_display;
  if (!decode) {
    // Turned on the page, or another screen: the loaded image no longer fits.
    const bool quarter = IsQuarterTurn(photo.Rotation);
    const CPhotoEditGeometry g =
        quarter ? PhotoEditGeometry(m_sourceHeight, m_sourceWidth, screenWidth, screenHeight)
                : PhotoEditGeometry(m_sourceWidth, m_sourceHeight, screenWidth, screenHeight);
    decode = g != m_geometry || photo.Rotation != m_loadedRotation;
  }
  if (decode) {
    m_context.Ui.BeginWaitCursor();
    CPhotoEditGeometry geometry;
    int sourceWidth = 0, sourceHeight = 0;
    std::unique_ptr<CRaster> display =
        Load(photo, screenWidth, screenHeight, geometry, sourceWidth, sourceHeight);
    m_context.Ui.EndWaitCursor();
    if (!display) {
      // An open editor stays where it is with an empty image area, and takes no edits, until a
      // photo that can be decoded is loaded.
      m_display.reset();
      m_copy.Release();
      m_redEyeMode = m_drawing = false;
      return false;
    }
    m_display = std::move(display);
    m_geometry = geometry;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_loadedRotation = photo.Rotation;
  }
  if (otherPhoto) {
    // Snapshots belong to the photo they were taken from.
    m_undo.clear();
    m_redo.clear();
  }
  m_photo = &photo;
  // Each open starts unzoomed and not drawing, and is marked dirty so ImageToDraw rebuilds the
  // edited copy.
  m_zoom = 1;
  m_drawing = false;
  m_dirty = true;
  return true;
}

// Does nothing when no photo is open. Both coordinates are written in one batch, which is
// committed before the editing state and the images are dropped.
void CPhotoEditPresenter::Close(int windowX, int windowY) {
  if (!m_photo) return;
  CProfileStore::CBatch batch(m_context.Store);
  m_context.Store.WriteInt(kSection, "xpos", windowX);
  m_context.Store.WriteInt(kSection, "ypos", windowY);
  batch.Commit();
  m_undo.clear();
  m_redo.clear();
  m_redEyeMode = false;
  m_drawing = false;
  m_zoom = 1;
  m_display.reset();
  m_copy.Release();
  m_photo = nullptr;
}

std::string CPhotoEditPresenter::Title() const {
  return m_photo ? PhotoDisplayName(*m_photo) + kPhotoEditTitleSuffix : std::string();
}

// Centres the window on the screen, then lets any saved position replace each coordinate. Example:
// a 1920-wide screen at x 0 with a 1300-wide window gives x 310.
CEditPoint CPhotoEditPresenter::WindowPosition(int outerWidth, int outerHeight, int screenWidth,
                                               int screenHeight, int screenX, int screenY) const {
  CEditPoint at{screenX + (screenWidth - outerWidth) / 2, screenY + (screenHeight - outerHeight) / 2};
  at.X = m_context.Store.GetInt(kSection, "xpos", at.X);
  at.Y = m_context.Store.GetInt(kSection, "ypos", at.Y);
  return at;
}

// Snapshots the photo's whole transform before a change, so undo restores it entirely.
void CPhotoEditPresenter::PushUndo() {
  if (m_photo) m_undo.push_back(m_photo->Edits);
}

void CPhotoEditPresenter::Edited() {
  m_dirty = true;
  m_listener.PhotoEditMessage(kPhotoEditRepaint);
}

// Red-eye toggles and Close are answered even without a photo. Any other command needs a loaded
// photo and a command within kEditRedEye..kEditRedo, and every accepted one ends red-eye drawing
// and repaints, even an undo or redo with nothing to restore.
EPhotoEditAction CPhotoEditPresenter::Command(int command) {
  if (command == kEditRedEye) {
    m_redEyeMode = !m_redEyeMode;
    m_drawing = false;
    return EPhotoEditAction::Nothing;
  }
  if (command == kEditClose) return EPhotoEditAction::Close;
  if (!m_photo || !m_display || command < kEditRedEye || command > kEditRedo)
    return EPhotoEditAction::Nothing;
  CTransform& edits = m_photo->Edits;
  // The three switches of the bar, each a flag of the transform.
  std::int32_t CTransform::*flag = command == kEditGrey      ? &CTransform::Grey
                                   : command == kEditAutoFix ? &CTransform::AutoFix
                                   : command == kEditSepia   ? &CTransform::Sepia
                                                             : nullptr;
  switch (command) {
    case kEditGrey:
    case kEditAutoFix:
    case kEditSepia:
      PushUndo();
      edits.*flag = edits.*flag ? 0 : 1;
      break;
    case kEditReset:
      PushUndo();
      edits.Clear();
      break;
    case kEditUndo:
      // The stack is trimmed only here, by one oldest snapshot, when it holds more than
      // kUndoDepth.
      if (m_undo.size() > kUndoDepth) m_undo.erase(m_undo.begin());
      if (!m_undo.empty()) {
        // The current edits move to redo, so the next redo brings them back.
        m_redo.push_back(edits);
        edits = m_undo.back();
        m_undo.pop_back();
      }
      break;
    case kEditRedo:
      if (!m_redo.empty()) {
        m_undo.push_back(edits);
        edits = m_redo.back();
        m_redo.pop_back();
      }
      break;
  }
  m_redEyeMode = false;
  m_drawing = false;
  Edited();
  return EPhotoEditAction::Repaint;
}

// Each right-click steps the zoom 1, 2, 4 and back to 1. The first point is taken on the unzoomed
// view and the second on the view at zoom 2.
void CPhotoEditPresenter::RightClick(CEditPoint at) {
  if (m_zoom == 1) {
    m_first = at;
    m_zoom = 2;
  } else if (m_zoom == 2) {
    m_second = at;
    m_zoom = 4;
  } else {
    m_zoom = 1;
  }
  m_listener.PhotoEditMessage(kPhotoEditRepaint);
}

CPhotoEditPlacement CPhotoEditPresenter::Placement(int areaWidth, int areaHeight) const {
  return PhotoEditPlacement(m_zoom, m_first, m_second, m_geometry.ImageWidth, m_geometry.ImageHeight,
                            areaWidth, areaHeight);
}

// The max with 0 keeps the upper bound of std::clamp from dropping below the lower bound when no
// image is loaded.
CEditPoint CPhotoEditPresenter::Clamp(CEditPoint at) const {
  return {std::clamp(at.X, 0, std::max(0, m_geometry.ImageWidth - 1)),
          std::clamp(at.Y, 0, std::max(0, m_geometry.ImageHeight - 1))};
}

// Starts a circle only in red-eye mode with a loaded photo, and never while one is already being
// drawn.
bool CPhotoEditPresenter::RedEyePress(CEditPoint at) {
  if (!m_photo || !m_display || !m_redEyeMode || m_drawing) return false;
  m_drawing = true;
  m_start = m_end = Clamp(at);
  return true;
}

void CPhotoEditPresenter::RedEyeMove(CEditPoint at) {
  if (m_drawing) m_end = Clamp(at);
}

// Normalises the press and current points, so dragging in any direction gives a valid rectangle.
CIntRect CPhotoEditPresenter::DrawnCircle() const {
  return {std::min(m_start.X, m_end.X), std::min(m_start.Y, m_end.Y), std::max(m_start.X, m_end.X),
          std::max(m_start.Y, m_end.Y)};
}

// The circle is converted from view to display coordinates at the current zoom, then unturned. Its
// Reference is the unturned picture's size, with w and h swapped for a quarter turn, giving the
// circle a scale to be mapped from.
bool CPhotoEditPresenter::RedEyeRelease(CEditPoint at) {
  if (!m_drawing) return false;
  m_end = Clamp(at);
  m_drawing = false;
  PushUndo();
  const CIntRect onDisplay = ViewRectToImage(DrawnCircle(), m_zoom, m_first, m_second);
  const int w = m_geometry.ImageWidth, h = m_geometry.ImageHeight;
  auto node = std::make_unique<CRedEyeNode>();
  node->Circle = UnturnRect(onDisplay, w, h, m_loadedRotation);
  node->Reference = IsQuarterTurn(m_loadedRotation) ? CIntRect{0, 0, h, w} : CIntRect{0, 0, w, h};
  m_photo->Edits.RedEyes.push_back(std::move(node));
  Edited();
  return true;
}

// A photo with no edits and not grey draws the display image itself. Otherwise the copy is rebuilt
// only when dirty or empty; a failed rebuild leaves it dirty, so the next call tries again, and
// the copy is returned either way.
const CRaster* CPhotoEditPresenter::ImageToDraw() {
  if (!m_photo || !m_display) return nullptr;
  if (!m_photo->HasEdits() && !m_photo->Grey) return m_display.get();
  if (m_dirty || !m_copy.HasPixels()) {
    // The marks are kept on the unturned picture; the display image is already turned.
    if (m_copy.CopyFrom(*m_display) &&
        ApplyPhotoEdits(m_copy, PhotoEditsOf(*m_photo), m_context.Sepia, m_loadedRotation, true)) {
      m_dirty = false;
    }
  }
  return &m_copy;
}
