// CRaster: the in-memory raster of every photo and print file, with the edits the program applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Format codes of ReadFile/WriteFile and of the decoded image's type.
enum ERasterFormat : int {
  RASTER_FORMAT_UNKNOWN = 0,
  RASTER_FORMAT_BMP = 1,
  RASTER_FORMAT_GIF = 2,
  RASTER_FORMAT_JPEG = 3,
  RASTER_FORMAT_PNG = 4,
  RASTER_FORMAT_ICON = 5,
  RASTER_FORMAT_TIFF = 6,
  RASTER_FORMAT_TGA = 7,
  RASTER_FORMAT_PCX = 8,
  RASTER_FORMAT_WBMP = 9,
  RASTER_FORMAT_WMF = 10,
};

// A colour quad as it lies in memory: blue, green, red, alpha.
struct CRgbQuad {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Alpha = 0;
  bool operator==(const CRgbQuad&) const = default;
};

inline CRgbQuad MakeQuad(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0) {
  return CRgbQuad{blue, green, red, alpha};
}

// Rectangle of the selection box and of red-eye marks (integer pixels).
struct CRasterRect {
  // NOLINTBEGIN(readability-identifier-naming): the corners keep the names of the stored rectangles
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  // NOLINTEND(readability-identifier-naming)
  bool operator==(const CRasterRect&) const = default;
};

// Size of the 40-byte bitmap header that starts every pixel block.
inline constexpr std::size_t kRasterHeaderSize = 40;

// A device-independent bitmap in memory: a 40-byte header, the palette (2, 16 or 256 quads for 1, 4
// or 8 bits; none for 24) and the pixel rows, bottom row first, each row padded to 4 bytes.
// Coordinates of PixelAt, SetPixel, the mask and red-eye marks count rows from the bottom; crop
// rectangles count from the top. Failures return false and leave a text in LastErrorText().
class CRaster {
 public:
  explicit CRaster(int imageType = RASTER_FORMAT_UNKNOWN);
  ~CRaster();
  CRaster(const CRaster&) = delete;
  CRaster& operator=(const CRaster&) = delete;

  // Makes a zero-filled block; bits are rounded up to 1, 4, 8 or 24. Returns the block or nullptr.
  // Fails with "RASTER_MAX_MEMORY exceeded" when width × height × bits / 256 exceeds 256,000,000.
  uint8_t* Create(int width, int height, int bits, int imageType);
  bool Release();
  static bool ExceedsMemoryLimit(int width, int height, int bits);
  bool HasPixels() const { return m_block != nullptr; }

  int Width() const { return m_block ? m_width : 0; }
  int Height() const { return m_block ? m_height : 0; }
  int Bits() const { return m_block ? m_bits : 0; }
  int Format() const { return m_type; }
  void SetFormat(int imageType) { m_type = imageType; }
  uint32_t RowSize() const { return m_rowSize; }
  int PaletteSize() const { return m_paletteSize; }
  const std::string& LastErrorText() const { return m_lastError; }
  uint8_t Quality() const { return m_quality; }
  void SetQuality(uint8_t quality) { m_quality = quality > 100 ? 100 : quality; }
  int Progress() const { return m_progress; }
  // Non-zero makes long operations stop after the current row (they then return true).
  void SetEscape(int escape) { m_escape = escape; }
  int Escape() const { return m_escape; }

  // Raw access. Row 0 is the bottom row of the picture.
  uint8_t* Block() { return m_block.get(); }
  uint8_t* Row(int fromBottom) { return m_bits8 + static_cast<std::size_t>(fromBottom) * m_rowSize; }
  const uint8_t* Row(int fromBottom) const {
    return m_bits8 + static_cast<std::size_t>(fromBottom) * m_rowSize;
  }
  CRgbQuad* Palette() {
    return m_paletteSize ? reinterpret_cast<CRgbQuad*>(m_block.get() + kRasterHeaderSize) : nullptr;
  }
  const CRgbQuad* Palette() const {
    return m_paletteSize ? reinterpret_cast<const CRgbQuad*>(m_block.get() + kRasterHeaderSize) : nullptr;
  }
  void SetGreyPalette();

