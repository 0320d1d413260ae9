#include "irc/ial.h"

void ial_clear(int) {}

line_list* unban_timer_list;

ID_HANDLER_STUB(id_ibl)
ID_HANDLER_STUB(id_ial)
