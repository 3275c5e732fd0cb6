// A photo-like synthetic JPEG for the benchmarks.
#pragma once

#include <string>

// Writes a w × h JPEG at quality 92 with a sky gradient, rolling hills, a sun, fine texture and sensor
// noise, so that JPEG sizes and decode work resemble a camera's. false when it cannot be written.
bool MakeSyntheticPhoto(const std::string& path, int w, int h);
