// A photo's print as plain values: where its pixels come from and what is done to them. The print
// files of an order and the screen preview are both made from these, so they cannot drift apart.
#pragma once

#include "image/PhotoEdit.h"
#include "image/PrintFile.h"
#include "model/Photo.h"
#include "model/Product.h"
#include "print/Framing.h"

// The edit values of a photo: its edit record, with the photo-level grey flag folded in.
CPhotoEdits PhotoEditsOf(const CPhoto& photo);

// Where the print of a slot comes from: crop (pixels of the file's picture of sourceWidth ×
// sourceHeight; negative left or top in fit mode), cut from the decoded picture in hand of
// pictureWidth × pictureHeight. When maxPpi is above 0 and the print would carry more pixels per
// inch than that, the picture is first reduced to what maxPpi needs; 0 never reduces.
CPrintSource SlotPrintSource(const CFRect& crop, int sourceWidth, int sourceHeight, int pictureWidth,
                             int pictureHeight, const CProduct& product, double maxPpi = 0);

// The values of the print of a photo's slot cut from a decoded picture (source.Crop is the slot's
// crop): the photo's edits, grey flag, rotation and recorded quality (at most 90) with the given
// sepia tone. The one computation behind print files and the screen preview.
CPrintFile PhotoPrintValues(const CPhoto& photo, const CPrintSource& source, const CSepiaTone& sepia);
