// The headless backend's fake glyph source: fixed boxes instead of a real face, so text layout can be
// tested pixel for pixel. For a font of cell height h (the request's height, or its magnitude):
//   ascent h - 3 (21 at 24);
//   a two-byte code: a (h - 4) x (h - 4) box (20 x 20 at 24), origin (2, ascent - 2), advance h;
//   a one-byte code: a (h / 2 - 2) x (h - 4) box, origin (1, ascent - 2), advance h / 2;
//   the spaces 0x20 and 0x8140: no ink (0 x 0 box), the same advances;
//   a code that is not a Shift-JIS character: not rendered.
// A box is level 16 inside a one-pixel border at level 8, so the level mapping shows in a test.
// Tests change the source through HeadlessGlyphs(); fonts already made see the change at once.
// Installing a headless backend resets it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/glyphs.h"

namespace platform {

class HeadlessGlyphSource {
 public:
  void Reset();
  // A box of this width instead of the default one (height, origin y and advance unchanged; the box
  // is centred in the advance where it fits).
  void SetBoxWidth(uint16_t code, uint32_t width);
  // Exactly this glyph for the code (its levels must hold pitch x blackBoxY bytes).
  void SetGlyph(uint16_t code, GlyphBitmap glyph);
  // The font lacks the code: RenderGlyph returns false.
  void SetMissing(uint16_t code);
  // Ascent of every font instead of h - 3.
  void SetAscent(int ascent);
  // Every following CreateGlyphFont fails, as with no usable face.
  void SetCreateFails(bool fails);

  // Every font request so far, in order.
  std::vector<FontRequest> requests() const;

  // Used by the fake fonts.
  bool Create(const FontRequest& request);
  int Ascent(int height) const;
  bool Render(int height, uint16_t code, GlyphBitmap& out) const;

 private:
  mutable std::mutex mutex_;
  std::map<uint16_t, uint32_t> widths_;
  std::map<uint16_t, GlyphBitmap> glyphs_;
  std::set<uint16_t> missing_;
  int ascent_ = -1;  // -1: h - 3
  bool createFails_ = false;
  std::vector<FontRequest> requests_;
};

// The one source behind every fake font.
HeadlessGlyphSource& HeadlessGlyphs();

// What the headless backend's CreateGlyphFont returns.
std::unique_ptr<GlyphFont> CreateHeadlessGlyphFont(const FontRequest& request);

}  // namespace platform
