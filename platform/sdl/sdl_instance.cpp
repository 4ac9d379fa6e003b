#include "sdl_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string InstanceLockName(std::string_view className) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Long names are cut so the file name stays within the 255 bytes that file systems allow.
  std::string_view kept = className.substr(0, 100);
  std::string name = "pim0738-";
  for (unsigned char c : kept) {
    name.push_back(kHex[c >> 4]);
    name.push_back(kHex[c & 15]);
  }
  return name + ".lock";
}

std::filesystem::path InstanceLockPath(std::string_view className) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / InstanceLockName(className);
  // /tmp is shared by every user: the user's id keeps one user's game from blocking another's.
  return std::filesystem::path("/tmp") / (std::to_string(getuid()) + "-" + InstanceLockName(className));
}

LockResult TryLockFile(const std::filesystem::path& path, int& fd) {
  fd = -1;
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (f < 0) return LockResult::Failed;
  while (::flock(f, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (error == EINTR) continue;
    ::close(f);
    return error == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Failed;
  }
  fd = f;
  return LockResult::Held;
}

}  // namespace platform
