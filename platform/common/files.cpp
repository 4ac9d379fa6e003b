#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/backend.h"
#include "platform/costly_steps.h"
#include "platform/game_file_opens.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

fs::path gGameFolder;
bool gGameFolderSet = false;

// Splits a Shift-JIS name at its separators. A 0x5C byte that trails a lead byte is part of a
// character ("ソ" is 0x83 0x5C), not a backslash.
std::vector<std::string> SplitSjisComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(name[i]);
    if (IsSjisLeadByte(b) && i + 1 < name.size()) {
      current.push_back(name[i]);
      current.push_back(name[i + 1]);
      ++i;
    } else if (b == '\\' || b == '/') {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(name[i]);
    }
  }
  parts.push_back(std::move(current));
  return parts;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The entry of `folder` whose name matches `wanted` ignoring case; an exact match wins, then the
// first match in name order so that the choice never depends on the directory's order.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& wanted) {
  std::error_code ec;
  fs::path exact = folder / wanted;
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  std::vector<std::string> matches;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(entry, wanted)) matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return folder / matches.front();
}

// open(2) flags of an fopen mode.
int OpenFlagsOf(std::string_view mode) {
  const bool update = mode.find('+') != std::string_view::npos;
  if (mode.find('w') != std::string_view::npos) return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  if (mode.find('a') != std::string_view::npos) return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  return update ? O_RDWR : O_RDONLY;
}

