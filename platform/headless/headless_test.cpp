/*
 * Exercises the headless backend through the same free functions the engine calls, with a virtual
 * clock in place of real waiting. Each test begins with InstallHeadless, so clock, queued input,
 * dialog answers and device state start fresh. A test then steers the backend through the returned
 * handle or the cost setters, makes platform calls, and checks what they return or what the
 * backend recorded. Scheduled input needs two steps to show: the clock must reach its time, and a
 * message poll must then run it. The two globals behind RecordingProc are not part of the backend
 * and carry over between tests.
 */
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/costly_steps.h"
#include "platform/headless_costs.h"
#include "platform/platform.h"

namespace {

TEST(HeadlessClock, StartsAtOffsetAndElapsedIsSigned) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  EXPECT_EQ(platform::TimeMs(), platform::kClockStartMs);
  platform::Sleep(33);
  EXPECT_EQ(platform::TimeMs(), platform::kClockStartMs + 33);
  h.Advance(7);
  // Sleep and Advance move the same clock: 33 + 7 = 40.
  EXPECT_EQ(platform::ElapsedSince(platform::kClockStartMs), 40);
  // A stamp written as 0 looks long past, so an effect started "at 0" ends at its next step.
  EXPECT_GT(platform::ElapsedSince(0), 255 * 10000);
  // A stamp in the future gives a negative elapsed time, not a huge unsigned one.
  EXPECT_EQ(platform::ElapsedSince(int64_t(platform::TimeMs()) + 5), -5);
}

// A slow machine's costly steps: each step noted on the main thread adds its microseconds, the clock
// moving on by whole milliseconds; another thread's steps, a step without a cost and a new backend
// cost nothing.
TEST(HeadlessClock, CostlyStepsCostTheirShareOfTheClock) {
  using platform::CostlyStep;
  platform::InstallHeadless();
  platform::SetHeadlessStepCost(CostlyStep::PictureDecode, 2500);
  platform::SetHeadlessStepCost(CostlyStep::Statement, 400);
  struct Case {
    CostlyStep step;
    int count;
    // Cumulative because the microseconds still owed carry from one case into the next.
    uint32_t clockAfter;  // ms since the start, all cases in turn
  };
  const Case kCases[] = {
      {CostlyStep::Statement, 2, 0},      // 800 us owed
      {CostlyStep::Statement, 1, 1},      // 1,200: a millisecond, 200 owed
      {CostlyStep::PictureDecode, 1, 3},  // 2,700: two more, 700 owed
      {CostlyStep::PictureDecode, 4, 13},  // 10,700
  };
  const uint32_t start = platform::TimeMs();
  for (const Case& c : kCases) {
    for (int i = 0; i < c.count; ++i) platform::NoteCostlyStep(c.step);
    EXPECT_EQ(platform::TimeMs() - start, c.clockAfter);
  }
  std::thread other([] {
    for (int i = 0; i < 10; ++i) platform::NoteCostlyStep(platform::CostlyStep::PictureDecode);
  });
  // Joining first makes sure all ten notes are done before the clock is read; charged, they would
  // have added 25 ms.
  other.join();
  EXPECT_EQ(platform::TimeMs() - start, 13u) << "another thread moved the clock";
  platform::SetHeadlessStepCost(CostlyStep::PictureDecode, 0);
  // At cost 0 the step adds nothing, so the 700 us still owed stay below a whole millisecond and
  // the clock stays at 13.
  platform::NoteCostlyStep(CostlyStep::PictureDecode);
  EXPECT_EQ(platform::TimeMs() - start, 13u);

  platform::InstallHeadless();
  const uint32_t again = platform::TimeMs();
  // Had the 400 us cost survived the new backend, ten statements would have moved the clock by 4
  // ms.
  for (int i = 0; i < 10; ++i) platform::NoteCostlyStep(CostlyStep::Statement);
  EXPECT_EQ(platform::TimeMs() - again, 0u);
}

intptr_t gLastWheel = 0;
std::vector<uint32_t> gSeen;
intptr_t RecordingProc(platform::WindowHandle, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  gSeen.push_back(id);
  // The wheel delta is a signed 16-bit value in the high word: -120 is stored as 0xFF88, which
  // reads as 65,416 without the cast.
  if (id == platform::kMsgMouseWheel) gLastWheel = int16_t(platform::HighWord(wParam));
  return 0;
}

