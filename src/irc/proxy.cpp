/*
 * Runs connection attempts through a SOCKS 4, SOCKS 5 or HTTP CONNECT proxy for the server
 * connection or a DCC record, and loads and saves the proxy settings. firewall_connect or
 * firewall_dcc_start fills a firewall_rec, links it into firewall_list, and either connects to a
 * dotted proxy address at once or waits for firewall_on_lookup. firewall_on_connect sends the
 * first request built by firewall_build_request. firewall_on_read then gathers each reply to
 * exactly its length and passes it to reply_complete, which sends the next request, reports a
 * BIND, hands the socket over or fails. firewall_tick counts each attempt down, and every end goes
 * through record_free, so socket and lookup handlers look the record up again before using it.
 */
#include <winsock2.h>

#include "irc/proxy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/app.h"
#include "core/encoding.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/dns.h"
#include "irc/ports.h"
#include "irc/server.h"
#include "irc/service_socket.h"
#include "ui/colours.h"

// The defaults are an empty host, port 1080, empty credentials and DCCs off;
// firewall_load_settings overwrites every field.
firewall_settings_rec firewall_settings = {"", 1080, "", "", 0};
int firewall_enabled;
int firewall_method;
firewall_rec* firewall_list;

// Indexed by FIREWALL_OWNER_*; dcc_report skips an out-of-range owner or a null entry, and closes
// a ready socket in that case.
firewall_dcc_owner_fn firewall_dcc_owners[FIREWALL_OWNER_CHAT + 1];

namespace {

// Failure codes and their texts (string ids).
struct failure_text {
  int code;
  int id;
};
// firewall_failure_text searches this table in order; a code not listed gives "". Codes 91 to 93
// are the SOCKS 4 refusal bytes, which reply_complete passes on unchanged.
constexpr failure_text FAILURES[] = {
    {1, 4231},  {2, 4232},  {3, 4233},  {4, 4234},  {5, 4235},  {6, 4236},
    {7, 4237},  {8, 4238},  {9, 4239},  {10, 4240}, {91, 4241}, {92, 4242},
    {93, 4243}, {94, 4244}, {95, 4245}, {96, 4246}, {97, 4247}, {98, 4248},
};
// Only the codes the code names are listed here; reply_complete passes 92, 93 and 96 to 98 as
// plain numbers.
enum {
  FAIL_NO_ADDRESS = 1, FAIL_SOCKET = 2, FAIL_CONNECT = 3, FAIL_SOCKS4_NAME = 4,
  FAIL_MEMORY = 5, FAIL_RESOLVE = 6, FAIL_TALK = 7, FAIL_CLOSED = 8, FAIL_TIMEOUT = 9,
  FAIL_NOT_SOCKS5 = 10, FAIL_REJECTED = 91, FAIL_UNKNOWN_REPLY = 94, FAIL_UNKNOWN_METHOD = 95,
};

// The amounts the scrambler adds in turn; the stored format depends on them.
constexpr int SCRAMBLE_STEPS[] = {3, 1, 4, 1, 5, 9, 2, 6};
// Position i uses SCRAMBLE_STEPS[i % SCRAMBLE_COUNT], so the ninth character reuses the first
// amount.
constexpr int SCRAMBLE_COUNT = sizeof SCRAMBLE_STEPS / sizeof SCRAMBLE_STEPS[0];

// Printable characters (32 to 126) move within that range; others stay.
char shift_printable(char c, int amount) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 || u > 126) return c;
  int v = (u - 32 + amount) % 95;
  // The % operator keeps the sign of a negative sum, so unscrambling needs this correction.
  if (v < 0) v += 95;
  return static_cast<char>(v + 32);
}

// Works in place and is its own inverse; with an odd length the middle character stays put.
void reverse(char* text, size_t n) {
  for (size_t i = 0; i < n / 2; i++) {
    char t = text[i];
    text[i] = text[n - 1 - i];
    text[n - 1 - i] = t;
  }
}

// Swaps characters 0 and 1, then 2 and 3, and so on; with an odd length the last character stays.
// Applying it twice restores the text.
void swap_pairs(char* text, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) {
    char t = text[i];
    text[i] = text[i + 1];
    text[i + 1] = t;
  }
}

// An empty result means no proxy is set; callers fail the attempt with FAIL_NO_ADDRESS.
const char* proxy_host() {
  if (firewall_settings.hostname[0]) return firewall_settings.hostname;
  const char* env = getenv("SOCKS_HOST");
  return env ? env : "";
}

