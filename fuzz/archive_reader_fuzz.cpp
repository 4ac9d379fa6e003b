// The archive reader: one damaged archive looked up from its file and from a buffer, with both offset
// origins and both ways of reading digits. Both sources must agree, and whatever is found must lie
// inside the archive.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/core/archive_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"

namespace {

using odnkit::OdnOffsetMode;

bool Same(const std::optional<OdnEntry>& a, const std::optional<OdnEntry>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->start == b->start && a->size == b->size);
}

void CheckEntry(std::FILE* file, std::span<const uint8_t> archive, int entry, OdnOffsetMode mode, OdnDigits digits) {
  constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();
  const std::optional<OdnEntry> fromBuffer = FindOdnEntry(archive, entry, mode, kUnbounded, digits);
  fuzz::Check(Same(FindOdnEntry(file, entry, mode, kUnbounded, digits), fromBuffer),
              "the file and the buffer found different entries");
  if (fromBuffer)
    fuzz::Check(fromBuffer->start <= archive.size() && fromBuffer->size <= archive.size() - fromBuffer->start,
                "an entry reaches past the archive");

  // A read buffer smaller than the entry refuses it; one that holds it reads exactly the entry.
  std::vector<uint8_t> buffer(64, 0xA5);
  const std::optional<size_t> read = ReadOdnEntry(file, entry, mode, buffer, digits);
  const bool fits = fromBuffer && fromBuffer->size <= buffer.size();
  fuzz::Check(read.has_value() == fits, "the read of an entry disagrees with its lookup");
  const std::optional<std::span<const uint8_t>> inPlace = ReadOdnEntry(archive, entry, mode, digits);
  fuzz::Check(inPlace.has_value() == fromBuffer.has_value(), "the entry in place disagrees with its lookup");
  if (read) {
    fuzz::Check(*read == fromBuffer->size, "a whole file read came back short");
    fuzz::Check(std::equal(inPlace->begin(), inPlace->end(), buffer.begin()), "the file and the buffer differ");
  }

  const std::optional<uint64_t> start = FindOdnEntryStart(archive, entry, mode, digits);
  if (start) fuzz::Check(*start < archive.size(), "an entry starts outside the archive");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> archive(data, size);
  fuzz::WriteGameFile("archive.odn", archive);
  std::FILE* file = platform::OpenGameFile("archive.odn", "rb");
  fuzz::Check(file != nullptr, "the archive just written cannot be opened");
  for (OdnDigits digits : {OdnDigits::kLowerHex, OdnDigits::kPictureConversion}) {
    for (OdnOffsetMode mode : {OdnOffsetMode::kRelative, OdnOffsetMode::kAbsolute}) {
      // The first few entries, one past a small index, one far beyond it, and a negative one.
      for (int entry : {0, 1, 2, 7, 100000, -1}) CheckEntry(file, archive, entry, mode, digits);
    }
    if (const std::optional<OdnIndex> index = ReadOdnIndex(archive, digits)) {
      fuzz::Check(index->dataStart <= archive.size(), "the index ends past the archive");
      fuzz::Check(index->offsets.size() * odnkit::kOdnRecordSize < index->dataStart, "the index miscounts its records");
    }
  }
  std::fclose(file);
  return 0;
}
