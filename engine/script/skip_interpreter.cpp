#include "engine/script/skip_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include "engine/core/char_slots.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/media/ogg_decoder.h"
#include "engine/media/window_movie.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_file.h"
#include "engine/script/background_commands.h"
#include "engine/script/character_commands.h"
#include "engine/script/choice_commands.h"
#include "engine/script/game_reset.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/movie_commands.h"
#include "engine/script/parts_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/skip_commands.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/telop_commands.h"
#include "engine/script/tick_budget.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/costly_steps.h"
#include "platform/window.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kGoOn = SkipStepGoOn;
constexpr int kGoOnShown = SkipStepGoOnShown;
constexpr int kStop = SkipStepStop;

// ---- pictures and layers ---------------------------------------------------------------------------

size_t PictureBytes() { return size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)) * 3; }

void LoadPicture(PixelBuffer& into, int32_t picture) { LoadScreenImage(std::span<uint8_t>(into), 0, picture); }

void ShowAtOnce(LayerState& layer) {
  layer.alpha = 255;
  layer.flags = LayerEffectShown;
}

void Hide(LayerState& layer) { layer.alpha = layer.image = layer.flags = 0; }

// Inside the fast-forward loop a background is decoded only once a statement that may use the picture
// comes, or the loop stops: a run of background changes (a script that sets them in a loop) then
// decodes the last one alone instead of one picture per statement.
struct PendingBackground {
  bool deferring = false;
  std::optional<int32_t> picture;
};
PendingBackground gPendingBackground;

void DecodePendingBackground() {
  if (!gPendingBackground.picture) return;
  const int32_t picture = *gPendingBackground.picture;
  gPendingBackground.picture.reset();
  LoadPicture(gBackgroundImage, picture);
}

void ShowBackground(int32_t picture) {
  if (gPendingBackground.deferring)
    gPendingBackground.picture = picture;
  else
    LoadPicture(gBackgroundImage, picture);
  gCurrentBackground = picture;
  ShowAtOnce(gLayers[LayerBackground]);
}

}  // namespace

// ---- backgrounds and screen ------------------------------------------------------------------------

int SkipSetBackGround(const ScriptCommand& c) {
  ShowBackground(c.n[0]);
  return kGoOnShown;
}

int SkipEraseBackGround(const ScriptCommand&) {
  gCurrentBackground = 0;
  gLayers[LayerBackground].flags = 0;
  return kGoOn;
}

int SkipSetBGRandam(const ScriptCommand& c) {
  if (const std::optional<int32_t> pick = PickRandomBackground(c.n[0], c.n[1], c.n[2], c.n[3])) ShowBackground(*pick);
  return kGoOnShown;
}

int SkipStopScreen(const ScriptCommand&) {
  LayerState& show = gLayers[LayerSlideshow];
  show.flags = 0;
  gLayers[LayerObjectAnime].flags = 0;
  gScreenLayerOn = 0;
  // A picture whose interval has not run out is the one the player would still see.
  const int64_t end = int64_t(show.value5) + int64_t(show.value4);
  const size_t bytes = PictureBytes();
  if (int64_t(int32_t(platform::TimeMs())) < end && gTransitionImage.size() >= bytes &&
      gBackgroundImage.size() >= bytes)
    std::copy_n(gTransitionImage.begin(), bytes, gBackgroundImage.begin());
  return kGoOn;
}

int SkipFadeOUT(const ScriptCommand& c) {
  const int32_t picture = c.n[0], sprite = c.n[3];
  // As the main command loads it: a sprite sheet when the fourth argument names one.
  if (sprite == 0)
    LoadPicture(gTransitionImage, picture);
  else
    LoadSpriteImage(picture, gTransitionImage, gTransitionMask, GetScreenWidth(), GetScreenHeight());
  gFadeKind = LayerEffectShown;
  gFadeAlpha = 255;
  gLayers[LayerFade].image = sprite;
  return kGoOnShown;
}

int SkipFadeIN(const ScriptCommand&) {
  gFadeKind = 0;
  gFadeAlpha = 0;
  gLayers[LayerFade].image = 0;
  return kGoOnShown;
}

