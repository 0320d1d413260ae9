#include "script/volume.h"
#include "commands/handlers.h"

// Not yet available: reports itself through script_error and fails.
int cmd_vol(char** argv) { return cmd_not_available(nullptr, argv); }

ID_HANDLER_STUB(id_vol)
