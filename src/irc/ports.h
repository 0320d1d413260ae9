// Local ports and binding.
#pragma once

#include "core/util.h"

extern int random_ports;                // [ports] "random": take ports from 1024..65000
extern int bind_local_ip;               // [ports] "bind": bind sockets to local_ip_text
extern char local_ip_text[TEXT_MAX];    // [ports] "address": the dotted address to bind to
