#include "sample/tools/pictures.h"
#include "sample/tools/chart_log_pictures.h"
#include "sample/tools/settings_pictures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "sample/tools/choice_parts.h"
#include "sample/tools/save_pictures.h"
#include "tools/odnkit/png_io.h"

namespace fs = std::filesystem;

namespace sample {
namespace {

constexpr int W = kScreenWidth, H = kScreenHeight;
constexpr Rgba kClear{0, 0, 0, 0};

// A fixed pseudo-random sequence (stars, windows, leaves), the same on every machine.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  int Next(int range) {
    state_ = state_ * 1103515245u + 12345u;
    return int((state_ >> 16) % uint32_t(range));
  }

 private:
  uint32_t state_;
};

// A hill whose top is a parabola: `peak` rows above `base` at column cx, reaching `base` at cx +- half.
void PaintHill(Canvas& c, int cx, int half, int base, int peak, Rgba top, Rgba bottom) {
  for (int x = std::max(cx - half, 0); x <= std::min(cx + half, W - 1); ++x) {
    const int dx = x - cx;
    const int y0 = base - peak + int(int64_t(dx) * dx * peak / (int64_t(half) * half));
    for (int y = std::max(y0, 0); y < H; ++y) c.Paint(x, y, Mix(top, bottom, y - y0, H - y0));
  }
}

void PaintTree(Canvas& c, int x, int ground, int size) {
  c.PaintRect(x - size / 8, ground - size, size / 4, size, {110, 76, 48, 255});
  const Rgba leaves{60, 140, 70, 255}, light{90, 170, 90, 255};
  c.PaintDisc(x, ground - size - size / 3, size / 2, leaves);
  c.PaintDisc(x - size / 3, ground - size, size / 3, leaves);
  c.PaintDisc(x + size / 3, ground - size, size / 3, leaves);
  c.PaintDisc(x - size / 6, ground - size - size / 2, size / 5, light);
}

Canvas DrawBlack() { return Canvas(W, H, {0, 0, 0, 255}); }
Canvas DrawWhite() { return Canvas(W, H, {255, 255, 255, 255}); }

// The title: a sky just before dawn over dark hills, with the game's name.
Canvas DrawTitle() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, 300, {12, 16, 48, 255}, {70, 52, 110, 255});
  c.VerticalGradient(0, 300, W, 300, {70, 52, 110, 255}, {236, 150, 110, 255});
  Lcg random(7);
  for (int i = 0; i < 90; ++i) {
    const int x = random.Next(W), y = random.Next(280), bright = 150 + random.Next(106);
    c.PaintRect(x, y, 1 + (i % 7 == 0), 1 + (i % 7 == 0), {uint8_t(bright), uint8_t(bright), 255, 255});
  }
  PaintHill(c, 180, 420, 640, 190, {36, 30, 62, 255}, {20, 18, 40, 255});
  PaintHill(c, 640, 380, 650, 150, {46, 36, 70, 255}, {26, 22, 46, 255});
  const char* title = "A MORNING WALK";
  c.PaintText((W - Canvas::TextWidth(title, 6)) / 2 + 3, 163, title, 6, {20, 10, 40, 160});
  c.PaintText((W - Canvas::TextWidth(title, 6)) / 2, 160, title, 6, {255, 238, 210, 255});
  const char* subtitle = "PIM0738 SAMPLE GAME";
  c.PaintText((W - Canvas::TextWidth(subtitle, 2)) / 2, 230, subtitle, 2, {220, 210, 240, 255});
  return c;
}

