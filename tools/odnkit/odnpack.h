// The odnpack command, as library functions so that tests run it without starting a process.
//
//   odnpack build OUT.odn (--relative|--absolute) [--raw|--rle3|--rle4|--mask] INPUT...
//   odnpack index FILE.odn [--relative|--absolute]
//   odnpack frames OUT.odn INPUT...
//   odnpack soundpack | rawsound | tone ...   (odnpack_sound.h)
//   odnpack script OUT.odn SOURCE.txt...      a script bank from UTF-8 sources (script_bank_writer.h)
//   odnpack print-script BANK.odn             a script bank listed back as source text
//   odnpack screens OUT.odn SOURCE.txt...     screen scripts (data06.odn) from UTF-8 sources
//   odnpack print-screens FILE.odn            screen scripts listed back as source text
//   odnpack names OUT.lst NAMES.txt           a name list from one UTF-8 name per line
//   odnpack jpegmovie OUT [--quality=Q] CLIP... a JPEG movie, a clip per folder of PNG frames
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/odnkit/archive_index.h"

namespace odnkit {

// How `build` turns an input file into an archive entry.
enum class EntryCoding : uint8_t {
  kRaw,   // the file's bytes as they are
  kRle3,  // a PNG as a run-length coded screen picture (blue, green, red)
  kRle4,  // a PNG as a run-length coded sprite (blue, green, red, alpha)
  kMask,  // a grey PNG as a run-length coded rule mask
};

// The files one INPUT of `build` stands for, in entry order. A folder gives its regular files sorted by
// name; names starting with '.' and subfolders are skipped. Any other file is a list: one path per line,
// relative to the list's folder; blank lines and lines starting with '#' are skipped.
std::optional<std::vector<std::filesystem::path>> CollectInputs(const std::filesystem::path& input,
                                                                std::string* error = nullptr);

// The entry that `file` becomes. The picture codings take PNG files only.
std::optional<std::vector<uint8_t>> MakeEntry(const std::filesystem::path& file, EntryCoding coding,
                                              std::string* error = nullptr);

// The listing `odnpack index` prints: one line per entry with its offset, size and first bytes.
std::string FormatOdnIndex(const OdnIndex& index, std::span<const uint8_t> file);

// Runs the command; `args` leaves out the program name. Returns the exit status: 0 on success, 1 when
// the work failed, 2 for a wrong command line.
int RunOdnpack(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace odnkit
