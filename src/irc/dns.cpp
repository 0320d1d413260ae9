#include "irc/dns.h"

void dns_on_lookup(HANDLE, LPARAM) {}
void dns_cancel_all() {}
