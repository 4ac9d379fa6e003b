/*
 * Runs the extra-menu screens, from their script entry to the click that leaves them.
 * LoadProcessScreen empties the shared records and lets RunKeyword fill them statement by
 * statement. Pointer moves and clicks both find their item through ItemAt; a move sets the
 * highlight and may load a preview picture, and a click acts on the item's kind.
 * ComposeProcessScreen draws the frame from the same records. Loading, moving and clicking hold
 * gEngineLock while they touch this state.
 */
#include "engine/screens/process_screens.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/blit.h"
#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/media/audio.h"
#include "engine/media/ogg_decoder.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/extra_screens.h"
#include "engine/state/shell_state.h"
#include "engine/state/object_parts.h"
#include "platform/clock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Item numbers come from the screen scripts: one outside the table names nothing.
ScreenProcess* Item(int32_t i) {
  // An index of -1 gives nullptr too, so the hover index can be passed in while nothing has been
  // hovered.
  return i >= 0 && i < kProcessItemCount ? &gScreenProcesses[size_t(i)] : nullptr;
}
// Callers test the result, so a bad item number costs one statement and a line on stderr, and the
// rest of the entry still runs.
ScreenProcess* ItemOf(const ScreenStatement& s, int32_t i) {
  ScreenProcess* item = Item(i);
  if (item == nullptr)
    std::fprintf(stderr, "data06.odn: %.*s names extra-menu item %d, outside 0-31; the statement is passed over\n",
                 int(s.Name().size()), s.Name().data(), int(i));
  return item;
}

// Takes the first free area of the item. Once all kAreasPerItem are in use, a further area is
// dropped without a message.
void AddArea(std::array<MouseArea, kAreasPerItem>& areas, const std::array<int32_t, kScreenArgumentCount>& a) {
  for (MouseArea& area : areas) {
    if (area.used) continue;
    area = MouseArea{1, a[0], a[1], a[2], a[3]};
    return;
  }
}

// Reads six arguments from `first` on. SetSelectRoll_File starts at 1 because its argument 0 is
// the picture number, which also moves its item number from a[6] to a[7].
PictureRect RectOf(const std::array<int32_t, kScreenArgumentCount>& a, size_t first) {
  return PictureRect{1, a[first], a[first + 1], a[first + 2], a[first + 3], a[first + 4], a[first + 5]};
}

// An unlock flag of SetFlagMode: kind 0 a game flag, kinds 1 to 3 the unlock pages counted from 1.
bool ReplayFlag(int32_t kind, int32_t n) {
  if (kind == 0) return n >= 0 && n < kFlagCount && gFlags[size_t(n)] != 0;
  // Kind 2 with n 9 reads gOmakeFlags[1][9]. A number outside the page counts as not unlocked.
  if (kind >= 1 && kind <= 3) return n >= 0 && n < kOmakeFlagsPerPage && gOmakeFlags[size_t(kind - 1)][size_t(n)] != 0;
  return false;
}

// Each keyword writes just its own fields, so several statements build up one item and their order
// matters. A name that matches none of the branches has no effect.
void RunKeyword(const ScreenStatement& s) {
  const std::string_view name = s.Name();
  const auto& a = s.args;
  if (name == "CreateProcess") {
    if (ScreenProcess* item = ItemOf(s, a[0])) {
      item->kind = ProcessKindJump;
      item->target = a[1];
      item->x = a[2];
      item->y = a[3];
      item->width = a[4];
      item->height = a[5];
      item->sourceX = a[6];
      item->sourceY = a[7];
    }
  } else if (name == "SetMouseArea") {
    if (ScreenProcess* item = ItemOf(s, a[4])) AddArea(item->areas, a);
  } else if (name == "SetSoundMode") {
    if (ScreenProcess* item = ItemOf(s, a[0])) {
      item->kind = ProcessKindSound;
      item->target = a[1];
    }
  } else if (name == "SetPageMove") {
    // Changes the kind alone: the target and the highlight rectangle come from the item's
    // CreateProcess, which has to run earlier because it sets the kind back to a jump.
    if (ScreenProcess* item = ItemOf(s, a[0])) item->kind = ProcessKindPage;
  } else if (name == "SetFlagMode") {
    // A locked replay becomes ProcessKindNone, which ItemAt skips, so it neither highlights nor
    // takes clicks. As with SetPageMove, CreateProcess must come first.
    if (ScreenProcess* item = ItemOf(s, a[0])) item->kind = ReplayFlag(a[1], a[2]) ? ProcessKindReplay : ProcessKindNone;
  } else if (name == "SetSelectAct") {
    // Kept with the item until it is clicked as a sound item, when it becomes gSoundModeDisplay.
    if (ScreenProcess* item = ItemOf(s, a[6])) item->select = RectOf(a, 0);
  } else if (name == "SetSelectRoll_Buff") {
    if (ScreenProcess* item = ItemOf(s, a[6])) {
      item->rollKind = kRollBuffer;
      item->roll = RectOf(a, 0);
    }
  } else if (name == "SetSelectRoll_File") {
    if (ScreenProcess* item = ItemOf(s, a[7])) {
      item->rollKind = kRollFile;
      item->roll = RectOf(a, 1);
      item->rollPicture = a[0];
    }
  } else if (name == "SetSpriteParts") {
    // Parts belong to the whole screen and fill the table in statement order, which is also their
    // drawing order. A part that finds no free place is dropped.
    for (PictureRect& part : gSpriteParts) {
      if (part.set) continue;
      part = RectOf(a, 0);
      break;
    }
  }
}

