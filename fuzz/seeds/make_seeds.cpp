// Writes the seed corpus of every fuzz target from valid data: archives, pictures, script banks,
// name lists, System.ini and sound packs made with odnkit, and settings and flag files written by
// the engine itself. Run as `fuzz_seeds DIR` (DIR/<target>/seed-*); the result is committed, small.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/screens/save_file.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/variables.h"
#include "fuzz/soak/soak_game.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/name_list_writer.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/rle_encoder.h"
#include "tools/odnkit/screen_script_writer.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/sound_pack_writer.h"
#include "tools/odnkit/jpeg_movie_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Both are shared by the whole run. main sets gOut once, before the first seed, and Seed only ever
// raises gFailed, so a single bad write is enough to make the exit status 1.
fs::path gOut;
bool gFailed = false;

// A write that fails is reported and remembered, and the run goes on, so one run names each seed
// file that could not be written. A folder that cannot be created throws instead and ends the run.
void Seed(const char* target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gOut / target;
  fs::create_directories(folder);
  std::string error;
  if (!odnkit::WriteFileBytes(folder / ("seed-" + name), bytes, &error)) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
    gFailed = true;
  }
}

// Unlike a failed write in Seed, a value that cannot be made ends the program at once with status
// 1, because the seeds that follow are built from it. The value is moved out of the parameter, so
// a large buffer is not copied.
template <class T>
T Need(std::optional<T> value, const char* what) {
  if (!value) {
    std::fprintf(stderr, "fuzz_seeds: cannot make %s\n", what);
    std::exit(1);
  }
  return std::move(*value);
}

// Joins the parts in the order given. A braced part such as {2, 67} is a Bytes of those two
// values, not 2 copies of 67, because list initialisation prefers the initializer_list
// constructor.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Takes the characters as they stand and adds no terminating NUL; a target that needs one gets an
// explicit {0} part.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
// The literals here are UTF-8 and the targets read Shift-JIS, so anything beyond ASCII has to go
// through this and not through Text.
Bytes Sjis(std::string_view utf8) { return Text(platform::Utf8ToSjis(utf8)); }

// A picture with flat areas (runs) and a gradient (plain pixels), in RGBA.
odnkit::RgbaImage TestPicture(uint32_t width, uint32_t height, uint8_t tint) {
  // The product is taken in size_t, so it cannot wrap at 32 bits before the buffer is sized.
  odnkit::RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
      const bool flat = y < height / 2;
      // Below the middle the red channel steps by 7 and wraps at 256: x = 36 gives 252 and x = 37
      // gives 3, so neighbouring pixels differ and form no run.
      p[0] = flat ? tint : uint8_t(x * 7);
      p[1] = flat ? 40 : uint8_t(y * 11);
      p[2] = uint8_t(tint ^ 0x55);
      // Alpha comes in three vertical bands. At width 40 columns 0 to 12 are transparent, 13 to 25
      // half transparent and 26 to 39 opaque, so even a flat row changes twice.
      p[3] = x < width / 3 ? 0 : (x < 2 * width / 3 ? 128 : 255);
    }
  return image;
}

Bytes Picture(uint32_t w, uint32_t h, uint8_t tint, odnkit::OdnPictureKind kind) {
  return Need(odnkit::EncodeOdnPicture(TestPicture(w, h, tint), kind), "a picture");
}

// Entries keep the order of the list, and that order is their index. The same Bytes may be passed
// twice, and an empty one is still added as an entry.
Bytes Archive(odnkit::OdnOffsetMode mode, std::initializer_list<Bytes> entries) {
  odnkit::OdnArchiveWriter writer(mode);
  for (const Bytes& e : entries) writer.AddEntry(e);
  return Need(writer.Build(), "an archive");
}

