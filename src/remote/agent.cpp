#include "remote/agent.h"

void agent_load_settings() {}

void agent_sync_visibility() {}
void agent_check_installed() {}
void agent_timer(int) {}
void agent_shutdown() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int agent_command(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_agent)
ID_HANDLER_STUB(id_agentver)
ID_HANDLER_STUB(id_agentstat)
