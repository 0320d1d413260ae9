#include "irc/proxy.h"

void firewall_load_settings() {}

void firewall_on_connect(UINT_PTR, LPARAM) {}
void firewall_on_read(UINT_PTR, LPARAM) {}
void firewall_free_all() {}

// Not yet available: the proxy client comes with its own feature.
void firewall_tick() {}
// Not yet available: the proxy client comes with its own feature, and stays off.
int firewall_enabled;
int firewall_method;
void firewall_close_owner(int) {}
void firewall_connect(const char*, unsigned short, int) {}