void PictureSeeds() {
  using odnkit::OdnOffsetMode;
  using odnkit::OdnPictureKind;
  // The 40 x 30 size is repeated as the pixel count of the RLE seeds below, which reuse these
  // pictures as streams; change the two together.
  const Bytes screen1 = Picture(40, 30, 0x20, OdnPictureKind::kScreen);
  const Bytes screen2 = Picture(40, 30, 0xC0, OdnPictureKind::kScreen);
  const Bytes sprite1 = Picture(40, 30, 0x60, OdnPictureKind::kSprite);
  const Bytes sprite2 = Picture(16, 16, 0x90, OdnPictureKind::kSprite);
  Seed("odn_archive", "screens-relative", Archive(OdnOffsetMode::kRelative, {screen1, screen2, screen1}));
  Seed("odn_archive", "sprites-absolute", Archive(OdnOffsetMode::kAbsolute, {sprite1, sprite2, sprite1}));
  Seed("odn_archive", "one-entry", Archive(OdnOffsetMode::kRelative, {screen2}));
  // The index reader alone: short entries of either origin, an empty one among them.
  Seed("archive_reader", "relative", Archive(OdnOffsetMode::kRelative, {Text("%A(1);$"), {}, Text("%B(2,3);$")}));
  Seed("archive_reader", "absolute", Archive(OdnOffsetMode::kAbsolute, {Text("first"), Text("second"), Text("3")}));

  // The RLE target: options, pixels asked for, the two destinations' sizes, the stream.
  auto rle = [](uint8_t options, uint16_t pixels, const Bytes& stream) {
    // Numbers go low byte first: 1200 pixels is 0x04B0, stored as B0 04.
    Bytes head{options, uint8_t(pixels), uint8_t(pixels >> 8)};
    // A set bit 0x02 leaves the first destination size out of the header, and 0x04 the second.
    // Options 0x06 and 0x07 thus give a header of 3 bytes, and 0x01 one of 7 with both sizes equal
    // to the pixel count.
    if (!(options & 0x02)) head.insert(head.end(), {uint8_t(pixels), uint8_t(pixels >> 8)});
    if (!(options & 0x04)) head.insert(head.end(), {uint8_t(pixels), uint8_t(pixels >> 8)});
    return Concat({head, stream});
  };
  Seed("odn_rle", "screen", rle(0x06, 40 * 30, screen1));
  Seed("odn_rle", "sprite", rle(0x07, 40 * 30, sprite1));
  Seed("odn_rle", "sprite-small-destination", rle(0x01, 16 * 16, sprite2));
  // A long run: one pixel repeated 65,536 times, and a group of plain pixels.
  Seed("odn_rle", "long-run", rle(0x06, 2000, {0x01, 1, 2, 3, 0xFF, 0xFF, 4, 5, 6, 7, 8, 9}));
}

// The script numbers go from 2 to 4, so the text form made in ScriptSeeds holds an empty script 3.
// In a raw literal like this one, a closing parenthesis directly before a double quote ends the
// string, so no quoted text inside may end with a parenthesis.
const char* const kScriptSource = R"(// Seeds of the script readers.
@script 0
%SetFlag(12);
%GetFlag(12);
#
  %LoadScript(2);
#
  %SetTitle("第一話");
%CP_Start();
%SetCount(3,5-3,2);
%SetMessage("こんにちは、/r世界。/w");
@script 1
%CP_Start();
%AddLCount(1,-100000,7);
%CallScript(2);
%CP_End();
@script 2
%ReadScript(2);
%SetSelect("はい","いいえ");
#
%SkipScript(1);
#
%LoadSysScript(0);
@script 4
%SetScriptPos(1);
)";

