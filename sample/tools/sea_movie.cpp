/*
 * Draws a sea scene one frame at a time and saves the frames as numbered PNG files in a "sea"
 * subfolder. Each picture depends on its frame number alone, so frames can be drawn in any order.
 * Writing stops at the first failure and leaves the earlier files in place.
 */
#include "sample/tools/sea_movie.h"

#include <cstdio>

#include "sample/tools/pictures.h"
#include "tools/odnkit/png_io.h"

namespace fs = std::filesystem;

namespace sample {
namespace {

constexpr int W = kScreenWidth, H = kScreenHeight;
constexpr int kHorizon = 330;

// A wave crest: a light band whose height follows a triangle wave, so that it rolls as the phase moves.
void PaintCrests(Canvas& c, int y, int spacing, int phase, Rgba colour) {
  for (int x = 0; x < W; ++x) {
    const int t = (x + phase) % spacing;
    const int rise = t < spacing / 2 ? t : spacing - t;
    // Heights run from 2 to 5 pixels: with spacing 48, t = 24 gives rise 24 and 2 + 144 / 48 = 5.
    const int height = 2 + rise * 6 / spacing;
    c.PaintRect(x, y - height, 1, height, colour);
  }
}

void PaintBoat(Canvas& c, int x, int y) {
  // Two triangles sharing a diagonal make the hull, 90 wide at the top and 60 at the bottom.
  c.PaintTriangle(x, y, x + 90, y, x + 75, y + 22, {120, 70, 40, 255});
  c.PaintTriangle(x, y, x + 15, y + 22, x + 75, y + 22, {120, 70, 40, 255});
  c.PaintRect(x + 42, y - 70, 4, 70, {80, 50, 30, 255});
  c.PaintTriangle(x + 47, y - 68, x + 47, y - 8, x + 88, y - 8, {245, 240, 225, 255});
}

}  // namespace

Canvas DrawSeaFrame(int frame) {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, kHorizon, {120, 170, 230, 255}, {225, 215, 200, 255});
  c.PaintDisc(610, 150, 48, {255, 236, 170, 255});
  c.PaintDisc(610, 150, 40, {255, 248, 215, 255});
  c.VerticalGradient(0, kHorizon, W, H - kHorizon, {60, 120, 170, 255}, {20, 60, 110, 255});
  // Nearer waves are larger and roll faster; one clip moves each row by whole periods, so it loops.
  for (int row = 0; row < 9; ++row) {
    // The gaps widen towards the viewer. Row 8 gives y = 600, just below the picture, but crests
    // are painted upwards from y, so it still shows.
    const int y = kHorizon + 14 + row * row * 3 + row * 8;
    const int spacing = 48 + row * 16;
    const int phase = frame * spacing * (1 + row % 3) / kSeaMovieFrames;
    PaintCrests(c, y, spacing, phase, {200, 225, 240, uint8_t(110 + row * 12)});
  }
  PaintBoat(c, 80 + frame * 480 / kSeaMovieFrames, kHorizon + 60 + (frame % 4 < 2 ? 0 : 2));
  return c;
}

bool WriteSeaMovieFrames(const fs::path& folder, std::string* error) {
  const fs::path dir = folder / "sea";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A folder that already exists leaves ec clear, so a repeated run gets past this check.
  if (ec) {
    if (error != nullptr) *error = dir.string() + ": " + ec.message();
    return false;
  }
  for (int frame = 0; frame < kSeaMovieFrames; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.png", frame);
    if (!odnkit::WritePngFile(dir / name, DrawSeaFrame(frame).image(), error)) return false;
  }
  return true;
}

}  // namespace sample
