/*
 * Builds the settings screen from a screen script, turns pointer moves and clicks into setting
 * changes, and puts the earlier mode back on leaving. LoadOptionScreen turns script statements
 * into option records: a rectangle, two sheet positions, kind flags and a value. The move and
 * click handlers search these records by number, with ClickPart carrying out what the flags say,
 * and the compositor draws from the same records. gOptionDragLock and gOptionDragRecord carry a
 * drag from one move to the next. gSettingsReturn must be filled before loading, since
 * SetOptionState reads it and Leave restores from it.
 */
#include "engine/screens/settings_screen.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/blit.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/window_movie.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/window_color.h"
#include "engine/script/keyboard.h"
#include "engine/script/movie_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/sound_commands.h"
#include "engine/state/shell_state.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Kinds of the numbered parts (the flags of a record).
enum : uint32_t {
  kButton = 0x1,
  // One step of a volume bar, with its level in the record's value. The compositor lights the
  // steps up to the current level, so at level 6 the steps with values up to 6 show.
  kStep = 0x2,
  // Works without kButton: the script's shadow record carries this bit alone, so hovering and
  // clicking test for it separately.
  kShadow = 0x4,
  // Set in the two highlight records, where it tells the compositor to draw them.
  kHovered = 0x8,
  kMusic = 0x10000,
  kSe = 0x20000,
  kVoice = 0x100000,
  // A second kind of voice part. Its steps preview with another sound kind and, while hovered,
  // neither mark themselves nor claim the drag.
  kVoiceEx = 0x800000,
  kEffects = 0x1000000,
  kMovieMenu = 0x2000000,
  kWindowed = 0x4000000,
  kFull = 0x8000000,
  kTitle = 0x10000000,
  kQuit = 0x20000000,
  kReturn = 0x40000000,
  kReset = 0x80000000,
};
// These bits belong to the records of gOptionFullParts. In gOptionParts the same two bits mean
// text speeds 0 and 1, so the tables must not be tested with each other's names.
constexpr uint32_t kWideButton = 0x10, kNormalButton = 0x20;

constexpr int kLastClickedPart = 199;
// The script may fill records 0 to 239 by number; the records above are written through their
// named indexes.
constexpr int kLastNumberedPart = 239;
constexpr int kSavedModeWindowMovie = GameModeMovie;
constexpr int kSavedModeTempMovie = GameModeTempMovie;

// The record keeps its flags signed, and kReset is the top bit, so the masks are tested on the
// unsigned value.
uint32_t Flags(const OptionPart& p) { return uint32_t(p.flags); }
// Zero flags mark an empty record, which is how a cleared table shows and takes nothing.
bool Defined(const OptionPart& p) { return p.flags != 0; }
bool On(const OptionPart& p, int x, int y) { return Hit(x, y, p.x, p.y, p.w, p.h); }
// The volume steps of the voice panel take the point up to x + w - 1.
bool OnStep(const OptionPart& p, int x, int y) { return Hit(x, y, p.x, p.y, int64_t(p.w) - 1, p.h); }
// A slider takes the point anywhere its knob can go.
bool OnSlider(const OptionPart& p, int x, int y) { return Hit(x, y, p.x, p.y, int64_t(p.w) + 255, p.h); }

bool LeftHeld() { return (platform::GetAsyncKeyState(platform::kVkLButton) & 0x8000) != 0; }
bool WideOffered() { return !IsDesktopStandardAspect(); }
bool MusicPlays() { return gBgmBuffer != nullptr; }
bool ValidCharacter(int32_t ch) { return ch >= 0 && ch <= kLastVoiceCharacter; }
// Entries 1 and 2 of the sound tables are music and effects, and the voices follow from 3:
// character 4 is entry 7. The caller checks the character first, as there is no range check here.
SharedUint8& VoiceOn(int32_t ch) { return gSoundOn[size_t(3 + ch)]; }
SharedInt32& VoiceLevel(int32_t ch) { return gSoundLevel[size_t(3 + ch)]; }
// The character whose voice the message behind the screen speaks.
int32_t ShownVoiceCharacter() {
  // An index outside the backlog gives -1, which equals no valid character, so the callers then
  // leave the voice channel's volume alone.
  const int32_t i = gSettingsReturn.backlogIndex;
  if (i < 0 || i >= int32_t(gBacklog.size())) return -1;
  return gBacklog[size_t(i)].voiceCharacter;
}

OptionPart& Highlight() { return gOptionParts[kOptionHighlight]; }
OptionPart& FullHighlight() { return gOptionFullParts[kOptionHighlight]; }

// The render thread draws each highlight from all its fields at once: they change under the lock, so
// that no frame shows one part's place with another's look.
void HideHighlights() {
  // A value of -1 matches no pop-up, whereas 0 would name the pop-up of part 0.
  Lock lock(gEngineLock);
  Highlight().flags = 0;
  Highlight().value = -1;
  FullHighlight().flags = 0;
  FullHighlight().value = -1;
}

