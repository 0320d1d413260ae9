// DCC send: one local file offered to one peer and pushed over a direct connection.
#pragma once
#include <windows.h>
#include <ctime>

#include "dcc/dcc_common.h"
#include "irc/ports.h"

struct firewall_dcc_report;

struct dcc_send_rec {
  HWND window;                 // the transfer window; 0 until it exists
  char nick[100];              // the peer's nick
  char host[100];
  char address[100];           // the peer's address once known, "n/a" before
  char folder[260];            // folder of the file, ending in a backslash
  char file[260];              // file name without folder
  int fd;                      // open file handle, -1 when closed
  int state;                   // DCC_SEND_*
  unsigned long token;         // offer token; 0 when none
  int complete;                // 1 once every byte was sent and acknowledged
  unsigned long packet_size;
  unsigned long acked;         // highest total the peer acknowledged
  unsigned short port;         // the port offered to the peer
  unsigned long sent;          // file position handed to the socket
  unsigned long sent_percent, acked_percent;
  unsigned long size;
  unsigned long resume_at;     // the peer's resume position, 0 for none
  unsigned long cps;
  int switchbar_state;
  int remote_owner;            // nonzero when requested remotely (the file server's id)
  int server_stage;
  int wait_flag;               // 1 while waiting for the pacing timer
  time_t started, ended;
  DWORD start_tick;
  unsigned long start_pos;     // `sent` at the start (the resume position)
  time_t last_activity;
  int start_pending;           // 1 while waiting for the start timer
  int finished;                // 1 once dcc_send_finish has run
  int close_when_done;
  int paced;                   // 1 when the total rate limit applies (file-server sends)
  unsigned long period_bytes;
  DWORD period_tick;
  UINT_PTR socket;             // listening, then data socket; DCC_NO_SOCKET when none
  dcc_ack_reader ack;          // the acknowledgement being read
  int fail_reported;           // the failure was reported (SENDFAIL raised once)
  char reply[260];             // a peer DCC Server's reply line ("121", "132") as it comes
  int reply_length;
  dcc_send_rec* next;
};

enum { DCC_SEND_CREATED = 0, DCC_SEND_WAITING = 1, DCC_SEND_SENDING = 2, DCC_SEND_TIMED_OUT = 5,
       DCC_SEND_DONE = 9 };

extern dcc_send_rec* dcc_send_list;
// The send an event or identifier refers to while an event runs.
extern dcc_send_rec* dcc_send_current;

// Starts sends of one or more files (names separated by tabs) to a nick. 1 started.
int dcc_send_start(const char* nick, const char* files, int remote_owner, int paced,
                   int close_when_done);
dcc_send_rec* dcc_send_new();
void dcc_send_close(dcc_send_rec* rec, int keep);
int dcc_send_is_valid(const dcc_send_rec* rec);
dcc_send_rec* dcc_send_find_by_window(HWND window);
// The send whose socket this is, or NULL.
dcc_send_rec* dcc_send_find_by_socket(UINT_PTR socket);
// WM_DCC_SEND_CONNECT, WM_DCC_SEND_ACCEPT and WM_DCC_SEND_SOCKET: hands the notification to
// the send whose socket wParam is (nothing when there is none).
void dcc_send_socket_message(UINT message, WPARAM wParam, LPARAM lParam);
// 1 when the remotely requested sends in state 1 or 2 reached their maximum.
int dcc_send_limit_reached();
// Offers a file to a nick unless the send limit is reached or the nick is already getting
// that file (a sound a user asked for).
void dcc_send_offer(const char* nick, const char* path);
// Number of running sends of a remote owner.
int dcc_send_count_owner(int owner);
// Socket notifications (lParam as the sockets layer gives it).
void dcc_send_on_connect(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_on_accept(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_read_ack(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_write(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_finish(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_fail(dcc_send_rec* rec, const char* text);
void dcc_send_resend(dcc_send_rec* rec);
// Sends the offer line.
void dcc_send_offer_ctcp(const char* nick, const char* file, unsigned long ip, unsigned port,
                         unsigned long size, unsigned long token);
// The offer line itself (without sending it).
void dcc_send_offer_text(char* out, size_t size, const char* nick, const char* file,
                         unsigned long ip, unsigned port, unsigned long size_of_file,
                         unsigned long token, int fill_spaces);
// Timer 128: writes again every send that waits.
void dcc_send_pace_timer();
// Timer 133: starts the next waiting send.
void dcc_send_kick();
// Frame command 117: pick a file and a nick.
void dcc_send_pick();
// 1 when a send is in state 1 or 2 (exit confirmation).
int dcc_send_in_progress();
// Closes every send (shut-down).
void dcc_send_close_all();

// One second of the sends: time-outs of waiting sends, refresh of running ones.
void dcc_send_timeout_tick();

// 1 when a send record in use holds this local port.
int dcc_send_port_in_use(int port);

// A DCC RESUME: the send waiting for its connection with that nick, port and token (0 for
// none) takes the resume position. 1 when one matched.
int dcc_send_resume(const char* nick, unsigned port, long token, unsigned long position);

// A file asked for with a "130" request through our DCC Server by a peer whose file-server
// session is open: the send (remotely requested by that session's owner id, paced) opens
// the file at path, answers "131" with the own nick and the size on the connection and
// waits there for the peer's "132" with the position to send from. NULL when the file
// cannot be opened (the connection is left to the caller).
dcc_send_rec* dcc_send_serve(const char* nick, const char* address, const char* path, int owner,
                             UINT_PTR socket, unsigned short port);

// Announces a send: flags 1 the notice, 2 the offer of ip without a token, else 4 the offer
// of address_text (a dotted address) with the send's token; then the send awaits its peer.
void dcc_send_request(dcc_send_rec* rec, const char* address_text, unsigned long ip, int flags);
// A token no send or chat holds (1 to 2^31 - 1).
unsigned long dcc_send_new_token();
// What the send's attempt through the proxy reports: where the proxy listens (the offer goes
// out), the link that stands (the data starts), or a failure.
void dcc_send_on_firewall(dcc_send_rec* rec, const firewall_dcc_report& report);
// The bytes a fast send writes at once: the whole packets that fill the window of
// unacknowledged bytes (`in_flight` of `window`), at most what `capacity` holds (one packet
// at least); 0 when the window is full.
unsigned long dcc_send_chunk(unsigned long packet_size, unsigned long in_flight,
                             unsigned long window, unsigned long capacity);

// The amount a paced send may write now (the rate limit); 0 to wait.
unsigned long dcc_send_pace(dcc_send_rec* rec, DWORD now_tick);
