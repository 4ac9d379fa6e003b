// The glyph service forwards to the installed backend.
#include "platform/glyphs.h"

#include "platform/backend.h"

namespace platform {

std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& request) {
  return CurrentBackend().CreateGlyphFont(request);
}

}  // namespace platform
