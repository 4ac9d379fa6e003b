// The globals of the engine's modules, one digest a module, so that two runs can be compared at the
// same moment: a module that keeps what an earlier run left shows as a digest of its own. Tables,
// records and pictures count whole; a handle, a pointer or a thread counts only as there or not, since
// a second run rightly holds other ones; a sound buffer counts with its size, state, volume and pan,
// not its contents, which the decoders write on their own threads. LeaveEveryModuleDirty writes
// something into each of those globals that a run could leave there, pointers and handles apart.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/animations.h"
#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/screen_effects.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/script/background_commands.h"
#include "engine/script/choice_commands.h"
#include "engine/script/frame_logic.h"
#include "engine/script/keyboard.h"
#include "engine/script/keyboard_hook.h"
#include "engine/script/mouse.h"
#include "engine/script/movie_commands.h"
#include "engine/script/movie_script_commands.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/sound_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/chart_records.h"
#include "engine/state/extra_screens.h"
#include "engine/state/menu_records.h"
#include "engine/state/message_log.h"
#include "engine/state/object_parts.h"
#include "engine/state/option_parts.h"
#include "engine/state/play_state.h"
#include "engine/state/shared_value.h"
#include "engine/state/shell_state.h"
#include "engine/state/sound_settings.h"
#include "engine/state/system_menu.h"
#include "engine/state/temp_movies.h"
#include "engine/state/timed_choice.h"
#include "engine/state/window_layout.h"
#include "platform/audio.h"

namespace e2e {

// Matches std::array alone, so that the visitors below can go through one element by element when
// its bytes cannot be taken as a block.
template <typename T>
struct IsArray : std::false_type {};
template <typename T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
// The types marked here must offer size, data, resize, value_type and iteration, because
// StateDigest and LeftOver use them without asking further.
template <typename T>
struct IsSequence : std::false_type {};
template <typename T, typename A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <>
struct IsSequence<std::string> : std::true_type {};
template <>
struct IsSequence<PixelBuffer> : std::true_type {};
// Values that another thread may read or write at any time, read and written whole.
template <typename T>
struct IsAtomic : std::false_type {};
// Both visitors test this trait before the others. A type marked here needs a load() that returns
// a plain value, and assignment from such a value.
template <typename T>
struct IsAtomic<std::atomic<T>> : std::true_type {};
template <typename T>
struct IsAtomic<SharedValue<T>> : std::true_type {};
// Held things that a digest counts only as there or not, and that are never written over.
template <typename T>
struct IsHandle : std::is_pointer<T> {};
// The deleter is part of the match, so a unique_ptr that releases its object in its own way counts
// as a handle too.
template <typename T, typename D>
struct IsHandle<std::unique_ptr<T, D>> : std::true_type {};
template <typename T>
struct IsHandle<std::shared_ptr<T>> : std::true_type {};

// The fields of the records that are not plain bytes (atomics, padding, pictures, strings): a record
// of that kind that a module's globals hold needs its line here.
template <typename F> void Fields(LayerState& l, F&& f) {
  // Both visitors work from this one list. A field left out is neither digested nor dirtied, and
  // nothing reports it, so a new field in the record must be added here as well.
  f(l.value0, l.value1, l.value2, l.value3, l.value4, l.value5, l.alpha, l.image, l.flags, l.speed);
}
// Naming the fields keeps padding out of the digest; padding bytes have no set value and could
// make two equal records look different.
template <typename F> void Fields(ScreenObject& o, F&& f) {
  f(o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, o.kindValue0, o.kindValue1, o.state, o.number, o.kindValue2,
    o.extra);
}
template <typename F> void Fields(OptionPart& p, F&& f) {
  f(p.x, p.y, p.w, p.h, p.sourceAX, p.sourceAY, p.sourceBX, p.sourceBY, p.flags, p.value);
}
template <typename F> void Fields(TimedChoice& t, F&& f) { f(t.start, t.limit, t.digit, t.flags); }
template <typename F> void Fields(FrameAnimationFrame& a, F&& f) { f(a.delay, a.picture, a.rawFrame, a.extra); }
template <typename F> void Fields(FrameAnimation& a, F&& f) {
  f(a.current, a.lastStep, a.entry, a.mode, a.pause, a.lastFrame, a.frames);
}
template <typename F> void Fields(AnimeFrame& a, F&& f) { f(a.picture, a.values); }
template <typename F> void Fields(AnimeSlot& s, F&& f) { f(s.tick, s.frameCount, s.ticksPerFrame, s.saved, s.frames); }
template <typename F> void Fields(PictureListEntry& e, F&& f) { f(e.picture, e.flag); }
template <typename F> void Fields(ViewList& v, F&& f) {
  f(v.enabled, v.listId, v.steps, v.stepLimit, v.currentSlot, v.valid, v.position);
}
template <typename F> void Fields(BacklogSlot& s, F&& f) {
  f(s.colour, s.glyphs, s.glyphCount, s.name, s.voice, s.voiceCharacter);
}
template <typename F> void Fields(OptionLayout& l, F&& f) { f(l.entry, l.set); }
template <typename F> void Fields(WindowMovieView& v, F&& f) {
  f(v.x, v.y, v.width, v.height, v.frameWidth, v.frameHeight, v.shown);
}
template <typename F> void Fields(SoundLine& l, F&& f) {
  f(l.variants, l.name, l.playOnce, l.buffer, l.mark, l.count, l.kind, l.last);
}
// The lock is held until f returns, so the size and the pixels belong to one state even if another
// thread fills the texture. It also means that f must not lock the same texture again.
template <typename F> void Fields(Texture& t, F&& f) {
  std::lock_guard lock(t.mutex);
  f(t.width, t.height, t.pixels);
}
template <typename F> void Fields(platform::DisplaySettings& s, F&& f) { f(s.width, s.height, s.windowed, s.refreshHz); }
template <typename F> void Fields(platform::FontRequest& r, F&& f) { f(r.height, r.weight, r.faceSjis); }
template <typename F> void Fields(ScriptBank& b, F&& f) { f(b.bytes, b.dataStart, b.offsets); }

// Folds the values it is given into one running 64-bit hash. The type of each value picks a branch
// at compile time, and records and lists are taken apart until plain bytes remain. Nested values
// go into the same hash, so the result depends on the order of the values as well as on their
// contents.
class StateDigest {
 public:
  // The comma fold visits the values from left to right. They are taken as lvalue references, so
  // handles and atomics need no copy, but a temporary cannot be passed.
  template <typename... T>
  void Add(T&... values) {
    (One(values), ...);
  }
  uint64_t value() const { return hash_; }

