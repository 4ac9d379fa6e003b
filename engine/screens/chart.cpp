/*
 * Runs the chart screen, a picture with boxes that lead to scripts, decorations, a position
 * marker, a number and buttons. LoadChartScreen empties the tables and fills them again from the
 * statements of a script entry; ComposeChartScreen draws from these tables and the mouse handlers
 * hit-test the same ones. Hovering sets the highlight and preview parts, and a click freezes the
 * screen into gBackgroundImage for a fade, opens a question, or changes to the save or load
 * screen. The tables and picture buffers are globals shared under gEngineLock, which is recursive
 * because the locked methods call one another.
 */
#include "engine/screens/chart.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/archive_reader.h"
#include "engine/core/blit.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/chart_records.h"
#include "engine/state/script_position.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The preview of the hovered box stands here, whatever the box.
constexpr int32_t kPreviewX = 640, kPreviewY = 340;
constexpr int32_t kValueLimit = 999;  // three digits are drawn

ChartPart& Part(ChartPartId id) { return gChartParts[size_t(id)]; }

bool ValidBox(int64_t i) { return i >= 0 && i < kChartBoxCount; }

// The unlock conditions of boxes and decorations: 0 always; 1 a flag; 2, 3, 4 an unlock flag of
// page A, B, C. A flag number outside its table, or another condition, never holds.
bool ConditionHolds(int32_t condition, int32_t n) {
  if (condition == 0) return true;
  if (condition == 1) return n >= 0 && n < kFlagCount && gFlags[size_t(n)] != 0;
  // Condition 3 with number 5 reads flag 5 of the second page, gOmakeFlags[1][5].
  if (condition >= 2 && condition <= 4)
    return n >= 0 && n < kOmakeFlagsPerPage && gOmakeFlags[size_t(condition - 2)][size_t(n)] != 0;
  return false;
}

// The number the value display shows; a variable outside its table reads 0.
int32_t ValueOf(int32_t kind, int32_t n) {
  switch (kind) {
    case 1:
      return n >= 0 && n < kFlagCount ? gFlags[size_t(n)] : 0;
    case 2:
      return n >= 0 && n < kCounterCount ? gCounters[size_t(n)] : 0;
    case 3:
      return n >= 0 && n < kLongCounterCount ? gLongCounters[size_t(n)] : 0;
    case 4:
    case 5:
    case 6:
      return n >= 0 && n < kOmakeFlagsPerPage ? gOmakeFlags[size_t(kind - 4)][size_t(n)] : 0;
    default:
      return 0;
  }
}

// The arguments are the rectangle on screen, then the place in the sheet; the part is marked
// defined at once.
void SetPart(ChartPartId id, const std::array<int32_t, kScreenArgumentCount>& a) {
  Part(id) = ChartPart{a[0], a[1], a[2], a[3], a[4], a[5], 0, 1};
}

// Applies one statement to the tables. Conditions, counters and values are read now and stored as
// results, so a later change of a flag shows only after the chart is loaded again. Statements with
// other names are ignored.
void RunChartStatement(const ScreenStatement& s) {
  const std::string_view name = s.Name();
  const auto& a = s.args;
  if (name == "SetChartSystem") {
    LoadScreenImage(gBackgroundImage, 0, a[0]);
    LoadSpriteImage(a[1], gCharImage0, gCharMask0, gFrameWidth, gFrameHeight);
    LoadSpriteImage(a[2], gCharImage1, gCharMask1, gFrameWidth, gFrameHeight);
    // Boxes set before this statement are lost, so it has to precede the SetChartObject lines;
    // decorations, buttons and links are kept.
    gChartObjects.fill(ChartObject{});
  } else if (name == "SetChartObject") {
    if (!ValidBox(a[11])) return;
    // A box whose condition fails is stored all the same, merely not visible: it is neither drawn
    // nor hit, but SetChartPosition can still use its rectangle.
    gChartObjects[size_t(a[11])] =
        ChartObject{a[0], a[1], a[2], a[3], a[7], a[8], a[9], a[10], a[6], ConditionHolds(a[4], a[5]) ? 1 : 0};
  } else if (name == "SetLootObject") {
    if (a[8] < 0 || a[8] >= kChartDecorationCount) return;
    ChartLootObject& d = gChartLootObjects[size_t(a[8])];
    // A decoration already shown stays shown, so where several statements name the same index, one
    // condition that holds is enough, while the last statement decides place and picture.
    const int32_t shown = ConditionHolds(a[4], a[5]) || d.state != 0 ? 2 : 0;
    d = ChartLootObject{a[0], a[1], a[2], a[3], a[6], a[7], shown};
  } else if (name == "SetChartExit") {
    SetPart(ChartPartExit, a);
  } else if (name == "SetChartSave") {
    SetPart(ChartPartSave, a);
  } else if (name == "SetChartLoad") {
    SetPart(ChartPartLoad, a);
  } else if (name == "SetChartTitle") {
    SetPart(ChartPartTitle, a);
  } else if (name == "SetChartPosition") {
    // A counter outside the table, or one naming no box, leaves the marker undefined.
    if (a[0] < 0 || a[0] >= kCounterCount) return;
    // The counter's value is the box number. The marker copies that box's rectangle as it is now,
    // so the box has to be set earlier in the script. Box 0 takes its marker from row 100 of the
    // sheet, the others from row 0.
    const int32_t b = gCounters[size_t(a[0])];
    if (!ValidBox(b)) return;
    const ChartObject& box = gChartObjects[size_t(b)];
    Part(ChartPartMarker) = ChartPart{box.x, box.y, box.width, box.height, 0, b == 0 ? 100 : 0, b, 1};
  } else if (name == "SetValue") {
    // Limits the number to what three digits can show: 1250 becomes 999 and -5 becomes 0.
    const int32_t value = std::clamp(ValueOf(a[6], a[7]), 0, kValueLimit);
    Part(ChartPartValue) = ChartPart{a[0], a[1], a[2], a[3], a[4], a[5], value, 1};
  } else if (name == "SetChartLink") {
    if (ValidBox(a[0])) gChartLinks[size_t(a[0])] = a[1];
  } else if (name == "SetExitLink") {
    gChartExitLink = a[0];
  }
}

