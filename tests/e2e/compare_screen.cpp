// Compares the game area of a real-window screenshot loosely with a headless golden frame:
//
//   e2e_compare_screen SHOT.png GOLDEN.png X Y [--text X,Y,W,H] [--out CROP.png]
//   e2e_compare_screen --crop SHOT.png X Y CROP.png      only writes the game area
//
// X, Y is where the game's 800 x 600 client area sits in the screenshot. The text rectangle is left
// out of the comparison, since the real window draws the message text with the real font and the
// headless run with fixed boxes; inside it the screenshot must show ink (bright glyph pixels) where
// the golden does. The rest must match within a small tolerance: the mean difference per channel
// at most 2 levels, and no more than 0.5 % of the pixels off by more than 24 levels.
// Exit 0 when the screenshot matches, 1 when it does not, 2 for a wrong command line or file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

bool ParseBox(const char* text, Box& box) {
  return std::sscanf(text, "%d,%d,%d,%d", &box.x, &box.y, &box.w, &box.h) == 4 && box.w > 0 && box.h > 0;
}

// Bright pixels of the text area: glyph cores in white text on the dark window plate.
size_t InkPixels(const std::vector<uint8_t>& bgra, int stride, int x0, int y0, const Box& text) {
  size_t ink = 0;
  for (int y = text.y; y < text.y + text.h; ++y)
    for (int x = text.x; x < text.x + text.w; ++x) {
      const uint8_t* p = &bgra[(size_t(y0 + y) * size_t(stride) + size_t(x0 + x)) * 4];
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++ink;
    }
  return ink;
}

}  // namespace

bool WriteCrop(const std::vector<uint8_t>& shot, int shotW, int gameX, int gameY, int w, int h,
               const std::string& out) {
  std::vector<uint8_t> crop(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    std::copy_n(&shot[(size_t(gameY + y) * size_t(shotW) + size_t(gameX)) * 4], size_t(w) * 4,
                &crop[size_t(y) * size_t(w) * 4]);
  return platform::SavePng(out, crop.data(), w, h, w * 4);
}

constexpr int kGameWidth = 800, kGameHeight = 600;

int Crop(int argc, char** argv) {
  std::vector<uint8_t> shot;
  int shotW = 0, shotH = 0;
  const int gameX = std::atoi(argv[3]), gameY = std::atoi(argv[4]);
  if (argc != 6 || !platform::LoadPng(argv[2], shot, shotW, shotH)) {
    std::fprintf(stderr, "e2e_compare_screen --crop: give a readable SHOT.png, X, Y and CROP.png\n");
    return 2;
  }
  if (gameX < 0 || gameY < 0 || gameX + kGameWidth > shotW || gameY + kGameHeight > shotH) {
    std::fprintf(stderr, "e2e_compare_screen: the game area is not inside the screenshot\n");
    return 2;
  }
  return WriteCrop(shot, shotW, gameX, gameY, kGameWidth, kGameHeight, argv[5]) ? 0 : 2;
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--crop") return argc == 6 ? Crop(argc, argv) : 2;
  if (argc < 5) {
    std::fprintf(stderr, "usage: e2e_compare_screen SHOT.png GOLDEN.png X Y [--text X,Y,W,H] [--out CROP.png]\n");
    return 2;
  }
  const int gameX = std::atoi(argv[3]), gameY = std::atoi(argv[4]);
  Box text;
  bool haveText = false;
  std::string out;
  for (int i = 5; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--text" && ParseBox(argv[i + 1], text)) {
      haveText = true;
    } else if (option == "--out") {
      out = argv[i + 1];
    } else {
      std::fprintf(stderr, "e2e_compare_screen: bad option %s %s\n", argv[i], argv[i + 1]);
      return 2;
    }
  }
  std::vector<uint8_t> shot, golden;
  int shotW = 0, shotH = 0, w = 0, h = 0;
  if (!platform::LoadPng(argv[1], shot, shotW, shotH) || !platform::LoadPng(argv[2], golden, w, h)) {
    std::fprintf(stderr, "e2e_compare_screen: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  if (gameX < 0 || gameY < 0 || gameX + w > shotW || gameY + h > shotH) {
    std::fprintf(stderr, "e2e_compare_screen: the game area %d,%d %dx%d is not inside the %dx%d screenshot\n", gameX,
                 gameY, w, h, shotW, shotH);
    return 2;
  }
  if (!out.empty()) WriteCrop(shot, shotW, gameX, gameY, w, h, out);

  uint64_t sum = 0;
  size_t compared = 0, far = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (haveText && text.Holds(x, y)) continue;
      const uint8_t* a = &shot[(size_t(gameY + y) * size_t(shotW) + size_t(gameX + x)) * 4];
      const uint8_t* b = &golden[(size_t(y) * size_t(w) + size_t(x)) * 4];
      int largest = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(a[c]) - int(b[c]));
        sum += uint64_t(d);
        largest = std::max(largest, d);
      }
      if (largest > 24) ++far;
      ++compared;
    }
  const double mean = compared ? double(sum) / double(compared * 3) : 0.0;
  const double farShare = compared ? double(far) / double(compared) : 0.0;
  bool ok = mean <= 2.0 && farShare <= 0.005;
  std::printf("mean difference %.3f, %.3f %% of the pixels off by more than 24", mean, farShare * 100.0);
  if (haveText) {
    const size_t shotInk = InkPixels(shot, shotW, gameX, gameY, text);
    const size_t goldenInk = InkPixels(golden, w, 0, 0, text);
    // Real glyphs have far less ink than the headless boxes; a tenth of it is plainly text.
    const bool inkMatches = goldenInk == 0 ? shotInk < 200 : shotInk * 10 >= goldenInk;
    std::printf(", text ink=%zu (golden %zu)", shotInk, goldenInk);
    ok = ok && inkMatches;
  }
  std::printf(": %s\n", ok ? "matches" : "differs");
  return ok ? 0 : 1;
}
