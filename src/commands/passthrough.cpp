#include "commands/passthrough.h"
#include "commands/message_commands.h"
#include "script/command.h"
#include <cstring>

int cmd_server_passthrough(HWND window, char** argv, char* a, char* b, int send, int show) {
  if (_stricmp(argv[0], "wallchops") == 0) return cmd_omsg(window, argv, a, b, send, show);
  // Sending comes with the pass-through itself; until then every command fails as it does
  // while no server is connected.
  return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_NOT_CONNECTED);
}
