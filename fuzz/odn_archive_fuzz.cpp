// The picture archives: the index walk and entry reads of all five readers over one damaged archive,
// read as every archive name at once (relative offsets for Data00/Data07, absolute for the sprite
// archives, no index for the raw frames).
#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/picture_archive.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "fuzz/fuzz_support.h"

namespace {

// Destinations a little smaller than the screen keep each run fast; the readers clamp to them.
constexpr int kWidth = 40, kHeight = 30;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
constexpr uint8_t kUntouched = 0xA5;

// A refused entry must leave the destination as it was.
void CheckScreenReader(int bank, int entry, std::vector<uint8_t>& dst) {
  std::fill(dst.begin(), dst.end(), kUntouched);
  if (!LoadScreenImage(dst, bank, entry))
    fuzz::Check(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == kUntouched; }),
                "a refused screen picture changed its destination");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  for (const char* name : {"Data00.odn", "Data07.odn", "data01.odn", "data05.odn", "data08.odn"})
    fuzz::AliasGameFile(name, "archive.odn");
  gScreenWidth = 800;
  gScreenHeight = 600;
  gOptionBackground.assign(LargeImageBytes(800, 600), 0);
  gCharImage0.assign(kPixels * 3, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteGameFile("archive.odn", {data, size});
  std::vector<uint8_t> screen(kPixels * 3);
  std::vector<uint8_t> colour(kPixels * 3), mask(kPixels * 3);
  // Entries a script may name: the first few, one past a small index, and one far beyond it.
  for (int entry : {0, 1, 2, 7, 100000}) {
    CheckScreenReader(0, entry, screen);
    CheckScreenReader(1, entry, screen);
    LoadSpriteImage(entry, colour, mask, kWidth, kHeight);
    LoadSpriteImage(entry + kLastPictureOfData01 + 1, colour, mask, kWidth, kHeight);
    LoadFreePartsImage(entry, colour, mask, kWidth, kHeight);
    SlideshowLoaderThread(entry);
    ReadRawFrame(entry, screen);
  }
  // A sprite larger than its buffers is clamped to them.
  LoadSpriteImage(0, colour, mask, kWidth * 4, kHeight * 4);
  fuzz::Check(gQuitRequested == 0, "an archive that exists was reported missing");
  return 0;
}
