// The identifiers of the lists that the window system and the connection keep.
#pragma once
#include "script/identifier.h"

// Identifier handlers (convention: script/identifier.h).
// $highlight: "$true" while highlighting is on; $highlight(N|text) an entry (see the body).
int id_highlight(ID_HANDLER_ARGS);
// $ibl(channel,N) and $banlist(channel,N); properties .by .date .ctime
int id_ibl(ID_HANDLER_ARGS);
// $ial(mask,N), $ialchan(mask,channel,N); properties .nick .addr .user .host .mark.
// $ial without parameters: "$true" while the list is kept (/ial on), else "$false".
int id_ial(ID_HANDLER_ARGS);
// $cnick(N|nick[,channel]); properties .anymode .nomode .ignore .op .voice .protect .notify
// .modes .levels .colour .method.
int id_cnick(ID_HANDLER_ARGS);
