/*
 * Forked children compete with the test process for an flock lock in a temp folder and report back
 * through exit codes. Children end through _exit, exec or a kill, so none of them runs TearDown
 * and deletes the folder under the parent. The name cases only compare strings and paths.
 */
#include "sdl_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {
namespace fs = std::filesystem;

// What a second process gets when it asks for the lock: its exit code is the LockResult.
int LockInChild(const fs::path& path) {
  // The child inherits the parent's descriptors, but TryLockFile opens the file anew, and flock
  // treats that as a separate holder.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = -1;
    _exit(int(TryLockFile(path, fd)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 equals no LockResult, so a crashed child cannot pass for an answer.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SdlInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-sdl-instance-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    path_ = folder_ / InstanceLockName("\x83\x65\x83\x58\x83\x67/game");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_, path_;
};

TEST_F(SdlInstance, ASecondProcessIsRefusedWhileTheFirstHolds) {
  int fd = -1;
  ASSERT_EQ(TryLockFile(path_, fd), LockResult::Held);
  EXPECT_EQ(LockInChild(path_), int(LockResult::HeldElsewhere));
  close(fd);
  // The lock file is still on disk; only an open, locked descriptor counts as a hold.
  EXPECT_EQ(LockInChild(path_), int(LockResult::Held));
}

TEST_F(SdlInstance, TheHoldEndsWithTheHoldingProcess) {
  // The holder dies without any clean-up; the lock must not outlive it.
  pid_t holder = fork();
  if (holder == 0) {
    int fd = -1;
    if (TryLockFile(path_, fd) != LockResult::Held) _exit(1);
    pause();
    _exit(0);
  }
  int fd = -1;
  LockResult seen = LockResult::Held;
  // Nothing signals that the child has its lock, so it is polled for, 200 times 10 ms or about two
  // seconds at most.
  for (int i = 0; i < 200 && seen != LockResult::HeldElsewhere; ++i) {
    seen = TryLockFile(path_, fd);
    if (seen == LockResult::Held) close(fd);
    usleep(10'000);
  }
  EXPECT_EQ(seen, LockResult::HeldElsewhere);
  kill(holder, SIGKILL);
  // Once the child is reaped its descriptors are closed, so the next attempt cannot come too
  // early.
  waitpid(holder, nullptr, 0);
  ASSERT_EQ(TryLockFile(path_, fd), LockResult::Held);
  close(fd);
}

TEST_F(SdlInstance, TheDescriptorIsNotPassedToStartedPrograms) {
  int fd = -1;
  ASSERT_EQ(TryLockFile(path_, fd), LockResult::Held);
  pid_t child = fork();
  if (child == 0) {
    // A program started by the engine (a browser through xdg-open) must not keep the lock alive.
    execl("/bin/sh", "sh", "-c", ("test ! -e /proc/self/fd/" + std::to_string(fd)).c_str(), nullptr);
    // Reached only when exec fails, and counted as a failure.
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(fd);
}

TEST(SdlInstanceName, NamesAreSafeFileNames) {
  EXPECT_EQ(InstanceLockName("A/b"), "pim0738-412f62.lock");
  EXPECT_EQ(InstanceLockName("\x83\x65"), "pim0738-8365.lock");
  EXPECT_EQ(InstanceLockName(""), "pim0738-.lock");
  std::string longName(300, 'x');
  // 300 bytes are cut to 100, giving 8 + 200 + 5 = 213.
  EXPECT_LE(InstanceLockName(longName).size(), 255u);
  EXPECT_NE(InstanceLockName("ab"), InstanceLockName("ab "));
}

TEST(SdlInstanceName, LockFolderIsTheRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer from getenv.
  std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(InstanceLockPath("G"), fs::path("/run/user/1000/pim0738-47.lock"));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceLockPath("G"), fs::path("/tmp/" + std::to_string(getuid()) + "-pim0738-47.lock"));
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace platform
