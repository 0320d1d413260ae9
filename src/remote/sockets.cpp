/*
 * Gives scripts TCP and UDP sockets. Commands create records in socket_list, newest last. Winsock
 * notifications posted to the service window reach the sock_on_* handlers, which raise script
 * events with sock_current pointing at the record, so /sockread and $sockname know which socket is
 * meant. Each record buffers outgoing and incoming bytes in queues that sock_queue_append grows up
 * to SOCK_QUEUE_MAX. A connection accepted on a listener exists only in sock_pending_accept while
 * its SOCKLISTEN event runs, and survives only if /sockaccept names it. Because event scripts can
 * close any socket, the handlers check sock_exists after every event.
 */
#include <winsock2.h>

#include "remote/sockets.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/app.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "dcc/send.h"
#include "irc/dns.h"
#include "irc/ports.h"
#include "irc/server.h"
#include "irc/service_socket.h"
#include "remote/events.h"
#include "script/binvar.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_text.h"
#include "script/variables.h"
#include "ui/colours.h"

// Records in creation order. Names are unique ignoring case, because every command that creates or
// renames a socket checks sock_find_by_name first.
script_socket_rec* socket_list;
// The record whose event is running. It is restored after the event when the previous record still
// exists, and /sockread uses it when no name is given.
script_socket_rec* sock_current;
// A connection accepted but not yet named. It is never in socket_list and is set only while a
// SOCKLISTEN event runs.
script_socket_rec* sock_pending_accept;
// Every queue growth goes through this pointer, so replacing it changes how queues are allocated.
void* (*sock_queue_realloc)(void* block, size_t size) = realloc;

