// The signals that end a session from outside, turned into a message of the loop.
#include "platform/common/end_session_signals.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Lock-free, so the handler may store it; 0 while no signal came or once it was handed on.
std::atomic<int> gEndSessionSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void RecordEndSessionSignal(int signal) { gEndSessionSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

void InstallEndSessionSignals() {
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

}  // namespace platform