// Zero or a negative port falls back to 1080. firewall_load_settings already limits the stored
// port to 1 through 65535.
int proxy_port() { return firewall_settings.port > 0 ? firewall_settings.port : 1080; }

// Compares addresses only and never reads through rec. This lets handlers that hold a record
// pointer check that the record has not been freed.
int is_listed(const firewall_rec* rec) {
  for (firewall_rec* r = firewall_list; r; r = r->next)
    if (r == rec) return 1;
  return 0;
}

// INVALID_SOCKET never matches, so a record still waiting for its lookup gets no socket message.
firewall_rec* find_by_socket(UINT_PTR socket) {
  for (firewall_rec* r = firewall_list; r; r = r->next)
    if (r->socket == socket && socket != INVALID_SOCKET) return r;
  return nullptr;
}

// Unlinks and frees an attempt, closing its socket and dropping its lookup.
void record_free(firewall_rec* rec) {
  firewall_rec** p = &firewall_list;
  while (*p && *p != rec) p = &(*p)->next;
  // A record that was never linked, such as one that firewall_dcc_start fails early, is still
  // cancelled, closed and deleted.
  if (*p) *p = rec->next;
  dns_cancel_owner(DNS_KIND_PROXY, reinterpret_cast<intptr_t>(rec));
  service_socket_close(&rec->socket);
  delete rec;
}

// Opens the socket to the proxy and starts the connect (state 1).
void open_socket(firewall_rec* rec) {
  rec->reply_length = 0;
  rec->state = FIREWALL_CONNECTING;
  rec->seconds_left = FIREWALL_SECONDS;
  UINT_PTR s = socket_open_port(0, 0, nullptr, PORT_KIND_CONNECT, PORT_MODE_ANY);
  if (s == INVALID_SOCKET) {
    firewall_fail(rec, FAIL_SOCKET);
    return;
  }
  // The socket is stored before any notice can arrive, so find_by_socket can match
  // WM_FIREWALL_CONNECT to this record.
  rec->socket = s;
  socket_set_keepalive(s);
  // Selecting first makes the socket non-blocking, which is why connect reports WSAEWOULDBLOCK.
  // The outcome comes to firewall_on_connect.
  WSAAsyncSelect(s, service_window(), WM_FIREWALL_CONNECT, FD_CONNECT);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<unsigned short>(proxy_port()));
  to.sin_addr.s_addr = rec->proxy_address;
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    firewall_fail(rec, FAIL_CONNECT);
}

// Sends a request whole; 0 when the attempt failed.
int send_request(firewall_rec* rec, int step) {
  unsigned char request[1200];
  int length = firewall_build_request(rec, step, request, sizeof request);
  // A short send counts as a failure; the rest of a request is never sent later.
  if (length <= 0 ||
      send(rec->socket, reinterpret_cast<const char*>(request), length, 0) != length) {
    firewall_fail(rec, FAIL_TALK);
    return 0;
  }
  // The next reply fills from the start of the buffer. The new selection replaces FD_CONNECT so
  // that replies reach firewall_on_read.
  rec->reply_length = 0;
  WSAAsyncSelect(rec->socket, service_window(), WM_FIREWALL_READ, FD_READ | FD_CLOSE);
  return 1;
}

// Tells a DCC record what became of its attempt (a ready socket without an owner is closed).
void dcc_report(int owner, void* record, const firewall_dcc_report& report) {
  firewall_dcc_owner_fn tell =
      owner >= 0 && owner <= FIREWALL_OWNER_CHAT ? firewall_dcc_owners[owner] : nullptr;
  if (tell)
    tell(record, report);
  else if (report.what == FIREWALL_DCC_READY)
    closesocket(report.socket);
}

// The address and port a granting reply names (host order; 0 when it names none or a name):
// where a BIND listens, then the peer that reached it.
void reply_address(const firewall_rec* rec, unsigned long* ip, unsigned short* port) {
  // SOCKS 4 carries the port in bytes 2 and 3 and the address in bytes 4 to 7. SOCKS 5 is read
  // only for an IPv4 reply (byte 3 == 1), with the address in bytes 4 to 7 and the port in 8 and
  // 9. Example: address bytes 10,0,0,1 give 0x0A000001.
  const unsigned char* r = rec->reply;
  *ip = 0;
  *port = 0;
  if (rec->method == FIREWALL_SOCKS4 && rec->reply_length >= 8) {
    *port = static_cast<unsigned short>(r[2] << 8 | r[3]);
    *ip = static_cast<unsigned long>(r[4]) << 24 | r[5] << 16 | r[6] << 8 | r[7];
  } else if (rec->method == FIREWALL_SOCKS5 && rec->reply_length >= 10 && r[3] == 1) {
    *ip = static_cast<unsigned long>(r[4]) << 24 | r[5] << 16 | r[6] << 8 | r[7];
    *port = static_cast<unsigned short>(r[8] << 8 | r[9]);
  }
}

