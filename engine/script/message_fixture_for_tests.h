// Test support for the message window and the mouse: an 800 x 600 engine with its work images, the
// fake glyph source, default settings and clean play state, and statements run from text. Tests only.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/window_color.h"
#include "engine/screens/window_layout.h"
#include "engine/script/choice_commands.h"
#include "engine/script/frame_logic.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/headless.h"

// Shift-JIS characters of the tests.
inline const std::string kSjisA = "\x82\xa0";   // あ
inline const std::string kSjisI = "\x82\xa2";   // い
inline const std::string kSjisU = "\x82\xa4";   // う
inline const std::string kSjisMaru = "\x81\x42";  // 。
inline const std::string kSjisOpenQuote = "\x81\x75";  // 「
inline const std::string kSjisSpace = "\x81\x40";  // the full-width space

inline std::string RepeatText(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Numeric arguments as a statement writes them: a minus sign stands in place of the comma before a
// negative value (so the first cannot be negative), and a closing comma applies the last one's sign.
inline std::string Args(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) {
    if (!out.empty()) out += v < 0 ? "-" : ",";
    out += std::to_string(v < 0 ? -int64_t(v) : int64_t(v));
  }
  return out + ",";
}

inline std::string RecordText(const MessageRecord& r) { return std::string(r.text.data()); }

inline void SetRecordText(MessageRecord& r, const std::string& text) {
  r.text.fill(0);
  std::copy(text.begin(), text.end(), r.text.begin());
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h = &platform::InstallHeadless();
    Clean();
    CreateMessageFont(1);
  }
  void TearDown() override {
    ResetEngineForRun();
  }
  // The state a test case starts from, also between the cases of one test: the script tests' reset
  // (the reset for a run), the default settings, and the 800 x 600 work images. The window a test
  // made the main window stays it; the message font is the caller's to make.
  static void Clean() {
    const platform::WindowHandle window = gMainWindow;
    ResetScriptTestState();
    gMainWindow = window;
    SetDefaultSettings();
    SetDefaultFlags();
    ASSERT_TRUE(InitFrameBuffers(1));
  }
  static int Run(const std::string& statement) { return RunStatementText(statement); }
  static int32_t Now() { return int32_t(platform::TimeMs()); }


 public:
  platform::HeadlessBackend* h = nullptr;
};