namespace {

// String-table ids (res/strings_sockets.rc).
enum {
  STR_SOCK_NAMED = 4440,        // "* /%s: '%s' %s"
  STR_SOCK_PLAIN = 4441,        // "* /%s: %s"
  STR_SOCK_NAME_TOO_LONG = 4442,
  STR_SOCK_IN_USE = 4443,
  STR_SOCK_SOCKET_ERROR = 4444,
  STR_SOCK_PORT_ERROR = 4445,
  STR_SOCK_BIND_ERROR = 4446,
  STR_SOCK_LISTEN_ERROR = 4447,
  STR_SOCK_UNAVAILABLE = 4448,
  STR_SOCK_UDP_PORT = 4449,     // "* /sockudp: '%s' exists using port %u"
  STR_SOCK_SEND_ERROR = 4450,
  STR_SOCK_NO_SUCH = 4451,
  STR_SOCK_NOT_CONNECTED = 4452,
  STR_SOCK_QUEUE_FULL = 4453,
  STR_SOCK_USE_UDP = 4454,
  STR_SOCK_NO_MATCH = 4455,
  STR_SOCK_NOT_EXIST = 4456,
  STR_SOCK_LIST_HEAD = 4457,    // "* Open sockets:"
  STR_SOCK_LIST_NONE = 4458,    // "* No open sockets"
  STR_SOCK_INVALID_ADDRESS = 4459,
};

// Error codes given to the script for failures that have no Winsock error of their own: running
// out of queue memory and a failed name lookup.
constexpr int SOCK_ERROR_NO_MEMORY = WSAENOBUFS;
constexpr int SOCK_ERROR_NOT_FOUND = WSAHOST_NOT_FOUND;

// A refusal of a command: "* /cmd: 'name' reason", or "* /cmd: reason" without a name.
int refuse(const char* command, const char* name, int reason) {
  char why[TEXT_MAX], text[TEXT_MAX];
  string_table_get(reason, why);
  if (name)
    snprintf(text, sizeof text, string_table_get(STR_SOCK_NAMED), command, name, why);
  else
    snprintf(text, sizeof text, string_table_get(STR_SOCK_PLAIN), command, why);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

int has_wildcards(const char* text) { return strpbrk(text, "*?") != nullptr; }

// The argv index after an optional switch group (the group to *group, "" when none).
int switches(char* const* argv, const char** group) {
  *group = "";
  // Only the word right after the command can be a switch group.
  if (argv[1] && argv_is_switch(argv[1])) {
    *group = argv_word(argv[1]);
    return 2;
  }
  return 1;
}

// A port word: 1 to 65535 into *port; 0 when it is not one.
int port_word(const char* word, unsigned short* port) {
  // Signs, more than five digits and values outside 1 to 65535 are refused. "8080" gives 8080 and
  // "00080" gives 80, while "+80", "0" and "65536" give 0.
  word = argv_word(word ? word : "");
  if (!is_integer(word) || word[0] == '-' || word[0] == '+' || strlen(word) > 5) return 0;
  long value = atol(word);
  if (value < 1 || value > 65535) return 0;
  *port = static_cast<unsigned short>(value);
  return 1;
}

int name_too_long(const char* name) { return strlen(name) > static_cast<size_t>(SOCK_NAME_MAX); }

const char* dotted(uint32_t address, char* out, size_t size) {
  // The address is in host byte order: 0xC0A80001 prints as 192.168.0.1.
  snprintf(out, size, "%u.%u.%u.%u", (address >> 24) & 255, (address >> 16) & 255,
           (address >> 8) & 255, address & 255);
  return out;
}

void link_at_end(script_socket_rec* rec) {
  rec->next = nullptr;
  script_socket_rec** tail = &socket_list;
  while (*tail) tail = &(*tail)->next;
  *tail = rec;
}

// A record not in the list, such as a pending accepted connection, is left as it is.
void unlink(script_socket_rec* rec) {
  for (script_socket_rec** p = &socket_list; *p; p = &(*p)->next)
    if (*p == rec) {
      *p = rec->next;
      return;
    }
}

void close_handle(script_socket_rec* rec) {
  if (rec->socket == INVALID_SOCKET) return;
  // Notifications are switched off before the close so that none arrives for a handle that is
  // gone. A connected TCP socket is first shut down for sending, so the peer sees the end of the
  // stream. The handle is then marked invalid, so a second call does nothing.
  WSAAsyncSelect(rec->socket, service_window(), 0, 0);
  if (rec->kind == SOCK_TCP && rec->state != SOCK_LISTENING) shutdown(rec->socket, SD_SEND);
  closesocket(rec->socket);
  rec->socket = INVALID_SOCKET;
}

void record_free(script_socket_rec* rec) {
  // The record is not unlinked here: callers unlink it first (sock_free) or pass only a record
  // that was never linked. Lookups owned by the record are cancelled.
  close_handle(rec);
  dns_cancel_owner(DNS_KIND_SOCKET, reinterpret_cast<intptr_t>(rec));
  free(rec->send_queue);
  free(rec->read_queue);
  delete rec;
}

// The peer of a connected socket into the record.
void note_peer(script_socket_rec* rec) {
  sockaddr_in peer = {};
  int size = sizeof peer;
  // When getpeername fails the fields keep their old values.
  if (getpeername(rec->socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
    rec->remote_ip = ntohl(peer.sin_addr.s_addr);
    rec->port = ntohs(peer.sin_port);
  }
}

void note_local_port(script_socket_rec* rec) {
  sockaddr_in local = {};
  int size = sizeof local;
  if (getsockname(rec->socket, reinterpret_cast<sockaddr*>(&local), &size) == 0)
    rec->local_port = ntohs(local.sin_port);
}

// The read queue could not grow: the socket is closed with an error, its queue kept as it
// was, and the script hears of it through SOCKCLOSE.
void read_queue_failed(script_socket_rec* rec) {
  close_handle(rec);
  // The state is set before SOCKCLOSE so that the script sees the socket as inactive.
  rec->state = SOCK_INACTIVE;
  sock_event(rec, "SOCKCLOSE", EVENT_CODE_SOCKCLOSE, SOCK_ERROR_NO_MEMORY);
}

// Receives once into the read queue (no more than its room). The bytes received; 0 when
// none came (nothing waiting, the peer closed, an error); -1 when the queue could not grow
// (the socket is closed then).
int receive_once(script_socket_rec* rec) {
  int room = SOCK_QUEUE_MAX - rec->read_len;
  // A full queue leaves the bytes with Winsock. read_waiting makes /sockread ask for another read
  // once it has made room.
  if (room <= 0) {
    rec->read_waiting = 1;
    return 0;
  }
  char buffer[SOCK_RECEIVE_MAX];
  int want = room < SOCK_RECEIVE_MAX ? room : SOCK_RECEIVE_MAX;
  int got;
  if (rec->kind == SOCK_UDP) {
    // A datagram is taken whole; what does not fit in the queue is dropped with it.
    sockaddr_in from = {};
    int size = sizeof from;
    // A datagram is read into the whole buffer and then cut to the room: with 100 bytes of room, a
    // 300-byte datagram queues 100. WSAEMSGSIZE means the datagram was larger than the buffer,
    // which then holds its first part.
    got = recvfrom(rec->socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) got = sizeof buffer;
    if (got > 0) {
      rec->remote_ip = ntohl(from.sin_addr.s_addr);
      rec->port = ntohs(from.sin_port);
      if (got > want) got = want;
    }
  } else {
    got = recv(rec->socket, buffer, want, 0);
  }
  // A close, an error and nothing waiting all give 0; a close is reported through FD_CLOSE.
  if (got <= 0) return 0;
  if (!sock_queue_append(&rec->read_queue, &rec->read_len, &rec->read_capacity, buffer, got)) {
    read_queue_failed(rec);
    return -1;
  }
  rec->rcvd += static_cast<uint32_t>(got);
  rec->last_read = time_now();
  return got;
}

// Sends what the send queue holds: at most SOCK_SEND_MAX bytes a send, until the network
// would block. 0 sent all or would block; otherwise the error (also kept in the record).
int send_queued(script_socket_rec* rec) {
  // TCP sends at most SOCK_SEND_MAX bytes a call and consumes what was accepted. UDP sends the
  // whole queue as one datagram and counts all of it as sent. udp_target_ip already holds
  // inet_addr's network-order value, so it goes into the address unconverted.
  while (rec->send_len > 0 && rec->socket != INVALID_SOCKET) {
    int n;
    if (rec->kind == SOCK_UDP) {
      sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = static_cast<u_long>(rec->udp_target_ip);
      to.sin_port = htons(rec->udp_target_port);
      n = sendto(rec->socket, rec->send_queue, rec->send_len, 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
      if (n > 0) n = rec->send_len;  // one datagram
    } else {
      int count = rec->send_len < SOCK_SEND_MAX ? rec->send_len : SOCK_SEND_MAX;
      n = send(rec->socket, rec->send_queue, count, 0);
    }
    if (n == SOCKET_ERROR) {
      int error = WSAGetLastError();
      // The rest stays queued and is sent from sock_on_write when FD_WRITE arrives.
      if (error == WSAEWOULDBLOCK) return 0;
      rec->error = error;
      return error;
    }
    sock_queue_consume(rec->send_queue, &rec->send_len, n);
    rec->sent += static_cast<uint32_t>(n);
    rec->last_sent = time_now();
  }
  return 0;
}

// Starts the connection of a record whose host is a dotted address. 0 started, else the
// string id of the refusal.
int sock_connect(script_socket_rec* rec) {
  unsigned long address = 0;
  // address is kept in network order for sockaddr_in, while remote_ip gets the host-order value
  // that dotted and $sock print.
  if (!server_is_dotted(rec->host, &address)) return STR_SOCK_INVALID_ADDRESS;
  address = inet_addr(rec->host);
  if (address == INADDR_NONE) return STR_SOCK_INVALID_ADDRESS;
  // The local end is opened on a port of the DCC range.
  UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, nullptr, PORT_KIND_CONNECT,
                                PORT_MODE_RANGE);
  if (s == INVALID_SOCKET) return STR_SOCK_SOCKET_ERROR;
  rec->socket = s;
  rec->remote_ip = ntohl(address);
  socket_set_keepalive(s);
  // WSAAsyncSelect makes the socket non-blocking, and it must come before connect so that the
  // FD_CONNECT completion reaches sock_on_connect. connect then normally fails with
  // WSAEWOULDBLOCK, which is not an error. On failure the handle is closed but the record is left
  // to the caller.
  if (WSAAsyncSelect(s, service_window(), SOCK_MSG_CONNECT, FD_CONNECT) == SOCKET_ERROR) {
    close_handle(rec);
    return STR_SOCK_SOCKET_ERROR;
  }
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(rec->port);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    close_handle(rec);
    return STR_SOCK_SOCKET_ERROR;
  }
  note_local_port(rec);
  return 0;
}

// A connection or lookup that failed after the command: SOCKOPEN with the error.
void open_failed(script_socket_rec* rec, int error) {
  close_handle(rec);
  rec->state = SOCK_INACTIVE;
  sock_event(rec, "SOCKOPEN", EVENT_CODE_SOCKOPEN, error);
}

// The data of /sockwrite and /sockudp from argv[index] on: with "b" a byte count and then
// a &binvar (or text); else a &binvar (unless "t") with an optional count, or the text of
// the rest of the line. "n" appends CR LF. 1 done, 0 refused (error set).
int data_read(char* const* argv, int index, const char* group, const char* command,
              std::string* out) {
  // "-b s 5 hello world" sends "hello", and "s &data 10" sends the first 10 bytes of &data. With
  // "-t", a word starting with "&" is plain text. A count of 0 leaves no data, which the callers
  // refuse.
  out->clear();
  long count = -1;
  if (argv_switch_has(group, 'b')) {
    const char* word = argv_word(argv[index] ? argv[index] : "");
    long long number = 0;
    if (!is_integer(word) || word[0] == '-') return script_error(nullptr, command, nullptr, SCRIPT_ERROR_INVALID);
    if (!number_in_range(word, 0, LONG_MAX, 0, &number)) return number_range_error(command, word);
    count = static_cast<long>(number);
    index++;
  }
  if (!argv[index]) return script_error(nullptr, command, nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* first = argv_word(argv[index]);
  if (first[0] == '&' && !argv_switch_has(group, 't')) {
    // Without -b, a count may follow the binary variable, and it must be the last word.
    if (count < 0 && argv[index + 1]) {
      const char* word = argv_word(argv[index + 1]);
      long long number = 0;
      if (!is_integer(word) || word[0] == '-' || argv[index + 2])
        return script_error(nullptr, command, nullptr, SCRIPT_ERROR_INVALID);
      if (!number_in_range(word, 0, LONG_MAX, 0, &number)) return number_range_error(command, word);
      count = static_cast<long>(number);
    }
    line_list* node = binvar_find(first, nullptr);
    if (!node) return script_error(nullptr, command, nullptr, SCRIPT_ERROR_INVALID);
    size_t length = binvar_length(node);
    if (count >= 0 && static_cast<size_t>(count) < length) length = static_cast<size_t>(count);
    out->assign(reinterpret_cast<const char*>(binvar_data(node)), length);
  } else {
    char text[TEXT_MAX] = "";
    argv_join(index, text, argv, sizeof text);
    out->assign(argv_word(text));
    if (count >= 0 && static_cast<size_t>(count) < out->size()) out->resize(static_cast<size_t>(count));
  }
  // CR LF is added after any cut, so the count never removes it.
  if (argv_switch_has(group, 'n')) out->append("\r\n");
  return 1;
}

// A new UDP socket on the local port (0: one of the DCC range). The refusal's id, or 0.
int udp_create(script_socket_rec* rec, unsigned short port) {
  unsigned short bound = 0;
  // A given port must be bound exactly, and a failure there is a bind refusal; port 0 takes one
  // from the DCC range. When the bound port is not reported, it is read back from the socket.
  UINT_PTR s = port ? socket_open_port(port, port, &bound, PORT_KIND_UDP, PORT_MODE_STRICT)
                    : socket_open_port(dcc_port_first, dcc_port_last, &bound, PORT_KIND_UDP,
                                       PORT_MODE_RANGE);
  if (s == INVALID_SOCKET) return port ? STR_SOCK_BIND_ERROR : STR_SOCK_SOCKET_ERROR;
  rec->socket = s;
  rec->local_port = bound;
  if (!rec->local_port) note_local_port(rec);
  if (WSAAsyncSelect(s, service_window(), SOCK_MSG_SELECT, FD_READ | FD_WRITE | FD_CLOSE) ==
      SOCKET_ERROR) {
    close_handle(rec);
    return STR_SOCK_SOCKET_ERROR;
  }
  return 0;
}

const char* state_name(int state) {
  // Any state other than the three named ones reads as inactive.
  switch (state) {
    case SOCK_LISTENING: return "listening";
    case SOCK_CONNECTING: return "connecting";
    case SOCK_ACTIVE: return "active";
  }
  return "inactive";
}

long seconds_since(time_t when) {
  time_t now = time_now();
  // Gives 0 for an unset time and for one not in the past, so a clock set back never gives a
  // negative age.
  return when && now > when ? static_cast<long>(now - when) : 0;
}

}  // namespace

// ---------------------------------------------------------------- records

script_socket_rec* sock_alloc() {
  // The record is value-initialised, so every counter, queue and text starts at zero or empty;
  // only the handle and the three times are set here.
  script_socket_rec* rec = new (std::nothrow) script_socket_rec();
  if (!rec) return nullptr;
  rec->socket = INVALID_SOCKET;
  rec->opened = rec->last_sent = rec->last_read = time_now();
  return rec;
}

void sock_free(script_socket_rec* rec) {
  if (!rec) return;
  // The globals are cleared so that no later event or /sockread reaches the freed record.
  unlink(rec);
  if (sock_current == rec) sock_current = nullptr;
  if (sock_pending_accept == rec) sock_pending_accept = nullptr;
  record_free(rec);
}

script_socket_rec* sock_find_by_name(const char* name) {
  if (!name) return nullptr;
  for (script_socket_rec* r = socket_list; r; r = r->next)
    if (!_stricmp(r->name, name)) return r;
  return nullptr;
}

script_socket_rec* sock_find_by_socket(UINT_PTR socket) {
  if (socket == INVALID_SOCKET) return nullptr;
  for (script_socket_rec* r = socket_list; r; r = r->next)
    if (r->socket == socket) return r;
  return nullptr;
}

// n counts matches from 1 in list order; n 0, or n past the last match, gives NULL. With sockets
// a1, b and a2 and mask a*, n 2 gives a2 and count 2.
script_socket_rec* sock_match(const char* mask, int n, int* count) {
  int k = 0;
  script_socket_rec* found = nullptr;
  for (script_socket_rec* r = socket_list; r; r = r->next) {
    if (!wildcard_match(mask, r->name, 0)) continue;
    if (++k == n) found = r;
  }
  if (count) *count = k;
  return found;
}

int sock_exists(const script_socket_rec* rec) {
  // Compares pointers with the list, so a record freed by a script event, or one that is only
  // pending, reads as gone.
  if (!rec) return 0;
  for (script_socket_rec* r = socket_list; r; r = r->next)
    if (r == rec) return 1;
  return 0;
}

void sock_event(script_socket_rec* rec, const char* name, int code, int error) {
  // The error is stored even when remote events are off, so $sock().wserr still reflects it.
  if (!sock_exists(rec)) return;
  rec->error = error;
  if (!remote_enabled()) return;
  script_socket_rec* saved = sock_current;
  sock_current = rec;
  event_trigger(nullptr, name, code, 0);
  // The event may free the saved record, so it is restored only when it still exists.
  sock_current = sock_exists(saved) ? saved : nullptr;
}

void sock_free_all() {
  while (socket_list) sock_free(socket_list);
  if (sock_pending_accept) {
    record_free(sock_pending_accept);
    sock_pending_accept = nullptr;
  }
}

int sock_port_in_use(int port) {
  // Only open handles count, so the old local port of a closed record is free.
  for (script_socket_rec* r = socket_list; r; r = r->next)
    if (r->socket != INVALID_SOCKET && r->local_port == port) return 1;
  return 0;
}

// ---------------------------------------------------------------- queues

int sock_queue_append(char** queue, int* length, int* capacity, const char* data, int count) {
  if (count <= 0) return 1;
  // Growth doubles from the current capacity, or from 1024, and is capped at SOCK_QUEUE_MAX:
  // appending 3000 bytes to an empty queue gives a capacity of 4096. When even the cap is too
  // small, or the allocation fails, 0 is returned and the queue is unchanged.
  if (*length + count > *capacity) {
    int wanted = *capacity ? *capacity : 1024;
    while (wanted < *length + count) wanted *= 2;
    if (wanted > SOCK_QUEUE_MAX) wanted = SOCK_QUEUE_MAX;
    if (wanted < *length + count) return 0;
    char* grown = static_cast<char*>(sock_queue_realloc(*queue, static_cast<size_t>(wanted)));
    if (!grown) return 0;
    *queue = grown;
    *capacity = wanted;
  }
  memcpy(*queue + *length, data, static_cast<size_t>(count));
  *length += count;
  return 1;
}

void sock_queue_consume(char* queue, int* length, int count) {
  if (count <= 0) return;
  // Consuming all or more simply empties the queue; otherwise the rest moves to the front.
  if (count >= *length) {
    *length = 0;
    return;
  }
  memmove(queue, queue + count, static_cast<size_t>(*length - count));
  *length -= count;
}

int sock_read_take(const char* queue, int length, int limit, int line, int accept_partial,
                   int* taken, int* kept) {
  *taken = *kept = 0;
  // The scan is limited to limit bytes, so a line feed further on is not seen.
  int available = length < limit ? length : limit;
  if (available < 0) available = 0;
  if (!line) {
    *taken = *kept = available;
    return 1;
  }
  // With limit 100, "ab\r\ncd" gives taken 4 (through the line feed) and kept 2 ("ab"), while
  // "abc" gives 0 unless accept_partial is set. With limit 2, "abcd" gives taken and kept 2.
  const char* feed = available ? static_cast<const char*>(memchr(queue, '\n', static_cast<size_t>(available))) : nullptr;
  if (feed) {
    *taken = static_cast<int>(feed - queue) + 1;
    *kept = *taken - 1;
  } else if (available && (accept_partial || available >= limit)) {
    // A last line without its line feed; or a line longer than one read, taken in pieces
    // so that it never blocks the queue.
    *taken = *kept = available;
  } else {
    return 0;
  }
  // A CR before the cut is dropped from kept but still taken from the queue.
  if (*kept && queue[*kept - 1] == '\r') (*kept)--;
  return 1;
}

// ---------------------------------------------------------------- notifications

void sock_on_connect(UINT_PTR socket, LPARAM lParam) {
  script_socket_rec* rec = sock_find_by_socket(socket);
  // Only a record still waiting for its connection is handled.
  if (!rec || rec->state != SOCK_CONNECTING) return;
  int error = WSAGETSELECTERROR(lParam);
  // On failure the handle is closed. Either way SOCKOPEN tells the script, with the error in the
  // record.
  if (error) {
    rec->state = SOCK_INACTIVE;
    close_handle(rec);
  } else {
    rec->state = SOCK_ACTIVE;
    rec->opened = rec->last_sent = rec->last_read = time_now();
    note_peer(rec);
    note_local_port(rec);
    // From now on, the connection's reads, writes and close come as SOCK_MSG_SELECT.
    WSAAsyncSelect(socket, service_window(), SOCK_MSG_SELECT, FD_READ | FD_WRITE | FD_CLOSE);
  }
  sock_event(rec, "SOCKOPEN", EVENT_CODE_SOCKOPEN, error);
}

void sock_on_accept(UINT_PTR socket, LPARAM lParam) {
  script_socket_rec* listener = sock_find_by_socket(socket);
  if (!listener || listener->state != SOCK_LISTENING) return;
  int error = WSAGETSELECTERROR(lParam);
  script_socket_rec* accepted = nullptr;
  if (!error) {
    sockaddr_in peer = {};
    int size = sizeof peer;
    UINT_PTR s = accept(socket, reinterpret_cast<sockaddr*>(&peer), &size);
    if (s == INVALID_SOCKET) {
      error = WSAGetLastError();
      // Nothing was waiting after all, so no event is raised.
      if (error == WSAEWOULDBLOCK) return;
    } else {
      accepted = sock_alloc();
      if (!accepted) {
        closesocket(s);
        error = SOCK_ERROR_NO_MEMORY;
      } else {
        // Until /sockaccept names it, the connection is nobody's: no notification for it.
        WSAAsyncSelect(s, service_window(), 0, 0);
        accepted->socket = s;
        accepted->kind = SOCK_TCP;
        accepted->state = SOCK_ACTIVE;
        accepted->remote_ip = ntohl(peer.sin_addr.s_addr);
        accepted->port = ntohs(peer.sin_port);
        // The host text of an accepted connection is the peer's dotted address.
        dotted(accepted->remote_ip, accepted->host, sizeof accepted->host);
        note_local_port(accepted);
      }
    }
  }
  // The previous pending value is saved and put back, so a SOCKLISTEN run inside another event
  // does not lose the outer one.
  script_socket_rec* saved = sock_pending_accept;
  sock_pending_accept = accepted;
  // SOCKLISTEN is raised even when accepting failed, carrying the error. A /sockaccept during this
  // event takes the connection.
  sock_event(listener, "SOCKLISTEN", EVENT_CODE_SOCKLISTEN, error);
  // Not taken by /sockaccept: the connection is closed.
  if (accepted && sock_pending_accept == accepted) record_free(accepted);
  sock_pending_accept = saved;
}

void sock_on_read(UINT_PTR socket, LPARAM lParam) {
  script_socket_rec* rec = sock_find_by_socket(socket);
  // Both FD_READ and FD_CLOSE arrive here; a listener never has data.
  if (!rec || rec->state == SOCK_LISTENING) return;
  int event = WSAGETSELECTEVENT(lParam);
  int udp = rec->kind == SOCK_UDP;
  if (event == FD_CLOSE) {
    if (udp) return;
    // What the peer sent before it closed is read and offered before the close is told.
    int error = WSAGETSELECTERROR(lParam);
    // Each chunk raises SOCKREAD so that the script can empty the queue. The loop ends when
    // nothing more comes, when the queue stays full, or when the script freed the record.
    for (;;) {
      int got = receive_once(rec);
      if (got < 0) return;  // the queue could not grow: SOCKCLOSE has been raised
      if (got == 0) break;
      sock_event(rec, "SOCKREAD", EVENT_CODE_SOCKREAD, 0);
      if (!sock_exists(rec)) return;
      if (rec->read_len >= SOCK_QUEUE_MAX) break;  // left unread: nothing more fits
    }
    // Bytes left in the queue stay readable by /sockread after the close, since an inactive socket
    // is not refused there.
    close_handle(rec);
    rec->state = SOCK_INACTIVE;
    rec->read_waiting = 0;
    sock_event(rec, "SOCKCLOSE", EVENT_CODE_SOCKCLOSE, error);
    return;
  }
  int error = WSAGETSELECTERROR(lParam);
  int got = error ? 0 : receive_once(rec);
  if (got < 0) return;
  // A read with no new bytes still raises SOCKREAD when the queue was full, so the script can read
  // and make room.
  if (got == 0 && !error && !rec->read_waiting) return;
  sock_event(rec, udp ? "UDPREAD" : "SOCKREAD", udp ? EVENT_CODE_UDPREAD : EVENT_CODE_SOCKREAD,
             error);
}

void sock_on_write(UINT_PTR socket, LPARAM lParam) {
  script_socket_rec* rec = sock_find_by_socket(socket);
  // With nothing queued, the notification has nothing to finish.
  if (!rec || rec->state == SOCK_LISTENING || rec->send_len == 0) return;
  int error = WSAGETSELECTERROR(lParam);
  if (!error) error = send_queued(rec);
  if (!error && rec->send_len) return;  // more when the network takes it
  // A UDP socket without -k is freed once its datagram is sent or has failed, and no UDPWRITE is
  // raised.
  if (rec->kind == SOCK_UDP && !rec->udp_keep) {
    sock_free(rec);
    return;
  }
  int udp = rec->kind == SOCK_UDP;
  sock_event(rec, udp ? "UDPWRITE" : "SOCKWRITE", udp ? EVENT_CODE_UDPWRITE : EVENT_CODE_SOCKWRITE,
             error);
}

void sock_on_posted_write(script_socket_rec* rec) {
  // The message was posted by /sockudp, and the socket may have been closed before it arrived.
  if (!sock_exists(rec)) return;
  int udp = rec->kind == SOCK_UDP;
  sock_event(rec, udp ? "UDPWRITE" : "SOCKWRITE", udp ? EVENT_CODE_UDPWRITE : EVENT_CODE_SOCKWRITE,
             0);
}

void sock_on_lookup(intptr_t owner, const char* result) {
  // The owner given to the lookup is the record's address; sock_exists catches a record closed in
  // the meantime.
  script_socket_rec* rec = reinterpret_cast<script_socket_rec*>(owner);
  if (!sock_exists(rec) || rec->state != SOCK_CONNECTING) return;
  if (!result || !result[0]) {
    open_failed(rec, SOCK_ERROR_NOT_FOUND);
    return;
  }
  str_copy(rec->host, result, sizeof rec->host);
  // sock_connect returns a refusal id, not an error. The error given to SOCKOPEN comes from
  // WSAGetLastError, or is WSAEINVAL when none was set.
  if (sock_connect(rec)) open_failed(rec, WSAGetLastError() ? WSAGetLastError() : WSAEINVAL);
}

// ---------------------------------------------------------------- commands

int cmd_sockopen(char** argv) {
  if (!argv[1] || !argv[2] || !argv[3])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[1]);
  if (name_too_long(name)) return refuse(argv[0], name, STR_SOCK_NAME_TOO_LONG);
  if (sock_find_by_name(name)) return refuse(argv[0], name, STR_SOCK_IN_USE);
  unsigned short port;
  const char* port_text = argv_word(argv[3]);
  // A non-number, or a port of 0 or below, is a parameter error; a number above 65535 is a port
  // refusal.
  if (!is_integer(port_text) || atol(port_text) <= 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (!port_word(port_text, &port)) return refuse(argv[0], name, STR_SOCK_PORT_ERROR);
  const char* host = argv_word(argv[2]);
  script_socket_rec* rec = sock_alloc();
  if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  str_copy(rec->name, name, sizeof rec->name);
  str_copy(rec->host, host, sizeof rec->host);
  rec->port = port;
  rec->kind = SOCK_TCP;
  rec->state = SOCK_CONNECTING;
  // A dotted host connects now and any other host is looked up first; both paths end in a SOCKOPEN
  // event. The record is linked only after success, so a refused command leaves the list
  // unchanged.
  if (server_is_dotted(host, nullptr)) {
    int refusal = sock_connect(rec);
    if (refusal) {
      record_free(rec);
      return refuse(argv[0], name, refusal);
    }
  } else if (!dns_request(reinterpret_cast<intptr_t>(rec), name, host, 0, DNS_KIND_SOCKET)) {
    record_free(rec);
    return refuse(argv[0], name, STR_SOCK_SOCKET_ERROR);
  }
  link_at_end(rec);
  return 1;
}

int cmd_socklisten(char** argv) {
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[1]);
  if (name_too_long(name)) return refuse(argv[0], name, STR_SOCK_NAME_TOO_LONG);
  if (sock_find_by_name(name)) return refuse(argv[0], name, STR_SOCK_IN_USE);
  unsigned short port = 0;
  if (argv[2] && !port_word(argv[2], &port)) return refuse(argv[0], name, STR_SOCK_PORT_ERROR);
  unsigned short bound = 0;
  // A given port is bound exactly; without one, any free port is taken and read back.
  UINT_PTR s = port ? socket_open_port(port, port, &bound, PORT_KIND_LISTEN, PORT_MODE_STRICT)
                    : socket_open_port(0, 0, &bound, PORT_KIND_LISTEN, PORT_MODE_ANY);
  if (s == INVALID_SOCKET) return refuse(argv[0], name, port ? STR_SOCK_PORT_ERROR : STR_SOCK_SOCKET_ERROR);
  script_socket_rec* rec = sock_alloc();
  if (!rec) {
    closesocket(s);
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  }
  str_copy(rec->name, name, sizeof rec->name);
  rec->socket = s;
  rec->kind = SOCK_TCP;
  rec->state = SOCK_LISTENING;
  rec->local_port = bound;
  if (!rec->local_port) note_local_port(rec);
  str_copy(rec->host, "0.0.0.0", sizeof rec->host);
  if (WSAAsyncSelect(s, service_window(), SOCK_MSG_ACCEPT, FD_ACCEPT) == SOCKET_ERROR) {
    record_free(rec);
    return refuse(argv[0], name, STR_SOCK_LISTEN_ERROR);
  }
  link_at_end(rec);
  return 1;
}

int cmd_sockaccept(char** argv) {
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[1]);
  if (name_too_long(name)) return refuse(argv[0], name, STR_SOCK_NAME_TOO_LONG);
  if (sock_find_by_name(name)) return refuse(argv[0], name, STR_SOCK_IN_USE);
  script_socket_rec* rec = sock_pending_accept;
  // Only valid during a SOCKLISTEN event, while a connection is pending.
  if (!rec) return refuse(argv[0], name, STR_SOCK_UNAVAILABLE);
  if (WSAAsyncSelect(rec->socket, service_window(), SOCK_MSG_SELECT,
                     FD_READ | FD_WRITE | FD_CLOSE) == SOCKET_ERROR)
    return refuse(argv[0], name, STR_SOCK_SOCKET_ERROR);
  str_copy(rec->name, name, sizeof rec->name);
  rec->opened = rec->last_sent = rec->last_read = time_now();
  // Clearing sock_pending_accept tells sock_on_accept that the connection was taken and must not
  // be freed. If setting notifications fails first, the connection stays pending and is freed
  // after the event.
  sock_pending_accept = nullptr;
  link_at_end(rec);
  return 1;
}

