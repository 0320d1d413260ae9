// On/off and setting commands: /ajinvite, /ebeeps, /debug, /fsend, /pdcc, /perform, /url,
// /creq, /sreq, /dccserver, /ddeserver, /username (/remote, /events and /ctcps are in
// commands/remote_commands.h; /identd, /firewall and /flood in commands/service_commands.h).
// Handler convention: commands/command_common.h.
//
// The two on/off forms: (a) "on" sets, "off" clears, any other word or none leaves the
// setting; (b) "on" sets, any other word clears, none leaves it. Every command then prints
// the state (when the show flag is set), so the command alone reports it.
#pragma once
#include <windows.h>

// String-table ids (res/strings_winds.rc): each ON text, the OFF text one above it.
enum {
  STR_AJINVITE_ON = 15101,   // "* Auto-join on invite is ON"
  STR_EBEEPS_ON = 15103,     // "* Event beeps are ON"
  STR_DEBUG_ON = 15105,      // "*** Output to debug.log is ON"
  STR_FSEND_ON = 15107,      // "*** Fast Send is ON"
  STR_PDCC_ON = 15109,       // "* Pdcc is ON"
  STR_PERFORM_ON = 15111,    // "* Perform is ON"
  STR_CREQ_ASK = 15113,      // "*** DCC Chat requests pop up a dialog", auto-accepted, ignored
  STR_SREQ_ASK = 15116,      // "*** DCC Send requests pop up a dialog", auto-accepted, ignored
  STR_USERNAME = 15119,      // "* User name: %s"
  STR_EMAILADDR = 15120,     // "* Email address: %s"
};
// The largest DCC send pump amount; "/pdcc on" sets it.
constexpr int PDCC_MAX = 500000;

int cmd_ajinvite(HWND window, char** argv, int show);
int cmd_ebeeps(HWND window, char** argv, int show);
int cmd_debug(char** argv);
int cmd_fsend(HWND window, char** argv, char* a, int show);
int cmd_pdcc(HWND window, char** argv, int show);
int cmd_perform(HWND window, char** argv, char* a, int show);
int cmd_url(HWND window, char** argv, char* a, char* b, int show);
int cmd_creq(HWND window, char** argv, char* a, int show);
int cmd_sreq(HWND window, char** argv, char* a, int show);
int cmd_dccserver(HWND window, char** argv, char* a, int show);
int cmd_ddeserver(HWND window, char** argv, char* a, int show);
// /username and /fullname (code 0, told apart by argv[0]), /emailaddr (code 1).
int cmd_username(HWND window, char** argv, char* a, int show, int code);

// Form (a) and (b) of an on/off word: the new value of a setting that is `value` now.
int setting_form_a(const char* word, int value);
int setting_form_b(const char* word, int value);
