// The real glyph service: a face chosen through fontconfig, rendered by FreeType in 17 grey levels.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/glyphs.h"

namespace platform {

// The face is the requested one when it is installed, else IPAGothic, else the best Japanese face
// (monospace, then sans preferred). A face without Japanese gives no font: nullptr.
std::unique_ptr<GlyphFont> CreateFreeTypeFont(const FontRequest& request);

// FreeType's 0..255 coverage to a grey level 0..16, rounded to the nearest level like the count of
// covered samples of a 4 x 4 grid: below 1/32 gives 0 (a pixel the engine leaves untouched), 31/32 and
// more gives 16.
inline uint8_t CoverageToLevel(uint8_t coverage) { return static_cast<uint8_t>((coverage * 16 + 127) / 255); }

}  // namespace platform
