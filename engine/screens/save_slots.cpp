// The save files on disk: reading one whole, the numbered slots, writing a save into place, loading
// one, and telling the player when a save could not be written.
#include <cstdio>
#include <string>

#include "engine/core/settings_files.h"
#include "engine/screens/save_file.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/state/shell_state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Why the last save failed, for the box that tells the player.
std::string gSaveFailure;
// Set when the box has to wait. The reason stays in gSaveFailure, so a later failed save replaces
// the text that the waiting box will show.
bool gSaveFailurePending = false;

void ShowFailure(const char* what, const std::string& why) {
  const std::string text = platform::Utf8ToSjis(what) + why;
  const std::string caption = platform::Utf8ToSjis("確認");
  platform::MessageBox(GetMainWindow(), text.c_str(), caption.c_str(), platform::kMbOk);
}

// Decoding finishes before anything is restored, so a file that is missing, of the wrong size or
// undecodable gives false without reaching RestoreSavedGame.
bool LoadSave(const char* name, SaveVariant variant) {
  const std::optional<std::vector<uint8_t>> bytes = ReadSaveFileWhole(name, variant);
  if (!bytes) return false;
  const std::optional<SavedGame> game = DecodeSaveGame(*bytes, variant);
  if (!game) return false;
  RestoreSavedGame(*game, variant);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadSaveFileWhole(const char* name, SaveVariant variant) {
  std::FILE* f = platform::OpenGameFile(name, "rb");
  if (!f) return std::nullopt;
  const size_t want = SaveFileBytes(variant);
  // One spare byte exposes a file that is too long without asking for its size: if 100 bytes are
  // wanted and the file holds 250, fread gives 101, which is refused and reported as "101 or
  // more".
  std::vector<uint8_t> bytes(want + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got != want) {
    std::fprintf(stderr, "save file refused: %s holds %zu%s bytes, not %zu\n", name, got, got > want ? " or more" : "",
                 want);
    return std::nullopt;
  }
  bytes.resize(want);
  return bytes;
}

// Decodes the whole file and drops the result, so the check never restores anything into the
// running game.
bool SaveFileLoadable(const char* name, SaveVariant variant) {
  const std::optional<std::vector<uint8_t>> bytes = ReadSaveFileWhole(name, variant);
  return bytes && DecodeSaveGame(*bytes, variant).has_value();
}

std::array<char, 32> SlotSaveName(int slot) {
  std::array<char, 32> name{};
  // At least two digits: slot 3 gives data\save03.odn, slot 12 gives data\save12.odn.
  std::snprintf(name.data(), name.size(), "data\\save%.2d.odn", slot);
  return name;
}

bool IsSaveSlot(int slot) { return slot >= 0 && slot < kSaveSlotCount; }

bool SlotSaveLoadable(int slot) {
  if (!IsSaveSlot(slot)) {
    std::fprintf(stderr, "Pim0738: slot %d is not a save slot; nothing is loaded\n", slot);
    return false;
  }
  return SaveFileLoadable(SlotSaveName(slot).data(), SaveVariant::Slot);
}

// Each false return leaves its reason in gSaveFailure for ShowSaveFailure; a success does not
// clear the older reason.
bool SaveGameToSlot(int slot) {
  if (!IsSaveSlot(slot)) {
    gSaveFailure = "slot " + std::to_string(slot) + " is not a save slot";
    std::fprintf(stderr, "Pim0738: %s; nothing is saved\n", gSaveFailure.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = EncodeSaveGame(SaveVariant::Slot);
  if (platform::WriteGameFileWhole(SlotSaveName(slot).data(), bytes)) return true;
  gSaveFailure = platform::LastWriteFailure();
  return false;
}

// Written as Plain, the variant LoadGameFromFile reads back; the numbered slots use Slot on both
// sides.
bool SaveGameToFile(const char* path) {
  const std::vector<uint8_t> bytes = EncodeSaveGame(SaveVariant::Plain);
  if (platform::WriteGameFileWhole(path, bytes)) return true;
  gSaveFailure = platform::LastWriteFailure();
  return false;
}

void ShowSaveFailure() { ShowFailure("ゲームをセーブできませんでした。\n", gSaveFailure); }

void ShowSaveFailureLater() { gSaveFailurePending = true; }

// The flag is cleared before the box opens, so a call made while the box is up does not open a
// second one.
void ShowPendingSaveFailure() {
  if (!gSaveFailurePending) return;
  gSaveFailurePending = false;
  ShowSaveFailure();
}

bool SaveSettingsWithGame() { return SaveSystemAndFlags(); }

// The reason is read when the box is shown, not kept in gSaveFailure, so call this before another
// write can fail.
void ShowSettingsFailure() {
  ShowFailure("設定と既読の記録を保存できませんでした。\n", platform::LastWriteFailure());
}

bool LoadGameFromSlot(int slot) {
  if (!IsSaveSlot(slot)) return false;
  return LoadSave(SlotSaveName(slot).data(), SaveVariant::Slot);
}

bool LoadGameFromFile(const char* path) { return LoadSave(path, SaveVariant::Plain); }

// Drops a box still waiting; the text in gSaveFailure stays.
void ResetSaveSlotState() { gSaveFailurePending = false; }
