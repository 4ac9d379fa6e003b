// The message text rasteriser's walk over arbitrary bytes: page codes, hanging punctuation and
// narrow or oversized glyphs of the headless fake font, clipped to the 880 x 160 coverage buffer.
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless_glyphs.h"

namespace {

constexpr size_t kBufferBytes = size_t(kTextImageWidth) * kTextImageHeight * 3;

void CheckMarks() {
  fuzz::Check(gTextWaitMarkCount >= 0 && gTextWaitMarkCount <= int32_t(gTextWaitMarks.size()), "too many wait marks");
  fuzz::Check(gTextLineBreakCount >= 0 && gTextLineBreakCount <= int32_t(gTextLineBreaks.size()),
              "too many line breaks");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

// The input: a byte of options (screen width, clear, widths recorded, live page), one glyph's code
// and box width and the font's ascent, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t options = in.Byte();
  const uint16_t code = in.Word();
  const uint8_t boxWidth = in.Byte();
  const int8_t ascent = int8_t(in.Byte());
  const std::span<const uint8_t> text = in.Rest();

  gScreenWidth = options & 1 ? 640 : 800;
  gScreenHeight = options & 1 ? 480 : 600;
  platform::HeadlessGlyphs().Reset();
  platform::HeadlessGlyphs().SetBoxWidth(code, boxWidth);
  if (options & 0x10) platform::HeadlessGlyphs().SetAscent(ascent);
  CreateMessageFont(platform::kNoWindow);
  gBacklogIndex = options & 8 ? 1 : 0;
  // The callers clear the width tables before a render that fills them (SetMessage, the log).
  gBacklog[0].charX.fill(0);
  gBacklog[0].charLine.fill(0);

  // Exact sizes, so that a read or write one past either end is seen; the text is rewritten in place.
  std::vector<uint8_t> buffer(kBufferBytes);
  std::vector<char> copy(text.begin(), text.end());
  const int cells = RenderMessageText(copy, buffer, options & 2);
  fuzz::Check(cells >= 0, "a negative cell count");
  CheckMarks();

  copy.assign(text.begin(), text.end());
  const int positions = RenderMessageTextWithWidths(copy, buffer, options & 2, options & 4);
  fuzz::Check(positions >= 0, "a negative position count");
  CheckMarks();
  gLayers[LayerText].value5 = positions;
  ComputeCharOffsets();
  DestroyMessageFont();
  return 0;
}