int cmd_sockclose(char** argv) {
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* mask = argv_word(argv[1]);
  int closed = 0;
  for (script_socket_rec* r = socket_list; r;) {
    // next is read before the record may be freed. Closing this way raises no SOCKCLOSE.
    script_socket_rec* next = r->next;
    if (wildcard_match(mask, r->name, 0)) {
      sock_free(r);
      closed++;
    }
    r = next;
  }
  if (!closed) return refuse(argv[0], nullptr, STR_SOCK_NO_MATCH);
  return 1;
}

int cmd_sockrename(char** argv) {
  if (!argv[1] || !argv[2]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[1]);
  const char* renamed = argv_word(argv[2]);
  script_socket_rec* rec = sock_find_by_name(name);
  if (!rec) return refuse(argv[0], name, STR_SOCK_NOT_EXIST);
  if (name_too_long(renamed)) return refuse(argv[0], renamed, STR_SOCK_NAME_TOO_LONG);
  script_socket_rec* other = sock_find_by_name(renamed);
  // Renaming to the same name in another case is allowed, since the only match is the record
  // itself.
  if (other && other != rec) return refuse(argv[0], renamed, STR_SOCK_IN_USE);
  str_copy(rec->name, renamed, sizeof rec->name);
  return 1;
}

int cmd_sockmark(char** argv, char* b) {
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[1]);
  script_socket_rec* rec = sock_find_by_name(name);
  if (!rec) return refuse(argv[0], name, STR_SOCK_NO_SUCH);
  b[0] = 0;
  // The mark is the rest of the line, and no text clears it. b serves as scratch space of TEXT_MAX
  // bytes.
  if (argv[2]) argv_join(2, b, argv, TEXT_MAX);
  str_copy(rec->mark, argv_word(b), sizeof rec->mark);
  return 1;
}

