// DCC get: one file a peer offers, received over a direct connection.
#pragma once
#include <windows.h>
#include <ctime>

struct firewall_dcc_report;

struct dcc_get_rec {
  HWND window;                 // the transfer window; 0 until it exists
  char nick[100];              // the sender's nick
  char host[100];              // the sender's host (for ignore masks)
  char address[100];           // the sender's address as dotted text
  char folder[260];            // target folder, ending in a backslash
  char file[260];              // target file name
  int fd;                      // open file handle, -1 when closed
  int state;                   // DCC_GET_*
  unsigned long token;         // token of the offer; 0 when none
  int complete;
  unsigned short port;         // the sender's port; 0 for a passive offer
  unsigned long received;      // bytes of the file present
  unsigned long ack_pending;   // acknowledgement still to be sent (network order); 0 none
  unsigned long size;          // offered size; 0 when not told
  unsigned long resume_at;     // resume position; 0 for a new file
  unsigned long cps;
  int switchbar_state;
  int via_ctcp;                // 1 for an offer that came by CTCP
  int server_stage;
  int nick_folder;             // 1 when files are sorted into a folder per nick
  int finished;
  time_t started, ended;
  DWORD start_tick;
  unsigned long start_pos;     // `received` at the start
  time_t last_activity;
  UINT_PTR socket;             // listening, connecting or data socket
  unsigned long ip;            // the sender's address (host order)
  unsigned long received_percent;
  int fail_reported;
  int folder_chosen;           // 1 when the DCC Get dialog chose folder and file
  int minimise_chosen;         // the DCC Get dialog's "Minimize window": 1 off, 2 on; 0 none
  int window_pending;          // 1 while the transfer window is still to be made
  char status_backlog[400];    // status lines of a get whose window is not made yet
  int requested;               // 1 for an offer of a file the user asked the peer for
  char request_path[260];      // the path asked of a peer's DCC Server ("130")
  char server_reply[260];      // the DCC Server's reply line so far
  int server_reply_length;
  int cancelled;               // 1 once the user ended the get before its end
  // What runs on the file once it is complete (an application, or a command "/..."), from
  // the folder rule of the name as offered, kept from before the user could rename it.
  char action[260];
  int action_kept;
  dcc_get_rec* next;
};

enum { DCC_GET_OFFERED = 1, DCC_GET_ACCEPTED = 2, DCC_GET_RESUMING = 3, DCC_GET_RECEIVING = 4,
       DCC_GET_TIMED_OUT = 5, DCC_GET_DONE = 9 };

extern dcc_get_rec* dcc_get_list;
// The get an event or identifier refers to while an event runs.
extern dcc_get_rec* dcc_get_current;

