// Text and ini file access: $read, /write, $readini, /writeini, /remini.
#pragma once

// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_write(char** argv, char* a, char* b);
// /writeini and /remini.
int cmd_writeini(char** argv, char* b, char* a);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
// $read, $read()
int id_read(ID_HANDLER_ARGS);
// $readini, $readini()
int id_readini(ID_HANDLER_ARGS);
