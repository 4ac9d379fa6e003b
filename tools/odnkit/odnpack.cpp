/*
 * Command-line front end of the kit: RunOdnpack finds the command named by the first argument in
 * kCommands and hands the remaining arguments to its function. The commands defined here check
 * their arguments, read and convert the inputs in memory, and write the output or print the
 * listing last. Folders and list files become an ordered list of files through CollectInputs, and
 * that order sets the entry or frame numbers. Helpers pass errors up as a string, which the
 * command prints before it returns an exit code.
 */
#include "tools/odnkit/odnpack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/jpeg_movie_writer.h"
#include "tools/odnkit/name_list_writer.h"
#include "tools/odnkit/odnpack_sound.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/png_io.h"
#include "tools/odnkit/raw_frames.h"
#include "tools/odnkit/screen_script_writer.h"
#include "tools/odnkit/save_dump.h"
#include "tools/odnkit/script_bank_writer.h"

namespace fs = std::filesystem;

namespace odnkit {
namespace {

// Wrong arguments give kExitUsage; unreadable input, refused content or a failed write gives
// kExitFailed, so a calling script can tell them apart.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A row serves both ParseCommandLine, which matches the flag, and Usage, which prints flag and
// help. A new coding also needs its case in MakeEntry.
struct CodingOption {
  std::string_view flag;
  EntryCoding coding;
  std::string_view help;
};

// New entry formats (script banks, screen scripts, sounds) join here with their own flag.
constexpr CodingOption kCodingOptions[] = {
    {"--raw", EntryCoding::kRaw, "files as they are (the default)"},
    {"--rle3", EntryCoding::kRle3, "PNG pictures as 3-byte run-length pictures (screens)"},
    {"--rle4", EntryCoding::kRle4, "PNG pictures as 4-byte run-length pictures (sprites with alpha)"},
    {"--mask", EntryCoding::kMask, "grey PNG pictures as rule masks (grey value = threshold)"},
};

struct ModeOption {
  std::string_view flag;
  OdnOffsetMode mode;
};

// Usage spells these two flags out in its text, so a change here has to be made there as well.
constexpr ModeOption kModeOptions[] = {
    {"--relative", OdnOffsetMode::kRelative},
    {"--absolute", OdnOffsetMode::kAbsolute},
};

std::string Usage() {
  std::string text =
      "usage:\n"
      "  odnpack build OUT.odn (--relative|--absolute) [CODING] INPUT...\n"
      "  odnpack index FILE.odn [--relative|--absolute]\n"
      "  odnpack frames OUT.odn INPUT...\n"
      "  odnpack soundpack OUT.odn [--mono|--stereo] [--quality=Q] INPUT...\n"
      "  odnpack rawsound OUT.odn INPUT...\n"
      "  odnpack tone OUT.wav --ms=N [--stereo] [--level=A] HZ...\n"
      "  odnpack script OUT.odn SOURCE.txt...\n"
      "  odnpack print-script BANK.odn\n"
      "  odnpack screens OUT.odn SOURCE.txt...\n"
      "  odnpack print-screens FILE.odn\n"
      "  odnpack names OUT.lst NAMES.txt\n"
      "  odnpack jpegmovie OUT [--quality=Q] CLIP...\n"
      "  odnpack print-save SAVE.odn [--all]\n"
      "\n"
      "INPUT is a folder (its files in name order) or a list file (one path per line, '#' comments,\n"
      "paths relative to the list file). Offsets count from the end of the index (--relative) or from\n"
      "the start of the file (--absolute); the archive does not record which.\n"
      "soundpack encodes WAV inputs (16-bit, any rate) as Ogg Vorbis at 44,100 Hz, mono unless --stereo\n"
      "(music); rawsound packs them as mono PCM; tone writes a WAV of sine tones.\n"
      "frames writes PNG pictures of one size as a raw frame store: no index, no coding.\n"
      "jpegmovie writes a JPEG movie: each CLIP (a folder or list of PNG frames of one size, 1 to 1,024)\n"
      "becomes one clip, its frames encoded as JPEG of quality Q (default 85).\n"
      "CODING:\n";
  for (const CodingOption& option : kCodingOptions) {
    // Pads the flag to 10 characters, so "--raw" gets 5 spaces and "--rle3" gets 4. A flag of 10
    // or more still gets one, and the unsigned subtraction never goes below zero.
    const size_t pad = option.flag.size() < 10 ? 10 - option.flag.size() : 1;
    text += "  " + std::string(option.flag) + std::string(pad, ' ') + std::string(option.help) + "\n";
  }
  text +=
      "\n"
      "script builds a script bank (data02.odn, data03.odn) from UTF-8 sources in numbered sections:\n"
      "  @script N          starts script N (0 to 9999), a line of its own\n"
      "  // comment         to the end of the line, outside statements\n"
      "  %SetFlag(12);      statements as the engine reads them; '#' branch markers between them\n"
      "Between statements only blanks, '#' and comments; a '%' or '#' inside a statement or string, a\n"
      "string not closed on its line, a closing quote not followed by ',' or ')', a name of 64 bytes or\n"
      "more and a character without a Shift-JIS code are refused. print-script lists a bank as such a\n"
      "source (without its comments). screens builds the screen scripts (data06.odn) from sources in\n"
      "'@entry N' sections of statements and If-blocks; every entry is closed by its '$'; text outside\n"
      "statements, a '%', '$' or ';' where it would end a statement or entry, more than 20 arguments and\n"
      "an If-block without endif are refused. print-screens lists such a file back.\n"
      "names writes a name list: one UTF-8 name per line, line k being entry base + k; at most 101 names.\n";
  return text;
}

// The options and plain arguments of one command, options in any position.
struct CommandLine {
  // Left empty when no mode flag was given: build then refuses, while index hands the empty value
  // on to ReadOdnIndex.
  std::optional<OdnOffsetMode> mode;
  std::optional<EntryCoding> coding;
  std::vector<std::string> operands;
};

// Sorts the arguments into options and operands, keeping the operands in order. `error` is written
// without a null check, so callers must pass one. The same option given twice is accepted; two
// different modes or codings are refused.
std::optional<CommandLine> ParseCommandLine(std::span<const std::string> args, bool takesCoding,
                                            std::string* error) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      line.operands.push_back(arg);
      continue;
    }
    const auto mode = std::ranges::find(kModeOptions, arg, &ModeOption::flag);
    // Looked up for each option but accepted only when takesCoding is set, so index and frames
    // answer "--rle3" with "unknown option".
    const auto coding = std::ranges::find(kCodingOptions, arg, &CodingOption::flag);
    if (mode != std::end(kModeOptions)) {
      if (line.mode && *line.mode != mode->mode) {
        *error = "give only one of --relative and --absolute";
        return std::nullopt;
      }
      line.mode = mode->mode;
    } else if (takesCoding && coding != std::end(kCodingOptions)) {
      if (line.coding && *line.coding != coding->coding) {
        *error = "give only one entry coding (" + arg + " after another)";
        return std::nullopt;
      }
      line.coding = coding->coding;
    } else {
      *error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return line;
}

// The result points into `text` and is valid only as long as its bytes are. Taking off '\r' lets
// list files with CR LF line ends work; text of nothing but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Lists the folder itself, not its subfolders. Names starting with a dot are left out, so hidden
// files never take an entry number.
std::optional<std::vector<fs::path>> FolderFiles(const fs::path& folder, std::string* error) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With an error code the iteration reports instead of throwing: a failure to open or advance
  // ends the loop and is caught after it, so a partial list is not passed off as complete.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code statusError;
    // An item whose status cannot be read does not count as a regular file and is skipped, as
    // subfolders are. A link to a file counts, since status follows it.
    if (fs::is_regular_file(it->status(statusError))) files.push_back(it->path());
  }
  if (ec) {
    if (error != nullptr) *error = folder.string() + ": cannot list: " + ec.message();
    return std::nullopt;
  }
  // Byte order of the names, so the entry numbers never depend on the locale or the file system.
  std::ranges::sort(files, [](const fs::path& a, const fs::path& b) {
    // Byte order puts "10.png" before "2.png", so numbered files need leading zeros to keep their
    // numeric order; capitals sort before small letters.
    return a.filename().string() < b.filename().string();
  });
  return files;
}