// The compositor draws a highlight from source A, so the caller passes the hover look here,
// usually the part's source B. The index goes into the value and picks the pop-up; -1 shows none.
void ShowHighlightOf(OptionPart& highlight, const OptionPart& p, int32_t sx, int32_t sy, int32_t index) {
  Lock lock(gEngineLock);
  highlight = OptionPart{p.x, p.y, p.w, p.h, sx, sy, 0, 0, int32_t(kHovered), index};
}

// The part hovered (whose pop-up shows); `hide` takes the highlight itself away.
void MarkHovered(int32_t index, bool hide = false) {
  Lock lock(gEngineLock);
  Highlight().value = index;
  if (hide) Highlight().flags = 0;
}

// ---- loading ---------------------------------------------------------------------------------------

using Args = std::array<int32_t, kScreenArgumentCount>;

// Record numbers and character numbers come from the screen script: outside their tables they name
// nothing, so such a statement is passed over.
bool PartNumber(int32_t n) { return n >= 0 && n <= kLastNumberedPart; }

// Common argument order of the numbered parts: 0 to 3 the rectangle, 4 and 5 source B, and 6 and 7
// source A where the statement has one. The whole record is replaced, so a later statement with
// the same number wins, and zero flags leave the record empty.
void SetPart(int32_t n, const Args& a, bool withSourceA, uint32_t flags, int32_t value) {
  if (!PartNumber(n)) return;
  OptionPart& p = gOptionParts[size_t(n)];
  p = OptionPart{a[0], a[1], a[2], a[3], 0, 0, a[4], a[5], int32_t(flags), value};
  if (withSourceA) {
    p.sourceAX = a[6];
    p.sourceAY = a[7];
  }
}

// The first sheet is only a step towards the background: it is blended over the page still in the
// frame buffer, the result is kept as gOptionBackground, and the second sheet then takes its place
// as the parts sheet.
void SetOptionState(const Args& a) {
  const int w = gFrameWidth, h = gFrameHeight;
  LoadSpriteImage(a[0], gScreenPartsImage, gScreenPartsMask, w, h);
  {
    Lock lock(gEngineLock);
    // Coming from this movie mode, the page is taken from gBackgroundImage instead of from what
    // the frame buffer holds.
    if (gSettingsReturn.gameMode == kSavedModeTempMovie) {
      const size_t bytes = std::min(gBackgroundImage.size(), gFrameBuffer.size());
      std::copy_n(gBackgroundImage.begin(), bytes, gFrameBuffer.begin());
    }
    BlendRectMasked(ScreenView(gFrameBuffer), 0, 0, w, h, ScreenView(std::as_const(gScreenPartsImage)),
                    ScreenView(std::as_const(gScreenPartsMask)), 0, 0, 255);
    const size_t bytes = std::min(ScreenBytes(), std::min(gFrameBuffer.size(), gOptionBackground.size()));
    std::copy_n(gFrameBuffer.begin(), bytes, gOptionBackground.begin());
  }
  // This load must come after the blend, because both sheets use the same image and mask buffers.
  LoadSpriteImage(a[1], gScreenPartsImage, gScreenPartsMask, w, h);
}

