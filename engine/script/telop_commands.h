// Caption (telop) commands: a caption plate fades in over the hidden message window and caption texts
// are written onto it with their own colour, place, pitches and reveal, then erased. The per-frame
// step runs the fades and text effects; the adventure compositor draws plate and text.
#pragma once
#include <cstdint>

struct ScriptCommand;

// Captions show at most this many glyphs; the rest of a longer text is cut.
inline constexpr int32_t kMaxCaptionGlyphs = 78;

int CmdSetTelopMode(const ScriptCommand& c);
int CmdEndTelopMode(const ScriptCommand& c);
int CmdSetTelopMessage(const ScriptCommand& c);
int CmdEraseTelopMessage(const ScriptCommand& c);
