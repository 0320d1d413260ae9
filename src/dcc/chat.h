// DCC chat and file-server sessions.
#pragma once
#include <windows.h>
#include <cstdio>
#include <ctime>

#include "core/line_list.h"

struct firewall_dcc_report;
struct window_rec;

constexpr int DCC_CHAT_LINE_MAX = 899;   // a received line without a line end is cut here

struct dcc_chat_rec {
  HWND window;                  // the chat window
  char address[100];            // the peer's address as dotted text
  char nick[100];               // the peer's nick
  char host[100];               // the peer's host (for ignore masks)
  unsigned short port;          // listening port offered, or the peer's port
  unsigned long ip;             // the peer's address (host order) of an incoming offer
  unsigned long token;          // offer token; 0 when none
  int state;                    // DCC_CHAT_*
  int serve;                    // 1 for a file-server session, 0 for a chat
  int serving;                  // 1 when this side serves the files of the session
  int owner_id;                 // the session as the requester of its file-server sends
  char home[260];               // root folder of a served session, ending in a backslash
  char current[260];            // current folder, always inside `home`
  char welcome[260];            // welcome file, then the text of a pending one-line reply
  FILE* read_fp;                // file being paged by `read`
  int page_lines;               // lines per page of `read` (5 to 50)
  int lines_out;                // lines sent in the current page
  long read_size;               // size of the file being read
  int out_stage;                // stage of the output machine
  int columns;                  // names per line of a wide listing (1 to 9)
  int max_gets;                 // gets the peer may run at once
  int wide;                     // 1 while the listing being built is a wide one
  int sizes_in_bytes;           // 1 after "-b", 0 after "-k"
  line_list* out_queue;         // bytes waiting to be sent (the head may be part sent)
  int out_offset;               // bytes of the head already sent
  line_list* list_queue;        // listing lines waiting for the output machine
  char line_pending[256];       // a line of `read` that could not be sent yet
  time_t last_activity;
  int idle_warned;
  int server_request;           // a DCC Server request awaiting its reply: 100 or 110
  int via_server;               // 1 for a request that reached our DCC Server: the answer is
                                // a reply line on its connection
  int close_reason;             // 150 unavailable, 151 rejected, 1 unable to connect,
                                // 2 a reply whose nick is no nick
  char partial[DCC_CHAT_LINE_MAX + 1];   // the received line so far
  int partial_length;
  UINT_PTR socket;
  dcc_chat_rec* next;
};

enum {
  DCC_CHAT_CLOSED = 0,
  DCC_CHAT_LISTENING = 1,       // waiting for the peer to connect to our offer
  DCC_CHAT_CONNECTING = 2,
  DCC_CHAT_CONNECTED = 3,
  DCC_CHAT_OFFERED = 4,         // an incoming offer waiting for acceptance
  DCC_CHAT_ASKING = 5,          // an incoming offer being asked about
};

extern dcc_chat_rec* dcc_chat_list;
// The current DCC chat of the event or command being run (context value).
extern dcc_chat_rec* dcc_chat_current;

struct irc_message;
// A sound request received in a chat (text: what follows "SOUND ", its closing byte removed,
// message: the line as a PRIVMSG to "=nick"): plays the file from the sound folders or says
// that it cannot be found, and writes the line to show into out (TEXT_MAX bytes); returns
// its colour, -1 when nothing is to be shown. The incoming-CTCP code owns it (given at
// start-up); while it is not given the request is shown as it came.
extern int (*dcc_chat_sound_request)(irc_message* message, HWND window, const char* nick,
                                     const char* text, char* out);

// Offers a chat (serve 0) or a file-server session (serve 1) to a nick, or reaches a DCC
// Server at a dotted address. 1 when started.
int dcc_chat_open(const char* nick, int serve, const char* home, int max_gets,
                  const char* welcome);
dcc_chat_rec* dcc_chat_new();
// The chat of a name: "=nick", "Chat nick", "Serve nick" or the nick.
dcc_chat_rec* dcc_chat_find(const char* name);
int dcc_chat_is_valid(const dcc_chat_rec* rec);
// 1 when the chat's connection is established.
int dcc_chat_connected(const dcc_chat_rec* rec);
// Sends one line of text over the chat (a line feed is added): 1 sent, 0 failed.
int dcc_chat_send_line(dcc_chat_rec* rec, const char* text);
void dcc_chat_free(dcc_chat_rec* rec);
// A chat or file-server window is asked to close: CLOSE is raised once with its chat current
// (the second phase only while the window and the chat are there), and the chat ends. 0 when
// a handler closed the window already.
// Raises CLOSE for a chat or file-server window once (the window is marked closing), with
// its chat current; 1 when the window still exists afterwards.
int dcc_chat_close_event(HWND window, dcc_chat_rec* chat);
int dcc_chat_window_closing(HWND window, window_rec* rec);
// A chat or file-server window was made again as `to` (a desktop window or a child again):
// its chat goes on there.
void dcc_chat_window_moved(HWND from, HWND to);
void dcc_chat_connect(dcc_chat_rec* rec);
// Ends the connection of a chat (the window and the record stay).
void dcc_chat_close(dcc_chat_rec* rec);

