#include "script/file_access.h"
#include "commands/handlers.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_write(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_writeini(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }

ID_HANDLER_STUB(id_read)
ID_HANDLER_STUB(id_readini)
