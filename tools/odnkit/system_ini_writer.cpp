/*
 * Builds System.ini in memory as a head and a tail and writes the joined bytes to a file. Each
 * half checks its own limits and gives nothing when one is broken, so WriteSystemIni reaches the
 * file only with complete contents.
 */
#include "tools/odnkit/system_ini_writer.h"

#include <cstdio>

#include "format/odn_format.h"
#include "tools/odnkit/file_io.h"

namespace odnkit {
namespace {

// The length stays unmasked, zero-padded to four digits: 12 bytes give "0012". Callers must keep
// the size within kSystemIniLengthLargest, since just four digits are copied.
void AppendMaskedString(std::vector<uint8_t>& out, const std::string& s) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%.4d", static_cast<int>(s.size()));
  out.insert(out.end(), digits, digits + 4);
  for (char c : s) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ kSystemIniMask));
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeSystemIniHead(const std::string& string1, const std::string& title,
                                                        uint8_t screen) {
  if (string1.size() > kSystemIniLengthLargest || title.size() > kSystemIniLengthLargest) return std::nullopt;
  std::vector<uint8_t> out;
  AppendMaskedString(out, string1);
  AppendMaskedString(out, title);
  out.push_back(screen);
  return out;
}

std::optional<std::vector<uint8_t>> EncodeSystemIniTail(uint8_t digit,
                                                        const std::array<std::string, kSystemIniNameCount>& names) {
  if (digit > 9) return std::nullopt;
  for (const std::string& name : names)
    if (name.size() > kSystemIniNameBytes) return std::nullopt;
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>('0' + digit));
  // Goes byte by byte across the names, so byte k of name n lands at 1 + 3k + n, after the digit.
  // Shorter names are filled with zeros; a name of 48 bytes gets no terminator.
  for (size_t k = 0; k < kSystemIniNameBytes; ++k)
    for (const std::string& name : names) out.push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
  return out;
}

std::optional<std::vector<uint8_t>> EncodeSystemIni(const SystemIniContent& content) {
  std::optional<std::vector<uint8_t>> head = EncodeSystemIniHead(content.string1, content.title, content.screen);
  std::optional<std::vector<uint8_t>> tail = EncodeSystemIniTail(content.digit, content.names);
  if (!head || !tail) return std::nullopt;
  head->insert(head->end(), tail->begin(), tail->end());
  return head;
}

bool WriteSystemIni(const std::filesystem::path& path, const SystemIniContent& content, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = EncodeSystemIni(content);
  // The encoders give no reason, so one message covers strings, names and the digit.
  if (!bytes) {
    if (error != nullptr) *error = path.string() + ": a string or name does not fit System.ini";
    return false;
  }
  return WriteFileBytes(path, *bytes, error);
}

}  // namespace odnkit
