// Test support: a headless machine with a game folder of the test's own (with its "data" folder), clean
// globals and 800 x 600 work images; at the end the globals are put back and the folder removed.
// Tests only.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/frame_buffers.h"
#include "engine/app/reset.h"
#include "engine/core/system_ini.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace engine_fixture {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("pim-" + std::string(test->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "data");
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    ResetEngineForRun();
    gScreenWidth = 800;
    gScreenHeight = 600;
    ASSERT_TRUE(InitFrameBuffers(1));
  }
  void TearDown() override {
    ResetEngineForRun();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

}  // namespace engine_fixture