// Keeps the order of the lines and does not drop repeats: a path on two lines gives two files. The
// first line that names no regular file fails the whole list.
std::optional<std::vector<fs::path>> ListFiles(const fs::path& list, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(list, error);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  std::vector<fs::path> files;
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a line feed runs to the end of the text; `start` then becomes size + 1,
    // which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank lines and comments are skipped, so the number in the error matches the
    // one an editor shows.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    // A relative path is taken from the list's folder; an absolute path on the line replaces that
    // folder, as operator/ does.
    const fs::path file = list.parent_path() / fs::path(std::string(line));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      if (error != nullptr) {
        *error = list.string() + ":" + std::to_string(lineNumber) + ": not a file: " + std::string(line);
      }
      return std::nullopt;
    }
    files.push_back(file);
  }
  return files;
}

// Compares the files themselves, not the spelling of the paths, so "a.odn" and "./a.odn" match.
// When the output does not exist yet, the answer is false.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Works in three steps: collect all the file names, turn each file into an entry, write the
// archive. A failure in the first two stops before the output is touched.
int RunBuild(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<CommandLine> line = ParseCommandLine(args, true, &error);
  if (!line) {
    err << "odnpack build: " << error << "\n";
    return kExitUsage;
  }
  if (!line->mode) {
    err << "odnpack build: give --relative or --absolute (the archive does not record its offset mode)\n";
    return kExitUsage;
  }
  if (line->operands.size() < 2) {
    err << "odnpack build: give the output archive and at least one input\n" << Usage();
    return kExitUsage;
  }
  const fs::path output = line->operands.front();
  std::vector<fs::path> files;
  // Inputs are joined in command-line order, so when the first holds 3 files, the second starts at
  // entry 3.
  for (size_t i = 1; i < line->operands.size(); ++i) {
    std::optional<std::vector<fs::path>> more = CollectInputs(line->operands[i], &error);
    if (!more) {
      err << "odnpack build: " << error << "\n";
      return kExitFailed;
    }
    files.insert(files.end(), more->begin(), more->end());
  }
  if (files.empty()) {
    err << "odnpack build: the inputs hold no files\n";
    return kExitFailed;
  }
  OdnArchiveWriter writer(*line->mode);
  for (const fs::path& file : files) {
    // An archive left in its own input folder by an earlier run would otherwise be packed into itself.
    if (SameFile(file, output)) {
      err << "odnpack build: " << file.string() << ": is the output archive itself\n";
      return kExitFailed;
    }
    std::optional<std::vector<uint8_t>> entry = MakeEntry(file, line->coding.value_or(EntryCoding::kRaw), &error);
    if (!entry) {
      err << "odnpack build: " << error << "\n";
      return kExitFailed;
    }
    writer.AddEntry(std::move(*entry));
  }
  if (!writer.WriteFile(output, &error)) {
    err << "odnpack build: " << error << "\n";
    return kExitFailed;
  }
  out << output.string() << ": " << writer.EntryCount() << " entries\n";
  return 0;
}

