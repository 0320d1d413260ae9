// DCC Server listener: a port on which peers open chats, file-server sessions and file
// transfers with one numbered request line, without an offer through the IRC server.
#pragma once
#include <windows.h>
#include <cstddef>

// ---- settings: [dccserver] "n0", "enabled,port,send,chat,fserve,lookup".
// Field 1: the listener is started at start-up.
extern int dcc_server_enabled;
struct dcc_server_options_rec {
  int port;        // the listening port, default 59
  int send;        // "120" requests (a peer sends a file) are served
  int chat;        // "100" requests (chats) are served
  int fserve;      // "110" and "130" requests (file-server sessions and their files)
  int lookup;      // look up the host name of a requester whose file is taken
};
extern dcc_server_options_rec dcc_server_options;
// The port a peer's DCC Server is called on when an address names none: the option's port,
// 59 when it holds none.
unsigned short dcc_server_port_option();

// Reads [dccserver] at start-up.
void dcc_server_settings_load();
// Writes [dccserver] "n0".
void dcc_server_settings_save();
// The fields of a "n0" text (defaults for missing or bad fields); the text of the fields.
void dcc_server_settings_parse(const char* text, int* enabled, dcc_server_options_rec* out);
void dcc_server_settings_format(int enabled, const dcc_server_options_rec* options, char* out,
                                size_t size);

// ---- the listener
// Closes the listening socket and the client being served; with on, listens again on the
// configured port (FD_ACCEPT on WM_DCC_SERVER_ACCEPT). Failures leave both closed.
void dcc_server_listen(int on);
// 1 while the listening socket is open.
int dcc_server_listening();
// WM_DCC_SERVER_ACCEPT: a connection to the listener.
void dcc_server_accept(LPARAM lParam);
// WM_DCC_SERVER_READ: request bytes from the client being served.
void dcc_server_read(LPARAM lParam);

// Seconds the client being served has left for its request line (0: none is waiting). When
// they run out the client is dropped; the listener stays open.
extern int dcc_server_restart_countdown;
constexpr int DCC_SERVER_TIMEOUT = 15;
// A step of the one-second tick: counts the client's time down and drops it when it ends.
void dcc_server_countdown_tick();

// ---- the request line
// The most bytes of one request line, its line end included.
constexpr int DCC_SERVER_LINE_MAX = 259;

// The request line as it arrives, possibly in pieces.
struct dcc_server_line_rec {
  char bytes[DCC_SERVER_LINE_MAX + 1];
  int length;       // bytes taken so far
  int complete;     // 1 once a line feed came or the line is full
};
// Takes received bytes up to and including the first line feed, never beyond
// DCC_SERVER_LINE_MAX bytes in all; returns how many it took (the rest belongs to whatever
// follows the request on the connection).
int dcc_server_line_take(dcc_server_line_rec* line, const char* data, int length);
// The line without its line end (a carriage return before the line feed is dropped; the text
// ends at a zero byte). out holds DCC_SERVER_LINE_MAX + 1 bytes.
void dcc_server_line_text(const dcc_server_line_rec* line, char* out);

// The answers to a request.
enum {
  DCC_SERVER_DROP = -1,          // no request: closed without an answer
  DCC_SERVER_GO = 0,             // acceptable so far
  DCC_SERVER_UNAVAILABLE = 150,  // "150 unavailable"
  DCC_SERVER_REJECTED = 151,     // "151 rejected"
};

struct dcc_server_request {
  int code;                  // 100, 110, 120 or 130
  char nick[100];            // the nick the requester gives itself
  unsigned long size;        // 120: the size of the offered file
  char file[MAX_PATH];       // 120 and 130: the file's name and extension only
};

// Parses one request line: the code word, the nick word and the arguments, separated by
// blanks. DCC_SERVER_DROP for a line without a known code or without a nick;
// DCC_SERVER_UNAVAILABLE for a nick that is no IRC nick or unusable arguments; DCC_SERVER_GO
// with *out filled. *reason receives the string-table id of the reason of a refusal.
int dcc_server_parse(const char* line, dcc_server_request* out, int* reason);
// The refusals that need no record, for a request from address: the kind switched off here
// or by the lock, too many chats from the address, the file-server limits, an ignored requester.
int dcc_server_check(const dcc_server_request* request, const char* address, int* reason);
// 1 for an IRC nick: a letter or one of []\`_^{|} first, then letters, digits, those
// characters and "-", at most DCC_SERVER_NICK_MAX characters.
int dcc_server_nick_valid(const char* nick);
constexpr int DCC_SERVER_NICK_MAX = 32;
// The kind of a request code as messages name it: "Chat", "Fserve", "Send", "Get".
const char* dcc_server_kind(int code);

// String-table ids (res/strings_dcc.rc).
enum {
  STR_DCCSERVER_ON = 19100,          // "*** DCC Server is ON (%d"
  STR_DCCSERVER_OFF = 19101,         // "*** DCC Server is OFF"
  STR_DCCSERVER_REFUSED = 19102,     // "*** DCC Server: %s request from %s (%s) refused (%s)"
  STR_DCCSERVER_DROPPED = 19103,     // "*** DCC Server: request from %s dropped (%s)"
  STR_DCCSERVER_SERVICE_OFF = 19104,
  STR_DCCSERVER_INVALID_NICK = 19105,
  STR_DCCSERVER_IGNORED = 19106,
  STR_DCCSERVER_TOO_MANY_CHATS = 19107,
  STR_DCCSERVER_SESSION_OPEN = 19108,
  STR_DCCSERVER_FSERVE_BUSY = 19109,
  STR_DCCSERVER_NO_FOLDER = 19110,
  STR_DCCSERVER_INVALID_PARAMETERS = 19111,
  STR_DCCSERVER_HALTED = 19112,
  STR_DCCSERVER_NO_SESSION = 19113,
  STR_DCCSERVER_NO_FILE = 19114,
  STR_DCCSERVER_GETS_BUSY = 19115,
  STR_DCCSERVER_CANCELLED = 19116,
  STR_DCCSERVER_TIMED_OUT = 19117,
  STR_DCCSERVER_NO_REQUEST = 19118,
  STR_DCCSERVER_SECOND_CONNECTION = 19119,
  STR_DCCSERVER_LISTEN_FAILED = 19120,   // "*** DCC Server: unable to listen on port %d"
  STR_DCCSERVER_REQUEST = 19121,     // "*** DCC Server: %s request from %s (%s)"
  STR_DCCSERVER_LOCKED = 19122,
};
