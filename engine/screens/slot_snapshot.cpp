/*
 * Builds the time stamp and thumbnail that a slot save carries, and reads them back for the
 * preview in the load menu. On saving, WriteSlotSnapshot composes the current screen into gDibBits
 * and ShrinkToThumbnail averages it down behind 16 bytes of time. On reading, the stamps go into
 * gSlotTimes and the picture into gScreenPartsImage. PreviewSlotInfo takes its date from that
 * table, not from the file, so ReadSlotTimestamp or RefreshSlotTimestamp must have filled the
 * slot's entry first. Work on the shared pictures and layers is done under gEngineLock.
 */
#include "engine/screens/slot_snapshot.h"

#include <algorithm>
#include <mutex>

#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/text_raster.h"
#include "engine/screens/chart.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/save_file.h"
#include "engine/script/play_state.h"
#include "engine/state/shell_state.h"
#include "format/save_layout.h"
#include "platform/clock.h"
#include "platform/files.h"

std::array<SlotTime, kSaveSlotCount> gSlotTimes{};

namespace {

namespace layout = odnkit::save;
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kThumbW = int(layout::kThumbnailWidth), kThumbH = int(layout::kThumbnailHeight);
constexpr size_t kThumbRow = size_t(kThumbW) * 3;

// Full-width digit d in Shift-JIS.
std::string Digit(int d) { return {char(0x82), char(0x4F + std::clamp(d, 0, 9))}; }
const std::string kMonth = "\x8C\x8E";  // 月
const std::string kDay = "\x93\xFA";    // 日
const std::string kColon = "\x81\x46";  // ：
const std::string kBlank = "/s";

// The mean of the nine samples at the given DIB rows and columns, one channel.
uint8_t Mean9(std::span<const uint8_t> screen, size_t stride, const int (&rows)[3], const int (&cols)[3], int c) {
  // Nine bytes sum to at most 2295 and the division rounds down: one sample of 90 among eight
  // zeros gives 10.
  unsigned sum = 0;
  for (int r : rows)
    for (int x : cols) sum += screen[size_t(r) * stride + size_t(x) * 3 + size_t(c)];
  return uint8_t(sum / 9);
}

}  // namespace

bool ShrinkToThumbnail(std::span<const uint8_t> screen, int width, int height, std::span<uint8_t> thumbnail) {
  if (thumbnail.size() < layout::kThumbnailBytes) return false;
  // The clearing comes before the screen is checked, so an unsupported size leaves a black picture
  // instead of old bytes. Only a thumbnail buffer that is too small is left untouched.
  std::fill_n(thumbnail.begin(), layout::kThumbnailBytes, uint8_t(0));
  const bool wide = width == 800 && height == 600, narrow = width == 640 && height == 480;
  if ((!wide && !narrow) || screen.size() < size_t(width) * size_t(height) * 3) return false;
  const size_t stride = size_t(width) * 3;
  for (int i = 0; i < kThumbH; ++i) {
    for (int j = 0; j < kThumbW; ++j) {
      int rows[3], cols[3];
      if (wide) {
        // Samples lie three rows apart but in adjacent columns. The last thumbnail row, 191, reads
        // screen rows 573, 576 and 579, and the last column, 255, reads 781 to 783, so both stay
        // inside 800 x 600.
        for (int k = 0; k < 3; ++k) {
          rows[k] = 3 * i + 3 * k;
          cols[k] = 3 * j + 16 + k;
        }
      } else {
        // Cells of 5 x 5 pixels give 2 x 2 thumbnail pixels; the middle row and column are shared.
        const int r0 = 5 * (i / 2) + 2 * (i % 2), c0 = 5 * (j / 2) + 2 * (j % 2);
        // For i = 3, j = 5 the start is row 7, column 12, giving rows 7 to 9 and columns 12 to 14.
        // The last pixel, i = 191, j = 255, ends exactly at row 479, column 639.
        for (int k = 0; k < 3; ++k) {
          rows[k] = r0 + k;
          cols[k] = c0 + k;
        }
      }
      for (int c = 0; c < 3; ++c)
        thumbnail[size_t(i) * kThumbRow + size_t(j) * 3 + size_t(c)] = Mean9(screen, stride, rows, cols, c);
    }
  }
  return true;
}