// Looks the name up in the tables first and then in the chain of single names; an unknown name
// does nothing. The part number sits at a different place for each family: argument 9 for choices,
// 8 for toggles, 6 for commands.
void RunOptionStatement(std::string_view name, const Args& a) {
  struct Choice {
    std::string_view name;
    std::array<uint32_t, 4> flags;  // by the choice number
  };
  static constexpr Choice kChoices[] = {
      {"SetFontRank", {0x11, 0x21, 0x41, 0x81}},
      {"SetFontFlag", {0x101, 0x201, 0, 0}},
      {"SetSkipFlag", {0x401, 0x801, 0, 0}},
      {"SetAutoRank", {0x1001, 0x2001, 0x4001, 0}},
  };
  for (const Choice& c : kChoices) {
    if (name != c.name) continue;
    const int32_t choice = a[8];
    // A choice outside the table gets zero flags, so the record is emptied rather than bound to a
    // wrong setting. SetFontRank with choice 2 gives 0x41, which is speed 2 and a button.
    const uint32_t flags = choice >= 0 && choice < 4 ? c.flags[size_t(choice)] : 0;
    SetPart(a[9], a, true, flags, 0);
    return;
  }
  struct Toggle {
    std::string_view name;
    uint32_t flags;
  };
  static constexpr Toggle kToggles[] = {
      {"SetFontShadow", kShadow}, {"SetAutoWait", 0x8001},       {"SetEffectFlag", kEffects | kButton},
      {"SetMovieMenu", kMovieMenu | kButton}, {"SetScreenMode", kWindowed | kButton},
      {"SetFullMode", kFull | kButton},
  };
  for (const Toggle& t : kToggles) {
    if (name != t.name) continue;
    SetPart(a[8], a, true, t.flags, 0);
    return;
  }
  static constexpr Toggle kCommands[] = {
      {"SetTitleBack", kTitle | kButton}, {"SetGameExit", kQuit | kButton},
      {"SetReturn", kReturn | kButton},   {"SetReset", kReset | kButton},
  };
  for (const Toggle& t : kCommands) {
    if (name != t.name) continue;
    SetPart(a[6], a, false, t.flags, 0);
    return;
  }
  if (name == "SetOptionState") {
    SetOptionState(a);
  } else if (name == "SetBGMVolume") {
    SetPart(a[7], a, false, kMusic | kStep, a[6]);
  } else if (name == "SetBGMMute") {
    SetPart(a[8], a, true, kMusic | kButton, 0);
  } else if (name == "SetSEVolume") {
    SetPart(a[7], a, false, kSe | kStep, a[6]);
    gOptionSePreview = a[8];
  } else if (name == "SetSEMute") {
    SetPart(a[8], a, true, kSe | kButton, 0);
  } else if (name == "SetCVVolume" || name == "SetCVVolumeEx") {
    const int32_t ch = a[7];
    // The part number is checked here as well as in SetPart, because the record is indexed
    // directly two lines further on.
    if (!ValidCharacter(ch) || !PartNumber(a[8])) return;
    SetPart(a[8], a, false, (name == "SetCVVolume" ? kVoice : kVoiceEx) | kStep, a[6]);
    // A step is drawn from source B, so its free source A field carries the character. The hover,
    // click and drawing code read it back from there.
    gOptionParts[size_t(a[8])].sourceAX = ch;
    gOptionVoicePreview[size_t(ch)] = a[9];
  } else if (name == "SetCVMute" || name == "SetCVMuteEx") {
    const int32_t ch = a[8];
    if (!ValidCharacter(ch)) return;
    // Unlike a voice step, a mute button needs source A for its look, so its character is kept in
    // the value.
    SetPart(a[9], a, true, (name == "SetCVMute" ? kVoice : kVoiceEx) | kButton, ch);
  } else if (name == "SetFullModeEx") {
    if (WideOffered()) SetPart(a[8], a, true, kFull | kButton, 1);
  } else if (name == "SetHelp" || name == "SetDefaultButton") {
    gOptionParts[name == "SetHelp" ? kOptionHelp : kOptionDefault] =
        OptionPart{a[0], a[1], a[2], a[3], 0, 0, a[4], a[5], int32_t(kButton), 0};
  } else if (name == "SetWindowSample") {
    gOptionParts[kOptionWindowSample] = OptionPart{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, int32_t(kButton), 0};
    // The colour is painted into the parts sheet, so a SetOptionState that ran after this
    // statement would load over it.
    FillWindowColor();
  } else if (name.substr(0, 15) == "SetWindowColor_" && name.size() == 16) {
    // The sixteenth letter picks the slider: SetWindowColor_B gives 2. A letter not found turns
    // into -1 and is refused on the next line.
    const int k = std::string_view("RGBA").find(name[15]);
    if (k < 0 || k > 3) return;
    gOptionParts[size_t(kOptionColourSliders + k)] =
        OptionPart{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, int32_t(kButton), gSavedWindowColor[size_t(k)]};
  } else if (name == "SetCvSystem_Parts") {
    gOptionParts[kOptionVoiceParts] = OptionPart{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], int32_t(kButton),
                                                 std::clamp(a[8], 0, kLastVoiceCharacter)};
  } else if (name == "SetCvSystem_Base" || name == "SetCvSystem_Roll") {
    // These records keep zero flags and so count as undefined; they are read by name while the
    // panel record is defined. Roll holds hover looks: its source A is for the base tile, its x
    // and y for the single character buttons.
    gOptionParts[name == "SetCvSystem_Base" ? kOptionVoiceBase : kOptionVoiceRoll] =
        OptionPart{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], 0, 0};
  } else if (name == "SetCvSelect") {
    const int32_t ch = a[6];
    if (!ValidCharacter(ch)) return;
    gOptionVoiceSelect[size_t(ch)] = OptionPart{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, int32_t(kButton), 0};
    gOptionVoicePreview[size_t(ch)] = a[7];
  } else if (name == "SetCvSelectAll") {
    // The arguments are ordered differently from SetCvSelect: here 4 and 5 are the button's own
    // hover look and 6 and 7 its lit look.
    gOptionVoiceSelect[kOptionVoiceAll] = OptionPart{a[0], a[1], a[2], a[3], a[6], a[7], a[4], a[5], int32_t(kButton), 0};
    gOptionVoicePreview[kOptionVoiceAll] = a[8];
  } else if (name == "SetCvSystem_Volume") {
    const int32_t k = a[7];
    if (k < 0 || k >= int32_t(gOptionVoiceSteps.size())) return;
    gOptionVoiceSteps[size_t(k)] = OptionPart{a[0], a[1], a[2], a[3], 0, 0, a[4], a[5], int32_t(kStep), a[6]};
  } else if (name == "SetFullOptionW" || name == "SetFullOptionF") {
    const bool wide = name == "SetFullOptionW";
    gOptionFullParts[wide ? 0 : 1] = OptionPart{a[0], a[1], a[2], a[3], a[6], a[7], a[4], a[5],
                                                int32_t(wide ? kWideButton | kButton : kNormalButton | kButton), 0};
  } else if (name == "SetPopUp" || name == "SetSubPopUp") {
    const int32_t n = a[0];
    if (n < 0 || n >= 256) return;
    auto& table = name == "SetPopUp" ? gOptionPopUps : gOptionSubPopUps;
    // The number is that of the hovered part, so hovering part 12 shows entry 12 of the table.
    table[size_t(n)] = OptionPart{a[1], a[2], a[3], a[4], a[5], a[6], 0, 0, int32_t(kButton), 0};
  }
}