TEST(HeadlessMessages, ScheduledInputArrivesInOrder) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  // Messages recorded by an earlier test would otherwise break the exact comparison below.
  gSeen.clear();
  ASSERT_TRUE(platform::RegisterWindowClass("cls", RecordingProc));
  platform::WindowHandle w = platform::CreateGameWindow("cls", "t", 0, 0, 0, 806, 625);
  ASSERT_NE(w, platform::kNoWindow);
  // Creation calls the window procedure directly, before any message is polled or dispatched.
  ASSERT_EQ(gSeen, std::vector<uint32_t>{platform::kMsgCreate});

  // Both actions fall due at 10 ms, so the order of these two calls decides that the click arrives
  // before the wheel.
  h.After(10, [&] { h.PostClick(5, 6); });
  h.After(10, [&] { h.PostWheel(-120); });
  h.After(20, [&] { h.SetKey(platform::kVkControl, true); });

  platform::Message m;
  EXPECT_FALSE(platform::PeekMessage(m));  // nothing due yet
  platform::Sleep(10);
  ASSERT_TRUE(platform::PeekMessage(m));
  EXPECT_EQ(m.id, platform::kMsgLButtonDown);
  // The position is packed as x in the low 16 bits and y in the high 16 bits: (5, 6) is
  // 0x00060005.
  EXPECT_EQ(m.lParam & 0xFFFF, 5);
  EXPECT_EQ((m.lParam >> 16) & 0xFFFF, 6);
  int x, y;
  // A posted click also moves the cursor to its position.
  platform::GetCursorClientPos(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  platform::DispatchMessage(m);
  ASSERT_TRUE(platform::PeekMessage(m));
  platform::DispatchMessage(m);
  EXPECT_EQ(gLastWheel, -120);
  EXPECT_FALSE(platform::PeekMessage(m));
  // Only 10 ms have passed, so the key press set for 20 ms has not run.
  EXPECT_EQ(platform::GetKeyState(platform::kVkControl) & 0x80, 0);
  platform::Sleep(10);
  // This poll is needed although it returns nothing: it runs the due action, which changes the key
  // state without queuing a message. The release further down does queue one.
  EXPECT_FALSE(platform::PeekMessage(m));
  EXPECT_NE(platform::GetKeyState(platform::kVkControl) & 0x80, 0);
  EXPECT_NE(platform::GetAsyncKeyState(platform::kVkControl) & 0x8000, 0);
  h.SetKey(platform::kVkControl, false);
  ASSERT_TRUE(platform::PeekMessage(m));
  EXPECT_EQ(m.id, platform::kMsgKeyUp);
  EXPECT_EQ(m.wParam, uintptr_t(platform::kVkControl));
}

TEST(HeadlessMessages, ShowingAndMinimisingActivate) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  gSeen.clear();
  platform::RegisterWindowClass("cls", RecordingProc);
  platform::WindowHandle w = platform::CreateGameWindow("cls", "t", 0, 0, 0, 806, 625);
  platform::ShowWindow(w, platform::ShowCommand::Restore);
  platform::Message m;
  ASSERT_TRUE(platform::PeekMessage(m));
  EXPECT_EQ(m.id, platform::kMsgActivate);
  // The low word of wParam tells active (1) from inactive (0); the high word is 1 when the window
  // is minimised.
  EXPECT_EQ(platform::LowWord(m.wParam), 1);
  platform::ShowWindow(w, platform::ShowCommand::Minimize);
  ASSERT_TRUE(platform::PeekMessage(m));
  EXPECT_EQ(platform::LowWord(m.wParam), 0);
  EXPECT_EQ(platform::HighWord(m.wParam), 1);
  EXPECT_TRUE(platform::IsMinimized(w));
  // Minimising leaves the window's visible flag set.
  EXPECT_TRUE(h.windowVisible());
}

