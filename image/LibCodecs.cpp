// Wrappers of libjpeg, libpng, libtiff and giflib: their error exits are caught here and become results.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include "image/AreaShrink.h"
#include "image/Codecs.h"

namespace {

// ---- JPEG ----

struct CJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Text[JMSG_LENGTH_MAX];
  char Damage[JMSG_LENGTH_MAX];  // the first warning that says the picture data is damaged
};

void JpegErrorExit(j_common_ptr info) {
  CJpegError* err = reinterpret_cast<CJpegError*>(info->err);
  (*info->err->format_message)(info, err->Text);
  std::longjmp(err->Jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// libjpeg only warns about damaged picture data and goes on, filling what it cannot decode with
// grey or smeared blocks. These warnings mean the decoded picture is not the photo.
bool IsDamageWarning(const jpeg_error_mgr& manager) {
  switch (manager.msg_code) {
    case JWRN_JPEG_EOF:       // the file ends before the picture does
    case JWRN_HIT_MARKER:     // a data segment cut short
    case JWRN_HUFF_BAD_CODE:  // entropy data that decodes to nothing
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:  // a restart marker out of place: blocks were skipped
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:  // progressive scans that do not add up to the picture
    case JWRN_EXTRANEOUS_DATA:    // entropy data left over: the scan decoded to the wrong blocks
      return true;
    default:
      return false;
  }
}

// Keeps the first damage warning; every other message is dropped.
void JpegNoteDamage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages, not warnings
  CJpegError* err = reinterpret_cast<CJpegError*>(info->err);
  ++err->Manager.num_warnings;
  if (err->Damage[0] == '\0' && IsDamageWarning(err->Manager))
    (*info->err->format_message)(info, err->Damage);
}

// Processor cost of decoding a file at n/8 of its size, a whole-size decode counting 1 (index n).
// libjpeg-turbo has fast paths for 1/8, 1/4, 1/2 and the whole size only; every other scale takes
// a slow generic transform and costs more than the next fast scale up, 5/8 to 7/8 about as much as
// a whole decode or more. Figures of lumora-bench-print ("decode at n/8") on 12 and 24 MP photos.
constexpr double kJpegDecodeCost[9] = {0, 0.40, 0.48, 0.62, 0.55, 1.2, 1.3, 1.6, 1.0};
// What the area-average shrink that follows costs per decoded pixel, in the same unit per file
// pixel (its cost per output pixel is the same whatever the scale, so it does not count here).
constexpr double kShrinkCostPerPixel = 0.17;

// The cheapest n/8 scale that keeps the picture at least as large as the caller needs: a scale
// below it would lose detail the print needs, a slow one costs more than decoding at the next
// fast scale up and shrinking the larger picture.
int JpegScale(int width, int height, int minWidth, int minHeight) {
  if (minWidth <= 0 || minHeight <= 0) return 8;
  int best = 8;
  double bestCost = kJpegDecodeCost[8] + kShrinkCostPerPixel;
  for (int n = 1; n < 8; ++n) {
    const long long w = (static_cast<long long>(width) * n + 7) / 8;
    const long long h = (static_cast<long long>(height) * n + 7) / 8;
    if (w < minWidth || h < minHeight) continue;
    const double cost = kJpegDecodeCost[n] + kShrinkCostPerPixel * n * n / 64.0;
    if (cost < bestCost) {
      best = n;
      bestCost = cost;
    }
  }
  return best;
}

}  // namespace

