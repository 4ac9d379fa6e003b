/*
 * Fills gWindowLayout, the table of records from which the message window and its buttons are
 * drawn, either from a built-in 800 x 600 table or from a screen script entry. Both routes first
 * clear records 0 to 15 and the side menu, then write the new records. For a script,
 * RunLayoutStatement turns one statement at a time into a record, and for some keywords into layer
 * values as well. Once a layout has a side menu, UpdateSideMenu shows or hides its member buttons
 * by the pointer's position. Loading, clearing and the built-in layout change the records under
 * gEngineLock, because the render thread reads them.
 */
#include "engine/screens/window_layout.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/layers.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/state/shell_state.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// ClearSideMenu wipes everything from kSideMenuRecord through kSideLockRecord, so a record with
// another use must not be numbered between them.
constexpr int kSideMenuRecord = LayoutSideMenu;
constexpr int kSidePartsRecord = 18;
constexpr int kSideLockRecord = 19;
// SetWindowParts number k lands in record 20 + k, so parts 0 to 7 fill records 20 to 27. Loading
// another layout does not clear them.
constexpr int kFirstWindowPart = 20;
constexpr int kWindowPartCount = 8;

// Records 0 to 15 are the layout proper; 16 to 27 stay until their keywords or a reset replace them.
void ClearLayoutRecords() { std::fill(gWindowLayout.begin(), gWindowLayout.begin() + 16, WindowLayoutItem{}); }

// A side menu belongs to the layout that made it: left behind, its members would stay hidden and its
// lock button clickable under a layout that has none.
void ClearSideMenu() {
  gSideMenuMembers.fill(0);
  for (int record = kSideMenuRecord; record <= kSideLockRecord; ++record) gWindowLayout[size_t(record)] = WindowLayoutItem{};
}

// Buffers only grow here: one that is already large enough keeps its picture, while one that is
// too small is replaced by zeros throughout.
void EnsureWindowPlateImages() {
  const size_t bytes = ScreenImageBytes(gFrameWidth, gFrameHeight);
  if (gWindowImage.size() < bytes) gWindowImage.assign(bytes, 0);
  if (gWindowMask.size() < bytes) gWindowMask.assign(bytes, 0);
}

// The plates and buttons are written one row above their source (both looks).
void SetButton(int record, const std::array<int32_t, kScreenArgumentCount>& a, int32_t shown) {
  WindowLayoutItem& item = gWindowLayout[size_t(record)];
  // The arguments are x, y, width, height, source x and y, then hover source x and y. Both source
  // rows drop by one, so 172 becomes 171. The subtraction is unsigned so that the lowest int32
  // value wraps instead of overflowing.
  item = WindowLayoutItem{a[0], a[1], a[2], a[3], a[4], int32_t(uint32_t(a[5]) - 1u),
                          a[6], int32_t(uint32_t(a[7]) - 1u), shown, 0, 0, 0};
}

struct ButtonKeyword {
  std::string_view name;
  int record;
};
constexpr ButtonKeyword kButtons[] = {
    {"SetWindowMenu_SAVE", 2},  {"SetWindowMenu_LOAD", 3},   {"SetWindowMenu_QSAVE", 4}, {"SetWindowMenu_QLOAD", 5},
    {"SetWindowMenu_OPTION", 6}, {"SetWindowMenu_ERASE", 7}, {"SetWindowMenu_EXIT", 8},  {"SetWindowMenu_VOICE", 9},
    {"SetWindowMenu_AUTO", 10}, {"SetWindowMenu_SKIP", 11},  {"SetWindowMenu_LOG", 12},
};
// Members reuse the record numbers of kButtons, so SideMenu_SAVE marks the same record 2 that
// SetWindowMenu_SAVE fills. Number 19 is the side menu's own lock button.
constexpr ButtonKeyword kSideMembers[] = {
    {"SideMenu_SAVE", 2},  {"SideMenu_LOAD", 3},   {"SideMenu_QSAVE", 4}, {"SideMenu_QLOAD", 5},
    {"SideMenu_AUTO", 10}, {"SideMenu_SKIP", 11},  {"SideMenu_ERASE", 7}, {"SideMenu_EXIT", 8},
    {"SideMenu_OPTION", 6}, {"SideMenu_LOG", 12}, {"SideMenu_VOICE", 9}, {"SideMenu_LOCK", 19},
};

