#include "engine/script/message_commands.h"

uint8_t gNameTemplateLoaded = 0;
