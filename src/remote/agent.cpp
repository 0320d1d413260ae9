#include "remote/agent.h"

#include <cstring>

void agent_load_settings() {}

void agent_sync_visibility() {}
void agent_check_installed() {}
void agent_timer(int) {}
void agent_shutdown() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/command_common.h"
int agent_command(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_agent)
ID_HANDLER_STUB(id_agentver)
ID_HANDLER_STUB(id_agentstat)

void agent_tags_strip(char* text) {
  static const char* const valued[] = {"\\spd=", "\\pit=", "\\vol=", "\\pau=", "\\chr=", "\\ctx="};
  static const char* const plain[] = {"\\emp\\", "\\rst\\"};
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in;) {
    size_t skip = 0;
    if (*in == '\\') {
      for (const char* tag : valued) {
        size_t n = strlen(tag);
        if (_strnicmp(in, tag, n) != 0) continue;
        const char* close = strchr(in + n, '\\');
        if (close) skip = static_cast<size_t>(close - in) + 1;
        break;
      }
      for (const char* tag : plain)
        if (!skip && _strnicmp(in, tag, strlen(tag)) == 0) skip = strlen(tag);
    }
    if (skip) {
      in += skip;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}
