#include "tools/odnkit/archive_writer.h"

#include <algorithm>

#include "tools/odnkit/file_io.h"

namespace odnkit {
namespace {

void FormatRecordNumber(uint64_t number, uint8_t* out) {
  for (size_t i = kOdnOffsetFieldStart; i-- > 0;) {
    out[i] = static_cast<uint8_t>('0' + number % 10);
    number /= 10;
  }
}

}  // namespace

void FormatOdnOffset(uint32_t value, std::span<uint8_t, kOdnOffsetDigitCount> digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = kOdnOffsetDigitCount; i-- > 0;) {
    digits[i] = static_cast<uint8_t>(kHex[value & 0xf]);
    value >>= 4;
  }
}

std::optional<std::vector<uint8_t>> BuildOdnIndex(std::span<const uint64_t> entrySizes, OdnOffsetMode mode,
                                                  std::string* error) {
  const uint64_t recordCount = entrySizes.size() + 2;
  // Record numbers are written in 8 decimal digits; far more entries than any archive holds.
  if (recordCount > 99999999) {
    if (error != nullptr) *error = "too many entries for one archive";
    return std::nullopt;
  }
  const uint64_t indexSize = recordCount * kOdnRecordSize;
  uint64_t offset = mode == OdnOffsetMode::kAbsolute ? indexSize : 0;
  std::vector<uint8_t> index(indexSize, ' ');
  for (size_t i = 0; i + 1 < recordCount; ++i) {
    uint8_t* record = index.data() + i * kOdnRecordSize;
    FormatRecordNumber(i, record);
    FormatOdnOffset(static_cast<uint32_t>(offset),
                    std::span<uint8_t, kOdnOffsetDigitCount>(record + kOdnOffsetFieldStart, kOdnOffsetDigitCount));
    if (i == entrySizes.size()) break;
    if (entrySizes[i] > kOdnLargestOffset - offset) {
      if (error != nullptr) *error = "archive too large: entry " + std::to_string(i) + " ends past offset fffffffe";
      return std::nullopt;
    }
    offset += entrySizes[i];
  }
  uint8_t* end = index.data() + (recordCount - 1) * kOdnRecordSize;
  FormatRecordNumber(recordCount - 1, end);
  std::copy_n(kOdnEndDigits, kOdnOffsetDigitCount, end + kOdnOffsetFieldStart);
  return index;
}

uint32_t OdnArchiveWriter::AddEntry(std::span<const uint8_t> data) {
  entries_.emplace_back(data.begin(), data.end());
  return static_cast<uint32_t>(entries_.size() - 1);
}

uint32_t OdnArchiveWriter::AddEntry(std::vector<uint8_t>&& data) {
  entries_.push_back(std::move(data));
  return static_cast<uint32_t>(entries_.size() - 1);
}

std::optional<std::vector<uint8_t>> OdnArchiveWriter::Build(std::string* error) const {
  std::vector<uint64_t> sizes;
  sizes.reserve(entries_.size());
  for (const std::vector<uint8_t>& entry : entries_) sizes.push_back(entry.size());
  std::optional<std::vector<uint8_t>> archive = BuildOdnIndex(sizes, mode_, error);
  if (!archive) return std::nullopt;
  for (const std::vector<uint8_t>& entry : entries_) archive->insert(archive->end(), entry.begin(), entry.end());
  return archive;
}

bool OdnArchiveWriter::WriteFile(const std::filesystem::path& path, std::string* error) const {
  std::optional<std::vector<uint8_t>> archive = Build(error);
  return archive && WriteFileBytes(path, *archive, error);
}

void ScrambleFalling(std::span<uint8_t> bytes, uint8_t start) {
  uint8_t mask = start;
  for (uint8_t& b : bytes) b ^= mask--;
}

std::vector<std::string> TextsByNumber(const std::map<uint32_t, std::string>& sections) {
  std::vector<std::string> texts(sections.empty() ? 0 : sections.rbegin()->first + 1);
  for (const auto& [number, text] : sections) texts[number] = text;
  return texts;
}

}  // namespace odnkit
