/*
 * Builds the table that maps each script identifier name to its handler function or to a fixed
 * code, along with the table's entry count. Each entry holds either a handler with the code
 * I_NONE, or no handler and a code from the I_ values. Names ending in "(" are separate entries
 * from the bare names, so "address(" and "address" are two rows, even when both reach the same
 * handler. Many names share one handler: "abs(", "acos(", "int(", "log(" and "sqrt(" all go to
 * id_math. The two forms of a name may also differ: "nick" goes to id_nick_plain and "nick(" to
 * id_nick, while "ctime(" has the handler id_ctime and "ctime" only the code I_CTIME.
 */
#include "app/identifier_table.h"

#include "dcc/dcc_identifiers.h"
#include "dcc/mp3_reader.h"
#include "irc/ial.h"
#include "remote/agent.h"
#include "remote/com.h"
#include "remote/dll.h"
#include "remote/play.h"
#include "remote/regex.h"
#include "remote/remote_identifiers.h"
#include "remote/script_dialog.h"
#include "remote/sockets.h"
#include "remote/voice.h"
#include "script/base.h"
#include "script/binvar.h"
#include "script/calc.h"
#include "script/id_encoding.h"
#include "script/file_access.h"
#include "script/filter.h"
#include "script/hash_table.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "script/id_lists.h"
#include "script/id_window.h"
#include "script/timer.h"
#include "script/variables.h"
#include "script/volume.h"
#include "ui/nick_colours.h"

// An entry served by a function: the handler is set and the code is I_NONE. Names ending in "=" or
// "." (such as "dir=" or "mouse.") are stored whole, like any other name.
#define H(name, handler) {name, handler, I_NONE}
// An entry with no function, only a code. The handler is nullptr, so whatever reads the table has
// to look at the code for these names. Some names appear as both kinds: "aop" and "auto" are codes
// (I_AOP), while "aop(" and "auto(" go to id_aop.
#define E(name, code) {name, nullptr, code}

