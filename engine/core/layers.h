// The layer records of the adventure screen and the running timed effect.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

// Ten signed 32-bit fields whose meaning each layer fixes; stored as such in save files.
struct LayerState {
  int32_t value0 = 0, value1 = 0, value2 = 0, value3 = 0, value4 = 0, value5 = 0;
  int32_t alpha = 0;
  int32_t image = 0;
  int32_t flags = 0;
  int32_t speed = 0;
};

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
};

// The `flags` bit of a layer that is shown and steady.
inline constexpr int32_t LayerEffectShown = 0x1;

extern std::array<LayerState, 64> gLayers;
extern std::array<LayerState, 32> gAuxLayers;
// The layer whose effect runs (0 none); written by the main thread outside the lock.
extern std::atomic<int32_t> gActiveLayer;
extern int64_t gLayerEffectStart;

// Jumps the running effect to its end for skipping; false when no effect runs.
bool FinishLayerEffectForSkip();
