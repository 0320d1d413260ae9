#include "dcc/dcc_server.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_options.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "irc/ignore.h"
#include "irc/parser.h"
#include "irc/ports.h"
#include "irc/server.h"
#include "ui/lock.h"

int dcc_server_enabled;
dcc_server_options_rec dcc_server_options = {59, 0, 0, 0, 0};

unsigned short dcc_server_port_option() {
  int port = dcc_server_options.port;
  return static_cast<unsigned short>(port > 0 && port <= 65535 ? port : 59);
}
int dcc_server_restart_countdown;

namespace {

UINT_PTR listener = DCC_NO_SOCKET;
UINT_PTR client = DCC_NO_SOCKET;   // the one connection being served
char client_address[32];
dcc_server_line_rec client_line;
// Counts the accepted connections: a step that ran a dialog or an event checks that its
// client is still the one being served.
unsigned long client_serial;
// 1 while a request is being answered (its dialog or event may let other messages run).
int handling;

const char* text_of(int id) { return string_table_get(id); }

// Closes the client. A client that is dropped (time-out, restart) is reset at once, so that
// no closing state holds the port when the listener opens it again.
void client_close(int reset) {
  if (client == DCC_NO_SOCKET) return;
  if (reset) {
    linger abort = {1, 0};
    setsockopt(static_cast<SOCKET>(client), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&abort), sizeof abort);
  }
  dcc_socket_close(&client);
  client_line = {};
  dcc_server_restart_countdown = 0;
}

void report_dropped(int reason) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, text_of(STR_DCCSERVER_DROPPED), client_address, text_of(reason));
  dcc_status_print(line);
}

// A request that is handed over: the nick the peer gave itself is shown with its address.
void report_request(const dcc_server_request* request) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, text_of(STR_DCCSERVER_REQUEST), dcc_server_kind(request->code),
           request->nick, client_address);
  dcc_status_print(line);
}

void report_refused(const dcc_server_request* request, int reason) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, text_of(STR_DCCSERVER_REFUSED), dcc_server_kind(request->code),
           request->nick, client_address, text_of(reason));
  dcc_status_print(line);
}

// Sends one reply line on the client (a short line fits the socket's buffer at once).
void client_reply(const char* text) {
  if (client == DCC_NO_SOCKET) return;
  send(static_cast<SOCKET>(client), text, static_cast<int>(strlen(text)), 0);
}

void keep_alive(UINT_PTR socket) {
  BOOL keep = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_KEEPALIVE,
             reinterpret_cast<const char*>(&keep), sizeof keep);
}

// Raises DCCSERVER for a request with its record current: the requester as nick!id@address
// and the kind ("Chat", "Fserve", "Send") as the event's text. 1 when the default action may
// go on.
int raise_request_event(const dcc_server_request* request) {
  if (!remote_enabled()) return 1;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, ":%s!id@%s PRIVMSG %s :%s", request->nick, client_address,
           server_own_nick(), dcc_server_kind(request->code));
  char* tokens[64];
  irc_message message = {};
  message.tokens = tokens;
  message.capacity = 64;
  irc_message_tokenize(&message, line);
  // The nick and the address apart, as the parser leaves a server line's prefix.
  char* bang = message.last >= 0 && message.tokens[0] ? strchr(message.tokens[0], '!') : nullptr;
  if (bang) {
    *bang = 0;
    message.user_host = bang + 1;
  }
  return event_trigger(&message, "DCCSERVER", EVENT_CODE_DCCSERVER, 0);
}

int count_chats(const char* address, int serving) {
  int count = 0;
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next) {
    if (r->state == DCC_CHAT_CLOSED) continue;
    if (serving ? !r->serving : r->serve) continue;
    if (!address || !_stricmp(r->address, address)) count++;
  }
  return count;
}

// The file-server root folder, absolute with a trailing backslash; 0 when none is set or it
// does not exist.
int fserve_root(char* out, size_t size) {
  out[0] = 0;
  if (!fserve_home_dir[0]) return 0;
  char full[MAX_PATH];
  if (!GetFullPathNameA(path_absolute(fserve_home_dir), sizeof full, full, nullptr)) return 0;
  if (!file_exists(full, FILE_FOLDER)) return 0;
  size_t length = strlen(full);
  if (length + 2 > size) return 0;
  str_copy(out, full, size);
  if (length && out[length - 1] != '\\') {
    out[length] = '\\';
    out[length + 1] = 0;
  }
  return 1;
}

