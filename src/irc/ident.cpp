#include <winsock2.h>

#include "irc/ident.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/server.h"
#include "irc/service_socket.h"
#include "ui/colours.h"

ident_settings_rec ident_settings = {0, 1, 0, "", "UNIX", 113};
namespace {
ident_server_rec ident_server_initial() {
  ident_server_rec d = {};
  d.listen_socket = INVALID_SOCKET;
  for (ident_client_rec& c : d.clients) c.socket = INVALID_SOCKET;
  return d;
}
}  // namespace

ident_server_rec ident_server = ident_server_initial();

namespace {

constexpr int STR_REQUEST_FROM = 4260;
constexpr int STR_REQUEST = 4261;
constexpr int STR_REPLIED = 4262;

constexpr int SERVE_SECONDS = 30;
constexpr int GRACE_SECONDS = 3;
constexpr int REQUEST_MIN = 2;
constexpr int REQUEST_MAX = 25;

void status_show(const char* text) {
  if (!status_window) return;
  window_pending_line_flush(status_window, colour_info);
  window_print(status_window, text, colour_info);
}

// The place of a client, by its socket; NULL when it is not one of ours.
ident_client_rec* client_of(UINT_PTR socket) {
  if (socket == INVALID_SOCKET) return nullptr;
  for (ident_client_rec& c : ident_server.clients)
    if (c.socket == socket) return &c;
  return nullptr;
}

// Errors, the end of a countdown: that client is closed and nobody else is touched. The
// listener's own life is the connection's (registration or a disconnect ends it when it
// listens only while connecting, and so does the end of an answered requester's grace
// during set-up), so that a failing client cannot shut out the next.
void client_close(ident_client_rec* c) {
  if (!c) return;
  service_socket_close(&c->socket);
  c->close_countdown = 0;
  c->reply_sent = 0;
  c->reply[0] = 0;
  c->peer_address[0] = 0;
}

// A free place for a new client: when all are taken, the one accepted first is closed.
ident_client_rec* free_place() {
  ident_client_rec* oldest = nullptr;
  for (ident_client_rec& c : ident_server.clients) {
    if (c.socket == INVALID_SOCKET) return &c;
    if (!oldest || c.serial < oldest->serial) oldest = &c;
  }
  client_close(oldest);
  return oldest;
}


// Reads a decimal port (blanks before it allowed); NULL unless 1 to 65535.
const char* read_port(const char* p, int* out) {
  while (*p == ' ' || *p == '\t') p++;
  if (!isdigit(static_cast<unsigned char>(*p))) return nullptr;
  long value = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + (*p++ - '0');
    if (value > 65535) return nullptr;
  }
  if (value < 1) return nullptr;
  *out = static_cast<int>(value);
  return p;
}

}  // namespace

void identd_load_settings() {
  char value[TEXT_MAX];
  GetPrivateProfileStringA("ident", "active", "no", value, sizeof value, ini_path);
  ident_settings.active = _stricmp(value, "yes") == 0;
  GetPrivateProfileStringA("ident", "userid", "", value, sizeof value, ini_path);
  value[strcspn(value, " ")] = 0;
  str_copy(ident_settings.userid, value, sizeof ident_settings.userid);
  if (!ident_settings.userid[0]) ident_settings.active = 0;
  GetPrivateProfileStringA("ident", "system", "UNIX", value, sizeof value, ini_path);
  str_copy(ident_settings.system, value, sizeof ident_settings.system);
  GetPrivateProfileStringA("ident", "port", "113", value, sizeof value, ini_path);
  long port = strtol(value, nullptr, 10);
  ident_settings.port = static_cast<unsigned short>(port > 0 && port <= 65535 ? port : 113);
}

void identd_save_settings() {
  ini_write("ident", "active", ident_settings.active ? "yes" : "no", ini_path);
  ini_write("ident", "userid", ident_settings.userid, ini_path);
  ini_write("ident", "system", ident_settings.system, ini_path);
  char port[16];
  snprintf(port, sizeof port, "%d", ident_settings.port);
  ini_write("ident", "port", port, ini_path);
}

const char* ident_user_id() { return ident_settings.userid; }

int identd_parse_request(const char* text, int* server_port, int* client_port) {
  const char* p = read_port(text, server_port);
  if (!p) return 0;
  while (*p == ' ' || *p == '\t') p++;
  if (*p++ != ',') return 0;
  p = read_port(p, client_port);
  if (!p) return 0;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '\r') p++;
  if (*p == '\n') p++;
  return *p == 0;
}

int identd_is_own_connection(int server_port, int client_port) {
  SOCKET s = server_connection.socket;
  if (s == INVALID_SOCKET) return 0;
  sockaddr_in local = {}, remote = {};
  int length = sizeof local;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  length = sizeof remote;
  if (getpeername(s, reinterpret_cast<sockaddr*>(&remote), &length) != 0) return 0;
  return ntohs(local.sin_port) == server_port && ntohs(remote.sin_port) == client_port;
}

