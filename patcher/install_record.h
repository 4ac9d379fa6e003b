// The per-user record that the game's installer leaves in the maker's folder of the documents
// folder: 276 bytes, the install folder as a Shift-JIS path in bytes 4 to 259, the rest kept as found.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t kInstallRecordSize = 276;
inline constexpr size_t kInstallFolderOffset = 4;
inline constexpr size_t kInstallFolderBytes = 256;

struct InstallRecord {
  std::array<uint8_t, kInstallRecordSize> bytes{};
};

// The record of a file, only when the file is exactly 276 bytes and the folder field holds its
// terminator; anything else is not a record the installer wrote.
std::optional<InstallRecord> ReadInstallRecord(const std::filesystem::path& path);
// Written whole through a temporary file beside it.
bool WriteInstallRecord(const std::filesystem::path& path, const InstallRecord& record);

// The install folder, Shift-JIS, as stored (a Windows path that ends with "\").
std::string InstallFolderOf(const InstallRecord& record);
// Stores a folder with its terminator; the field's bytes after it stay as they were. False when the
// folder and its terminator do not fit the field.
bool SetInstallFolder(InstallRecord& record, std::string_view folder);