TEST(HeadlessDialogs, RecordsAndAnswers) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  h.QueueDialogAnswer(platform::kIdNo);
  // "警告" and "確認" in Shift-JIS.
  EXPECT_EQ(platform::MessageBox(1, "\x8A\x6D\x94\x46", "\x8C\x78\x8D\x90", platform::kMbYesNo), platform::kIdNo);
  // The single queued answer went to the first box, so this one falls back to Yes and the next,
  // which has only an OK button, to OK.
  EXPECT_EQ(platform::MessageBox(0, "b", "c", platform::kMbYesNo), platform::kIdYes);
  EXPECT_EQ(platform::MessageBox(0, "d", "e", platform::kMbOk | platform::kMbIconWarning), platform::kIdOk);
  auto d = h.dialogs();
  ASSERT_EQ(d.size(), 3u);
  // Callers pass Shift-JIS, text before caption, while the record holds UTF-8.
  EXPECT_EQ(d[0].text, "確認");
  EXPECT_EQ(d[0].caption, "警告");
  // A nonzero owner handle is recorded as owned, 0 as not owned.
  EXPECT_TRUE(d[0].owned);
  EXPECT_FALSE(d[1].owned);
  EXPECT_EQ(d[2].style, platform::kMbOk | platform::kMbIconWarning);
}

TEST(HeadlessShell, OnlyWebAddressesAndGameFiles) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  // The process id keeps test processes running at the same time out of each other's folder.
  auto root = std::filesystem::temp_directory_path() / ("pim-shell-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  { std::FILE* f = std::fopen((root / "readme.txt").c_str(), "w"); std::fclose(f); }
  platform::SetGameFolder(root);
  EXPECT_TRUE(platform::ShellOpen("https://example.invalid/page"));
  // The name is matched without regard to case, and the request recorded below carries the
  // spelling on disk.
  EXPECT_TRUE(platform::ShellOpen("README.TXT"));
  EXPECT_FALSE(platform::ShellOpen("file:///etc/passwd"));
  EXPECT_FALSE(platform::ShellOpen("javascript:alert(1)"));
  EXPECT_FALSE(platform::ShellOpen("http://a b"));
  EXPECT_FALSE(platform::ShellOpen("..\\..\\etc\\passwd"));
  auto r = h.shellRequests();
  // The four refused targets leave no entry, so only the two accepted ones are listed.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], "open https://example.invalid/page");
  EXPECT_EQ(r[1], "open " + (root / "readme.txt").string());
  std::filesystem::remove_all(root);
}

TEST(HeadlessPresent, KeepsFramesAndLosesDevice) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  platform::RegisterWindowClass("cls", RecordingProc);
  platform::WindowHandle w = platform::CreateGameWindow("cls", "t", 0, 0, 0, 806, 625);
  ASSERT_TRUE(platform::CreatePresentDevice(w, {800, 600, true, 0}));
  std::vector<uint8_t> px(800 * 600 * 4, 0x40);
  platform::PresentRequest req;
  // The request only points at the pixels, so px must outlive every Present that uses req. The
  // last value is the row pitch in bytes: 800 x 4 = 3,200.
  req.frame = {px.data(), 800, 600, 800 * 4};
  EXPECT_EQ(platform::Present(req), platform::PresentStatus::Ok);
  ASSERT_EQ(h.frames().size(), 1u);
  EXPECT_EQ(h.frames()[0].bgra[0], 0x40);
  // With true the loss can be reset: the next Present reports it, then TestCooperativeLevel
  // answers DeviceNotReset until ResetPresentDevice succeeds.
  h.LoseDevice(true);
  EXPECT_EQ(platform::Present(req), platform::PresentStatus::DeviceLost);
  EXPECT_EQ(platform::TestCooperativeLevel(), platform::PresentStatus::DeviceNotReset);
  EXPECT_TRUE(platform::ResetPresentDevice({800, 600, false, 60}));
  EXPECT_EQ(platform::Present(req), platform::PresentStatus::Ok);
  // The reset also replaces the display settings, here switching from windowed to full screen.
  EXPECT_FALSE(h.displaySettings().windowed);
  // Present was called three times, but the one that met the lost device is not counted.
  EXPECT_EQ(h.presentCount(), 2u);
}

}  // namespace