// ---- display mode ---------------------------------------------------------------------------------

void GoWindowed() {
  if (!gFullScreen) return;
  LeaveFullScreen(GetMainWindow(), false);
}

void GoFullScreen() {
  if (gFullScreen) return;
  // The flag also guards against a second entry, since the function returns at once when it is
  // set.
  gFullScreen = 1;
  Lock lock(gEngineLock);
  // The desktop state is recorded before the mode changes; afterwards it would describe the new
  // mode.
  SaveDesktopState();
  if (gOptWideFullScreen && WideOffered())
    SetDisplayMode(GetMainWindow(), false, true, 1280.0f, 720.0f);
  else
    SetDisplayMode(GetMainWindow(), false, false, 800.0f, 600.0f);
}

// ---- actions --------------------------------------------------------------------------------------

void ApplyMusicLevel() {
  // When the screen was opened over the window movie the level is only stored; RestartWindowMovie
  // applies it on leaving.
  if (gSettingsReturn.gameMode != kSavedModeWindowMovie && MusicPlays()) SetChannelVolume(0, gSoundLevel[1]);
}

void SetVoiceLevel(int32_t ch, int32_t level, int32_t kind) {
  // An unchanged level returns early, so holding the button and moving within one step does not
  // restart the preview on each move.
  if (VoiceLevel(ch) == level) return;
  VoiceLevel(ch) = level;
  // The entry for all voices passes its level on to each single character as well as keeping it.
  if (ch == kOptionVoiceAll)
    for (int32_t c = 0; c < kOptionVoiceAll; ++c) VoiceLevel(c) = level;
  PlaySoundByKind(kind, gOptionVoicePreview[size_t(ch)]);
}

// The two callers reset different ranges. The Default part passes true and restores every voice,
// the channel volumes and the window colour; the script's reset button passes false and restores
// voices 0 to 3, the movie menu and the recorded display choice.
void Reset(bool toDefault) {
  gOptTextSpeed = 2;
  gOptFontFlag = 1;
  gOptAutoSpeed = 1;
  gOptEffectsOff = 0;
  gOptSkipReadOnly = 0;
  gOptAutoWaitVoice = 1;
  gModeFlag = 1;
  gOptTextShadow = 1;
  gMovieLoopStop = 1;
  gBgmFadeState = gAutoAdvanceFrom = gAutoAdvanceDelay = 0;
  for (int i : {1, 2}) {
    gSoundOn[size_t(i)] = 1;
    gSoundLevel[size_t(i)] = 10;
  }
  const int32_t lastVoice = toDefault ? kLastVoiceCharacter : 3;
  for (int32_t ch = 0; ch <= lastVoice; ++ch) {
    VoiceOn(ch) = 1;
    VoiceLevel(ch) = 10;
  }
  if (toDefault) {
    SetChannelVolume(0, gSoundLevel[1]);
    SetChannelVolume(1, gSoundLevel[2]);
    SetChannelVolume(2, VoiceLevel(0));
    gSavedWindowColor = gDefaultWindowColor;
    // The sliders must follow the saved colour, because Leave copies them back over it and would
    // otherwise bring the old colour back.
    for (int k = 0; k < 4; ++k) gOptionParts[size_t(kOptionColourSliders + k)].value = gDefaultWindowColor[size_t(k)];
    FillWindowColor();
  } else {
    gOptMovieMenu = 0;
    // Recorded for the next start; the display stays as it is.
    gFullScreen = 0;
  }
}

// The settings reach the settings file when the player leaves the screen. A file that cannot be
// written keeps its previous contents whole, and the player is told.
void StoreSettings() {
  // Leave calls this after its locked block has ended, so neither the file write nor the message
  // box holds the lock taken there.
  if (SaveSystemAndFlags()) return;
  const std::string text = platform::Utf8ToSjis("設定を保存できませんでした。\n保存先のフォルダーに書き込めるか、空き容量を確かめてください。");
  const std::string caption = platform::Utf8ToSjis("確認");
  platform::MessageBox(GetMainWindow(), text.c_str(), caption.c_str(), platform::kMbOk);
}