int SkipEffectFadeOut(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  std::fill(gTransitionMask.begin(), gTransitionMask.begin() + std::min(PictureBytes(), gTransitionMask.size()),
            uint8_t(0));
  LoadPicture(gTransitionImage, c.n[0]);
  gFadeKind = LayerEffectShown;
  gFadeAlpha = 255;
  // The fade's image names a sprite cover; the rule fade's cover is the plain picture, as the main
  // command leaves it when it finishes at once.
  gLayers[LayerFade].image = 0;
  return kGoOnShown;
}

int SkipEffectFadeIn(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gFadeMask.flags = 0;
  gFadeKind = 0;
  gFadeAlpha = 0;
  gLayers[LayerFade].image = 0;
  return kGoOnShown;
}

// ---- characters ------------------------------------------------------------------------------------

namespace {

// Slots outside the tables do nothing: layer 3 + s past the two classic slots is the window's.
bool ClassicSlot(int32_t s) { return s == 0 || s == 1; }
bool ExtendedSlot(int32_t s) { return s >= 0 && s <= 2; }
LayerState& ClassicLayer(int32_t s) { return gLayers[size_t(LayerChar0 + s)]; }
LayerState& BodyLayer(int32_t s) { return gLayers[size_t(LayerCharEx0 + s)]; }
LayerState& PartsLayer(int32_t s) { return gLayers[size_t(LayerCharExParts0 + s)]; }

void LoadClassicSprite(int32_t s, int32_t picture) {
  if (s == 0)
    LoadSpriteImage(picture, gCharImage0, gCharMask0, gFrameWidth, gFrameHeight);
  else
    LoadSpriteImage(picture, gCharImage1, gCharMask1, gFrameWidth, gFrameHeight);
}

}  // namespace

int SkipSetCharactor(const ScriptCommand& c) {
  const int32_t s = c.n[8];
  if (!ClassicSlot(s)) return kGoOnShown;
  LoadClassicSprite(s, c.n[0]);
  LayerState& layer = ClassicLayer(s);
  SetLayerRect(layer, c.n[1], c.n[2], c.n[3], c.n[4], c.n[5], c.n[6]);
  layer.image = c.n[0];
  ShowAtOnce(layer);
  return kGoOnShown;
}

int SkipSetCharEffect(const ScriptCommand& c) {
  const int32_t s = c.n[9];
  if (!ClassicSlot(s)) return kGoOnShown;
  LayerState& layer = ClassicLayer(s);
  SetLayerRect(layer, c.n[0], c.n[1], c.n[4], c.n[5], c.n[2], c.n[3]);
  layer.image = c.n[8];
  ShowAtOnce(layer);
  // A motion record left behind would be ended by the motion step and cut the next real motion short.
  gCharMotions[size_t(s)].flags = 0;
  LoadClassicSprite(s, c.n[8]);
  return kGoOnShown;
}

int SkipEraseCharactor(const ScriptCommand& c) {
  if (ClassicSlot(c.n[1])) Hide(ClassicLayer(c.n[1]));
  return kGoOnShown;
}

int SkipEraseCharaAll(const ScriptCommand&) {
  Hide(ClassicLayer(0));
  Hide(ClassicLayer(1));
  return kGoOnShown;
}

int SkipEraseCharEffect(const ScriptCommand& c) {
  const int32_t s = c.n[0];
  if (!ClassicSlot(s)) return kGoOnShown;
  ClassicLayer(s).image = 0;
  ClassicLayer(s).flags = 0;
  gCharMotions[size_t(s)].flags = 0;
  return kGoOnShown;
}

namespace {

// The extended commands give width and height before the source position.
void PlaceExtended(LayerState& layer, const ScriptCommand& c, int first) {
  const auto v = [&](int i) { return c.n[size_t(first + i)]; };
  SetLayerRect(layer, v(0), v(1), v(4), v(5), v(2), v(3));
}

}  // namespace

int SkipChangeCharactorEx(const ScriptCommand& c) {
  const int32_t body = c.n[0], parts = c.n[1], s = c.n[8];
  if (!ExtendedSlot(s)) return kGoOn;
  LoadCharSlotImages(body, parts, kStagingCharSlot);
  BodyLayer(s).image = body;
  PartsLayer(s).image = parts;
  // The staged change always lives in the change record; 46 + s would be the parts-change record or
  // layers nobody draws. It keeps the pictures as the main command keeps them, for a ShowCharactorChange
  // that runs after Ctrl is let go.
  LayerState& change = gLayers[LayerCharExChange];
  change.image = body;
  change.speed = parts;
  PlaceExtended(change, c, 2);
  return kGoOn;
}

