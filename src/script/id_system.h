// Time, file, system and drawing identifiers.
#pragma once
#include "script/identifier.h"

// Identifier handlers (convention: script/identifier.h).
int id_abook(ID_HANDLER_ARGS);
// $date, $adate, $fulldate
int id_date(ID_HANDLER_ARGS);
// $asctime, $date(), $gmt(), $time()
int id_asctime(ID_HANDLER_ARGS);
// $cb, $cb()
int id_cb(ID_HANDLER_ARGS);
// $colour, $color
int id_colour(ID_HANDLER_ARGS);
int id_crc(ID_HANDLER_ARGS);
int id_ctime(ID_HANDLER_ARGS);
int id_day(ID_HANDLER_ARGS);
int id_disk(ID_HANDLER_ARGS);
int id_duration(ID_HANDLER_ARGS);
// $isfile, $isdir, $exists
int id_isfile(ID_HANDLER_ARGS);
// $file(), $lof
int id_file(ID_HANDLER_ARGS);
// $findfile, $finddir
int id_findfile(ID_HANDLER_ARGS);
// $ini, $initopic
int id_ini(ID_HANDLER_ARGS);
// $inwave, $inmidi, $inmp3
int id_inwave(ID_HANDLER_ARGS);
// $inpoly, $onpoly
int id_inpoly(ID_HANDLER_ARGS);
int id_input(ID_HANDLER_ARGS);
int id_inrect(ID_HANDLER_ARGS);
int id_lines(ID_HANDLER_ARGS);
int id_logdir(ID_HANDLER_ARGS);
// $shortfn, $longfn
int id_shortfn(ID_HANDLER_ARGS);
int id_mididir(ID_HANDLER_ARGS);
int id_varndir(ID_HANDLER_ARGS);
int id_varnexe(ID_HANDLER_ARGS);
int id_varnini(ID_HANDLER_ARGS);
int id_mklogfn(ID_HANDLER_ARGS);
int id_mknickfn(ID_HANDLER_ARGS);
int id_mkfn(ID_HANDLER_ARGS);
int id_mp3dir(ID_HANDLER_ARGS);
int id_nofile(ID_HANDLER_ARGS);
int id_nopath(ID_HANDLER_ARGS);
// $pic(file) with .size .width .height
int id_pic(ID_HANDLER_ARGS);
int id_portfree(ID_HANDLER_ARGS);
int id_rgb(ID_HANDLER_ARGS);
int id_style(ID_HANDLER_ARGS);
int id_uptime(ID_HANDLER_ARGS);
int id_wavedir(ID_HANDLER_ARGS);
// "$?" with its forms
int id_prompt(ID_HANDLER_ARGS);
