#include "tests/layers/shared.h"

int MediaValue();
int CoreValue();

int gScriptLines = 0;

void RunScriptLine() { gScriptLines += Twice(MediaValue()) + CoreValue(); }