// The first of items 0-29 that can react and has a used area under the point, or -1.
int ItemAt(int x, int y) {
  // Where areas overlap, the item with the lowest number answers.
  for (int i = 0; i < kProcessReactingItems; ++i) {
    const ScreenProcess& item = gScreenProcesses[size_t(i)];
    if (item.kind == ProcessKindNone) continue;
    for (const MouseArea& area : item.areas)
      if (area.used && Hit(x, y, area.x, area.y, area.width, area.height)) return i;
  }
  return -1;
}

// The free-parts picture as CreateFreeSpace made it; empty when there is none.
bool FreePartsReady() {
  // The sizes are widened to 64 bits before multiplying: 40000 x 40000 x 3 is 4.8 billion, too
  // much for 32 bits.
  const int64_t w = gFreeParts.value4, h = gFreeParts.value5;
  return w > 0 && h > 0 && !gFreePartsImage.empty() && gFreePartsImage.size() >= size_t(w * h * 3) &&
         gFreePartsMask.size() >= size_t(w * h * 3);
}

void DrawPictureRect(PixelView frame, const PictureRect& p, ConstPixelView colour, ConstPixelView mask) {
  BlendRectMasked(frame, p.x, p.y, p.width, p.height, colour, mask, p.sourceX, p.sourceY, 255);
}

// Freezes the composed screen, highlight and preview included, as the background, so that the
// picture stays when the script goes on.
void SnapshotIntoBackground() {
  ComposeProcessScreen();
  // The smallest of the three sizes bounds the copy, so neither buffer is overrun if one is
  // shorter than the screen.
  const size_t bytes = std::min({ScreenBytes(), gFrameBuffer.size(), gBackgroundImage.size()});
  std::copy_n(gFrameBuffer.begin(), bytes, gBackgroundImage.begin());
}

// The script index and statement count must change together with the cursor, since a save stores
// them to find the position again.
void JumpTo(int32_t target) {
  JumpToScript(target);
  gScriptIndex = target;
  gStatementCount = 0;
}

}  // namespace

bool LoadProcessScreen(int entry) {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  const bool opened = LoadScreenScriptEntry(entry, bytes, start);
  // Taken after the script file has been read, so the engine is not held up during the file
  // access.
  Lock lock(gEngineLock);
  // The records are cleared even when the file could not be opened; otherwise the items of the
  // previous screen would still answer.
  gScreenProcesses.fill(ScreenProcess{});
  gSpriteParts.fill(PictureRect{});
  gProcessHover = PictureRect{};
  gSoundModeDisplay = PictureRect{};
  gSoundModeTrack = -1;
  gProcessHoverIndex = -1;
  if (!opened) return false;
  ForEachScreenStatement(bytes, start, RunKeyword);
  return true;
}

// Each step draws over the ones before it: background, sprite parts, the chosen track's mark, the
// highlight, the preview, the characters and last the fade.
void ComposeProcessScreen() {
  if (gFrameBuffer.size() < ScreenBytes()) return;
  const PixelView frame = ScreenView(gFrameBuffer);
  BlendBuffer(gFrameBuffer, gBackgroundImage, ScreenBytes(), gLayers[LayerBackground].alpha);
  const ConstPixelView sheet = ScreenView(std::as_const(gPartsImage));
  const ConstPixelView sheetMask = ScreenView(std::as_const(gPartsMask));
  for (const PictureRect& part : gSpriteParts)
    if (part.set) DrawPictureRect(frame, part, sheet, sheetMask);
  if (gSoundModeDisplay.set) DrawPictureRect(frame, gSoundModeDisplay, sheet, sheetMask);
  if (gProcessHover.set) DrawPictureRect(frame, gProcessHover, sheet, sheetMask);
  // The last hovered item's preview stays after the pointer has left it. The roll rectangle is read
  // from the free-parts picture only where it lies inside it.
  if (const ScreenProcess* item = Item(gProcessHoverIndex); item && item->rollKind == kRollFile && FreePartsReady()) {
    const int w = gFreeParts.value4, h = gFreeParts.value5;
    DrawPictureRect(frame, item->roll, ViewOf(std::as_const(gFreePartsImage), w, h),
              ViewOf(std::as_const(gFreePartsMask), w, h));
  }
  DrawCharSlots();
  DrawFade();
}

