// Script sockets: TCP connections, TCP listeners and UDP sockets that scripts open under
// names of their own. Every socket is asynchronous; the frame hands its notifications here
// and the socket events (SOCKOPEN, SOCKLISTEN, SOCKREAD, SOCKWRITE, SOCKCLOSE, UDPREAD,
// UDPWRITE) let the scripts read and write.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include "core/ids.h"

// Longest socket name a command accepts.
constexpr int SOCK_NAME_MAX = 90;
constexpr int SOCK_NAME_SIZE = 101;
constexpr int SOCK_HOST_SIZE = 101;
constexpr int SOCK_MARK_SIZE = 950;
// Bytes taken from the network by one receive.
constexpr int SOCK_RECEIVE_MAX = 4096;
// Bytes handed to the network by one send.
constexpr int SOCK_SEND_MAX = 8192;
// Most bytes a send queue, and a read queue, hold.
constexpr int SOCK_QUEUE_MAX = 16384;
// Most bytes one /sockread takes.
constexpr int SOCK_READ_MAX = 4096;

enum { SOCK_TCP = 0, SOCK_UDP = 1 };
enum { SOCK_LISTENING = 0, SOCK_CONNECTING = 1, SOCK_ACTIVE = 2, SOCK_INACTIVE = 3 };

// The notification messages of script sockets are SOCK_MSG_* (core/ids.h).

struct script_socket_rec {
  char name[SOCK_NAME_SIZE];     // the script's name for the socket
  char host[SOCK_HOST_SIZE];     // the address or host name given (dotted once known)
  unsigned short port;           // the remote port (for UDP: the last sender's)
  char* send_queue;              // bytes waiting to be sent
  char* read_queue;              // bytes received and not read yet
  int read_len;                  // bytes in read_queue
  int last_read_len;             // bytes the last /sockread took ($sockbr)
  char mark[SOCK_MARK_SIZE];     // the /sockmark text
  int send_len;                  // bytes in send_queue
  int no_line;                   // the last /sockread found no complete line
  int error;                     // the Windows Sockets error of the last event, 0 none
  int kind;                      // SOCK_TCP / SOCK_UDP
  int state;                     // SOCK_LISTENING ... SOCK_INACTIVE
  unsigned short local_port;     // the local port of a listener or UDP socket
  uint32_t remote_ip;            // the peer's address, host order
  uint32_t sent, rcvd;           // byte counters
  time_t opened, last_sent, last_read;
  UINT_PTR socket;               // INVALID_SOCKET once closed
  script_socket_rec* next;
  // Kept by this module only.
  int send_capacity;             // allocated bytes of send_queue
  int read_capacity;             // allocated bytes of read_queue
  int read_waiting;              // the network holds data the full read queue left there
  int udp_keep;                  // UDP: the socket stays after its datagram (-k)
  int udp_target_ip;             // UDP: where the queued bytes go (network order)
  unsigned short udp_target_port;
};

// Every script socket, in the order made.
extern script_socket_rec* socket_list;
// The socket the running event concerns ($sockname, /sockread without a name), or NULL.
extern script_socket_rec* sock_current;
// The connection accepted for the SOCKLISTEN event that runs, or NULL.
extern script_socket_rec* sock_pending_accept;

// Allocation of the queues: realloc-compatible. Tests replace it to make it fail.
extern void* (*sock_queue_realloc)(void* block, size_t size);

// Records.
script_socket_rec* sock_alloc();
// Shuts down and closes the socket, unlinks and frees the record; clears sock_current when
// it is this record.
void sock_free(script_socket_rec* rec);
script_socket_rec* sock_find_by_name(const char* name);
script_socket_rec* sock_find_by_socket(UINT_PTR socket);
// The n-th record (from 1) whose name matches the wildcard mask; n 0 gives NULL and the
// count of matches in *count (when given).
script_socket_rec* sock_match(const char* mask, int n, int* count = nullptr);
// 1 when the pointer is a socket record of the list.
int sock_exists(const script_socket_rec* rec);
// Raises an event for the record: stores the error, makes it the current socket for the
// run and restores the previous one afterwards.
void sock_event(script_socket_rec* rec, const char* name, int code, int error);
// Frees every socket (shut-down).
void sock_free_all();

// Queues: appends bytes (0 when the queue cannot grow), takes bytes off the front.
int sock_queue_append(char** queue, int* length, int* capacity, const char* data, int count);
void sock_queue_consume(char* queue, int* length, int count);
// What /sockread takes from a read queue: into a %variable (line 1) or a &binvar (line 0
// unless -n). The bytes taken off the queue go to *taken, the bytes kept (the line without
// its CR LF, cut to 949 characters for a variable) to *kept. Returns 0 when a line was
// wanted and no line feed is queued (nothing is taken), else 1.
int sock_read_take(const char* queue, int length, int limit, int line, int accept_partial,
                   int* taken, int* kept);

// Socket notifications (SOCK_MSG_ACCEPT, SOCK_MSG_SELECT, SOCK_MSG_CONNECT,
// SOCK_MSG_WRITTEN).
void sock_on_accept(UINT_PTR socket, LPARAM lParam);
void sock_on_read(UINT_PTR socket, LPARAM lParam);
void sock_on_write(UINT_PTR socket, LPARAM lParam);
void sock_on_connect(UINT_PTR socket, LPARAM lParam);
void sock_on_posted_write(script_socket_rec* rec);
// The DNS answer for a socket that /sockopen gave a host name ("" when it failed).
void sock_on_lookup(intptr_t owner, const char* result);

struct line_list;
// Commands (handler convention: commands/command_common.h).
int cmd_sockread(char** argv, char* a, char* b, line_list* locals);
int cmd_sockwrite(char** argv, char* a, char* b);
int cmd_sockudp(char** argv, char* a, char* b);
int cmd_sockopen(char** argv);
int cmd_sockclose(char** argv);
int cmd_socklisten(char** argv);
int cmd_sockaccept(char** argv);
int cmd_sockrename(char** argv);
int cmd_socklist(HWND window, char** argv, char* a);
int cmd_sockmark(char** argv, char* b);


#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $sock(name[,N]) with .name .port .ip .type .saddr .sport .status .sent .rcvd .sq .rq .to
// .ls .lr .mark .wserr .wsmsg
int id_sock(ID_HANDLER_ARGS);
// $sockname, $sockbr and $sockerr of the running event (remote/event_identifiers.cpp):
// 1 a value in out (size bytes), 0 none (no current socket).
int sock_event_value(const char* name, const script_socket_rec* rec, char* out, size_t size);

// 1 when a script socket record in use holds this local port.
int sock_port_in_use(int port);
