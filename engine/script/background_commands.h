// Background and screen commands: background pictures and their changes, the background
// slideshow, full-screen fades, screen effects and the interface parts sheet.
#pragma once
#include <cstdint>
#include <optional>

struct ScriptCommand;

// Wipe style 1, 2 or 3 of the last band wipe of ChangeBackGround; read by the band-wipe step.
extern int32_t gWipeStyle;
// 1 while the background slideshow of LayerSlideshow runs (the Screen commands; main thread only).
extern uint8_t gScreenLayerOn;

// The rates of the speed argument of the timed commands, in alpha units per 10,000 ms.
inline constexpr int32_t kSpeedRateSlow = 1593;
inline constexpr int32_t kSpeedRateMedium = 2800;
inline constexpr int32_t kSpeedRateFast = 4500;
inline constexpr int32_t kSpeedRateFastest = 6200;
// The rate of a speed code: 1, 2, 3 give 1593, 2800, 4500, every other non-zero code 6200; code 0
// (at once) has no rate and gives 0.
int32_t SpeedCodeRate(int32_t code);

// The picture SetBGRandam (source, base, index, count) picks: base + r for a draw r in 0..count-1 (the
// next one when r is the current background) from source 0; from the flag sources 1 to 4 (game flags,
// unlock pages A to C) the first candidate from r on whose flag is set. Nothing for a count of 0 or
// less, or when no candidate is unlocked.
std::optional<int32_t> PickRandomBackground(int32_t source, int32_t base, int32_t index, int32_t count);

// The state of this module as before a run: no wipe style, no slideshow.
void ResetBackgroundCommandState();

// The commands of this group, for the command table. Results as the interpreter returns them.
int CmdSetBackGround(const ScriptCommand& c);
int CmdEraseBackGround(const ScriptCommand& c);
int CmdChangeBackGround(const ScriptCommand& c);
int CmdEffectBackGround(const ScriptCommand& c);
int CmdSetBGRandam(const ScriptCommand& c);
int CmdEffectBGRandam(const ScriptCommand& c);
int CmdScreenBackGround(const ScriptCommand& c);
int CmdScreenMaskBackGround(const ScriptCommand& c);
int CmdScreenMaskBackGroundEx(const ScriptCommand& c);
int CmdScreenBackGroundRnd(const ScriptCommand& c);
int CmdScreenMaskBackGroundRnd(const ScriptCommand& c);
int CmdStopScreen(const ScriptCommand& c);
int CmdEraseScreen(const ScriptCommand& c);
int CmdScrollBackGround(const ScriptCommand& c);
int CmdFadeOUT(const ScriptCommand& c);
int CmdFadeIN(const ScriptCommand& c);
int CmdEffectFadeOut(const ScriptCommand& c);
int CmdEffectFadeIn(const ScriptCommand& c);
int CmdSetEffect(const ScriptCommand& c);
int CmdSetBuffer(const ScriptCommand& c);
