#include "sdl_display_lost.h"

#include <dlfcn.h>
#include <unistd.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define PIM_HAS_XLIB_HEADER 1
#endif

namespace platform {

#if defined(PIM_HAS_XLIB_HEADER)
namespace {

int EndOnLostDisplay(Display*) {
  static const char kMessage[] = "platform: the connection to the X display was lost; the engine ends\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  // Nothing may run after this that talks to the display: no destructors, no exit handlers.
  ::_exit(1);
}

}  // namespace

void EndProcessWhenDisplayIsLost() {
  // SDL links Xlib or loads it itself; either way it is loaded by now if SDL may talk to an X server.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetIOErrorHandler"))) set(EndOnLostDisplay);
  ::dlclose(xlib);
}
#else
void EndProcessWhenDisplayIsLost() {}
#endif

}  // namespace platform