// Statements take effect in script order, a later one overwriting an earlier one. Names must match
// whole, and an unknown name changes nothing.
void RunLayoutStatement(const ScreenStatement& s) {
  const std::string_view name = s.Name();
  const auto& a = s.args;
  for (const ButtonKeyword& b : kButtons) {
    if (name != b.name) continue;
    SetButton(b.record, a, a[8]);
    // The quick-save button's shown argument also becomes the flags of the LayerQuickSave layer,
    // so the two are set together.
    if (b.record == 4) gLayers[LayerQuickSave].flags = a[8];
    return;
  }
  for (const ButtonKeyword& b : kSideMembers) {
    if (name != b.name) continue;
    gSideMenuMembers[size_t(b.record)] = 1;
    // A member starts hidden and appears when UpdateSideMenu finds the menu open. A SetWindowMenu_
    // statement for the same button placed after this one would write its own shown value over the
    // 0.
    gWindowLayout[size_t(b.record)].shown = 0;
    return;
  }
  if (name == "SetWindowPos" || name == "SetWindowSub") {
    SetButton(name == "SetWindowPos" ? 0 : 1, a, 1);
  } else if (name == "SetQSaveMessage") {
    SetLayerRect(gLayers[LayerQuickSave], a[0], a[1], a[4], a[5], a[2], a[3]);
  } else if (name == "SetWindowMenu_ICON") {
    gWindowLayout[LayoutIcon] = WindowLayoutItem{a[0], a[1], a[2], a[3], a[4], a[5], a[6], 0, 1, 0, 0, 4};
  } else if (name == "SetFontPosition") {
    // Turns a distance from the top into one from the bottom, less one glyph pitch: with a height
    // of 600, a pitch of 30 and an argument of 470, y is 100. It is worked out once, so frame
    // height and pitch must be set before the layout is loaded.
    const int32_t y = int32_t(uint32_t(gFrameHeight) - uint32_t(gGlyphPitch) - uint32_t(a[1]));
    gLayers[LayerText].value0 = a[0];
    gLayers[LayerText].value1 = y;
    gWindowLayout[LayoutTextOrigin] = WindowLayoutItem{a[0], y, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  } else if (name == "SetNamePosition") {
    gLayers[LayerNamePlate].value0 = a[0];
    gLayers[LayerNamePlate].value1 = a[1];
    gWindowLayout[LayoutNameOrigin] = WindowLayoutItem{a[0], a[1], 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  } else if (name == "SetWindowParts") {
    // A part number outside 0..7 would name a record past the table: it is ignored.
    const int32_t k = a[6];
    if (k < 0 || k >= kWindowPartCount) return;
    gWindowLayout[size_t(kFirstWindowPart + k)] = WindowLayoutItem{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, 1, 0, 0, 0};
  } else if (name == "CreateSideMenu") {
    gWindowLayout[kSideMenuRecord] = WindowLayoutItem{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, 1, 0, 0, a[6]};
  } else if (name == "CreateSideParts") {
    gWindowLayout[kSidePartsRecord] = WindowLayoutItem{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, 1, 0, 0, 0};
  } else if (name == "SetSideMenu_Lock") {
    // Source rows are stored as given here; the shift by one row belongs to SetButton alone.
    gWindowLayout[kSideLockRecord] = WindowLayoutItem{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], 1, 0, 0, 0};
  }
}

// The built-in 800 x 600 layout: {record, x, y, width, height, source, hover source}.
struct BuiltInButton {
  int record;
  int32_t x, y, w, h, sx, sy, hx, hy;
};
// These values go into the records as they stand, without SetButton's shift. Records 0, 1 and 12
// have no entry and so stay cleared in the built-in layout.
constexpr BuiltInButton kBuiltInLayout[] = {
    {2, 492, 574, 72, 20, 160, 172, 161, 194}, {3, 569, 574, 72, 20, 237, 172, 238, 194},
    {4, 735, 479, 64, 20, 0, 172, 68, 172},    {5, 735, 503, 64, 20, 0, 196, 68, 196},
    {6, 646, 574, 72, 20, 314, 172, 315, 194}, {7, 768, 454, 24, 20, 232, 220, 232, 272},
    {8, 723, 574, 72, 20, 391, 172, 392, 194}, {9, 743, 454, 24, 20, 206, 220, 206, 272},
    {10, 735, 527, 64, 20, 0, 220, 68, 220},   {11, 735, 551, 64, 20, 0, 244, 68, 244},
    {13, 415, 574, 72, 20, 3, 244, 469, 194},
};

}  // namespace