namespace {

void CopyValues(const LayerState& from, LayerState& to) {
  SetLayerRect(to, from.value0, from.value1, from.value2, from.value3, from.value4, from.value5);
}

struct ShowArgs {
  int32_t animate, ticks, entry, s;
};
ShowArgs ShowArgsOf(const ScriptCommand& c) { return {c.n[2], c.n[3], c.n[4], c.n[5]}; }

}  // namespace

int SkipShowCharactor(const ScriptCommand& c) {
  const ShowArgs a = ShowArgsOf(c);
  if (!ExtendedSlot(a.s)) return kGoOnShown;
  Lock lock(gEngineLock);
  ShowAtOnce(BodyLayer(a.s));
  LayerState& parts = PartsLayer(a.s);
  parts.alpha = a.ticks;
  parts.flags = a.animate != 0 ? LayerEffectShown : 0;
  LoadPartWaitTable(a.entry, a.s);
  gScriptReady = 1;
  return kGoOnShown;
}

// The change as its fade's end leaves it: the staged pictures committed to the slot, the staged
// places copied, the blink restarted, so that the picture after a skip is the one a normal play shows.
int SkipShowCharactorChange(const ScriptCommand& c) {
  const ShowArgs a = ShowArgsOf(c);
  if (!ExtendedSlot(a.s)) return kGoOnShown;
  Lock lock(gEngineLock);
  LayerState& change = gLayers[LayerCharExChange];
  LayerState& effect = gLayers[LayerCharExEffect];
  LayerState& body = BodyLayer(a.s);
  LayerState& parts = PartsLayer(a.s);
  const bool staged = TakeStagedPartsFrameCount();
  body.image = change.image;
  parts.image = change.speed;
  parts.flags = 0;
  ShowAtOnce(body);
  parts.alpha = a.ticks;
  LoadPartWaitTable(a.entry, a.s);
  change.flags = 0;
  change.alpha = 255;  // where the change's fade ends
  effect.flags = 0;
  effect.image = LayerCharExParts0 + a.s;
  CopyValues(change, body);
  CopyValues(effect, parts);
  CommitStagingCharSlot(a.s);
  if (staged) {
    parts.speed = effect.speed;
    ResetCharSlotTimer(a.s);
  }
  if (a.animate != 0) parts.flags = LayerEffectShown;
  return kGoOnShown;
}

int SkipShowCharactorParts(const ScriptCommand& c) {
  const ShowArgs a = ShowArgsOf(c);
  if (!ExtendedSlot(a.s)) return kGoOnShown;
  Lock lock(gEngineLock);
  LayerState& effect = gLayers[LayerCharExEffect];
  LayerState& parts = PartsLayer(a.s);
  parts.flags = 0;
  ShowAtOnce(BodyLayer(a.s));
  parts.alpha = a.ticks;
  LoadPartWaitTable(a.entry, a.s);
  CopyValues(effect, parts);
  if (TakeStagedPartsFrameCount()) parts.speed = effect.speed;
  effect.flags = 0;
  effect.alpha = 0;
  effect.image = LayerCharExParts0 + a.s;
  ResetCharSlotTimer(a.s);
  if (a.animate != 0) parts.flags = LayerEffectShown;
  return kGoOnShown;
}

int SkipEraseCharactorEx(const ScriptCommand& c) {
  const int32_t s = c.n[1];
  if (!ExtendedSlot(s)) return kGoOnShown;
  Lock lock(gEngineLock);
  Hide(BodyLayer(s));
  PartsLayer(s).image = 0;
  PartsLayer(s).flags = 0;
  return kGoOnShown;
}

int SkipEraseCharaAllEx(const ScriptCommand&) {
  Lock lock(gEngineLock);
  for (int id = LayerCharEx0; id <= LayerCharExParts2; ++id) Hide(gLayers[size_t(id)]);
  return kGoOnShown;
}

// ---- message window and text -----------------------------------------------------------------------

int SkipSetWindow(const ScriptCommand& c) {
  // Set up also when the window is shown already, where the main command does nothing.
  gWindowState = 0;
  return AtOnce<CmdSetWindow, 0>(c);
}

int SkipEraseNameWindow(const ScriptCommand&) {
  LayerState& plate = gLayers[LayerNamePlate];
  plate.flags = 0;
  plate.image = 0;
  gBacklog[0].name = 0;
  return kGoOnShown;
}