// The first reply to a BIND: the proxy listens. The record offers that address (the proxy's
// own when the reply names none); the second reply comes when the peer connects.
void bound(firewall_rec* rec) {
  firewall_dcc_report report = {FIREWALL_DCC_BOUND, 0, 0, 0, 0};
  reply_address(rec, &report.ip, &report.port);
  if (!report.ip) report.ip = ntohl(rec->proxy_address);
  // In state FIREWALL_BOUND, reply_needed expects a full SOCKS 5 reply again, and reply_complete
  // hands the socket over instead of calling bound again. The countdown restarts so the peer gets
  // the full time to connect.
  rec->state = FIREWALL_BOUND;
  rec->reply_length = 0;
  rec->seconds_left = FIREWALL_SECONDS;
  dcc_report(rec->owner, rec->record, report);
}

// The socket goes to its owner.
void hand_over(firewall_rec* rec) {
  // Owner, record and socket are copied first, because record_free deletes rec.
  UINT_PTR s = rec->socket;
  int owner = rec->owner;
  void* record = rec->record;
  firewall_dcc_report report = {FIREWALL_DCC_READY, s, 0, 0, 0};
  reply_address(rec, &report.ip, &report.port);
  // With its socket cleared, record_free leaves the connection open for the new owner.
  rec->socket = INVALID_SOCKET;
  record_free(rec);
  // Stops the proxy notices on this socket, so no further message reaches firewall_on_connect or
  // firewall_on_read.
  WSAAsyncSelect(s, service_window(), 0, 0);
  if (owner != FIREWALL_OWNER_SERVER) {
    // Bytes the peer sent after the proxy's reply stay in the socket for the record's reader.
    dcc_report(owner, record, report);
    return;
  }
  if (owner == 0) {
    server_connection_rec& c = server_connection;
    // The server has already taken another socket or has stopped connecting, so this socket is
    // closed and not adopted.
    if (c.socket != INVALID_SOCKET || (!c.connecting && !c.connected)) {
      closesocket(s);
      return;
    }
    // Bytes after the proxy's reply were never read: they stay in the socket for the
    // server's reader.
    c.socket = s;
    // With an error of 0, server_on_connect treats the socket as newly connected and sends the
    // registration lines.
    server_on_connect(0);
    return;
  }
  closesocket(s);
}

// The bytes the reply of the current state still needs (0: it is complete). HTTP replies
// are read a byte at a time up to their blank line.
int reply_needed(const firewall_rec* rec) {
  const unsigned char* r = rec->reply;
  int have = rec->reply_length;
  switch (rec->method) {
    case FIREWALL_SOCKS4:
      return 8 - have;
    case FIREWALL_SOCKS5:
      // The method choice and the authentication status are both 2-byte replies.
      if (rec->state != FIREWALL_REQUEST_SENT && rec->state != FIREWALL_BOUND) return 2 - have;
      if (have < 2) return 2 - have;
      if (r[1] != 0) return 0;  // a refusal is known from its second byte
      if (have < 5) return 5 - have;
      switch (r[3]) {
        case 1: return 10 - have;
        case 3: return 7 + r[4] - have;
        case 4: return 22 - have;
        // An unknown address type counts as complete; reply_complete then fails it with
        // FAIL_UNKNOWN_REPLY.
        default: return 0;
      }
    default: {
      if (have >= 4 && !memcmp(r + have - 4, "\r\n\r\n", 4)) return 0;
      if (have >= 2 && !memcmp(r + have - 2, "\n\n", 2)) return 0;
      // At FIREWALL_REPLY_MAX bytes a header without its blank line counts as complete and is
      // judged by its status.
      return have < FIREWALL_REPLY_MAX ? 1 : 0;
    }
  }
}