// "100" and "110": a chat or a file-server session, handed to the chat code whose request
// policy answers the peer.
int serve_chat(const dcc_server_request* request, int* reason) {
  int serve = request->code == 110;
  char root[MAX_PATH] = "";
  if (serve) {
    if (!fserve_root(root, sizeof root)) {
      *reason = STR_DCCSERVER_NO_FOLDER;
      return DCC_SERVER_UNAVAILABLE;
    }
    if (warn_fserve) {
      char who[TEXT_MAX];
      snprintf(who, sizeof who, "%s (%s)", request->nick, client_address);
      unsigned long serial = client_serial;
      int yes = fserve_warn_dialog(main_window, who, root);
      if (serial != client_serial || client == DCC_NO_SOCKET) return DCC_SERVER_DROP;
      if (!yes) {
        char line[TEXT_MAX];
        snprintf(line, sizeof line, "151 %s\n", server_own_nick());
        client_reply(line);
        *reason = STR_DCCSERVER_CANCELLED;
        return DCC_SERVER_REJECTED;
      }
    }
  }
  dcc_chat_rec* rec = dcc_chat_new();
  if (!rec) return DCC_SERVER_UNAVAILABLE;
  str_copy(rec->nick, request->nick, sizeof rec->nick);
  str_copy(rec->address, client_address, sizeof rec->address);
  str_copy(rec->host, client_address, sizeof rec->host);
  rec->ip = dcc_ip_number(client_address);
  rec->port = static_cast<unsigned short>(dcc_server_options.port);
  rec->serve = serve;
  rec->state = DCC_CHAT_ASKING;   // not a pending offer until the socket is its own
  if (serve) {
    rec->serving = 1;
    rec->max_gets = dcc_settings.max_gets_per_user;
    str_copy(rec->home, root, sizeof rec->home);
    str_copy(rec->current, root, sizeof rec->current);
    if (fserve_welcome_file[0])
      str_copy(rec->welcome, path_absolute(fserve_welcome_file), sizeof rec->welcome);
  }
  unsigned long serial = client_serial;
  dcc_chat_rec* saved = dcc_chat_current;
  dcc_chat_current = rec;
  int go_on = raise_request_event(request);
  dcc_chat_current = dcc_chat_is_valid(saved) ? saved : nullptr;
  if (!dcc_chat_is_valid(rec)) {
    *reason = STR_DCCSERVER_HALTED;
    return DCC_SERVER_UNAVAILABLE;
  }
  if (serial != client_serial || client == DCC_NO_SOCKET) {
    dcc_chat_free(rec);
    return DCC_SERVER_DROP;
  }
  if (!go_on) {
    dcc_chat_free(rec);
    *reason = STR_DCCSERVER_HALTED;
    return DCC_SERVER_UNAVAILABLE;
  }
  rec->socket = client;
  client = DCC_NO_SOCKET;
  keep_alive(rec->socket);
  dcc_chat_from_server(rec);
  return DCC_SERVER_GO;
}