// The window movie stopped when the screen opened over it: the window is blanked, the page shown
// again, and the movie kept by the movie command starts over at the music level.
void RestartWindowMovie() {
  std::fill(gDibBits.begin(), gDibBits.end(), uint8_t(0));
  ClearWindowBlack(GetMainWindow());
  const size_t bytes = std::min(gBackgroundImage.size(), gFrameBuffer.size());
  std::copy_n(gBackgroundImage.begin(), bytes, gFrameBuffer.begin());
  PresentFrameGdi(GetMainWindow());
  CreateWindowMovieGraph();
  // The volume comes before the run, or the first samples would be heard at full level.
  if (LoadWindowMovie(std::string_view(gMoviePath.data()))) {
    // While music is switched off, -1 is passed in place of a level.
    SetWindowMovieVolume(gSoundOn[1] ? gSoundLevel[1].load() : -1);
    RunWindowMovie();
  }
}

// Puts back the mode, layer and script state saved in gSettingsReturn, restarts the sounds or
// movie that belong to that mode, then confirms the colour and stores the settings.
void Leave() {
  {
    Lock lock(gEngineLock);
    gOptionDragRecord = -1;
    gOptionDragLock = 0;
    // The stop comes before the effect, movie and sound lines are started below, so it cannot cut
    // them off.
    StopSoundChannels(15);
    gGameMode = gSettingsReturn.gameMode;
    gActiveLayer = gSettingsReturn.activeLayer;
    gScriptReady = gSettingsReturn.scriptReady;
    // From here the restored mode must be read from gGameMode, as the tests below do, because the
    // saved copy is cleared.
    gSettingsReturn.gameMode = 0;
    gSettingsReturn.scriptReady = 0;
    if (gRandomSe.count != 0) PlaySeSlot0();
    if (gGameMode == kSavedModeWindowMovie && gLayers[LayerMovie].flags != 0) RestartWindowMovie();
    if (gGameMode == kSavedModeTempMovie) ResumeSoundLinesWithSettings();
  }
  // Slider moves become the saved colour here; until then they live in the records. This has to
  // come before StoreSettings.
  for (int k = 0; k < 4; ++k) gSavedWindowColor[size_t(k)] = gOptionParts[size_t(kOptionColourSliders + k)].value;
  StoreSettings();
}

void Toggle(SharedUint8& setting) { setting = setting ? 0 : 1; }

// Acts on the first kind bit that matches, so a record is meant to carry one setting. Buttons and
// steps share the sound bits, and kButton or kStep decides between switching a sound and setting
// its level.
void ClickPart(const OptionPart& p) {
  const uint32_t f = Flags(p);
  if (f & kButton) {
    if (f & kMusic) {
      if (gSoundOn[1]) {
        // Muting leaves gSoundLevel[1] untouched, so switching the music on again returns to the
        // level chosen before.
        gSoundOn[1] = 0;
        SetBgmVolumeRaw(-10000);
      } else {
        gSoundOn[1] = 1;
        if (MusicPlays()) SetChannelVolume(0, gSoundLevel[1]);
      }
    } else if (f & kSe) {
      Toggle(gSoundOn[2]);
    } else if (f & (kVoice | kVoiceEx)) {
      if (ValidCharacter(p.value)) Toggle(VoiceOn(p.value));
    } else if (f & 0xF0) {
      // The bit gives the stored speed: flags 0x41 hold 0x40, so the speed becomes 2, and 0x81
      // falls through to 3.
      gOptTextSpeed = f & 0x10 ? 0 : f & 0x20 ? 1 : f & 0x40 ? 2 : 3;
    } else if (f & 0x300) {
      gOptFontFlag = f & 0x100 ? 0 : 1;
    } else if (f & 0xC00) {
      gOptSkipReadOnly = f & 0x400 ? 0 : 1;
    } else if (f & kShadow) {
      Toggle(gOptTextShadow);
    } else if (f & 0x7000) {
      gOptAutoSpeed = f & 0x1000 ? 0 : f & 0x2000 ? 1 : 2;
    } else if (f & 0x8000) {
      Toggle(gOptAutoWaitVoice);
    } else if (f & kEffects) {
      Toggle(gOptEffectsOff);
    } else if (f & kMovieMenu) {
      Toggle(gOptMovieMenu);
    } else if (f & kWindowed) {
      GoWindowed();
    } else if (f & kFull) {
      GoFullScreen();
    } else if (f & kTitle) {
      HandleMenuCommand(GetMainWindow(), MenuCommandTitle);
    } else if (f & kQuit) {
      HandleMenuCommand(GetMainWindow(), MenuCommandQuit);
    } else if (f & kReturn) {
      Leave();
    } else if (f & kReset) {
      Reset(false);
    }
    return;
  }
  if (f & kStep) {
    if (f & kMusic) {
      if (!gSoundOn[1]) return;
      gSoundLevel[1] = p.value;
      ApplyMusicLevel();
    } else if (f & kSe) {
      if (!gSoundOn[2]) return;
      // Compared before the new level is stored, so clicking the level already set plays no
      // preview.
      if (gSoundLevel[2] != p.value) PlaySoundByKind(SoundKindSeReuse, gOptionSePreview);
      gSoundLevel[2] = p.value;
      // Level 20 gives 0 and each level below it takes off 150, so level 10 gives -1500.
      SetSoundLineVolume(0, (p.value - 20) * 150);
    } else if (f & (kVoice | kVoiceEx)) {
      const int32_t ch = p.sourceAX;
      if (!ValidCharacter(ch)) return;
      const bool ex = (f & kVoiceEx) != 0;
      if (VoiceOn(ch) == 1 && VoiceLevel(ch) != p.value) {
        VoiceLevel(ch) = p.value;
        // The sound kind is a base plus the character: for character 5 it is 12 for a plain step
        // and 267 for the second kind.
        PlaySoundByKind((ex ? 262 : 7) + ch, gOptionVoicePreview[size_t(ch)]);
      }
      // Channel 2 is adjusted only when the clicked character speaks the message behind the
      // screen; other voices just keep their new level.
      if ((VoiceOn(ch) == 1 || ex) && ch == ShownVoiceCharacter()) SetChannelVolume(2, VoiceLevel(ch));
    }
    return;
  }
  if (f & kShadow) Toggle(gOptTextShadow);
}

