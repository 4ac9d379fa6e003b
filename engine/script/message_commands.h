// Message window and text commands.
#pragma once
#include <cstdint>

extern uint8_t gNameTemplateLoaded;  // 1 once the name-plate atlas is loaded