// Opened without blocking (a FIFO with no writer would hold the open for good), then kept only when it
// is a regular file, and made blocking again for the reads that follow.
std::FILE* OpenRegularFile(const fs::path& path, const char* mode, bool creates) {
  int flags = OpenFlagsOf(mode) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (creates) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

std::atomic<uint32_t> gTempSerial{0};
std::atomic<void (*)(const fs::path&)> gBeforeReplaceHook{nullptr};
std::atomic<void (*)()> gGameFileOpenObserver{nullptr};

thread_local std::string gLastWriteFailure;

void ReportWriteFailure(std::string_view name, const char* why, int error) {
  gLastWriteFailure = std::string(name) + ": " + why + " (" + std::strerror(error) + ")";
  std::fprintf(stderr, "Pim0738: %s could not be written: %s (%s)\n", SjisToUtf8(name).c_str(), why,
               std::strerror(error));
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// A new file beside `file` in the open folder `dir`, created exclusively: a name that is taken,
// planted link or not, is passed over for the next one.
int CreateTempFile(int dir, const std::string& file, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = file + "." + std::to_string(::getpid()) + "-" + std::to_string(gTempSerial++) + ".tmp";
    const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::optional<fs::path> ResolvePathIn(const fs::path& base, std::string_view name, bool forCreate) {
  if (name.empty()) return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts = SplitSjisComponents(name);
  // A leading separator is an absolute (or network) name.
  if (parts.front().empty()) return std::nullopt;
  fs::path path = base;
  bool creating = false;  // set once a component does not exist yet
  bool any = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& raw = parts[i];
    if (raw.empty() || raw == ".") continue;
    if (raw == "..") return std::nullopt;
    if (raw.find(':') != std::string::npos) return std::nullopt;  // drive letters and streams
    std::string component = SjisToUtf8(raw);
    any = true;
    if (!creating) {
      std::optional<fs::path> found = FindEntry(path, component);
      if (found) {
        path = *found;
        continue;
      }
      if (!forCreate) return std::nullopt;
      creating = true;
    }
    path /= component;
  }
  if (!any) return std::nullopt;
  return path;
}

void SetGameFolder(const fs::path& folder) {
  std::error_code ec;
  gGameFolder = fs::absolute(folder, ec);
  if (ec) gGameFolder = folder;
  gGameFolderSet = true;
  fs::current_path(gGameFolder, ec);
}

const fs::path& GameFolder() {
  if (!gGameFolderSet) {
    std::error_code ec;
    gGameFolder = fs::current_path(ec);
    gGameFolderSet = true;
  }
  return gGameFolder;
}

fs::path ExecutableFolder() { return CurrentBackend().ExecutableFolder(); }

std::optional<fs::path> ResolveGamePath(std::string_view name) { return ResolvePathIn(GameFolder(), name, false); }

std::optional<fs::path> ResolveGamePathForCreate(std::string_view name) {
  return ResolvePathIn(GameFolder(), name, true);
}

std::FILE* OpenGameFile(std::string_view name, const char* mode) {
  std::string_view m(mode);
  bool creates = m.find('w') != std::string_view::npos || m.find('a') != std::string_view::npos;
  std::optional<fs::path> path = creates ? ResolveGamePathForCreate(name) : ResolveGamePath(name);
  if (!path) return nullptr;
  std::FILE* file = OpenRegularFile(*path, mode, creates);
  if (void (*const observer)() = gGameFileOpenObserver.load(); file != nullptr && observer != nullptr) observer();
  return file;
}

void SetGameFileOpenObserver(void (*observer)()) { gGameFileOpenObserver.store(observer); }

bool WriteGameFileWhole(std::string_view name, std::span<const uint8_t> bytes) {
  const std::optional<fs::path> target = ResolveGamePathForCreate(name);
  if (!target) {
    ReportWriteFailure(name, "the name leaves the game folder", EINVAL);
    return false;
  }
  return WriteFileWhole(*target, bytes, 0, name);
}

namespace {

// Puts the finished temporary file in place: over the target, or only where nothing is yet.
int PutInPlace(int dir, const std::string& temp, const std::string& file, bool replace) {
  if (replace) return ::renameat(dir, temp.c_str(), dir, file.c_str());
  if (::renameat2(dir, temp.c_str(), dir, file.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the exclusive rename: a new link fails just the same when the name is taken.
  if (::linkat(dir, temp.c_str(), dir, file.c_str(), 0) != 0) return -1;
  ::unlinkat(dir, temp.c_str(), 0);
  return 0;
}

bool WriteWhole(const fs::path& target, std::span<const uint8_t> bytes, unsigned mode, std::string_view name,
                bool replace) {
  const std::string shown = name.empty() ? target.string() : std::string();
  if (name.empty()) name = shown;
  NoteCostlyStep(CostlyStep::FileWrite);
  const std::string file = target.filename().string();
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    ReportWriteFailure(name, "its folder cannot be opened", errno);
    return false;
  }
  std::string temp;
  const int fd = CreateTempFile(dir, file, temp);
  if (fd < 0) {
    ReportWriteFailure(name, "no temporary file can be created beside it", errno);
    ::close(dir);
    return false;
  }
  const char* failed = nullptr;
  int error = 0;
  if (!WriteAll(fd, bytes)) failed = "writing the temporary file failed";
  else if (mode != 0 && ::fchmod(fd, mode_t(mode)) != 0) failed = "setting the file's rights failed";
  else if (::fsync(fd) != 0) failed = "syncing the temporary file failed";
  if (failed) error = errno;
  if (::close(fd) != 0 && !failed) {
    failed = "closing the temporary file failed";
    error = errno;
  }
  if (!failed) {
    if (void (*const hook)(const fs::path&) = gBeforeReplaceHook.load()) hook(target);
  }
  if (!failed && PutInPlace(dir, temp, file, replace) != 0) {
    failed = errno == EEXIST ? "a file of that name is already there" : "the finished file cannot take its place";
    error = errno;
  }
  if (failed) {
    ::unlinkat(dir, temp.c_str(), 0);
    ::close(dir);
    ReportWriteFailure(name, failed, error);
    return false;
  }
  // The rename survives a power cut only once the folder itself is on disk. Some file systems cannot
  // sync a folder (EINVAL); the file is in place all the same.
  const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
  if (!synced) ReportWriteFailure(name, "syncing its folder failed", errno);
  ::close(dir);
  return synced;
}

}  // namespace

bool WriteFileWhole(const fs::path& target, std::span<const uint8_t> bytes, unsigned mode, std::string_view name) {
  return WriteWhole(target, bytes, mode, name, true);
}

bool CreateFileWhole(const fs::path& target, std::span<const uint8_t> bytes) {
  return WriteWhole(target, bytes, 0, {}, false);
}

const std::string& LastWriteFailure() { return gLastWriteFailure; }

namespace {
int gDataLockFd = -1;
fs::path gDataLockPath;
}  // namespace

namespace {

enum class LockTake { Held, HeldElsewhere, CannotBeMade };

// A folder the engine cannot write to: neither engine can write anything there, so no lock is needed.
bool FolderIsReadOnly(int dir) { return ::faccessat(dir, ".", W_OK, AT_EACCESS) != 0; }

// Opens, makes and locks the regular file `name` of the open folder `dir`. Anything else at that name
// that no engine can have locked (a link, a dangling link, a FIFO, a socket) is removed and a file made
// in its place; a folder there is refused, as it cannot be removed safely. The lock counts only when
// the name still leads to the locked file afterwards.
LockTake TakeLockFile(int dir, const std::string& name, int& lockFd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(dir, name.c_str(), O_RDWR | flags, 0644);
    // A file that may only be read still takes a lock (NFS, though, locks only files open for writing).
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::openat(dir, name.c_str(), O_RDONLY | flags, 0644);
    const int openError = errno;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return LockTake::HeldElsewhere;
        // A file system without locks: no engine can lock this folder.
        std::fprintf(stderr, "Pim0738: the lock %s cannot be taken (%s)\n", name.c_str(), std::strerror(error));
        return LockTake::CannotBeMade;
      }
      struct stat now {};
      if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
          now.st_dev == st.st_dev) {
        lockFd = fd;
        return LockTake::Held;
      }
      ::close(fd);  // replaced meanwhile: the lock is on a file that no longer has the name
      continue;
    }
    if (fd >= 0) ::close(fd);
    if (fd < 0 && openError != ELOOP && openError != EISDIR && openError != ENXIO && openError != EOPNOTSUPP) {
      if (FolderIsReadOnly(dir)) return LockTake::CannotBeMade;
      std::fprintf(stderr, "Pim0738: the lock %s cannot be opened (%s)\n", name.c_str(), std::strerror(openError));
      return LockTake::HeldElsewhere;
    }
    struct stat there {};
    if (::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (S_ISDIR(there.st_mode)) {
      if (FolderIsReadOnly(dir)) return LockTake::CannotBeMade;
      std::fprintf(stderr, "Pim0738: the lock %s is a folder; the engine cannot tell whether another one runs\n",
                   name.c_str());
      return LockTake::HeldElsewhere;
    }
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
      if (FolderIsReadOnly(dir)) return LockTake::CannotBeMade;
      std::fprintf(stderr, "Pim0738: the lock %s cannot be replaced (%s)\n", name.c_str(), std::strerror(errno));
      return LockTake::HeldElsewhere;
    }
    std::fprintf(stderr, "Pim0738: the lock %s was not a file and has been made anew\n", name.c_str());
  }
  // Something puts a new thing at the name as fast as it goes: no lock can be trusted there.
  return LockTake::HeldElsewhere;
}

}  // namespace

