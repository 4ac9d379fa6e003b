/*
 * Turns the bytes of a save into a flat list of named values, in a fixed order, and prints that
 * list as text. The size of the file picks between two layouts, and it is checked before anything
 * is read, because the reads themselves test no offset. Fields up to the window style sit at the
 * same offsets in both layouts; those after it are found from the start of the tail, which
 * differs. DumpSaveFile builds on ReadSaveFields and only chooses and formats lines.
 */
#include "tools/odnkit/save_dump.h"

#include <array>

#include "format/odn_format.h"
#include "format/save_layout.h"

namespace odnkit {

namespace {

namespace L = save;

// Decodes values at given offsets and appends them to the caller's list. It keeps a view of the
// bytes and a reference to the list, so both must outlive it.
class FieldReader {
 public:
  FieldReader(std::span<const uint8_t> bytes, std::vector<SaveField>& out) : b_(bytes), out_(out) {}
  void Byte(const std::string& name, size_t at, uint8_t mask) { Add(name, b_[at] ^ mask); }
  // Two unmasked bytes, high one first, in base 255 and not 256: bytes 2 and 10 give 2 x 255 + 10
  // = 520.
  void Pair(const std::string& name, size_t at) { Add(name, int64_t(b_[at]) * 255 + b_[at + 1]); }
  // Low byte first. The parts are joined unsigned so that the top byte can fill the sign bit; four
  // bytes of 0xFF come out as -1.
  int32_t Int(size_t at) const {
    return int32_t(uint32_t(b_[at]) | uint32_t(b_[at + 1]) << 8 | uint32_t(b_[at + 2]) << 16 |
                   uint32_t(b_[at + 3]) << 24);
  }
  void Ints(const std::string& name, size_t at, size_t count) {
    for (size_t i = 0; i < count; ++i) Add(name + "[" + std::to_string(i) + "]", Int(at + 4 * i));
  }
  // Ten 4-byte values, so a layer takes 40 bytes.
  void Layer(const std::string& name, size_t at) {
    static constexpr const char* kNames[] = {"x", "y", "sx", "sy", "w", "h", "alpha", "image", "flags", "speed"};
    for (size_t i = 0; i < 10; ++i) Add(name + "." + kNames[i], Int(at + 4 * i));
  }
  // Ends at the first byte that is zero after unmasking, or after `n` bytes. The bytes are kept
  // without any character conversion, and the field's number is the length of the text.
  void Text(const std::string& name, size_t at, size_t n, uint8_t mask) {
    std::string t;
    for (size_t i = 0; i < n; ++i) {
      const char c = char(b_[at + i] ^ mask);
      if (c == 0) break;
      t.push_back(c);
    }
    out_.push_back({name, int64_t(t.size()), t});
  }
  void Add(const std::string& name, int64_t v) { out_.push_back({name, v, {}}); }

