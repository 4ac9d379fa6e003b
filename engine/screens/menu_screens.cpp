/*
 * Turns menu statements into records: RunMenuKeyword finds a statement's name in kMenuKeywords and
 * passes its argument array to a Kw handler, which typically writes one record of a global table
 * for buttons, objects, links or animations. A few handlers act at once instead: they draw lines,
 * load pictures, write an object into the background or render a save slot's label. Statement
 * order matters, because records persist between statements and some handlers adjust what earlier
 * ones stored. SetMenuAnimationSlot has to run before the frame statements it applies to. The
 * clearing functions and the line drawing take gEngineLock themselves, while RunMenuKeyword does
 * not take it.
 */
#include "engine/screens/menu_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <span>
#include <string_view>

#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "format/odn_format.h"
#include "platform/files.h"


namespace {

using Args = std::array<int32_t, kScreenArgumentCount>;

// Picks the gFrameAnimations record for SetFrame and SetFile and the slot passed to
// DefineAnimeFrame. It keeps its value from one entry to the next until it is set again or reset
// to 0.
int gMenuAnimationSlot = 0;

// A longest line: far more steps than any screen has pixels, so a wild end point cannot hold the
// main thread for seconds.
constexpr int64_t kLongestLine = 1 << 16;

// Indexes come from data06.odn: a statement whose index lies outside its table is ignored.
template <typename Table>
auto* Record(Table& table, int32_t i) {
  // Callers test the null result before their first write, so a bad index drops the statement
  // whole instead of leaving a half-filled record.
  return i >= 0 && size_t(i) < table.size() ? &table[size_t(i)] : nullptr;
}

// Sums and products of script values in 32 bits that wrap, without signed overflow.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Replaces the whole flags field rather than adding a bit. SetObject and SetValue use it;
// SetObjectEx and SetAnimeObject fill their record and leave the layer as it was.
void ShowObjectLayer() { gLayers[LayerObjects].flags = 1; }

void SetButtonRect(MenuButton& b, int32_t x, int32_t y, int32_t w, int32_t h) {
  b.x = x;
  b.y = y;
  b.width = w;
  b.height = h;
}

// The object keywords share these first six arguments in this order. Each reads its own extras
// from a[6] on, so a change to this order changes all of them.
template <typename R>
void SetRectAndSource(R& r, const Args& a) {
  r.x = a[0];
  r.y = a[1];
  r.width = a[2];
  r.height = a[3];
  r.sourceX = a[4];
  r.sourceY = a[5];
}

// ---- buttons --------------------------------------------------------------------------------------

// SetMenu and its variants: x, y, w, h, hx, hy, target, i.
MenuButton* MenuButtonOf(const Args& a) {
  // Returns the record so that the variants can add to it. The number, value and second source are
  // not written here, so a record reused without a clear keeps its earlier ones.
  MenuButton* b = Record(gMenuButtons, a[7]);
  if (!b) return nullptr;
  SetButtonRect(*b, a[0], a[1], a[2], a[3]);
  b->hoverSourceX = a[4];
  b->hoverSourceY = a[5];
  b->target = a[6];
  b->flags = 1;
  return b;
}

void KwSetMenu(const Args& a) { MenuButtonOf(a); }

void KwSetMenuFlg(const Args& a) {
  if (MenuButton* b = MenuButtonOf(a)) b->number = a[8];
}

void KwSetMenuCnt(const Args& a) {
  if (MenuButton* b = MenuButtonOf(a)) {
    b->number = a[8];
    b->value = a[9];
  }
}

void KwSetPageButton(const Args& a) {
  MenuButton* b = Record(gMenuButtons, a[7]);
  if (!b) return;
  SetButtonRect(*b, a[0], a[1], a[2], a[3]);
  // The pair goes to the second source, not the hover source as in SetMenu; the hover source keeps
  // what the record held.
  b->secondSourceX = a[4];
  b->secondSourceY = a[5];
  b->target = a[6];
  b->flags = 2;
}

void KwSetExtraMenu(const Args& a) {
  MenuButton* b = Record(gMenuButtons, a[7]);
  if (!b) return;
  SetButtonRect(*b, a[0], a[1], a[2], a[3]);
  b->hoverSourceX = a[4];
  b->hoverSourceY = a[5];
  b->target = a[6];
  b->number = a[8];
  b->value = a[9];
  b->flags = 2;
}

void KwSetRbutton(const Args& a) {
  // Record 31 is fixed and gets no rectangle here. A SetMenu with index 31 writes the same record,
  // so the later of the two statements decides the target.
  gMenuButtons[31].target = a[0];
  gMenuButtons[31].flags = 1;
}

// x, y, hx, hy, w, h, i: the temp movie's buttons name the hover source before the size.
MenuButton* MovieButtonOf(const Args& a, int32_t flags) {
  // The target is left alone here: SetMovieModeMenu adds it afterwards, and SetSymtemMenu, with
  // flags 256, never does.
  MenuButton* b = Record(gMenuButtons, a[6]);
  if (!b) return nullptr;
  SetButtonRect(*b, a[0], a[1], a[4], a[5]);
  b->hoverSourceX = a[2];
  b->hoverSourceY = a[3];
  b->flags = flags;
  return b;
}

void KwSetMovieModeMenu(const Args& a) {
  if (MenuButton* b = MovieButtonOf(a, 1)) b->target = a[7];
}

void KwSetSymtemMenu(const Args& a) { MovieButtonOf(a, 256); }

void KwSetMovieModeAutoMatic(const Args& a) {
  MenuButton* b = Record(gMenuButtons, a[9]);
  if (!b) return;
  SetButtonRect(*b, a[1], a[2], a[3], a[4]);
  b->hoverSourceX = a[5];
  b->hoverSourceY = a[6];
  b->secondSourceX = a[7];
  b->secondSourceY = a[8];
  // An a[0] of 0 gives 2, 1 gives 4 and 3 gives 8. The result is always even, so it cannot equal
  // the 1 that SetMenu writes. The sum is made in 64 bits and then wrapped.
  b->flags = Wrap(2 * (int64_t(a[0]) + 1));
}

// Adjusts the object and the button that share index a[0], so it has to follow the statements that
// fill them; a later SetObject or SetMenu for that index would undo it. Being able to open the
// file is the whole test, its content is not looked at.
void KwQuickLoadMenu(const Args& a) {
  ScreenObject* o = Record(gScreenObjects, a[0]);
  if (!o) return;
  if (std::FILE* f = platform::OpenGameFile("data\\save99.odn", "rb")) {
    std::fclose(f);
    return;
  }
  // The sheet keeps the look of a missing quick save left of the normal one.
  o->sourceX = Wrap(int64_t(o->sourceX) - o->width);
  // The start copy gets the same source column, so both records agree on the picture. Only
  // gScreenObjects was checked against a[0]; the start copies and the buttons must be at least as
  // long as that table.
  gScreenObjectStarts[size_t(a[0])].sourceX = o->sourceX;
  gMenuButtons[size_t(a[0])].flags = 0;
}

// ---- load-menu slots ------------------------------------------------------------------------------

std::span<uint8_t> SlotLabelArea(int32_t i) {
  const bool narrow = GetScreenWidth() == 640;
  const size_t rows = narrow ? 24 : 32;
  // A slot takes 24 * 2640 = 63360 bytes at width 640 and 32 * 2640 = 84480 otherwise, so slot 2
  // starts at byte 126720 or 168960. Code that reads the labels has to use the same stride.
  const size_t size = rows * kSlotLabelRowBytes;
  // The areas run on through gTransitionMask: only a slot whose area fits there gets a label.
  if (i < 0 || (size_t(i) + 1) * size > gTransitionMask.size()) return {};
  return std::span<uint8_t>(gTransitionMask).subspan(size_t(i) * size, size);
}

void KwSetLoadMenu(const Args& a) {
  // The two numbers are independent: slot names the save file and becomes the target, while i
  // selects both the button record and the label area.
  const int32_t slot = a[2], i = a[3];
  const std::span<uint8_t> area = SlotLabelArea(i);
  // An empty area also covers a negative i, which makes the cast in the second test valid.
  if (area.empty() || size_t(i) >= gMenuButtons.size()) return;
  std::fill_n(gTextImage.begin(), std::min<size_t>(384, gTextImage.size()), 255);
  // The label is zero-filled, so a short read of a cut file leaves no stale bytes in it.
  std::array<char, kSlotTitleBytes + 1> label{};
  int32_t used = 0;
  char name[32];
  // Slot 5 gives save05.odn, and slot 99 gives the name that QuickLoadMenu looks for. Even the
  // longest negative number makes 24 characters, which fits the buffer.
  std::snprintf(name, sizeof name, "data\\save%.2d.odn", int(slot));
  if (std::FILE* f = platform::OpenGameFile(name, "rb")) {
    // The timestamp is read from the current file position, so the seek must come first. The title
    // has its own absolute seek and does not depend on how far this read went.
    if (std::fseek(f, kSlotTimestampOffset, SEEK_SET) == 0) ReadSlotTimestamp(f, slot);
    if (std::fseek(f, kSlotTitleOffset, SEEK_SET) == 0) {
      const size_t got = std::fread(label.data(), 1, kSlotTitleBytes, f);
      // Only the bytes actually read are unmasked. Running over the whole array would turn the
      // zero padding after a short read into mask bytes.
      for (size_t k = 0; k < got; ++k) label[k] = char(uint8_t(label[k]) ^ odnkit::kSaveMaskA);
    }
    std::fclose(f);
    // The title is 48 bytes; what follows them is not text.
    std::fill(label.begin() + kSlotLabelTextBytes, label.end(), 0);
    used = 1;
  } else {
    // 18 full-width dashes.
    for (int k = 0; k < 18; ++k) {
      // The dashes fill 36 of the 48 text bytes; the other 12 stay zero from the initialisation.
      label[size_t(2 * k)] = char(0x81);
      label[size_t(2 * k + 1)] = char(0x7C);
    }
  }
  std::fill(area.begin(), area.end(), 0);
  RenderMessageText(std::span<char>(label.data(), kSlotLabelTextBytes), area, false);
  MenuButton& b = gMenuButtons[size_t(i)];
  const bool narrow = GetScreenWidth() == 640;
  SetButtonRect(b, a[0], a[1], narrow ? 288 : 435, 20);
  b.hoverSourceX = 400;
  b.hoverSourceY = 0;
  b.target = slot;
  // 1 when the save file opened, even if its title was cut short, and 0 when the dashes are shown.
  // The button gets flags 1 in both cases, so value is what tells an empty slot apart.
  b.value = used;
  b.flags = 1;
}

// ---- screen objects -------------------------------------------------------------------------------

void KwSetObject(const Args& a) {
  ScreenObject* o = Record(gScreenObjects, a[6]);
  if (!o) return;
  SetRectAndSource(*o, a);
  o->state = 1;
  ShowObjectLayer();
}

void KwSetObjectEx(const Args& a) {
  ScreenObject* o = Record(gScreenObjects, a[6]);
  if (!o) return;
  SetRectAndSource(*o, a);
  o->state = 2;
  o->extra = a[7];
}

void KwWriteObject(const Args& a) {
  ScreenObject* o = Record(gScreenObjects, a[6]);
  if (!o) return;
  SetRectAndSource(*o, a);
  // The call receives only the index, so the record has to be filled before it. The object's state
  // is not changed.
  WriteObjectToBackground(a[6]);
}

// A value outside its table reads 0.
int32_t VariableValue(int32_t kind, int32_t n) {
  switch (kind) {
    case 1:
      return n >= 0 && n < kFlagCount ? gFlags[size_t(n)] : 0;
    case 2:
      return CounterValue(n);
    case 3:
      return LongCounterValue(n);
    case 4:
    case 5:
    case 6:
      // Kinds 4, 5 and 6 map to pages 0, 1 and 2, so kind 5 with n 3 reads gOmakeFlags[1][3].
      return n >= 0 && n < kOmakeFlagsPerPage ? gOmakeFlags[size_t(kind - 4)][size_t(n)] : 0;
    default:
      return 0;
  }
}

void KwSetValue(const Args& a) {
  ScreenObject* o = Record(gScreenObjects, a[8]);
  if (!o) return;
  SetRectAndSource(*o, a);
  // The variable is read once, when the statement runs. A later change to it does not reach the
  // object until the statement runs again.
  o->number = o->extra = VariableValue(a[6], a[7]);
  o->state = 2;
  ShowObjectLayer();
}

// The object record holds the final place and its twin in gScreenObjectStarts holds where the
// movement begins. The kind selects the side it comes from, and state 4 marks the object as
// moving.
void KwSetAnimeObject(const Args& a) {
  const int32_t step = a[6], lead = a[7], kind = a[8], i = a[9];
  ScreenObject* o = Record(gScreenObjects, i);
  if (!o) return;
  SetRectAndSource(*o, a);
  o->extra = kind;
  // With effects off the object gets state 1 at its final place at once, and the start copy keeps
  // its old content.
  if (gOptEffectsOff) {
    o->state = 1;
    return;
  }
  ScreenObject& start = gScreenObjectStarts[size_t(i)];
  // The copy comes after the rectangle and kind are stored, so the cases below override only what
  // differs at the start. State 4 is set later and so does not reach the copy.
  start = *o;
  const int64_t travel = int64_t(step) * lead;
  switch (kind) {
    case 0:  // from the right edge
      // A step of 20 and a lead of 5 give a travel of 100, so the object starts at x 900 with no
      // width.
      start.x = Wrap(800 + travel);
      start.width = 0;
      start.extra = step;
      break;
    case 1:  // from the left edge
      start.x = Wrap(-travel);
      start.width = 0;
      // With zero width, the source starts at the picture's right edge: source x 300 and width 120
      // give 420. Kind 2 does the same with the bottom edge.
      start.sourceX = Wrap(int64_t(a[4]) + a[2]);
      start.extra = step;
      break;
    case 2:  // from the top
      start.y = Wrap(-travel);
      start.height = 0;
      start.sourceY = Wrap(int64_t(a[5]) + a[3]);
      start.extra = step;
      break;
    case 3:  // from the bottom
      start.y = 600;
      start.height = 0;
      start.extra = step;
      break;
    case 4:
    case 5:
      // These kinds keep the full size and start 20 pixels off: a final x of 100 starts at 120 for
      // kind 4 and at 80 for kind 5. The lead goes into number instead of into the distance.
      start.x = Wrap(int64_t(start.x) + (kind == 4 ? 20 : -20));
      start.number = lead;
      start.extra = step;
      break;
    default:
      break;
  }
  o->state = 4;
}

// ---- animations -----------------------------------------------------------------------------------

// Frames per row: the frames before the first whose right edge passes the screen, at least one, so
// that the compositor's row arithmetic never divides by zero.
int32_t FramesPerRow(int32_t sx, int32_t w, int32_t n) {
  const int64_t width = GetScreenWidth();
  for (int32_t k = 0; k < n; ++k) {
    // On a screen 640 wide, source x 0 and width 100 give 6, since the seventh frame would end at
    // 700. Source x 600 fails at the first frame and gives 1. If no frame passes the edge, all n
    // count as one row.
    if (int64_t(sx) + (int64_t(k) + 1) * w > width) return std::max(k, 1);
  }
  return std::max(n, 1);
}

void SetRollAnimation(const Args& a, int32_t kind) {
  RollAnimation* r = Record(gRollAnimations, a[8]);
  if (!r) return;
  r->kind = kind;
  r->button = a[0];
  r->x = a[1];
  r->y = a[2];
  r->width = a[3];
  r->height = a[4];
  r->sourceX = a[5];
  r->sourceY = a[6];
  r->frameCount = a[7];
  r->framesPerRow = FramesPerRow(a[5], a[3], a[7]);
}

void KwRollAnime(const Args& a) { SetRollAnimation(a, 1); }
void KwSelectAnime(const Args& a) { SetRollAnimation(a, 16); }

// Changes only the rectangle of a record; source, kind, frame count and frames per row stay. A
// RollAnime or SelectAnime for the same index run later replaces this rectangle.
void KwSetAnimeParts(const Args& a) {
  RollAnimation* r = Record(gRollAnimations, a[9]);
  if (!r) return;
  r->x = a[0];
  r->y = a[1];
  r->width = a[2];
  r->height = a[3];
}

void KwRollLink(const Args& a) {
  LinkItem* l = Record(gLinkItems, a[5]);
  if (!l) return;
  l->x = a[1];
  l->width = a[2];
  l->height = a[3];
  l->value = a[4];
  l->kind = 2;
}

void KwLinkExtraMenu(const Args& a) {
  const int32_t i = a[0], n = a[1], page = a[2], first = a[3];
  LinkItem* l = Record(gLinkItems, i);
  if (!l || n < 1) return;
  int32_t count = 0;
  if (page >= 0 && page < kOmakePages) {
    // Only the indexes inside the page are counted: the rest read 0.
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(int64_t(first) + n, kOmakeFlagsPerPage);
    // The page's range is clipped first: first -2 with n 5 counts indexes 0 to 2, provided the
    // page has that many.
    for (int64_t k = from; k < to; ++k) count += gOmakeFlags[size_t(page)][size_t(k)] != 0;
  }
  // With no flag set the record is left untouched, so after a clear no link item appears.
  if (count == 0) return;
  l->kind = 16;
  l->count = count;
  l->total = n;
  // a[4] and a[5] give the right and bottom edges: a right edge of 600 with width 200 puts x at
  // 400.
  l->x = Wrap(int64_t(a[4]) - a[8]);
  l->y = Wrap(int64_t(a[5]) - a[9]);
  l->sourceX = a[6];
  l->sourceY = a[7];
  l->width = a[8];
  l->height = a[9];
}

void KwLinkPopUp(const Args& a) {
  LinkItem* l = Record(gLinkItems, a[0]);
  if (!l) return;
  l->kind = 32;
  l->x = a[1];
  l->y = a[2];
  l->width = a[5];
  l->height = a[6];
  l->sourceX = a[3];
  l->sourceY = a[4];
}

void KwSetTitleAnime(const Args& a) {
  TitleAnimation* t = Record(gTitleAnimations, a[0]);
  if (!t) return;
  // The step table holds 32 steps; a longer count would run the player past it.
  t->steps = std::clamp(a[1], 0, kTitleAnimationSteps);
  t->cells = a[2];
  t->pause = a[3];
  t->cellWidth = a[4];
  t->state = 1;
  // Restarts the animation from its beginning. The step table is not touched, so ObjectFrame
  // statements may come before or after this one.
  t->tick = t->step = t->cellCounter = 0;
}

void KwObjectFrame(const Args& a) {
  TitleAnimation* t = Record(gTitleAnimations, a[10]);
  if (!t) return;
  // The step index is checked against the whole table, not against the count from SetTitleAnime.
  TitleAnimationStep* s = Record(t->stepTable, a[9]);
  if (!s) return;
  s->x = a[0];
  s->y = a[1];
  s->width = a[2];
  s->height = a[3];
  s->sourceX = a[4];
  s->sourceY = a[5];
  s->dx = a[6];
  s->dy = a[7];
  s->ticks = a[8];
}

FrameAnimationFrame* AnimationFrame(int32_t k) {
  FrameAnimation* animation = Record(gFrameAnimations, gMenuAnimationSlot);
  return animation ? Record(animation->frames, k) : nullptr;
}

void KwSetFrame(const Args& a) {
  FrameAnimationFrame* f = AnimationFrame(a[7]);
  if (!f) return;
  // The pair a[4], a[5] is stored ahead of the four values a[0] to a[3], so readers of extra
  // depend on this order, not on the statement's.
  f->extra = {a[4], a[5], a[0], a[1], a[2], a[3]};
  f->delay = a[6];
}

void KwSetFile(const Args& a) {
  FrameAnimationFrame* f = AnimationFrame(a[2]);
  if (!f) return;
  f->delay = a[1];
  // SetFile leaves extra alone and SetFrame leaves rawFrame alone, so both can fill the same
  // frame; the delay comes from whichever runs last.
  f->rawFrame = a[0];
}

void KwAnimeSetFrame(const Args& a) {
  DefineAnimeFrame(gMenuAnimationSlot, {a[0], a[1], a[2], {a[3], a[4], a[5], a[6], a[7], a[8]}});
}

// ---- pictures and lines ---------------------------------------------------------------------------

void KwLoadFile(const Args& a) {
  // The default for a[0] other than 0 and 1, negative numbers included.
  PixelBuffer* colour = &gCharImage1;
  PixelBuffer* mask = &gCharMask1;
  if (a[0] == 0) {
    colour = &gPartsImage;
    mask = &gPartsMask;
  } else if (a[0] == 1) {
    colour = &gCharImage0;
    mask = &gCharMask0;
  }
  LoadSpriteImage(a[1], *colour, *mask, GetScreenWidth(), GetScreenHeight());
}

void KwLineSprite(const Args& a) { DrawLineOnBackground(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }
void KwLineSpriteEx(const Args& a) { DrawDottedLineOnBackground(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }

void KwSetSkip(const Args& a) { SkipCommands(a[0]); }

void DrawLine(int x0, int y0, int x1, int y1, int red, int green, int blue, bool dotted) {
  // The differences are taken in 64 bits, because two far-apart int coordinates could overflow 32.
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const bool shallow = adx >= ady;
  const int64_t steps = shallow ? adx : ady;
  // A line that is too long is refused whole, not clipped, and before the lock is taken. Equal end
  // points give 0 steps and still draw one pixel.
  if (steps > kLongestLine) {
    std::fprintf(stderr, "screen script: a line of %lld steps is not drawn\n", static_cast<long long>(steps));
    return;
  }
  std::lock_guard lock(gEngineLock);
  const PixelView view = ScreenView(gBackgroundImage);
  const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t major = shallow ? adx : ady, minor = shallow ? ady : adx;
  // Bresenham's method: d decides when the minor axis moves along with the major one. From (0,0)
  // to (4,2) it starts at 0 and the pixels are (0,0), (1,1), (2,1), (3,2) and (4,2).
  int64_t x = x0, y = y0, d = 2 * minor - major;
  for (int64_t s = 0; s <= steps; ++s) {
    // A dotted shallow line also sets its last point: 12 steps give dots at 0, 5, 10 and 12. A
    // steep one of 12 steps ends with the dot at 10.
    const bool drawn = !dotted || s % 5 == 0 || (s == steps && shallow);
    if (drawn && x >= 0 && y >= 0 && x < view.width && y < view.height) {
      // Rows are stored bottom-up, so y 0 is the last row in memory, and each pixel is three bytes
      // in the order blue, green, red. The bounds test above must come first, since the row is
      // computed from y unchecked.
      uint8_t* p = view.data + (size_t(view.height - 1 - y) * size_t(view.width) + size_t(x)) * 3;
      p[0] = uint8_t(blue);
      p[1] = uint8_t(green);
      p[2] = uint8_t(red);
    }
    if (d >= 0) {
      (shallow ? y : x) += shallow ? sy : sx;
      d -= 2 * major;
    }
    d += 2 * minor;
    (shallow ? x : y) += shallow ? sx : sy;
  }
}

// ---- the keyword table ----------------------------------------------------------------------------

struct MenuKeyword {
  std::string_view name;
  void (*run)(const Args& a);
  bool insideIf;  // acts inside an If-block too
};

// In the order in which a name is compared. The If keywords are run by the reader itself.
constexpr MenuKeyword kMenuKeywords[] = {
    {"LoadFile", KwLoadFile, false},
    {"SetMenu", KwSetMenu, true},
    {"SetMenu_Flg", KwSetMenuFlg, true},
    {"SetMenu_Cnt", KwSetMenuCnt, true},
    {"QuickLoadMenu", KwQuickLoadMenu, false},
    {"SetValue", KwSetValue, true},
    {"SetLoadMenu", KwSetLoadMenu, true},
    {"SetPageButton", KwSetPageButton, false},
    {"SetExtraMenu", KwSetExtraMenu, true},
    {"Anime_SetFrame", KwAnimeSetFrame, false},
    {"SetFrame", KwSetFrame, true},
    {"SetFile", KwSetFile, true},
    {"RollAnime", KwRollAnime, false},
    {"RollLink", KwRollLink, false},
    {"LinkExtraMenu", KwLinkExtraMenu, false},
    {"LinkPopUp", KwLinkPopUp, false},
    {"SelectAnime", KwSelectAnime, false},
    {"SetAnimeParts", KwSetAnimeParts, false},
    {"SetRbutton", KwSetRbutton, true},
    {"SetSkip", KwSetSkip, true},
    {"SetObject", KwSetObject, true},
    {"SetObjectEx", KwSetObjectEx, true},
    {"WriteObject", KwWriteObject, true},
    {"LineSprite", KwLineSprite, true},
    {"LineSpriteEx", KwLineSpriteEx, true},
    {"SetAnimeObject", KwSetAnimeObject, true},
    {"SetTitleAnime", KwSetTitleAnime, false},
    {"ObjectFrame", KwObjectFrame, false},
    {"SetMovieModeMenu", KwSetMovieModeMenu, false},
    {"SetSymtemMenu", KwSetSymtemMenu, false},
    {"SetMovieModeAutoMatic", KwSetMovieModeAutoMatic, false},
};

}  // namespace

void ClearMenuButtonsAndObjects() {
  std::lock_guard lock(gEngineLock);
  gMenuButtons.fill(MenuButton{});
  gScreenObjects.fill(ScreenObject{});
}

// The original's roll animations shared memory with window-layout records 16 to 27; the tables are
// separate here, and the resets clear those records themselves.
void ClearRollAnimations() {
  std::lock_guard lock(gEngineLock);
  gRollAnimations.fill(RollAnimation{});
}

void ClearLinkItems() {
  std::lock_guard lock(gEngineLock);
  gLinkItems.fill(LinkItem{});
}

void ResetMenuScreenState() {
  ClearMenuButtonsAndObjects();
  ClearRollAnimations();
  ClearLinkItems();
  // The three clears above each take and release gEngineLock themselves, so it is taken here only
  // after they have returned.
  std::lock_guard lock(gEngineLock);
  gScreenObjectStarts.fill(ScreenObject{});
  gTitleAnimations.fill(TitleAnimation{});
  for (auto& time : gSlotTimes) time.fill(0);
  gMenuAnimationSlot = 0;
}

// Accepts any number. With a slot outside gFrameAnimations, SetFrame and SetFile are ignored.
void SetMenuAnimationSlot(int slot) { gMenuAnimationSlot = slot; }

bool RunMenuKeyword(const ScreenStatement& statement, bool insideIf) {
  const std::string_view name = statement.Name();
  for (const MenuKeyword& k : kMenuKeywords) {
    // The whole name has to match, so SetMenu does not catch SetMenu_Flg.
    if (k.name != name) continue;
    if (insideIf && !k.insideIf) return false;
    k.run(statement.args);
    // True means the keyword was recognised and its handler called, even if the handler then
    // ignored the statement because of a bad index.
    return true;
  }
  return false;
}

std::vector<std::string_view> MenuKeywordNames() {
  std::vector<std::string_view> names;
  // The views point at the string literals of the table, so they stay valid for the whole run.
  for (const MenuKeyword& k : kMenuKeywords) names.push_back(k.name);
  return names;
}

void DrawLineOnBackground(int x0, int y0, int x1, int y1, int red, int green, int blue) {
  DrawLine(x0, y0, x1, y1, red, green, blue, false);
}

void DrawDottedLineOnBackground(int x0, int y0, int x1, int y1, int red, int green, int blue) {
  DrawLine(x0, y0, x1, y1, red, green, blue, true);
}