namespace {

// Every glyph of the page shown, no reveal left for the effect step to end.
void ShowWholePage() {
  if (gActiveLayer != LayerText) return;
  LayerState& text = gLayers[LayerText];
  text.speed = text.value5;
  text.value2 = 1;
  text.value4 = 0;
  text.alpha = 255;
  text.flags = LayerEffectShown;
  gActiveLayer = 0;
  gScriptReady = 1;
}

}  // namespace

int SkipSetMessage(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  CmdSetMessage(c);
  ShowWholePage();
  return kGoOnShown;
}

// The added text is shown at once too: a reveal left running would let the page go on without its
// page end once Ctrl is let go.
int SkipAddMessage(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  CmdAddMessage(c);
  ShowWholePage();
  return kGoOn;
}

int SkipEraseMessage(const ScriptCommand&) {
  gLayers[LayerText].flags = 0;
  gLayers[LayerText].alpha = 0;
  return kGoOnShown;
}

int SkipSetFreeParts(const ScriptCommand& c) {
  if (!PlaceFreeParts(c)) return kGoOnShown;
  Lock lock(gEngineLock);
  gFreeParts.alpha = 255;
  gFreeParts.flags = LayerEffectShown;
  return kGoOnShown;
}

int SkipEraseFreeParts(const ScriptCommand&) {
  Lock lock(gEngineLock);
  Hide(gFreeParts);
  return kGoOnShown;
}

// Not in the original's subset, which passes over the object-parts overlay: one put up before Ctrl was
// held then stayed over the rest of the scene, the title and its menu, and one put up while it was held
// never showed. SetObjParts and EraseObjParts run with their speed 0 (AtOnce in the table), which needs
// no wait; the move ends where its step would leave it: the overlay on its target.
int SkipMoveObjParts(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  CmdMoveObjParts(c);
  LayerState& motion = gLayers[LayerObjPartsMotion];
  gLayers[LayerObjParts].value0 = motion.value0;
  gLayers[LayerObjParts].value1 = motion.value1;
  motion.alpha = 0;
  motion.flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
  return kGoOn;
}

// ---- sound ------------------------------------------------------------------------------------------

constexpr int32_t kBgmFadeBits = 1 | 2;

int SkipSetBGM(const ScriptCommand& c) {
  CmdSetBGM(c);
  return kGoOnShown;
}

int SkipStopBGM(const ScriptCommand&) {
  StopBgm();
  gBgmFadeState &= ~kBgmFadeBits;
  gCurrentBgm = 0;
  return kGoOnShown;
}

int SkipSetCV(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  MessageRecord& page = gBacklog[0];
  page.voice = c.n[0];
  page.voiceCharacter = c.n[1];
  page.pan = c.n[2];
  return kGoOnShown;
}

int SkipSetSE(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gBacklog[0].se = 0;
  gBacklog[0].seState = 0;
  return kGoOnShown;
}

// ---- variables ----------------------------------------------------------------------------------------

// True when counter a0 holds a1 and every flag a2, a3, ... up to the first argument not above 0 is
// set; a counter outside the table never holds anything.
int SkipGetMultiFlag(const ScriptCommand& c) {
  bool result = c.n[0] >= 0 && c.n[0] < kCounterCount && CounterValue(c.n[0]) == c.n[1];
  for (size_t i = 2; result && i < c.n.size() && c.n[i] > 0; ++i) result = FlagSet(c.n[i]);
  SkipPastChar(BranchMarker, result ? 1 : 2);
  return kGoOn;
}

// ---- mode, script control and system -----------------------------------------------------------------

int SkipSetMode(const ScriptCommand& c) {
  const uint8_t ready = gScriptReady;
  CmdSetMode(c);
  const int32_t mode = c.n[0];
  if (mode == GameModeTextReplay || mode == GameModeTextAlt) {
    gSkipMode = 0;
    gScriptReady = 1;
  }
  if (mode == GameModeMovieSkippable) gScriptReady = ready;
  return kStop;
}

int SkipMoveAll(const ScriptCommand& c) {
  const int32_t clicks = c.n[0];
  gClickWait = clicks;
  gScriptReady = 0;
  if (!(gOptSkipReadOnly == 1 && IsCurrentPageRead())) {
    LayerState& icon = gLayers[LayerMenuHighlight];
    icon.flags = 1;
    icon.image = int32_t(platform::TimeMs());
    icon.value5 = gFrameWidth == 640 ? 24 : 32;
  }
  // A page that asks for no click goes on by itself, as in normal play; a wait of 0 clicks would never
  // be counted down.
  if (clicks <= 0) {
    gClickWait = 0;
    gScriptReady = 1;
  }
  return kStop;
}

