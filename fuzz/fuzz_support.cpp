#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/headless.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

fs::path gFolder;

// In memory where the system has such a folder: the targets write saves, each synced to the disk,
// and a busy disk made one input's syncs take seconds.
fs::path FoldersRoot() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return fs::path("/dev/shm") / "pim-fuzz";
  return fs::temp_directory_path() / "pim-fuzz";
}

// A finding ends the process without running atexit, so each start clears what dead processes left.
void RemoveFoldersOfDeadProcesses() {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(FoldersRoot(), ec)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != 0 || pid <= 0) continue;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

void RemoveOwnFolder() {
  std::error_code ec;
  if (!gFolder.empty()) fs::remove_all(gFolder, ec);
}

fs::path PathOf(std::string_view name) { return gFolder / fs::path(std::string(name)); }

}  // namespace

void SetUpProcess() {
  platform::InstallHeadless();
  std::error_code ec;
  fs::create_directories(FoldersRoot(), ec);
  RemoveFoldersOfDeadProcesses();
  gFolder = FoldersRoot() / std::to_string(::getpid());
  fs::remove_all(gFolder, ec);
  fs::create_directories(gFolder / "data", ec);
  if (ec) Fail("cannot make the temporary game folder");
  std::atexit(RemoveOwnFolder);
  platform::SetGameFolder(gFolder);
}

const fs::path& GameFolder() { return gFolder; }

void WriteGameFile(std::string_view name, std::span<const uint8_t> bytes) {
  std::FILE* f = std::fopen(PathOf(name).c_str(), "wb");
  if (f == nullptr) Fail("cannot write a game file");
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) Fail("cannot write a game file");
}

void AliasGameFile(std::string_view alias, std::string_view target) {
  std::error_code ec;
  fs::remove(PathOf(alias), ec);
  fs::create_symlink(fs::path(std::string(target)), PathOf(alias), ec);
  if (ec) Fail("cannot link a game file");
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