// A morning hill: the first scene.
Canvas DrawHill() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, 420, {110, 170, 235, 255}, {215, 236, 250, 255});
  c.PaintDisc(610, 120, 80, {255, 250, 220, 60});
  c.PaintDisc(610, 120, 62, {255, 246, 200, 120});
  c.PaintDisc(610, 120, 46, {255, 244, 190, 255});
  const Rgba cloud{255, 255, 255, 220};
  for (int i = 0; i < 5; ++i) c.PaintDisc(150 + i * 34, 110 + (i % 2) * 10, 30 + (i % 3) * 6, cloud);
  for (int i = 0; i < 4; ++i) c.PaintDisc(420 + i * 28, 190 + (i % 2) * 8, 22 + (i % 2) * 6, cloud);
  PaintHill(c, 620, 460, 470, 150, {120, 180, 110, 255}, {80, 140, 80, 255});
  PaintHill(c, 150, 650, 560, 220, {100, 170, 90, 255}, {60, 120, 60, 255});
  // A path winding down the nearer hill.
  for (int y = 356; y < H; ++y) {
    const int half = 4 + (y - 356) / 4;
    const int centre = 300 + (y - 356) * (y - 356) / 180 - (y - 356) / 2;
    c.PaintRect(centre - half, y, 2 * half, 1, {214, 196, 150, 255});
  }
  PaintTree(c, 120, 390, 90);
  PaintTree(c, 700, 380, 60);
  Lcg random(11);
  for (int i = 0; i < 60; ++i) {
    const int x = random.Next(W), y = 460 + random.Next(140);
    const Rgba flower = (i % 3 == 0) ? Rgba{255, 240, 120, 255} : (i % 3 == 1) ? Rgba{255, 190, 210, 255}
                                                                              : Rgba{250, 250, 250, 255};
    c.PaintRect(x, y, 3, 3, flower);
  }
  return c;
}

// A street of the little town, with the bakery that opens early.
Canvas DrawTown() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, 360, {250, 206, 160, 255}, {255, 238, 210, 255});
  struct House {
    int x, w, h;
    Rgba wall, roof;
  };
  const House houses[] = {
      {0, 170, 250, {206, 180, 150, 255}, {150, 80, 70, 255}},
      {170, 150, 300, {230, 214, 190, 255}, {90, 100, 130, 255}},
      {320, 200, 230, {240, 226, 200, 255}, {170, 90, 60, 255}},
      {520, 130, 320, {200, 190, 176, 255}, {110, 80, 70, 255}},
      {650, 150, 270, {226, 200, 170, 255}, {80, 110, 90, 255}},
  };
  const int street = 470;
  Lcg random(23);
  for (const House& house : houses) {
    const int top = street - house.h;
    // The bakery's front (the third house) keeps its lower floor for the awning and the sign.
    const int windowsEnd = &house == &houses[2] ? street - 170 : street - 90;
    c.FillRect(house.x, top, house.w, house.h, house.wall);
    c.PaintTriangle(house.x - 8, top, house.x + house.w + 8, top, house.x + house.w / 2, top - 50, house.roof);
    for (int wy = top + 30; wy < windowsEnd; wy += 60)
      for (int wx = house.x + 20; wx + 30 < house.x + house.w - 10; wx += 50) {
        const bool lit = random.Next(3) == 0;
        c.FillRect(wx, wy, 30, 36, lit ? Rgba{255, 226, 150, 255} : Rgba{120, 140, 170, 255});
        c.FillRect(wx + 14, wy, 2, 36, {90, 80, 70, 255});
      }
  }
  // The bakery: a striped awning, a wide lit window and an open door.
  const int bx = 330;
  for (int i = 0; i < 9; ++i)
    c.FillRect(bx + i * 20, street - 130, 20, 26, (i % 2) ? Rgba{250, 250, 240, 255} : Rgba{220, 70, 70, 255});
  c.FillRect(bx + 10, street - 100, 100, 70, {255, 220, 150, 255});
  for (int i = 0; i < 5; ++i) c.PaintDisc(bx + 28 + i * 16, street - 52, 7, {190, 130, 70, 255});
  c.FillRect(bx + 125, street - 100, 44, 100, {110, 70, 50, 255});
  c.FillRect(bx + 129, street - 96, 36, 96, {255, 214, 140, 255});
  c.PaintText(bx + 30, street - 156, "BAKERY", 2, {120, 60, 40, 255});
  // Pavement, road and kerb.
  c.FillRect(0, street, W, 30, {196, 190, 180, 255});
  c.VerticalGradient(0, street + 30, W, H - street - 30, {130, 130, 136, 255}, {96, 96, 104, 255});
  for (int x = 20; x < W; x += 120) c.FillRect(x, 560, 60, 6, {236, 236, 230, 255});
  return c;
}

// Rule masks: the grey value is the threshold at which a pixel turns.
Canvas DrawSweepRule() {
  Canvas c(W, H);
  for (int x = 0; x < W; ++x) {
    const uint8_t v = uint8_t(x * 255 / (W - 1));
    c.FillRect(x, 0, 1, H, {v, v, v, 255});
  }
  return c;
}