// A whole reply: the next request, the hand-over or a failure.
void reply_complete(firewall_rec* rec) {
  // Each branch either frees the record, hands it on, or sends the next request and changes the
  // state. firewall_on_read relies on the state change to keep reading.
  const unsigned char* r = rec->reply;
  if (rec->method == FIREWALL_SOCKS4) {
    switch (r[1]) {
      case 90: hand_over(rec); return;
      case 91: case 92: case 93: firewall_fail(rec, r[1]); return;
      default: firewall_fail(rec, FAIL_UNKNOWN_REPLY); return;
    }
  }
  if (rec->method == FIREWALL_SOCKS5) {
    if (rec->state == FIREWALL_FIRST_SENT) {
      // Method 0 needs no authentication. Method 2 (user name and password) is accepted only with
      // both credentials set, which is also the only case in which request 1 offers it.
      if (r[0] == 5 && r[1] == 0) {
        rec->state = FIREWALL_REQUEST_SENT;
        send_request(rec, 4);
      } else if (r[0] == 5 && r[1] == 2 && firewall_settings.userid[0] &&
                 firewall_settings.password[0]) {
        rec->state = FIREWALL_AUTH_SENT;
        send_request(rec, 3);
      } else {
        firewall_fail(rec, FAIL_UNKNOWN_METHOD);
      }
      return;
    }
    if (rec->state == FIREWALL_AUTH_SENT) {
      // The status byte of the user name and password reply is 0 when the proxy accepts.
      if (r[1] == 0) {
        rec->state = FIREWALL_REQUEST_SENT;
        send_request(rec, 4);
      } else {
        firewall_fail(rec, FAIL_REJECTED);
      }
      return;
    }
    switch (r[1]) {
      case 0:
        // For a BIND, the first grant arrives in FIREWALL_REQUEST_SENT and goes to bound; the
        // second arrives in FIREWALL_BOUND and hands the socket over.
        if ((r[3] == 1 || r[3] == 3 || r[3] == 4) && rec->request == FIREWALL_BIND &&
            rec->state == FIREWALL_REQUEST_SENT)
          bound(rec);
        else if (r[3] == 1 || r[3] == 3 || r[3] == 4)
          hand_over(rec);
        else
          firewall_fail(rec, FAIL_UNKNOWN_REPLY);
        return;
      // SOCKS 5 reply codes 3, 4 and 5 map to failure codes 96, 97 and 98.
      case 3: firewall_fail(rec, 96); return;
      case 4: firewall_fail(rec, 97); return;
      case 5: firewall_fail(rec, 98); return;
      case 1: case 2: case 6: case 7: case 8: firewall_fail(rec, FAIL_REJECTED); return;
      default: firewall_fail(rec, FAIL_UNKNOWN_REPLY); return;
    }
  }
  // HTTP: the status is the second word of the reply.
  char head[FIREWALL_REPLY_MAX + 1];
  // reply_length never exceeds FIREWALL_REPLY_MAX, so head has room for the terminator. Example:
  // "HTTP/1.0 200 Connection established" gives the code 200.
  memcpy(head, r, static_cast<size_t>(rec->reply_length));
  head[rec->reply_length] = 0;
  const char* status = strchr(head, ' ');
  int code = status ? atoi(status + 1) : 0;
  if (code == 200) {
    hand_over(rec);
  } else if ((code == 407 || code == 401) && !rec->http_auth) {
    if (!firewall_settings.userid[0] || !firewall_settings.password[0]) {
      firewall_fail(rec, FAIL_TALK);
      return;
    }
    // Asked for credentials: the CONNECT goes again, with them, on a new connection
    // (whatever body the refusal carried is left behind with the old one).
    rec->http_auth = 1;
    service_socket_close(&rec->socket);
    // On the new socket, firewall_on_connect sees http_auth and sends request 5. firewall_on_read
    // returns because the socket changed.
    open_socket(rec);
  } else {
    firewall_fail(rec, FAIL_REJECTED);
  }
}

// Links a filled attempt and reaches the proxy: at once for a dotted address, else after
// its lookup.
void attempt_start(firewall_rec* rec, const char* proxy) {
  // The method is fixed when the attempt starts, so a settings change does not alter a running
  // exchange.
  rec->method = firewall_method;
  // The socket stays INVALID_SOCKET until open_socket runs; firewall_on_lookup uses that to ignore
  // a second result.
  rec->socket = INVALID_SOCKET;
  rec->state = FIREWALL_CONNECTING;
  rec->seconds_left = FIREWALL_SECONDS;
  // The record is linked before the lookup, so firewall_tick counts it down and
  // firewall_on_lookup's is_listed finds it.
  rec->next = firewall_list;
  firewall_list = rec;
  unsigned long address;
  if (server_is_dotted(proxy, &address)) {
    rec->proxy_address = address;
    open_socket(rec);
    return;
  }
  // The record's address is the lookup's owner key, the same key record_free cancels by.
  if (!dns_request(reinterpret_cast<intptr_t>(rec), "firewall", proxy, 0, DNS_KIND_PROXY))
    firewall_fail(rec, FAIL_RESOLVE);
}

}  // namespace

