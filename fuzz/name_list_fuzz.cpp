// Name lists: a damaged data01.lst searched for a name. A hit is the line that holds the name,
// within the 101 lines searched; anything else is -1.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/script/script_bank.h"
#include "fuzz/fuzz_support.h"

namespace {

// Line k of the list (without its line feed), or nothing past the last line.
std::optional<std::string_view> LineOf(std::string_view list, int k) {
  for (int i = 0; i < k; ++i) {
    const size_t feed = list.find('\n');
    if (feed == std::string_view::npos) return std::nullopt;
    list.remove_prefix(feed + 1);
  }
  if (list.empty()) return std::nullopt;
  return list.substr(0, list.find('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

// The input: a byte choosing the base of data01.lst (10) or of data05.lst (0), the name up to the
// first NUL, then the list file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const int base = in.Byte() & 1 ? 10 : 0;
  const std::span<const uint8_t> rest = in.Rest();
  const std::string_view all(reinterpret_cast<const char*>(rest.data()), rest.size());
  const size_t nul = all.find('\0');
  const std::string_view name = all.substr(0, nul);
  const std::string_view list = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  fuzz::WriteGameFile("data01.lst", {reinterpret_cast<const uint8_t*>(list.data()), list.size()});

  const int found = LookupListIndex(name, "data01.lst", base);
  if (found == -1) return 0;
  fuzz::Check(found >= base && found <= base + 100, "a hit outside the lines searched");
  fuzz::Check(LineOf(list, found - base) == name, "a hit on a line that does not hold the name");
  return 0;
}
