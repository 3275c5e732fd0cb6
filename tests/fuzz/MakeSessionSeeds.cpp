// Writes a few valid saved sessions into a folder, as the seed corpus of the session fuzzer.
#include <cstdio>
#include <memory>
#include <string>

#include "model/LMSession.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_session_seeds FOLDER\n");
    return 2;
  }
  // A slash is appended so file names join directly; the folder must already exist, as nothing
  // here creates it.
  const std::string folder = std::string(argv[1]) + "/";
  // Four sessions with zero to three items; item i sets quantity and print file at index i and
  // carries i red-eye nodes and i data bytes, so each seed is larger than the last.
  for (int items = 0; items <= 3; ++items) {
    CLMSession s;
    s.OrderDocument = std::string(static_cast<std::size_t>(items) * 5 + 3, 'd');
    // A card number only in odd sessions, so both empty and filled cards are seeded.
    s.CardNumber = items % 2 ? "4111111111111111" : "";
    s.CardSecurityCode = "123";
    s.CouponCode = "SAVE";
    s.Summary[0] = {"2", "4 x 6", "$0.29", "$0.58", 1};
    for (int i = 0; i < items; ++i) {
      auto item = std::make_unique<CUploadItem>();
      item->UploadFile = "/tmp/job" + std::to_string(i) + ".tmp";
      item->Product.Name = "4x6";
      item->Photo.Quantity[i] = 2;
      item->Photo.PrintFile[i] = item->UploadFile;
      for (int n = 0; n < i; ++n) item->Photo.Edits.RedEyes.push_back(std::make_unique<CRedEyeNode>());
      item->Photo.DataBlock = std::string(static_cast<std::size_t>(i), 'b');
      s.Items.push_back(std::move(item));
    }
    const std::string path = folder + "session" + std::to_string(items) + ".sss";
    // Stops at the first failed save with status 1.
    if (!s.Save(path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
