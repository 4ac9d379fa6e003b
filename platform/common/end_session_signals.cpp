// The signals that end a session from outside, turned into a message of the loop.
#include "platform/common/end_session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

// Lock-free, so the handler may store them; the signal is 0 while none came or once it was handed on.
std::atomic<int> gEndSessionSignal{0};
std::atomic<bool> gSessionEnding{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// The pipe that wakes whoever waits for the end while the main thread is held by a box.
int gWakePipe[2] = {-1, -1};

void RecordEndSessionSignal(int signal) {
  gEndSessionSignal.store(signal, std::memory_order_relaxed);
  gSessionEnding.store(true, std::memory_order_relaxed);
  if (gWakePipe[1] >= 0) {
    const int saved = errno;  // the interrupted code may be about to read it
    [[maybe_unused]] const ssize_t written = ::write(gWakePipe[1], "", 1);
    errno = saved;
  }
}

}  // namespace

void InstallEndSessionSignals() {
  // Not passed on to the programs the engine starts; full, it only drops a wake-up that is already due.
  if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
  // A new run starts with no end asked for (a process runs the engine more than once only in tests).
  gEndSessionSignal.store(0, std::memory_order_relaxed);
  gSessionEnding.store(false, std::memory_order_relaxed);
  char drained[64];
  while (gWakePipe[0] >= 0 && ::read(gWakePipe[0], drained, sizeof drained) > 0) {
  }
  struct sigaction action {};
  action.sa_handler = RecordEndSessionSignal;
  sigemptyset(&action.sa_mask);
  // One signal asks; the default action comes back for the next, which ends the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool TakeEndSessionMessage(Message& message) {
  const int signal = gEndSessionSignal.exchange(0, std::memory_order_relaxed);
  if (signal == 0) return false;
  message = Message{1, kMsgEndSession, uintptr_t(signal), 0};
  return true;
}

bool EndSessionRequested() { return gSessionEnding.load(std::memory_order_relaxed); }

int EndSessionWakeFd() { return gWakePipe[0]; }

}  // namespace platform