void identd_listen() {
  ident_server_rec& d = ident_server;
  if (d.listen_socket != INVALID_SOCKET) return;
  d.listen_socket = service_listen(ident_settings.port, WM_IDENTD_ACCEPT);
  if (d.listen_socket == INVALID_SOCKET) identd_close(0);
}

void identd_accept() {
  ident_server_rec& d = ident_server;
  // Every waiting client is taken at once; the listener stays selected for the next.
  while (d.listen_socket != INVALID_SOCKET) {
    char peer[sizeof d.clients[0].peer_address];
    UINT_PTR s = service_accept(d.listen_socket, peer, sizeof peer);
    if (s == INVALID_SOCKET) return;
    ident_client_rec* c = free_place();
    c->socket = s;
    c->serial = d.accepted++;
    str_copy(c->peer_address, peer, sizeof c->peer_address);
    if (ident_settings.show_requests) {
      char text[TEXT_MAX];
      if (c->peer_address[0])
        snprintf(text, sizeof text, string_table_get(STR_REQUEST_FROM), c->peer_address);
      else
        string_table_get(STR_REQUEST, text);
      status_show(text);
    }
    c->close_countdown = SERVE_SECONDS;
    c->reply_sent = 0;
    c->reply[0] = 0;
    WSAAsyncSelect(c->socket, service_window(), WM_IDENTD_READ, FD_READ | FD_CLOSE);
  }
}

void identd_on_read(UINT_PTR socket, LPARAM lParam) {
  ident_client_rec* c = client_of(socket);
  if (!c) return;
  if (WSAGETSELECTERROR(lParam) || WSAGETSELECTEVENT(lParam) == FD_CLOSE) {
    client_close(c);
    return;
  }
  if (c->reply[0]) return;  // answered already: nothing more is read
  char request[64];
  int got = recv(c->socket, request, 50, 0);
  if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
  int server_port = 0, client_port = 0;
  if (got < REQUEST_MIN || got > REQUEST_MAX) {
    client_close(c);
    return;
  }
  request[got] = 0;
  // Only a well-formed question about the program's own connection is answered.
  if (!identd_parse_request(request, &server_port, &client_port) ||
      !identd_is_own_connection(server_port, client_port)) {
    client_close(c);
    return;
  }
  if (ident_settings.show_requests) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_REPLIED), server_port, client_port,
             ident_settings.system, ident_settings.userid);
    status_show(text);
  }
  snprintf(c->reply, sizeof c->reply, "%d, %d : USERID : %s : %s\r\n", server_port, client_port,
           ident_settings.system, ident_settings.userid);
  WSAAsyncSelect(c->socket, service_window(), WM_IDENTD_WRITE, FD_WRITE | FD_CLOSE);
  identd_on_write(c->socket, 0);
}

void identd_on_write(UINT_PTR socket, LPARAM lParam) {
  ident_client_rec* c = client_of(socket);
  if (!c || WSAGETSELECTEVENT(lParam) == FD_READ) return;
  if (WSAGETSELECTERROR(lParam) || WSAGETSELECTEVENT(lParam) == FD_CLOSE ||
      ident_server.listen_socket == INVALID_SOCKET) {
    client_close(c);
    return;
  }
  if (c->reply_sent || !c->reply[0]) return;
  int length = static_cast<int>(strlen(c->reply));
  int sent = send(c->socket, c->reply, length, 0);
  if (sent == length) {
    c->reply_sent = 1;
    c->close_countdown = GRACE_SECONDS;
    return;
  }
  if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
  client_close(c);
}

void identd_close(int keep_listener) {
  ident_server_rec& d = ident_server;
  if (!keep_listener) service_socket_close(&d.listen_socket);
  for (ident_client_rec& c : d.clients)
    if (c.socket != INVALID_SOCKET) client_close(&c);
}

int identd_client_count() {
  int n = 0;
  for (const ident_client_rec& c : ident_server.clients) n += c.socket != INVALID_SOCKET;
  return n;
}

void identd_tick() {
  for (ident_client_rec& c : ident_server.clients) {
    if (c.socket == INVALID_SOCKET || c.close_countdown <= 0 || --c.close_countdown > 0) continue;
    // A requester answered while the connection is set up has had what the listener is
    // there for: when it listens only then, it closes now rather than at the welcome.
    const server_connection_rec& s = server_connection;
    int setting_up = s.connecting || (s.connected && !s.registered);
    if (c.reply_sent && setting_up && ident_settings.only_while_connecting) {
      identd_close(0);
      return;
    }
    client_close(&c);
  }
}
