// Channel, server and user-list commands: /join, /part, /partall, /ban, /pop, /list,
// /channel, /server, /disconnect, /localinfo, /uwho, /ial, /ignore,
// /auser, /ruser, /rlevel, /flush, /ulist, /dlevel, /aop, /avoice, /protect, /updatenl.
// Handler convention: commands/command_common.h.
#pragma once
#include <windows.h>

#include <cstddef>

// /join, /hop.
int cmd_join(HWND window, char** argv, char* a, char* b, int send);
// /part, /leave.
int cmd_part(HWND window, char** argv, char* a, int send);
int cmd_partall(char** argv, char* a, char* b, int send, int show);
int cmd_ban(HWND window, char** argv, char* a, char* b, int send);
int cmd_pop(HWND window, char** argv);
int cmd_list(char** argv, char* a);
int cmd_channel(HWND window, char** argv, char* a);
int cmd_server(HWND window, char** argv, char* a, char* b, int show);
int cmd_disconnect();
int cmd_localinfo(char** argv, char* a);
// /uwho, /abook.
int cmd_uwho(char** argv, char* a);
// /ial (code 0), /ialmark (1), /ialclear and /clearial (2).
int cmd_ial(HWND window, char** argv, char* a, char* b, int show, int code);
int cmd_ignore(HWND window, char** argv, char* a, char* b, int send, int show);
// /auser (code 0), /guser (1), /iuser (2).
int cmd_auser(HWND window, char** argv, char* a, char* b, int send, int show, int code);
int cmd_ruser(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_rlevel(HWND window, char** argv, char* a, char* b, int show);
int cmd_flush(HWND window, char** argv, char* a, char* b, int show);
int cmd_ulist(HWND window, char** argv, char* a, char* b);
int cmd_dlevel(HWND window, char** argv, char* a, int show);
// /aop, /auto.
int cmd_aop(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_avoice(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_protect(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_updatenl(char* a, char* b);

// ---- shared by the commands that take a nick or an address
// The address type word of a command (0 to 9), the configured type when there is no word,
// -1 for a word that is not a type.
int address_type_word(const char* word);
// The mask of a nick or address word: a word holding "@", "!" or "." is a mask as it stands;
// a nick in the internal address list gives the mask of its address of the type
// (address_mask_make). 0 when the nick's address is not known.
int address_word_mask(const char* word, int type, char* out, size_t size);
// Queues a USERHOST action for a nick whose address is not known (script/userhost.h): the
// flags are the action's, `send` the source mode. 1, or 0 after reporting that too many
// requests are waiting.
int address_request(const char* command, const char* nick, const char* parameter,
                    const char* second, int type, HWND window, int show, int flag2, int flag3,
                    int send, int kind);