// The loaded pictures are not touched. Links fall back to 0, so a box without a SetChartLink leads
// to script 0.
void ClearChartTables() {
  gChartObjects.fill(ChartObject{});
  gChartLootObjects.fill(ChartLootObject{});
  gChartParts.fill(ChartPart{});
  gChartLinks.fill(0);
  gChartExitLink = 0;
}

// Looks at the rectangle alone and not at `defined`; a cleared part still has a rectangle of size
// zero at (0, 0).
bool OnPart(const ChartPart& p, int x, int y) { return Hit(x, y, p.x, p.y, p.width, p.height); }

void HideHoverItems() {
  Part(ChartPartHighlight).defined = 0;
  Part(ChartPartPreview).defined = 0;
}

// ComposeChartScreen draws no buttons of its own, just this highlight over the one under the
// pointer, cut from the place in the sheet that its statement gave.
void HighlightPart(const ChartPart& p) {
  Part(ChartPartHighlight) = ChartPart{p.x, p.y, p.width, p.height, p.sourceX, p.sourceY, 0, 1};
}

// The first drawn box under the point, -1 for none.
int BoxAt(int x, int y) {
  // Where boxes overlap, the lowest index takes the point.
  for (int i = 0; i < kChartShownBoxes; ++i) {
    const ChartObject& b = gChartObjects[size_t(i)];
    if (b.visible != 0 && Hit(x, y, b.x, b.y, b.width, b.height)) return i;
  }
  return -1;
}

void ClearScreenPicture(PixelBuffer& buffer) {
  std::fill_n(buffer.begin(), std::min(buffer.size(), ScreenBytes()), uint8_t(0));
}

void StampNow() { gLayerEffectStart = int64_t(platform::TimeMs()); }

// Points the engine at the target script at once and lets the fade run over the change. With
// gClickWait at 0, the hover and click handlers of the chart ignore the mouse meanwhile.
void FadeToScript(int32_t target, int32_t kind) {
  JumpToScript(target);
  gScriptIndex = target;
  gClickWait = 0;
  gActiveLayer = LayerFade;
  gStatementCount = 0;
  gScriptReady = 0;
  gFadeKind = kind;
  StampNow();
  gFadeSpeed = 4500;
}

// Leaves through a box. The hover update must come first: it needs gClickWait nonzero, which
// FadeToScript clears, and it puts the clicked box's highlight and preview into the snapshot.
void SceneJump(int box, int x, int y) {
  Lock lock(gEngineLock);
  ChartScreenMouseMove(x, y);
  SnapshotChartScreen();
  // The preview is drawn from gTransitionImage, which is about to be cleared for the fade, so it
  // has to go first.
  Part(ChartPartPreview).defined = 0;
  Part(ChartPartHighlight).defined = 1;
  const int32_t target = gChartLinks[size_t(box)];
  gPendingTarget = target;
  ClearScreenPicture(gTransitionImage);
  FadeToScript(target, LayerEffectSceneReveal);
  gLayers[LayerMenuHighlight].flags = LayerEffectShown;
  PlaySoundByKind(SoundKindClickSound, 9);
  // The preview picture is gone, so even the same box must load it again on the next hover.
  gChartHoverIndex = kChartHoverNone;
}