// ---------------------------------------------------------------- settings

void password_scramble(char* text) {
  // Rotates the text left by one, shifts each printable character, swaps pairs and reverses; the
  // length is unchanged. Example: "abc" becomes "bca", then "ede", then "dee", and finally "eed".
  size_t n = strlen(text);
  if (n < 1) return;
  char first = text[0];
  memmove(text, text + 1, n - 1);
  text[n - 1] = first;
  for (size_t i = 0; i < n; i++) text[i] = shift_printable(text[i], SCRAMBLE_STEPS[i % SCRAMBLE_COUNT]);
  swap_pairs(text, n);
  reverse(text, n);
}

// Undoes each step of password_scramble in reverse order. reverse and swap_pairs are their own
// inverses, so only the shifts change sign. Example: "eed" becomes "abc" again.
void password_unscramble(char* text) {
  size_t n = strlen(text);
  if (n < 1) return;
  reverse(text, n);
  swap_pairs(text, n);
  for (size_t i = 0; i < n; i++) text[i] = shift_printable(text[i], -SCRAMBLE_STEPS[i % SCRAMBLE_COUNT]);
  char last = text[n - 1];
  memmove(text + 1, text, n - 1);
  text[0] = last;
}

void firewall_load_settings() {
  firewall_settings_rec& f = firewall_settings;
  char value[TEXT_MAX];
  GetPrivateProfileStringA("socks", "enabled", "no", value, sizeof value, ini_path);
  // Only "yes", in any case, enables the proxy.
  firewall_enabled = _stricmp(value, "yes") == 0;
  GetPrivateProfileStringA("socks", "hostname", "", value, sizeof value, ini_path);
  // The host and the user name keep only their first word, because a blank cuts the value.
  value[strcspn(value, " ")] = 0;
  str_copy(f.hostname, value, sizeof f.hostname);
  GetPrivateProfileStringA("socks", "port", "1080", value, sizeof value, ini_path);
  long port = strtol(value, nullptr, 10);
  // A value that is not a number, or one out of range, falls back to 1080. Example: "70000" or
  // "abc" both give 1080.
  f.port = port > 0 && port <= 65535 ? static_cast<int>(port) : 1080;
  GetPrivateProfileStringA("socks", "userid", "", value, sizeof value, ini_path);
  value[strcspn(value, " ")] = 0;
  str_copy(f.userid, value, sizeof f.userid);
  GetPrivateProfileStringA("socks", "password", "", value, sizeof value, ini_path);
  // A non-empty plain "password" value wins over any "pass" value.
  if (value[0]) {
    // The older plain form: kept scrambled from now on.
    str_copy(f.password, value, sizeof f.password);
    ini_write("socks", "password", nullptr, ini_path);
    char stored[sizeof f.password];
    str_copy(stored, f.password, sizeof stored);
    password_scramble(stored);
    ini_write("socks", "pass", stored, ini_path);
  } else {
    GetPrivateProfileStringA("socks", "pass", "", value, sizeof value, ini_path);
    str_copy(f.password, value, sizeof f.password);
    password_unscramble(f.password);
  }
  GetPrivateProfileStringA("socks", "method", "4", value, sizeof value, ini_path);
  // "5" selects SOCKS 5 and "proxy" selects HTTP; anything else, including a missing key, selects
  // SOCKS 4.
  firewall_method = !_stricmp(value, "5") ? FIREWALL_SOCKS5
                    : !_stricmp(value, "proxy") ? FIREWALL_HTTP : FIREWALL_SOCKS4;
  GetPrivateProfileStringA("socks", "dccs", "no", value, sizeof value, ini_path);
  f.dccs = _stricmp(value, "yes") == 0;
}

