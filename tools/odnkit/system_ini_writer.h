// Writer of System.ini, the engine's start-up configuration: two masked strings with their lengths
// (the second is the window class and title), the screen byte, a digit and three character names.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace odnkit {

// The engine keeps each string and name in 48 bytes with its terminator.
inline constexpr std::size_t kSystemIniStringLongest = 47;
inline constexpr std::size_t kSystemIniNameBytes = 48;
inline constexpr std::size_t kSystemIniNameCount = 3;
// A length is written as four decimal digits.
inline constexpr std::size_t kSystemIniLengthLargest = 9999;

struct SystemIniContent {
  std::string string1;  // Shift-JIS; the engine does not use it
  std::string title;    // Shift-JIS; window class and title, and the key bytes of the record files
  uint8_t screen = 1;   // 0 for 640 x 480, 1 or more for 800 x 600
  uint8_t digit = 0;    // 0 to 9, written as its ASCII digit; the engine does not use it
  std::array<std::string, kSystemIniNameCount> names;  // Shift-JIS, at most 48 bytes, padded with zeros
};

// The lengths, the masked strings and the screen byte: the head that the patcher keeps as "main.ini".
// Nothing when a string is longer than four digits can say. Strings longer than the engine's 47 bytes
// are written anyway, so that tests can build such files.
std::optional<std::vector<uint8_t>> EncodeSystemIniHead(const std::string& string1, const std::string& title,
                                                        uint8_t screen);
// The digit and the 144 interleaved name bytes (byte k of names 0, 1, 2, for k = 0 .. 47).
// Nothing when the digit is above 9 or a name is longer than its field.
std::optional<std::vector<uint8_t>> EncodeSystemIniTail(uint8_t digit,
                                                        const std::array<std::string, kSystemIniNameCount>& names);
std::optional<std::vector<uint8_t>> EncodeSystemIni(const SystemIniContent& content);

// Writes the file through a temporary beside it; false when it cannot be encoded or written.
bool WriteSystemIni(const std::filesystem::path& path, const SystemIniContent& content, std::string* error = nullptr);

}  // namespace odnkit
