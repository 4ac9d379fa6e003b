/*
 * Builds a complete miniature game in a folder: its System.ini, two script banks, two name lists,
 * four picture archives and three sound packs, with pictures and sounds computed rather than
 * loaded. WriteSoakGame makes the parts one after another and stops at the first failure, leaving
 * a message in the caller's error string. Content comes from the kit as an optional and passes
 * through Take, which turns an empty one into that message. The two script texts are also handed
 * out unchanged, so that other tools can work from the scripts the game runs.
 */
#include "fuzz/soak/soak_game.h"

#include <optional>
#include <vector>

#include "platform/text.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/name_list_writer.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/sound_pack_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace soak {

namespace fs = std::filesystem;

namespace {

// The system scripts: the start sets the window up and enters the story; script 2 is where the
// menu buttons jump. The story loops, so the game never ends by itself.
const char* const kSystemScripts = R"(
@script 0
%SetFlag(1);
%SetMode(0);
%SetBackGround(1,0);
%SetWindow(1,0,0);
%LoadAdvScript(0);
@script 1
%SetBackGround(2,1);
%LoadAdvScript(1);
@script 2
%LoadAdvScript(0);
)";

// Script 0 ends by loading script 1, and script 1 ends by loading script 0, which keeps the story
// going. The numbers used here have to exist in the archives written below: the backgrounds go up
// to 4, and WritePictures makes five, 0 to 4. A script that names a higher one needs the writers
// extended too.
const char* const kScenarioScripts = R"(
@script 0
%CP_Start();
%SetBGM(0);
%ChangeBackGround(2,2,0);
%SetCharactor(0,0,1);
%SetNameWindow(0,0);
%SetMessage("朝の光が窓から差し込んでいた。/wクリックで次へ。");
%MoveAll(1);
%RandCount(0,0,3);
%CheckCount(0,1);
#
  %SetSE(0);
  %SetMessage("鳥の声が聞こえる。/r二行目の文章。");
  %MoveAll(1);
#
  %SetCV(0,0);
  %SetMessage("「おはよう」");
  %MoveAll(1);
%SetSelect("右の道へ","左の道へ");
#
  %AddCount(1,1);
  %ChangeBackGround(3,3,1);
#
  %SumCount(1,1);
  %ChangeBackGround(4,1,2);
%EraseCharactor(0,1);
%SetWait(500,0);
%ReadScript(2);
%SetFlag(2);
%EraseFlag(2);
%LoadAdvScript(1);
@script 1
%CP_Start();
%FadeOUT(0,2,0,0);
%FadeIN(2);
%SetBackGround(3,2);
%SetMessage("場面が変わった。/s/s空白の後。");
%MoveAll(1);
%StopBGM(1);
%SkipScript(1);
%SetFlag(3);
%CallScript(2);
%LoadAdvScript(0);
@script 2
%CP_Start();
%SetMessage("呼ばれた場面。");
%MoveAll(1);
%CP_End();
@script 3
// Reached when CP_End finds no caller to return to.
%LoadAdvScript(0);
)";

// Moves the value to out, or returns false and leaves out as it was.
template <class T>
bool Take(std::optional<T> made, T& out, const char* what, std::string* error) {
  if (!made) {
    // The general text is used only when the string is still empty, so a more exact message from
    // the kit is kept. A null error is allowed.
    if (error && error->empty()) *error = std::string("cannot make ") + what;
    return false;
  }
  out = std::move(*made);
  return true;
}

// With rows set, brightness climbs from 0 in the top row to the full colour in the bottom one;
// otherwise the colour is even.
odnkit::RgbaImage Screen(uint8_t r, uint8_t g, uint8_t b, bool rows) {
  odnkit::RgbaImage image{800, 600, std::vector<uint8_t>(800 * 600 * 4)};
  for (uint32_t y = 0; y < 600; ++y)
    for (uint32_t x = 0; x < 800; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * 800 + x) * 4];
      // Dividing by 599, the last row's number, is what makes that row reach exactly 255. Row 300
      // gets 127, which turns a red of 40 into 19.
      const uint8_t shade = rows ? uint8_t(y * 255 / 599) : 255;
      p[0] = uint8_t(r * shade / 255);
      p[1] = uint8_t(g * shade / 255);
      p[2] = uint8_t(b * shade / 255);
      p[3] = 255;
    }
  return image;
}

odnkit::RgbaImage Sprite(uint32_t w, uint32_t h, uint8_t r) {
  odnkit::RgbaImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * w + x) * 4];
      // An eighth of the width on each side is transparent. At width 200 columns 26 to 174 are
      // opaque and the rest have alpha 0.
      const bool inside = x > w / 8 && x < w - w / 8;
      p[0] = r;
      p[1] = uint8_t(y * 255 / h);
      p[2] = 128;
      p[3] = inside ? 255 : 0;
    }
  return image;
}

