// Message and CTCP commands: /msg, /notice, /me, /describe, /say, /amsg, /omsg, /ctcp,
// /ctcpreply, /sound, /raw, /nick, /quit. Handler convention: commands/command_common.h.
#pragma once
#include <windows.h>

#include <string>

struct dcc_chat_rec;
struct window_rec;

// /me, /action.
int cmd_me(HWND window, char** argv, char* a, char* b, int send, int show);
// /amsg (code 0), /ame (code 1).
int cmd_amsg(HWND window, char** argv, char* l, char* a, char* b, int send, int show, int code);
// /nick, /anick.
int cmd_nick(HWND window, char** argv, char* a, int send, int show);
int cmd_ctcp(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_ctcpreply(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_describe(HWND window, char** argv, char* a, char* b, int send, int show);
// /msg, /query, /queryrn.
int cmd_msg(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_notice(HWND window, char** argv, char* a, char* b, int send, int show);
// /omsg, /onotice.
int cmd_omsg(HWND window, char** argv, char* a, char* b, int send, int show);
// /raw, /quote.
int cmd_raw(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_quit(char** argv, char* a);
int cmd_say(HWND window, char** argv, char* a, char* b, char* l, int send);
int cmd_sound(HWND window, char** argv, char* a, char* b, int send, int show);

// ---- shared by the talking commands and plain text lines
// argv[first..] joined with the spacing of the line (argv_join); with trim set the blanks
// before the first word are left out.
std::string message_text(char* const* argv, int first, int trim = 0);
// Prints the echo of something sent: attribute 0, wrap indent 2, the window's time stamp.
// Message lines are marked as such for the highlight and the text buffer.
void message_echo(HWND window, const char* text, int colour, int is_message);
// The own nick as an echo shows it: through the nick colours when own messages show the
// nick (the brackets option), else as it is.
const char* message_own_nick(HWND window);
// Sends "AWAY\n" when the auto-unaway option is on and the user is marked away.
void message_auto_unaway(int tag);
// Fails the running command with a script_error code, the command named as typed. Returns 0.
int message_error(char* const* argv, int code);
// 1 when connected to a server; otherwise fails the command with "not connected" (0).
int message_server_needed(char* const* argv);
// Fails the running command with one of its own messages: the string `id` formatted with
// the two texts (script_error code 6). Returns 0.
int message_fail(int id, const char* first, const char* second = nullptr);
// The window a command's own output goes to: the window when it takes printed lines, else
// the Status window.
HWND message_window(HWND window);
// The channel a command names: argv[*at] when it begins with a channel prefix (*at then
// moves past it), else the channel window the command runs in. Its name goes to `name`
// ("" when there is none); returns its window, NULL when none is open.
window_rec* message_channel_argument(HWND window, char* const* argv, int* at, std::string* name);
// The DCC chat of a chat or file-server window, or NULL.
dcc_chat_rec* message_window_chat(const window_rec* rec);
// 1 when the nick holds "@" or a higher symbol in the channel's nick list.
int message_is_operator(window_rec* channel, const char* nick);
// 1 for the single "Message Window".
int message_window_is_single(const window_rec* rec);
