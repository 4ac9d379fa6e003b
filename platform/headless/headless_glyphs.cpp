/*
 * Makes artificial glyphs, so that text code meets predictable shapes: a character becomes a
 * bordered box whose size, origin and advance follow from the font height. Fonts store only that
 * height and ask one shared, mutex-guarded source on each call, so overrides set on the source
 * also reach fonts already made. Font creation goes through the same source, which records the
 * request and can refuse it.
 */
#include "platform/headless_glyphs.h"

#include <algorithm>
#include <cstdlib>

#include "platform/headless_costs.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr uint16_t kAsciiSpace = 0x20;
constexpr uint16_t kIdeographicSpace = 0x8140;

class HeadlessGlyphFont final : public GlyphFont {
 public:
  explicit HeadlessGlyphFont(int height) : height_(height) {}
  int Ascent() const override { return HeadlessGlyphs().Ascent(height_); }
  int Height() const override { return height_; }
  std::string FamilyName() const override { return "headless"; }
  bool RenderGlyph(uint16_t sjisCode, GlyphBitmap& out) override {
    // Charged before rendering, so a missing glyph costs as much as a drawn one.
    ChargeHeadlessGlyph();
    return HeadlessGlyphs().Render(height_, sjisCode, out);
  }

 private:
  int height_;
};

// The pitch may exceed the width; the padding bytes stay 0. A box one or two pixels wide is all
// border.
void FillBox(uint32_t width, uint32_t height, GlyphBitmap& out) {
  out.metrics.blackBoxX = width;
  out.metrics.blackBoxY = height;
  out.pitch = GlyphPitch(width);
  out.levels.assign(size_t(out.pitch) * height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      bool border = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
      out.levels[size_t(y) * size_t(out.pitch) + x] = border ? 8 : kGlyphLevelMax;
    }
}

}  // namespace

void HeadlessGlyphSource::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  widths_.clear();
  glyphs_.clear();
  missing_.clear();
  // Negative means no override: the ascent then follows from the font height.
  ascent_ = -1;
  createFails_ = false;
  requests_.clear();
}

void HeadlessGlyphSource::SetBoxWidth(uint16_t code, uint32_t width) {
  std::lock_guard<std::mutex> lock(mutex_);
  widths_[code] = width;
}

void HeadlessGlyphSource::SetGlyph(uint16_t code, GlyphBitmap glyph) {
  std::lock_guard<std::mutex> lock(mutex_);
  glyphs_[code] = std::move(glyph);
}

void HeadlessGlyphSource::SetMissing(uint16_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  missing_.insert(code);
}

void HeadlessGlyphSource::SetAscent(int ascent) {
  std::lock_guard<std::mutex> lock(mutex_);
  ascent_ = ascent;
}

void HeadlessGlyphSource::SetCreateFails(bool fails) {
  std::lock_guard<std::mutex> lock(mutex_);
  createFails_ = fails;
}

std::vector<FontRequest> HeadlessGlyphSource::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool HeadlessGlyphSource::Create(const FontRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before the outcome is decided, so refused requests are listed too.
  requests_.push_back(request);
  return !createFails_ && request.height != 0;
}

int HeadlessGlyphSource::Ascent(int height) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ascent_ >= 0 ? ascent_ : std::max(height - 3, 0);
}

bool HeadlessGlyphSource::Render(int height, uint16_t code, GlyphBitmap& out) const {
  // Cleared first, so a failed call leaves nothing of an earlier glyph in out.
  out = GlyphBitmap{};
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked before the custom glyphs, so a code marked missing fails even if it has one.
  if (missing_.count(code) || SjisCodeToUnicode(code) == 0) return false;
  if (auto it = glyphs_.find(code); it != glyphs_.end()) {
    out = it->second;
    return true;
  }
  bool wide = code > 0xFF;
  int advance = wide ? height : height / 2;
  // Worked out in place because calling Ascent() would lock the mutex a second time.
  int ascent = ascent_ >= 0 ? ascent_ : std::max(height - 3, 0);
  out.metrics.cellIncX = static_cast<int16_t>(advance);
  // Spaces carry an advance but no ink, and a box width set for them has no effect.
  if (code == kAsciiSpace || code == kIdeographicSpace) return true;

  uint32_t boxHeight = uint32_t(std::max(height - 4, 1));
  // At height 24 a wide box is 20 across and a narrow one 12 - 2 = 10; the floor of 1 keeps tiny
  // fonts from an empty or negative box.
  uint32_t boxWidth = uint32_t(std::max(wide ? height - 4 : height / 2 - 2, 1));
  int originX = wide ? 2 : 1;
  if (auto it = widths_.find(code); it != widths_.end()) {
    boxWidth = it->second;
    // An overridden box is centred in the advance: width 7 in 20 starts at 6. One wider than the
    // advance starts at 0.
    originX = std::max((advance - int(boxWidth)) / 2, 0);
  }
  FillBox(boxWidth, boxHeight, out);
  out.metrics.originX = originX;
  out.metrics.originY = ascent - 2;
  return true;
}

HeadlessGlyphSource& HeadlessGlyphs() {
  static HeadlessGlyphSource source;
  return source;
}

std::unique_ptr<GlyphFont> CreateHeadlessGlyphFont(const FontRequest& request) {
  if (!HeadlessGlyphs().Create(request)) return nullptr;
  // A negative height counts by its magnitude, so -20 and 20 draw alike.
  return std::make_unique<HeadlessGlyphFont>(std::abs(request.height));
}

}  // namespace platform
