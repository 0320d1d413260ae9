#include "script/binvar.h"
#include "commands/handlers.h"

line_list* binvar_list = nullptr;

// Not yet available: each reports itself through script_error and fails.
int cmd_bset(char** argv, int) { return cmd_not_available(nullptr, argv); }
int cmd_bread(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_breplace(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_btrunc(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_bunset(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_bwrite(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }

ID_HANDLER_STUB(id_bfind)
ID_HANDLER_STUB(id_bvar)