Canvas DrawCircleRule() {
  Canvas c(W, H);
  const int64_t far = int64_t(W / 2) * (W / 2) + int64_t(H / 2) * (H / 2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int64_t dx = x - W / 2, dy = y - H / 2;
      // Steps of 8 levels: the rule looks the same and its runs keep the archive small.
      const uint8_t v = uint8_t(std::min<int64_t>(255, (dx * dx + dy * dy) * 255 / far) & ~7);
      c.Set(x, y, {v, v, v, 255});
    }
  return c;
}

Canvas DrawBlindsRule() {
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    const uint8_t v = uint8_t((y % 40) * 255 / 39);
    c.FillRect(0, y, W, 1, {v, v, v, 255});
  }
  return c;
}

Canvas DrawEmptySprite() { return Canvas(W, H, kClear); }

// A character standing in the left part of a transparent sprite (source rectangle 0, 0, 320, 560).
Canvas DrawCharacter(Rgba hair, Rgba clothes, Rgba accent) {
  Canvas c(W, H, kClear);
  const Rgba skin{250, 222, 200, 255};
  c.PaintTriangle(160, 200, 40, 560, 280, 560, clothes);
  c.PaintRect(70, 540, 180, 20, accent);
  c.PaintRect(150, 190, 20, 30, skin);
  c.PaintDisc(160, 130, 78, hair);
  c.PaintDisc(160, 140, 62, skin);
  c.PaintRect(96, 70, 128, 40, hair);
  c.PaintDisc(135, 145, 6, {50, 40, 40, 255});
  c.PaintDisc(185, 145, 6, {50, 40, 40, 255});
  c.PaintRect(150, 175, 20, 4, {210, 110, 110, 255});
  return c;
}

// Draws one button look at its sheet position (the window layout takes rows y + 1 .. y + h).
void DrawButton(Canvas& c, int x, int y, int w, int h, const char* label, bool hover) {
  const Rgba edge = hover ? Rgba{255, 255, 255, 255} : Rgba{150, 170, 230, 255};
  const Rgba fill = hover ? Rgba{92, 120, 200, 240} : Rgba{40, 54, 100, 220};
  const Rgba ink = hover ? Rgba{255, 255, 255, 255} : Rgba{220, 228, 255, 255};
  c.FillRoundRect(x, y + 1, w, h, 4, edge);
  c.FillRoundRect(x + 1, y + 2, w - 2, h - 2, 3, fill);
  c.PaintText(x + (w - Canvas::TextWidth(label, 1)) / 2, y + 1 + (h - 7) / 2, label, 1, ink);
}

// The 24 x 20 icon buttons: a speaker (voice replay) and a bar (hide the window).
void DrawIcon(Canvas& c, int x, int y, bool speaker, int look) {
  const Rgba fill = look == 2 ? Rgba{92, 120, 200, 240} : look == 1 ? Rgba{60, 84, 150, 230} : Rgba{40, 54, 100, 220};
  const Rgba ink = look == 0 ? Rgba{170, 180, 220, 255} : Rgba{255, 255, 255, 255};
  c.FillRoundRect(x, y + 1, 24, 20, 4, {150, 170, 230, 255});
  c.FillRoundRect(x + 1, y + 2, 22, 18, 3, fill);
  if (speaker) {
    c.PaintRect(x + 6, y + 8, 4, 6, ink);
    c.PaintTriangle(x + 9, y + 10, x + 14, y + 5, x + 14, y + 17, ink);
    if (look == 1) c.PaintRect(x + 17, y + 8, 2, 6, ink);
  } else {
    c.PaintRect(x + 6, y + 10, 12, 3, ink);
  }
}

}  // namespace