void firewall_save_settings() {
  firewall_settings_rec& f = firewall_settings;
  ini_write("socks", "enabled", firewall_enabled ? "yes" : "no", ini_path);
  ini_write("socks", "hostname", f.hostname, ini_path);
  char number[16];
  // Saved through proxy_port, so a port of 0 is written as 1080.
  snprintf(number, sizeof number, "%d", proxy_port());
  ini_write("socks", "port", number, ini_path);
  ini_write("socks", "userid", f.userid, ini_path);
  char stored[sizeof f.password];
  str_copy(stored, f.password, sizeof stored);
  password_scramble(stored);
  ini_write("socks", "pass", stored, ini_path);
  ini_write("socks", "password", nullptr, ini_path);
  // The indexes match FIREWALL_SOCKS4, _SOCKS5 and _HTTP (0, 1, 2); any other method is saved as
  // "4".
  const char* methods[] = {"4", "5", "proxy"};
  ini_write("socks", "method", methods[firewall_method >= 0 && firewall_method <= 2 ? firewall_method : 0],
            ini_path);
  ini_write("socks", "dccs", f.dccs ? "yes" : "no", ini_path);
}

// ---------------------------------------------------------------- requests

int firewall_build_request(const firewall_rec* rec, int step, unsigned char* out, size_t size) {
  const firewall_settings_rec& f = firewall_settings;
  size_t n = 0;
  // put refuses to write past size, and each failed put makes the request -1, so out never
  // overflows.
  auto put = [&](const void* data, size_t length) {
    if (n + length > size) return false;
    memcpy(out + n, data, length);
    n += length;
    return true;
  };
  auto byte = [&](int value) {
    unsigned char b = static_cast<unsigned char>(value);
    return put(&b, 1);
  };
  // The port is converted to network order once. inet_addr addresses are already in network order
  // and are copied as they are.
  unsigned short port = htons(rec->port);
  switch (step) {
    case 0: {
      unsigned long address;
      if (!server_is_dotted(rec->host, &address)) return -1;
      // Version 4, command 1, port, address, then the user id with its terminating zero. Example:
      // user "bob" gives 8 + 4 = 12 bytes.
      if (!byte(4) || !byte(1) || !put(&port, 2) || !put(&address, 4) ||
          !put(f.userid, strlen(f.userid) + 1))
        return -1;
      return static_cast<int>(n);
    }
    case 1:
      // With both credentials the greeting offers methods 0 and 2 (4 bytes); otherwise it offers
      // only method 0 (3 bytes).
      if (f.userid[0] && f.password[0]) {
        if (!byte(5) || !byte(2) || !byte(0) || !byte(2)) return -1;
      } else if (!byte(5) || !byte(1) || !byte(0)) {
        return -1;
      }
      return static_cast<int>(n);
    case 3: {
      size_t user = strlen(f.userid), pass = strlen(f.password);
      // Each length travels in one byte, so anything over 255 cannot be encoded.
      if (user > 255 || pass > 255) return -1;
      if (!byte(1) || !byte(static_cast<int>(user)) || !put(f.userid, user) ||
          !byte(static_cast<int>(pass)) || !put(f.password, pass))
        return -1;
      return static_cast<int>(n);
    }
    case 4: {
      unsigned long address;
      if (!byte(5) || !byte(rec->request == FIREWALL_BIND ? 2 : 1) || !byte(0)) return -1;
      if (server_is_dotted(rec->host, &address)) {
        if (!byte(1) || !put(&address, 4)) return -1;
      } else {
        size_t length = strlen(rec->host);
        // A name travels as address type 3 with a one-byte length, so an empty or over-long name
        // is refused.
        if (length < 1 || length > 255) return -1;
        if (!byte(3) || !byte(static_cast<int>(length)) || !put(rec->host, length)) return -1;
      }
      if (!put(&port, 2)) return -1;
      return static_cast<int>(n);
    }
    case 2:
    case 5: {
      char text[1200];
      int length;
      if (step == 2) {
        length = snprintf(text, sizeof text, "CONNECT %s:%u HTTP/1.0\r\n\r\n", rec->host,
                          static_cast<unsigned>(rec->port));
      } else {
        if (!f.userid[0] || !f.password[0]) return -1;
        // Sized for both fields, the colon and the terminator.
        char pair[sizeof f.userid + sizeof f.password + 2];
        int pair_length = snprintf(pair, sizeof pair, "%s:%s", f.userid, f.password);
        // The longest pair is 199 bytes, which encodes to 4 × 67 = 268 characters.
        char encoded[400];
        if (encoding_base64_encode(reinterpret_cast<const unsigned char*>(pair),
                                   static_cast<size_t>(pair_length), encoded, sizeof encoded) < 0)
          return -1;
        length = snprintf(text, sizeof text,
                          "CONNECT %s:%u HTTP/1.0\r\nProxy-Authorization: Basic %s\r\n\r\n",
                          rec->host, static_cast<unsigned>(rec->port), encoded);
      }
      // A length at or above the buffer size means snprintf cut the text.
      if (length < 0 || static_cast<size_t>(length) >= sizeof text) return -1;
      if (!put(text, static_cast<size_t>(length))) return -1;
      return static_cast<int>(n);
    }
  }
  return -1;
}

