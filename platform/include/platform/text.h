// Text conversion between the engine's Shift-JIS (code page 932) and UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Bytes that do not convert become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
// Characters that code page 932 lacks become '?'.
std::string Utf8ToSjis(std::string_view utf8);
// The Unicode code point of a one- or two-byte Shift-JIS code (two-byte codes as lead << 8 | trail);
// 0 when the code is not a character.
char32_t SjisCodeToUnicode(uint16_t code);
// True for a Shift-JIS lead byte (the first of a two-byte character).
inline bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// What a cut does with a lead byte whose second byte is missing (the text ends, or a zero byte follows).
enum class LoneLeadByte { Keep, Drop };
// How many bytes of `text`, up to its first zero byte, fit in `room` bytes without splitting a
// two-byte character: a character that would need the byte past `room` is left out whole.
size_t SjisCutLength(std::string_view text, size_t room, LoneLeadByte lone);

}  // namespace platform
