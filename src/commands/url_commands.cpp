// The URL list command: /url.
#include "commands/handlers.h"
#include "commands/setting_commands.h"

// Not yet available: reports itself through script_error and fails.
int cmd_url(HWND window, char** argv, char*, char*, int) { return cmd_not_available(window, argv); }