int cmd_socklist(HWND window, char** argv, char* a) {
  HWND where = window_is_printable(window) ? window : status_window;
  const char* mask = argv[1] ? argv_word(argv[1]) : "*";
  int shown = 0;
  for (script_socket_rec* r = socket_list; r; r = r->next) {
    if (!wildcard_match(mask, r->name, 0)) continue;
    if (!shown++) window_print(where, string_table_get(STR_SOCK_LIST_HEAD), colour_info);
    char address[32];
    // The host column shows the peer's address when it is known, else the host text. The port is
    // the local one for listeners and UDP sockets and the remote one otherwise.
    const char* host = r->remote_ip ? dotted(r->remote_ip, address, sizeof address) : r->host;
    unsigned port = r->state == SOCK_LISTENING || r->kind == SOCK_UDP ? r->local_port : r->port;
    snprintf(a, TEXT_MAX, "%s %s:%u %s %s", r->name, host[0] ? host : "0.0.0.0", port,
             r->kind == SOCK_UDP ? "udp" : "tcp", state_name(r->state));
    window_print(where, a, colour_info);
  }
  if (!shown) window_print(where, string_table_get(STR_SOCK_LIST_NONE), colour_info);
  return 1;
}

int cmd_sockwrite(char** argv, char*, char*) {
  const char* group;
  int i = switches(argv, &group);
  if (!argv[i] || !argv[i + 1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[i]);
  std::string data;
  if (!data_read(argv, i + 1, group, argv[0], &data)) return 0;
  if (data.empty()) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  int wild = has_wildcards(name);
  int written = 0;
  for (script_socket_rec* r = socket_list; r;) {
    script_socket_rec* next = r->next;
    // A name without wildcards must match exactly, ignoring case, and a wrong socket refuses the
    // whole command; with wildcards, unsuitable sockets are skipped. Sockets written before a
    // later refusal keep their data.
    if (wild ? !wildcard_match(name, r->name, 0) : _stricmp(name, r->name) != 0) {
      r = next;
      continue;
    }
    if (r->kind == SOCK_UDP) {
      if (!wild) return refuse(argv[0], nullptr, STR_SOCK_USE_UDP);
    } else if (r->state != SOCK_ACTIVE || r->socket == INVALID_SOCKET) {
      if (!wild) return refuse(argv[0], nullptr, STR_SOCK_NOT_CONNECTED);
    } else {
      // The sum is taken in long long so that a large data size cannot wrap the int.
      if (r->send_len + static_cast<long long>(data.size()) > SOCK_QUEUE_MAX)
        return refuse(argv[0], nullptr, STR_SOCK_QUEUE_FULL);
      if (!sock_queue_append(&r->send_queue, &r->send_len, &r->send_capacity, data.data(),
                             static_cast<int>(data.size())))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
      // Sending starts at once; what the network does not take is sent on FD_WRITE.
      if (send_queued(r)) return refuse(argv[0], nullptr, STR_SOCK_SEND_ERROR);
      written++;
    }
    r = next;
  }
  if (!written) return refuse(argv[0], nullptr, wild ? STR_SOCK_NO_MATCH : STR_SOCK_NO_SUCH);
  return 1;
}

int cmd_sockudp(char** argv, char*, char*) {
  const char* group;
  int i = switches(argv, &group);
  if (!argv[i] || !argv[i + 1] || !argv[i + 2])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[i]);
  if (name_too_long(name)) return refuse(argv[0], name, STR_SOCK_NAME_TOO_LONG);
  // An optional local port comes before the host: a number followed by an address.
  unsigned short local = 0;
  int at = i + 1;
  if (is_integer(argv_word(argv[at])) && argv[at + 1] && server_is_dotted(argv_word(argv[at + 1]), nullptr)) {
    if (!port_word(argv[at], &local)) return refuse(argv[0], name, STR_SOCK_PORT_ERROR);
    at++;
  }
  if (!argv[at] || !argv[at + 1] || !argv[at + 2])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* host = argv_word(argv[at]);
  unsigned long address = 0;
  if (!server_is_dotted(host, &address) || inet_addr(host) == INADDR_NONE)
    return refuse(argv[0], name, STR_SOCK_INVALID_ADDRESS);
  unsigned short port;
  if (!port_word(argv[at + 1], &port)) return refuse(argv[0], name, STR_SOCK_PORT_ERROR);
  std::string data;
  if (!data_read(argv, at + 2, group, argv[0], &data)) return 0;
  if (data.empty()) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // The data is one datagram, cut at SOCK_SEND_MAX bytes.
  if (data.size() > static_cast<size_t>(SOCK_SEND_MAX)) data.resize(SOCK_SEND_MAX);

  script_socket_rec* rec = sock_find_by_name(name);
  int made = 0;
  // An existing name must be a UDP socket on the same local port, when one is given, with no
  // datagram still waiting.
  if (rec) {
    if (rec->kind != SOCK_UDP) return refuse(argv[0], name, STR_SOCK_IN_USE);
    if (local && local != rec->local_port) {
      char text[TEXT_MAX];
      snprintf(text, sizeof text, string_table_get(STR_SOCK_UDP_PORT), name, rec->local_port);
      return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
    }
    // One datagram waits at a time.
    if (rec->send_len) return refuse(argv[0], name, STR_SOCK_SEND_ERROR);
  } else {
    rec = sock_alloc();
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
    str_copy(rec->name, name, sizeof rec->name);
    rec->kind = SOCK_UDP;
    rec->state = SOCK_ACTIVE;
    int refusal = udp_create(rec, local);
    if (refusal) {
      record_free(rec);
      return refuse(argv[0], name, refusal);
    }
    link_at_end(rec);
    made = 1;
  }
  // -k keeps the socket after sending; once set, it is never cleared.
  if (argv_switch_has(group, 'k')) rec->udp_keep = 1;
  str_copy(rec->host, host, sizeof rec->host);
  // The target is replaced on each send, so one socket can send to different hosts.
  rec->udp_target_ip = static_cast<int>(inet_addr(host));
  rec->udp_target_port = port;
  if (!sock_queue_append(&rec->send_queue, &rec->send_len, &rec->send_capacity, data.data(),
                         static_cast<int>(data.size()))) {
    if (made) sock_free(rec);
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  }
  if (send_queued(rec)) {
    // The datagram is dropped so that the socket can send again.
    rec->send_len = 0;
    if (made && !rec->udp_keep) sock_free(rec);
    return refuse(argv[0], name, STR_SOCK_SEND_ERROR);
  }
  // When the datagram went out at once, a socket without -k is freed now. A kept socket gets
  // UDPWRITE later through a posted message, outside this command.
  if (rec->send_len) return 1;  // FD_WRITE sends it
  if (!rec->udp_keep)
    sock_free(rec);
  else
    PostMessageA(service_window(), SOCK_MSG_WRITTEN, 0, reinterpret_cast<LPARAM>(rec));
  return 1;
}