// "120": the peer sends a file; the get's request policy answers it.
int serve_get(const dcc_server_request* request, int* reason) {
  dcc_get_rec* rec = dcc_get_new();
  if (!rec) return DCC_SERVER_UNAVAILABLE;
  str_copy(rec->nick, request->nick, sizeof rec->nick);
  str_copy(rec->host, client_address, sizeof rec->host);
  str_copy(rec->address, client_address, sizeof rec->address);
  rec->ip = dcc_ip_number(client_address);
  rec->port = static_cast<unsigned short>(dcc_server_options.port);
  rec->size = request->size;
  str_copy(rec->file, request->file, sizeof rec->file);
  rec->via_ctcp = 0;
  rec->state = 0;   // not a pending offer until the socket is its own
  unsigned long serial = client_serial;
  dcc_get_rec* saved = dcc_get_current;
  dcc_get_current = rec;
  int go_on = raise_request_event(request);
  dcc_get_current = dcc_get_is_valid(saved) ? saved : nullptr;
  if (!dcc_get_is_valid(rec)) {
    *reason = STR_DCCSERVER_HALTED;
    return DCC_SERVER_UNAVAILABLE;
  }
  if (serial != client_serial || client == DCC_NO_SOCKET) {
    dcc_get_free(rec, 0);
    return DCC_SERVER_DROP;
  }
  if (!go_on) {
    dcc_get_free(rec, 0);
    *reason = STR_DCCSERVER_HALTED;
    return DCC_SERVER_UNAVAILABLE;
  }
  rec->socket = client;
  client = DCC_NO_SOCKET;
  keep_alive(rec->socket);
  dcc_get_from_server(rec);
  return DCC_SERVER_GO;
}

// "130": a file of the requester's open file-server session, sent on this connection once
// the peer answers "132".
int serve_file(const dcc_server_request* request, int* reason) {
  dcc_chat_rec* session = nullptr;
  for (dcc_chat_rec* r = dcc_chat_list; r && !session; r = r->next)
    if (r->serving && r->state == DCC_CHAT_CONNECTED && !_stricmp(r->address, client_address))
      session = r;
  if (!session) {
    *reason = STR_DCCSERVER_NO_SESSION;
    return DCC_SERVER_UNAVAILABLE;
  }
  char path[MAX_PATH * 2];
  int written = snprintf(path, sizeof path, "%s%s", session->current, request->file);
  if (written <= 0 || written >= MAX_PATH || !file_exists(path, FILE_PLAIN)) {
    *reason = STR_DCCSERVER_NO_FILE;
    return DCC_SERVER_UNAVAILABLE;
  }
  if (dcc_send_count_owner(session->owner_id) >= session->max_gets || dcc_send_limit_reached()) {
    *reason = STR_DCCSERVER_GETS_BUSY;
    return DCC_SERVER_UNAVAILABLE;
  }
  dcc_send_rec* rec = dcc_send_serve(request->nick, client_address, path, session->owner_id,
                                     client, static_cast<unsigned short>(dcc_server_options.port));
  if (!rec) {
    *reason = STR_DCCSERVER_NO_FILE;
    return DCC_SERVER_UNAVAILABLE;
  }
  client = DCC_NO_SOCKET;
  return DCC_SERVER_GO;
}

// Drops the client being served; the listener stays open, so that a peer connecting at this
// moment is not turned away by a listener that closes and opens again.
void client_drop(int reason) {
  if (client == DCC_NO_SOCKET) return;
  report_dropped(reason);
  client_close(1);
}

// Answers the request line that arrived whole.
void request_handle() {
  dcc_socket_select(client, WM_DCC_SERVER_READ, 0);
  dcc_server_restart_countdown = 0;
  char text[DCC_SERVER_LINE_MAX + 1];
  dcc_server_line_text(&client_line, text);
  dcc_server_request request = {};
  int reason = 0;
  int answer = strlen(text) < 2 ? DCC_SERVER_DROP : dcc_server_parse(text, &request, &reason);
  if (answer == DCC_SERVER_DROP) {
    report_dropped(STR_DCCSERVER_NO_REQUEST);
    client_close(0);
    return;
  }
  if (answer == DCC_SERVER_GO) answer = dcc_server_check(&request, client_address, &reason);
  unsigned long serial = client_serial;
  if (answer == DCC_SERVER_GO) {
    handling = 1;
    if (request.code == 100 || request.code == 110) answer = serve_chat(&request, &reason);
    else if (request.code == 120) answer = serve_get(&request, &reason);
    else answer = serve_file(&request, &reason);
    handling = 0;
  }
  // A dialog or an event may have let the listener restart: that client is gone.
  if (serial != client_serial || answer == DCC_SERVER_DROP) return;
  if (answer == DCC_SERVER_UNAVAILABLE) client_reply("150 unavailable\n");
  // A refusal by the user was answered with the own nick already.
  if (answer == DCC_SERVER_REJECTED && reason == STR_DCCSERVER_IGNORED)
    client_reply("151 rejected\n");
  if (answer == DCC_SERVER_GO) report_request(&request);
  else if (reason) report_refused(&request, reason);
  // The client is closed unless it was handed over; the listener stays armed.
  client_close(0);
}

}  // namespace