Canvas DrawPartsSheet() {
  Canvas c(W, H, kClear);

  // Name plates: cell n at ((n mod 5) x 136, (n div 5) x 34), 136 x 34; cell 0 means no name. The
  // sample's names sit in cells 37 and 29, clear of the choice boxes and their lit look in the top
  // rows, of the log's lit arrows and of the timed choice's count-down (its marks are cut from x 400).
  struct Name {
    int cell;
    const char* kana;
    Rgba ink;
  };
  const Name names[] = {{37, "ミナ", {255, 206, 226, 255}}, {29, "ソラ", {200, 230, 255, 255}}};
  for (const Name& name : names) {
    const int x = (name.cell % 5) * 136, y = (name.cell / 5) * 34;
    c.FillRoundRect(x + 2, y + 2, 132, 30, 8, {170, 190, 250, 255});
    c.FillRoundRect(x + 4, y + 4, 128, 26, 6, {28, 38, 80, 235});
    c.PaintKana(x + (136 - Canvas::KanaWidth(name.kana, 2)) / 2, y + 5, name.kana, 2, name.ink);
  }
  // The text shadow's colour is read from this pixel (row 31, column width - 64).
  c.Set(W - 64, 31, {10, 10, 30, 255});

  // The window buttons at the places of the built-in window layout: normal look, then hover look.
  struct Button {
    int x, y, w;
    const char* label;
    int hx, hy;
  };
  const Button buttons[] = {
      {0, 172, 64, "Q.SAVE", 68, 172}, {0, 196, 64, "Q.LOAD", 68, 196}, {0, 220, 64, "AUTO", 68, 220},
      {0, 244, 64, "SKIP", 68, 244},   {160, 172, 72, "SAVE", 161, 194}, {237, 172, 72, "LOAD", 238, 194},
      {314, 172, 72, "OPTION", 315, 194}, {391, 172, 72, "EXIT", 392, 194},
  };
  for (const Button& b : buttons) {
    DrawButton(c, b.x, b.y, b.w, 20, b.label, false);
    DrawButton(c, b.hx, b.hy, b.w, 20, b.label, true);
  }
  // Voice and hide buttons: normal, 26 rows lower the "voice on this page" and "page waits" looks,
  // 52 rows lower the hover look.
  for (int look = 0; look < 3; ++look) {
    DrawIcon(c, 206, 220 + 26 * look, true, look);
    DrawIcon(c, 232, 220 + 26 * look, false, look);
  }
  // The quick-save notice, 128 x 22 from row 270.
  c.FillRoundRect(0, 270, 128, 22, 6, {255, 240, 190, 240});
  c.PaintText((128 - Canvas::TextWidth("QUICK SAVED", 1)) / 2, 277, "QUICK SAVED", 1, {90, 60, 20, 255});

  // The click-wait icon: eight 32 x 32 frames in rows 300 to 331, four plain, four for auto mode.
  const int bob[4] = {0, 2, 4, 2};
  for (int f = 0; f < 8; ++f) {
    const int x = f * 32, y = 300 + 8 + bob[f % 4];
    const Rgba ink = f < 4 ? Rgba{255, 255, 255, 255} : Rgba{255, 200, 120, 255};
    c.PaintTriangle(x + 8, y, x + 24, y, x + 16, y + 12, {0, 0, 0, 120});
    c.PaintTriangle(x + 7, y - 1, x + 23, y - 1, x + 15, y + 11, ink);
    if (f >= 4) c.PaintText(x + 13, y + 14, "A", 1, ink);
  }

  // The title menu's buttons, 150 x 28 (start, load, settings, extra, quit), each in a 152-wide cut:
  // start's normal look at (480, 286), the other normal looks side by side from (0, 404), below the
  // count-down; start's lit look at (256, 272), the next three at x 640 one every 30 rows from 204 (below
  // Sora's plate), quit's at (640, 404).
  const char* const menu[] = {"START", "LOAD", "CONFIG", "EXTRA", "QUIT"};
  for (int k = 0; k < 5; ++k) {
    for (int lit = 0; lit < 2; ++lit) {
      const int x = lit ? (k == 0 ? 256 : 640) : k == 0 ? 480 : 160 * (k - 1);
      const int y = lit ? (k == 0 ? 272 : k < 4 ? 204 + 30 * (k - 1) : 404) : k == 0 ? 286 : 404;
      c.FillRoundRect(x, y, 150, 28, 8, lit ? Rgba{255, 236, 180, 255} : Rgba{170, 190, 250, 255});
      c.FillRoundRect(x + 2, y + 2, 146, 24, 6, lit ? Rgba{200, 120, 60, 245} : Rgba{28, 38, 80, 235});
      c.PaintText(x + (150 - Canvas::TextWidth(menu[k], 2)) / 2, y + 7, menu[k], 2, {255, 255, 255, 255});
    }
  }
  // The title's sparkle: two 32 x 32 cells from (560, 220), a large star and a small one.
  for (int cell = 0; cell < 2; ++cell) {
    const int cx = 560 + 32 * cell + 16, cy = 236, r = cell == 0 ? 12 : 7;
    const Rgba ink{255, 250, 210, 255};
    c.PaintTriangle(cx - r, cy, cx + r, cy, cx, cy - r, ink);
    c.PaintTriangle(cx - r, cy, cx + r, cy, cx, cy + r, ink);
    c.PaintDisc(cx, cy, r / 3, {255, 255, 255, 255});
  }

  // The full-screen log's arrows as they light up under the pointer, 64 x 64 from (428, 220) (older
  // pages) and (492, 220) (newer), each one pixel in from where the log's picture has its arrow.
  const Rgba litArrow{120, 140, 230, 255}, litInk{255, 255, 255, 255};
  c.FillRoundRect(429, 221, 62, 42, 8, litArrow);
  c.PaintTriangle(428 + 32, 228, 428 + 13, 256, 428 + 51, 256, litInk);
  c.FillRoundRect(493, 221, 62, 62, 8, litArrow);
  c.PaintTriangle(492 + 13, 235, 492 + 51, 235, 492 + 32, 271, litInk);

  // The window's CHART button (window style 20), cut 72 x 18 from (469, 173) to x 416; its lit look
  // is cut 72 x 20 from (469, 194) to x 415, so it is drawn a column to the right to stand in place.
  c.FillRoundRect(469, 173, 71, 18, 4, {150, 170, 230, 255});
  c.FillRoundRect(470, 174, 69, 16, 3, {40, 54, 100, 220});
  c.PaintText(469 + (71 - Canvas::TextWidth("CHART", 1)) / 2, 179, "CHART", 1, {220, 228, 255, 255});
  c.FillRoundRect(470, 195, 71, 18, 4, {255, 255, 255, 255});
  c.FillRoundRect(471, 196, 69, 16, 3, {92, 120, 200, 240});
  c.PaintText(470 + (71 - Canvas::TextWidth("CHART", 1)) / 2, 201, "CHART", 1, {255, 255, 255, 255});

  DrawChoiceParts(c);
  DrawCountdownParts(c);

  // The message-window plate: the sheet's bottom 166 rows, drawn full width at the window's level.
  const int plateTop = H - 166;
  c.FillRoundRect(6, plateTop + 4, W - 12, 158, 14, {170, 190, 250, 235});
  c.FillRoundRect(8, plateTop + 6, W - 16, 154, 12, {20, 28, 60, 205});
  return c;
}

