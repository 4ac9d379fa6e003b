/*
 * Synthesises the sample game's music and effects and has its voice lines spoken, with the results
 * stored as WAV files named by entry number. A sound starts as a silent Mix of fixed length; Note
 * and Chirp add tones to it through Add, and WriteWav turns the sum into 16-bit PCM and stores it.
 * Voices take another path: ReadVoiceList checks the whole list first, then WriteVoices runs the
 * speech program line by line and falls back to a Mix of tones when a run fails.
 */
#include "sample/tools/sounds.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "tools/odnkit/file_io.h"
#include "tools/odnkit/pcm_sound.h"

extern char** environ;

namespace fs = std::filesystem;

namespace sample {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A mix being built: float samples, interleaved when stereo.
struct Mix {
  // 1 or 2: Add treats anything but 1 as left and right pairs, two samples a frame.
  int channels;
  std::vector<double> samples;

  // The seconds are cut to whole frames before the channels are multiplied in, so a stereo buffer
  // holds complete pairs: 8.0 seconds give 352800 frames and 705600 samples.
  Mix(int channelCount, double seconds)
      : channels(channelCount), samples(size_t(seconds * kRate) * size_t(channelCount), 0.0) {}
  size_t Frames() const { return samples.size() / size_t(channels); }

  // A plucked note: a few harmonics under an exponential decay, with a short attack. `pan` -1 .. 1.
  void Note(double start, double length, double hz, double level, double decay, double pan = 0.0,
            double brightness = 0.3) {
    const size_t first = size_t(start * kRate), count = size_t(length * kRate);
    for (size_t i = 0; i < count && first + i < Frames(); ++i) {
      const double t = double(i) / kRate;
      // The level rises over the first 10 ms and falls over the last 20 ms (882 samples), because
      // the decay alone may leave the wave well above zero at the note's end, where a sudden stop
      // would click.
      const double attack = std::min(1.0, t / 0.01);
      const double release = std::min(1.0, double(count - i) / (0.02 * kRate));
      const double envelope = attack * release * std::exp(-t * decay);
      const double wave = std::sin(2 * kPi * hz * t) + brightness * std::sin(4 * kPi * hz * t) +
                          0.5 * brightness * brightness * std::sin(6 * kPi * hz * t);
      Add(first + i, level * envelope * wave, pan);
    }
  }

  // A tone whose pitch slides from `from` to `to` Hz (bird calls).
  void Chirp(double start, double length, double from, double to, double level) {
    const size_t first = size_t(start * kRate), count = size_t(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < Frames(); ++i) {
      const double u = double(i) / double(count);
      // The phase is summed step by step because the pitch changes: sin(2 * pi * f(t) * t) would
      // slide twice as far, so a chirp from 3200 to 4200 Hz would end at 5200.
      phase += 2 * kPi * (from + (to - from) * u) / kRate;
      Add(first + i, level * std::sin(kPi * u) * std::sin(phase), 0.0);
    }
  }

  // The caller keeps `frame` below Frames(); nothing is checked here. Panning lowers the far side
  // and never raises the near one: 0.4 gives left 0.6 and right 1.0, and 0 leaves both at full
  // level. A mono mix ignores the pan.
  void Add(size_t frame, double value, double pan) {
    if (channels == 1) {
      samples[frame] += value;
      return;
    }
    samples[frame * 2] += value * std::min(1.0, 1.0 - pan);
    samples[frame * 2 + 1] += value * std::min(1.0, 1.0 + pan);
  }

