// Mixing cost of a busy scene: ten playing buffers (music, a voice, sound effects and sound lines)
// for one second of output, pulled in 512-frame passes as the SDL callback does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <vector>

#include "platform/common/audio_mixer.h"

namespace {

platform::SoundBufferPtr NoiseBuffer(platform::AudioMixer& mixer, uint32_t frames, int channels, uint32_t seed) {
  std::vector<int16_t> samples(size_t(frames) * size_t(channels));
  for (int16_t& s : samples) {
    seed = seed * 1103515245u + 12345u;
    s = int16_t(seed >> 16);
  }
  platform::SoundBufferPtr b = mixer.CreateBuffer(uint32_t(samples.size() * 2), channels, platform::kAudioFrequency);
  b->Write(0, {reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2});
  return b;
}

void BM_MixTenBuffersForOneSecond(benchmark::State& state) {
  auto mixer = std::make_shared<platform::AudioMixer>();
  std::vector<platform::SoundBufferPtr> buffers;
  buffers.push_back(NoiseBuffer(*mixer, 10 * 44'100, 2, 1));  // music
  for (uint32_t i = 0; i < 9; ++i) buffers.push_back(NoiseBuffer(*mixer, 44'100 + 977 * i, 1, 2 + i));
  const int32_t kVolumes[] = {-1500, -1000, -3000, 0, -600, -2000, -2500, -400, -1200, -800};
  const int32_t kPans[] = {0, 0, -10000, 10000, 0, -3000, 2500, 0, 0, 0};
  for (size_t i = 0; i < buffers.size(); ++i) {
    buffers[i]->SetVolume(kVolumes[i]);
    buffers[i]->SetPan(kPans[i]);
    buffers[i]->Play(true);
  }
  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    for (uint32_t done = 0; done < 44'100; done += 512) {
      uint32_t frames = std::min<uint32_t>(512, 44'100 - done);
      mixer->Mix(std::span<int16_t>(out.data(), 2 * size_t(frames)));
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Seconds of output mixed per second of processor time: how far ahead of real time it runs.
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixTenBuffersForOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
