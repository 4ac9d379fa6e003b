#include "engine/screens/settings_drawing.h"

#include <algorithm>
#include <utility>

#include "engine/core/blit.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/state/option_parts.h"

namespace {

// Every rectangle goes through the clipping blit: a part placed off the screen or off the sheet
// draws only what lies inside both.
void Draw(PixelView frame, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int alpha = 255) {
  BlendRectMasked(frame, x, y, w, h, ScreenView(std::as_const(gScreenPartsImage)),
                  ScreenView(std::as_const(gScreenPartsMask)), sx, sy, alpha);
}
void DrawA(PixelView frame, const OptionPart& p) { Draw(frame, p.x, p.y, p.w, p.h, p.sourceAX, p.sourceAY); }
void DrawB(PixelView frame, const OptionPart& p) { Draw(frame, p.x, p.y, p.w, p.h, p.sourceBX, p.sourceBY); }

bool VoiceOn(int32_t ch) { return ch >= 0 && ch <= kLastVoiceCharacter && gSoundOn[size_t(3 + ch)] != 0; }
int32_t VoiceLevel(int32_t ch) {
  return ch >= 0 && ch <= kLastVoiceCharacter ? gSoundLevel[size_t(3 + ch)].load() : -1;
}

// Whether the setting a button stands for holds now.
bool Selected(const OptionPart& p) {
  const uint32_t f = uint32_t(p.flags);
  if (f & 0x10000) return gSoundOn[1] != 0;
  if (f & 0x20000) return gSoundOn[2] != 0;
  if (f & 0x900000) return VoiceOn(p.value);
  struct Match {
    uint32_t bit;
    int value;
    const uint8_t& setting;
  };
  const Match matches[] = {
      {0x10, 0, gOptTextSpeed},      {0x20, 1, gOptTextSpeed},      {0x40, 2, gOptTextSpeed},
      {0x80, 3, gOptTextSpeed},      {0x100, 0, gOptFontFlag},      {0x200, 1, gOptFontFlag},
      {0x400, 0, gOptSkipReadOnly},  {0x800, 1, gOptSkipReadOnly},  {0x4, 1, gOptTextShadow},
      {0x1000, 0, gOptAutoSpeed},    {0x2000, 1, gOptAutoSpeed},    {0x4000, 2, gOptAutoSpeed},
      {0x8000, 1, gOptAutoWaitVoice}, {0x1000000, 1, gOptEffectsOff}, {0x2000000, 0, gOptMovieMenu},
      {0x4000000, 0, gFullScreen},   {0x8000000, 1, gFullScreen},
  };
  for (const Match& m : matches)
    if ((f & m.bit) && m.setting == m.value) return true;
  return false;
}

// The level a volume step belongs to, or -1 while that sound is off.
int32_t StepLevel(const OptionPart& p) {
  const uint32_t f = uint32_t(p.flags);
  if (f & 0x10000) return gSoundOn[1] ? gSoundLevel[1].load() : -1;
  if (f & 0x20000) return gSoundOn[2] ? gSoundLevel[2].load() : -1;
  if (f & 0x900000) return VoiceOn(p.sourceAX) ? VoiceLevel(p.sourceAX) : -1;
  return -1;
}

void DrawParts(PixelView frame) {
  for (int i = 0; i < kOptionVoiceParts - 2; ++i) {
    const OptionPart& p = gOptionParts[size_t(i)];
    const uint32_t f = uint32_t(p.flags);
    if (f & (0x1 | 0x4)) {
      if (Selected(p)) DrawA(frame, p);
    } else if (f & 0x2) {
      if (p.value <= StepLevel(p)) DrawB(frame, p);
    }
    const OptionPart& full = gOptionFullParts[size_t(i)];
    const uint32_t ff = uint32_t(full.flags);
    if (((ff & 0x10) && gOptWideFullScreen == 1) || ((ff & 0x20) && gOptWideFullScreen == 0)) DrawA(frame, full);
  }
}

void DrawColourSample(PixelView frame) {
  const OptionPart& sample = gOptionParts[kOptionWindowSample];
  if (sample.flags == 0) return;
  // FillWindowColor paints the sample above the sheet's bottom row, at the left edge.
  const int32_t sy = gFrameHeight - 1 - sample.h;
  Draw(frame, sample.x, sample.y, sample.w, sample.h, 0, sy, std::clamp(GetWindowAlpha(), 0, 255));
  DrawA(frame, sample);
}

// The records of the panel: 242 (x, y) the character tiles' origin in the sheet, source A the name
// tiles' origin, source B a name tile's size; 243 (x, y, w, h) where the character tile goes and its
// size, source A where the name tile goes, source B the name grid's pitch.
void DrawVoicePanel(PixelView frame) {
  const OptionPart& panel = gOptionParts[kOptionVoiceParts];
  if (panel.flags == 0) return;
  const OptionPart& base = gOptionParts[kOptionVoiceBase];
  const int32_t ch = std::clamp(panel.value.load(), 0, kLastVoiceCharacter);
  const bool on = VoiceOn(ch);
  Draw(frame, base.x, base.y, base.w, base.h, int32_t(panel.x + int64_t(ch % 10) * base.w),
       int32_t(panel.y + int64_t(ch / 10) * base.h + (on ? 0 : 144)));
  Draw(frame, base.sourceAX, base.sourceAY, panel.sourceBX, panel.sourceBY,
       int32_t(panel.sourceAX + int64_t(ch % 6) * base.sourceBX), int32_t(panel.sourceAY + int64_t(ch / 6) * base.sourceBY));
  if (on)
    for (const OptionPart& step : gOptionVoiceSteps)
      if (step.flags != 0 && step.value <= VoiceLevel(ch)) DrawB(frame, step);
  bool any = false;
  for (int32_t j = 0; j < kOptionVoiceAll; ++j) {
    const OptionPart& button = gOptionVoiceSelect[size_t(j)];
    if (!VoiceOn(j)) continue;
    any = true;
    if (button.flags != 0) DrawA(frame, button);
  }
  if (any && gOptionVoiceSelect[kOptionVoiceAll].flags != 0) DrawA(frame, gOptionVoiceSelect[kOptionVoiceAll]);
}

void DrawSliders(PixelView frame) {
  for (int k = kOptionColourSliders; k < kOptionColourSliders + 4; ++k) {
    const OptionPart& slider = gOptionParts[size_t(k)];
    if (slider.flags == 0) continue;
    const int64_t x = int64_t(slider.x) + std::clamp(slider.value.load(), 0, 255);
    Draw(frame, int32_t(x), slider.y, int32_t(std::min<int64_t>(int64_t(slider.w) * 2, 1 << 20)), slider.h,
         slider.sourceAX, slider.sourceAY);
  }
}

void DrawHover(PixelView frame) {
  const OptionPart& highlight = gOptionParts[kOptionHighlight];
  const OptionPart& full = gOptionFullParts[kOptionHighlight];
  if (highlight.flags & 0x8)
    DrawA(frame, highlight);
  else if (full.flags & 0x8)
    DrawA(frame, full);
  auto popUp = [&](const auto& table, int32_t index) {
    if (index < 0 || index >= int32_t(table.size())) return;
    const OptionPart& p = table[size_t(index)];
    if (p.flags != 0) DrawA(frame, p);
  };
  popUp(gOptionPopUps, highlight.value);
  popUp(gOptionSubPopUps, full.value);
}

}  // namespace

void RenderOptionScreen() {
  {
    const size_t bytes = std::min(gOptionBackground.size(), gFrameBuffer.size());
    std::copy_n(gOptionBackground.begin(), std::min(bytes, ScreenBytes()), gFrameBuffer.begin());
  }
  PixelView frame = ScreenView(gFrameBuffer);
  DrawParts(frame);
  DrawColourSample(frame);
  DrawVoicePanel(frame);
  DrawSliders(frame);
  DrawHover(frame);
  // Without a full-screen choice to make, a patch of the sheet covers its buttons.
  if (gFullScreen || IsDesktopStandardAspect()) Draw(frame, 525, 320, 184, 16, 0, 340);
}
