// Message window and text commands: the window and its name plate, the page text and its reveal,
// the click wait that ends a page, and the message log records.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "engine/state/message_log.h"

struct ScriptCommand;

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
// Tens of milliseconds per glyph for the text-speed setting; 1 is at once.
int32_t GlyphTicksOfTextSpeed();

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