bool WriteSlotSnapshot(std::span<uint8_t> block) {
  if (block.size() < layout::kSnapshotBytes) return false;
  const platform::LocalDateTime t = platform::LocalTime();
  const uint16_t fields[8] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
  // Low byte first, as ReadSlotTimestamp expects: the year 2026 (0x07EA) is stored as EA 07.
  for (size_t i = 0; i < 8; ++i) {
    block[2 * i] = uint8_t(fields[i]);
    block[2 * i + 1] = uint8_t(fields[i] >> 8);
  }
  // Held from composing to shrinking, so no other holder of the lock can change the picture
  // between the two steps.
  Lock lock(gEngineLock);
  const size_t bytes = size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)) * 3;
  if (gLayers[LayerBackground].flags & (0x800 | 0x1000)) {
    ComposeStillForThumbnail();
  } else {
    const int32_t mode = gGameMode;
    if (mode == GameModeChartMain)
      ComposeChartScreen();
    else if (mode == GameModeCustomChoice)
      ComposeCustomChoiceScreen();
    else
      ComposeAdventureFrame();
    // The shrink below reads gDibBits, so the composed frame has to be copied there first; the
    // still branch has no such copy.
    if (gFrameBuffer.size() >= bytes && gDibBits.size() >= bytes)
      std::copy_n(gFrameBuffer.begin(), bytes, gDibBits.begin());
  }
  // The result is not passed on: with an unsupported screen size the block still counts as
  // written, with a black thumbnail.
  ShrinkToThumbnail(gDibBits, gFrameWidth, gFrameHeight, block.subspan(layout::kSnapshotTimeBytes));
  return true;
}

bool ReadSlotTimestamp(std::FILE* file, int slot) {
  uint8_t raw[16] = {};
  // Read before the slot is checked, so the file position moves past the stamp even for a slot
  // outside the table.
  const bool whole = std::fread(raw, 1, sizeof raw, file) == sizeof raw;
  if (slot < 0 || slot >= kSaveSlotCount) return whole;
  SlotTime& entry = gSlotTimes[size_t(slot)];
  entry.fill(0);
  if (!whole) return false;
  for (size_t i = 0; i < 8; ++i) entry[i] = uint16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
  return true;
}

bool RefreshSlotTimestamp(int slot) {
  std::FILE* f = platform::OpenGameFile(SlotSaveName(slot).data(), "rb");
  if (!f) return false;
  // A file that cannot be opened or positioned leaves the old table entry alone; one that ends
  // inside the stamp zeroes it.
  const bool ok = std::fseek(f, long(layout::kSnapshot), SEEK_SET) == 0 && ReadSlotTimestamp(f, slot);
  std::fclose(f);
  return ok;
}

bool LoadSlotThumbnail(int slot) {
  Lock lock(gEngineLock);
  // Both the read and the blackening stop at n, so a picture buffer smaller than a thumbnail is
  // never overrun.
  const size_t n = std::min(layout::kThumbnailBytes, gScreenPartsImage.size());
  std::FILE* f = platform::OpenGameFile(SlotSaveName(slot).data(), "rb");
  size_t got = 0;
  if (f) {
    if (std::fseek(f, long(layout::kThumbnail), SEEK_SET) == 0) got = std::fread(gScreenPartsImage.data(), 1, n, f);
    std::fclose(f);
  }
  // A short file leaves no picture of another slot behind.
  std::fill(gScreenPartsImage.begin() + ptrdiff_t(got), gScreenPartsImage.begin() + ptrdiff_t(n), uint8_t(0));
  return f != nullptr;
}

std::string SlotDateText(const SlotTime& time) {
  const int month = time[1], day = time[3], hour = time[4], minute = time[5], second = time[6];
  std::string text;
  // A month outside 1 to 12, as in an empty slot's zero stamp, adds nothing, not even a blank.
  if (month >= 1 && month <= 9) text += kBlank + Digit(month) + kMonth;
  if (month >= 10 && month <= 12) text += Digit(1) + Digit(month - 10) + kMonth;
  text += day >= 10 ? Digit(day >= 30 ? 3 : day >= 20 ? 2 : 1) : kBlank;
  text += Digit(day % 10) + kDay + "/r" + kBlank + kBlank;
  // Capping the tens keeps a damaged stamp printable: an hour of 99 shows as 29, a minute of 75 as
  // 55.
  const auto tens = [](int v, int most) { return std::min(v / 10, most); };
  text += Digit(tens(hour, 2)) + Digit(hour % 10) + kColon;
  text += Digit(tens(minute, 5)) + Digit(minute % 10) + kColon;
  text += Digit(tens(second, 5)) + Digit(second % 10);
  return text;
}

bool PreviewSlotInfo(int slot, std::span<uint8_t> colour, std::span<uint8_t> glyphs) {
  const SlotTime none{};
  const SlotTime& time = slot >= 0 && slot < kSaveSlotCount ? gSlotTimes[size_t(slot)] : none;
  std::string text = SlotDateText(time);
  text.push_back(0);
  {
    Lock lock(gEngineLock);
    // At most 128 rows of the frame's width are whitened, 307,200 bytes at 800 pixels, and never
    // more than the span holds.
    const size_t white = std::min(colour.size(), size_t(std::max(gFrameWidth, 0)) * 128 * 3);
    std::fill_n(colour.begin(), white, uint8_t(255));
    gLayers[LayerText].value5 = RenderMessageText(text, glyphs, true);
  }
  LoadSlotThumbnail(slot);
  return true;
}

void ResetSlotSnapshots() { gSlotTimes = {}; }
