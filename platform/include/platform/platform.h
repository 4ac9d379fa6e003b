// Every platform service at once.
#pragma once
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/present.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window.h"