// The blink frames of a character's eyes for the extended character slots: 80 x 20 frames stacked
// from the top (open, half closed, closed), for the face of DrawCharacter at (120, 135).
namespace {
Canvas DrawEyesSheet() {
  Canvas c(W, H, kClear);
  const Rgba skin{250, 222, 200, 255}, eye{50, 40, 40, 255};
  for (int f = 0; f < 3; ++f) {
    const int top = 20 * f;
    c.PaintRect(0, top, 80, 20, skin);
    for (int ex : {15, 65}) {
      if (f == 0) c.PaintDisc(ex, top + 10, 6, eye);
      if (f == 1) c.PaintRect(ex - 6, top + 8, 12, 5, eye);
      if (f == 2) c.PaintRect(ex - 6, top + 10, 12, 2, eye);
    }
  }
  return c;
}
}  // namespace

// The confirm box (picture 29): rows 0 to 95 are the box, drawn across the screen's middle with its
// two buttons; rows 96 to 120 hold the lit buttons (yes at x 0, no at x 128); the questions are
// 256 x 32 strips at y 88 + 32 k, k = the action's code mod 10.
Canvas DrawConfirmBox() {
  Canvas c(W, H, {0, 0, 0, 255});
  c.VerticalGradient(0, 0, W, 96, {16, 20, 44, 255}, {34, 40, 84, 255});
  c.FillRect(0, 0, W, 2, {170, 190, 250, 255});
  c.FillRect(0, 94, W, 2, {170, 190, 250, 255});
  const auto button = [&](int x, int y, const char* text, Rgba face, Rgba ink) {
    c.FillRoundRect(x, y, 128, 24, 8, {170, 190, 250, 255});
    c.FillRoundRect(x + 2, y + 2, 124, 20, 6, face);
    c.PaintText(x + (128 - Canvas::TextWidth(text, 2)) / 2, y + 5, text, 2, ink);
  };
  // On the screen the box starts at row 252: the buttons lie at 305 to 329.
  button(232, 53, "YES", {28, 38, 80, 255}, {220, 225, 245, 255});
  button(440, 53, "NO", {28, 38, 80, 255}, {220, 225, 245, 255});
  button(0, 96, "YES", {240, 170, 90, 255}, {40, 20, 10, 255});
  button(128, 96, "NO", {240, 170, 90, 255}, {40, 20, 10, 255});
  const char* const questions[10] = {"LOAD THE QUICK SAVE", "BACK TO THE TITLE", "END THE GAME",
                                     "SAVE HERE",           "LOAD THIS SAVE",    "BACK TO THE TITLE",
                                     "LOOK FOR THE DISC",   "BACK TO THE TITLE", nullptr, nullptr};
  // Strip 0 would overlap the box and the lit buttons; no question uses it.
  for (int k = 1; k < 10; ++k) {
    if (!questions[k]) continue;
    const int y = 88 + 32 * k;
    c.VerticalGradient(0, y + 1, 256, 31, {16, 20, 44, 255}, {26, 30, 64, 255});
    c.PaintText((256 - Canvas::TextWidth(questions[k], 2)) / 2, y + 10, questions[k], 2, {255, 238, 210, 255});
  }
  return c;
}