// The skip interpreter's subset, its stops and the run to EndSkip.
const char* const kSkipSource = R"(// Seeds of the skip interpreter.
@script 0
%SetBackGround(1);
%SetCharactor(1,60,36,0,0,320,560,2,7);
%SetCharactorEx(4,5,300,20,320,560,0,0,2);
%ChangeCharactorEx(8,9,360,24,320,560,0,0,1);
%ShowCharactorChange(0,2,1,3,0,1);
%SetWindow(2,10,0);
%SetNameWindow(1,5);
%SetMessage("こんにちは",255,255,255,0,0);
%AddMessage("。");
%SetFreeParts(0,0,0,64,32,0,0,2);
%SetBGRandam(0,1,0,0,0);
%GetMultiFlag(4,3,10,11);
#
%SetTitle("第一話");
#
%LoadMovieEx(0,0,0,0,"..\op.mpg");
%SetTelopMode(2,200,2);
%SetTelopMessage(255,240,200,250,330,24,32,4,0,"第一章");
%EndTelopMode(0,1);
%EraseTelopMode();
%SetChartMode(60,1);
%MoveAll(1);
%SetFlag(5-3);
%SetOmake(1,5);
%GetFlag(3);
#
%LoadScript(1);
#
%EndSkip();
@script 1
%LoadScript(1);
)";

void ScriptSeeds() {
  const Bytes bank = Need(odnkit::CompileScriptBank(kScriptSource), "a script bank");
  Seed("script_bank", "bank", bank);
  Seed("script_bank", "one-script", Need(odnkit::CompileScriptBank("@script 0\n%CP_Start();\n"), "a script bank"));
  // The statement parser reads descrambled text.
  Bytes text = bank;
  // The bank comes out of the compiler scrambled, and applying the same scrambling again restores
  // the plain text. It is done on a copy, since the seed above needs the scrambled bytes.
  odnkit::ScrambleScriptBank(text);
  Seed("statement", "bank-text", text);
  Seed("statement", "arguments", Sjis("%SetCount(5-3,2);%A(-3,2);%B(5,0-3,1);%C(\"ab\",7);%D(3,\"ab\",7);"));

  // The interpreter target reads scripts 0, 1, ... as Shift-JIS texts between NUL bytes.
  auto scripts = [](const char* source) {
    odnkit::ScriptBankSource parsed;
    std::string error;
    if (!odnkit::AddScriptSource(source, "seed", parsed, &error)) {
      std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
      std::exit(1);
    }
    Bytes out;
    uint32_t next = 0;
    for (const auto& [number, text] : parsed.scripts) {
      // One NUL is written for each step up in number, so a gap becomes an empty script. Scripts
      // 0, 1, 2 and 4 get four NULs, which the target splits into five scripts with number 3
      // empty. This relies on the numbers coming in rising order.
      for (; next < number; ++next) out.push_back(0);
      out.insert(out.end(), text.begin(), text.end());
    }
    // No NUL follows the last script; the target would count one more, empty script after it.
    return out;
  };
  Seed("script_run", "readers", scripts(kScriptSource));
  Seed("script_run", "soak-system", scripts(soak::SoakSystemScripts()));
  Seed("script_run", "soak-scenario", scripts(soak::SoakScenarioScripts()));
  Seed("skip_run", "readers", scripts(kScriptSource));
  Seed("skip_run", "soak-scenario", scripts(soak::SoakScenarioScripts()));
  Seed("skip_run", "skip-subset", scripts(kSkipSource));
}

void NameListSeeds() {
  // The list has an empty name in the middle and two names that differ only in their last letter,
  // so a lookup has to compare whole lines and still count the empty one.
  const std::vector<std::string> names = {"背景01", "chara_a", "", "chara_b", "最後"};
  const Bytes list = Need(odnkit::BuildNameList(names), "a name list");
  // The layout is one option byte, the wanted name, a NUL that ends it, then the list file.
  Seed("name_list", "hit", Concat({{1}, Sjis("chara_b"), {0}, list}));
  Seed("name_list", "first-line", Concat({{0}, Sjis("背景01"), {0}, list}));
  // This list is typed by hand and not built by the kit, to have both CR LF and bare LF line ends
  // and the name b twice.
  Seed("name_list", "crlf", Concat({{1}, Text("b"), {0}, Text("a\r\nb\r\nb\n")}));
}