int RunIndex(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<CommandLine> line = ParseCommandLine(args, false, &error);
  if (!line) {
    err << "odnpack index: " << error << "\n";
    return kExitUsage;
  }
  if (line->operands.size() != 1) {
    err << "odnpack index: give one archive\n" << Usage();
    return kExitUsage;
  }
  const std::string& path = line->operands.front();
  std::optional<std::vector<uint8_t>> file = ReadFileBytes(path, &error);
  if (!file) {
    err << "odnpack index: " << error << "\n";
    return kExitFailed;
  }
  // ReadOdnIndex sees only bytes, so the path is put before its message here; ReadFileBytes
  // already names the path in its own.
  std::optional<OdnIndex> index = ReadOdnIndex(*file, line->mode, &error);
  if (!index) {
    err << "odnpack index: " << path << ": " << error << "\n";
    return kExitFailed;
  }
  out << path << ": " << FormatOdnIndex(*index, *file);
  return 0;
}

// Uses the common parser with codings off, then refuses the mode flags that the parser still
// accepts. Every picture is decoded before the output is written, so an unreadable PNG leaves an
// existing output as it was.
int RunFrames(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<CommandLine> line = ParseCommandLine(args, false, &error);
  if (line && line->mode) error = "a raw frame store has no index, so no offset mode";
  if (!line || line->mode) {
    err << "odnpack frames: " << error << "\n";
    return kExitUsage;
  }
  if (line->operands.size() < 2) {
    err << "odnpack frames: give the output file and at least one input\n" << Usage();
    return kExitUsage;
  }
  const fs::path output = line->operands.front();
  std::vector<RgbaImage> frames;
  for (size_t i = 1; i < line->operands.size(); ++i) {
    std::optional<std::vector<fs::path>> files = CollectInputs(line->operands[i], &error);
    if (!files) {
      err << "odnpack frames: " << error << "\n";
      return kExitFailed;
    }
    for (const fs::path& file : *files) {
      std::optional<RgbaImage> frame = ReadPngFile(file, &error);
      if (!frame) {
        err << "odnpack frames: " << error << "\n";
        return kExitFailed;
      }
      frames.push_back(std::move(*frame));
    }
  }
  if (!WriteRawFramesFile(output, frames, &error)) {
    err << "odnpack frames: " << error << "\n";
    return kExitFailed;
  }
  out << output.string() << ": " << frames.size() << " frames\n";
  return 0;
}