int SkipLoadScript(const ScriptCommand& c) {
  CmdLoadScript(c);
  return kGoOnShown;
}

int SkipSkipScript(const ScriptCommand& c) {
  CmdSkipScript(c);
  return kGoOnShown;
}

int SkipReleaseScript(const ScriptCommand& c) {
  CmdReleaseScript(c);
  return kGoOnShown;
}

// The message log is kept here, unlike the main command's.
int SkipLoadAdvScript(const ScriptCommand& c) {
  if (!ScriptExistsInBank(ScriptBankScenario, c.n[0])) return kStop;
  SelectScriptBank(ScriptBankScenario);
  gStatementCount = 0;
  gMessageIndex = 0;
  gScriptIndex = c.n[0];
  JumpToScript(c.n[0]);
  return kStop;
}

int SkipLoadSysScript(const ScriptCommand& c) {
  CmdLoadSysScript(c);
  return kStop;
}

int SkipSetTitle(const ScriptCommand& c) {
  CmdSetTitle(c);
  return kGoOnShown;
}

int SkipCallScript(const ScriptCommand& c) {
  CmdCallScript(c);
  return kGoOnShown;
}

int SkipCP_End(const ScriptCommand& c) {
  CmdCP_End(c);
  return kStop;
}

int SkipSystemLock(const ScriptCommand& c) {
  CmdSystemLock(c);
  return kGoOn;
}

int SkipSystemUnLock(const ScriptCommand& c) {
  CmdSystemUnLock(c);
  return kGoOn;
}

int SkipSystemSkip(const ScriptCommand& c) {
  CmdSystemSkip(c);
  return kGoOn;
}

int SkipLoadMovieEx(const ScriptCommand& c) {
  const std::string path = MoviePathOf(c.Str(0));
  if (path.empty()) {
    std::fprintf(stderr, "Pim0738: LoadMovieEx: the movie name \"%s\" leaves the game folder\n", c.s[0].data());
    return kStop;
  }
  // Into a new window movie: at (a0, a1) with its size when a height is given, else the full screen.
  CreateWindowMovieGraph();
  if (c.n[3] != 0) {
    LoadWindowMovieAt(path, c.n[0], c.n[1], c.n[2], c.n[3]);
  } else {
    LoadWindowMovieFullScreen(path);
  }
  gMoviePath.fill(0);
  std::copy_n(path.begin(), std::min(path.size(), gMoviePath.size() - 1), gMoviePath.begin());
  return kStop;
}

// The movie is skipped: nothing runs the one LoadMovieEx loaded, and left loaded, the next movie start
// of the run would run it too, over the game until the end of the run.
int SkipStartMovieEx(const ScriptCommand&) {
  StopWindowMovie();
  return kGoOnShown;
}

// ---- captions and the chart --------------------------------------------------------------------------

// The plate fades in over real time as in normal play, at three paces only, and the loop does not wait
// for it.
int SkipSetTelopMode(const ScriptCommand& c) {
  CmdSetTelopMode(c);
  const int32_t code = c.n[2];
  if (code == 0) return kGoOnShown;
  gLayers[LayerTelop].speed = code == 1 ? kSpeedRateSlow : code == 2 ? kSpeedRateMedium : kSpeedRateFast;
  gScriptReady = 1;
  return kGoOn;
}

// Not in the original's subset, which passes over it: the rest of the scene then played in caption
// mode, with the window buttons locked, Ctrl no longer skipping and the text at the caption's place.
// It ends the caption at once instead.
int SkipEndTelopMode(const ScriptCommand& c) {
  ScriptCommand atOnce = c;
  atOnce.n[1] = 0;
  CmdEndTelopMode(atOnce);
  return kGoOnShown;
}

int SkipEraseTelopMode(const ScriptCommand&) {
  std::lock_guard lock(gEngineLock);
  gLayers[LayerTelop].flags = 0;
  gLayers[LayerText].flags = 0;
  return kStop;
}