void SystemIniSeeds() {
  odnkit::SystemIniContent content;
  content.string1 = platform::Utf8ToSjis("ケルナミカ！");
  content.title = content.string1;
  content.names = {platform::Utf8ToSjis("ハルカ"), "Mio", ""};
  Seed("system_ini", "800", Need(odnkit::EncodeSystemIni(content), "a System.ini"));
  // Only the screen and the title change for the second seed; string1 and the names carry over
  // from the first.
  content.screen = 0;
  content.title = "Pim0738";
  Seed("system_ini", "640", Need(odnkit::EncodeSystemIni(content), "a System.ini"));
}

// The settings target's input: four key bytes, which files are missing, the settings file's length,
// the settings file, the flag file.
void SettingsSeeds() {
  platform::InstallHeadless();
  // The process id keeps two runs at the same time from writing into each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("pim-fuzz-seeds-" + std::to_string(::getpid()));
  fs::create_directories(folder / "data");
  // The engine writes its files below the game folder, so this and the data folder must be in
  // place before SaveSystemAndFlags.
  platform::SetGameFolder(folder);
  ResetSystemIni();
  const char key[4] = {'P', 'i', 'm', '0'};
  // These four title bytes are the key the files are written under. The target copies the first
  // four input bytes to the same place, so the heads below must start with the same Pim0 or the
  // files are read under another key.
  std::copy(key, key + 4, gSystemIniTitle.begin());
  SetDefaultSettings();
  SetDefaultFlags();
  // Values other than the defaults are set only after the two default calls, which would otherwise
  // overwrite them.
  gSoundLevel[3] = 17;
  gSoundOn[5] = 0;
  gOptTextSpeed = 3;
  gFullScreen = 1;
  gLayers[LayerQuickSave].image = 1;
  // The marks include both sides of a multiple of eight (7 and 8), and reach up to 524287, so
  // gReadMarks must hold at least 524288 entries.
  for (int i : {0, 7, 8, 1023, 4096, 524287}) gReadMarks[size_t(i)] = 1;
  gOmakeFlags[0][0] = gOmakeFlags[1][1000] = gOmakeFlags[2][1023] = 1;
  if (!SaveSystemAndFlags()) {
    std::fprintf(stderr, "fuzz_seeds: the engine cannot write its settings\n");
    std::exit(1);
  }
  const Bytes settings = Need(odnkit::ReadFileBytes(folder / "data/System.odn"), "the settings file");
  const Bytes flags = Need(odnkit::ReadFileBytes(folder / "data/Flag.odn"), "the flag file");
  // Both files are in memory by now. The engine's game folder still names the removed path, so a
  // later function that has the engine write a file must set a folder of its own.
  fs::remove_all(folder);
  // The 0 says that both files exist; in the target bit 1 leaves out the settings file and bit 2
  // the flag file. The length is a single byte, so the target can only split the two files
  // correctly while the settings file is at most 255 bytes.
  const Bytes head = Concat({Text("Pim0"), {0, uint8_t(settings.size())}});
  Seed("settings_files", "whole", Concat({head, settings, flags}));
  // A flag file cut short reads on with 0xFF; a settings file cut after the full-screen byte reads on too.
  Seed("settings_files", "short-flags", Concat({head, settings, Bytes(flags.begin(), flags.begin() + 300)}));
  // Here 2 means no flag file, and 67 is both the length given and the number of bytes copied, so
  // the two must be changed together.
  Seed("settings_files", "short-settings", Concat({Text("Pim0"), {2, 67}, Bytes(settings.begin(), settings.begin() + 67)}));
  // The key is a, b and two zero bytes; 3 then marks both files as missing and the settings length
  // is 0.
  Seed("settings_files", "no-files", Concat({Text("ab"), {0, 0}, {3, 0}}));
}