bool WritePictures(const fs::path& folder, std::string* error) {
  odnkit::OdnArchiveWriter screens(odnkit::OdnOffsetMode::kRelative);
  odnkit::OdnArchiveWriter masks(odnkit::OdnOffsetMode::kRelative);
  odnkit::OdnArchiveWriter sprites(odnkit::OdnOffsetMode::kAbsolute);
  odnkit::OdnArchiveWriter parts(odnkit::OdnOffsetMode::kAbsolute);
  const odnkit::RgbaImage backgrounds[] = {Screen(0, 0, 0, false), Screen(40, 80, 160, true), Screen(200, 120, 60, true),
                                           Screen(20, 140, 60, false), Screen(160, 40, 120, true)};
  std::vector<uint8_t> entry;
  for (const odnkit::RgbaImage& image : backgrounds) {
    if (!Take(odnkit::EncodeOdnPicture(image, odnkit::OdnPictureKind::kScreen), entry, "a picture", error)) return false;
    screens.AddEntry(std::move(entry));
  }
  // Mask 0 is the gradient from black to white and mask 1 is plain white.
  for (bool rows : {true, false}) {
    if (!Take(odnkit::EncodeOdnPicture(Screen(255, 255, 255, rows), odnkit::OdnPictureKind::kMask), entry, "a mask",
              error))
      return false;
    masks.AddEntry(std::move(entry));
  }
  for (uint8_t r : {60, 120, 180}) {
    if (!Take(odnkit::EncodeOdnPicture(Sprite(200, 400, r), odnkit::OdnPictureKind::kSprite), entry, "a sprite", error))
      return false;
    // The sprite goes into two archives: it is copied into the first and moved into the second. In
    // the other order the first would receive a moved-from buffer.
    sprites.AddEntry(entry);
    parts.AddEntry(std::move(entry));
  }
  // Nothing is written until all the pictures are encoded. A write that fails stops the rest, but
  // files already written stay.
  return screens.WriteFile(folder / "Data00.odn", error) && masks.WriteFile(folder / "Data07.odn", error) &&
         sprites.WriteFile(folder / "data01.odn", error) && parts.WriteFile(folder / "data08.odn", error);
}

bool WriteSounds(const fs::path& folder, std::string* error) {
  const odnkit::Tone low[] = {{220.0, 0.3}, {330.0, 0.1}};
  const odnkit::Tone high[] = {{880.0, 0.3}};
  odnkit::SoundPackWriter music, effects, voices;
  // The effects pack gets entry 0 here, and the loop below adds ten more as entries 1 to 10, which
  // is what makes 7 and 9 exist.
  const bool made = music.AddSound(odnkit::SynthesiseTones(low, 44100 * 3, 2), {}, error) &&
                    music.AddSound(odnkit::SynthesiseTones(high, 44100 * 2, 2), {}, error) &&
                    effects.AddSound(odnkit::SynthesiseTones(high, 4410, 1), {}, error) &&
                    voices.AddSound(odnkit::SynthesiseTones(low, 22050, 1), {}, error);
  if (!made) return false;
  fs::create_directories(folder / "snd");
  // The interface sounds of data04.odn are entries 7 and 9 (hover and click).
  for (int i = 0; i < 10; ++i)
    if (!effects.AddSound(odnkit::SynthesiseTones(high, 2205, 1), {}, error)) return false;
  return music.WriteFile(folder / "data05.odn", error) && effects.WriteFile(folder / "data04.odn", error) &&
         voices.WriteFile(folder / "snd" / "data00.odn", error);
}

// When there are no bytes the file is not touched. The caller's builder has already run by then,
// so its own message, if it left one, is the one kept.
bool WriteFile(const fs::path& path, std::optional<std::vector<uint8_t>> bytes, const char* what, std::string* error) {
  std::vector<uint8_t> data;
  return Take(std::move(bytes), data, what, error) && odnkit::WriteFileBytes(path, data, error);
}

}  // namespace

// Both return string literals, which live as long as the program and must not be freed.
const char* SoakSystemScripts() { return kSystemScripts; }
const char* SoakScenarioScripts() { return kScenarioScripts; }

// Pass an empty error string: text left from an earlier failure would keep Take from adding its
// own.
bool WriteSoakGame(const fs::path& folder, std::string* error) {
  fs::create_directories(folder);
  odnkit::SystemIniContent ini;
  ini.string1 = "Pim0738";
  ini.title = "Pim0738";
  const std::vector<std::string> characters = {"haruka", "mio"};
  return odnkit::WriteSystemIni(folder / "System.ini", ini, error) &&
         WriteFile(folder / "data02.odn", odnkit::CompileScriptBank(kSystemScripts, error), "the system scripts",
                   error) &&
         WriteFile(folder / "data03.odn", odnkit::CompileScriptBank(kScenarioScripts, error), "the scenario scripts",
                   error) &&
         WriteFile(folder / "data01.lst", odnkit::BuildNameList(characters, error), "a name list", error) &&
         WriteFile(folder / "data05.lst", odnkit::BuildNameList(characters, error), "a name list", error) &&
         WritePictures(folder, error) && WriteSounds(folder, error);
}

}  // namespace soak