// The object part of the town scene: a shop sign, 160 x 96, with a clear margin around its board.
Canvas DrawShopSign() {
  Canvas c(160, 96, kClear);
  c.PaintRect(38, 0, 4, 16, {80, 60, 40, 255});
  c.PaintRect(118, 0, 4, 16, {80, 60, 40, 255});
  c.FillRoundRect(8, 14, 144, 76, 10, {150, 96, 52, 255});
  c.OutlineRoundRect(8, 14, 144, 76, 10, {250, 220, 170, 255});
  c.PaintText((160 - Canvas::TextWidth("OPEN", 4)) / 2, 26, "OPEN", 4, {255, 244, 214, 255});
  c.PaintText((160 - Canvas::TextWidth("BAKERY", 2)) / 2, 66, "BAKERY", 2, {255, 214, 150, 255});
  return c;
}

// The free part of the town scene (data08.odn entry 0): a half-clear plate with the hour, 200 x 60.
Canvas DrawTimePlate() {
  Canvas c(200, 60, kClear);
  c.FillRoundRect(0, 0, 200, 60, 14, {20, 28, 60, 190});
  c.OutlineRoundRect(0, 0, 200, 60, 14, {180, 200, 255, 255});
  c.PaintText((200 - Canvas::TextWidth("8 AM", 3)) / 2, 20, "8 AM", 3, {255, 255, 255, 255});
  return c;
}

bool WritePictures(const fs::path& folder, std::string* error) {
  using Painter = std::function<Canvas()>;
  std::vector<Painter> screens = {DrawBlack, DrawTitle, DrawHill, DrawTown, DrawWhite};
  // Pictures 5 to 28 are not used; 29 is the confirm box.
  screens.resize(29, DrawBlack);
  screens.push_back(DrawConfirmBox);
  screens.push_back([] { return DrawSaveScreen(false); });  // 30 and 31: the save and load screens
  screens.push_back([] { return DrawSaveScreen(true); });
  screens.push_back(DrawLoadMenuScreen);  // 32: the title's load menu
  const std::vector<Painter> rules = {DrawSweepRule, DrawCircleRule, DrawBlindsRule};
  std::vector<Painter> sprites(13, DrawEmptySprite);
  sprites[1] = DrawPartsSheet;
  sprites[10] = [] { return DrawCharacter({120, 70, 50, 255}, {240, 150, 180, 255}, {200, 90, 130, 255}); };
  sprites[11] = [] { return DrawCharacter({40, 40, 60, 255}, {110, 150, 220, 255}, {60, 90, 160, 255}); };
  sprites[12] = DrawEyesSheet;
  sprites.push_back(DrawShopSign);
  sprites.resize(30, DrawEmptySprite);
  sprites.push_back(DrawSaveSheet);  // 30: the save and load screens' sheet
  sprites.resize(kSettingsSheetSprite + 1, DrawEmptySprite);
  sprites[kSettingsBackgroundSprite] = DrawSettingsBackground;
  sprites[kSettingsSheetSprite] = DrawSettingsSheet;
  const std::vector<Painter> freeParts = {DrawTimePlate};
  AddChartAndLogPictures(screens, sprites, DrawEmptySprite);

  const struct {
    const char* name;
    const std::vector<Painter>& pictures;
  } archives[] = {{"screens", screens}, {"rules", rules}, {"sprites", sprites}, {"freeparts", freeParts}};
  for (const auto& archive : archives) {
    const fs::path dir = folder / archive.name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (size_t i = 0; i < archive.pictures.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%02zu.png", i);
      if (!odnkit::WritePngFile(dir / name, archive.pictures[i]().image(), error)) return false;
    }
  }
  return true;
}

}  // namespace sample
