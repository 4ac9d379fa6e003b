// A save file as readable fields, read by the kit's own reader (not the engine's), for looking into
// saves and for checking that what the engine writes lands where the format says.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace odnkit {

// One field of a save: its name and its value as a number (texts hold their bytes in `text`).
struct SaveField {
  std::string name;
  int64_t value = 0;
  std::string text;
};

// The fields of a save (11,968 bytes, or 159,440 with the slot snapshot), unmasked and decoded;
// nothing, with `error` set, for a file of another size.
std::optional<std::vector<SaveField>> ReadSaveFields(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The same as text: one "name = value" line a field; fields that are 0 are left out unless `all`.
std::optional<std::string> DumpSaveFile(std::span<const uint8_t> bytes, bool all, std::string* error = nullptr);

}  // namespace odnkit
