// Message window and text commands: the window and its name plate, the page text and its reveal,
// the click wait that ends a page, and the message log records.
#pragma once
#include <array>
#include <cstdint>
#include <span>

struct ScriptCommand;

// One page of the message log, 2,588 bytes in the save files.
struct MessageRecord {
  int32_t name = 0;            // name-plate cell of the speaker, 0 none
  int32_t voice = 0;           // voice entry, 0 none
  int32_t voiceCharacter = 0;  // index of the voice's on-flag among the voices of gSoundOn
  int32_t pan = 0;             // 0 centre, 1 left, other right
  int32_t se = 0;
  int32_t seState = 0;
  std::array<uint8_t, 3> colour{};  // blue, green, red
  std::array<char, 512> text{};     // Shift-JIS with the page codes, zero-terminated
  uint8_t perCharLayout = 0;            // 1: the two tables below are filled for this page
  std::array<int32_t, 256> charX{};     // advance widths, then x offsets, of each glyph
  std::array<int32_t, 256> charLine{};  // line number of each glyph
};

extern uint8_t gNameTemplateLoaded;   // 1 once the name-plate atlas is loaded
extern uint8_t gMessagePerCharMode;   // 1 while the current page keeps per-glyph tables
// Record 0 the current page, 1 to 64 the history (newest first), 65 a choice's saved name (name,
// and 1 in voice while it is pending), 66 a saved copy of the live page.
extern std::array<MessageRecord, 70> gBacklog;
// The current page as two-byte cells, 27 to a line, for the line-break skip of the text reveal.
extern std::array<char, 512> gMessageCells;

// The glyphs of a page that the reveal shows; the rest is rendered but never revealed.
inline constexpr int kMaxRevealGlyphs = 78;

// Clears the voice number and voice character of the current message record (record 0 of the log).
void ClearCurrentVoice();
// The page end's shift of the log: records 0 to 63 move to 1 to 64 (the oldest is dropped) and
// record 0 is cleared. The caller holds gEngineLock.
void ShiftMessageLog();
// Builds gMessageCells from a page text (the cells stop at the buffer's end).
void BuildMessageCells(std::span<const char> text);
// Fills the 880 x 160 colour buffer gTextImage with one colour.
void FillMessageTextColour(uint8_t blue, uint8_t green, uint8_t red);
// The auto-mode delay of a waiting page of `glyphs` glyphs: 0 when auto mode waits for the page's
// voice, else by the auto-speed setting.
int32_t AutoAdvanceDelayFor(int32_t glyphs);

// gWindowFrame keeps the custom window's geometry as record 0 of gWindowLayout holds it (value0 to
// value5 = x, y, width, height, source x, source y), so that a save restores exactly what was drawn.
void StoreWindowFrameGeometry();
void RestoreWindowFrameGeometry();

// The state of this module before a run: empty log and cells, no atlas, no per-glyph page.
void ResetMessageCommandsState();

// The commands of this group, for the command table. Results as the interpreter returns them.
int CmdSetNameWindow(const ScriptCommand& c);
int CmdEraseNameWindow(const ScriptCommand& c);
int CmdLoadNameTemplate(const ScriptCommand& c);
int CmdSetNamePosition(const ScriptCommand& c);
int CmdSetWindow(const ScriptCommand& c);
int CmdSetWindowEx(const ScriptCommand& c);
int CmdChangeWindow(const ScriptCommand& c);
int CmdSetWindowParts(const ScriptCommand& c);
int CmdSetWindowColor(const ScriptCommand& c);
int CmdSetWindowOption(const ScriptCommand& c);
int CmdEraseWindowOption(const ScriptCommand& c);
int CmdEraseWindow(const ScriptCommand& c);
int CmdEraseMessageWindow(const ScriptCommand& c);
int CmdSetFontPosition(const ScriptCommand& c);
int CmdSetMessage(const ScriptCommand& c);
int CmdAddMessage(const ScriptCommand& c);
int CmdEraseMessage(const ScriptCommand& c);
int CmdMoveAll(const ScriptCommand& c);
int CmdMoveAllEx(const ScriptCommand& c);
int CmdMoveAllB(const ScriptCommand& c);
int CmdLogReset(const ScriptCommand& c);
int CmdWriteLogFile(const ScriptCommand& c);
int CmdSetFullLogMode(const ScriptCommand& c);