void LeaveByExitLink(bool withSound) {
  // The fade reads only the first pixel's bytes of the picture as its colour.
  std::fill_n(gTransitionImage.begin(), std::min<size_t>(4, gTransitionImage.size()), uint8_t(0));
  FadeToScript(gChartExitLink, LayerEffectSceneClear);
  if (withSound) PlaySoundByKind(SoundKindClickSound, 9);
}

void OpenSaveOrLoad(bool save) {
  if (!SaveScreenCanOpen()) return;
  // Back from that screen the preview picture holds a slot thumbnail: the next hover loads it again.
  gChartHoverIndex = kChartHoverNone;
  // Read before gGameMode changes, so that OpenSaveScreen receives the chart's own mode.
  const int32_t from = gGameMode;
  OpenSaveScreen(save ? GetSaveScreenEntry() : GetLoadScreenEntry(), from);
  gGameMode = save ? GameModeSaveScreen : GameModeLoadScreen;
  gLayers[LayerMenuHighlight].flags = 0;
}

// The ten digits stand side by side in the parts picture, one width apart: with width 20 and
// sourceX 100, digit 7 is cut at x 240.
void DrawDigit(PixelView frame, const ChartPart& v, int32_t x, int digit) {
  BlendRectMasked(frame, x, v.y, v.width, v.height, ScreenView(std::as_const(gPartsImage)),
                  ScreenView(std::as_const(gPartsMask)), v.sourceX + digit * v.width, v.sourceY, 255);
}

}  // namespace

bool LoadChartScreen(int entry) {
  {
    Lock lock(gEngineLock);
    // Cleared under a lock of its own, which is released while the entry is read. If reading
    // fails, the chart stays empty rather than keeping the previous one.
    ClearChartTables();
  }
  std::vector<uint8_t> bytes;
  size_t start = 0;
  if (!LoadScreenScriptEntry(entry, bytes, start)) return false;
  Lock lock(gEngineLock);
  ForEachScreenStatement(bytes, start, RunChartStatement);
  return true;
}

// Scans an entry without running it, so the tables of the current chart stay untouched. Conditions
// are not evaluated: an entry whose boxes are all locked still counts as taking clicks. An
// unreadable archive or missing entry gives false.
bool ChartEntryTakesClicks(int entry) {
  std::vector<uint8_t> bytes;
  if (!ReadScreenScriptArchive(bytes)) return false;
  const std::optional<uint64_t> start = FindOdnEntryStart(bytes, entry, odnkit::OdnOffsetMode::kRelative);
  if (!start) return false;
  bool takes = false;
  ForEachScreenStatement(bytes, size_t(*start), [&takes](const ScreenStatement& s) {
    const std::string_view name = s.Name();
    takes |= name == "SetChartObject" || name == "SetChartExit" || name == "SetChartSave" || name == "SetChartLoad" ||
             name == "SetChartTitle";
  });
  return takes;
}