// ---------------------------------------------------------------- the attempt

const char* firewall_failure_text(int code) {
  for (const failure_text& f : FAILURES)
    if (f.code == code) return string_table_get(f.id);
  return "";
}

// A failure's text in the Status window.
static void print_failure(int code) {
  if (!status_window) return;
  char text[TEXT_MAX];
  str_copy(text, firewall_failure_text(code), sizeof text);
  if (text[0]) window_print(status_window, text, colour_info);
}

// A null rec comes from firewall_connect's early failures and counts as the server's. Owner and
// record are read before record_free deletes rec.
void firewall_fail(firewall_rec* rec, int code) {
  print_failure(code);
  int owner = rec ? rec->owner : FIREWALL_OWNER_SERVER;
  void* record = rec ? rec->record : nullptr;
  if (rec) record_free(rec);
  if (owner == FIREWALL_OWNER_SERVER) {
    // Any other attempt of the server's is freed through server_disconnect, which calls
    // firewall_close_owner(0).
    server_retry(0);
    server_disconnect("");
  } else {
    dcc_report(owner, record, {FIREWALL_DCC_FAILED, 0, 0, 0, code});
  }
}

void firewall_connect(const char* host, unsigned short port, int owner) {
  // The server has at most one attempt at a time.
  firewall_close_owner(owner);
  const char* proxy = proxy_host();
  if (!proxy[0]) {
    firewall_fail(nullptr, FAIL_NO_ADDRESS);
    return;
  }
  // A SOCKS 4 request carries only an address, so a host name fails before anything is allocated.
  if (firewall_method == FIREWALL_SOCKS4 && !server_is_dotted(host, nullptr)) {
    firewall_fail(nullptr, FAIL_SOCKS4_NAME);
    return;
  }
  // Value-initialised: request FIREWALL_CONNECT, no record, no HTTP credentials and an empty
  // reply.
  firewall_rec* rec = new (std::nothrow) firewall_rec();
  if (!rec) {
    firewall_fail(nullptr, FAIL_MEMORY);
    return;
  }
  str_copy(rec->host, host ? host : "", sizeof rec->host);
  rec->port = port;
  rec->owner = owner;
  attempt_start(rec, proxy);
}

void firewall_on_lookup(intptr_t owner, const char* result) {
  firewall_rec* rec = reinterpret_cast<firewall_rec*>(owner);
  // Ignores a result for a freed record, and one for a record that already has a socket.
  if (!is_listed(rec) || rec->socket != INVALID_SOCKET) return;
  if (!result || !result[0]) {
    firewall_fail(rec, FAIL_RESOLVE);
    return;
  }
  rec->proxy_address = inet_addr(result);
  open_socket(rec);
}

void firewall_on_connect(UINT_PTR socket, LPARAM event) {
  firewall_rec* rec = find_by_socket(socket);
  // A notice in any other state, such as a late one, is ignored.
  if (!rec || rec->state != FIREWALL_CONNECTING) return;
  if (WSAGETSELECTERROR(event)) {
    firewall_fail(rec, FAIL_CONNECT);
    return;
  }
  rec->state = FIREWALL_FIRST_SENT;
  rec->seconds_left = FIREWALL_SECONDS;
  if (rec->method == FIREWALL_HTTP && rec->http_auth) {
    rec->state = FIREWALL_AUTH_SENT;
    send_request(rec, 5);
  } else {
    // The first request is 0 for SOCKS 4, 1 for SOCKS 5 and 2 for HTTP; after an HTTP refusal it
    // is 5, sent in state FIREWALL_AUTH_SENT.
    send_request(rec, rec->method == FIREWALL_SOCKS4 ? 0 : rec->method == FIREWALL_SOCKS5 ? 1 : 2);
  }
}

