#include "remote/agent.h"

void agent_load_settings() {}

void agent_sync_visibility() {}
void agent_check_installed() {}
void agent_timer(int) {}
void agent_shutdown() {}