int SkipAutoSave(const ScriptCommand&) {
  // The save names the statement that runs after a load: this one again would save once more.
  gStatementCount = WrapAdd(gStatementCount, -1);
  const bool saved = SaveGameToFile("data\\Auto.odn");
  gStatementCount = WrapAdd(gStatementCount, 1);
  // The loop holds the engine's lock: a failure is said once it has let it go.
  if (saved)
    SaveSettingsWithGame();
  else
    ShowSaveFailureLater();
  return kGoOn;
}

int SkipGameEND(const ScriptCommand& c) {
  if (gQuitRequested) return kGoOnShown;
  if (c.n[0] != 0) {
    gQuitRequested = 1;
    return kStop;
  }
  if (gGameMode == GameModeConfirm || platform::IsMinimized(GetMainWindow())) return kGoOnShown;
  OpenConfirmBox(ConfirmAction::Quit, 0);
  return kStop;
}

int SkipReset(const ScriptCommand&) {
  gMessagePerCharMode = 0;
  ResetGameState();
  return kStop;
}

namespace {

// The command of the subset by name, from the rows of the command table that name a skip handler.
const CommandEntry* FindSkipCommand(std::string_view name) {
  static const std::unordered_map<std::string_view, const CommandEntry*> kByName = [] {
    std::unordered_map<std::string_view, const CommandEntry*> map;
    for (const std::span<const CommandEntry> table : {ScriptCommandTable(), SkipOnlyCommandTable()})
      for (const CommandEntry& entry : table)
        if (entry.skip != NotInSkipSubset) map.emplace(entry.name, &entry);
    return map;
  }();
  const auto it = kByName.find(name);
  return it == kByName.end() ? nullptr : it->second;
}

// A scene's run to its EndSkip is a few hundred statements; a scan this long is a LoadScript loop
// without one, given up after a tenth of a second rather than a whole one.
constexpr int64_t kEndSkipScanLimit = 100'000;

// Restores the loop's state however it ends.
struct DeferBackgroundsInLoop {
  DeferBackgroundsInLoop() { gPendingBackground.deferring = true; }
  ~DeferBackgroundsInLoop() {
    DecodePendingBackground();
    gPendingBackground.deferring = false;
  }
};

}  // namespace


int RunSkipCommand(int) {
  ScriptCommand command;
  // At the bank's end the script has stopped; the loop stops with it.
  if (!ParseScriptStatement(command, StatementSigns::None)) return SkipStepStop;
  platform::NoteCostlyStep(platform::CostlyStep::Statement);
  gStatementCount = WrapAdd(gStatementCount, 1);
  const CommandEntry* entry = command.NameCut() ? nullptr : FindSkipCommand(command.Name());
  if (entry == nullptr) return kGoOn;
  if (entry->background != SkipBackgroundLeftPending) DecodePendingBackground();
  return entry->skip(command);
}

void RunSkipLoop() {
  {
    Lock lock(gEngineLock);
    gSkipMode = 0;
    const DeferBackgroundsInLoop defer;
    const TickTimeBudget time;
    // The first statement always runs, so a slow one still moves the skip on.
    for (int32_t i = 0; i < kStatementBudget; ++i)
      if (RunSkipCommand(0) == SkipStepStop || time.Spent()) break;
  }
  ShowPendingSaveFailure();
}

bool SkipToEndSkip() {
  // A LoadScript back into the scanned script would scan for ever; the scan gives up at the bank's end.
  for (int64_t i = 0;; ++i) {
    if (i >= kEndSkipScanLimit) {
      std::fprintf(stderr, "Pim0738: SkipToEndSkip: no EndSkip within %lld statements\n", (long long)i);
      gScriptCursor = gScriptBankEnd;
      return true;
    }
    ScriptCommand command;
    if (!ParseScriptStatement(command, StatementSigns::None)) return true;
    const std::string_view name = command.NameCut() ? std::string_view() : command.Name();
    if (name == "SetTitle") {
      CmdSetTitle(command);
    } else if (name == "SetFlag") {
      CmdSetFlag(command);
    } else if (name == "SetOmake") {
      CmdSetOmake(command);
    } else if (name == "GetFlag") {
      CmdGetFlag(command);
    } else if (name == "LoadScript" && ScriptExists(command.n[0])) {
      gStatementCount = -1;
      gMessageIndex = 0;
      gScriptIndex = command.n[0];
      JumpToScript(command.n[0]);
    }
    gStatementCount = WrapAdd(gStatementCount, 1);
    if (name == "EndSkip") return true;
  }
}
