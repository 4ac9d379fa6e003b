// Slot snapshots: the date and the 256 x 192 picture that every slot save carries, the per-slot
// timestamp table, and the preview of a slot's date text and thumbnail.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "engine/core/frame_buffers.h"

inline constexpr int kSaveSlotCount = 30;

// A slot file's timestamp: year, month, day of week, day, hour, minute, second, milliseconds.
using SlotTime = std::array<uint16_t, 8>;
extern std::array<SlotTime, kSaveSlotCount> gSlotTimes;

// Fills the 147,472-byte snapshot block of a slot save: the local time, then the screen (composed
// for the current mode under gEngineLock) shrunk to the thumbnail.
bool WriteSlotSnapshot(std::span<uint8_t> block);
// Shrinks a bottom-up screen picture of width x height (800 x 600 or 640 x 480) into the thumbnail
// (256 x 192, bottom-up, 768-byte rows); false, with `thumbnail` zeroed, for another screen size or
// a picture too small for it.
bool ShrinkToThumbnail(std::span<const uint8_t> screen, int width, int height, std::span<uint8_t> thumbnail);
// Reads 16 timestamp bytes from the file's position into gSlotTimes[slot]; a slot outside the table
// is read past and kept nowhere. False when the file ends first (the entry is then zero).
bool ReadSlotTimestamp(std::FILE* file, int slot);
// Reads the timestamp of slot `slot`'s file into the table; false when it cannot be opened.
bool RefreshSlotTimestamp(int slot);
// The thumbnail of the slot's file into the first 147,456 bytes of gScreenPartsImage; false, with
// them black, when the file is missing or short.
bool LoadSlotThumbnail(int slot);
// The two-line date text of a timestamp, in Shift-JIS with the page codes.
std::string SlotDateText(const SlotTime& time);
// Renders the slot's date text into the glyph buffer (the colour buffer white), keeps the glyph
// count in LayerText's value5 and loads the thumbnail.
bool PreviewSlotInfo(int slot, std::span<uint8_t> colour, std::span<uint8_t> glyphs);
// The state of this module as before a run.
void ResetSlotSnapshots();
