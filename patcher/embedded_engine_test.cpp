#include "patcher/embedded_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

// A stale or truncated copy would install an engine that does not match this build.
TEST(EmbeddedEngine, IsTheBuiltEngineByteForByte) {
  std::ifstream in(PIM_ENGINE_FILE, std::ios::binary);
  ASSERT_TRUE(in) << PIM_ENGINE_FILE;
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::span<const uint8_t> embedded = EmbeddedEngine();
  ASSERT_GT(file.size(), 0u);
  ASSERT_EQ(embedded.size(), file.size());
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), file.begin()));
}
