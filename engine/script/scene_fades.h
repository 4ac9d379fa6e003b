// Full-screen fades and the scene changes at their ends. The layer-effect step runs each kind on the
// record that gActiveLayer names and returns what the kind returns (a LayerStep value).
#pragma once
#include <cstdint>

extern int32_t gPendingScript;  // script number of a jump
extern int32_t gPendingTarget;  // slot of a load, or the script index after a jump
// The mode a load was asked from: a load whose file can no longer be read fades back into it.
extern int32_t gLoadRequestMode;

int StepScriptJump();
int StepMovieSceneEnd();
int StepScenePicture();
int StepSceneClear();
int StepSceneReveal();
int StepSwapPicture();
int StepLoadFade();
int StepTitleReturn();

// The state of this module as before a run: no jump or load pending.
void ResetSceneFadesState();