 private:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }

  template <typename T>
  void One(T& v) {
    if constexpr (IsAtomic<T>::value) {
      // One load gives one whole value to hash, even if another thread stores a new one in the
      // meantime.
      const auto x = v.load();
      Bytes(&x, sizeof x);
    } else if constexpr (std::is_floating_point_v<T> || std::has_unique_object_representations_v<T>) {
      // Floating-point types are named apart because equal values may have different bits, which
      // rules them out of the second test. Their bits are hashed as they stand, so 0.0 and -0.0
      // give different digests.
      Bytes(&v, sizeof v);
    } else if constexpr (IsArray<T>::value) {
      // Comes into play for arrays whose elements are not plain bytes, such as strings; an array
      // of integers has already been hashed whole above. The length is fixed by the type and is
      // not mixed in.
      for (auto& e : v) One(e);
    } else if constexpr (IsSequence<T>::value) {
      // The length goes in first to mark where a list ends. Without it the neighbours {1, 2}, {3}
      // and {1}, {2, 3} would both be hashed as 1, 2, 3.
      const size_t size = v.size();
      Bytes(&size, sizeof size);
      // Plain elements are hashed as one block; others, such as floats or records with padding, go
      // through One in turn.
      if constexpr (std::has_unique_object_representations_v<typename T::value_type>)
        Bytes(v.data(), v.size() * sizeof(typename T::value_type));
      else
        for (auto& e : v) One(e);
    } else if constexpr (std::is_same_v<T, platform::SoundBufferPtr>) {
      // This test stands before the one for handles so that a sound buffer adds its properties and
      // not just its presence.
      bool there = v != nullptr;
      One(there);
      // An empty pointer ends here with only the false flag hashed, as there is no buffer to ask.
      if (!v) return;
      // The results are put into variables first because Add binds to lvalues only.
      uint32_t size = v->Size(), status = v->Status();
      int channels = v->Channels();
      int32_t volume = v->Volume(), pan = v->Pan();
      Add(size, status, channels, volume, pan);
    } else if constexpr (IsHandle<T>::value) {
      // The address differs from run to run, so only whether something is held goes into the hash.
      bool there = v != nullptr;
      One(there);
    } else {
      // What is left must be a record with a Fields overload; without one the code does not
      // compile, so a new kind of record cannot slip through unnoticed. The lambda calls Add on
      // this same object, so the fields carry on the running hash.
      Fields(v, [this](auto&... fields) { this->Add(fields...); });
    }
  }

