// The layer records of the adventure screen and the clock of the running timed effect.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "engine/state/layer_state.h"

// A layer that shows part of a picture keeps it in its value fields: screen x and y, source x and y,
// width and height.
void SetLayerRect(LayerState& layer, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h);

enum LayerId : int32_t {
  LayerNone = 0,
  LayerBackground = 1,
  LayerBackgroundChange = 2,
  LayerChar0 = 3,
  LayerChar1 = 4,
  LayerWindow = 5,
  LayerText = 6,
  LayerMenuHighlight = 7,
  LayerNamePlate = 8,
  LayerObjects = 9,
  LayerFade = 10,
  LayerAnimeBuffer = 11,
  LayerScreenEffect = 12,
  LayerPictureButton = 13,
  LayerMovie = 14,
  LayerCharChange = 15,
  LayerWindowIcons = 16,
  LayerWindowHighlight = 17,
  LayerChartButton = 18,
  LayerAnimeWait = 19,
  LayerWindowOption = 21,
  LayerChoice = 22,
  LayerObjParts = 23,
  LayerObjPartsMotion = 24,
  LayerQuickSave = 25,
  LayerQuickSaveNotice = 26,
  LayerRuleWipe = 27,
  LayerAnimeHover = 28,
  LayerObjectAnime = 29,
  LayerSlideshow = 30,
  LayerTelop = 31,
  LayerChartFade = 32,
  LayerCharEx0 = 40,
  LayerCharEx1 = 41,
  LayerCharEx2 = 42,
  LayerCharExParts0 = 43,
  LayerCharExParts1 = 44,
  LayerCharExParts2 = 45,
  LayerCharExChange = 46,
  LayerCharExEffect = 47,
  // Values of gActiveLayer only.
  LayerIdFreeParts = 100,
  LayerIdCharMotion = 200,
};

// The `flags` bits of a layer. The layer-effect step tests the effect bits in this order; the first
// set decides.
enum LayerEffect : int32_t {
  LayerEffectShown = 0x1,
  LayerEffectFadeIn = 0x2,
  LayerEffectFadeOut = 0x4,
  LayerEffectCrossFade = 0x8,
  LayerEffectBandWipe = 0x10,
  LayerEffectTypewriter = 0x20,  // stepped by the per-frame timed effects; only the click finish acts on it
  LayerEffectTextReveal = 0x40,
  LayerEffectCharChange = 0x80,
  LayerEffectFadeToScript = 0x100,
  LayerEffectEraseChars = 0x200,
  LayerEffectFadeOutReturn = 0x400,
  LayerEffectMovieSceneEnd = 0x800 | 0x1000,
  LayerEffectPartsMotion = 0x2000,
  LayerEffectScriptJump = 0x4000,
  LayerEffectAnimeWait = 0x10000,
  LayerEffectScroll = 0x20000,
  LayerEffectChoiceSlide = 0x40000,
  LayerEffectLineWait = 0x80000,
  LayerEffectScenePicture = 0x100000,
  LayerEffectSceneClear = 0x200000,
  LayerEffectSceneReveal = 0x400000,
  LayerEffectSwapPicture = 0x800000,
  LayerEffectScreen = 0x1000000 | 0x2000000 | 0x4000000 | 0x8000000,
  LayerEffectTimedWait = 0x10000000,
  LayerEffectTextFadeOut = 0x20000000,
  LayerEffectLoad = 0x40000000,
  LayerEffectTitleReturn = int32_t(0x80000000u),
};

// The `flags` bits of a classic character layer (LayerChar0, LayerChar1) for its animation and for how
// it is drawn.
enum CharAnimeFlag : int32_t {
  CharAnimeOnce = 0x2000,
  CharAnimeLoop = 0x4000,
  CharAnimeRunning = CharAnimeOnce | CharAnimeLoop,
  CharDrawnAlone = 0x8000,   // drawn alone and opaque, from source row value3
  CharAnimeEnded = 0x60000,  // a play-once run past its last frame
};

extern std::array<LayerState, 64> gLayers;
extern std::array<LayerState, 32> gAuxLayers;
// The layer whose effect runs (0 none); written by the main thread outside the lock.
extern std::atomic<int32_t> gActiveLayer;
// Start of the running effect on the TimeMs() scale. 0 makes the next step see an elapsed time far
// beyond any duration. Main thread only.
extern int64_t gLayerEffectStart;

// Fields and records that the design names on their own.
inline SharedInt32& gBackgroundMode = gLayers[LayerBackground].flags;
inline SharedInt32& gCurrentBackground = gLayers[LayerBackground].image;
inline SharedInt32& gWindowState = gLayers[LayerWindow].flags;  // 0 none, 1 shown, 2 fading in, 4 fading out
inline SharedInt32& gFadeAlpha = gLayers[LayerFade].alpha;
inline SharedInt32& gFadeKind = gLayers[LayerFade].flags;
inline SharedInt32& gFadeSpeed = gLayers[LayerFade].speed;
inline LayerState& gFreeParts = gAuxLayers[2];
inline LayerState& gFadeMask = gAuxLayers[10];
inline LayerState& gWindowFrame = gAuxLayers[11];
inline const std::span<LayerState, 3> gCharMotions{gAuxLayers.data() + 25, 3};

// The value of a timed effect on the 0-255 scale: (now - start) as a signed 64-bit count of
// milliseconds, times speed / 10000 (taken in double and rounded to float), the product in extended
// precision rounded to float and truncated. A rising effect ends when it exceeds 255; a falling one
// shows 255 minus it and ends when that is negative.
int32_t EffectValueSince(int64_t start, int32_t speed);
// The same from gLayerEffectStart.
int32_t EffectValue(int32_t speed);
// While a layer's own fade runs its alpha follows EffectValue(layer.speed) (255 minus it for the fade
// out); false, with the alpha untouched, once the fade has passed its end.
bool FollowFadeIn(LayerState& layer);
bool FollowFadeOut(LayerState& layer);

// Clears both layer tables (engine start, title return).
void ClearLayers();
// The state of this module as before a run: clear tables, no effect, no stamp.
void ResetLayerState();
