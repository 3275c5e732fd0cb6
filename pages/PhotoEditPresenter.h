// The photo editor without a window: its size and layout, zoom, red-eye circles, bar commands with
// undo and redo, and the screen-sized display copy of the photo with its edits applied.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "image/Raster.h"
#include "model/Photo.h"
#include "pages/WizardContext.h"

// What the editor tells the Step 1 page. The window delivers these queued, after the current event.
class CPhotoEditListener {
 public:
  virtual ~CPhotoEditListener() = default;
  // 1: show the previous photo, 2: show the next photo, 3: repaint the preview.
  virtual void PhotoEditMessage(int argument) = 0;
};

inline constexpr int kPhotoEditPrevious = 1;
inline constexpr int kPhotoEditNext = 2;
inline constexpr int kPhotoEditRepaint = 3;

// Commands of the editor's button bar.
enum EPhotoEditCommand : int {
  kEditRedEye = 0,
  kEditGrey = 1,
  kEditClose = 2,
  kEditAutoFix = 3,
  kEditReset = 4,
  kEditSepia = 5,
  kEditUndo = 6,
  kEditRedo = 7,
};

// What the window does after a command.
enum class EPhotoEditAction { Nothing, Repaint, Close };

// Where the button bar sits: at the right of a portrait image, below a landscape one.
enum class EPhotoEditLayout { Vertical, Horizontal };

inline constexpr int kPhotoEditBarThickness = 40;
inline constexpr const char* kPhotoEditTitleSuffix = " - Right click photo to zoom in/out";

struct CEditPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const CEditPoint&) const = default;
};

// The image area and the window's client area for a photo shown at w × h (as displayed, after its
// rotation) on a screen of screenWidth × screenHeight.
struct CPhotoEditGeometry {
  int ImageWidth = 0;
  int ImageHeight = 0;
  EPhotoEditLayout Layout = EPhotoEditLayout::Horizontal;
  int ClientWidth = 0;
  int ClientHeight = 0;
  bool operator==(const CPhotoEditGeometry&) const = default;
};
// Portrait (w < h): the image is two thirds of the screen high; otherwise two thirds of it wide.
// The other side keeps the photo's proportions (rounded, at least 1).
CPhotoEditGeometry PhotoEditGeometry(int width, int height, int screenWidth, int screenHeight);

// Where and how large the display image is drawn in the image area at a zoom mode, given the two
// zoom points: zoom 1 fills the area; 2 and 4 keep the clicked point under the pointer.
struct CPhotoEditPlacement {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const CPhotoEditPlacement&) const = default;
};
CPhotoEditPlacement PhotoEditPlacement(int zoom, CEditPoint first, CEditPoint second, int imageWidth,
                                       int imageHeight, int areaWidth, int areaHeight);

// A rectangle drawn in the image area at a zoom mode, in the display image's own pixels (integer
// division, as the drawing origin of PhotoEditPlacement implies).
CIntRect ViewRectToImage(const CIntRect& drawn, int zoom, CEditPoint first, CEditPoint second);
// A rectangle of the displayed (turned) image of width × height, turned back onto the unrotated image.
CIntRect UnturnRect(const CIntRect& rect, int width, int height, int rotation);

// The editor's state and rules. The window feeds it mouse points in image-area pixels and bar
// commands, and draws ImageToDraw() at Placement().
class CPhotoEditPresenter {
 public:
  // Snapshots kept for undo before the oldest is let go.
  static constexpr std::size_t kUndoDepth = 24;

  CPhotoEditPresenter(CWizardContext& context, CPhotoEditListener& listener);

  // Opens or refreshes the editor for photo on a screen of the given size. The photo is decoded
  // when nothing is loaded, when reload is set, when it is another photo, or when the loaded image
  // no longer has the needed size. An undecodable photo returns false and changes nothing.
  // Zoom goes back to 1. Moving to another photo forgets the undo and redo histories.
  bool Open(CPhoto& photo, bool reload, int screenWidth, int screenHeight);
  // Ends editing: stores the window's top-left corner under PhotoEdit/xpos, ypos, forgets both
  // histories, ends red-eye mode and frees the display images.
  void Close(int windowX, int windowY);
  bool IsOpen() const { return m_photo != nullptr; }

  CPhoto* Photo() const { return m_photo; }
  const CPhotoEditGeometry& Geometry() const { return m_geometry; }
  // "<display name> - Right click photo to zoom in/out".
  std::string Title() const;
  // The stored window position, or centred on the screen (whose top-left corner is at screenX,
  // screenY) for a window of outer size w × h.
  CEditPoint WindowPosition(int outerWidth, int outerHeight, int screenWidth, int screenHeight,
                            int screenX = 0, int screenY = 0) const;

  // A bar command; see EPhotoEditCommand. All but red eye and close end red-eye mode, mark the
  // display copy for remaking and ask the page to repaint its preview.
  EPhotoEditAction Command(int command);
  void Previous() { m_listener.PhotoEditMessage(kPhotoEditPrevious); }
  void Next() { m_listener.PhotoEditMessage(kPhotoEditNext); }

  // Right button: zoom 1 → 2 (first zoom point) → 4 (second zoom point) → 1.
  void RightClick(CEditPoint at);
  int Zoom() const { return m_zoom; }
  CPhotoEditPlacement Placement(int areaWidth, int areaHeight) const;

  // Red-eye circles: press starts one (only in red-eye mode, when none is being drawn; false
  // otherwise), move follows the pointer, release records it. Points are clamped to the image area.
  bool IsRedEyeMode() const { return m_redEyeMode; }
  bool IsDrawing() const { return m_drawing; }
  bool RedEyePress(CEditPoint at);
  void RedEyeMove(CEditPoint at);
  // Appends the circle as a red-eye node of the photo (after an undo snapshot); false when none was drawn.
  bool RedEyeRelease(CEditPoint at);
  // The outline being drawn (start and current end), in image-area pixels.
  CIntRect DrawnCircle() const;

  std::size_t UndoCount() const { return m_undo.size(); }
  std::size_t RedoCount() const { return m_redo.size(); }
  // Takes a full copy of the photo's transform into the undo history; redo is left as it is.
  void PushUndo();

  // The display image: the decoded photo at the image size, turned by its rotation; nullptr when
  // nothing is loaded.
  const CRaster* DisplayImage() const { return m_display.get(); }
  // What to draw: the edited copy when the photo has edits (remade only after a change), else the
  // display image; nullptr when nothing is loaded.
  const CRaster* ImageToDraw();
  bool IsDirty() const { return m_dirty; }

 private:
  // The display image for photo on the screen, with its geometry; nullptr when it cannot be decoded.
  std::unique_ptr<CRaster> Load(const CPhoto& photo, int screenWidth, int screenHeight,
                                CPhotoEditGeometry& geometry, int& sourceWidth, int& sourceHeight) const;
  CEditPoint Clamp(CEditPoint at) const;
  void Edited();

  CWizardContext& m_context;
  CPhotoEditListener& m_listener;
  CPhoto* m_photo = nullptr;
  std::unique_ptr<CRaster> m_display;
  CRaster m_copy;
  bool m_dirty = true;
  int m_loadedRotation = 0;
  int m_sourceWidth = 0;  // size of the picture in the photo's file
  int m_sourceHeight = 0;
  CPhotoEditGeometry m_geometry;
  int m_zoom = 1;
  CEditPoint m_first;
  CEditPoint m_second;
  bool m_redEyeMode = false;
  bool m_drawing = false;
  CEditPoint m_start;
  CEditPoint m_end;
  std::vector<CTransform> m_undo;
  std::vector<CTransform> m_redo;
};