// ---------------------------------------------------------------- settings

void dcc_server_settings_parse(const char* text, int* enabled, dcc_server_options_rec* out) {
  int defaults[6] = {0, 59, 0, 0, 0, 0};
  int values[6];
  const char* p = text ? text : "";
  for (int i = 0; i < 6; i++) {
    values[i] = defaults[i];
    const char* comma = strchr(p, ',');
    size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
    if (length > 0 && length < 12) {
      char field[12];
      memcpy(field, p, length);
      field[length] = 0;
      char* end = nullptr;
      long number = strtol(field, &end, 10);
      if (end && !*end) values[i] = static_cast<int>(number);
    }
    p = comma ? comma + 1 : p + length;
  }
  *enabled = values[0] ? 1 : 0;
  out->port = values[1] >= 1 && values[1] <= 65535 ? values[1] : 59;
  out->send = values[2] ? 1 : 0;
  out->chat = values[3] ? 1 : 0;
  out->fserve = values[4] ? 1 : 0;
  out->lookup = values[5] ? 1 : 0;
}

void dcc_server_settings_format(int enabled, const dcc_server_options_rec* options, char* out,
                                size_t size) {
  snprintf(out, size, "%d,%d,%d,%d,%d,%d", enabled ? 1 : 0, options->port, options->send,
           options->chat, options->fserve, options->lookup);
}

void dcc_server_settings_load() {
  char text[TEXT_MAX];
  GetPrivateProfileStringA("dccserver", "n0", "", text, sizeof text, ini_path);
  dcc_server_settings_parse(text, &dcc_server_enabled, &dcc_server_options);
}

void dcc_server_settings_save() {
  char text[TEXT_MAX];
  dcc_server_settings_format(dcc_server_enabled, &dcc_server_options, text, sizeof text);
  ini_write("dccserver", "n0", text, ini_path);
}

// ---------------------------------------------------------------- the request line

int dcc_server_line_take(dcc_server_line_rec* line, const char* data, int length) {
  int taken = 0;
  while (!line->complete && taken < length && line->length < DCC_SERVER_LINE_MAX) {
    char c = data[taken++];
    line->bytes[line->length++] = c;
    if (c == '\n') line->complete = 1;
  }
  if (line->length >= DCC_SERVER_LINE_MAX) line->complete = 1;
  line->bytes[line->length] = 0;
  return taken;
}

void dcc_server_line_text(const dcc_server_line_rec* line, char* out) {
  int n = 0;
  while (n < line->length && line->bytes[n] != '\n' && line->bytes[n] != 0) {
    out[n] = line->bytes[n];
    n++;
  }
  if (n < line->length && line->bytes[n] == '\n' && n && out[n - 1] == '\r') n--;
  out[n] = 0;
}

int dcc_server_nick_valid(const char* nick) {
  if (!nick || !nick[0]) return 0;
  static const char special[] = "[]\\`_^{|}";
  size_t length = strlen(nick);
  if (length > static_cast<size_t>(DCC_SERVER_NICK_MAX)) return 0;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(nick[i]);
    int letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    int digit = c >= '0' && c <= '9';
    int other = c && strchr(special, c) != nullptr;
    if (i == 0 ? !(letter || other) : !(letter || digit || other || c == '-')) return 0;
  }
  return 1;
}

const char* dcc_server_kind(int code) {
  switch (code) {
    case 100: return "Chat";
    case 110: return "Fserve";
    case 120: return "Send";
    case 130: return "Get";
  }
  return "?";
}

