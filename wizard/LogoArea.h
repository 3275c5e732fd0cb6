// A rectangle of a page that shows a logo picture scaled to fit.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <string>

// Decodes a picture file with the program's own decoders into a Qt image; a null image when the
// file is missing or cannot be decoded.
QImage DecodePicture(const std::string& path);

// Paints its picture as large as fits, proportions kept, centred; nothing when it has none. The
// picture is decoded once when set, never while painting.
class CLogoArea : public QWidget {
 public:
  explicit CLogoArea(QWidget* parent = nullptr);

  void SetPicture(const std::string& path);
  bool HasPicture() const { return !m_image.isNull(); }
  const std::string& PicturePath() const { return m_path; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string m_path;
  QImage m_image;
  QPixmap m_scaled;  // the picture at the area's present size
};