void firewall_on_read(UINT_PTR socket, LPARAM event) {
  firewall_rec* rec = find_by_socket(socket);
  if (!rec || rec->state < FIREWALL_FIRST_SENT) return;
  // For FD_CLOSE the bytes that already arrived are still read, so a complete reply is used before
  // the closed socket fails.
  if (WSAGETSELECTERROR(event) && WSAGETSELECTEVENT(event) != FD_CLOSE) {
    firewall_fail(rec, FAIL_TALK);
    return;
  }
  // The reply is read exactly, in whatever pieces it comes; what follows it is not ours.
  for (;;) {
    int needed = reply_needed(rec);
    if (needed <= 0) {
      int before_state = rec->state;
      UINT_PTR before_socket = rec->socket;
      reply_complete(rec);
      // A further request was sent on the same socket: its reply may already be waiting.
      if (!is_listed(rec) || rec->socket != before_socket || rec->state == before_state) return;
      continue;
    }
    // The longest SOCKS 5 reply, 7 + 255 = 262 bytes, fits within FIREWALL_REPLY_MAX.
    if (rec->reply_length + needed > FIREWALL_REPLY_MAX) {
      firewall_fail(rec, FAIL_TALK);
      return;
    }
    int got = recv(rec->socket, reinterpret_cast<char*>(rec->reply + rec->reply_length), needed, 0);
    if (got == SOCKET_ERROR) {
      // An empty socket on FD_CLOSE means the proxy closed in mid-reply; otherwise the next
      // FD_READ continues the reply.
      if (WSAGetLastError() != WSAEWOULDBLOCK) firewall_fail(rec, FAIL_TALK);
      else if (WSAGETSELECTEVENT(event) == FD_CLOSE) firewall_fail(rec, FAIL_CLOSED);
      return;
    }
    if (got == 0) {
      firewall_fail(rec, FAIL_CLOSED);
      return;
    }
    rec->reply_length += got;
    // Each piece received restarts the 180-second countdown.
    rec->seconds_left = FIREWALL_SECONDS;
  }
}

void firewall_tick() {
  // Each second counts every record down once, so an attempt with no activity fails at the 180th
  // tick.
  for (firewall_rec* rec = firewall_list; rec; rec = rec->next) rec->seconds_left--;
  // A failure may close other attempts of its owner: look again from the head each time.
  for (;;) {
    firewall_rec* expired = firewall_list;
    while (expired && expired->seconds_left > 0) expired = expired->next;
    if (!expired) return;
    firewall_fail(expired, FAIL_TIMEOUT);
  }
}

void firewall_close_owner(int owner) {
  for (firewall_rec* rec = firewall_list; rec;) {
    // The next record is taken first, because record_free deletes rec.
    firewall_rec* next = rec->next;
    if (rec->owner == owner) record_free(rec);
    rec = next;
  }
}

void firewall_free_all() {
  while (firewall_list) record_free(firewall_list);
}

// ---------------------------------------------------------------- DCC through the proxy

const char* firewall_host() { return proxy_host(); }

void firewall_dcc_start(int request, const char* host, unsigned short port, int owner,
                        void* record) {
  // The record's earlier attempt ends quietly, without any report to its owner.
  firewall_close_record(record);
  firewall_rec* rec = new (std::nothrow) firewall_rec();
  if (!rec) {
    print_failure(FAIL_MEMORY);
    // No record exists to pass to firewall_fail, so the failure is printed and reported here.
    dcc_report(owner, record, {FIREWALL_DCC_FAILED, 0, 0, 0, FAIL_MEMORY});
    return;
  }
  rec->owner = owner;
  rec->record = record;
  rec->request = request;
  // A BIND names no peer: the proxy takes whoever connects first.
  str_copy(rec->host, request == FIREWALL_BIND ? "0.0.0.0" : host ? host : "", sizeof rec->host);
  rec->port = request == FIREWALL_BIND ? 0 : port;
  const char* proxy = proxy_host();
  // The checks run in order. Example: a BIND with the SOCKS 4 method fails with FAIL_NOT_SOCKS5,
  // even with a dotted host.
  int code = !proxy[0] ? FAIL_NO_ADDRESS
             : request == FIREWALL_BIND && firewall_method != FIREWALL_SOCKS5 ? FAIL_NOT_SOCKS5
             : firewall_method == FIREWALL_SOCKS4 && !server_is_dotted(rec->host, nullptr)
                 ? FAIL_SOCKS4_NAME
                 : 0;
  if (code) {
    // The record was never linked or given a socket, so firewall_fail only reports the failure and
    // frees the record.
    rec->socket = INVALID_SOCKET;
    firewall_fail(rec, code);
    return;
  }
  attempt_start(rec, proxy);
}

void firewall_close_record(const void* record) {
  // Server attempts have a null record, so they are never closed here.
  if (!record) return;
  for (firewall_rec* rec = firewall_list; rec;) {
    firewall_rec* next = rec->next;
    if (rec->record == record) record_free(rec);
    rec = next;
  }
}