// The panel record's value is the selected character. The base tile switches that voice and a
// select button changes the selection, both returning true; a step sets the level and lets the
// search go on.
bool PanelClick(int x, int y) {
  OptionPart& panel = gOptionParts[kOptionVoiceParts];
  if (!Defined(panel)) return false;
  const int32_t ch = std::clamp(panel.value.load(), 0, kLastVoiceCharacter);
  if (On(gOptionParts[kOptionVoiceBase], x, y)) {
    Toggle(VoiceOn(ch));
    // Switching the entry for all voices gives every character the same state, even those that
    // differed before.
    if (ch == kOptionVoiceAll)
      for (int32_t c = 0; c < kOptionVoiceAll; ++c) VoiceOn(c) = VoiceOn(ch);
    return true;
  }
  if (VoiceOn(ch))
    for (const OptionPart& step : gOptionVoiceSteps)
      if (Defined(step) && OnStep(step, x, y)) SetVoiceLevel(ch, step.value, SoundKindVoiceByArchive + ch);
  for (int32_t j = 0; j <= kOptionVoiceAll; ++j) {
    const OptionPart& button = gOptionVoiceSelect[size_t(j)];
    if (!Defined(button) || !On(button, x, y)) continue;
    // The last voice is forgotten only when the selection really changes.
    if (j != ch) ForgetLastVoice();
    panel.value = j;
    return true;
  }
  return false;
}

}  // namespace

void SetOptionLayout(int entry) { gOptionLayout = {entry, true}; }

bool HasOptionLayout() { return gOptionLayout.set; }

// Opens whatever entry is recorded and drops the load result, so a caller asks HasOptionLayout
// first.
void OpenOptionScreen() { LoadOptionScreen(gOptionLayout.entry); }

// Switches to the settings mode and clears the records before reading the script. When the entry
// cannot be loaded it returns false, with the mode already changed.
bool LoadOptionScreen(int entry) {
  {
    Lock lock(gEngineLock);
    gGameMode = GameModeSettings;
    gOptionParts = {};
    // The sliders carry the window colour that the compositor draws with: a screen without them
    // keeps the confirmed colour rather than none.
    for (int k = 0; k < 4; ++k) gOptionParts[size_t(kOptionColourSliders + k)].value = gSavedWindowColor[size_t(k)];
    gOptionVoiceSelect = {};
    gOptionPopUps = {};
    // Must follow the clearing of gOptionParts, which holds one of the highlights and would wipe
    // out its -1.
    HideHighlights();
    gOptionDragRecord = -1;
    gOptionDragLock = 0;
  }
  std::vector<uint8_t> bytes;
  size_t start = 0;
  // The script is read between the two locked parts, so the render thread is not held up by the
  // loading.
  if (!LoadScreenScriptEntry(entry, bytes, start)) return false;
  // The screen is already in its mode: the render thread draws the parts once they are all made.
  Lock lock(gEngineLock);
  ForEachScreenStatement(bytes, start, [](const ScreenStatement& s) {
    Args a = s.args;
    // The settings statements carry 16 numbers at most.
    std::fill(a.begin() + 16, a.end(), 0);
    RunOptionStatement(s.Name(), a);
  });
  return true;
}

