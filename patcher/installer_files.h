// The files the patcher writes into an install folder besides the engine: System.ini (through the
// temporary "main.ini"), Uninstall.dat, and the save files it moves between folders.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

enum class Edition { Package, Download };

// Writes "main.ini" in `folder`: the head of System.ini with the short title as both strings and
// the screen byte 1. False when it cannot be written.
bool WriteMainIni(const std::filesystem::path& folder);
// Turns "main.ini" of `folder` into "system.ini" (its bytes, the digit 0 and empty character names)
// and deletes "main.ini". False when "main.ini" cannot be read or "system.ini" cannot be written.
bool ConvertMainIniToSystemIni(const std::filesystem::path& folder);

// The uninstaller's list of the edition: "dl " file and "rd " folder lines, Shift-JIS, each ended by a
// line feed.
std::vector<uint8_t> UninstallDatBytes(Edition edition);
bool WriteUninstallDat(const std::filesystem::path& folder, Edition edition);

enum class SaveMove { Nothing, Moved, SetAside, Failed };
// Copies source/name to destination/name and deletes the source once the copy succeeded. A save that
// destination already holds is never overwritten: the live one stays, and the moved one is set aside
// beside it as name + ".leftover" (numbered when that is taken too). Names match case-insensitively.
SaveMove MoveSaveFile(const std::filesystem::path& destination, std::string_view name,
                      const std::filesystem::path& source);

// A file name of `folder` (Shift-JIS): the existing entry that matches it case-insensitively, else
// the name as given, so that a rewrite replaces the file the game already has.
std::filesystem::path FileInFolder(const std::filesystem::path& folder, std::string_view name);