int RunScript(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // rfind from position 0 can match only at the start, so this tests for a "--" prefix. The
  // command has no options, and a mistyped one would otherwise be taken for a file name.
  if (args.size() < 2 || std::ranges::any_of(args, [](const std::string& a) { return a.rfind("--", 0) == 0; })) {
    err << "odnpack script: give the output bank and at least one source\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  // Passed to AddScriptSource for each source in turn, so the sections of several files go into
  // one bank.
  ScriptBankSource source;
  for (size_t i = 1; i < args.size(); ++i) {
    std::optional<std::vector<uint8_t>> text = ReadFileBytes(args[i], &error);
    if (!text) {
      err << "odnpack script: " << error << "\n";
      return kExitFailed;
    }
    const std::string_view utf8(reinterpret_cast<const char*>(text->data()), text->size());
    if (!AddScriptSource(utf8, args[i], source, &error)) {
      err << "odnpack script: " << error << "\n";
      return kExitFailed;
    }
  }
  std::optional<std::vector<uint8_t>> bank = BuildScriptBank(source, &error);
  if (!bank || !WriteFileBytes(args[0], *bank, &error)) {
    err << "odnpack script: " << error << "\n";
    return kExitFailed;
  }
  out << args[0] << ": " << source.scripts.size() << " scripts, numbers 0 to " << source.scripts.rbegin()->first
      << "\n";
  return 0;
}

int RunPrintScript(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "odnpack print-script: give one bank\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  std::optional<std::vector<uint8_t>> file = ReadFileBytes(args[0], &error);
  // Skipped when the read failed, so `error` keeps the read's reason and the one check below
  // covers both steps.
  std::optional<std::string> text = file ? PrintScriptBank(*file, &error) : std::nullopt;
  if (!text) {
    err << "odnpack print-script: " << args[0] << ": " << error << "\n";
    return kExitFailed;
  }
  out << *text;
  return 0;
}

// Follows the same steps as RunScript, with screen script entries in place of scripts.
int RunScreens(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || std::ranges::any_of(args, [](const std::string& a) { return a.rfind("--", 0) == 0; })) {
    err << "odnpack screens: give the output file and at least one source\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  ScreenScriptSource source;
  for (size_t i = 1; i < args.size(); ++i) {
    std::optional<std::vector<uint8_t>> text = ReadFileBytes(args[i], &error);
    if (!text) {
      err << "odnpack screens: " << error << "\n";
      return kExitFailed;
    }
    const std::string_view utf8(reinterpret_cast<const char*>(text->data()), text->size());
    if (!AddScreenScriptSource(utf8, args[i], source, &error)) {
      err << "odnpack screens: " << error << "\n";
      return kExitFailed;
    }
  }
  std::optional<std::vector<uint8_t>> file = BuildScreenScripts(source, &error);
  if (!file || !WriteFileBytes(args[0], *file, &error)) {
    err << "odnpack screens: " << error << "\n";
    return kExitFailed;
  }
  out << args[0] << ": " << source.entries.size() << " entries, numbers 0 to " << source.entries.rbegin()->first
      << "\n";
  return 0;
}

int RunPrintScreens(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "odnpack print-screens: give one file\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  std::optional<std::vector<uint8_t>> file = ReadFileBytes(args[0], &error);
  std::optional<std::string> text = file ? PrintScreenScripts(*file, &error) : std::nullopt;
  if (!text) {
    err << "odnpack print-screens: " << args[0] << ": " << error << "\n";
    return kExitFailed;
  }
  // The listing is complete before the first byte goes to `out`, so a file that cannot be listed
  // yields an error and no partial text.
  out << *text;
  return 0;
}

// Takes exactly one text, since the line number of a name is its entry offset and joining texts
// would shift the numbers of the later ones.
int RunNames(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "odnpack names: give the output list and one text of names\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  std::optional<std::vector<uint8_t>> text = ReadFileBytes(args[1], &error);
  std::optional<std::vector<uint8_t>> list;
  if (text) {
    list = BuildNameListFromText(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                                 &error);
  }
  if (!list || !WriteFileBytes(args[0], *list, &error)) {
    err << "odnpack names: " << error << "\n";
    return kExitFailed;
  }
  // Each name ends in one line feed and none may contain one, so the count of line feeds is the
  // count of names, empty ones included.
  out << args[0] << ": " << std::count(list->begin(), list->end(), '\n') << " names\n";
  return 0;
}

int RunPrintSave(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // "--all" is accepted only after the file; with the two the other way round the usage text is
  // printed.
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--all")) {
    err << "odnpack print-save: give one save file\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  std::optional<std::vector<uint8_t>> file = ReadFileBytes(args[0], &error);
  std::optional<std::string> text = file ? DumpSaveFile(*file, args.size() == 2, &error) : std::nullopt;
  if (!text) {
    err << "odnpack print-save: " << args[0] << ": " << error << "\n";
    return kExitFailed;
  }
  out << *text;
  return 0;
}

struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string> args, std::ostream& out, std::ostream& err);
};

