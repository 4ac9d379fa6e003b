// Layout constants of the game's packed archives (.odn) and their run-length picture coding.
// Shared by the engine's readers and the odnkit writers, so this header includes nothing of the project
// and lives below both. The namespace is the kit's, as it was when the writers held the only copy.
#pragma once
#include <cstddef>
#include <cstdint>

namespace odnkit {

// Index: one record per entry, a closing record holding the end of the last entry, then the end record.
inline constexpr std::size_t kOdnRecordSize = 16;
// Bytes 0-7 of a record are never read; bytes 8-15 hold the offset as lower-case hex, most significant first.
inline constexpr std::size_t kOdnOffsetFieldStart = 8;
inline constexpr std::size_t kOdnOffsetDigitCount = 8;
// Bytes 8-15 of the end record. No entry offset may take this value, or the index would end early.
inline constexpr char kOdnEndDigits[kOdnOffsetDigitCount + 1] = "ffffffff";
inline constexpr std::uint32_t kOdnLargestOffset = 0xfffffffeu;

// Which origin an archive's offsets count from; a property of each archive file, not stored in it.
enum class OdnOffsetMode : std::uint8_t {
  kRelative,  // from the first byte after the end record
  kAbsolute,  // from the start of the file
};

// Sound packs (music, sound effects, voices): 24-byte records; bytes 8-15 hold the entry's absolute offset
// and bytes 16-23 its decoded PCM length in bytes, both as lower-case hex. Every entry needs a following
// record whose offset marks its end, so a pack of n entries has n + 1 records.
inline constexpr std::size_t kSoundPackRecordSize = 24;
inline constexpr std::size_t kSoundPackOffsetField = 8;
inline constexpr std::size_t kSoundPackLengthField = 16;
// Every sound is 16-bit PCM at this rate once decoded; music is stereo, every other sound mono.
inline constexpr std::uint32_t kSoundSampleRate = 44100;

// Run-length picture coding: groups of one control byte and up to 8 pixels; bit 2^k set means pixel k
// is followed by a big-endian 16-bit count N and stands for N + 1 copies.
inline constexpr std::size_t kOdnRleGroupPixels = 8;
inline constexpr std::size_t kOdnRleCountBytes = 2;
inline constexpr std::uint32_t kOdnRleLongestRun = 65536;
// Pixel sizes: blue, green, red for screen pictures and rule masks; blue, green, red, alpha for sprites.
inline constexpr std::size_t kOdnRgbPixelBytes = 3;
inline constexpr std::size_t kOdnRgbaPixelBytes = 4;

// Scrambling constants. They are ours to choose; the engine's readers and the kit's writers share them.
// Script banks data02.odn and data03.odn: XOR with a byte that starts here and falls by one per byte.
inline constexpr std::uint8_t kScriptBankXorStart = 0xA7;
// Screen scripts data06.odn: the same kind of falling XOR byte.
inline constexpr std::uint8_t kScreenScriptXorStart = 0x6C;
// System.ini strings: every byte XOR this mask.
inline constexpr std::uint8_t kSystemIniMask = 0x5D;
// Save files: masks A, B and C.
inline constexpr std::uint8_t kSaveMaskA = 0x3B;
inline constexpr std::uint8_t kSaveMaskB = 0x91;
inline constexpr std::uint8_t kSaveMaskC = 0x4E;
// JPEG movie files: the index mask (24 bits), the count mask (16 bits) and the size mask (20 bits).
inline constexpr std::uint32_t kJpegMovieIndexMask = 0x5A3C96;
inline constexpr std::uint32_t kJpegMovieCountMask = 0x2B71;
inline constexpr std::uint32_t kJpegMovieSizeMask = 0x9E4D3;

}  // namespace odnkit