// The variable store keeps a name and its value in one line of at most LINE_TEXT_MAX
// characters, which cuts a value by the length of the name: a line read keeps its full
// IDENTIFIER_VALUE_MAX characters by its variable's line being given the whole value.
static void sock_variable_fill(const char* name, const char* value, line_list* locals) {
  line_list* line = var_get(name, nullptr, locals);
  size_t length = strlen(value);
  if (!line || !line->text || !length) return;
  // The line holds the name, a blank and the value. When the stored value is shorter than the
  // value read, the line is rebuilt from the name and the full value, with a few spare bytes.
  size_t name_length = strcspn(line->text, " ");
  const char* stored = line->text + name_length;
  if (*stored == ' ') stored++;
  if (strlen(stored) >= length) return;
  std::string text = std::string(line->text, name_length) + " " + value;
  char* copy = static_cast<char*>(line_list_alloc(text.size() + 10, 1));
  if (!copy) return;
  memcpy(copy, text.c_str(), text.size());
  free(line->text);
  line->text = copy;
}

int cmd_sockread(char** argv, char* a, char*, line_list* locals) {
  const char* group;
  int i = switches(argv, &group);
  const char* name = nullptr;
  const char* target = nullptr;
  long limit = SOCK_READ_MAX;
  // Arguments come in this order: an optional name, then a %variable or &binvar, then an optional
  // count from 1 to SOCK_READ_MAX. A second name, or a count before the target, is an error.
  for (; argv[i]; i++) {
    const char* word = argv_word(argv[i]);
    if (word[0] == '%' || word[0] == '&') {
      target = word;
    } else if (target && is_integer(word)) {
      long long number = 0;
      if (!number_in_range(word, 1, SOCK_READ_MAX, 0, &number))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
      limit = static_cast<long>(number);
    } else if (!name && !target) {
      name = word;
    } else {
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    }
  }
  // Without a name, the socket of the running event is read.
  script_socket_rec* rec = name ? sock_find_by_name(name) : (sock_exists(sock_current) ? sock_current : nullptr);
  if (!rec) return refuse(argv[0], name, STR_SOCK_NO_SUCH);
  if (rec->state == SOCK_LISTENING || rec->state == SOCK_CONNECTING)
    return refuse(argv[0], rec->name, STR_SOCK_NOT_CONNECTED);

  // A %variable always reads a line. A &binvar reads a line with -n and otherwise up to the count
  // of raw bytes. -f accepts a last line without its line feed.
  int line = target && (target[0] == '%' || argv_switch_has(group, 'n'));
  int taken = 0, kept = 0;
  // no_line is reset on every read and set when no whole line was there; the queue is then
  // unchanged.
  rec->no_line = 0;
  if (!target) {
    // Without a target, the whole queue is discarded.
    taken = rec->read_len;
  } else if (!sock_read_take(rec->read_queue, rec->read_len, static_cast<int>(limit), line,
                             argv_switch_has(group, 'f'), &taken, &kept)) {
    rec->no_line = 1;
  }
  if (target && target[0] == '%') {
    // The variable gets at most IDENTIFIER_VALUE_MAX bytes of the line, without its line ending.
    // The queue may still be NULL when nothing has come.
    int length = kept < IDENTIFIER_VALUE_MAX ? kept : IDENTIFIER_VALUE_MAX;
    memcpy(a, rec->read_queue ? rec->read_queue : "", static_cast<size_t>(length));
    a[length] = 0;
    // A NUL byte ends the text of a variable.
    if (!var_set(nullptr, target, a, nullptr, 0, VAR_SET, 0, 0, locals))
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    sock_variable_fill(target, a, locals);
  } else if (target) {
    if (!binvar_name_valid(target)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    if (!binvar_set(target, reinterpret_cast<const unsigned char*>(rec->read_queue), static_cast<size_t>(kept)))
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  }
  sock_queue_consume(rec->read_queue, &rec->read_len, taken);
  // The number of bytes taken from the queue, read back by $sockbr.
  rec->last_read_len = taken;
  // Room again for what the network still holds: another read is asked for.
  if (rec->read_waiting && rec->read_len < SOCK_QUEUE_MAX && rec->socket != INVALID_SOCKET) {
    rec->read_waiting = 0;
    // A synthetic FD_READ for this socket reaches sock_on_read through the select message, which
    // then receives what Winsock held back.
    PostMessageA(service_window(), SOCK_MSG_SELECT, rec->socket, WSAMAKESELECTREPLY(FD_READ, 0));
  }
  return 1;
}

// ---------------------------------------------------------------- identifiers

namespace {

// A property of one socket for $sock.
void sock_describe(const script_socket_rec* rec, const char* p, char* result, size_t size) {
  char address[32];
  // No property gives the name, and an unknown one leaves the result empty. ip prints the peer's
  // address when known, else the host text; saddr always prints the numeric address. to, ls and lr
  // are ages in seconds.
  if (!p || !_stricmp(p, "name")) str_copy(result, rec->name, size);
  else if (!_stricmp(p, "port")) snprintf(result, size, "%u", rec->port);
  else if (!_stricmp(p, "ip")) str_copy(result, rec->remote_ip ? dotted(rec->remote_ip, address, sizeof address) : rec->host, size);
  else if (!_stricmp(p, "type")) str_copy(result, rec->kind == SOCK_UDP ? "udp" : "tcp", size);
  else if (!_stricmp(p, "saddr")) str_copy(result, dotted(rec->remote_ip, address, sizeof address), size);
  else if (!_stricmp(p, "sport")) snprintf(result, size, "%u", rec->local_port);
  else if (!_stricmp(p, "status")) str_copy(result, state_name(rec->state), size);
  else if (!_stricmp(p, "sent")) snprintf(result, size, "%lu", static_cast<unsigned long>(rec->sent));
  else if (!_stricmp(p, "rcvd")) snprintf(result, size, "%lu", static_cast<unsigned long>(rec->rcvd));
  else if (!_stricmp(p, "sq")) snprintf(result, size, "%d", rec->send_len);
  else if (!_stricmp(p, "rq")) snprintf(result, size, "%d", rec->read_len);
  else if (!_stricmp(p, "to")) snprintf(result, size, "%ld", seconds_since(rec->opened));
  else if (!_stricmp(p, "ls")) snprintf(result, size, "%ld", seconds_since(rec->last_sent));
  else if (!_stricmp(p, "lr")) snprintf(result, size, "%ld", seconds_since(rec->last_read));
  else if (!_stricmp(p, "mark")) str_copy(result, rec->mark, size);
  else if (!_stricmp(p, "wserr")) snprintf(result, size, "%d", rec->error);
  else if (!_stricmp(p, "wsmsg")) str_copy(result, rec->error ? winsock_error_text(rec->error) : "", size);
}

}  // namespace

int id_sock(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* mask = identifier_param_text(word, 1);
  long n = 1;
  // $sock(mask[,N]): N counts matches from 1 and defaults to 1; N 0 gives the number of matching
  // sockets.
  if (word->w2 >= 2) {
    const char* which = identifier_param_text(word, 2);
    long long number = 0;
    if (!number_in_range(which, 0, INT_MAX, 0, &number))
      return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    n = static_cast<long>(number);
  }
  int count = 0;
  script_socket_rec* rec = sock_match(mask, static_cast<int>(n), &count);
  const size_t size = IDENTIFIER_VALUE_MAX + 1;
  if (n == 0)
    snprintf(result, size, "%d", count);
  else if (rec)
    sock_describe(rec, identifier_property(word), result, size);
  identifier_params_drop(first, word);
  return 2;
}

int sock_event_value(const char* name, const script_socket_rec* rec, char* out, size_t size) {
  // Gives 1 only for a known name on an existing socket whose text is not empty; a number such as
  // a $sockerr of 0 counts as text.
  if (!sock_exists(rec)) return 0;
  if (!_stricmp(name, "$sockname")) str_copy(out, rec->name, size);
  else if (!_stricmp(name, "$sockbr")) snprintf(out, size, "%d", rec->last_read_len);
  else if (!_stricmp(name, "$sockerr")) snprintf(out, size, "%d", rec->error);
  else return 0;
  return out[0] != 0;
}
