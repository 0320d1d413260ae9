// The identifiers the remote floor answers beside those of its modules' own headers (handler
// convention: script/identifier.h). The program's identifier table names them
// (app/identifier_table.cpp).
#pragma once
#include "script/identifier.h"

// $dde, $ddename, $isdde (remote/dde.cpp)
int id_dde(ID_HANDLER_ARGS);
int id_ddename(ID_HANDLER_ARGS);
int id_isdde(ID_HANDLER_ARGS);
// $getdot, $width and $height, $wrap, $click (remote/picture.cpp)
int id_getdot(ID_HANDLER_ARGS);
int id_width(ID_HANDLER_ARGS);
int id_wrap(ID_HANDLER_ARGS);
int id_click(ID_HANDLER_ARGS);
// $remote (remote/remote_switch_identifier.cpp)
int id_remote(ID_HANDLER_ARGS);
// $editbox (remote/editbox_commands.cpp)
int id_editbox(ID_HANDLER_ARGS);
// $group (remote/script_groups.cpp)
int id_group(ID_HANDLER_ARGS);
// $ctrlenter, $inpaste, $idle, $pnick (remote/state_identifiers.cpp)
int id_ctrlenter(ID_HANDLER_ARGS);
int id_inpaste(ID_HANDLER_ARGS);
int id_idle(ID_HANDLER_ARGS);
int id_pnick(ID_HANDLER_ARGS);
// $nick without parameters: in an event the event's nick, in a DCC chat or file-server window
// the partner's (remote/state_identifiers.cpp)
int id_nick_plain(ID_HANDLER_ARGS);