bool LockGameData(std::string_view folder, std::string_view lockName) {
  std::optional<fs::path> dirPath = ResolveGamePathForCreate(folder);
  if (!dirPath) return true;
  std::error_code ec;
  fs::create_directory(*dirPath, ec);
  const std::string name = SjisToUtf8(lockName);
  const fs::path path = *dirPath / name;
  if (gDataLockFd >= 0) {
    if (path == gDataLockPath) return true;
    ::close(gDataLockFd);  // a new game folder in the same process (the tests)
    gDataLockFd = -1;
  }
  const int dir = ::open(dirPath->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    // Not a folder: nothing can be written there, by either engine.
    std::fprintf(stderr, "Pim0738: the lock %s cannot be made (%s)\n", path.c_str(), std::strerror(errno));
    return true;
  }
  // Engines that start at the same moment take the file one after the other, so that one that replaces
  // what was at its name never removes the file another has just locked. One busy taking it now means
  // another engine is starting on this folder.
  if (::flock(dir, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(dir);
    return false;
  }
  int fd = -1;
  const LockTake taken = TakeLockFile(dir, name, fd);
  ::close(dir);  // and with it the folder's lock
  if (taken == LockTake::Held) {
    gDataLockFd = fd;
    gDataLockPath = path;
  }
  return taken != LockTake::HeldElsewhere;
}

bool IsStaleTempName(std::string_view entry) {
  // "<file>.<pid>-<serial>.tmp", as CreateTempFile names them.
  if (!entry.ends_with(".tmp")) return false;
  std::string_view rest = entry.substr(0, entry.size() - 4);
  const size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos) return false;
  const size_t dot = rest.rfind('.', dash);
  if (dot == std::string_view::npos || dot == 0) return false;
  auto digits = [](std::string_view d) {
    return !d.empty() && d.size() <= 10 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(rest.substr(dot + 1, dash - dot - 1)) && digits(rest.substr(dash + 1));
}

namespace {

// Removes the regular files of `dir` whose names are stale temporary names that `wanted` accepts.
int RemoveStaleTempsIn(const fs::path& dir, bool (*wanted)(std::string_view entry, std::string_view file),
                       std::string_view file) {
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  std::vector<std::string> stale;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (IsStaleTempName(entry) && wanted(entry, file)) stale.push_back(entry);
  }
  int removed = 0;
  for (const std::string& entry : stale) {
    // Only regular files of that name: a link or anything else is not one the engine left.
    struct stat st {};
    if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirFd, entry.c_str(), 0) == 0) ++removed;
  }
  ::close(dirFd);
  return removed;
}

bool AnyFile(std::string_view, std::string_view) { return true; }

// "<file>.<pid>-<serial>.tmp" of exactly that file.
bool TempOfFile(std::string_view entry, std::string_view file) {
  return entry.size() > file.size() + 1 && entry.starts_with(file) && entry[file.size()] == '.' &&
         entry.find('.', file.size() + 1) == entry.size() - 4;
}

}  // namespace

int RemoveStaleTempFiles(std::string_view folder) {
  std::optional<fs::path> dir = ResolveGamePath(folder);
  return dir ? RemoveStaleTempsIn(*dir, AnyFile, {}) : 0;
}

int RemoveStaleTempFilesOf(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.empty() ? 0 : RemoveStaleTempsIn(file.parent_path(), TempOfFile, name);
}

void SetBeforeReplaceHook(void (*hook)(const fs::path& target)) { gBeforeReplaceHook.store(hook); }

bool GameFileExists(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

bool IsGameDirectory(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::is_directory(*path, ec);
}

bool CreateGameDirectory(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePathForCreate(name);
  if (!path) return false;
  std::error_code ec;
  fs::create_directory(*path, ec);
  return fs::is_directory(*path, ec);
}

bool RemoveGameFile(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::remove(*path, ec);
}

bool ReplaceGameFile(std::string_view from, std::string_view to) {
  std::optional<fs::path> src = ResolveGamePath(from);
  std::optional<fs::path> dst = ResolveGamePathForCreate(to);
  if (!src || !dst) return false;
  std::error_code ec;
  fs::rename(*src, *dst, ec);
  return !ec;
}

}  // namespace platform
