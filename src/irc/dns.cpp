#include "irc/dns.h"

void dns_on_lookup(HANDLE, LPARAM) {}
void dns_cancel_all() {}
// Not yet available: the DNS queue comes with its own feature.
void dns_lookup_local_host(const char*) {}