  // Decodes a file. Format 0 tries every decoder in turn; the raster's type becomes the format
  // that succeeded. A file that cannot be opened fails without an error text.
  bool ReadFile(const std::string& path, int format = RASTER_FORMAT_UNKNOWN);
  // Decodes bytes already in memory, the same way as ReadFile.
  bool ReadMemory(const uint8_t* data, std::size_t size, int format = RASTER_FORMAT_UNKNOWN);
  // Lets the JPEG decoder shrink by an exact DCT scale (n/8) while the result stays at least this
  // size; 0 × 0 (the default) decodes at full size. Used when the caller will reduce anyway.
  void SetDecodeSizeHint(int minWidth, int minHeight) {
    m_hintWidth = minWidth;
    m_hintHeight = minHeight;
  }
  // Makes the decode deliver the picture area-averaged to exactly width × height, the same pixels
  // as decoding with that size as the hint and then ScaleTo to it; 0 × 0 (the default) turns it
  // off. It takes the place of the size hint. A colour JPEG is shrunk while its rows arrive from
  // the decoder, so the picture at the decoded scale is never held whole. SourceWidth and
  // SourceHeight give the size in the file.
  void SetDecodeReduce(int width, int height) {
    m_reduceWidth = width;
    m_reduceHeight = height;
  }
  bool HasDecodeReduce() const { return m_reduceWidth > 0 && m_reduceHeight > 0; }
  int DecodeReduceWidth() const { return m_reduceWidth; }
  int DecodeReduceHeight() const { return m_reduceHeight; }
  // Reads only the header of a JPEG file for its picture size; false for other files.
  static bool PeekJpegSize(const std::string& path, int& width, int& height);
  // A file whose decoder met damaged picture data (a JPEG cut short or with corrupt entropy data)
  // still loads, with what could be decoded, but is marked damaged with the decoder's reason; print
  // files are never made from it. Cleared when the raster is released or read again.
  bool IsDamaged() const { return !m_damage.empty(); }
  const std::string& DamageText() const { return m_damage; }
  // Used by the decoders.
  void MarkDamaged(const std::string& reason) { m_damage = reason.empty() ? "damaged picture data" : reason; }
  // Size of the picture stored in the file when the decode above was shrunk; else Width/Height.
  int SourceWidth() const { return m_sourceWidth ? m_sourceWidth : Width(); }
  int SourceHeight() const { return m_sourceHeight ? m_sourceHeight : Height(); }
  // Writes the raster; only JPEG (format 3) is supported, at Quality().
  bool WriteFile(const std::string& path, int format = RASTER_FORMAT_JPEG);

  bool CopyFrom(const CRaster& source);
  bool CropTo(int left, int top, int right, int bottom, CRaster* destination = nullptr);
  bool AddMargins(int newWidth, int newHeight, CRgbQuad canvas, CRaster* destination = nullptr);
  bool ScaleTo(int newWidth, int newHeight, int mode = 0, CRaster* destination = nullptr);
  bool TurnClockwise(CRaster* destination = nullptr);
  bool TurnCounterClockwise(CRaster* destination = nullptr);
  bool TurnHalf(CRaster* destination = nullptr);

  bool RaiseBitDepth(int bits);
  bool ToGrey();
  bool Tint(uint8_t hue, uint8_t saturation, float blend);
  bool BrightnessContrast(int brightness, int contrast);
  bool StretchChannels();
  bool NormalizeLuma();

  bool MaskCreate();
  bool MaskDelete();
  bool MaskAddEllipse(int left, int top, int right, int bottom);
  bool MaskContains(int x, int y) const;
  bool HasMask() const { return m_mask != nullptr; }
  const CRasterRect& SelectionBox() const { return m_selectionBox; }

  CRgbQuad PixelAt(int x, int y, bool withAlpha = false) const;
  void SetPixel(int x, int y, CRgbQuad colour, bool setAlpha = false);

  // Used by the decoders: records an error text (cut at 255 bytes) and returns false.
  bool Fail(const std::string& text);
  void SetSourceSize(int width, int height) {
    m_sourceWidth = width;
    m_sourceHeight = height;
  }
  int HintWidth() const { return m_hintWidth; }
  int HintHeight() const { return m_hintHeight; }

 private:
  // Frees a pixel block: from the heap, or a mapping of MappedBytes when the block was mapped.
  struct CFree {
    std::size_t MappedBytes;  // 0: a heap block (value-initialised deleters hold 0)
    void operator()(uint8_t* p) const;
  };
  bool IsValid() const { return m_block != nullptr; }
  bool CheckValid();
  // Moves the pixel block and description of other into this raster (other becomes empty).
  void Adopt(CRaster& other);
  // Puts a finished result into destination, or replaces this raster with it.
  bool Deliver(CRaster& result, CRaster* destination);
  bool ScaleAreaAverage(int newWidth, int newHeight, CRaster& result);
  bool ScaleBilinear(int newWidth, int newHeight, CRaster& result);
  bool TryDecoder(int format, const uint8_t* data, std::size_t size);
  // Shrinks a decoded picture to the decode-reduce size when the decoder did not.
  bool ReduceDecoded();
  bool ShouldStop() const { return m_escape != 0; }
  uint8_t GetIndex(const uint8_t* row, int x) const;
  void ApplyChannelTables(const uint8_t* red, const uint8_t* green, const uint8_t* blue, bool maskOnly);

  std::unique_ptr<uint8_t, CFree> m_block;
  uint8_t* m_bits8 = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_bits = 0;
  uint32_t m_rowSize = 0;
  int m_paletteSize = 0;
  int m_type = RASTER_FORMAT_UNKNOWN;
  uint8_t m_quality = 90;
  std::string m_lastError;
  int m_progress = 0;
  int m_escape = 0;
  std::unique_ptr<uint8_t[]> m_mask;
  CRasterRect m_selectionBox;
  int m_hintWidth = 0;
  int m_hintHeight = 0;
  int m_reduceWidth = 0;
  int m_reduceHeight = 0;
  int m_sourceWidth = 0;
  int m_sourceHeight = 0;
  std::string m_damage;
};
