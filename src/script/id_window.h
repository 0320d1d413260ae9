// Window, channel, nick and connection identifiers.
#pragma once
#include "script/identifier.h"

struct window_rec;

// The window a script names: "=nick" the DCC chat window with that nick, any other name
// (the "Status Window", a channel, a query, an "@custom" window ...) the window of that
// name, without regard to case. NULL when there is none.
window_rec* id_window_named(const char* name);

// Identifier handlers (convention: script/identifier.h).
// $active, $lactive, $leftwin
int id_active(ID_HANDLER_ARGS);
// $address, $address()
int id_address(ID_HANDLER_ARGS);
// $script(), $alias(), $script, $scriptline, $scriptdir
int id_script(ID_HANDLER_ARGS);
// $aop(), $auto()
int id_aop(ID_HANDLER_ARGS);
int id_avoice(ID_HANDLER_ARGS);
// $chan, $chan(), $channel()
int id_chan(ID_HANDLER_ARGS);
int id_comchan(ID_HANDLER_ARGS);
// $fline(window,mask,N[,1])
int id_fline(ID_HANDLER_ARGS);
// $nick() and $opnick $nopnick $vnick $nvnick $hnick $nhnick $rnick
int id_nick(ID_HANDLER_ARGS);
int id_ignore(ID_HANDLER_ARGS);
int id_isalias(ID_HANDLER_ARGS);
int id_level(ID_HANDLER_ARGS);
// $line(window,N[,1])
int id_line(ID_HANDLER_ARGS);
int id_link(ID_HANDLER_ARGS);
int id_lock(ID_HANDLER_ARGS);
// $ulist, $maddress
int id_ulist(ID_HANDLER_ARGS);
int id_mask(ID_HANDLER_ARGS);
int id_mode(ID_HANDLER_ARGS);
int id_mouse(ID_HANDLER_ARGS);
int id_notify(ID_HANDLER_ARGS);
int id_protect(ID_HANDLER_ARGS);
int id_query(ID_HANDLER_ARGS);
int id_sline(ID_HANDLER_ARGS);
int id_snick(ID_HANDLER_ARGS);
int id_snicks(ID_HANDLER_ARGS);
int id_snotify(ID_HANDLER_ARGS);
int id_timer(ID_HANDLER_ARGS);
// $url, $url()
int id_url(ID_HANDLER_ARGS);
int id_window(ID_HANDLER_ARGS);
// $server(N|description)
int id_server(ID_HANDLER_ARGS);