int dcc_server_parse(const char* line, dcc_server_request* out, int* reason) {
  *out = {};
  *reason = 0;
  const char* p = line ? line : "";
  while (*p == ' ') p++;
  // The code word: three digits, one of the requests.
  size_t code_length = strcspn(p, " ");
  if (code_length != 3 || !isdigit(static_cast<unsigned char>(p[0])) ||
      !isdigit(static_cast<unsigned char>(p[1])) || !isdigit(static_cast<unsigned char>(p[2])))
    return DCC_SERVER_DROP;
  int code = atoi(p);
  if (code != 100 && code != 110 && code != 120 && code != 130) return DCC_SERVER_DROP;
  out->code = code;
  p += code_length;
  while (*p == ' ') p++;
  size_t nick_length = strcspn(p, " ");
  if (!nick_length) return DCC_SERVER_DROP;
  char nick[DCC_SERVER_LINE_MAX + 1];
  memcpy(nick, p, nick_length);
  nick[nick_length] = 0;
  p += nick_length;
  while (*p == ' ') p++;
  // The nick is shown with the address; a text that is no nick is not shown at all.
  if (!dcc_server_nick_valid(nick)) {
    str_copy(out->nick, "?", sizeof out->nick);
    *reason = STR_DCCSERVER_INVALID_NICK;
    return DCC_SERVER_UNAVAILABLE;
  }
  str_copy(out->nick, nick, sizeof out->nick);
  if (code == 100 || code == 110) return DCC_SERVER_GO;
  char name[DCC_SERVER_LINE_MAX + 1];
  if (code == 120) {
    // The size in decimal, within 32 bits.
    size_t size_length = strcspn(p, " ");
    unsigned long long size = 0;
    int ok = size_length > 0 && size_length <= 10;
    for (size_t i = 0; ok && i < size_length; i++) {
      if (!isdigit(static_cast<unsigned char>(p[i]))) ok = 0;
      else size = size * 10 + static_cast<unsigned>(p[i] - '0');
    }
    if (!ok || size > 0xFFFFFFFFull) {
      *reason = STR_DCCSERVER_INVALID_PARAMETERS;
      return DCC_SERVER_UNAVAILABLE;
    }
    out->size = static_cast<unsigned long>(size);
    p += size_length;
    while (*p == ' ') p++;
  }
  // The file name is the rest of the line, possibly in double quotes; only its name and
  // extension are kept.
  str_copy(name, p, sizeof name);
  size_t length = strlen(name);
  while (length && name[length - 1] == ' ') name[--length] = 0;
  char* start = name;
  if (length >= 2 && name[0] == '"' && name[length - 1] == '"') {
    name[length - 1] = 0;
    start++;
  }
  if (!dcc_file_name_clean(start, out->file, sizeof out->file)) {
    *reason = STR_DCCSERVER_INVALID_PARAMETERS;
    return DCC_SERVER_UNAVAILABLE;
  }
  return DCC_SERVER_GO;
}

int dcc_server_check(const dcc_server_request* request, const char* address, int* reason) {
  *reason = 0;
  int code = request->code;
  int on = code == 100 ? dcc_server_options.chat
           : code == 120 ? dcc_server_options.send
                         : dcc_server_options.fserve;
  if (!on) {
    *reason = STR_DCCSERVER_SERVICE_OFF;
    return DCC_SERVER_UNAVAILABLE;
  }
  // A kind the lock switches off is unavailable, as one switched off here is.
  if (lock_disabled(code == 100 ? LOCK_CHATS : code == 120 ? LOCK_DCC_GET : LOCK_FSERVE)) {
    *reason = STR_DCCSERVER_LOCKED;
    return DCC_SERVER_UNAVAILABLE;
  }
  // A fourth chat from one address is still taken, a fifth is not.
  if (code == 100 && count_chats(address, 0) >= 4) {
    *reason = STR_DCCSERVER_TOO_MANY_CHATS;
    return DCC_SERVER_UNAVAILABLE;
  }
  if (code == 110) {
    if (count_chats(address, 1) > 0) {
      *reason = STR_DCCSERVER_SESSION_OPEN;
      return DCC_SERVER_UNAVAILABLE;
    }
    if (count_chats(nullptr, 1) >= dcc_settings.max_fileservers) {
      *reason = STR_DCCSERVER_FSERVE_BUSY;
      return DCC_SERVER_UNAVAILABLE;
    }
    char root[MAX_PATH];
    if (!fserve_root(root, sizeof root)) {
      *reason = STR_DCCSERVER_NO_FOLDER;
      return DCC_SERVER_UNAVAILABLE;
    }
  }
  // Ignored for CTCP, and for DCC as the offers are.
  char mask[TEXT_MAX];
  snprintf(mask, sizeof mask, "%s!id@%s", request->nick, address);
  if (ignore_check(mask, "ctcp") || ignore_check(mask, "dcc")) {
    *reason = STR_DCCSERVER_IGNORED;
    return DCC_SERVER_REJECTED;
  }
  return DCC_SERVER_GO;
}

