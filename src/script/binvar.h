// Binary variables (&name): byte data of up to 8192 bytes.
#pragma once
#include "core/line_list.h"

// Every binary variable in the order made; emptied when a top-level command ends.
extern line_list* binvar_list;

// Commands (handler convention: commands/handlers.h). Not yet available.
// /bset (code 0), /bcopy (code 1).
int cmd_bset(char** argv, int code);
int cmd_bread(char** argv, char* a, char* b);
int cmd_breplace(char** argv, char* b);
int cmd_btrunc(char** argv, char* a);
int cmd_bunset(char** argv, char* b);
int cmd_bwrite(char** argv, char* a, char* b);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_bfind(ID_HANDLER_ARGS);
int id_bvar(ID_HANDLER_ARGS);