void ComposeChartScreen() {
  Lock lock(gEngineLock);
  if (gFrameBuffer.size() < ScreenBytes()) return;
  std::copy_n(gBackgroundImage.begin(), std::min(ScreenBytes(), gBackgroundImage.size()), gFrameBuffer.begin());
  const PixelView frame = ScreenView(gFrameBuffer);
  const ConstPixelView image1 = ScreenView(std::as_const(gCharImage0)), mask1 = ScreenView(std::as_const(gCharMask0));
  const ConstPixelView image2 = ScreenView(std::as_const(gCharImage1)), mask2 = ScreenView(std::as_const(gCharMask1));
  // During the transition the background is the snapshot, which already contains decorations,
  // boxes, marker and highlight.
  if (gGameMode != GameModeChartTransition) {
    for (int i = 0; i < kChartShownDecorations; ++i) {
      const ChartLootObject& d = gChartLootObjects[size_t(i)];
      if (d.state != 0) BlendRectMasked(frame, d.x, d.y, d.width, d.height + 1, image2, mask2, d.sourceX, d.sourceY, 255);
    }
    for (int i = 0; i < kChartShownBoxes; ++i) {
      const ChartObject& b = gChartObjects[size_t(i)];
      // The box's screen position is also its place in the sheet, so that picture is laid out like
      // the screen itself.
      if (b.visible != 0) BlendRectMasked(frame, b.x, b.y, b.width, b.height + 1, image1, mask1, b.x, b.y, 255);
    }
    // The marker comes before the highlight, so that the highlight lies on top when both are on
    // one box.
    for (ChartPartId id : {ChartPartMarker, ChartPartHighlight}) {
      const ChartPart& p = Part(id);
      if (p.defined != 0) BlendRectMasked(frame, p.x, p.y, p.width, p.height + 1, image2, mask2, p.sourceX, p.sourceY, 255);
    }
  }
  const ChartPart& preview = Part(ChartPartPreview);
  if (preview.defined != 0)
    BlendRectMasked(frame, preview.x, preview.y, preview.width, preview.height,
                    ScreenView(std::as_const(gTransitionImage)), ScreenView(std::as_const(gScreenPartsImage)),
                    preview.sourceX, preview.sourceY, 255);
  const ChartPart& v = Part(ChartPartValue);
  if (v.defined != 0) {
    // Digits are placed from the right and leading zeros left out. With x 100 and width 20, the
    // units stand at 132, the tens at 116 and the hundreds at 100; 47 draws two digits, while 305
    // draws its middle zero.
    const int32_t n = std::clamp(v.value, 0, kValueLimit);
    DrawDigit(frame, v, v.x + v.width + 12, n % 10);
    if (n >= 10) DrawDigit(frame, v, v.x + v.width / 2 + 6, (n / 10) % 10);
    if (n >= 100) DrawDigit(frame, v, v.x, n / 100);
  }
  // Blended last, so the fade covers everything drawn above. The callers that zero
  // gScreenPartsMask make it a fade with black.
  if (gFadeKind != 0) BlendBuffer(gFrameBuffer, gScreenPartsMask, ScreenBytes(), std::clamp<int32_t>(gFadeAlpha, 0, 255));
}

// Replaces the background with the finished screen; the plain background is lost until a
// SetChartSystem loads it again.
void SnapshotChartScreen() {
  Lock lock(gEngineLock);
  ComposeChartScreen();
  std::copy_n(gFrameBuffer.begin(), std::min({ScreenBytes(), gFrameBuffer.size(), gBackgroundImage.size()}),
              gBackgroundImage.begin());
}

void BeginChartFade() {
  std::fill(gScreenPartsMask.begin(), gScreenPartsMask.end(), uint8_t(0));
  gActiveLayer = LayerChartFade;
  gGameMode = GameModeChart;
  // Full strength over a black picture: the chart starts out hidden and appears as the alpha
  // falls.
  gFadeAlpha = 255;
  gFadeKind = LayerEffectFadeOut;
  StampNow();
  gFadeSpeed = 4500;
  // With effects off, the start time of 0 lies far in the past and the alpha is already near its
  // end, so next to nothing of the fade is seen.
  if (gOptEffectsOff) {
    gLayerEffectStart = 0;
    gFadeAlpha = 15;
  }
  gScriptReady = 0;
  // Without this, ChartScreenMouseMove and ChartScreenClick would return without doing anything.
  gClickWait = 1;
}

void ChartScreenMouseMove(int x, int y) {
  Lock lock(gEngineLock);
  if (gClickWait == 0) return;
  // Both items are dropped first and set again below, so leaving a box or button needs no handling
  // of its own.
  HideHoverItems();
  if (const int i = BoxAt(x, y); i >= 0) {
    const ChartObject& b = gChartObjects[size_t(i)];
    // Boxes share one highlight picture at (64, 0) of the sheet, whereas buttons bring their own
    // place.
    Part(ChartPartHighlight) = ChartPart{b.x, b.y, b.width, b.height, 64, 0, 0, 1};
    // Moving about inside one box keeps the loaded picture. This test is why SceneJump and
    // OpenSaveOrLoad reset the index after or before the buffer is reused.
    if (i != gChartHoverIndex)
      LoadSpriteImage(b.picture, gTransitionImage, gScreenPartsImage, gFrameWidth, gFrameHeight);
    HoverSoundOnChange(gChartHoverIndex, i);
    Part(ChartPartPreview) =
        ChartPart{kPreviewX, kPreviewY, b.previewWidth, b.previewHeight, b.previewX, b.previewY, 0, 1};
    // A box wins over a button beneath it, so the buttons are not looked at.
    return;
  }
  constexpr std::pair<ChartPartId, int32_t> kButtons[] = {{ChartPartExit, kChartHoverExit},
                                                         {ChartPartSave, kChartHoverSave},
                                                         {ChartPartLoad, kChartHoverLoad},
                                                         {ChartPartTitle, kChartHoverTitle}};
  for (const auto& [id, index] : kButtons) {
    const ChartPart& p = Part(id);
    if (p.defined == 0 || !OnPart(p, x, y)) continue;
    HoverSoundOnChange(gChartHoverIndex, index);
    HighlightPart(p);
    return;
  }
  gChartHoverIndex = kChartHoverNone;
}