// Searches the numbered parts, then the voice panel, then the sliders, and hides the highlights
// when nothing is hit. The drag lock names the group that owns a held button: 0 none, 1 music, 2
// effects, 3 plus the character for a voice (8 for character 5), or the slider's record number.
// Other groups' levels then stay put while the pointer crosses them.
void OptionScreenMouseMove(int x, int y) {
  const bool held = LeftHeld();
  // A drag lasts only while the button is held: any move with it up frees every group.
  if (!held) {
    gOptionDragLock = 0;
    gOptionDragRecord = -1;
  }
  // A reference, so what is assigned below lasts until the next move.
  int32_t& lock = gOptionDragLock;
  bool toPanel = false;
  for (int i = 0; i <= kOptionDefault && !toPanel; ++i) {
    const OptionPart& p = gOptionParts[size_t(i)];
    if (!Defined(p) || !On(p, x, y)) {
      const OptionPart& full = gOptionFullParts[size_t(i)];
      // Reached only when the ordinary part of the same number is not under the pointer, so that
      // part has precedence.
      if (Defined(full) && On(full, x, y) && (Flags(full) & (kWideButton | kNormalButton))) {
        // The lock is recursive. Holding it across the nested calls makes both highlights change
        // together for the render thread.
        Lock hold(gEngineLock);
        MarkHovered(-1, true);
        FullHighlight().value = i;
        // The look is withheld when the choice cannot be made, but the value set above still
        // brings up the sub pop-up.
        if (gFullScreen || !WideOffered())
          FullHighlight().flags = 0;
        else
          ShowHighlightOf(FullHighlight(), full, full.sourceBX, full.sourceBY, i);
        return;
      }
      continue;
    }
    const uint32_t f = Flags(p);
    if (f & (kButton | kShadow)) {
      // During a drag a button neither lights up nor ends the drag; the search moves on to the
      // panel and sliders.
      if (lock != 0) {
        toPanel = true;
        break;
      }
      Lock hold(gEngineLock);
      ShowHighlightOf(Highlight(), p, p.sourceBX, p.sourceBY, i);
      FullHighlight().flags = 0;
      return;
    }
    if ((f & kStep) && (f & kMusic)) {
      // The drag may start on any step and continues while the music group owns it. A muted sound
      // cannot be dragged.
      const bool drag = (lock == 0 || lock == 1) && held && gSoundOn[1];
      MarkHovered(i, drag);
      if (drag) {
        gSoundLevel[1] = p.value;
        ApplyMusicLevel();
        lock = 1;
      }
      return;
    }
    if ((f & kStep) && (f & kSe)) {
      const bool drag = (lock == 0 || lock == 2) && held && gSoundOn[2];
      // Moves within one step still set the channel volume, but the preview plays only when the
      // level changes.
      const bool changes = drag && gSoundLevel[2] != p.value;
      MarkHovered(i, changes);
      if (drag) {
        if (changes) {
          gSoundLevel[2] = p.value;
          PlaySoundByKind(SoundKindSeReuse, gOptionSePreview);
        }
        SetChannelVolume(1, gSoundLevel[2]);
        lock = 2;
      }
      return;
    }
    if ((f & kStep) && (f & (kVoice | kVoiceEx))) {
      const int32_t ch = p.sourceAX;
      // Passing over the step instead of returning lets the rest of the search find the group that
      // owns the drag.
      if (!ValidCharacter(ch) || (lock != 0 && lock != 3 + ch)) continue;
      const bool ex = (f & kVoiceEx) != 0;
      if (!ex) MarkHovered(i, held && VoiceOn(ch));
      if (held && VoiceOn(ch)) {
        if ((!ex || VoiceOn(ch) == 1) && VoiceLevel(ch) != p.value) {
          VoiceLevel(ch) = p.value;
          PlaySoundByKind((ex ? 262 : 7) + ch, gOptionVoicePreview[size_t(ch)]);
        }
        if (ch == ShownVoiceCharacter()) SetChannelVolume(2, VoiceLevel(ch));
        if (!ex) lock = 3 + ch;
        return;
      }
      // A second-kind step that is not being dragged lets the search go on to parts with higher
      // numbers at the same point.
      if (!ex) return;
    }
  }
  // The voice panel.
  const OptionPart& panel = gOptionParts[kOptionVoiceParts];
  if (Defined(panel)) {
    const OptionPart& base = gOptionParts[kOptionVoiceBase];
    const OptionPart& roll = gOptionParts[kOptionVoiceRoll];
    if (On(base, x, y)) {
      ShowHighlightOf(Highlight(), base, roll.sourceAX, roll.sourceAY, kOptionVoiceBase);
      lock = 0;
      return;
    }
    const int32_t ch = std::clamp(panel.value.load(), 0, kLastVoiceCharacter);
    for (const OptionPart& step : gOptionVoiceSteps) {
      if (!Defined(step) || !OnStep(step, x, y)) continue;
      // There is no return here, so the select buttons and sliders are still tried. SetVoiceLevel
      // ignores repeats of the same level.
      if ((lock == 0 || lock == 3) && held && VoiceOn(ch)) SetVoiceLevel(ch, step.value, SoundKindVoiceByArchive + ch);
    }
    for (int32_t j = 0; j <= kOptionVoiceAll; ++j) {
      const OptionPart& button = gOptionVoiceSelect[size_t(j)];
      if (!Defined(button) || !On(button, x, y)) continue;
      // The single character buttons share one hover look from the roll record, while the button
      // for all has its own. The -1 keeps pop-ups away.
      if (j < kOptionVoiceAll)
        ShowHighlightOf(Highlight(), button, roll.x, roll.y, -1);
      else
        ShowHighlightOf(Highlight(), button, button.sourceBX, button.sourceBY, -1);
      lock = 0;
      return;
    }
  }
  // The colour sliders.
  for (int k = kOptionColourSliders; k < kOptionColourSliders + 4; ++k) {
    OptionPart& slider = gOptionParts[size_t(k)];
    if (!Defined(slider) || (lock != 0 && lock != k)) continue;
    // Only a click that hit the slider sets gOptionDragRecord, so pressing elsewhere and moving
    // onto it changes nothing. Once dragging, just x counts and the pointer may leave the bar:
    // with the slider at 300, x 340 gives 40 and x 700 gives 255.
    if (held && gOptionDragRecord == k) {
      slider.value = std::clamp<int64_t>(int64_t(x) - slider.x, 0, 255);
      MarkHovered(k);
      FillWindowColor();
      lock = k;
      return;
    }
    if (OnSlider(slider, x, y)) {
      MarkHovered(k);
      return;
    }
  }
  HideHighlights();
}