  odnkit::PcmSound ToPcm() const {
    odnkit::PcmSound sound;
    sound.sampleRate = kRate;
    sound.channels = channels;
    sound.samples.reserve(samples.size());
    // Overlapping notes may add up to more than 1, so the sum is clamped first; an int16_t cannot
    // hold the excess.
    for (double s : samples) sound.samples.push_back(int16_t(std::clamp(s, -1.0, 1.0) * 32767.0));
    return sound;
  }
};

// Equal temperament from A4 = 440 Hz; n is the MIDI note number.
double Hz(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

// The title music: a slow arpeggio over C, Am, F, G, eight seconds that loop.
Mix TitleMusic() {
  Mix m(2, 8.0);
  const int chords[4][4] = {{48, 60, 64, 67}, {45, 57, 60, 64}, {41, 57, 60, 65}, {43, 55, 59, 62}};
  for (int c = 0; c < 4; ++c) {
    const double at = 2.0 * c;
    m.Note(at, 2.0, Hz(chords[c][0]), 0.22, 1.2, 0.0, 0.1);
    const int order[8] = {1, 2, 3, 2, 1, 2, 3, 2};
    for (int k = 0; k < 8; ++k) {
      // The fourth step goes an octave up: over C, order[3] picks 64 and 76 sounds.
      const int note = chords[c][order[k]] + (k == 3 ? 12 : 0);
      m.Note(at + 0.25 * k, 0.6, Hz(note), 0.12, 3.0, k % 2 ? 0.4 : -0.4);
    }
  }
  return m;
}

// The walk: a light tune over C, G, Am, F at 120 beats a minute, eight seconds that loop.
Mix WalkMusic() {
  Mix m(2, 8.0);
  const int bass[4] = {48, 43, 45, 41};
  const int chordTones[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
  for (int bar = 0; bar < 4; ++bar) {
    const double at = 2.0 * bar;
    for (int beat = 0; beat < 4; ++beat) {
      // The bass alternates between the root and the fifth, 7 semitones up: 48, 55, 48, 55 in the
      // first bar.
      m.Note(at + 0.5 * beat, 0.45, Hz(bass[bar] + (beat % 2 ? 7 : 0)), 0.18, 4.0, 0.0, 0.2);
      m.Note(at + 0.5 * beat + 0.25, 0.2, Hz(chordTones[bar][beat % 3]), 0.06, 8.0, 0.5, 0.1);
    }
  }
  // The melody, as (start in eighths, length in eighths, note) over the four bars.
  const int melody[][3] = {{0, 2, 72}, {2, 1, 74}, {3, 1, 76}, {4, 2, 79}, {6, 2, 76},   {8, 2, 74},
                           {10, 1, 72}, {11, 1, 74}, {12, 4, 71}, {16, 2, 72}, {18, 2, 76}, {20, 2, 81},
                           {22, 2, 79}, {24, 2, 77}, {26, 1, 76}, {27, 1, 74}, {28, 4, 72}};
  // An eighth lasts 0.25 seconds at this tempo, so the last note, {28, 4, 72}, runs from 7.0 to
  // 8.0, the end of the mix.
  for (const auto& n : melody) m.Note(n[0] * 0.25, n[1] * 0.25, Hz(n[2]), 0.14, 2.5, -0.3, 0.4);
  return m;
}

Mix Silence(int channels, double seconds) { return Mix(channels, seconds); }

// A church bell far away: inharmonic partials that ring out.
Mix Bell() {
  Mix m(1, 2.4);
  const double partials[][2] = {{1.0, 0.30}, {2.0, 0.14}, {2.76, 0.12}, {5.4, 0.06}, {0.5, 0.10}};
  // The second strike starts at 0.9 while the first still rings, and its 1.5 seconds end with the
  // mix at 2.4.
  for (int strike = 0; strike < 2; ++strike)
    for (const auto& p : partials) m.Note(0.9 * strike, 1.5, 523.0 * p[0], p[1], 2.2, 0.0, 0.0);
  return m;
}

// The shop door's chime: two notes.
Mix DoorChime() {
  Mix m(1, 1.2);
  m.Note(0.0, 0.9, Hz(88), 0.25, 4.0, 0.0, 0.05);
  m.Note(0.25, 0.9, Hz(84), 0.25, 4.0, 0.0, 0.05);
  return m;
}

// Small birds on the hill.
Mix Birds() {
  Mix m(1, 1.0);
  m.Chirp(0.00, 0.08, 3200, 4200, 0.2);
  m.Chirp(0.12, 0.08, 3400, 4400, 0.2);
  m.Chirp(0.45, 0.12, 4400, 2800, 0.18);
  m.Chirp(0.70, 0.06, 3000, 3800, 0.15);
  return m;
}

Mix Tick(double hz, double seconds, double level) {
  Mix m(1, seconds);
  m.Note(0.0, seconds, hz, level, 40.0, 0.0, 0.0);
  return m;
}

bool WriteWav(const fs::path& path, const Mix& mix, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return odnkit::WriteFileBytes(path, odnkit::FormatWav(mix.ToPcm()), error);
}

std::string EntryName(int entry) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d.wav", entry);
  return name;
}

// Runs a program with its arguments, without a shell; true when it ends with status 0.
bool RunProgram(const std::vector<std::string>& args) {
  // These pointers borrow the strings in `args`, which outlive the call; the list must end with a
  // null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct VoiceLine {
  int character = 0, entry = 0;
  std::string voice, reading;
};

bool ReadVoiceList(const fs::path& path, std::vector<VoiceLine>& lines, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = odnkit::ReadFileBytes(path, error);
  if (!bytes) return false;
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream fields(text);
    VoiceLine line;
    if (!(fields >> line.character)) continue;
    // The limits keep the numbers to the two digits of chNN and EE.wav; entry 0 is refused because
    // WriteVoices writes the silence there.
    if (!(fields >> line.entry >> line.voice) || line.character < 0 || line.character > 99 || line.entry < 1 ||
        line.entry > 99) {
      *error = path.string() + ":" + std::to_string(number) + ": want CHARACTER ENTRY VOICE READING";
      return false;
    }
    std::getline(fields >> std::ws, line.reading);
    if (line.reading.empty()) {
      *error = path.string() + ":" + std::to_string(number) + ": the line has no reading";
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

}  // namespace

bool WriteSynthesisedSounds(const fs::path& folder, std::string* error) {
  const std::vector<Mix> music = {Silence(2, 0.5), TitleMusic(), WalkMusic()};
  for (size_t i = 0; i < music.size(); ++i)
    if (!WriteWav(folder / "music" / EntryName(int(i)), music[i], error)) return false;
  // Entries 7, 9 and 13 are the interface sounds (hover, click, choice hover), 4 and 5 those of the
  // choice boxes (one unrolls, one slides out); the rest are scene sounds.
  std::map<int, Mix> effects = {{1, Bell()}, {2, DoorChime()}, {3, Birds()}, {4, Tick(1200, 0.05, 0.1)},
                                {5, Tick(600, 0.05, 0.1)},
                                {7, Tick(1800, 0.03, 0.08)}, {9, Tick(900, 0.06, 0.15)}, {13, Tick(2400, 0.03, 0.08)}};
  // Numbers without an effect (0, 6, 8, 10, 11 and 12) get a short silence, so the files run from
  // 00 to 13 without a gap.
  for (int entry = 0; entry <= 13; ++entry) {
    const auto it = effects.find(entry);
    if (!WriteWav(folder / "se" / EntryName(entry), it != effects.end() ? it->second : Silence(1, 0.05), error))
      return false;
  }
  return true;
}

bool WriteVoices(const fs::path& voiceList, const fs::path& folder, const std::string& espeak, std::string* error) {
  std::vector<VoiceLine> lines;
  if (!ReadVoiceList(voiceList, lines, error)) return false;
  std::map<int, int> lastEntry;
  bool warned = false;
  for (const VoiceLine& line : lines) {
    char dir[32];
    std::snprintf(dir, sizeof dir, "ch%02d", line.character);
    const fs::path out = folder / "voices" / dir;
    // count must come before the operator[] below, which inserts the character with 0: this is how
    // the silence is written once a character, and why its first entry has to be 1. Lines of
    // different characters may be mixed.
    if (!lastEntry.count(line.character) && !WriteWav(out / EntryName(0), Silence(1, 0.1), error)) return false;
    if (line.entry != lastEntry[line.character] + 1) {
      *error = voiceList.string() + ": the entries of character " + std::to_string(line.character) +
               " must run 1, 2, 3 ... without a gap (they are archive entries)";
      return false;
    }
    lastEntry[line.character] = line.entry;
    const fs::path wav = out / EntryName(line.entry);
    // The arguments go to the program as they are, so a reading needs no quoting. An empty
    // `espeak` skips the run, and a failed run falls through to the murmur, written to the same
    // path.
    if (!espeak.empty() && RunProgram({espeak, "-v", line.voice, "-s", "150", "-w", wav.string(), line.reading}))
      continue;
    if (!warned) std::cerr << "sample_assets: " << espeak << " did not speak; the voices are murmurs of tones\n";
    warned = true;
    // The length grows with the reading's bytes, 0.05 seconds for three: 30 bytes give 0.8
    // seconds.
    Mix murmur(1, 0.3 + 0.05 * double(line.reading.size() / 3));
    for (double t = 0; t + 0.1 < murmur.Frames() / double(kRate); t += 0.15)
      murmur.Note(t, 0.12, 200.0 + 40.0 * std::fmod(t * 7.0, 3.0), 0.2, 10.0);
    if (!WriteWav(wav, murmur, error)) return false;
  }
  return true;
}

}  // namespace sample
