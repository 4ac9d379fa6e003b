// Choice commands: the script offers two to four items (text rows in the message window, boxes of
// the parts sheet that slide into place, a single box, or the custom choice screen), and the answer
// moves the script cursor past that many '#' markers. The commands only set the choice up; the click
// handler, the keys and the timers take the answer. Also the picture list of the picture view.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

struct ScriptCommand;

struct PictureListEntry {
  int32_t picture = 0;  // a picture of Data00.odn; 0 ends the list
  uint8_t flag = 0;
};

// The last entry always stays 0, so that the list ends within its table.
extern std::array<PictureListEntry, 8> gPictureList;

// The item texts joined with "/r" as the choice shows them, cut to 255 bytes on a character
// boundary, and the number of items (the strings before the first empty one).
struct ChoiceText {
  std::array<char, 256> text{};
  int items = 0;
};
ChoiceText JoinChoiceItems(const ScriptCommand& c, int maxItems);

// The commands of this group, for the command table. Results as the interpreter returns them.
int CmdSetSelect(const ScriptCommand& c);
int CmdSetSelectPlusPlus(const ScriptCommand& c);
int CmdSetSelectEx(const ScriptCommand& c);
int CmdSetSelectExM(const ScriptCommand& c);
int CmdSetSelectExPlus(const ScriptCommand& c);
int CmdSetSelectTM(const ScriptCommand& c);
int CmdSetSelectSingle(const ScriptCommand& c);
int CmdSetSelectCst(const ScriptCommand& c);
int CmdSetButton(const ScriptCommand& c);
int CmdEraseButton(const ScriptCommand& c);

// The state of this module as before a run: an empty picture list.
void ResetChoiceCommandsState();