// Tries the numbered parts, help, default, the voice panel and the sliders in that order. It
// returns true at every exit, so a click on an empty place is taken too.
bool OptionScreenClick(int x, int y) {
  for (int i = 0; i <= kLastClickedPart; ++i) {
    const OptionPart& p = gOptionParts[size_t(i)];
    if (Defined(p) && On(p, x, y)) {
      ClickPart(p);
      return true;
    }
    const OptionPart& full = gOptionFullParts[size_t(i)];
    // This only picks the shape of the full screen; GoFullScreen reads the choice when the display
    // is switched. The loop goes on afterwards.
    if (Defined(full) && On(full, x, y) && !gFullScreen && WideOffered()) {
      if ((Flags(full) & kNormalButton) && gOptWideFullScreen == 1)
        gOptWideFullScreen = 0;
      else if ((Flags(full) & kWideButton) && gOptWideFullScreen == 0)
        gOptWideFullScreen = 1;
    }
  }
  if (On(gOptionParts[kOptionHelp], x, y) && Defined(gOptionParts[kOptionHelp])) {
    // The full-screen display would cover the opened document, so the window leaves that mode and
    // is minimized first.
    if (gFullScreen) {
      GoWindowed();
      platform::ShowWindow(GetMainWindow(), platform::ShowCommand::Minimize);
    }
    platform::ShellOpen("readme.txt");
  }
  // Undefined, the Default part's empty rectangle would lie at the top-left corner.
  if (Defined(gOptionParts[kOptionDefault]) && On(gOptionParts[kOptionDefault], x, y)) Reset(true);
  if (PanelClick(x, y)) return true;
  for (int k = kOptionColourSliders; k < kOptionColourSliders + 4; ++k) {
    OptionPart& slider = gOptionParts[size_t(k)];
    if (!Defined(slider) || !OnSlider(slider, x, y)) continue;
    slider.value = int32_t(std::clamp<int64_t>(int64_t(x) - slider.x, 0, 255));
    // Hands the slider to OptionScreenMouseMove, which follows the pointer while the button stays
    // down.
    gOptionDragRecord = k;
    // The sample and the plate show the new colour at once, whether the click came from the
    // button or from Enter.
    FillWindowColor();
    return true;
  }
  gOptionDragRecord = -1;
  return true;
}

// Leaves through the script's return button by clicking one pixel inside its corner, so it runs
// the same path as a left click. A lower-numbered part covering that point would be clicked
// instead. Without a return button the screen stays open.
bool OptionScreenRightClick(int, int) {
  for (int i = 0; i < kOptionHighlight; ++i) {
    const OptionPart& p = gOptionParts[size_t(i)];
    if ((Flags(p) & kReturn) && (Flags(p) & kButton)) return OptionScreenClick(p.x + 1, p.y + 1);
  }
  return true;
}

// Empties every table of the screen and drops the recorded layout, so SetOptionLayout has to run
// again before OpenOptionScreen.
void ResetSettingsScreen() {
  gOptionParts = {};
  gOptionPopUps = {};
  gOptionVoiceSelect = {};
  gOptionVoiceSteps = {};
  gOptionFullParts = {};
  gOptionSubPopUps = {};
  gOptionLayout = {};
  gOptionSePreview = 0;
  gOptionVoicePreview = {};
  gOptionDragRecord = -1;
  gOptionDragLock = 0;
}
