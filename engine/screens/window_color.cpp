#include "engine/screens/window_color.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/screens/settings_screen.h"
#include "engine/screens/window_layout.h"
#include "engine/script/message_commands.h"
#include "engine/state/shell_state.h"

namespace {

// Components from scripts and damaged settings files are kept to a byte.
int Byte(int v) { return std::clamp(v, 0, 255); }

WindowColor Current() {
  WindowColor c;
  for (int i = 0; i < 4; ++i) c[size_t(i)] = gOptionParts[size_t(kOptionColourSliders + i)].value;
  return c;
}

void SetCurrent(const WindowColor& c) {
  for (int i = 0; i < 4; ++i) gOptionParts[size_t(kOptionColourSliders + i)].value = c[size_t(i)];
}

// Writes blue, green, red into pixels first down to last (inclusive) of a bottom-up picture `width`
// pixels wide, pixel n at column n mod rowPixels of row n div rowPixels; pixels the picture does not
// hold are left out.
void Paint(PixelBuffer& picture, int64_t first, int64_t last, const WindowColor& c, int64_t width,
           int64_t rowPixels) {
  if (width <= 0 || rowPixels <= 0) return;
  const int64_t pixels = int64_t(picture.size() / 3);
  const int64_t rows = pixels / width + 1;
  first = std::min(first, rows * rowPixels - 1);
  last = std::max<int64_t>(last, 0);
  for (int64_t n = first; n >= last; --n) {
    const int64_t column = n % rowPixels;
    const int64_t at = n / rowPixels * width + column;
    if (column >= width || at >= pixels) continue;
    uint8_t* p = picture.data() + 3 * at;
    p[0] = uint8_t(c[2]);
    p[1] = uint8_t(c[1]);
    p[2] = uint8_t(c[0]);
  }
}

}  // namespace

void SetWindowColor(int r, int g, int b, int a) {
  const WindowColor c{Byte(r), Byte(g), Byte(b), Byte(a)};
  const WindowColor current = Current();
  const bool none = current == WindowColor{};
  if (!none && current != c) {
    gDefaultWindowColor = c;
    return;
  }
  SetCurrent(c);
  gSavedWindowColor = c;
  gDefaultWindowColor = c;
}

void FillWindowColor() {
  // The pictures painted are drawn by the render thread; a slider's drag paints them at every move.
  std::lock_guard lock(gEngineLock);
  const WindowColor c = Current();
  const int64_t width = gFrameWidth;
  // The sample lies in rows of 256 pixels from the sheet's bottom-left corner: the settings screen
  // blends its columns 0..w-1, and the sheet's own graphics lie beside them.
  const OptionPart& sample = gOptionParts[kOptionWindowSample];
  Paint(gScreenPartsImage, (int64_t(sample.h) + 1) * sample.w, 0, c, width, 256);
  if (gLayers[LayerBackgroundChange].image == 1) {
    if (gWindowFrame.flags != 0)
      Paint(gWindowImage, width * 599, 2, c, width, width);
    else
      Paint(gPartsImage, width * 166, 2, c, width, width);  // the plate in the sheet's bottom 166 rows
  }
  // The atlas's top 32 rows, less the first pixel of the lowest of them.
  if (gNameTemplateLoaded) Paint(gNamePlateImage, width * 600 - 1, width * 568 + 1, c, width, width);
}

void ResetWindowColor() {
  SetCurrent({});
  gSavedWindowColor = {};
  gDefaultWindowColor = {};
}