EDecodeResult DecodeJpeg(const uint8_t* data, std::size_t size, CRaster& raster) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return EDecodeResult::NotMine;
  jpeg_decompress_struct info;
  CJpegError err;
  info.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = JpegErrorExit;
  err.Manager.emit_message = JpegNoteDamage;
  err.Damage[0] = '\0';
  std::vector<uint8_t> cmyk;
  CAreaShrink shrink;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&info);
    raster.Release();
    raster.Fail(std::string("JPEG: ") + err.Text);
    return EDecodeResult::Failed;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const int fileWidth = static_cast<int>(info.image_width), fileHeight = static_cast<int>(info.image_height);
  const bool reduce = raster.HasDecodeReduce();
  const int needWidth = reduce ? raster.DecodeReduceWidth() : raster.HintWidth();
  const int needHeight = reduce ? raster.DecodeReduceHeight() : raster.HintHeight();
  info.scale_num = static_cast<unsigned>(JpegScale(fileWidth, fileHeight, needWidth, needHeight));
  info.scale_denom = 8;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmykFile = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = grey ? JCS_GRAYSCALE : cmykFile ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  // A file cut short is decoded to the end in grey rows, so a tiny file must not be let claim a
  // huge picture: even flat blocks cost a few bits each, far below 4,096 pixels per byte.
  if (!CheckClaimedSize(raster, "JPEG", fileWidth, fileHeight, grey ? 8 : 24, size, 4096)) {
    const std::string why = raster.LastErrorText();
    jpeg_destroy_decompress(&info);
    raster.Fail(why);
    return EDecodeResult::Failed;
  }
  // A colour picture larger than the reduced size on both axes is shrunk row by row as it is
  // decoded; others are decoded as they are and reduced afterwards (CRaster::ReadMemory).
  const bool shrinking = reduce && !grey && w > needWidth && h > needHeight;
  if (!raster.Create(shrinking ? needWidth : w, shrinking ? needHeight : h, grey ? 8 : 24,
                     RASTER_FORMAT_JPEG)) {
    const std::string why = raster.LastErrorText();
    jpeg_destroy_decompress(&info);
    raster.Fail(why);
    return EDecodeResult::Failed;
  }
  if (grey) raster.SetGreyPalette();
  if (info.scale_num != 8 || shrinking) raster.SetSourceSize(fileWidth, fileHeight);
  if (shrinking) shrink.Start(w, h, raster);
  jpeg_start_decompress(&info);
  if (cmykFile) cmyk.resize(static_cast<std::size_t>(w) * 4);
  while (info.output_scanline < info.output_height) {
    uint8_t* row = shrinking ? shrink.NextRow() : raster.Row(h - 1 - static_cast<int>(info.output_scanline));
    JSAMPROW rows[1] = {cmykFile ? cmyk.data() : row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) continue;
    if (cmykFile) {
      // Adobe writes inverted CMYK: each channel is already (255 - ink).
      for (int x = 0; x < w; ++x) {
        const int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        row[3 * x] = static_cast<uint8_t>(y * k / 255);
        row[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
        row[3 * x + 2] = static_cast<uint8_t>(c * k / 255);
      }
    }
    if (shrinking) shrink.RowWritten();
  }
  // A file cut short ends in grey rows that libjpeg fills in: what could be decoded is kept for
  // the screen, and the raster is marked damaged so that no print is made from it.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (err.Damage[0] != '\0') raster.MarkDamaged(std::string("JPEG: ") + err.Damage);
  return EDecodeResult::Decoded;
}

bool CRaster::PeekJpegSize(const std::string& path, int& width, int& height) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info;
  CJpegError err;
  info.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = JpegErrorExit;
  err.Manager.emit_message = JpegQuiet;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

bool EncodeJpeg(CRaster& raster, const std::string& path) {
  return EncodeJpegCut(raster, 0, 0, raster.Width(), raster.Height(), raster.Quality(), path);
}

