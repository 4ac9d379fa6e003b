// Decoding a 3-minute stereo track: the engine's decoder from a sound pack (the whole loader path, and
// the decoder alone) beside libvorbisfile decoding the same stream from memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "engine/media/audio.h"
#include "engine/media/ogg_decoder.h"
#include "engine/media/sound_archive.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFrames = 180 * 44'100;

// A chord whose voices swell and fade, over a little noise: closer to music than a steady tone, whose
// packets would be nearly empty.
odnkit::PcmSound MakeTrack() {
  odnkit::PcmSound sound;
  sound.channels = 2;
  sound.samples.resize(2 * kFrames);
  const double notes[] = {110.0, 164.8, 220.0, 277.2, 329.6, 440.0, 659.3};
  uint32_t noise = 12345;
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = double(i) / 44'100.0;
    for (int c = 0; c < 2; ++c) {
      double v = 0;
      for (size_t n = 0; n < std::size(notes); ++n) {
        const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * (0.05 + 0.03 * double(n)) * t + double(c));
        v += 0.08 * swell * std::sin(2 * std::numbers::pi * notes[n] * (1.0 + 0.002 * c) * t);
      }
      noise = noise * 1103515245u + 12345u;
      v += 0.01 * (double((noise >> 16) & 0x7fff) / 16384.0 - 1.0);
      sound.samples[2 * i + size_t(c)] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
  }
  return sound;
}

struct Fixture {
  fs::path folder;
  std::vector<uint8_t> stream;
  uint32_t decodedLength = 0;

  Fixture() {
    folder = fs::temp_directory_path() / ("pim-ogg-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const odnkit::PcmSound track = MakeTrack();
    stream = odnkit::EncodeOggVorbis(track).value();
    decodedLength = uint32_t(track.PcmBytes());
    odnkit::SoundPackWriter writer;
    writer.AddEntry(stream, decodedLength);
    writer.WriteFile(folder / "data05.odn");
    platform::InstallHeadless();
    platform::SetGameFolder(folder);
    platform::OpenAudioDevice();
    gSoundOn[1] = 1;
    gSoundLevel[1] = 10;
  }
  ~Fixture() { fs::remove_all(folder); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Report(benchmark::State& state, const Fixture& f) {
  state.SetBytesProcessed(int64_t(state.iterations()) * f.decodedLength);
  state.counters["stream_kB"] = double(f.stream.size()) / 1024.0;
}

// The music request's whole path: the entry read from data05.odn, the buffer, the first page at once
// and the worker for the rest.
void BM_PlayBgmFromPack(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    PlayBgmFromPack(0, -1500);
    WaitForDecodeWorkers();
  }
  StopBgm();
  Report(state, f);
}
// Timed by the clock: the worker decodes on its own thread.
BENCHMARK(BM_PlayBgmFromPack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's decoder alone on the entry read from the pack.
void BM_PackDecoder(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<uint8_t> entry;
  std::FILE* archive = platform::OpenGameFile("data05.odn", "rb");
  ReadSoundPackEntry(archive, 0, entry);
  std::fclose(archive);
  platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(f.decodedLength, 2);
  OggMemoryDecoder decoder;
  for (auto _ : state) {
    decoder.Open(entry, buffer->Size(), OggMemoryDecoder::HeaderRule::kReadOn);
    while (decoder.DecodePage(*buffer) == 0) {
    }
    decoder.Close();
  }
  Report(state, f);
}
BENCHMARK(BM_PackDecoder)->Unit(benchmark::kMillisecond);

// libvorbisfile on the same stream from memory, 16-bit little-endian out, into a plain buffer.
void BM_Vorbisfile(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<char> out(f.decodedLength);
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
  };
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* ptr, size_t size, size_t count, void* data) -> size_t {
    Source& s = *static_cast<Source*>(data);
    const size_t n = std::min(size * count, s.bytes->size() - s.at);
    std::memcpy(ptr, s.bytes->data() + s.at, n);
    s.at += n;
    return size ? n / size : 0;
  };
  for (auto _ : state) {
    Source source{&f.stream, 0};
    OggVorbis_File file;
    ov_open_callbacks(&source, &file, nullptr, 0, callbacks);
    size_t at = 0;
    int section = 0;
    while (at < out.size()) {
      const long n = ov_read(&file, out.data() + at, int(std::min<size_t>(out.size() - at, 8192)), 0, 2, 1, &section);
      if (n <= 0) break;
      at += size_t(n);
    }
    ov_clear(&file);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, f);
}
BENCHMARK(BM_Vorbisfile)->Unit(benchmark::kMillisecond);

}  // namespace
