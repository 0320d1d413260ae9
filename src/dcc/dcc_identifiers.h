// The identifiers the DCC floor answers (handler convention: script/identifier.h). The
// program's identifier table names them (app/identifier_table.cpp).
#pragma once
#include "script/identifier.h"

// $send, $get (dcc/dcc_identifiers.cpp)
int id_get(ID_HANDLER_ARGS);
// $chat, $fserv
int id_chat(ID_HANDLER_ARGS);
// $dccignore(N|file)
int id_dccignore(ID_HANDLER_ARGS);
// $getdir, $getdir()
int id_getdir(ID_HANDLER_ARGS);
// $creq, $sreq, $dccport, the bare $dccignore (dcc/dcc_setting_identifiers.cpp)
int id_dccreq(ID_HANDLER_ARGS);
int id_dccport(ID_HANDLER_ARGS);
int id_dccignore_switch(ID_HANDLER_ARGS);
// $sdir(folder[,title]), $sfile(folder[,title[,button]]) (dcc/file_choosers.cpp)
int id_sdir(ID_HANDLER_ARGS);
int id_sfile(ID_HANDLER_ARGS);
// $file, $hfile, $dir, $sdir alone or with "=" and a prompt (dcc/file_choosers.cpp)
int id_file_chooser(ID_HANDLER_ARGS);