bool EncodeJpegCut(CRaster& raster, int left, int top, int width, int height, int quality,
                   const std::string& path) {
  if (!raster.HasPixels()) return raster.Fail("null image!!!");
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left > raster.Width() - width ||
      top > raster.Height() - height)
    return raster.Fail("JPEG: the cut lies outside the picture");
  bool greyOk = raster.Bits() == 8;
  for (int i = 0; greyOk && i < 256; ++i) {
    const CRgbQuad q = raster.Palette()[i];
    greyOk = q.Red == q.Green && q.Green == q.Blue;
  }
  if (raster.Bits() != 24 && !greyOk) return raster.Fail("JPEG can save only RGB or GreyScale images");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return raster.Fail("null file handler");
  jpeg_compress_struct info;
  CJpegError err;
  info.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = JpegErrorExit;
  err.Manager.emit_message = JpegQuiet;
  std::vector<uint8_t> greyRow;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return raster.Fail(std::string("JPEG: ") + err.Text);
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  const int w = width, h = raster.Height();
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  const bool grey = raster.Bits() == 8;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (grey) greyRow.resize(static_cast<std::size_t>(w));
  while (info.next_scanline < info.image_height) {
    uint8_t* row = raster.Row(h - 1 - top - static_cast<int>(info.next_scanline)) +
                   static_cast<std::size_t>(left) * (grey ? 1 : 3);
    if (grey) {
      // Palette indices through the grey palette, which need not be the identity ramp.
      for (int x = 0; x < w; ++x) greyRow[x] = raster.Palette()[row[x]].Red;
      row = greyRow.data();
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  if (std::fclose(file) != 0) return raster.Fail("JPEG: the file could not be written");
  return true;
}

// ---- PNG ----

namespace {

struct CPngSource {
  const uint8_t* Data;
  std::size_t Size;
  std::size_t At;
  char Text[200];
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  CPngSource* src = static_cast<CPngSource*>(png_get_io_ptr(png));
  if (length > src->Size - src->At) png_error(png, "data cut short");
  std::memcpy(out, src->Data + src->At, length);
  src->At += length;
}

void PngError(png_structp png, png_const_charp message) {
  CPngSource* src = static_cast<CPngSource*>(png_get_io_ptr(png));
  if (src) std::snprintf(src->Text, sizeof src->Text, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Composites a pixel with coverage alpha onto white paper.
uint8_t OnWhite(int value, int alpha) {
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

EDecodeResult DecodePng(const uint8_t* data, std::size_t size, CRaster& raster) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return EDecodeResult::NotMine;
  CPngSource src{data, size, 0, "bad file"};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return raster.Fail("PNG: out of memory"), EDecodeResult::Failed;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  std::vector<uint8_t> whole;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    raster.Release();
    raster.Fail(std::string("PNG: ") + src.Text);
    return EDecodeResult::Failed;
  }
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  png_set_strip_16(png);
  const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (palette || depth < 8) png_set_packing(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (!palette && !grey) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  // Deflate packs at most about 1,032 bytes into one.
  if (!CheckClaimedSize(raster, "PNG", static_cast<int>(std::min<png_uint_32>(width, INT32_MAX)),
                        static_cast<int>(std::min<png_uint_32>(height, INT32_MAX)), palette || grey ? 8 : 24,
                        size, 1100)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return EDecodeResult::Failed;
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (!raster.Create(w, h, palette || grey ? 8 : 24, RASTER_FORMAT_PNG)) {
    const std::string why = raster.LastErrorText();
    png_destroy_read_struct(&png, &info, nullptr);
    raster.Fail(why);
    return EDecodeResult::Failed;
  }
  if (palette) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count && i < 256; ++i)
      raster.Palette()[i] = MakeQuad(entries[i].red, entries[i].green, entries[i].blue);
  } else if (grey) {
    raster.SetGreyPalette();
  }
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const bool direct = (channels == 1 || (channels == 3 && !palette && !grey));
  if (direct && passes == 1) {
    for (int y = 0; y < h; ++y) png_read_row(png, raster.Row(h - 1 - y), nullptr);
  } else {
    // Interlaced or with alpha: the whole picture first, then into the raster.
    whole.resize(rowBytes * h);
    rows.resize(h);
    for (int y = 0; y < h; ++y) rows[y] = whole.data() + rowBytes * y;
    png_read_image(png, rows.data());
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = rows[y];
      uint8_t* d = raster.Row(h - 1 - y);
      if (channels == 1 || (channels == 3 && !grey)) {
        std::memcpy(d, s, static_cast<std::size_t>(w) * channels);
      } else if (channels == 2) {
        for (int x = 0; x < w; ++x) d[x] = OnWhite(s[2 * x], s[2 * x + 1]);
      } else {
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) d[3 * x + c] = OnWhite(s[4 * x + c], s[4 * x + 3]);
      }
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return EDecodeResult::Decoded;
}

// ---- TIFF ----

namespace {

struct CTiffSource {
  const uint8_t* Data;
  toff_t Size;
  toff_t At;
};

tmsize_t TiffRead(thandle_t h, void* out, tmsize_t n) {
  CTiffSource* s = static_cast<CTiffSource*>(h);
  if (n < 0) return 0;
  const toff_t left = s->At < s->Size ? s->Size - s->At : 0;
  const toff_t take = std::min<toff_t>(left, static_cast<toff_t>(n));
  std::memcpy(out, s->Data + s->At, take);
  s->At += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  CTiffSource* s = static_cast<CTiffSource*>(h);
  const toff_t base = whence == SEEK_CUR ? s->At : whence == SEEK_END ? s->Size : 0;
  s->At = base + off;
  return s->At;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<CTiffSource*>(h)->Size; }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

}  // namespace

EDecodeResult DecodeTiff(const uint8_t* data, std::size_t size, CRaster& raster) {
  if (size < 8 || !((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                    (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)))
    return EDecodeResult::NotMine;
  static const bool quiet = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)quiet;
  CTiffSource src{data, size, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                             TiffMap, TiffUnmap);
  if (!tif) return raster.Fail("TIFF: bad file"), EDecodeResult::Failed;
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
    TIFFClose(tif);
    return raster.Fail("TIFF: bad picture size"), EDecodeResult::Failed;
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (!CheckClaimedSize(raster, "TIFF", w, h, 24, size, 4096)) {
    TIFFClose(tif);
    return EDecodeResult::Failed;
  }
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[static_cast<std::size_t>(width) * height]);
  if (!pixels) {
    TIFFClose(tif);
    return raster.Fail("CRaster::Create can't allocate memory"), EDecodeResult::Failed;
  }
  // Rows come bottom first, as the raster keeps them; a strip that cannot be read fails the file.
  const int ok = TIFFReadRGBAImageOriented(tif, width, height, pixels.get(), ORIENTATION_BOTLEFT, 1);
  TIFFClose(tif);
  if (!ok) return raster.Fail("TIFF: the picture data could not be read"), EDecodeResult::Failed;
  if (!raster.Create(w, h, 24, RASTER_FORMAT_TIFF)) return EDecodeResult::Failed;
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = pixels.get() + static_cast<std::size_t>(y) * width;
    uint8_t* d = raster.Row(y);
    for (int x = 0; x < w; ++x) {
      d[3 * x] = static_cast<uint8_t>(TIFFGetB(s[x]));
      d[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(s[x]));
      d[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(s[x]));
    }
  }
  return EDecodeResult::Decoded;
}

// ---- GIF ----

namespace {

struct CGifSource {
  const uint8_t* Data;
  std::size_t Size;
  std::size_t At;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  CGifSource* s = static_cast<CGifSource*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(n < 0 ? 0 : static_cast<std::size_t>(n), s->Size - s->At);
  std::memcpy(out, s->Data + s->At, take);
  s->At += take;
  return static_cast<int>(take);
}

}  // namespace

EDecodeResult DecodeGif(const uint8_t* data, std::size_t size, CRaster& raster) {
  if (size < 6 || std::memcmp(data, "GIF8", 4) != 0) return EDecodeResult::NotMine;
  CGifSource src{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) return raster.Fail(std::string("GIF: ") + GifErrorString(error)), EDecodeResult::Failed;
  // The logical screen limits what the first frame may claim; the codes pack at most 4,096 to a byte.
  if (!CheckClaimedSize(raster, "GIF", gif->SWidth, gif->SHeight, 8, size, 4096)) {
    DGifCloseFile(gif, &error);
    return EDecodeResult::Failed;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    const std::string why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return raster.Fail("GIF: " + why), EDecodeResult::Failed;
  }
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  const int w = frame.ImageDesc.Width, h = frame.ImageDesc.Height;
  if (!map || w <= 0 || h <= 0 || !frame.RasterBits) {
    DGifCloseFile(gif, &error);
    return raster.Fail("GIF: no picture"), EDecodeResult::Failed;
  }
  if (!raster.Create(w, h, 8, RASTER_FORMAT_GIF)) {
    DGifCloseFile(gif, &error);
    return EDecodeResult::Failed;
  }
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    raster.Palette()[i] = MakeQuad(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
  for (int y = 0; y < h; ++y)
    std::memcpy(raster.Row(h - 1 - y), frame.RasterBits + static_cast<std::size_t>(y) * w, w);
  DGifCloseFile(gif, &error);
  return EDecodeResult::Decoded;
}
