// Internal address list.
#pragma once

// Empties the list; at_exit 1 at shut-down, 0 at start-up and disconnect.
void ial_clear(int at_exit);

#include "core/line_list.h"
// Timed unbans: text the channel, a blank and the mask; tag the seconds left.
extern line_list* unban_timer_list;

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
// $ibl, $banlist
int id_ibl(ID_HANDLER_ARGS);
// $ial, $ial(), $ialchan()
int id_ial(ID_HANDLER_ARGS);