// The chat whose socket this is, or NULL.
dcc_chat_rec* dcc_chat_find_by_socket(UINT_PTR socket);
// WM_DCC_CHAT_CONNECT, WM_DCC_CHAT_SOCKET and WM_DCC_CHAT_ACCEPT: hands the notification to
// the chat whose socket wParam is (nothing when there is none).
void dcc_chat_socket_message(UINT message, WPARAM wParam, LPARAM lParam);
// Socket notifications (lParam as the sockets layer gives it).
void dcc_chat_on_connect(dcc_chat_rec* rec, LPARAM lParam);
void dcc_chat_on_read(dcc_chat_rec* rec, LPARAM lParam);
void dcc_chat_on_accept(dcc_chat_rec* rec, LPARAM lParam);
// Any other notification: the chat is closed.
void dcc_chat_on_socket_closed(dcc_chat_rec* rec, LPARAM lParam);
// Splits received bytes into lines (the partial line is kept in the record); calls `line`
// for each whole line. A line without a line end is cut at DCC_CHAT_LINE_MAX characters.
// Returns 0 when `line` reported that the record is gone.
int dcc_chat_split(dcc_chat_rec* rec, const char* data, int length,
                   int (*line)(dcc_chat_rec* rec, const char* text));
// WM_DCC_CHAT_PENDING: the incoming offers.
void dcc_chat_process_pending();
// A chat or file-server session asked for through our DCC Server: the record holds the
// peer's nick, address and connection. The chat request policy decides (WM_DCC_CHAT_PENDING); the
// answer is "101"/"111" with the own nick, or "151" with it for a refusal.
void dcc_chat_from_server(dcc_chat_rec* rec);
// Frame command 118.
void dcc_chat_pick();
// 1 when a chat is connected (exit confirmation).
int dcc_chat_in_progress();
// Closes every chat (shut-down).
void dcc_chat_close_all();

// 1 when a chat record in use holds this local port.
int dcc_chat_port_in_use(int port);

// A DCC Chat offer from nick (user@host address) to connect to ip (host order) and port;
// the chat policy decides. 1 when taken.
int dcc_chat_offer(const char* nick, const char* address, unsigned long ip, unsigned port);

// What the chat's attempt through the proxy reports: where the proxy listens for the peer
// (the offer goes out), the link that stands (the chat opens), or a failure.
void dcc_chat_on_firewall(dcc_chat_rec* rec, const firewall_dcc_report& report);

// ---- the file server (fserve.cpp)
// One line from the peer of a served session.
void fserve_command(dcc_chat_rec* rec, const char* line);
// Runs the output machine (after each command and on every FD_WRITE); for a chat it sends
// what waits in the queue.
void fserve_output(dcc_chat_rec* rec);
// Sends a text to the peer: 1 when it was handed over whole, 0 when it must be tried again.
int fserve_send_line(dcc_chat_rec* rec, const char* text);
// Builds the listing of the current folder into list_queue; 0 for a bad mask.
int fserve_list_dir(dcc_chat_rec* rec, const char* mask);
// The path of the current folder below home: "\" at the top, else "\sub\folder".
void fserve_relative(const dcc_chat_rec* rec, char* out, size_t size);
// One second of the file-server sessions: the idle warning and the idle close.
void fserve_idle_tick();
// What a file-server session's idle time asks for (the session's own tick, fserve_idle_tick,
// acts on it): the warning "Closing Idle connection in 30 seconds" once the idle time has
// reached the limit less 30 seconds (limits above 30 only, a connected session that was not
// warned yet), the close once it exceeds the limit.
enum { FSERVE_IDLE_NONE = 0, FSERVE_IDLE_WARN = 1, FSERVE_IDLE_CLOSE = 2 };
int fserve_idle_action(long idle, long limit, int connected, int warned);
// Sends what waits in the queue; 1 when the queue is empty afterwards, 0 when it is not or
// the chat was closed.
int dcc_chat_flush(dcc_chat_rec* rec);
