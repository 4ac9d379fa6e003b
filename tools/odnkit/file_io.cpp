/*
 * Reads a file whole into memory or writes one whole, and reports a failure as a message with the
 * path and the system's reason.
 */
#include "tools/odnkit/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace odnkit {
namespace {

void SetError(std::string* error, const fs::path& path, const char* what) {
  if (error != nullptr) *error = path.string() + ": " + what + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBytes(const fs::path& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    SetError(error, path, "cannot open");
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    SetError(error, path, "cannot read");
    return std::nullopt;
  }
  return bytes;
}

bool WriteFileBytes(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
  fs::path temporary = path;
  // Added to the full name, so a.odn gives a.odn.tmp in the same folder, where a rename needs no
  // copy across file systems.
  temporary += ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    SetError(error, temporary, "cannot create");
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes the last buffered bytes, so a full disk may show only here. It stands left of
  // && so that the file is closed even after a short write.
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) {
    SetError(error, temporary, "cannot write");
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    if (error != nullptr) *error = path.string() + ": cannot replace: " + ec.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace odnkit