// The meaning of `flag` depends on the mode. In GameModeChartMain both mouse buttons arrive as 1
// and act alike. In GameModeChartSelect a left click is 0 and follows a box or the exit button,
// while a right click is 1 and leaves through the exit link wherever the pointer is.
bool ChartScreenClick(int x, int y, int flag) {
  Lock lock(gEngineLock);
  if (gClickWait == 0) return true;
  const int box = BoxAt(x, y);
  if (gGameMode == GameModeChartMain) {
    if (box >= 0 && flag == 1) {
      SceneJump(box, x, y);
    } else if (Part(ChartPartExit).defined != 0 && OnPart(Part(ChartPartExit), x, y)) {
      OpenConfirmBox(ConfirmAction::TitleReturn, 0);
    } else if (flag == 1 && Part(ChartPartSave).defined != 0 && OnPart(Part(ChartPartSave), x, y)) {
      OpenSaveOrLoad(true);
    } else if (flag == 1 && Part(ChartPartLoad).defined != 0 && OnPart(Part(ChartPartLoad), x, y)) {
      OpenSaveOrLoad(false);
    } else if (Part(ChartPartTitle).defined != 0 && OnPart(Part(ChartPartTitle), x, y)) {
      // Every click of this mode comes with the flag 1; the highlighted button acts on it.
      OpenConfirmBox(ConfirmAction::TitleReturn, 0);
    }
    return true;
  }
  if (gGameMode == GameModeChartSelect) {
    if (box >= 0 && flag == 0)
      SceneJump(box, x, y);
    else if (flag == 1 || (Part(ChartPartExit).defined != 0 && OnPart(Part(ChartPartExit), x, y)))
      LeaveByExitLink(flag == 0);
  }
  return true;
}

// While browsing, the exit button alone reacts; boxes get neither highlight nor preview.
void ChartBrowseMouseMove(int x, int y) {
  Lock lock(gEngineLock);
  HideHoverItems();
  const ChartPart& exit = Part(ChartPartExit);
  if (exit.defined != 0 && OnPart(exit, x, y)) {
    HoverSoundOnChange(gChartHoverIndex, kChartHoverBrowseExit);
    HighlightPart(exit);
    return;
  }
  gChartHoverIndex = kChartHoverNone;
}

bool ChartBrowseClick(int x, int y, int cancel) {
  Lock lock(gEngineLock);
  HideHoverItems();
  const ChartPart& exit = Part(ChartPartExit);
  // A left click beside the button ends here, with the highlight hidden until the mouse moves
  // again.
  if (!OnPart(exit, x, y) && cancel == 0) return true;
  // Set for a right click too, so the snapshot shows the exit button highlighted however the chart
  // is left.
  HighlightPart(exit);
  // Has to run before the mode changes, because in GameModeChartTransition composing leaves out
  // the boxes and decorations that the snapshot must contain.
  SnapshotChartScreen();
  ClearScreenPicture(gScreenPartsMask);
  ClearScreenPicture(gTransitionImage);
  gFadeKind = 32;
  gGameMode = GameModeChartTransition;
  if (cancel == 0) PlaySoundByKind(SoundKindClickSound, 9);
  // Starts with the black picture invisible, the reverse of BeginChartFade.
  gFadeAlpha = 0;
  StampNow();
  gFadeSpeed = 9000;
  return true;
}

// The tables and the hover index go back to empty; the picture buffers keep their contents.
void ResetChartScreen() {
  Lock lock(gEngineLock);
  ClearChartTables();
  gChartHoverIndex = kChartHoverNone;
}

// Passes 1 in GameModeChartMain, where ChartScreenClick acts on boxes, save and load with that
// flag alone, and 0 in the other modes.
bool ChartLeftClick(int x, int y) { return ChartScreenClick(x, y, gGameMode == GameModeChartMain ? 1 : 0); }
bool ChartRightClick(int x, int y) { return ChartScreenClick(x, y, 1); }
bool ChartBrowseLeftClick(int x, int y) { return ChartBrowseClick(x, y, 0); }
bool ChartBrowseRightClick(int x, int y) { return ChartBrowseClick(x, y, 1); }