  // The start value of 64-bit FNV-1a, whose multiplier Bytes uses. Starting from a value other
  // than zero lets leading zero bytes change the hash too.
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Writes what a run could leave: every number made 90 (true for a flag), every table and record
// filled with the byte 0x5a, every picture, list and string given a few bytes or entries of its own.
class LeftOver {
 public:
  template <typename... T>
  void Add(T&... values) {
    (One(values), ...);
  }

 private:
  // 0x5a is 90, which is not zero and stays positive even in a signed 8-bit type. Four such bytes
  // make the 32-bit number 1515870810.
  static constexpr uint8_t kByte = 0x5a;

  template <typename T>
  void One(T& v) {
    if constexpr (IsAtomic<T>::value) {
      // The cast goes to the type that load() returns, so an atomic int becomes 90 and an atomic
      // bool becomes true.
      v = static_cast<decltype(v.load())>(kByte);
    } else if constexpr (std::is_same_v<T, bool>) {
      v = true;
    } else if constexpr (std::is_arithmetic_v<T>) {
      // Stands before the byte fill, so a lone 32-bit integer becomes 90, while the same integer
      // inside a plain record or array becomes 0x5a5a5a5a.
      v = static_cast<T>(kByte);
    } else if constexpr (IsHandle<T>::value) {
      // Pointers and handles stay: a run leaves only ones that it made.
    } else if constexpr (std::has_unique_object_representations_v<T>) {
      // Types that pass this test are trivially copyable and have no padding, so writing over
      // their bytes is allowed and reaches every one of them.
      std::memset(static_cast<void*>(&v), kByte, sizeof v);
    } else if constexpr (IsArray<T>::value) {
      // Going by element matters for arrays of smart pointers: each element comes to the handle
      // branch and keeps what it holds.
      for (auto& e : v) One(e);
    } else if constexpr (IsSequence<T>::value) {
      // A longer list is cut to three entries and a shorter one grows to three, and then each
      // entry is filled. A std::string, for example, ends up as "ZZZ", since 90 is the letter Z in
      // ASCII.
      v.resize(3);
      for (auto& e : v) One(e);
    } else {
      Fields(v, [this](auto&... fields) { this->Add(fields...); });
    }
  }
};

// The digest of one module beside its name, so that a mismatch between two runs can be reported by
// module.
struct ModuleDigest {
  std::string module;
  uint64_t digest = 0;
};

// Calls visit(module, globals...) for every module's globals that its header shows, in the order of
// the reset for a run. The script cursors count as places in their bank, which is a copy of its own in
// each run, and the JPEG movie by its last frame.
template <typename Visit>
void ForEachModule(Visit&& visit) {
  // Turns a cursor into its distance from the start of the bank, since the address itself changes
  // with each run. A cursor 16 bytes past the base gives 16; a null cursor, or no bank at all,
  // gives -1, which no place inside the bank can give.
  const auto inBank = [](const uint8_t* cursor) -> int64_t {
    return cursor == nullptr || gScriptBankBase == nullptr ? -1 : cursor - gScriptBankBase;
  };
  // These are local copies. The digest reads them like any global, but LeaveEveryModuleDirty
  // writes only to the copies, so the real script cursors keep their places.
  int64_t cursor = inBank(gScriptCursor), callReturn = inBank(gCallReturnCursor);
  // Also a copy, fetched through a function, so dirtying does not reach the movie's own frame
  // number.
  int32_t jpegLastFrame = GetJpegMovieLastFrame();
  // Each call hands over one module under the name that its digest will carry. A global missing
  // from these lists is neither compared nor dirtied, so a new one has to be added to its module's
  // call.
  visit("frame buffers",
      gFrameBuffer, gBackgroundImage, gTransitionImage, gTransitionMask, gRuleMask, gCharImage0,
                        gCharMask0, gCharImage1, gCharMask1, gPartsImage, gPartsMask, gTextImage, gTextAlpha,
                        gNamePlateImage, gNamePlateMask, gScreenPartsImage, gScreenPartsMask, gOptionBackground,
                        gDialogImage, gDibBits, gFrameWidth, gFrameHeight, gGlyphPitch, gLinePitch, gGlyphRows,
                        gGlyphOffset);
  visit("texture movie", gMovieClearSize);
  visit("window movie", gWindowMovieTexture, gWindowMovieView);
  visit("picture archives", gPictureReadBuffer, gSpriteReadBuffer);
  visit("sound lines", gSoundLines, gSoundLineState);
  visit("audio", gBgmBuffer, gVoiceBuffer, gSeSlotBuffers, gSeExtraBuffer, gHoverSoundBuffer,
                                 gClickSoundBuffer, gChoiceHoverSoundBuffer, gSoundOn, gSoundLevel, gSeSlotCounter,
                                 gLastVoiceByArchive, gLastVoiceEx, gLastSeReuse, gLastSpeaker, gBgmFadeStart,
                                 gVoiceHolds, gSeExtraHolds);
  visit("character part slots", gCharPartBuffers, gCharPartBuffersReady, gBlinkIndex, gBlinkWait,
                                                gBlinkState, gBlinkTick, gBlinkFrame, gBlinkTables);
  visit("presentation", gPresentParams, gScreenTexture, gMovieTexture, gD3DSprite, gD3DStaging,
                                        gD3DScaled, gD3DScale, gD3DPictureWidth, gD3DPictureHeight, gD3DOffsetX,
                                        gD3DOffsetY, gDesktopWidth, gDesktopHeight, gNoWideFullScreen,
                                        gTexturesPowerOfTwoOnly);
  visit("text rasteriser", gTextCellsPerLine, gTextCellSize, gMessageFont, gTextWaitMarks,
                                           gTextWaitMarkCount, gTextLineBreaks, gTextLineBreakCount,
                                           gMessageRasterizer);
  visit("screen effects", gLastQuakePhase);
  visit("layers", gLayers, gAuxLayers, gActiveLayer, gLayerEffectStart);
  // The mouse position and the window rectangle are part of this digest, so two runs can agree
  // here only if both had the same at the moment of the comparison.
  visit("shell", gMainWindow, gQuitRequested, gAppActive, gRenderEnabled, gWindowRect, gWindowTitle,
                                 gKeyReleased, gMouseX, gMouseY, gCpuFeatures);
  visit("System.ini", gSystemIniString1, gSystemIniTitle, gScreenWidth, gScreenHeight,
                                      gCharacterNames);
  visit("play state", gGameMode, gScriptReady, gClickWait, gAutoMode, gSkipMode, gSkipForbidden,
                                      gSystemLock, gReturnMode, gOverlayReturnMode);
  // cursor and callReturn are the offsets worked out above and take the place of the raw pointers
  // gScriptCursor and gCallReturnCursor.
  visit("script banks", gSystemBank, gScenarioBank, gActiveBank, gScriptIndex, gStatementCount,
                                        gMessageIndex, cursor, gInCalledScript,
                                        callReturn, gCallReturnBank, gCallReturn);
  visit("game variables", gFlags, gCounters, gLongCounters, gOmakeFlags, gReadMarks);
  visit("script control", gSceneTitle);
  visit("background commands", gWipeStyle, gScreenLayerOn);
  visit("message commands", gNameTemplateLoaded, gMessagePerCharMode, gBacklog, gMessageCells,
                                            gBacklogIndex);
  visit("per-frame logic", gTimedChoice, gLastCountdownTick);
  visit("keyboard", gEnterRepeatDelay, gKeyReleaseLatch, gChoiceKeyCursor, gSettingsReturn);
  visit("mouse", gLastHoverItem, gResumeStatementCount);
  visit("settings screen", gOptionParts, gOptionPopUps, gOptionVoiceSelect, gOptionVoiceSteps,
                                           gOptionFullParts, gOptionSubPopUps, gOptionLayout, gOptionSePreview,
                                           gOptionVoicePreview, gOptionDragRecord, gOptionDragLock);
  visit("message-window colour", gSavedWindowColor, gDefaultWindowColor);
  visit("confirm box", gConfirmAction, gConfirmArg, gConfirmBoxFrame, gConfirmSavedHighlight,
                                       gConfirmHoverState, gConfirmStoppedMovie, gTitleConfirmVariant,
                                       gRetryExplorePath);
  visit("keyboard hook", gKeyLock);
  visit("menu screens", gMenuButtons, gScreenObjects, gScreenObjectStarts, gRollAnimations,
                                        gLinkItems, gTitleAnimations);
  visit("message-window layout", gWindowLayout, gSideMenuMembers, gWindowImage, gWindowMask);
  visit("system commands", gModeFlagButton, gSaveMenuClosed);
  // jpegLastFrame is the local number from above; the other entries are the globals themselves.
  visit("temp movies", gTempMovie, gJpegClips, gRandomMovie, gFakePoint, gRandomizeLastPick,
                                       gLastBranchPick, jpegLastFrame);
  visit("object parts", gObjPartsImage, gObjPartsMask);
  visit("compositor", gFreePartsImage, gFreePartsMask, gSpriteExBuffers);
  visit("settings files", gOptAutoSpeed, gOptFontFlag, gOptTextSpeed, gOptTextShadow, gFullScreen,
                                          gOptWideFullScreen, gOptEffectsOff, gOptSkipReadOnly, gOptAutoWaitVoice,
                                          gMovieLoopStop, gOptMovieMenu, gModeFlag);
  visit("scene fades", gPendingScript, gPendingTarget, gLoadRequestMode);
  visit("animations", gFrameAnimations, gAnimeSlots, gAnimeDrawParams);
  visit("choice commands", gPictureList);
  visit("viewer mode", gViewList);
  visit("extra-menu screens", gScreenProcesses, gSpriteParts, gProcessHover, gProcessHoverIndex,
                                              gSoundModeDisplay, gSoundModeTrack);
  visit("custom choice", gChoiceWindows, gChoiceRollWindows, gChoiceReadWindows, gChoiceAreas,
                                         gChoiceTextOrigins, gChoiceTexts, gChoiceHover, gChoiceImage, gChoiceMask);
  visit("movie commands", gMoviePath, gMovieFlags);
  visit("sound commands", gRandomSe);
  visit("slot snapshots", gSlotTimes);
  visit("save and load screens", gSaveScreenButtons, gSaveScreenReturnMode, gSaveHoverRecord);
  visit("scene chart", gChartObjects, gChartLootObjects, gChartParts, gChartLinks, gChartExitLink,
                                       gChartHoverIndex);
  visit("message log screen", gBacklogScreenReady, gBacklogSnapshot, gBacklogPicture,
                                              gBacklogPictureMask, gBacklogSlots, gBacklogTop, gBacklogRing,
                                              gBacklogReturnMode, gBacklogHighlight);
}

// Returns one entry a module in the order of the visits, which is the same on each call, so two
// results can be compared entry by entry. Only atomics, shared values and textures are guarded
// while they are read; for the rest, no other thread may be writing during the call.
inline std::vector<ModuleDigest> DigestModuleGlobals() {
  std::vector<ModuleDigest> digests;
  ForEachModule([&digests](const char* module, auto&... globals) {
    // A new StateDigest for each module keeps a difference in one from spreading to the digests of
    // those after it.
    StateDigest d;
    d.Add(globals...);
    digests.push_back({module, d.value()});
  });
  return digests;
}

// Overwrites the live globals with values that do not fit together: a Texture, for one, says it is
// 90 by 90 but holds three pixel entries. The modules must be reset before any engine code uses
// them again.
inline void LeaveEveryModuleDirty() {
  ForEachModule([](const char*, auto&... globals) { LeftOver().Add(globals...); });
}

}  // namespace e2e
