#include "sample/tools/extra_menu_pictures.h"

#include <cstdio>
#include <functional>
#include <system_error>

#include "sample/tools/canvas.h"
#include "sample/tools/pictures.h"
#include "tools/odnkit/png_io.h"

namespace fs = std::filesystem;

namespace sample {
namespace {

constexpr int W = kScreenWidth, H = kScreenHeight;
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{255, 255, 255, 255};

void CenteredText(Canvas& c, int x, int y, int w, int h, const char* text, int scale, Rgba colour) {
  c.PaintText(x + (w - Canvas::TextWidth(text, scale)) / 2, y + (h - 7 * scale) / 2, text, scale, colour);
}

// Screen 70: the extra menu's background, a night-blue field with a faint grid.
Canvas DrawExtraBackground() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, H, {16, 20, 56, 255}, {52, 30, 80, 255});
  for (int x = 0; x < W; x += 40) c.PaintRect(x, 0, 1, H, {255, 255, 255, 24});
  for (int y = 0; y < H; y += 40) c.PaintRect(0, y, W, 1, {255, 255, 255, 24});
  c.PaintText(40, 30, "EXTRA", 6, {250, 220, 140, 255});
  return c;
}

// Screens 71 and 72: the gallery's two pictures, a harbour at dusk and a field of flowers.
Canvas DrawHarbour() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, 360, {250, 150, 90, 255}, {120, 60, 110, 255});
  c.VerticalGradient(0, 360, W, 240, {30, 50, 100, 255}, {10, 20, 50, 255});
  c.PaintDisc(560, 330, 60, {255, 210, 120, 255});
  c.VerticalGradient(0, 360, W, 240, {30, 50, 100, 200}, {10, 20, 50, 255});
  for (int k = 0; k < 5; ++k) c.FillRect(80 + 130 * k, 300 - 20 * (k % 2), 60, 60 + 20 * (k % 2), {40, 30, 50, 255});
  return c;
}

Canvas DrawFlowers() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, 300, {120, 190, 250, 255}, {200, 230, 255, 255});
  c.VerticalGradient(0, 300, W, 300, {90, 170, 80, 255}, {40, 110, 40, 255});
  for (int k = 0; k < 60; ++k) {
    const int x = (k * 137) % W, y = 320 + (k * 71) % 270;
    c.PaintDisc(x, y, 6 + k % 5, k % 3 == 0 ? Rgba{250, 120, 160, 255} : Rgba{255, 230, 90, 255});
  }
  return c;
}

// Freeparts 70 and 71: the previews of the two pictures, 200 x 150 with a frame.
Canvas Preview(const Canvas& picture) {
  Canvas c(200, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) c.Set(x, y, picture.Get(x * 4, y * 4));
  c.OutlineRoundRect(0, 0, 200, 150, 6, kWhite);
  return c;
}

// Sprite 70: the extra menu's parts sheet. Buttons 0-6 (normal looks left, lit looks right):
// music 1, music 2, gallery, story, replay, title, and the gallery's way back to the menu. The now-playing mark
// at (480, 0), 40 x 40; the gallery's frames at (480, 100): a locked one and the lit one at (480, 260),
// 200 x 150 each.
Canvas DrawExtraSheet() {
  Canvas c(W, H, kClear);
  const char* const labels[] = {"MUSIC 1", "MUSIC 2", "GALLERY", "STORY", "REPLAY", "TITLE", "MENU"};
  for (int k = 0; k < 7; ++k) {
    const int y = kExtraButtonHeight * k;
    c.FillRoundRect(0, y + 2, kExtraButtonWidth, kExtraButtonHeight - 4, 10, {30, 40, 90, 230});
    c.OutlineRoundRect(0, y + 2, kExtraButtonWidth, kExtraButtonHeight - 4, 10, {150, 170, 240, 255});
    CenteredText(c, 0, y, kExtraButtonWidth, kExtraButtonHeight, labels[k], 3, {210, 220, 255, 255});
    c.FillRoundRect(kExtraButtonWidth, y + 2, kExtraButtonWidth, kExtraButtonHeight - 4, 10, {240, 200, 90, 245});
    c.OutlineRoundRect(kExtraButtonWidth, y + 2, kExtraButtonWidth, kExtraButtonHeight - 4, 10, kWhite);
    CenteredText(c, kExtraButtonWidth, y, kExtraButtonWidth, kExtraButtonHeight, labels[k], 3, {60, 30, 10, 255});
  }
  c.PaintDisc(500, 20, 16, {250, 220, 140, 255});
  c.PaintTriangle(494, 10, 494, 30, 512, 20, {60, 30, 10, 255});
  c.FillRoundRect(480, 100, 200, 150, 8, {60, 60, 80, 240});
  c.OutlineRoundRect(480, 100, 200, 150, 8, {140, 140, 170, 255});
  CenteredText(c, 480, 100, 200, 150, "?", 8, {140, 140, 170, 255});
  for (int k = 0; k < 4; ++k) c.OutlineRoundRect(480 + k, 260 + k, 200 - 2 * k, 150 - 2 * k, 8, {250, 220, 140, 255});
  return c;
}

// Sprite 71: the custom choice's windows, 320 x 48: normal at (0, 0), hovered at (0, 60), already
// read at (0, 120).
Canvas DrawChoiceWindows() {
  Canvas c(W, H, kClear);
  const Rgba fills[] = {{240, 240, 250, 235}, {255, 225, 140, 245}, {200, 200, 210, 235}};
  for (int k = 0; k < 3; ++k) {
    c.FillRoundRect(0, 60 * k, 320, 48, 12, fills[k]);
    c.OutlineRoundRect(0, 60 * k, 320, 48, 12, {60, 60, 90, 255});
  }
  return c;
}

Canvas Black() { return Canvas(W, H); }
Canvas Empty() { return Canvas(W, H, kClear); }
Canvas EmptySmall() { return Canvas(8, 8, kClear); }

// Writes folder/NN.png unless another picture already took the entry.
bool Write(const fs::path& dir, int entry, const std::function<Canvas()>& paint, bool keep, std::string* error) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d.png", entry);
  std::error_code ec;
  if (keep && fs::exists(dir / name, ec)) return true;
  return odnkit::WritePngFile(dir / name, paint().image(), error);
}

}  // namespace

bool WriteExtraMenuPictures(const fs::path& folder, std::string* error) {
  const struct {
    const char* dir;
    std::function<Canvas()> filler;
    std::vector<std::pair<int, std::function<Canvas()>>> pictures;
  } archives[] = {
      {"screens", Black, {{70, DrawExtraBackground}, {71, DrawHarbour}, {72, DrawFlowers}}},
      {"sprites", Empty, {{70, DrawExtraSheet}, {71, DrawChoiceWindows}}},
      {"freeparts", EmptySmall, {{70, [] { return Preview(DrawHarbour()); }}, {71, [] { return Preview(DrawFlowers()); }}}},
  };
  for (const auto& archive : archives) {
    const fs::path dir = folder / archive.dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& [entry, paint] : archive.pictures)
      if (!Write(dir, entry, paint, false, error)) return false;
    for (int entry = 0; entry < 70; ++entry)
      if (!Write(dir, entry, archive.filler, true, error)) return false;
  }
  return true;
}

}  // namespace sample
