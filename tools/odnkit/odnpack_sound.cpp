/*
 * Runs the three sound commands: WAV inputs packed as Vorbis streams, WAV inputs packed as raw
 * mono PCM, and sine tones written as a WAV. Each command first calls ParseSoundOptions with the
 * options it accepts, then takes the first operand as the output and the rest as inputs or
 * frequencies. The packing commands load every sound through ReadSounds before they write, so an
 * unreadable input leaves the output path untouched. Errors travel back as text and are printed by
 * Failed, with status 2 for a wrong command line and 1 for failed work.
 */
#include "tools/odnkit/odnpack_sound.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/odnkit/file_io.h"
#include "tools/odnkit/odnpack.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace fs = std::filesystem;

namespace odnkit {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct SoundOptions {
  int channels = 1;
  float quality = VorbisOptions{}.quality;
  // Stays empty until --ms is given; there is no default length, and RunToneCommand refuses to run
  // without one.
  std::optional<double> milliseconds;
  double level = 0.5;
  std::vector<std::string> operands;
};

// The whole text has to be a number: "440" gives 440, while "440Hz", " 440" and an empty text give
// nothing.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `allowed` lists the options the command takes: "channels", "quality", "tone".
std::optional<SoundOptions> ParseSoundOptions(std::span<const std::string> args, std::string_view allowed,
                                              std::string& error) {
  SoundOptions options;
  for (const std::string& arg : args) {
    const std::string_view a(arg);
    // Without a '=' the position is npos, and substr(0, npos) keeps the whole argument as the
    // name. A bare `--quality` therefore still reaches its own branch and gets that option's
    // message.
    const size_t equals = a.find('=');
    const std::string_view name = a.substr(0, equals);
    // NaN when the option has no number: every range test below fails on it.
    const double value =
        equals == std::string_view::npos ? std::nan("") : Number(a.substr(equals + 1)).value_or(std::nan(""));
    // Operands and options may be mixed in any order. A single dash does not make an option, so
    // "-5" is an operand and `tone` then rejects it as a frequency.
    if (a.size() < 2 || a.substr(0, 2) != "--") {
      options.operands.push_back(arg);
    } else if ((a == "--mono" || a == "--stereo") && allowed.find("channels") != std::string_view::npos) {
      // The last of several channel flags wins.
      options.channels = a == "--mono" ? 1 : 2;
    } else if (name == "--quality" && allowed.find("quality") != std::string_view::npos) {
      // The test is written as a negated range because NaN fails both comparisons; `value < -0.1
      // || value > 1.0` would let it through.
      if (!(value >= -0.1 && value <= 1.0)) {
        error = "--quality takes a number from -0.1 to 1";
        return std::nullopt;
      }
      options.quality = float(value);
    } else if (name == "--ms" && allowed.find("tone") != std::string_view::npos) {
      // The upper limit is one hour, which is 158,760,000 frames at 44.1 frames per millisecond.
      if (!(value > 0 && value <= 3'600'000)) {
        error = "--ms takes a length in milliseconds";
        return std::nullopt;
      }
      options.milliseconds = value;
    } else if (name == "--level" && allowed.find("tone") != std::string_view::npos) {
      if (!(value >= 0 && value <= 1)) {
        error = "--level takes a number from 0 to 1";
        return std::nullopt;
      }
      options.level = value;
    } else {
      // An option that exists but is not in `allowed` also ends here, such as --stereo given to
      // `rawsound`.
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return options;
}

// A file named *.wav is a sound; any other file is a list of them.
bool IsWavFile(const fs::path& path) {
  std::string extension = path.extension().string();
  // The cast matters because tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII names.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::error_code ec;
  // A folder named "x.wav" fails the regular file test and goes to CollectInputs like any other
  // folder. The error code overload keeps a failed lookup from throwing.
  return extension == ".wav" && fs::is_regular_file(path, ec);
}

// The sounds of the inputs (operands after the output), at 44,100 Hz and `channels` channels.
std::optional<std::vector<PcmSound>> ReadSounds(std::span<const std::string> inputs, int channels, std::string& error) {
  std::vector<PcmSound> sounds;
  for (const std::string& input : inputs) {
    std::optional<std::vector<fs::path>> files;
    if (IsWavFile(input))
      files = std::vector<fs::path>{input};
    else
      files = CollectInputs(input, &error);
    if (!files) return std::nullopt;
    // Files from a folder or list are not filtered by extension: each is read as a WAV, and the
    // first that fails ends the command.
    for (const fs::path& file : *files) {
      std::optional<PcmSound> sound = ReadWavFile(file, &error);
      if (!sound) return std::nullopt;
      sounds.push_back(ToGameFormat(*sound, channels));
    }
  }
  // CollectInputs can succeed with no files, for example on a list that holds only a comment.
  if (sounds.empty()) {
    error = "the inputs hold no sounds";
    return std::nullopt;
  }
  return sounds;
}

int Failed(std::ostream& err, std::string_view command, const std::string& error, int status) {
  err << "odnpack " << command << ": " << error << "\n";
  return status;
}

}  // namespace

int RunSoundPackCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<SoundOptions> options = ParseSoundOptions(args, "channels quality", error);
  if (!options) return Failed(err, "soundpack", error, kExitUsage);
  if (options->operands.size() < 2) return Failed(err, "soundpack", "give the output pack and an input", kExitUsage);
  std::optional<std::vector<PcmSound>> sounds =
      ReadSounds(std::span(options->operands).subspan(1), options->channels, error);
  if (!sounds) return Failed(err, "soundpack", error, kExitFailed);
  SoundPackWriter writer;
  // One options object serves all sounds; only the serial changes between them, starting at 1.
  VorbisOptions vorbis;
  vorbis.quality = options->quality;
  for (const PcmSound& sound : *sounds) {
    // Each stream gets its own serial number, as separately encoded files would.
    vorbis.serial = int(writer.EntryCount()) + 1;
    if (!writer.AddSound(sound, vorbis, &error)) return Failed(err, "soundpack", error, kExitFailed);
  }
  if (!writer.WriteFile(options->operands.front(), &error)) return Failed(err, "soundpack", error, kExitFailed);
  out << options->operands.front() << ": " << writer.EntryCount() << " sounds\n";
  return 0;
}

int RunRawSoundCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<SoundOptions> options = ParseSoundOptions(args, "", error);
  if (!options) return Failed(err, "rawsound", error, kExitUsage);
  if (options->operands.size() < 2) return Failed(err, "rawsound", "give the output archive and an input", kExitUsage);
  std::optional<std::vector<PcmSound>> sounds = ReadSounds(std::span(options->operands).subspan(1), 1, error);
  if (!sounds) return Failed(err, "rawsound", error, kExitFailed);
  std::optional<std::vector<uint8_t>> archive = BuildRawSoundArchive(*sounds, &error);
  // The order of the two tests matters: `archive` is dereferenced only once it is known to hold a
  // value.
  if (!archive || !WriteFileBytes(options->operands.front(), *archive, &error))
    return Failed(err, "rawsound", error, kExitFailed);
  out << options->operands.front() << ": " << sounds->size() << " sounds\n";
  return 0;
}

int RunToneCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<SoundOptions> options = ParseSoundOptions(args, "channels tone", error);
  if (!options) return Failed(err, "tone", error, kExitUsage);
  if (options->operands.size() < 2 || !options->milliseconds)
    return Failed(err, "tone", "give the output file, --ms=N and at least one frequency", kExitUsage);
  std::vector<Tone> tones;
  for (size_t i = 1; i < options->operands.size(); ++i) {
    const std::optional<double> hz = Number(options->operands[i]);
    // 22,050 is half the 44,100 Hz sample rate, the point from which a sine can no longer be
    // represented.
    if (!hz || *hz <= 0 || *hz >= 22050)
      return Failed(err, "tone", "not a frequency: " + options->operands[i], kExitUsage);
    // The amplitude is filled in below, once the number of tones is known: a level of 0.5 over two
    // tones gives each 0.25.
    tones.push_back({*hz, 0});
  }
  // The level is shared between the tones so that their sum cannot clip.
  for (Tone& tone : tones) tone.amplitude = options->level / double(tones.size());
  // 44,100 Hz is 44.1 frames per millisecond, and the fraction is dropped: 250 ms gives 11,025
  // frames, 1 ms gives 44.
  const size_t frames = size_t(*options->milliseconds * 44.1);
  const PcmSound sound = SynthesiseTones(tones, frames, options->channels);
  if (!WriteFileBytes(options->operands.front(), FormatWav(sound), &error))
    return Failed(err, "tone", error, kExitFailed);
  out << options->operands.front() << ": " << frames << " frames\n";
  return 0;
}

}  // namespace odnkit
