// The sound packs: a damaged pack index and its entries, through the reader and the loaders that
// decode on the calling thread (sound lines, preloaded interface sounds), and the raw-sound archives.
#include <cstdio>
#include <vector>

#include "engine/media/sound_archive.h"
#include "fuzz/fuzz_support.h"
#include "platform/audio.h"
#include "platform/files.h"

namespace {

// Buffers are sized by the index's decoded length; decoding into hundreds of megabytes would only
// slow the search, so the loaders see entries up to this length.
constexpr uint32_t kLoadedLengthLimit = 4u << 20;

std::FILE* OpenPack() { return platform::OpenGameFile("pack.odn", "rb"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  fuzz::Check(platform::OpenAudioDevice(), "no headless audio device");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteGameFile("pack.odn", {data, size});
  for (int32_t entry : {0, 1, 2, -1, 1 << 28}) {
    std::FILE* f = OpenPack();
    std::vector<uint8_t> bytes;
    const std::optional<SoundPackEntry> found = ReadSoundPackEntry(f, entry, bytes);
    std::fclose(f);
    if (found) {
      fuzz::Check(bytes.size() == found->size && found->size > 0, "an entry read at another size");
      fuzz::Check(uint64_t(found->offset) + found->size <= size, "an entry reaching past the pack");
      if (found->decodedLength <= kLoadedLengthLimit) {
        const platform::SoundBufferPtr line = LoadSoundLineFromPack(entry, OpenPack(), 0, 2);
        if (line) fuzz::Check(line->Size() == found->decodedLength + 16, "a sound line of another size");
        platform::SoundBufferPtr previous;
        PreloadSeFromPack(entry, OpenPack(), 0, previous);
      }
    }
    f = OpenPack();
    const std::optional<std::vector<uint8_t>> raw = ReadRawSoundEntry(f, entry);
    std::fclose(f);
    if (raw) {
      fuzz::Check(!raw->empty() && raw->size() <= size, "a raw entry larger than its archive");
      const platform::SoundBufferPtr repeated = LoadRepeatedRawPcmSound(entry, OpenPack(), 3);
      if (repeated) fuzz::Check(repeated->Size() == raw->size() * 3, "a repeated sound of another size");
    }
  }
  return 0;
}