 private:
  std::span<const uint8_t> b_;
  std::vector<SaveField>& out_;
};

}  // namespace

std::optional<std::vector<SaveField>> ReadSaveFields(std::span<const uint8_t> bytes, std::string* error) {
  const bool slot = bytes.size() == L::kSlotBytes;
  if (!slot && bytes.size() != L::kPlainBytes) {
    if (error) *error = "a save holds 11968 or 159440 bytes, this file " + std::to_string(bytes.size());
    return std::nullopt;
  }
  std::vector<SaveField> out;
  FieldReader r(bytes, out);
  r.Byte("mode", L::kMode, kSaveMaskA);
  // A flag counts as set for any byte other than the mask itself, which is a masked 0; the listing
  // shows 0 or 1 and not the stored number.
  for (size_t i = 0; i < 100; ++i) r.Add("flag[" + std::to_string(i) + "]", bytes[L::kFlags + i] != kSaveMaskA);
  for (size_t i = 0; i < 100; ++i) r.Byte("counter[" + std::to_string(i) + "]", L::kCounters + i, kSaveMaskB);
  r.Byte("script", L::kScriptIndex, kSaveMaskA);
  r.Pair("statements", L::kStatementCount);
  r.Byte("reserved.low", L::kReservedLow, kSaveMaskA);
  r.Pair("background", L::kBackground);
  r.Byte("partsSheet", L::kPartsSheet, kSaveMaskC);
  r.Layer("window", L::kWindowLayer);
  r.Layer("char0", L::kChar0Layer);
  r.Layer("char1", L::kChar1Layer);
  r.Layer("pictureButton", L::kPictureButtonLayer);
  for (size_t i = 0; i < 8; ++i) {
    r.Add("pictureList[" + std::to_string(i) + "].picture", r.Int(L::kPictureList + 8 * i));
    r.Add("pictureList[" + std::to_string(i) + "].flag", r.Int(L::kPictureList + 8 * i + 4));
  }
  for (size_t a = 0; a < 5; ++a) {
    // Each animation is a header of six values followed by its frame entries of three values each.
    const size_t at = L::kFrameAnimations + a * L::kFrameAnimationBytes;
    const std::string name = "animation[" + std::to_string(a) + "]";
    static constexpr const char* kHeader[] = {"current", "lastStep", "entry", "mode", "pause", "lastFrame"};
    for (size_t i = 0; i < 6; ++i) r.Add(name + "." + kHeader[i], r.Int(at + 4 * i));
    for (size_t f = 0; f < L::kFrameEntries; ++f) {
      const size_t e = at + L::kFrameAnimationHeader + f * L::kFrameEntryBytes;
      const std::string frame = name + ".frame[" + std::to_string(f) + "]";
      r.Add(frame + ".delay", r.Int(e));
      r.Add(frame + ".pictureSlot", r.Int(e + 4));
      r.Add(frame + ".rawFrame", r.Int(e + 8));
    }
  }
  // Buttons and screen objects share one record shape: twelve values a record, the same count and
  // the same stride.
  for (size_t i = 0; i < L::kMenuRecords; ++i)
    r.Ints("menuButton[" + std::to_string(i) + "]", L::kMenuButtons + i * L::kMenuRecordBytes, 12);
  for (size_t i = 0; i < L::kMenuRecords; ++i)
    r.Ints("screenObject[" + std::to_string(i) + "]", L::kScreenObjects + i * L::kMenuRecordBytes, 12);
  r.Byte("bgm", L::kBgm, kSaveMaskC);
  r.Byte("nameCell", L::kNameCell, kSaveMaskC);
  r.Byte("animeBuffer", L::kAnimeBuffer, kSaveMaskC);
  r.Pair("messageIndex", L::kMessageIndex);
  r.Byte("voice", L::kVoice, kSaveMaskC);
  r.Byte("voicePage", L::kVoicePage, 0);
  // One byte holds two fields: bit 0 tells whether the icons are shown, the bits above it are the
  // style. An unmasked 5 reads as style 2 with icons.
  const uint8_t window = bytes[L::kWindowStyle] ^ kSaveMaskA;
  r.Add("windowStyle", window >> 1);
  r.Add("iconsShown", window & 1);
  if (slot) {
    static constexpr const char* kTime[] = {"year", "month", "dayOfWeek", "day", "hour", "minute", "second", "ms"};
    // Eight 16-bit values, low byte first, in the field order of the Windows SYSTEMTIME structure,
    // which has the day of the week before the day.
    for (size_t i = 0; i < 8; ++i)
      r.Add(std::string("time.") + kTime[i], bytes[L::kSnapshot + 2 * i] | bytes[L::kSnapshot + 2 * i + 1] << 8);
  }
  // From here on every offset counts from X, so one set of reads serves both layouts.
  const size_t X = slot ? L::kSlotTail : L::kPlainTail;
  r.Text("title", X + L::kTailTitle, 48, kSaveMaskA);
  // Each byte is unmasked on its own before the two are joined, low byte first.
  r.Add("reserved.tail", (bytes[X + 48] ^ kSaveMaskA) | (bytes[X + 49] ^ kSaveMaskA) << 8);
  r.Ints("tempMovie", X + L::kTailTempMovie, 11);
  r.Add("jpegClips.state", bytes[X + L::kTailJpegClips]);
  r.Text("jpegClips.name", X + L::kTailJpegClips + L::kJpegClipName, L::kJpegClipNameBytes, 0);
  r.Add("jpegClips.clip", r.Int(X + L::kTailJpegClips + L::kJpegClipOpen));
  r.Ints("animeSlots", X + L::kTailAnimeSlots, 12);
  r.Ints("randomSe", X + L::kTailRandomSe, 14);
  r.Layer("objParts", X + L::kTailObjParts);
  r.Layer("windowFrame", X + L::kTailWindowFrame);
  r.Layer("text", X + L::kTailText);
  // The free parts' first six values are masked with C in their lowest byte.
  static constexpr const char* kFreeNames[] = {"x", "y", "sx", "sy", "w", "h", "alpha", "image", "flags", "speed"};
  for (size_t i = 0; i < 10; ++i) {
    const int32_t v = r.Int(X + L::kTailFreeParts + 4 * i);
    r.Add(std::string("freeParts.") + kFreeNames[i], i < 6 ? (v ^ kSaveMaskC) : v);
  }
  r.Ints("namePosition", X + L::kTailNamePosition, 12);
  // The step of 40 is the size of one layer; the names run from layer40 to layer45.
  for (size_t i = 0; i < 6; ++i) r.Layer("layer" + std::to_string(40 + i), X + L::kTailCharEx + 40 * i);
  r.Ints("blinkTick", X + L::kTailBlinkTick, 3);
  r.Ints("blinkFrame", X + L::kTailBlinkFrame, 3);
  r.Ints("blinkWait", X + L::kTailBlinkWait, 3);
  r.Ints("blinkState", X + L::kTailBlinkState, 3);
  // The call level: (caller script << 8) | (1 + caller bank), bit 24 when saved in the called script
  // itself, 0 for none; the caller's count and page.
  const uint32_t call = uint32_t(r.Int(X + L::kTailBlinkSpare));
  // For example 0x01000503 gives bank 3 - 1 = 2, script 5 and the called-script bit 1. Without a
  // call the bank is -1, since 0 is a real bank.
  r.Add("call.bank", call == 0 ? -1 : int32_t(call & 0xFF) - 1);
  r.Add("call.script", int32_t((call >> 8) & 0xFFFF));
  r.Add("call.inCalledScript", (call >> 24) & 1);
  r.Add("call.statementCount", r.Int(X + L::kTailBlinkSpare + 4));
  r.Add("call.messageIndex", r.Int(X + L::kTailBlinkSpare + 8));
  // Three tables of 64 single bytes, one after the other. They are signed: 0xFF is listed as -1.
  for (size_t t = 0; t < 3; ++t)
    for (size_t i = 0; i < 64; ++i)
      r.Add("blinkTable[" + std::to_string(t) + "][" + std::to_string(i) + "]",
            int8_t(bytes[X + L::kTailBlinkTables + 64 * t + i]));
  r.Ints("blinkIndex", X + L::kTailBlinkIndex, 3);
  return out;
}

std::optional<std::string> DumpSaveFile(std::span<const uint8_t> bytes, bool all, std::string* error) {
  const std::optional<std::vector<SaveField>> fields = ReadSaveFields(bytes, error);
  if (!fields) return std::nullopt;
  // Other sizes were refused above, so whatever is not a slot save here is a plain one.
  std::string text = bytes.size() == save::kSlotBytes ? "slot save\n" : "save\n";
  for (const SaveField& f : *fields) {
    // An empty text has length 0 and is left out as well; with `all` it prints as 0, without
    // quotes. A bank of -1 is not 0, so `call.bank` appears in the short listing even when there
    // is no call.
    if (!all && f.value == 0 && f.text.empty()) continue;
    text += f.name + " = " + (f.text.empty() ? std::to_string(f.value) : "\"" + f.text + "\"") + "\n";
  }
  return text;
}

}  // namespace odnkit