void SoundSeeds() {
  const odnkit::Tone tones[] = {{440.0, 0.4}, {1100.0, 0.1}};
  const odnkit::PcmSound mono = odnkit::SynthesiseTones(tones, 2205, 1);
  const odnkit::PcmSound stereo = odnkit::SynthesiseTones(tones, 1500, 2);
  odnkit::VorbisOptions low;
  // This is the bottom of the Vorbis quality scale, which keeps the committed seeds small.
  low.quality = -0.1f;
  odnkit::SoundPackWriter pack;
  // AddSound returns an optional, so Need serves only as the check here and the value is dropped.
  Need(pack.AddSound(mono, low), "a sound");
  Need(pack.AddSound(odnkit::SynthesiseTones(tones, 600, 1), low), "a sound");
  Seed("sound_pack", "two-sounds", Need(pack.Build(), "a sound pack"));
  const odnkit::PcmSound raws[] = {odnkit::SynthesiseTones(tones, 200, 1), odnkit::SynthesiseTones(tones, 100, 1)};
  Seed("sound_pack", "raw-sounds", Need(odnkit::BuildRawSoundArchive(raws), "a raw sound archive"));

  // The decoder target: options (header rule, buffer channels, declared size), the buffer in 256-byte
  // steps, then the stream.
  const Bytes monoStream = Need(odnkit::EncodeOggVorbis(mono, low), "an Ogg stream");
  const Bytes stereoStream = Need(odnkit::EncodeOggVorbis(stereo, low), "an Ogg stream");
  // 18 steps are 4608 bytes, and the two seeds below ask for 24 steps (6144) and 2 steps (512). At
  // two bytes a sample, the 2205 mono samples need 4410 bytes and the 1500 stereo pairs 6000, so
  // only the last buffer is too small for its sound.
  Seed("ogg_decoder", "mono", Concat({{0x04, 18, 0}, monoStream}));
  Seed("ogg_decoder", "stereo-read-on", Concat({{0x07, 24, 0}, stereoStream}));
  Seed("ogg_decoder", "short-buffer", Concat({{0x00, 2, 0}, monoStream}));
}

// The screen-script target's input: an option byte (entry, animation slot), then data06.odn as the
// kit writes it, descrambled: the sample's entries, and each of them alone.
void ScreenScriptSeeds() {
  const Bytes source = Need(odnkit::ReadFileBytes(PIM_SAMPLE_SCREENS), "the sample's screen scripts");
  odnkit::ScreenScriptSource entries;
  std::string error;
  if (!odnkit::AddScreenScriptSource(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()),
                                     "menus.txt", entries, &error)) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
    std::exit(1);
  }
  // As with the script bank, the kit returns the file scrambled and a second pass of the same
  // scrambling makes it plain.
  auto plain = [](std::span<const std::string> texts) {
    Bytes file = Need(odnkit::BuildScreenScripts(texts), "screen scripts");
    odnkit::ScrambleScreenScripts(file);
    return file;
  };
  // Sized by the highest number plus one, so that each text lands at its own index and unused
  // numbers stay as empty entries: numbers 0 and 3 would give four texts. The sample must hold at
  // least one entry, since rbegin of an empty map cannot be read.
  std::vector<std::string> all(entries.entries.rbegin()->first + 1);
  for (const auto& [number, text] : entries.entries) all[number] = text;
  Seed("screen_script", "sample", Concat({{0x1A}, plain(all)}));
  // Built alone, a text becomes entry 0 whatever its number in the sample, so the number survives
  // only in the seed's name.
  for (const auto& [number, text] : entries.entries)
    Seed("screen_script", "entry-" + std::to_string(number), Concat({{0x00}, plain(std::vector<std::string>{text})}));
  // The inner %IfCounter block has its own %else and %endif ahead of the outer ones, so a reader
  // that skips the outer branch has to count nesting to find the right %else. The last block is
  // empty.
  const std::string blocks =
      "%IfFlag(1,1);%SetMenu(1,2,3,4,5,6,7,0);%IfCounter(2,3,3);%SetObject(1,2,3,4,5,6,1);%else;"
      "%LineSpriteEx(0,0,30,90,1,2,3);%endif;%else;%SetLoadMenu(1,2,3,4);%endif;%IfOmake(0,5,0);%endif;";
  Seed("screen_script", "if-blocks", Concat({{0x20}, plain(std::vector<std::string>{blocks})}));
}

