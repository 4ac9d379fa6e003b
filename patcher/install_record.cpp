/*
 * Handles the record as raw bytes and changes just the folder field, so a record read, given a new
 * folder and written back keeps its other contents.
 */
#include "patcher/install_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

std::optional<InstallRecord> ReadInstallRecord(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  InstallRecord record;
  size_t got = std::fread(record.bytes.data(), 1, record.bytes.size(), file);
  // One more byte is tried, since a 277-byte file fills the array just as a 276-byte one does.
  bool longer = std::fgetc(file) != EOF;
  std::fclose(file);
  if (got != kInstallRecordSize || longer) return std::nullopt;
  const uint8_t* field = record.bytes.data() + kInstallFolderOffset;
  if (std::memchr(field, 0, kInstallFolderBytes) == nullptr) return std::nullopt;
  return record;
}

bool WriteInstallRecord(const std::filesystem::path& path, const InstallRecord& record) {
  return platform::WriteFileWhole(path, record.bytes);
}

std::string InstallFolderOf(const InstallRecord& record) {
  const char* field = reinterpret_cast<const char*>(record.bytes.data() + kInstallFolderOffset);
  return std::string(field, strnlen(field, kInstallFolderBytes));
}

bool SetInstallFolder(InstallRecord& record, std::string_view folder) {
  // At most 255 bytes fit beside the terminator, and an embedded zero would cut the path when read
  // back. Both tests precede the first write, so a refusal leaves the record unchanged.
  if (folder.size() >= kInstallFolderBytes || folder.find('\0') != std::string_view::npos) return false;
  uint8_t* field = record.bytes.data() + kInstallFolderOffset;
  std::copy(folder.begin(), folder.end(), field);
  field[folder.size()] = 0;
  return true;
}
