// What every fuzz target shares: the headless backend, a private game folder for this process, and a
// way to hand an input to a reader that opens its file by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace fuzz {

// Installs the headless backend and points the game folder at a fresh temporary folder of this
// process ("pim-fuzz/<pid>" under the system's temporary folder), removed at exit. Folders left by
// processes that died on a finding are removed here too. Call once, from LLVMFuzzerInitialize.
void SetUpProcess();
const std::filesystem::path& GameFolder();

// Writes the bytes as the game file `name` (relative to the game folder, '/' between folders).
void WriteGameFile(std::string_view name, std::span<const uint8_t> bytes);
// Makes `alias` another name of the game file `target` (a symbolic link), so that readers of
// several archives read one input with a single write.
void AliasGameFile(std::string_view alias, std::string_view target);

// Stops the run with a finding: libFuzzer keeps the input that broke the property.
[[noreturn]] void Fail(const char* what);
inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Reads the input front to back: the first bytes choose a target's options, the rest is the data.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    const uint8_t low = Byte();
    return uint16_t(low | Byte() << 8);
  }
  // Everything not yet read.
  std::span<const uint8_t> Rest() const { return {data_ + at_, size_ - at_}; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
