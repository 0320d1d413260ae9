// Volume control of the sound devices.
#pragma once

// /vol (handler convention: commands/handlers.h). Not yet available.
int cmd_vol(char** argv);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_vol(ID_HANDLER_ARGS);
