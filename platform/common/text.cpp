#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace platform {
namespace {

// Runs one iconv conversion; an input byte sequence that does not convert is replaced and skipped.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    size_t badInputSkip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[256];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a cut-off sequence at the end): replace and move on.
      out.append(replacement);
      size_t skip = std::min(srcLeft, badInputSkip);
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  iconv_close(cd);
  return out;
}

size_t Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD", 1); }

std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  // Convert character by character so that one missing character costs one '?'.
  for (size_t i = 0; i < utf8.size();) {
    size_t len = std::min(Utf8SequenceLength(static_cast<uint8_t>(utf8[i])), utf8.size() - i);
    std::string_view ch = utf8.substr(i, len);
    if (len == 1 && static_cast<uint8_t>(ch[0]) < 0x80) {
      out.push_back(ch[0]);
    } else {
      std::string converted = Convert("CP932", "UTF-8", ch, "?", len);
      out.append(converted.empty() ? std::string("?") : converted);
    }
    i += len;
  }
  return out;
}

size_t SjisCutLength(std::string_view text, size_t room, LoneLeadByte lone) {
  size_t n = 0;
  while (n < text.size() && text[n] != '\0') {
    const bool lead = IsSjisLeadByte(uint8_t(text[n]));
    const bool paired = lead && n + 1 < text.size() && text[n + 1] != '\0';
    if (lead && !paired && lone == LoneLeadByte::Drop) break;
    const size_t width = paired ? 2 : 1;
    if (width > room - n) break;
    n += width;
  }
  return n;
}

char32_t SjisCodeToUnicode(uint16_t code) {
  // Every code converted once, through one descriptor: opening a descriptor per glyph cost more than
  // drawing the glyph.
  static const std::unique_ptr<const std::array<char32_t, 0x10000>> table = [] {
    auto t = std::make_unique<std::array<char32_t, 0x10000>>();
    t->fill(0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::unique_ptr<const std::array<char32_t, 0x10000>>(std::move(t));
    for (uint32_t c = 0; c < 0x10000; ++c) {
      char bytes[2] = {static_cast<char>(c < 0x100 ? c : c >> 8), static_cast<char>(c & 0xFF)};
      char* src = bytes;
      size_t srcLeft = c < 0x100 ? 1 : 2;
      uint8_t out[8] = {};
      char* dst = reinterpret_cast<char*>(out);
      size_t dstLeft = sizeof out;
      const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // One whole character, or none: a pair of single-byte characters is no code.
      if (r == static_cast<size_t>(-1) || srcLeft != 0 || dstLeft != sizeof out - 4) continue;
      (*t)[c] = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t(out[3]) << 24));
    }
    iconv_close(cd);
    return std::unique_ptr<const std::array<char32_t, 0x10000>>(std::move(t));
  }();
  return (*table)[code];
}

}  // namespace platform
