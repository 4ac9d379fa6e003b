/*
 * Stands in for a real window, display and clock: time moves when the main thread sleeps or
 * Advance is called, frames are composed in memory and kept, and dialogs answer themselves.
 * InstallHeadless comes first; then At schedules actions and Post, PostClick and SetKey feed
 * input, which the program takes through PollMessage and IsKeyDown. Many calls also leave a line
 * in the trace. The clock, trace, frames and dialogs are guarded by mutex_ and the held keys by
 * keysMutex_, while the message queue, the schedule and the window and device state have no lock.
 */
#include "platform/headless.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/costly_steps.h"
#include "platform/game_file_opens.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless_costs.h"
#include "platform/headless_movie.h"
#include "platform/key_filter.h"
#include "platform/key_presses.h"

namespace platform {
namespace {
// The thread that built the latest backend; only its sleeps and charged costs move the clock.
std::thread::id gMainThread;
// The costs are atomic because the charging functions read them before they check which thread
// they are on.
std::atomic<uint32_t> gDiscOpenCostMs{0};
std::atomic<uint32_t> gGlyphCostUs{0};
std::atomic<uint32_t> gPictureDecodeCostUs{0};
std::atomic<uint32_t> gStatementCostUs{0};
std::atomic<uint32_t> gFileWriteCostUs{0};

// FileWrite leaves the switch and shares the final return, so a value outside the enum also gets a
// valid reference.
std::atomic<uint32_t>& StepCost(CostlyStep step) {
  switch (step) {
    case CostlyStep::PictureDecode: return gPictureDecodeCostUs;
    case CostlyStep::Statement: return gStatementCostUs;
    case CostlyStep::FileWrite: break;
  }
  return gFileWriteCostUs;
}
uint32_t gCostOwedUs = 0;  // main thread only

// Loader threads open files too; only the main thread's opens count, as only it moves the clock.
void ChargeDiscOpen() {
  const uint32_t cost = gDiscOpenCostMs.load();
  if (cost != 0 && std::this_thread::get_id() == gMainThread) CurrentBackend().Sleep(cost);
}

// Gathers small costs until they fill a whole millisecond, the clock's smallest step. Three
// charges of 400 us give 400, 800 and 1200; the third sleeps 1 ms and leaves 200 owed.
void ChargeMicroseconds(uint32_t cost) {
  if (cost == 0 || std::this_thread::get_id() != gMainThread) return;
  gCostOwedUs += cost;
  if (gCostOwedUs < 1000) return;
  CurrentBackend().Sleep(gCostOwedUs / 1000);
  gCostOwedUs %= 1000;
}

void ChargeStep(CostlyStep step) { ChargeMicroseconds(StepCost(step).load()); }

const char* ShowName(ShowCommand c) {
  switch (c) {
    case ShowCommand::Hide: return "Hide";
    case ShowCommand::Show: return "Show";
    case ShowCommand::Restore: return "Restore";
    case ShowCommand::Minimize: return "Minimize";
  }
  return "?";
}
}  // namespace

// The costs and the owed remainder belong to the file, not to the object, so they are reset here
// or they would carry over from the previous backend. With all costs at 0, an observer that is
// still registered charges nothing.
HeadlessBackend::HeadlessBackend() : now_(0) {
  gMainThread = std::this_thread::get_id();
  gDiscOpenCostMs = 0;
  gGlyphCostUs = 0;
  gPictureDecodeCostUs = 0;
  gStatementCostUs = 0;
  gFileWriteCostUs = 0;
  gCostOwedUs = 0;
  ResetHeadlessAudio();
  ResetHeadlessMovies();
}

HeadlessBackend& InstallHeadless() {
  auto backend = std::make_unique<HeadlessBackend>();
  // Taken before the pointer is moved away; it is good only as long as the installed backend
  // lives.
  HeadlessBackend& ref = *backend;
  InstallBackend(std::move(backend));
  HeadlessGlyphs().Reset();
  return ref;
}

std::unique_ptr<GlyphFont> HeadlessBackend::CreateGlyphFont(const FontRequest& request) {
  return CreateHeadlessGlyphFont(request);
}

void HeadlessBackend::AddTrace(std::string entry) {
  // The hook runs before the lock is taken, so it may read the trace itself; the new entry is not
  // in it yet.
  if (traceHook_) traceHook_(entry);
  std::lock_guard lock(mutex_);
  trace_.push_back(std::move(entry));
}

std::vector<std::string> HeadlessBackend::trace() const {
  std::lock_guard lock(mutex_);
  return trace_;
}

void HeadlessBackend::ClearTrace() {
  std::lock_guard lock(mutex_);
  trace_.clear();
}

void SetHeadlessDiscOpenCost(uint32_t ms) {
  gDiscOpenCostMs = ms;
  // The observer is registered only while an open costs something.
  SetGameFileOpenObserver(ms != 0 ? ChargeDiscOpen : nullptr);
}

void SetHeadlessGlyphCost(uint32_t microseconds) {
  gGlyphCostUs = microseconds;
  // A remainder gathered under the old cost would shift the moment the clock next moves. It is a
  // plain variable, so costs are to be set on the main thread.
  gCostOwedUs = 0;
}

void SetHeadlessStepCost(CostlyStep step, uint32_t microseconds) {
  StepCost(step) = microseconds;
  gCostOwedUs = 0;
  // One observer serves all three steps, so it has to stay while any of them has a cost: setting
  // Statement to 0 must not silence FileWrite.
  SetCostlyStepObserver(gPictureDecodeCostUs != 0 || gStatementCostUs != 0 || gFileWriteCostUs != 0 ? ChargeStep
                                                                                                     : nullptr);
}

// Glyphs and the other steps add to the same remainder: 600 us of each together move the clock by
// 1 ms and leave 200 us owed.
void ChargeHeadlessGlyph() { ChargeMicroseconds(gGlyphCostUs.load()); }

// ---- clock ----------------------------------------------------------------------------------

uint32_t HeadlessBackend::TimeMs() {
  std::lock_guard lock(mutex_);
  // now_ counts from 0 and the start time is added only here, so At has to take it off again.
  return static_cast<uint32_t>(kClockStartMs + now_);
}

void HeadlessBackend::Sleep(uint32_t ms) {
  if (std::this_thread::get_id() == gMainThread) {
    {
      std::lock_guard lock(mutex_);
      now_ += ms;
    }
    // Called after the lock is released, since TimeMs takes the same mutex.
    AdvanceHeadlessAudio(TimeMs());
    return;
  }
  // Other threads (decoders, loaders) must not move the virtual clock: that would make a run
  // depend on thread timing. They give up the processor instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(ms, 2)));
}

// Moves the clock for whichever thread calls it, unlike Sleep. Scheduled actions that become due
// are not run here.
void HeadlessBackend::Advance(uint32_t ms) {
  {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  AdvanceHeadlessAudio(TimeMs());
}

void HeadlessBackend::BeginTimerPeriod(uint32_t ms) { AddTrace("BeginTimerPeriod " + std::to_string(ms)); }
void HeadlessBackend::EndTimerPeriod(uint32_t ms) { AddTrace("EndTimerPeriod " + std::to_string(ms)); }

void HeadlessBackend::At(uint32_t timeMs, std::function<void()> action) {
  // timeMs is on the scale of TimeMs and must not lie before kClockStartMs: one millisecond
  // earlier would wrap to 4294967295 and put the action far in the future.
  uint64_t when = static_cast<uint32_t>(timeMs - kClockStartMs);
  scheduled_.push_back({static_cast<uint32_t>(when), scheduleOrder_++, std::move(action)});
  // Kept sorted so that the front is always the next one due; actions for the same time run in the
  // order they were added.
  std::stable_sort(scheduled_.begin(), scheduled_.end(), [](const Scheduled& a, const Scheduled& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
}

void HeadlessBackend::RunDueActions() {
  while (!scheduled_.empty()) {
    // Read again on each round, because an action may move the clock and so make the next one due
    // within this same call.
    uint64_t now;
    {
      std::lock_guard lock(mutex_);
      now = now_;
    }
    if (scheduled_.front().time > now) break;
    // Moved out and erased before it runs, because the action may call At, which changes and sorts
    // the list.
    std::function<void()> action = std::move(scheduled_.front().action);
    scheduled_.erase(scheduled_.begin());
    action();
  }
}

// ---- messages and input ---------------------------------------------------------------------

void HeadlessBackend::Post(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  messages_.push_back(Message{1, id, wParam, lParam});
}

// Moves the cursor first, so a program that asks for the position on getting the message sees the
// click's place. The message packs y above x in 16 bits each: (10, 20) becomes 0x0014000A. No
// button release is posted.
void HeadlessBackend::PostClick(int x, int y, bool right) {
  SetCursor(x, y);
  Post(right ? kMsgRButtonDown : kMsgLButtonDown, 0,
       static_cast<intptr_t>((uint32_t(uint16_t(y)) << 16) | uint16_t(x)));
}

// A negative delta travels as its 16-bit pattern, -120 as 0xFF88, so the receiver has to read it
// back as signed.
void HeadlessBackend::PostWheel(int delta) { Post(kMsgMouseWheel, MakeWParam(0, uint16_t(int16_t(delta)))); }

// The filters run with keysMutex_ free, because IsKeyDown takes it for the event's menu-key state.
void HeadlessBackend::SetKey(int vk, bool down) {
  // As on the real window, the key filters see the event first; a swallowed one changes nothing.
  if (FilterKeyEvent(KeyEvent{0, vk, down, IsKeyDown(kVkMenu)})) {
    AddTrace(std::string("KeySwallowed ") + std::to_string(vk) + (down ? " down" : " up"));
    // A key let go while a filter swallows does not stay held; it sends no message.
    if (!down) {
      std::lock_guard<std::mutex> lock(keysMutex_);
      keysDown_.erase(vk);
    }
    return;
  }
  // A press posts no message; it shows through IsKeyDown and NoteKeyWentDown. A release posts one
  // only if the key was held, after unlocking, which is why this is a unique_lock.
  std::unique_lock<std::mutex> lock(keysMutex_);
  if (down) {
    keysDown_.insert(vk);
    NoteKeyWentDown(vk);
  } else if (keysDown_.erase(vk)) {
    lock.unlock();
    Post(kMsgKeyUp, static_cast<uintptr_t>(vk));
  }
}

void HeadlessBackend::SetCursor(int x, int y) {
  cursorX_ = x;
  cursorY_ = y;
}

bool HeadlessBackend::PollMessage(Message& message) {
  // Run before the queue is looked at, so that what a due action posts can be fetched by this same
  // call.
  RunDueActions();
  if (!messages_.empty()) {
    message = messages_.front();
    messages_.pop_front();
    return true;
  }
  // Called only when the queue is empty. The hook may post input, hence the second look at the
  // queue before reporting that there is nothing.
  if (idleHook_) idleHook_();
  if (!messages_.empty()) {
    message = messages_.front();
    messages_.pop_front();
    return true;
  }
  return false;
}

bool HeadlessBackend::IsKeyDown(int vk) {
  std::lock_guard<std::mutex> lock(keysMutex_);
  if (keysDown_.count(vk)) return true;
  // The generic keys read as down when either side is.
  if (vk == kVkControl) return keysDown_.count(kVkLControl) || keysDown_.count(kVkRControl);
  if (vk == kVkShift) return keysDown_.count(kVkLShift) || keysDown_.count(kVkRShift);
  if (vk == kVkMenu) return keysDown_.count(kVkLMenu) || keysDown_.count(kVkRMenu);
  return false;
}

void HeadlessBackend::GetCursorClientPos(int& x, int& y) {
  x = cursorX_;
  y = cursorY_;
}

void HeadlessBackend::SetCursorClientPos(int x, int y) {
  cursorX_ = x;
  cursorY_ = y;
  // Traced because it comes through the backend's interface; SetCursor, which PostClick uses,
  // leaves no entry.
  AddTrace("SetCursorPos " + std::to_string(x) + "," + std::to_string(y));
}

// ---- window ---------------------------------------------------------------------------------

bool HeadlessBackend::CreateWindow(const char* title, uint32_t style, int x, int y, int w, int h) {
  // A fresh state, so visibility, focus and the minimized flag of an earlier window do not leak
  // into this one.
  window_ = WindowState{};
  window_.exists = true;
  window_.rect = Rect{x, y, x + w, y + h};
  window_.style = style;
  window_.title = title;
  AddTrace("CreateWindow " + std::to_string(w) + "x" + std::to_string(h));
  return true;
}

void HeadlessBackend::DestroyWindow() {
  window_.exists = false;
  window_.visible = false;
  AddTrace("DestroyWindow");
}

// Fixed numbers, so a window size worked out from them is the same on every host.
int HeadlessBackend::GetSystemMetric(SystemMetric metric) {
  switch (metric) {
    case SystemMetric::DialogFrameX: return 3;
    case SystemMetric::DialogFrameY: return 3;
    case SystemMetric::CaptionHeight: return 19;
  }
  return 0;
}

// Moves first and sizes second, from the moved corner: a 640x480 window at 0,0 given 100,50 and
// 800x600 ends as 100,50 to 900,650. A NoMove or NoSize flag makes the matching pair of arguments
// ignored.
void HeadlessBackend::SetWindowPos(int x, int y, int w, int h, uint32_t flags) {
  Rect& r = window_.rect;
  if (!(flags & kSwpNoMove)) {
    int width = r.Width(), height = r.Height();
    r = Rect{x, y, x + width, y + height};
  }
  if (!(flags & kSwpNoSize)) {
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
  if (flags & kSwpShowWindow) window_.visible = true;
  AddTrace("SetWindowPos " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
}

void HeadlessBackend::Activate(bool active, bool minimized) {
  // Only a change of focus posts a message, so Show followed by Restore activates once, and
  // minimizing an unfocused window posts nothing.
  if (window_.focused == active) return;
  window_.focused = active;
  Post(kMsgActivate, MakeWParam(active ? 1 : 0, minimized ? 1 : 0));
}

void HeadlessBackend::ShowWindow(ShowCommand command) {
  AddTrace(std::string("ShowWindow ") + ShowName(command));
  switch (command) {
    case ShowCommand::Hide:
      window_.visible = false;
      Activate(false, false);
      break;
    case ShowCommand::Show:
    case ShowCommand::Restore:
      window_.visible = true;
      window_.minimized = false;
      Activate(true, false);
      break;
    case ShowCommand::Minimize:
      // A minimized window still counts as visible; only Hide and DestroyWindow clear that flag.
      window_.visible = true;
      window_.minimized = true;
      Activate(false, true);
      break;
  }
}

void HeadlessBackend::SetFocus() { AddTrace("SetFocus"); }

bool HeadlessBackend::AcquireSingleInstance(const char* className) {
  AddTrace(std::string("AcquireSingleInstance ") + className);
  // The attempt is in the trace either way, but a refused one leaves instanceHeld_ as it was.
  if (otherInstance_) return false;
  instanceHeld_ = true;
  return true;
}

// ---- presentation ---------------------------------------------------------------------------

bool HeadlessBackend::CreatePresentDevice(const DisplaySettings& settings) {
  device_ = true;
  // Ends a loss already in effect; one requested through LoseDevice but not yet delivered stays
  // pending.
  deviceLost_ = false;
  display_ = settings;
  AddTrace("CreatePresentDevice " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
           (settings.windowed ? " windowed" : " full"));
  return true;
}

void HeadlessBackend::ReleasePresentDevice() {
  if (device_) AddTrace("ReleasePresentDevice");
  device_ = false;
}

// The loss strikes at the next Present or PresentAgain, and TestCooperativeLevel keeps its earlier
// answer until then. resettable decides whether ResetPresentDevice can end it.
void HeadlessBackend::LoseDevice(bool resettable) {
  loseNext_ = true;
  lostResettable_ = resettable;
}

PresentStatus HeadlessBackend::Present(const PresentRequest& request) {
  if (!device_) return PresentStatus::DeviceLost;
  if (loseNext_) {
    loseNext_ = false;
    deviceLost_ = true;
  }
  // A lost device returns before anything is composed, so the frame is neither kept nor counted.
  if (deviceLost_) return PresentStatus::DeviceLost;
  KeptFrame frame;
  const Picture& f = request.frame;
  frame.width = f.width;
  frame.height = f.height;
  frame.scale = request.scale;
  frame.offsetX = request.offsetX;
  frame.offsetY = request.offsetY;
  frame.timeMs = TimeMs();
  frame.changedRowFirst = request.changedRowFirst;
  frame.changedRowCount = request.changedRowCount;
  {
    std::lock_guard lock(mutex_);
    // Reuses the pixel memory of a frame dropped earlier instead of allocating for each present.
    frame.bgra.swap(spareBgra_);
  }
  frame.bgra.resize(size_t(f.width) * size_t(f.height) * 4);
  // A reused buffer still holds an old picture, so without source pixels it has to be zeroed.
  if (!f.pixels) std::fill(frame.bgra.begin(), frame.bgra.end(), uint8_t(0));
  // Copied row by row, because the source pitch may be wider than the row while the kept frame is
  // packed.
  for (int y = 0; y < f.height && f.pixels; ++y)
    std::memcpy(&frame.bgra[size_t(y) * size_t(f.width) * 4], f.pixels + size_t(y) * size_t(f.pitch),
                size_t(f.width) * 4);
  const Picture& m = request.movie;
  if (m.pixels && request.scale > 0.0f) {
    // The movie lands on the frame where the display would put it, at the frame's own scale.
    frame.hasMovie = true;
    // Undoes the display's placement: with scale 2 and offset 100, a movie at 300 on the display
    // starts at (300 - 100) / 2 = 100 on the frame.
    int mx = int((request.movieX - request.offsetX) / request.scale);
    int my = int((request.movieY - request.offsetY) / request.scale);
    // Limited to the movie picture's own size, so that sampling cannot read past its pixels.
    int sw = std::min(request.movieSrcWidth, m.width), sh = std::min(request.movieSrcHeight, m.height);
    // A stretched movie is sampled nearest-neighbour onto the frame's pixels.
    int w = request.movieDstWidth > 0.0f ? int(request.movieDstWidth / request.scale) : sw;
    int h = request.movieDstHeight > 0.0f ? int(request.movieDstHeight / request.scale) : sh;
    for (int y = 0; y < h && sw > 0 && sh > 0; ++y) {
      int fy = my + y;
      // Rows, and below them columns, outside the frame are skipped, which clips a movie that is
      // partly off the edge.
      if (fy < 0 || fy >= f.height) continue;
      // Since y < h, the result stays below sh: with 240 source rows on 480, y 479 gives row 239.
      // The product is taken in 64 bits so that it cannot overflow.
      const int sy = int(int64_t(y) * sh / h);
      for (int x = 0; x < w; ++x) {
        int fx = mx + x;
        if (fx < 0 || fx >= f.width) continue;
        const int sx = int(int64_t(x) * sw / w);
        const uint8_t* s = m.pixels + size_t(sy) * size_t(m.pitch) + size_t(sx) * 4;
        uint8_t* d = &frame.bgra[(size_t(fy) * size_t(f.width) + size_t(fx)) * 4];
        // Blends by the movie's alpha: 200 at alpha 128 over 100 gives (25600 + 12700) / 255 =
        // 150. The frame's own alpha byte is left alone.
        for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
      }
    }
  }
  // Composing needed no lock as the frame was local; from here on other threads can see it.
  std::lock_guard lock(mutex_);
  ++presentCount_;
  frames_.push_back(std::move(frame));
  // Drops the oldest frames beyond the limit and keeps a dropped buffer for the next present.
  // presentCount_ still counts them.
  while (frames_.size() > keepFrames_) {
    spareBgra_.swap(frames_.front().bgra);
    frames_.pop_front();
  }
  return PresentStatus::Ok;
}

// Delivers a pending loss just as Present does, but keeps no frame and does not raise the count.
PresentStatus HeadlessBackend::PresentAgain() {
  if (!device_) return PresentStatus::DeviceLost;
  if (loseNext_) {
    loseNext_ = false;
    deviceLost_ = true;
  }
  return deviceLost_ ? PresentStatus::DeviceLost : PresentStatus::Ok;
}

PresentStatus HeadlessBackend::TestCooperativeLevel() {
  if (!deviceLost_) return PresentStatus::Ok;
  // DeviceNotReset tells the caller that ResetPresentDevice will now work; DeviceLost that it
  // would still be refused.
  return lostResettable_ ? PresentStatus::DeviceNotReset : PresentStatus::DeviceLost;
}

bool HeadlessBackend::ResetPresentDevice(const DisplaySettings& settings) {
  if (!device_) return false;
  if (deviceLost_ && !lostResettable_) return false;
  deviceLost_ = false;
  display_ = settings;
  AddTrace("ResetPresentDevice " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
           (settings.windowed ? " windowed" : " full"));
  return true;
}

std::vector<KeptFrame> HeadlessBackend::frames() const {
  // Copies the pixels of every kept frame, so fetch the result once rather than inside a loop.
  std::lock_guard lock(mutex_);
  return {frames_.begin(), frames_.end()};
}

size_t HeadlessBackend::presentCount() const {
  std::lock_guard lock(mutex_);
  return presentCount_;
}

// ---- dialogs, shell, desktop ----------------------------------------------------------------

int HeadlessBackend::MessageBox(bool owned, const std::string& text, const std::string& caption, uint32_t style) {
  std::lock_guard lock(mutex_);
  // The low four bits of the style select the buttons; without a queued answer a yes/no box
  // answers Yes and other boxes OK.
  int answer = (style & 0x0F) == kMbYesNo ? kIdYes : kIdOk;
  // Each dialog uses up one queued answer, which is not checked against the buttons shown.
  if (!dialogAnswers_.empty()) {
    answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
  }
  dialogs_.push_back(RecordedDialog{owned, text, caption, style, answer});
  // Added directly, because AddTrace would lock mutex_ a second time; the trace hook therefore
  // does not hear of dialogs.
  trace_.push_back("MessageBox " + text);
  return answer;
}

std::vector<RecordedDialog> HeadlessBackend::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

bool HeadlessBackend::OpenWithDesktop(const std::string& target) {
  std::lock_guard lock(mutex_);
  // Nothing is launched; the request is recorded and reported as done.
  shellRequests_.push_back("open " + target);
  return true;
}

bool HeadlessBackend::ExploreFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  shellRequests_.push_back("explore " + folder.string());
  return true;
}

std::vector<std::string> HeadlessBackend::shellRequests() const {
  std::lock_guard lock(mutex_);
  return shellRequests_;
}

DriveType HeadlessBackend::GetDriveTypeOf(const std::filesystem::path& folder) {
  // The longest recorded root that contains the folder decides.
  DriveType type = DriveType::Fixed;
  size_t best = 0;
  // Both sides are normalized, so "/x/../disc" and "/disc" compare alike. If no root matches, the
  // type stays Fixed.
  std::string f = folder.lexically_normal().string();
  for (const auto& [root, t] : driveTypes_) {
    std::string r = root.lexically_normal().string();
    if (f.compare(0, r.size(), r) == 0 && r.size() > best) {
      best = r.size();
      type = t;
    }
  }
  return type;
}

std::filesystem::path HeadlessBackend::GetKnownFolder(KnownFolder folder) {
  auto it = knownFolders_.find(int(folder));
  if (it != knownFolders_.end()) return it->second;
  // The number gives each folder a path of its own; the folder is not created here.
  return std::filesystem::temp_directory_path() / "pim-headless-known" / std::to_string(int(folder));
}

// ---- PNG ------------------------------------------------------------------------------------

bool SavePng(const std::filesystem::path& path, const uint8_t* bgra, int width, int height, int pitch) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  // The frames are opaque; store them as RGB so the files stay small and compare as pictures.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = bgra + size_t(y) * size_t(pitch) + size_t(x) * 4;
      uint8_t* d = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      // Blue and red change places, as the source is BGRA and the file RGB; alpha is dropped.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
}

bool LoadPng(const std::filesystem::path& path, std::vector<uint8_t>& bgra, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set before the buffer is sized, since PNG_IMAGE_SIZE goes by the format; libpng converts the
  // file's pixels to it.
  image.format = PNG_FORMAT_BGRA;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  bgra.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
    png_image_free(&image);
    // By now width, height and bgra have been overwritten, unlike when the file could not be
    // opened, so the caller must not use them after a failure.
    return false;
  }
  return true;
}

}  // namespace platform
