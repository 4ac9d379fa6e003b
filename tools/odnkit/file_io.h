// Whole-file reads and writes for the kit's inputs and outputs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace odnkit {

// The file's bytes; on failure nothing, with the reason in *error when given.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error = nullptr);

// Writes through a temporary file beside `path` and renames it into place, so a failed run never
// leaves half an archive where the game would read it.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                    std::string* error = nullptr);

}  // namespace odnkit
