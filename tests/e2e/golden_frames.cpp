/*
 * Checks frames kept from a headless run against stored PNG pictures and reports the outcome as a
 * gtest assertion result. MatchesGolden turns away an empty frame, then either writes the golden
 * or loads it and compares first the size, then the pixels; pictures reach the artefact folder
 * only on a failure. Cropped can cut a frame down beforehand, and its result goes through the same
 * comparison. FrameDigest stands apart and touches no file. The comparison and the crop both take
 * a pixel as four bytes, with rows packed without gaps.
 */
#include "tests/e2e/golden_frames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace e2e {

fs::path GoldenFolder() { return PIM_E2E_GOLDEN_DIR; }
fs::path ArtefactFolder() { return PIM_E2E_ARTEFACT_DIR; }

// Only the exact value "1" turns update mode on; an unset variable, "0" or "true" leaves the
// goldens alone.
bool UpdatingGoldens() {
  const char* value = std::getenv("PIM_UPDATE_GOLDENS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

::testing::AssertionResult MatchesGolden(const platform::KeptFrame& frame, const std::string& name) {
  if (frame.width <= 0 || frame.height <= 0) return ::testing::AssertionFailure() << name << ": no frame was presented";
  std::error_code ec;
  const fs::path shot = ArtefactFolder() / (name + ".png");
  // The frame is kept only when it is not its golden: a run that passes leaves no pictures to look at.
  const auto keepShot = [&] {
    fs::create_directories(ArtefactFolder(), ec);
    platform::SavePng(shot, frame.bgra.data(), frame.width, frame.height, frame.width * 4);
  };

  const fs::path golden = GoldenFolder() / (name + ".png");
  // In update mode the first use of a name writes the golden; a later use in the same run is compared
  // with it, so a frame that must look like an earlier one is still checked.
  static std::set<std::string> written;
  // The name is inserted only in update mode, since && stops before it otherwise. The set lives as
  // long as the process, so each new process writes a name's golden afresh on first use.
  if (UpdatingGoldens() && written.insert(name).second) {
    fs::create_directories(GoldenFolder(), ec);
    if (!platform::SavePng(golden, frame.bgra.data(), frame.width, frame.height, frame.width * 4))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "wrote " << golden;
  }
  std::vector<uint8_t> want;
  int width = 0, height = 0;
  if (!platform::LoadPng(golden, want, width, height)) {
    keepShot();
    return ::testing::AssertionFailure() << "no golden " << golden
                                         << " (make it with PIM_UPDATE_GOLDENS=1, then look at it); the frame is "
                                         << shot;
  }
  // The sizes must agree before the loop below, which uses one offset for both pictures.
  if (width != frame.width || height != frame.height) {
    keepShot();
    return ::testing::AssertionFailure() << name << ": the frame is " << frame.width << " x " << frame.height
                                         << ", the golden " << width << " x " << height << "; the frame is " << shot;
  }

  // The difference picture: matching pixels dimmed to a quarter, differing ones bright red.
  std::vector<uint8_t> diff(frame.bgra.size());
  size_t differing = 0;
  int largest = 0, firstX = -1, firstY = -1;
  for (size_t p = 0; p + 3 < want.size(); p += 4) {
    int d = 0;
    // Only blue, green and red count; alpha is not compared. Golden bytes 10, 20, 30 against 10,
    // 25, 28 give d = 5.
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(want[p + c]) - int(frame.bgra[p + c])));
    if (d != 0) {
      if (differing++ == 0) {
        firstX = int((p / 4) % size_t(width));
        firstY = int((p / 4) / size_t(width));
      }
      largest = std::max(largest, d);
      diff[p] = 0, diff[p + 1] = 0, diff[p + 2] = 255;
    } else {
      for (size_t c = 0; c < 3; ++c) diff[p + c] = uint8_t(frame.bgra[p + c] / 4);
    }
    diff[p + 3] = 255;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  keepShot();
  const fs::path diffShot = ArtefactFolder() / (name + "-diff.png");
  platform::SavePng(diffShot, diff.data(), width, height, width * 4);
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from " << golden
                                       << " (largest difference " << largest << ", first at " << firstX << ","
                                       << firstY << "); the frame is " << shot << ", the differences " << diffShot;
}

platform::KeptFrame Cropped(const platform::KeptFrame& frame, int x, int y, int w, int h) {
  const int left = std::clamp(x, 0, frame.width), top = std::clamp(y, 0, frame.height);
  // The right edge is measured from the unclipped x, so x = -10, w = 30 keeps columns 0 to 19.
  // Using left as the lower bound keeps the width from going negative when the box lies wholly
  // outside.
  const int right = std::clamp(x + std::max(w, 0), left, frame.width);
  const int bottom = std::clamp(y + std::max(h, 0), top, frame.height);
  platform::KeptFrame part = frame;
  part.width = right - left;
  part.height = bottom - top;
  part.bgra.assign(size_t(part.width) * size_t(part.height) * 4, 0);
  // With no width there is no byte to take the address of; with no height the loop does not run.
  if (part.width == 0) return part;
  for (int row = 0; row < part.height; ++row)
    std::memcpy(&part.bgra[size_t(row) * size_t(part.width) * 4],
                &frame.bgra[(size_t(top + row) * size_t(frame.width) + size_t(left)) * 4], size_t(part.width) * 4);
  return part;
}

uint64_t FrameDigest(const platform::KeptFrame& frame) {
  uint64_t hash = 0xcbf29ce484222325ull;
  const size_t words = frame.bgra.size() / 8;
  for (size_t i = 0; i < words; ++i) {
    uint64_t word;
    // The copy avoids reading a word from an unaligned address. Words are taken in the machine's
    // byte order, so digests compare only between machines that share it.
    std::memcpy(&word, frame.bgra.data() + i * 8, 8);
    hash = (hash ^ word) * 0x100000001b3ull;
  }
  for (size_t i = words * 8; i < frame.bgra.size(); ++i) hash = (hash ^ frame.bgra[i]) * 0x100000001b3ull;
  return hash;
}

}  // namespace e2e
