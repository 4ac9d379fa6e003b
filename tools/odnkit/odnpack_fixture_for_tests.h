// Test support for the odnpack command: a fresh folder per test, and the command run in-process with
// what it printed. Tests only.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/odnkit/file_io.h"
#include "tools/odnkit/odnpack.h"

namespace odnkit {

class OdnpackCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the suite, the process id and the test name, so that tests running at
    // the same time in separate processes do not delete each other's files.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("odnpack_" + std::string(test->test_suite_name()) + "_" + std::to_string(getpid()) + "_" + test->name());
    // Process ids are reused, so a folder left by a run that never reached TearDown is emptied
    // first; several tests check that an output file does not exist.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path Write(const std::string& name, std::string_view text) {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    // This lets a test write "lists/more/y.bin" without making the folders itself.
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }

  struct Result {
    int status;
    std::string out, err;
  };
  Result Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunOdnpack(args, out, err);
    return {status, out.str(), err.str()};
  }

  std::vector<uint8_t> ReadBack(const std::string& name) {
    // A file that cannot be read comes back as an empty vector, so a missing output shows up as a
    // failed comparison in the test.
    return ReadFileBytes(folder_ / name).value_or(std::vector<uint8_t>{});
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

}  // namespace odnkit