// Parses its own arguments, because ParseCommandLine knows no option with a value. Each operand
// after the output becomes one clip, in order, and a repeated --quality overrides the earlier one.
int RunJpegMovie(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  int quality = kJpegMovieDefaultQuality;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (arg.rfind("--quality=", 0) == 0) {
      const std::string value = arg.substr(10);
      char* end = nullptr;
      const long q = std::strtol(value.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "85x" leaves `end` on the x and is
      // refused. An empty value would leave `end` on the terminator like a good number, hence its
      // own test. The range is checked on the long, before the cast to int.
      if (value.empty() || *end != 0 || q < 1 || q > 100) {
        err << "odnpack jpegmovie: " << arg << ": give a quality of 1 to 100\n";
        return kExitUsage;
      }
      quality = int(q);
    } else if (arg.rfind("--", 0) == 0) {
      err << "odnpack jpegmovie: unknown option " << arg << "\n" << Usage();
      return kExitUsage;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() < 2) {
    err << "odnpack jpegmovie: give the output file and at least one clip\n" << Usage();
    return kExitUsage;
  }
  std::string error;
  std::vector<std::vector<RgbaImage>> clips;
  for (size_t i = 1; i < operands.size(); ++i) {
    std::optional<std::vector<fs::path>> files = CollectInputs(operands[i], &error);
    if (!files) {
      err << "odnpack jpegmovie: " << error << "\n";
      return kExitFailed;
    }
    std::vector<RgbaImage>& clip = clips.emplace_back();
    for (const fs::path& file : *files) {
      std::optional<RgbaImage> frame = ReadPngFile(file, &error);
      if (!frame) {
        err << "odnpack jpegmovie: " << error << "\n";
        return kExitFailed;
      }
      // Sizes are compared within one clip only; two clips may differ.
      if (!clip.empty() && (frame->width != clip.front().width || frame->height != clip.front().height)) {
        err << "odnpack jpegmovie: " << file.string() << ": not the size of the clip's first frame\n";
        return kExitFailed;
      }
      clip.push_back(std::move(*frame));
    }
  }
  // An input without files gives a clip of no frames, which gets this far and is refused by
  // BuildJpegMovie; its message counts clips from 0.
  if (!WriteJpegMovieFile(operands.front(), clips, quality, &error)) {
    err << "odnpack jpegmovie: " << error << "\n";
    return kExitFailed;
  }
  out << operands.front() << ": " << clips.size() << " clips\n";
  return 0;
}

// Adding a command takes a row here and a line in Usage, whose command list is written by hand.
constexpr Command kCommands[] = {
    {"build", RunBuild},
    {"index", RunIndex},
    {"frames", RunFrames},
    {"soundpack", RunSoundPackCommand},
    {"rawsound", RunRawSoundCommand},
    {"tone", RunToneCommand},
    {"script", RunScript},
    {"print-script", RunPrintScript},
    {"screens", RunScreens},
    {"print-screens", RunPrintScreens},
    {"names", RunNames},
    {"jpegmovie", RunJpegMovie},
    {"print-save", RunPrintSave},
};

}  // namespace

