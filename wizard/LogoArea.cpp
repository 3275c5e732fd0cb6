// Logo pictures on the sheet: decoded once by the raster class, painted scaled to their rectangle.
#include "wizard/LogoArea.h"

#include <QPainter>

#include "image/Raster.h"

QImage DecodePicture(const std::string& path) {
  if (path.empty()) return {};
  CRaster raster;
  // A file that cannot be read or has no pixels gives a null image, which the area paints as
  // nothing.
  if (!raster.ReadFile(path) || !raster.HasPixels()) return {};
  const int width = raster.Width();
  const int height = raster.Height();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Rows are flipped: with a height of 100, image row 0 takes raster row 99 and image row 99
    // takes raster row 0.
    const int rasterRow = height - 1 - y;  // the raster counts rows from the bottom
    for (int x = 0; x < width; ++x) {
      const CRgbQuad quad = raster.PixelAt(x, rasterRow);
      line[x] = qRgb(quad.Red, quad.Green, quad.Blue);
    }
  }
  return image;
}

CLogoArea::CLogoArea(QWidget* parent) : QWidget(parent) {}

void CLogoArea::SetPicture(const std::string& path) {
  // Setting the same path again skips decoding only when the last decode gave an image, so a file
  // that failed before is read again.
  if (path == m_path && !m_image.isNull()) return;
  m_path = path;
  m_image = DecodePicture(path);
  m_scaled = QPixmap();
  update();
}

void CLogoArea::resizeEvent(QResizeEvent* event) {
  // Drops the scaled copy so that the next paint rescales the picture to the new size.
  m_scaled = QPixmap();
  QWidget::resizeEvent(event);
}

void CLogoArea::paintEvent(QPaintEvent*) {
  if (m_image.isNull() || width() <= 0 || height() <= 0) return;
  const qreal ratio = devicePixelRatioF();
  // Rescales when the pixel ratio changes too: on a display at ratio 2, a 200 by 100 area scales
  // the picture to fit 400 by 200 device pixels.
  if (m_scaled.isNull() || m_scaled.devicePixelRatio() != ratio) {
    const QSize target = (QSizeF(size()) * ratio).toSize();
    m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_scaled.setDevicePixelRatio(ratio);
  }
  // The pixmap's size is in device pixels; dividing by the ratio gives the logical size that is
  // centred in the area.
  const QSizeF shown = QSizeF(m_scaled.size()) / ratio;
  QPainter painter(this);
  painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_scaled);
}
