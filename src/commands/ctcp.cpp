#include "commands/ctcp.h"

line_list* ctcp_throttle_list;
