// Message-window layout and side menu.
#pragma once

// Clears the records first to last (inclusive) of the message-window layout gWindowLayout.
void ClearWindowLayoutRecords(int first, int last);