dcc_get_rec* dcc_get_new();
void dcc_get_free(dcc_get_rec* rec, int keep);
// Keeps the folder rule's application or command for the get's file name, once.
void dcc_get_keep_action(dcc_get_rec* rec);
int dcc_get_is_valid(const dcc_get_rec* rec);
dcc_get_rec* dcc_get_find_by_window(HWND window);
// The get whose socket this is, or NULL.
dcc_get_rec* dcc_get_find_by_socket(UINT_PTR socket);
// WM_DCC_GET_CONNECT, WM_DCC_GET_ACCEPT and WM_DCC_GET_SOCKET: hands the notification to the
// get whose socket wParam is (nothing when there is none).
void dcc_get_socket_message(UINT message, WPARAM wParam, LPARAM lParam);
// Socket notifications (lParam as the sockets layer gives it).
void dcc_get_on_connect(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_on_accept(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_on_read(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_on_write(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_finish(dcc_get_rec* rec, LPARAM lParam);
// Ends a get the user stops (Cancel, or its window closed) as incomplete, whether or not its
// size was told.
void dcc_get_cancel(dcc_get_rec* rec);
void dcc_get_fail(dcc_get_rec* rec, const char* text);
// Finds the host name of the get's peer: taken from another get of the same address that
// knows it, else asked of the DNS queue (the answer goes to every get of that address).
void dcc_get_lookup_host(dcc_get_rec* rec);
// The host name of a peer address: every get from that address takes it.
void dcc_get_host_found(const char* address, const char* host);
// Accepts an offer: folder, file check, window, resume request or connection.
void dcc_get_accept(dcc_get_rec* rec);
void dcc_get_connect(dcc_get_rec* rec);
// WM_DCC_GET_PENDING: runs the pending get work.
void dcc_get_process_pending();
// 1 when a get is in state 3 or 4 (exit confirmation).
int dcc_get_in_progress();
// Closes every get (shut-down).
void dcc_get_close_all();

// One second of the gets: time-outs of waiting gets, refresh of running ones.
void dcc_get_timeout_tick();

// 1 when a get record in use holds this local port.
int dcc_get_port_in_use(int port);

// A DCC Send offer: file (name and extension only), ip in host order, port (0 with a token:
// this side listens), size, token (0 for none). 1 when taken.
int dcc_get_offer(const char* nick, const char* address, const char* file, unsigned long ip,
                  unsigned port, unsigned long size, long token);
// A file offered with a "120" request through our DCC Server: the record holds the peer's
// nick, address, the size, the file and the connection. The send request policy decides
// (WM_DCC_GET_PENDING); acceptance answers "121" with the own nick and the resume position and the
// data follow on the same connection, a refusal answers "151" with the own nick.
void dcc_get_from_server(dcc_get_rec* rec);
// A DCC ACCEPT answering a resume: the get that asked for it connects from position.
// 1 when a get matched and the position is the one asked for.
int dcc_get_accept(const char* nick, const char* file, unsigned port, unsigned long position,
                   long token);
// Stores the path chosen in the DCC Get dialog: its folder (the rules' folder when it has
// none) and its file name; the transfer window is repainted.
void dcc_get_set_filename(dcc_get_rec* rec, const char* path);
// Where a get of an existing file starts, as the setting for an existing file says (resume,
// overwrite, or ask): 1 with *position set, 0 when the get is refused.
int dcc_get_check_filename(dcc_get_rec* rec, unsigned long* position);
// The ignore mask of an offer's sender: "nick!*@host" ("nick!*@*" without a host).
void dcc_ignore_mask(const char* nick, const char* host, char* out, size_t size);
// Adds the ignore of type dcc for a sender and drops the sender's other pending gets.
void dcc_get_ignore_sender(dcc_get_rec* rec);
// Asks a peer for a file. With an address ("host" or "host:port", a dotted address; the DCC
// Server port option when no port is given) the peer's DCC Server is asked ("130") on a
// connection of its own and the file comes on it. Without one the file was asked of the nick's
// file server in its session: the nick's offer of that file is then taken without asking.
// 1 when the request is under way.
int dcc_get_request(const char* nick, const char* address, const char* file);
// 1 (and the request is used up) when an offer of that file from that nick answers a request.
int dcc_get_requested(const char* nick, const char* file);
// The get of a DCC Server request: its connection (FD_CONNECT) and its reply (FD_READ).
void dcc_get_on_server_reply(dcc_get_rec* rec, LPARAM lParam);
// The name part of a requested path (after the last "\" or "/").
const char* dcc_get_request_name(const char* path);

// What the get's attempt through the proxy reports: where the proxy listens for a passive
// offer's sender (the answering offer goes out), the link that stands (receiving starts), or
// a failure.
void dcc_get_on_firewall(dcc_get_rec* rec, const firewall_dcc_report& report);
// The bytes a get may write of a received block: never past the offered size.
unsigned long dcc_get_writable(unsigned long received, unsigned long size, unsigned long got);
// The most reads (of up to 64 KB) one read notification makes before window messages come
// first.
constexpr int DCC_GET_READS_PER_NOTICE = 8;
