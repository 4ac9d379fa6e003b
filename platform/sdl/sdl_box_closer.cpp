#include "sdl_box_closer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

#include "platform/common/end_session_signals.h"

namespace platform {

void KeepForksSafeUnderAddressSanitizer() {
#ifdef PIM_LOCK_SANITIZER_AROUND_FORK
  if (!__lsan::LockThreadRegistry || !__lsan::UnlockThreadRegistry || !__asan::asan_mz_force_lock ||
      !__asan::asan_mz_force_unlock || !__sanitizer::StackDepotLockAll || !__sanitizer::StackDepotUnlockAll)
    return;
  static const bool installed = [] {
    // Handlers registered later run their prepare step earlier: registered before SDL and its
    // libraries start, this one takes the locks last, just before the fork.
    auto lock = [] {
      __lsan::LockThreadRegistry();
      __asan::asan_mz_force_lock();
      __sanitizer::StackDepotLockAll();
    };
    auto unlock = [] {
      __sanitizer::StackDepotUnlockAll();
      __asan::asan_mz_force_unlock();
      __lsan::UnlockThreadRegistry();
    };
    return ::pthread_atfork(lock, unlock, unlock) == 0;
  }();
  (void)installed;
#endif
}

std::vector<pid_t> ChildrenOfThread(pid_t tid) {
  std::vector<pid_t> children;
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/children");
  for (pid_t pid = 0; in >> pid;) children.push_back(pid);
  return children;
}

BoxCloser::BoxCloser() : tid_(::gettid()), before_(ChildrenOfThread(tid_)) {
  // Before the signals are taken (the patcher never takes them) there is no end to wait for.
  if (EndSessionWakeFd() < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { Watch(); });
  // SDL forks the box's process from this thread. A fork while the new thread is still starting, and
  // so allocating, can leave the copy's allocator locked for good (AddressSanitizer's allocator has no
  // fork handler): the box would never come up. The box waits until the watcher is in its wait.
  watching_.wait(false);
}

BoxCloser::~BoxCloser() {
  if (stop_[1] >= 0) ::close(stop_[1]);
  if (thread_.joinable()) thread_.join();
  if (stop_[0] >= 0) ::close(stop_[0]);
}

void BoxCloser::Watch() {
  pollfd fds[2] = {{EndSessionWakeFd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
  watching_.store(true);
  watching_.notify_one();
  while (!EndSessionRequested()) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;  // the box was answered
    char drained[64];
    while (::read(fds[0].fd, drained, sizeof drained) > 0) {
    }
  }
  CloseBox();
}

// The box's process may not be there yet when the end comes first: it is looked for again until the
// box is gone.
void BoxCloser::CloseBox() {
  pollfd stop{stop_[0], POLLIN, 0};
  for (;;) {
    for (pid_t child : ChildrenOfThread(tid_)) {
      if (std::find(before_.begin(), before_.end(), child) != before_.end()) continue;
      // The box's process is a copy of this one and would take SIGTERM as this one does.
      if (::kill(child, SIGKILL) == 0) closed_.store(true);
    }
    const int ready = ::poll(&stop, 1, 50);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
  }
}

}  // namespace platform
