// Turning a raster of the image library into a Qt image for painting.
#pragma once

#include <QImage>

class CRaster;

// The raster's pixels as a 32-bit screen image, rows from the top; a null image for an empty raster.
QImage RasterToImage(const CRaster& raster);
