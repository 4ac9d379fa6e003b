// Preloaded into the engine by idle_cpu.sh: notes when the main thread's frame ticks begin and when
// frames reach the screen, without a change to the engine. SDL's own functions are wrapped.
//   PIM_BENCH_LOG       file that receives one line per event: "<kind> <ns since PIM_BENCH_START_NS>"
//   PIM_BENCH_START_NS  CLOCK_REALTIME nanoseconds taken just before the engine was started
// Kinds: "tick" (the main thread found no more window events: the tick runs next), "upload" (a
// texture was updated), "present" (the renderer presented), and for the start-up "window" (the
// window was made) and "renderer" (a renderer was made or tried, with SDL's name of its driver or
// "none": with Mesa's software rasteriser the longest step).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static FILE* gLog;
static int64_t gStartNs;

__attribute__((constructor)) static void OpenLog(void) {
  const char* path = getenv("PIM_BENCH_LOG");
  const char* start = getenv("PIM_BENCH_START_NS");
  if (path) gLog = fopen(path, "w");
  if (start) gStartNs = strtoll(start, NULL, 10);
}

static void NoteWith(const char* kind, const char* what) {
  if (!gLog) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // One writer at a time is enough: every kind is made on the main thread.
  fprintf(gLog, "%s %lld%s%s\n", kind, (long long)(now.tv_sec * 1000000000LL + now.tv_nsec - gStartNs),
          what ? " " : "", what ? what : "");
  fflush(gLog);
}

static void Note(const char* kind) { NoteWith(kind, NULL); }

static int OnMainThread(void) { return syscall(SYS_gettid) == getpid(); }

int SDL_PollEvent(void* event) {
  static int (*real)(void*);
  if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_PollEvent");
  int got = real(event);
  if (!got && OnMainThread()) Note("tick");
  return got;
}

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch) {
  static int (*real)(void*, const void*, const void*, int);
  if (!real) real = (int (*)(void*, const void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateTexture");
  Note("upload");
  return real(texture, rect, pixels, pitch);
}

void SDL_RenderPresent(void* renderer) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  Note("present");
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
  static void* (*real)(const char*, int, int, int, int, uint32_t);
  if (!real) real = (void* (*)(const char*, int, int, int, int, uint32_t))dlsym(RTLD_NEXT, "SDL_CreateWindow");
  void* window = real(title, x, y, w, h, flags);
  Note("window");
  return window;
}

void* SDL_CreateRenderer(void* window, int index, uint32_t flags) {
  static void* (*real)(void*, int, uint32_t);
  if (!real) real = (void* (*)(void*, int, uint32_t))dlsym(RTLD_NEXT, "SDL_CreateRenderer");
  void* renderer = real(window, index, flags);
  // SDL_RendererInfo begins with the driver's name; the rest is room enough for the fields after it.
  struct {
    const char* name;
    uint32_t rest[24];
  } info = {NULL, {0}};
  static int (*getInfo)(void*, void*);
  if (!getInfo) getInfo = (int (*)(void*, void*))dlsym(RTLD_NEXT, "SDL_GetRendererInfo");
  if (renderer && getInfo && getInfo(renderer, &info) != 0) info.name = NULL;
  NoteWith("renderer", renderer ? (info.name ? info.name : "?") : "none");
  return renderer;
}