// The views point at string literals, so they stay valid after the vector is gone. Keywords
// handled by name in RunLayoutStatement, such as SetWindowPos, are not among them.
std::vector<std::string_view> WindowButtonKeywordNames() {
  std::vector<std::string_view> names;
  for (const ButtonKeyword& b : kButtons) names.push_back(b.name);
  for (const ButtonKeyword& b : kSideMembers) names.push_back(b.name);
  return names;
}

bool ClearWindowLayout() {
  // The render thread draws the window from these records.
  Lock lock(gEngineLock);
  ClearLayoutRecords();
  ClearSideMenu();
  return true;
}

void ClearWindowLayoutRecords(int first, int last) {
  // The range is inclusive and cut to the table: -5 to 3 clears records 0 to 3, and a first beyond
  // last clears nothing. Side menu membership is not touched.
  first = std::max(first, 0);
  last = std::min(last, int(gWindowLayout.size()) - 1);
  Lock lock(gEngineLock);
  for (int i = first; i <= last; ++i) gWindowLayout[size_t(i)] = WindowLayoutItem{};
}

void SetDefaultWindowLayout() {
  Lock lock(gEngineLock);
  ClearLayoutRecords();
  ClearSideMenu();
  for (const BuiltInButton& b : kBuiltInLayout)
    gWindowLayout[size_t(b.record)] = WindowLayoutItem{b.x, b.y, b.w, b.h, b.sx, b.sy, b.hx, b.hy, 1, 0, 0, 0};
}

bool LoadWindowLayout(int entry) {
  {
    Lock lock(gEngineLock);
    ClearLayoutRecords();
    ClearSideMenu();
    EnsureWindowPlateImages();
  }
  // The entry is loaded between two locked sections, so this function does not hold up the render
  // thread while reading. If loading fails, the old layout is already gone and the cleared one
  // remains.
  std::vector<uint8_t> bytes;
  size_t start = 0;
  if (!LoadScreenScriptEntry(entry, bytes, start)) return false;
  Lock lock(gEngineLock);
  ForEachScreenStatement(bytes, start, RunLayoutStatement);
  return true;
}

bool UpdateSideMenu(int x, int y) {
  const WindowLayoutItem& menu = gWindowLayout[kSideMenuRecord];
  if (!menu.shown) return false;
  // A nonzero extra in the lock record holds the menu open after the pointer has left its
  // rectangle.
  const bool open = Hit(x, y, menu.x, menu.y, menu.width, menu.height) || gWindowLayout[kSideLockRecord].extra != 0;
  // The scan runs through record 19, so a lock button that is a member hides and shows with the
  // others.
  for (int k = 0; k < kSideLockRecord + 1; ++k)
    if (gSideMenuMembers[size_t(k)] == 1) gWindowLayout[size_t(k)].shown = open ? 1 : 0;
  gWindowLayout[kSideMenuRecord].open = open ? 1 : 0;
  // True means that the layout has a side menu, not that the menu is open.
  return true;
}

void ResetWindowLayout() {
  gWindowLayout = {};
  gSideMenuMembers = {};
  // With empty buffers in place, the next LoadWindowLayout allocates both plate pictures again,
  // filled with zeros.
  gWindowImage = PixelBuffer();
  gWindowMask = PixelBuffer();
}
