#include "irc/ports.h"

int random_ports;
int bind_local_ip;
char local_ip_text[TEXT_MAX];