bool ProcessScreenMouseMove(int x, int y) {
  Lock lock(gEngineLock);
  // Leaving an item takes its highlight away at once, while gProcessHoverIndex is left alone so
  // that the preview stays.
  gProcessHover.set = 0;
  const int i = ItemAt(x, y);
  if (i < 0) return false;
  const ScreenProcess& item = gScreenProcesses[size_t(i)];
  gProcessHover = PictureRect{1, item.x, item.y, item.width, item.height, item.sourceX, item.sourceY};
  // Only a file roll has a picture to show; without the free-parts area there is nowhere to load it.
  if (i != gProcessHoverIndex && item.rollKind == kRollFile && FreePartsReady())
    LoadFreePartsImage(item.rollPicture, gFreePartsImage, gFreePartsMask, gFreeParts.value4, gFreeParts.value5);
  // Set after the comparison above, which loads a picture only when the hovered item has changed
  // and not on each movement.
  gProcessHoverIndex = i;
  return true;
}

// True means that an item was hit, even if it had nothing to do, as with the track already chosen.
bool ProcessScreenClick(int x, int y) {
  Lock lock(gEngineLock);
  const int i = ItemAt(x, y);
  if (i < 0) return false;
  // A copy, so its fields stay fixed whatever the calls below do to the table.
  const ScreenProcess item = gScreenProcesses[size_t(i)];
  switch (item.kind) {
    case ProcessKindJump:
      // Comes before the jump, while the records still describe the screen being left.
      SnapshotIntoBackground();
      JumpTo(item.target);
      gActiveLayer = 0;
      gScriptReady = 1;
      break;
    case ProcessKindSound:
      // Clicking the chosen track again does not restart it. Loading a screen sets the track to
      // -1, so a first click on a real track plays.
      if (item.target == gSoundModeTrack) break;
      gSoundModeTrack = item.target;
      gSoundModeDisplay = item.select;
      // Set by hand because an item without a SetSelectAct statement carries an unset rectangle.
      gSoundModeDisplay.set = 1;
      // The old track is stopped, its decoder closed and the low two fade bits cleared before the
      // new one starts, so nothing of the old playback carries over.
      StopBgm();
      CloseBgmDecoder();
      gBgmFadeState &= ~3;
      PlaySoundByKind(SoundKindBgm, item.target);
      break;
    // Differs from a jump in taking no snapshot: the background stays without the highlight and
    // parts drawn over it.
    case ProcessKindPage:
      JumpTo(item.target);
      gActiveLayer = 0;
      gScriptReady = 1;
      break;
    case ProcessKindReplay: {
      // Taken before the layers below are cleared, so the characters remain visible in the frozen
      // picture.
      SnapshotIntoBackground();
      for (int layer : {LayerCharEx0, LayerCharEx1, LayerCharEx2, LayerCharExParts0, LayerCharExParts1,
                        LayerCharExParts2}) {
        gLayers[size_t(layer)].alpha = 0;
        gLayers[size_t(layer)].flags = 0;
        gLayers[size_t(layer)].image = 0;
      }
      JumpTo(item.target);
      std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0));
      // Control passes to the fade layer here; unlike the jump and page cases, this one does not
      // set gScriptReady.
      gFadeKind = LayerEffectFadeIn;
      gActiveLayer = LayerFade;
      gGameMode = GameModeSceneChange;
      gClickWait = 0;
      gLayerEffectStart = platform::TimeMs();
      gFadeSpeed = 4500;
      break;
    }
    default:
      break;
  }
  return true;
}

// Clears the same records as LoadProcessScreen, so a field added to this state has to be reset in
// both places.
void ResetProcessScreenState() {
  gScreenProcesses.fill(ScreenProcess{});
  gSpriteParts.fill(PictureRect{});
  gProcessHover = PictureRect{};
  gSoundModeDisplay = PictureRect{};
  gSoundModeTrack = -1;
  gProcessHoverIndex = -1;
}