void TextSeeds() {
  // Options, a glyph code with its box width, the ascent, then the text.
  auto text = [](uint8_t options, uint16_t code, uint8_t width, std::string_view utf8) {
    // The glyph code is stored low byte first and is already a Shift-JIS number, so only the text
    // is converted. The ascent is 0 in each of these seeds.
    return Concat({{options, uint8_t(code), uint8_t(code >> 8), width, 0}, Sjis(utf8)});
  };
  Seed("text_raster", "page-codes", text(0x02, 0x82A0, 20, "/rあいう/s/sえ/wお/r/rか。　き"));
  Seed("text_raster", "hanging", text(0x06, 0x8141, 4, "あいうえおかきくけこさしすせそたちつてとなにぬねの、」「）「』"));
  Seed("text_raster", "narrow-640", text(0x03, 0x8179, 250, "【２６】：「ｆｉｊ」Ｉ“ア！”―・１"));
  Seed("text_raster", "one-byte", text(0x14, 0x0041, 8, "ABC/r/wxyz"));
}

void JpegMovieSeeds() {
  // Frames of the fuzz target's small screen, 32 x 16.
  auto frame = [](uint8_t tint) {
    // Parentheses matter here: this is 2048 bytes that all hold the tint, alpha included, where
    // braces would give a list of two bytes.
    const odnkit::RgbaImage image{32, 16, Bytes(32 * 16 * 4, tint)};
    return Need(odnkit::EncodeJpegFrame(image, 60), "a JPEG frame");
  };
  const Bytes a = frame(40), b = frame(200);
  const std::vector<odnkit::JpegMovieClipStreams> twoClips = {{a, b, a}, {b}};
  const Bytes movie = Need(odnkit::BuildJpegMovie(twoClips), "a JPEG movie");
  // The first byte chooses the clip.
  Seed("jpeg_movie", "two-clips", Concat({{0}, movie}));
  Seed("jpeg_movie", "second-clip", Concat({{1}, movie}));
  // The cut frame sits between two whole ones, so a reader that gets past the damage still has a
  // frame to decode. The seed depends on BuildJpegMovie accepting a frame that is not a complete
  // JPEG.
  const std::vector<odnkit::JpegMovieClipStreams> damaged = {{a, Bytes(a.begin(), a.begin() + long(a.size() / 2)), b}};
  Seed("jpeg_movie", "frame-cut-short", Concat({{0}, Need(odnkit::BuildJpegMovie(damaged), "a JPEG movie")}));
}

// Saves written by the engine's own writer: a plain one with a few fields set, a slot one, and one
// the reader refuses (one byte short).
void SaveSeeds() {
  // EncodeSaveGame takes no field values, so what a save should hold is set in the engine's
  // globals first.
  gFlags[2] = 1;
  gCounters[9] = 40;
  gScriptIndex = 1;
  gStatementCount = 12;
  gCurrentBackground = 3;
  // Six bytes are the five letters and the terminating NUL.
  std::memcpy(gSceneTitle.data(), "title", 6);
  const Bytes plain = EncodeSaveGame(SaveVariant::Plain);
  Seed("save_file", "plain", Concat({{0}, plain}));
  Seed("save_file", "slot", Concat({{1}, EncodeSaveGame(SaveVariant::Slot, false)}));
  Seed("save_file", "short-fitted", Concat({{2}, Bytes(plain.begin(), plain.end() - 1)}));
}

}  // namespace

// Exits with 2 for wrong usage, 1 when a seed could not be made or written, and 0 when all were
// written. SettingsSeeds and SaveSeeds both change engine globals that are not reset between them,
// so swapping them could change the bytes of their seeds.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  gOut = fs::absolute(argv[1]);
  PictureSeeds();
  ScriptSeeds();
  NameListSeeds();
  SystemIniSeeds();
  SettingsSeeds();
  SoundSeeds();
  TextSeeds();
  ScreenScriptSeeds();
  JpegMovieSeeds();
  SaveSeeds();
  return gFailed ? 1 : 0;
}