// The identifier names in the order they are compared, grouped by first letter.
const identifier_entry identifier_table[] = {
    H("abook(", id_abook), H("abs(", id_math), H("acos(", id_math), H("active", id_active),
    H("adate", id_date), H("address(", id_address), H("address", id_address),
    H("addtok(", id_addtok), H("addtokcs(", id_addtok), H("agent(", id_agent),
    H("agentver", id_agentver), H("agentstat", id_agentstat), H("alias(", id_script),
    H("and(", id_and), E("anick", I_ANICK), H("ansi2varn(", id_ansi2varn),
    E("appactive", I_APPACTIVE), E("appstate", I_APPSTATE), H("asc(", id_asc),
    H("asctime(", id_asctime),
    H("asctime", id_asctime), H("asin(", id_math), H("atan(", id_math), E("aop", I_AOP), E("auto", I_AOP),
    H("aop(", id_aop), H("auto(", id_aop), E("avoice", I_AVOICE), H("avoice(", id_avoice),
    E("away", I_AWAY),

    H("banlist(", id_ibl), H("base(", id_base), E("beta", I_BETA), H("bfind(", id_bfind),
    H("bits", id_bits), H("bitoff(", id_bitoff), H("biton(", id_biton), H("bvar(", id_bvar),
    H("bytes(", id_bytes),

    H("calc(", id_calc), E("cancel", I_CANCEL), H("cb(", id_cb), H("cb", id_cb),
    H("chan", id_chan), E("chanmodes", I_CHANMODES), E("chantypes", I_CHANTYPES),
    H("chan(", id_chan),
    H("channel(", id_chan), H("chat(", id_chat), H("chr(", id_chr), H("click(", id_click),
    H("cnick(", id_cnick), H("color(", id_colour), H("colour(", id_colour),
    H("comerr", id_comerr), H("com(", id_com), H("comchan(", id_comchan), H("cos(", id_math),
    H("count(", id_count), H("crc(", id_crc), H("creq", id_dccreq), E("cr", I_CR), E("crlf", I_CRLF),
    H("ctime(", id_ctime), E("ctime", I_CTIME), H("ctimer", id_ctimer), H("ctrlenter", id_ctrlenter),

    H("date(", id_asctime), H("date", id_date), E("daylight", I_DAYLIGHT), H("day", id_day),
    E("dbuw", I_DBUW), E("dbuh", I_DBUH), H("dccignore(", id_dccignore), H("dccignore", id_dccignore_switch),
    H("dccport", id_dccport),
    H("ddename", id_ddename), H("dde(", id_dde), H("dde", id_dde), H("decode(", id_encode), H("deltok(", id_deltok),
    H("dialog(", id_dialog), H("did(", id_did), H("didwm(", id_didwm), H("didtok(", id_didtok),
    H("dir", id_file_chooser), H("dir=", id_file_chooser), H("disk(", id_disk), E("dlevel", I_DLEVEL), H("dll(", id_dll),
    H("duration(", id_duration),

    H("editbox(", id_editbox), E("emailaddr", I_EMAIL), E("email", I_EMAIL),
    H("encode(", id_encode), H("eval(", id_eval), H("evalnext(", id_evalnext),
    H("exists(", id_isfile),

    E("false", I_FALSE), H("file(", id_file), H("file", id_file_chooser), H("file=", id_file_chooser), H("filtered", id_filtered),
    H("finddir(", id_findfile), H("findfile(", id_findfile), H("findtok(", id_findtok),
    H("findtokcs(", id_findtok), H("fline(", id_fline), H("fserv(", id_chat),
    H("fulldate", id_date), E("fullname", I_FULLNAME),

    H("get(", id_get), H("getdir(", id_getdir), H("getdir", id_getdir), H("getdot(", id_getdot),
    H("gettok(", id_gettok), H("gmt(", id_asctime), E("gmt", I_GMT), H("group(", id_group),

    H("hash(", id_hash), H("hfind(", id_hfind), H("hmatch(", id_hfind), H("hregex(", id_hfind),
    H("hget(", id_hget), H("height(", id_width), H("hfile", id_file_chooser), H("hfile=", id_file_chooser),
    H("highlight(", id_highlight), H("highlight", id_highlight), H("hnick(", id_nick), E("host", I_HOST),

    H("ial(", id_ial), H("ialchan(", id_ial), H("ial", id_ial), H("ibl(", id_ibl),
    H("idle", id_idle),
    H("iif(", id_iif), E("ifmatch", I_IFMATCH), E("ignore", I_IGNORE), H("ignore(", id_ignore),
    H("ini(", id_ini), H("initopic(", id_ini), H("inmidi", id_inwave), H("inmp3", id_inwave),
    H("inpaste", id_inpaste), H("inpoly(", id_inpoly), H("input(", id_input), H("inrect(", id_inrect),
    H("instok(", id_instok), H("int(", id_math), H("inwave", id_inwave), E("ip", I_IP),
    H("isbit(", id_isbit), H("isalias(", id_isalias), H("isdde(", id_isdde),
    H("isdir(", id_isfile), H("isfile(", id_isfile), E("isid", I_ISID), H("islower(", id_isupper),
    H("istok(", id_findtok), H("istokcs(", id_findtok), H("isupper(", id_isupper),

    H("lactive", id_active), H("leftwin", id_active), H("left(", id_left), H("len(", id_len),
    H("level(", id_level), E("lf", I_LF), H("line(", id_line), H("lines(", id_lines),
    H("link(", id_link), H("lock(", id_lock), H("lof(", id_file), H("log(", id_math),
    H("logdir", id_logdir), H("longfn(", id_shortfn), H("longip(", id_longip),
    H("lower(", id_upper), H("ltimer", id_ltimer),

    H("maddress(", id_ulist), H("matchtok(", id_matchtok), H("matchtokcs(", id_matchtok),
    H("mask(", id_mask), E("menu", I_MENU), E("me", I_ME), H("mid(", id_mid), H("mididir", id_mididir),
    H("mklogfn(", id_mklogfn), H("mknickfn(", id_mknickfn), H("mkfn(", id_mkfn),
    E("modespl", I_MODESPL),
    H("mode(", id_mode), H("mouse.", id_mouse), H("mp3(", id_mp3), H("mp3dir", id_mp3dir),

    E("network", I_NETWORK), H("nick", id_nick_plain), E("nickmode", I_NICKMODE), H("nick(", id_nick),
    H("nhnick(", id_nick), E("no", I_NO), H("nofile(", id_nofile), H("not(", id_not),
    H("notags(", id_notags), H("nopath(", id_nopath), H("nopnick(", id_nick),
    H("notify(", id_notify), E("null", I_NULL), H("numtok(", id_numtok), H("nvnick(", id_nick),

    E("ok", I_OK), E("online", I_ONLINE), H("onpoly(", id_inpoly), H("opnick(", id_nick),
    H("or(", id_or),
    H("ord(", id_ord), E("os", I_OS),

    H("pic(", id_pic), H("play(", id_play), H("pnick", id_pnick), H("pos(", id_pos), H("poscs(", id_pos),
    E("port", I_PORT), H("portfree(", id_portfree), E("prefix", I_PREFIX), E("prop", I_PROP),
    E("protect", I_PROTECT), H("protect(", id_protect), H("puttok(", id_puttok),

    H("query(", id_query),

    H("r(", id_rand), H("rand(", id_rand), H("read(", id_read), H("read", id_read),
    H("readini(", id_readini), H("readini", id_readini), H("readn", id_readn), H("regex(", id_regex),
    H("regml(", id_regml), H("regsub(", id_regsub), H("remote", id_remote), H("remove(", id_remove),
    H("removecs(", id_remove), H("remtok(", id_remtok), H("remtokcs(", id_remtok),
    H("replace(", id_replace), H("replacecs(", id_replace), H("reptok(", id_reptok),
    H("reptokcs(", id_reptok), E("result", I_RESULT), H("rgb(", id_rgb), H("right(", id_left),
    H("rnick(", id_nick), H("round(", id_round),

    H("script(", id_script), H("script", id_script), H("sdir", id_file_chooser), H("sdir=", id_file_chooser), H("send(", id_get),
    H("server(", id_server), E("server", I_SERVER), H("sdir(", id_sdir),
    H("sfile(", id_sfile), H("shortfn(", id_shortfn), E("show", I_SHOW), H("sin(", id_math),
    H("sline(", id_sline), H("snick(", id_snick), H("snicks", id_snicks),
    H("snotify", id_snotify), H("sock(", id_sock), H("sorttok(", id_sorttok),
    H("sorttokcs(", id_sorttok), H("sqrt(", id_math), H("sreq", id_dccreq), H("str(", id_str),
    H("strip(", id_strip), H("style(", id_style),

    H("tan(", id_math), E("ticks", I_TICKS), E("time", I_TIME), H("time(", id_asctime),
    H("timer(", id_timer), E("timestamp", I_TIMESTAMP), E("timezone", I_TIMEZONE),
    E("titlebar", I_TITLEBAR), H("token(", id_gettok), E("true", I_TRUE),

    H("ulist(", id_ulist), H("upper(", id_upper), H("uptime(", id_uptime), H("url(", id_url),
    H("url", id_url), E("usermode", I_USERMODE),

    H("var(", id_var), H("vc", id_vc), H("vcmd(", id_vcmd), H("vcmdver", id_vcmdver),
    H("vcmdstat", id_vcmdstat), E("version", I_VERSION), H("vnick(", id_nick), H("vol(", id_vol),
    // The program's folder, file and settings file: their names begin with "v".
    H("varndir", id_varndir), H("varnexe", id_varnexe), H("varnini", id_varnini),

    H("wavedir", id_wavedir), H("width(", id_width), H("wildtok(", id_wildtok),
    H("wildtokcs(", id_wildtok), H("window(", id_window), H("wrap(", id_wrap),

    H("xor(", id_xor),

    E("yes", I_YES),
};

#undef H
#undef E

// The entry count is worked out from the array itself: the array's size in bytes divided by the
// size of one entry. Adding or removing an entry changes it with no other edit, so with 300
// entries of 24 bytes each it is 7200 / 24 = 300. It only works here, where identifier_table is
// still a complete array and not a pointer. The cast to int fits because the table has far fewer
// than INT_MAX entries.
const int identifier_table_size =
    static_cast<int>(sizeof identifier_table / sizeof identifier_table[0]);
