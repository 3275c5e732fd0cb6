// Turning a raster of the image library into a Qt image for painting.
#include "wizard/RasterImage.h"

#include "image/Raster.h"

QImage RasterToImage(const CRaster& raster) {
  const int width = raster.Width(), height = raster.Height();
  if (width <= 0 || height <= 0) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // The raster keeps its rows bottom-up with blue, green, red in each 24-bit pixel.
    const int fromBottom = height - 1 - y;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (raster.Bits() == 24) {
      const uint8_t* pixel = raster.Row(fromBottom);
      for (int x = 0; x < width; ++x, pixel += 3) line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
    } else {
      for (int x = 0; x < width; ++x) {
        const CRgbQuad c = raster.PixelAt(x, fromBottom);
        line[x] = qRgb(c.Red, c.Green, c.Blue);
      }
    }
  }
  return image;
}