// ---------------------------------------------------------------- the listener

int dcc_server_listening() { return listener != DCC_NO_SOCKET; }

void dcc_server_countdown_tick() {
  if (dcc_server_restart_countdown <= 0 || --dcc_server_restart_countdown > 0) return;
  // A client that did not send its request in time goes; the listener stays.
  if (!handling) client_drop(STR_DCCSERVER_TIMED_OUT);
}

void dcc_server_listen(int on) {
  client_close(1);
  dcc_socket_close(&listener);
  dcc_server_restart_countdown = 0;
  if (!on) return;
  int port = dcc_server_options.port;
  UINT_PTR s = socket_open_port(port, port, nullptr, PORT_KIND_LISTEN, PORT_MODE_STRICT);
  if (s != static_cast<UINT_PTR>(INVALID_SOCKET)) {
    listener = s;
    if (dcc_socket_select(s, WM_DCC_SERVER_ACCEPT, FD_ACCEPT)) return;
    dcc_socket_close(&listener);
  }
  char line[TEXT_MAX];
  snprintf(line, sizeof line, text_of(STR_DCCSERVER_LISTEN_FAILED), port);
  dcc_status_print(line);
}

void dcc_server_accept(LPARAM lParam) {
  if (listener == DCC_NO_SOCKET) return;
  if (WSAGETSELECTERROR(lParam)) {
    dcc_server_listen(1);
    return;
  }
  sockaddr_in from = {};
  int length = sizeof from;
  SOCKET s = accept(static_cast<SOCKET>(listener), reinterpret_cast<sockaddr*>(&from), &length);
  if (s == INVALID_SOCKET) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) dcc_server_listen(1);
    return;
  }
  if (client != DCC_NO_SOCKET) {
    // One request at a time: a second connection drops both. The listener stays open for the
    // next one.
    client_drop(STR_DCCSERVER_SECOND_CONNECTION);
    linger abort = {1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    closesocket(s);
    return;
  }
  if (from.sin_family != AF_INET || !from.sin_addr.s_addr) {
    closesocket(s);
    return;
  }
  client = s;
  client_serial++;
  client_line = {};
  dcc_ip_text(ntohl(from.sin_addr.s_addr), client_address, sizeof client_address);
  dcc_server_restart_countdown = DCC_SERVER_TIMEOUT;
  if (!dcc_socket_select(client, WM_DCC_SERVER_READ, FD_READ | FD_CLOSE)) client_close(1);
}

void dcc_server_read(LPARAM) {
  if (client == DCC_NO_SOCKET || handling) return;
  // The line is collected until its line feed or DCC_SERVER_LINE_MAX bytes: the bytes are
  // looked at first and only the line's own are taken, so that nothing the peer sends after
  // it is lost to the connection's next owner.
  for (;;) {
    char peek[DCC_SERVER_LINE_MAX];
    int room = DCC_SERVER_LINE_MAX - client_line.length;
    int got = recv(static_cast<SOCKET>(client), peek, room, MSG_PEEK);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;
      report_dropped(STR_DCCSERVER_NO_REQUEST);
      client_close(1);
      return;
    }
    if (got == 0) {
      // Closed before a whole line.
      report_dropped(STR_DCCSERVER_NO_REQUEST);
      client_close(0);
      return;
    }
    int take = dcc_server_line_take(&client_line, peek, got);
    char sink[DCC_SERVER_LINE_MAX];
    if (take > 0) recv(static_cast<SOCKET>(client), sink, take, 0);
    if (client_line.complete) {
      request_handle();
      return;
    }
    if (got < room) return;
  }
}
