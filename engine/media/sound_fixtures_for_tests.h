// Game folders with sound archives made by odnkit, and a reference decode through libvorbisfile
// that shares no code with the engine's decoder, for the sound tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
// The file layer's default callbacks are static data that only its own users need.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/media/audio.h"
#include "engine/media/sound_archive.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace sound_fixtures {

namespace fs = std::filesystem;

// A tone whose frequency and length tell the sounds apart.
inline odnkit::PcmSound ToneSound(size_t frames, double hz, int channels = 1, double level = 0.5) {
  const odnkit::Tone tones[] = {{hz, level * 0.8}, {hz * 2.5, level * 0.2}};
  return odnkit::SynthesiseTones(tones, frames, channels);
}

// The 16-bit samples libvorbisfile decodes from a stream held in memory, converted as the engine
// converts (times 32767, toward zero, clamped).
inline std::vector<int16_t> ReferenceDecode(std::span<const uint8_t> stream) {
  struct Source {
    std::span<const uint8_t> bytes;
    size_t at = 0;
  } source{stream};
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* out, size_t size, size_t count, void* data) -> size_t {
    Source& s = *static_cast<Source*>(data);
    const size_t n = std::min(size * count, s.bytes.size() - s.at);
    std::memcpy(out, s.bytes.data() + s.at, n);
    s.at += n;
    return size ? n / size : 0;
  };
  std::vector<int16_t> samples;
  OggVorbis_File file;
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return samples;
  const int channels = ov_info(&file, -1)->channels;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long frames = ov_read_float(&file, &pcm, 4096, &section);
    if (frames <= 0) break;
    for (long i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) {
        const float v = pcm[c][i] * 32767.0f;
        samples.push_back(v >= 32767.0f ? int16_t(32767) : v <= -32768.0f ? int16_t(-32768) : int16_t(int(v)));
      }
    }
  }
  ov_clear(&file);
  return samples;
}

inline std::vector<int16_t> BufferSamples(const platform::SoundBuffer& buffer, size_t bytes) {
  std::vector<uint8_t> raw(bytes);
  EXPECT_TRUE(buffer.Read(0, raw));
  std::vector<int16_t> samples(bytes / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// A headless machine whose game folder is a fresh temporary folder, with the sound settings on at
// level 10, the audio device open and clean sound globals.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-sound-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "snd");
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    ResetEngineForRun();
    for (size_t i = 1; i <= 23; ++i) {
      gSoundOn[i] = 1;
      gSoundLevel[i] = 10;
    }
  }
  void TearDown() override {
    ResetEngineForRun();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Writes a sound pack; `streams` keeps each entry's encoded bytes for reference decodes.
  void WritePack(const std::string& name, const std::vector<odnkit::PcmSound>& sounds) {
    odnkit::SoundPackWriter writer;
    for (const odnkit::PcmSound& sound : sounds) {
      std::optional<std::vector<uint8_t>> stream = odnkit::EncodeOggVorbis(sound);
      ASSERT_TRUE(stream.has_value());
      streams_[name].push_back(*stream);
      writer.AddEntry(std::move(*stream), uint32_t(sound.PcmBytes()));
    }
    ASSERT_TRUE(writer.WriteFile(folder_ / name));
  }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / name, bytes));
  }
  std::vector<uint8_t> ReadBytes(const std::string& name) {
    return odnkit::ReadFileBytes(folder_ / name).value_or(std::vector<uint8_t>{});
  }

  // Sound effects: entry i is (2000 + 500 i) frames long, so a buffer's size tells which entry it holds.
  static uint32_t SeBytes(int entry) { return uint32_t(2 * (2000 + 500 * entry)); }
  void WriteSePack(int entries = 14) {
    std::vector<odnkit::PcmSound> sounds;
    for (int i = 0; i < entries; ++i) sounds.push_back(ToneSound(2000 + 500 * size_t(i), 300.0 + 40 * i));
    WritePack("data04.odn", sounds);
  }
  // Voices of character ch: entry i is (3000 + 700 i + 50 ch) frames long.
  static uint32_t VoiceBytes(int ch, int entry) { return uint32_t(2 * (3000 + 700 * entry + 50 * ch)); }
  void WriteVoicePack(int ch, const std::string& name, int entries = 4) {
    std::vector<odnkit::PcmSound> sounds;
    for (int i = 0; i < entries; ++i)
      sounds.push_back(ToneSound(3000 + 700 * size_t(i) + 50 * size_t(ch), 500.0 + 30 * i + 7 * ch));
    WritePack(name, sounds);
  }
  // Music: stereo, entry i (1 + i) x 0.25 s.
  static uint32_t MusicBytes(int entry) { return uint32_t(4 * 11'025 * (1 + entry)); }
  void WriteMusicPack(int entries = 2) {
    std::vector<odnkit::PcmSound> sounds;
    for (int i = 0; i < entries; ++i) sounds.push_back(ToneSound(11'025 * size_t(1 + i), 220.0 * (1 + i), 2));
    WritePack("data05.odn", sounds);
  }

  fs::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
  std::map<std::string, std::vector<std::vector<uint8_t>>> streams_;
};

}  // namespace sound_fixtures