// A folder stands for the files in it, while a regular file is read as a list of paths: a single
// PNG given as input is not packed but read as text.
std::optional<std::vector<fs::path>> CollectInputs(const fs::path& input, std::string* error) {
  std::error_code ec;
  // `ec` needs no test: for a missing path the status is neither folder nor regular file, so
  // control falls through to the message below.
  const fs::file_status status = fs::status(input, ec);
  if (fs::is_directory(status)) return FolderFiles(input, error);
  if (fs::is_regular_file(status)) return ListFiles(input, error);
  if (error != nullptr) *error = input.string() + ": no such folder or list file";
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> MakeEntry(const fs::path& file, EntryCoding coding, std::string* error) {
  // With no default case, a compiler that warns about switches can point out a new EntryCoding
  // without a case here.
  switch (coding) {
    case EntryCoding::kRaw:
      return ReadFileBytes(file, error);
    case EntryCoding::kRle3:
      return EncodeOdnPictureFile(file, OdnPictureKind::kScreen, error);
    case EntryCoding::kRle4:
      return EncodeOdnPictureFile(file, OdnPictureKind::kSprite, error);
    case EntryCoding::kMask:
      return EncodeOdnPictureFile(file, OdnPictureKind::kMask, error);
  }
  return std::nullopt;
}

std::string FormatOdnIndex(const OdnIndex& index, std::span<const uint8_t> file) {
  constexpr size_t kShownBytes = 8;
  const bool relative = index.mode == OdnOffsetMode::kRelative;
  std::string text = std::to_string(index.entries.size()) + " entries, " + (relative ? "relative" : "absolute") +
                     " offsets, data from byte " + std::to_string(index.dataStart) + "\n";
  text += "entry    offset        size  first bytes\n";
  for (size_t i = 0; i < index.entries.size(); ++i) {
    const OdnIndexEntry& entry = index.entries[i];
    // The position counts from the start of the file, so relative mode takes the start of the data
    // off again to show the offset as the index stores it. With data from byte 64, position 66
    // shows as 00000002, or as 00000042 in absolute mode.
    const uint64_t offset = entry.position - (relative ? index.dataStart : 0);
    // Wide enough for the longest row: with 64-bit values, 20 digits, 16 hex digits, 20 digits and
    // 5 blanks make 61 characters plus the terminator.
    char line[64];
    std::snprintf(line, sizeof line, "%5zu  %08llx  %10llu ", i, static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(entry.size));
    text += line;
    // Stops after 8 bytes, at the entry's end or at the end of the file, so an entry that claims
    // more bytes than the file has is not read past it.
    for (uint64_t b = 0; b < std::min<uint64_t>(entry.size, kShownBytes) && entry.position + b < file.size(); ++b) {
      std::snprintf(line, sizeof line, " %02x", file[entry.position + b]);
      text += line;
    }
    text += "\n";
  }
  return text;
}

// Help that was asked for goes to `out` with code 0; the same text after a missing or unknown
// command goes to `err` with the usage code. Otherwise the command's own exit code is returned.
int RunOdnpack(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Usage();
    return kExitUsage;
  }
  if (args.front() == "help" || args.front() == "--help" || args.front() == "-h") {
    out << Usage();
    return 0;
  }
  for (const Command& command : kCommands) {
    if (args.front() == command.name) return command.run(args.subspan(1), out, err);
  }
  err << "odnpack: unknown command " << args.front() << "\n" << Usage();
  return kExitUsage;
}

}  // namespace odnkit
