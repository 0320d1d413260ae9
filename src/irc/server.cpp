// The one server connection: start-up of the sockets layer, the local and server lookups,
// the TCP connect and registration, the send queue, the read loop, the debug log, the
// orderly close and the retries.
#include <winsock2.h>

#include "irc/server.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/stage_clock.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/chanlist.h"
#include "irc/channel.h"
#include "irc/flood.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server_features.h"
#include "irc/server_list.h"
#include "irc/text_convert.h"
#include "ui/colours.h"
#include "ui/event_sounds.h"
#include "ui/lock.h"
#include "ui/online_timer.h"
#include "ui/titles.h"
#include "ui/toolbar.h"
#include "ui/tray.h"

server_close_hooks_rec server_close_hooks;
char connect_join_channel[100];
int server_read_lines;
int in_read_loop;
HWND server_notify_window;

namespace {

constexpr int STR_DISCONNECTED = 1507;
constexpr int STR_CANCELLED = 1508;
constexpr int STR_MENU_CONNECT = 6001;
constexpr int STR_MENU_DISCONNECT = 6002;
constexpr int STR_UNKNOWN_ERROR = 6003;
constexpr int STR_UNKNOWN = 6004;
constexpr int STR_NOT_CONNECTED = 6006;
constexpr int STR_WAITING = 6008;
constexpr int STR_NO_LOCAL_HOST = 6009;
constexpr int STR_LOCAL_UNRESOLVED = 6010;
constexpr int STR_SERVER_UNRESOLVED = 6011;
constexpr int STR_NO_SOCKET = 6012;
constexpr int STR_UNABLE_TO_CONNECT_PLAIN = 6014;
constexpr int STR_LOCAL_HOST = 6015;
constexpr int STR_TIMED_OUT = 4101;

constexpr int RETRY_DELAY = 1500;
constexpr int RETRY_DELAY_SAME = 3000;
constexpr int RETRY_DELAY_WAIT = 30000;
constexpr int READ_PUMP_AT = 20;
constexpr int READ_PUMP_AGAIN = 10;
// Pumps between two looks at an empty queue (read_pump): Wine counts two messages a pump and
// starts reading the display at every peek past 200.
constexpr int READ_PUMP_LOOK = 50;

// What the socket gave beyond the current chunk. The socket is read in large blocks (each
// read is a round trip through the system) and the lines are taken from them in chunks of
// SERVER_CHUNK_MAX bytes, as they would come from reading the socket chunk by chunk.
struct read_ahead_rec {
  UINT_PTR socket = INVALID_SOCKET;   // the socket the bytes came from
  int start = 0, end = 0;
  char bytes[32768];
} read_ahead;

void read_ahead_drop() {
  read_ahead.socket = INVALID_SOCKET;
  read_ahead.start = read_ahead.end = 0;
}

bool read_ahead_holds(UINT_PTR socket) {
  return read_ahead.socket == socket && read_ahead.start < read_ahead.end;
}

// The next chunk of at most `size` bytes: from the block read before, or from a new block.
// As recv: the byte count, 0 when the server closed, SOCKET_ERROR with the code in *error.
int chunk_receive(UINT_PTR socket, char* out, int size, int* error) {
  if (!read_ahead_holds(socket)) {
    read_ahead_drop();
    STAGE_TIME(STAGE_RECEIVE);
    int got = recv(socket, read_ahead.bytes, static_cast<int>(sizeof read_ahead.bytes), 0);
    if (got == SOCKET_ERROR) {
      *error = WSAGetLastError();
      return SOCKET_ERROR;
    }
    if (got <= 0) return 0;
    read_ahead.socket = socket;
    read_ahead.end = got;
  }
  int n = read_ahead.end - read_ahead.start;
  if (n > size) n = size;
  memcpy(out, read_ahead.bytes + read_ahead.start, static_cast<size_t>(n));
  read_ahead.start += n;
  return n;
}
constexpr int DISCONNECT_SOUND_EVENT = 3;

HWND notify_window() { return server_notify_window ? server_notify_window : main_window; }

void status_print(const char* text, int colour) {
  if (status_window && text && *text) window_print(status_window, text, colour);
}

void status_print_id(int id) {
  char text[TEXT_MAX];
  status_print(string_table_get(id, text), colour_info);
}

void timer_kill(int id, int* flag) {
  if (*flag && notify_window()) KillTimer(notify_window(), id);
  *flag = 0;
}

// Arms the retry (125) or reconnect (124) timer.
void retry_arm(int reconnect, int delay) {
  server_connection_rec& c = server_connection;
  int id = reconnect ? TIMER_RECONNECT : TIMER_CONNECT;
  int* flag = reconnect ? &c.reconnect_timer : &c.retry_timer;
  timer_kill(id, flag);
  if (reconnect && c.server_said_wait) {
    delay = RETRY_DELAY_WAIT;
    c.server_said_wait = 0;
  }
  if (notify_window()) SetTimer(notify_window(), id, static_cast<UINT>(delay), nullptr);
  *flag = 1;
  c.retry_delay = delay;
  c.failure_stage = FAILURE_NONE;
  c.retry_pending = 1;
  c.closed = 0;
}

// Takes the next further address of the host as server_name; 0 when none is left.
int next_address() {
  server_connection_rec& c = server_connection;
  if (!c.address_list) return 0;
  str_copy(c.attempt_address, c.address_list->text, sizeof c.attempt_address);
  str_copy(c.server_name, c.address_list->text, sizeof c.server_name);
  c.address_list = line_list_drop_first(c.address_list);
  return 1;
}

// The disconnection alarm of the sound options.
void disconnect_alarm() { event_alarm(DISCONNECT_SOUND_EVENT); }

void lookup_cancel(HANDLE* handle) {
  if (*handle) WSACancelAsyncRequest(*handle);
  *handle = nullptr;
}

// In every channel window the channel is no longer joined: its modes (the key stays for the
// rejoin), nick list and ban list are emptied and its title rebuilt.
void channels_mark_parted() {
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL) continue;
    rec->joined = CHANNEL_STATE_PARTED;
    rec->not_joined = 1;
    rec->channel_text1[0] = 0;
    rec->channel_limit = 0;
    rec->mode_requests = 0;
    channel_nicks_clear(rec);
    line_list_free(rec->ban_list);
    rec->ban_list = nullptr;
    channel_update_title(rec);
  }
}

void debug_log_append(const char* text) {
  char path[MAX_PATH + 16];
  snprintf(path, sizeof path, "%sdebug.log", program_folder);
  char masked[TEXT_MAX];
  debug_log_mask(text, masked, sizeof masked);
  size_t n = strlen(masked);
  while (n && (masked[n - 1] == '\n' || masked[n - 1] == '\r')) masked[--n] = 0;
  file_append_line(path, masked);
}

// Sends what can be sent of `line` (length bytes); returns the bytes sent or -1 with the
// error in *error.
int socket_send(const char* line, int length, int* error) {
  int sent = send(server_connection.socket, line, length, 0);
  if (sent == SOCKET_ERROR) {
    *error = WSAGetLastError();
    return -1;
  }
  return sent;
}

// Dispatches the waiting window messages up to the next server notification, as the main
// loop would.
//
// Under Wine a thread that takes messages without ever waiting for one is taken for a busy
// one: past a couple of hundred messages, every PeekMessage also flushes the window surfaces
// and reads the display connection (half a dozen system calls besides its request to Wine's
// server). The read loop never waits while a flood lasts, so every pump paid that. A peek
// that finds nothing counts as a wait and starts that count again: one such peek every
// READ_PUMP_LOOK pumps (a message that is never posted, so nothing is taken or dispatched)
// keeps each pump down to its one request, while the display is still read and the surfaces
// flushed every few milliseconds.
void read_pump() {
  STAGE_TIME(STAGE_PUMP);
  static int pumps;
  MSG message;
  if (++pumps >= READ_PUMP_LOOK) {
    pumps = 0;
    PeekMessageA(&message, nullptr, WM_READ_PUMP_NOTHING, WM_READ_PUMP_NOTHING, PM_NOREMOVE);
  }
  bool found = PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  STAGE_COUNT_MESSAGE(found ? message.message : 0xFFFFu);
  for (; found; found = PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (message.message == WM_QUIT || message.message == WM_SERVER_SOCKET) break;
    if (!PeekMessageA(&message, message.hwnd, message.message, message.message, PM_REMOVE)) break;
    message_pump_dispatch(&message);
  }
}

// One server line is complete.
void line_complete() {
  server_connection_rec& c = server_connection;
  size_t length = static_cast<size_t>(c.line_length);
  c.line_buffer[length] = 0;
  c.line_length = 0;
  if (c.line_buffer[0]) {
    // The buffer is zero past the line: the line and its end are all there is to copy.
    STAGE_TIME(STAGE_LINE);
    char line[SERVER_LINE_MAX];
    memcpy(line, c.line_buffer, length + 1);
    irc_parse_server_line(line);
  }
  memset(c.line_buffer, 0, length + 1);
}

// The connection ended: from a read error (with its text) or the server's close.
int read_closed(int error) {
  server_connection_rec& c = server_connection;
  if (error && c.connected) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, "*** %s", winsock_error_text(error));
    status_print(text, colour_info);
  }
  if (c.connected && status_window) {
    window_pending_line_flush(status_window, colour_info);
    status_print_id(STR_DISCONNECTED);
  }
  server_retry(0);
  server_disconnect("");
  c.quitting = 0;
  return 1;
}

// The read loop lets other messages through after so many printed lines: a printed line
// counts once, however many pieces it was wrapped into.
void read_line_counted(print_event* event) {
  if (event->stage == PRINT_STAGE_ADDED && in_read_loop) server_read_lines++;
}

}  // namespace

size_t server_line_cut(char* text, size_t max) {
  size_t length = strlen(text);
  if (length <= max) return length;
  // Walk the characters: a two-byte run of ISO-2022-JP (after ESC $), a UTF-8 sequence, a
  // double-byte character of the system code page, or one byte.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t at = 0;
  bool jis_double = false;
  bool ended_double = false;
  while (at < length) {
    size_t unit = 1;
    unsigned char c = p[at];
    bool was_double = jis_double;
    if (c == 0x1B && at + 2 < length) {
      unit = 3;
      if (p[at + 1] == '$') jis_double = true;
      else if (p[at + 1] == '(') jis_double = false;
    } else if (jis_double && c >= 0x21 && c < 0x7F) {
      unit = 2;
    } else if (c >= 0xC2 && c <= 0xF4) {
      size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      size_t k = 1;
      while (k < need && at + k < length && (p[at + k] & 0xC0) == 0x80) k++;
      if (k == need) unit = need;
      else if (IsDBCSLeadByte(c) && at + 1 < length) unit = 2;
    } else if (c >= 0x80 && IsDBCSLeadByte(c) && at + 1 < length) {
      unit = 2;
    }
    // A two-byte JIS run that is cut must still be closed by ESC ( B.
    size_t room = !jis_double ? max : max >= 3 ? max - 3 : 0;
    if (at + unit > room) {
      ended_double = was_double;
      break;
    }
    at += unit;
  }
  if (at > length) at = length;
  if (ended_double && at + 3 <= max) {
    memcpy(text + at, "\x1B(B", 3);
    at += 3;
  }
  text[at] = 0;
  return at;
}

int server_is_dotted(const char* text, unsigned long* out) {
  if (!text || !*text) return 0;
  for (const char* p = text; *p; p++)
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return 0;
  unsigned long address = inet_addr(text);
  if (address == INADDR_NONE) return 0;
  if (out) *out = address;
  return 1;
}

void server_address_list_free() {
  line_list_free(server_connection.address_list);
  server_connection.address_list = nullptr;
  server_connection.attempt_address[0] = 0;
}

void server_connect_menu_set(int string_id) {
  if (!frame_menu) return;
  char text[TEXT_MAX];
  string_table_get(string_id, text);
  ModifyMenuA(frame_menu, CMD_CONNECT, MF_BYCOMMAND | MF_STRING, CMD_CONNECT, text);
  if (main_window) DrawMenuBar(main_window);
}

// ---------------------------------------------------------------- options

int server_option_reconnect() { return option_get(OPT_RECONNECT); }
int server_option_retry() { return option_get(OPT_RETRY); }
int server_option_retry_count() { return option_get(OPT_RETRY_COUNT); }
int server_option_timeout() {
  int seconds = option_get(OPT_CONNECT_TIMEOUT);
  return seconds < 10 ? 60 : seconds;
}

// ---------------------------------------------------------------- sockets layer

int winsock_start() {
  WSADATA data;
  int error = WSAStartup(MAKEWORD(1, 1), &data);
  if (error == 0) return 1;
  MessageBoxA(nullptr, winsock_error_text(error), "Varn32", MB_OK | MB_ICONSTOP);
  return 0;
}

const char* winsock_error_text(int code) {
  static char text[TEXT_MAX];
  text[0] = 0;
  if (code > 0) string_table_get(code, text);
  if (!text[0]) {
    char format[TEXT_MAX];
    string_table_get(STR_UNKNOWN_ERROR, format);
    const char* percent = strchr(format, '%');
    if (percent && percent[1] == 'd' && !strchr(percent + 2, '%'))
      snprintf(text, sizeof text, format, code);
    else
      snprintf(text, sizeof text, "[%d] Unknown Error", code);
  }
  return text;
}

void socket_set_keepalive(UINT_PTR socket) {
  BOOL on = TRUE;
  setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
}

void server_report_socket_error(int code) {
  const char* text = winsock_error_text(code);
  const char* blank = strchr(text, ' ');
  char* out = irc_format_buffer[1];
  if (blank && blank[1]) {
    snprintf(out, sizeof irc_format_buffer[1], "*** Unable to connect (%s)", blank + 1);
  } else {
    string_table_get(STR_UNABLE_TO_CONNECT_PLAIN, out);
  }
}

// ---------------------------------------------------------------- own address


// ---------------------------------------------------------------- debug log

void debug_log_mask(const char* line, char* out, size_t size) {
  str_copy(out, line ? line : "", size);
  const char* p = out;
  while (*p == ' ') p++;
  if (*p == ':') {  // a prefix: the command follows it
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
  }
  if (!_strnicmp(p, "PASS ", 5)) {
    char* rest = out + (p - out) + 5;
    size_t room = size - static_cast<size_t>(rest - out);
    snprintf(rest, room, "****");
  } else if (!_strnicmp(p, "OPER ", 5)) {
    // OPER name password: the name stays, the password goes.
    char* name = out + (p - out) + 5;
    while (*name == ' ') name++;
    char* end = name;
    while (*end && *end != ' ') end++;
    if (*end) {
      size_t room = size - static_cast<size_t>(end - out);
      snprintf(end, room, " ****");
    }
  }
}

void debug_log_line(const char* line) {
  if (server_connection.debug_log && line && *line) debug_log_append(line);
}

void debug_log_close() { server_connection.debug_log = 0; }

// ---------------------------------------------------------------- local host

void server_set_local_host() {
  char unknown[TEXT_MAX];
  string_table_get(STR_UNKNOWN, unknown);
  char label[TEXT_MAX];
  string_table_get(STR_LOCAL_HOST, label);
  char text[TEXT_MAX];
  snprintf(text, sizeof text, "%s%s (%s)", label,
           local_host_setting[0] ? local_host_setting : unknown,
           local_address_setting[0] ? local_address_setting : unknown);
  status_print(text, colour_info);
  settings_save_local_address();
}

void server_connect() {
  server_connection_rec& c = server_connection;
  c.local_lookup_pending = 1;
  char previous[TEXT_MAX];
  str_copy(previous, local_host_setting, sizeof previous);
  char unknown[TEXT_MAX];
  string_table_get(STR_UNKNOWN, unknown);
  if (option_get(OPT_LOCAL_ALWAYS_HOST) || !local_host_setting[0] ||
      !strcmp(local_host_setting, unknown)) {
    char name[100];
    if (gethostname(name, sizeof name) == 0) {
      name[sizeof name - 1] = 0;
      str_copy(local_host_setting, name, 100);
    } else {
      str_copy(local_host_setting, unknown, 100);
    }
  }
  if (!c.local_lookup_pending) return;
  if (!option_get(OPT_LOCAL_ALWAYS_IP) && local_address_number &&
      !strcmp(previous, local_host_setting)) {
    c.local_lookup_pending = 0;
    return;
  }
  if (!strcmp(local_host_setting, unknown)) {
    str_copy(local_address_setting, unknown, sizeof local_address_setting);
    local_address_number = 0;
    c.local_lookup_pending = 0;
    if (c.connecting) {
      status_print_id(STR_NO_LOCAL_HOST);
      c.failure_stage = FAILURE_NO_LOCAL_HOST;
      server_retry(1);
    }
    return;
  }
  c.local_lookup_handle =
      WSAAsyncGetHostByName(notify_window(), WM_SERVER_LOCAL_LOOKUP, local_host_setting,
                            c.local_lookup_buffer, sizeof c.local_lookup_buffer);
  if (!c.local_lookup_handle) {
    local_address_number = 0;
    c.local_lookup_pending = 0;
    if (c.connecting) {
      status_print_id(STR_LOCAL_UNRESOLVED);
      c.failure_stage = FAILURE_LOCAL_UNRESOLVED;
      server_retry(1);
    }
  }
}

void server_on_local_host_lookup(LPARAM lParam) {
  server_connection_rec& c = server_connection;
  c.local_lookup_handle = nullptr;
  if (!c.local_lookup_pending) return;
  c.local_lookup_pending = 0;
  if (c.connected) return;
  const hostent* host = reinterpret_cast<const hostent*>(c.local_lookup_buffer);
  if (WSAGETASYNCERROR(lParam) || !host->h_addr_list || !host->h_addr_list[0]) {
    local_address_number = 0;
    if (c.connecting) {
      status_print_id(STR_LOCAL_UNRESOLVED);
      c.failure_stage = FAILURE_LOCAL_UNRESOLVED;
      server_retry(1);
    }
    return;
  }
  if (host->h_name) str_copy(local_host_setting, host->h_name, 100);
  in_addr address;
  memcpy(&address, host->h_addr_list[0], sizeof address);
  local_address_number = ntohl(address.s_addr);
  str_copy(local_address_setting, inet_ntoa(address), sizeof local_address_setting);
}

// ---------------------------------------------------------------- server lookup and connect

namespace {

// Creates the socket and starts the TCP connect to `address` (network order).
void socket_connect(unsigned long address) {
  server_connection_rec& c = server_connection;
  if (firewall_enabled) {
    in_addr dotted;
    dotted.s_addr = address;
    firewall_connect(inet_ntoa(dotted), c.server_port, 0);
    return;
  }
  UINT_PTR socket = socket_open_port(0, 0, nullptr, PORT_KIND_CONNECT, PORT_MODE_ANY);
  if (socket == INVALID_SOCKET) {
    status_print_id(STR_NO_SOCKET);
    server_retry(0);
    server_disconnect("");
    return;
  }
  c.socket = socket;
  socket_set_keepalive(socket);
  WSAAsyncSelect(socket, notify_window(), WM_SERVER_CONNECT, FD_CONNECT);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(c.server_port);
  to.sin_addr.s_addr = address;
  if (connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK && !c.connected) {
      server_report_socket_error(error);
      status_print(irc_format_buffer[1], colour_info);
      c.failure_stage = FAILURE_CONNECT;
      server_retry(0);
      server_disconnect("");
    }
  }
}

}  // namespace

void server_lookup() {
  server_connection_rec& c = server_connection;
  if (local_address_number) server_set_local_host();
  unsigned long address;
  if (server_is_dotted(c.server_name, &address)) {
    c.numeric_address = address;
    socket_connect(address);
    return;
  }
  c.numeric_address = INADDR_NONE;
  if (firewall_enabled && firewall_method != 0) {
    // SOCKS 5 and HTTP proxies resolve the name themselves.
    firewall_close_owner(0);
    firewall_connect(c.server_name, c.server_port, 0);
    return;
  }
  c.server_lookup_handle =
      WSAAsyncGetHostByName(notify_window(), WM_SERVER_LOOKUP, c.server_name,
                            c.server_lookup_buffer, sizeof c.server_lookup_buffer);
  if (!c.server_lookup_handle && !c.connected) {
    if (c.connecting) c.failure_stage = FAILURE_SERVER_UNRESOLVED;
    server_retry(0);
    char text[TEXT_MAX];
    server_disconnect(string_table_get(STR_SERVER_UNRESOLVED, text));
  }
}

void server_on_lookup(LPARAM lParam) {
  server_connection_rec& c = server_connection;
  if (!c.server_lookup_handle) return;  // cancelled
  c.server_lookup_handle = nullptr;
  const hostent* host = reinterpret_cast<const hostent*>(c.server_lookup_buffer);
  if (WSAGETASYNCERROR(lParam) || !host->h_addr_list || !host->h_addr_list[0]) {
    if (!c.connected) {
      c.failure_stage = FAILURE_SERVER_UNRESOLVED;
      server_retry(0);
      char text[TEXT_MAX];
      server_disconnect(string_table_get(STR_SERVER_UNRESOLVED, text));
    }
    return;
  }
  in_addr first;
  memcpy(&first, host->h_addr_list[0], sizeof first);
  if (!c.address_list) {
    for (int i = 1; host->h_addr_list[i] && i < 64; i++) {
      in_addr further;
      memcpy(&further, host->h_addr_list[i], sizeof further);
      c.address_list = line_list_insert(c.address_list, inet_ntoa(further), LINE_APPEND, 0);
    }
  }
  socket_connect(first.s_addr);
}

void server_on_connect(LPARAM lParam) {
  server_connection_rec& c = server_connection;
  if (!c.connecting && !c.connected) return;
  if (c.socket == INVALID_SOCKET) return;
  int error = WSAGETSELECTERROR(lParam);
  if (error) {
    c.failure_stage = FAILURE_CONNECT;
    server_retry(0);
    server_report_socket_error(error);
    char text[sizeof irc_format_buffer[1]];
    str_copy(text, irc_format_buffer[1], sizeof text);
    server_disconnect(text);
    return;
  }
  WSAAsyncSelect(c.socket, notify_window(), WM_SERVER_SOCKET, FD_READ | FD_WRITE | FD_CLOSE);
  c.nick_index = 0;
  online_timer_connected();
  if (status_window) {
    char title[TEXT_MAX];
    snprintf(title, sizeof title, "Status: %s", c.nick[0]);
    SetWindowTextA(status_window, title);
  }
  char line[TEXT_MAX];
  if (server_password[0]) {
    snprintf(line, sizeof line, "PASS %s\n", server_password);
    server_send_line(line, 0);
  }
  snprintf(line, sizeof line, "NICK %s\n", c.nick[0]);
  server_send_line(line, 0);

  char full_name[TEXT_MAX];
  str_copy(full_name, identity_full_name, sizeof full_name);
  script_evaluate_text(status_window, full_name, sizeof full_name, nullptr, nullptr);
  if (!full_name[0]) str_copy(full_name, identity_full_name, sizeof full_name);

  char user[TEXT_MAX];
  const char* at = strchr(identity_email, '@');
  if (at) {
    size_t n = static_cast<size_t>(at - identity_email);
    if (n >= sizeof user) n = sizeof user - 1;
    memcpy(user, identity_email, n);
    user[n] = 0;
    if (!user[0]) str_copy(user, "user", sizeof user);
  } else if (ident_user_id()[0]) {
    str_copy(user, ident_user_id(), sizeof user);
  } else {
    str_copy(user, "user", sizeof user);
  }
  char host_field[TEXT_MAX];
  if (local_host_setting[0])
    str_copy(host_field, local_host_setting, sizeof host_field);
  else
    str_copy(host_field, at ? at + 1 : "", sizeof host_field);
  if (char* blank = strchr(host_field, ' ')) *blank = 0;
  if (char* blank = strchr(user, ' ')) *blank = 0;
  snprintf(line, sizeof line, "USER %s \"%s\" \"%s\" :%s\n", user, host_field, c.server_host,
           full_name);
  server_send_line(line, 0);
}

// ---------------------------------------------------------------- the connection becomes current

void server_reset_state() {
  server_connection_rec& c = server_connection;
  c.connecting = 0;
  c.connected = 1;
  c.registered = 0;
  server_connect_menu_set(STR_MENU_DISCONNECT);
  network_name[0] = 0;
  c.retry_pending = 0;
  c.attempts = 0;
  c.connect_seconds = 0;
  c.failure_stage = FAILURE_NONE;
  c.data_left = 0;
  c.read_paused = 0;
  c.line_length = 0;
  c.line_cut = 0;
  read_ahead_drop();
  memset(c.line_buffer, 0, sizeof c.line_buffer);
  // The registration lines sent before the server spoke count for no flood check.
  flood_reset();
  c.motd_pending = 1;
  c.nick_prompted = 0;
  c.connect_actions_pending = 1;
  c.away = 0;
  str_copy(c.user_modes, "[+]", sizeof c.user_modes);
  server_features_reset();
  notify_reset();
  c.connect_time = time_now();
  status_title_set(1);
  c.quitting = 0;
  // The address the last server gave is not this one's: it is learnt again at the first
  // own JOIN, and until then a long message keeps the full reserve for it.
  server_own_address_set("");
}

// ---------------------------------------------------------------- sending

int server_send_line(const char* text, int tag) {
  server_connection_rec& c = server_connection;
  if (c.socket == INVALID_SOCKET) {
    char message[TEXT_MAX];
    server_disconnect(string_table_get(STR_NOT_CONNECTED, message));
    return 0;
  }
  // The caller's text is copied, cut at its first line break and at the longest line a
  // server takes, and ends in one "\n".
  char line[TEXT_MAX + 2];
  int has_text = text && *text;
  if (has_text) {
    size_t n = strcspn(text, "\r\n");
    if (n > TEXT_MAX - 2) n = TEXT_MAX - 2;
    memcpy(line, text, n);
    line[n] = 0;
    // A JOIN of a channel the lock does not allow is not sent.
    if (!lock_check_join(line)) return 0;
    if (sjis_enabled) sjis_to_jis(line, sizeof line - 1);
    n = server_line_cut(line, SERVER_SEND_MAX);
    line[n] = '\n';
    line[n + 1] = 0;
  }

  // Nodes sent earlier are dropped.
  for (line_list* node = c.send_queue; node;) {
    line_list* next = node->next;
    if (node->tag == -1) c.send_queue = line_list_remove(c.send_queue, node);
    node = next;
  }
  const char* out = has_text ? line : nullptr;
  int from_queue = 0;
  if (c.send_queue) {
    if (has_text) c.send_queue = line_list_insert(c.send_queue, line, LINE_APPEND, tag);
    tag = static_cast<int>(c.send_queue->tag);
    c.send_queue->tag = -1;
    out = c.send_queue->text;
    from_queue = 1;
  }
  if (!out || !*out) return 1;
  if (flood_send(out, tag)) return 1;
  tray_activity(1);
  // The queue's node may be freed below: work on a copy.
  char sending[TEXT_MAX + 2];
  str_copy(sending, out, sizeof sending);
  int length = static_cast<int>(strlen(sending));

  int error = 0;
  int sent = socket_send(sending, length, &error);
  if (sent < 0) {
    if (error == WSAEWOULDBLOCK) {
      if (from_queue)
        c.send_queue->tag = tag;
      else
        c.send_queue = line_list_insert(c.send_queue, sending, LINE_APPEND, 0);
      return 0;
    }
    char message[TEXT_MAX];
    snprintf(message, sizeof message, "*** Send error %s", winsock_error_text(error));
    status_print(message, colour_info);
    server_retry(0);
    char disconnected[TEXT_MAX];
    server_disconnect(string_table_get(STR_DISCONNECTED, disconnected));
    return 0;
  }
  if (sent < length) {
    // The unsent rest goes to the front of the queue.
    c.send_queue = line_list_prepend(c.send_queue, sending + sent, 0, 0);
    sending[sent] = 0;
  }
  flood_count_sent(sent);
  if (c.debug_log) debug_log_append(sending);
  if (c.send_queue && notify_window()) PostMessageA(notify_window(), WM_SEND_QUEUE, 0, 0);
  return 1;
}

void server_send_quit(char* buffer, const char* message) {
  char text[TEXT_MAX];
  str_copy(text, message ? message : "", sizeof text);
  HWND window = active_window ? active_window : status_window;
  script_evaluate_text(window, text, sizeof text, nullptr, nullptr);
  char line[TEXT_MAX + 8];
  snprintf(line, sizeof line, "QUIT :%s\n", text);
  if (buffer) str_copy(buffer, line, TEXT_MAX);
  server_send_line(line, 0);
  server_connection.quitting = 1;
}

// ---------------------------------------------------------------- reading

int server_on_read(LPARAM lParam) {
  server_connection_rec& c = server_connection;
  if (c.socket == INVALID_SOCKET) return 0;
  print_observer_add(read_line_counted);
  tray_activity(2);
  if (c.connecting) server_reset_state();
  int error = WSAGETSELECTERROR(lParam);
  if (error) return read_closed(error);
  if (in_read_loop || c.read_paused) {
    c.data_left = 1;
    return 0;
  }
  UINT_PTR socket = c.socket;
  for (;;) {
    c.data_left = 0;
    int code = 0;
    int got = chunk_receive(socket, c.receive_chunk, SERVER_CHUNK_MAX, &code);
    if (got == SOCKET_ERROR) {
      if (code == WSAEWOULDBLOCK) {
        STAGE_CLOCK_WRITE(program_folder);
        return 0;
      }
      return read_closed(code);
    }
    if (got == 0) return read_closed(0);
    c.receive_chunk[got] = 0;
    in_read_loop = 1;
    for (int i = 0; i < got;) {
      char ch = c.receive_chunk[i];
      if (ch == '\r') {
        i++;
        continue;
      }
      if (ch == '\n') {
        i++;
        if (c.line_cut)
          c.line_cut = 0;  // the end of a line already handed on: its rest is gone
        else
          line_complete();
      } else if (c.line_cut) {
        // The rest of a line cut at SERVER_LINE_CUT is no line of the server's: were it read
        // as one, a peer's long message could end in a line of its own making ("PING ...",
        // or any line with another sender's prefix). It is dropped up to the line feed.
        while (i < got && c.receive_chunk[i] != '\n') i++;
      } else {
        // The bytes up to the next line break (or the cut) go into the line at once.
        int end = i;
        int room = SERVER_LINE_CUT - c.line_length;
        while (end < got && end - i < room && c.receive_chunk[end] != '\r' &&
               c.receive_chunk[end] != '\n')
          end++;
        memcpy(c.line_buffer + c.line_length, c.receive_chunk + i, static_cast<size_t>(end - i));
        c.line_length += end - i;
        i = end;
        if (c.line_length >= SERVER_LINE_CUT) {
          c.line_cut = 1;  // before the line is handled: a reset while it runs clears it
          line_complete();
        }
      }
      // A handler closed or replaced the socket: the rest of the chunk is not ours.
      if (c.socket != socket) {
        in_read_loop = 0;
        return 0;
      }
      // A flood of printed lines: let the windows breathe (20 lines, then every 10 more).
      // The loop stays marked, so a nested notification only notes that data is left.
      if (server_read_lines >= READ_PUMP_AT) {
        server_read_lines = READ_PUMP_AGAIN;
        read_pump();
        if (c.socket != socket) {
          in_read_loop = 0;
          return 0;
        }
      }
    }
    in_read_loop = 0;
  }
}

void server_socket_rearm() {
  server_connection_rec& c = server_connection;
  if (!c.data_left || c.socket == INVALID_SOCKET || in_read_loop || c.read_paused) return;
  c.data_left = 0;
  WSAAsyncSelect(c.socket, notify_window(), WM_SERVER_SOCKET, FD_READ | FD_WRITE | FD_CLOSE);
  // Bytes already taken from the socket raise no notification of their own.
  if (read_ahead_holds(c.socket))
    PostMessageA(notify_window(), WM_SERVER_SOCKET, c.socket, FD_READ);
}

// ---------------------------------------------------------------- closing

int server_is_connected(int mode) {
  if (server_connection.connected && server_connection.socket != INVALID_SOCKET) return 1;
  if (mode == 1) status_print("*** Not connected to server", colour_info);
  return 0;
}

void server_retry_timers_kill() {
  server_connection_rec& c = server_connection;
  timer_kill(TIMER_RECONNECT, &c.reconnect_timer);
  timer_kill(TIMER_CONNECT, &c.retry_timer);
}

void server_close_connection() {
  server_connection_rec& c = server_connection;
  server_retry_timers_kill();
  if (c.connected) {
    char buffer[TEXT_MAX];
    server_send_quit(buffer, quit_message);
    status_print_id(STR_DISCONNECTED);
  } else if (c.connecting || c.retry_pending || c.local_lookup_pending) {
    status_print_id(STR_CANCELLED);
  }
  c.retry_pending = 0;
  c.attempts = 0;
  c.server_said_wait = 0;
  c.quitting = 0;
  server_disconnect("");
}

int server_disconnect(const char* text) {
  server_connection_rec& c = server_connection;
  if (c.in_disconnect_event) return 0;
  int was_connecting = c.connecting;
  int was_connected = c.connected;
  if (c.closed) return 0;
  toolbar_update_connect_button(0);
  if (main_window) KillTimer(main_window, TIMER_TRAY_ANIMATE);
  if (text && *text) status_print(text, colour_info);
  lookup_cancel(&c.local_lookup_handle);
  lookup_cancel(&c.server_lookup_handle);
  c.local_lookup_pending = 0;
  int had_socket = c.socket != INVALID_SOCKET;
  if (had_socket) {
    shutdown(c.socket, SD_SEND);
    closesocket(c.socket);
    c.socket = INVALID_SOCKET;
  }
  if (status_window) SetWindowTextA(status_window, "Status");
  firewall_close_owner(0);
  if (server_close_hooks.play_stop) server_close_hooks.play_stop();
  chanlist_file_close();
  c.data_left = 0;
  c.read_paused = 0;
  c.line_length = 0;
  c.line_cut = 0;
  read_ahead_drop();
  in_read_loop = 0;
  server_read_lines = 0;
  server_features_reset();
  str_copy(c.user_modes, "[+]", sizeof c.user_modes);
  c.away = 0;
  c.registered = 0;
  // The tray icon shows the connection as it is now.
  tray_activity(0);
  c.motd_pending = 0;
  c.nick_prompted = 0;
  c.connect_actions_pending = 0;
  notify_window_close();
  notify_reset();
  if (server_close_hooks.userhost_cancel) server_close_hooks.userhost_cancel();
  if (server_close_hooks.timers_stop) server_close_hooks.timers_stop(3);
  if (c.failure_stage) {
    if (server_close_hooks.failure_prompt) server_close_hooks.failure_prompt(c.failure_stage);
    c.failure_stage = FAILURE_NONE;
  }
  if (ident_settings.only_while_connecting) identd_close(0);
  if (!c.retry_pending) {
    server_connect_menu_set(STR_MENU_CONNECT);
    server_address_list_free();
    if (c.server_host[0]) str_copy(c.server_name, c.server_host, sizeof c.server_name);
  }
  flood_reset();
  line_list_free(c.send_queue);
  c.send_queue = nullptr;
  channels_mark_parted();
  ial_clear(0);
  if (was_connected && remote_enabled()) {
    c.in_disconnect_event = 1;
    event_trigger(nullptr, "DISCONNECT", EVENT_CODE_DISCONNECT, 0);
    c.in_disconnect_event = 0;
  }
  if (was_connected)
    agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_CONNECTION, AGENT_EVENT_DISCONNECT,
                            server_own_nick(), network_name, c.server_name);
  network_name[0] = 0;
  c.connect_time = 0;
  c.connected = 0;
  c.connecting = 0;
  c.closed = 1;
  return (was_connecting || was_connected || had_socket) ? 1 : 0;
}

// ---------------------------------------------------------------- retries

void server_retry(int next) {
  server_connection_rec& c = server_connection;
  c.retry_pending = 0;
  if (c.quitting) return;
  int delay = RETRY_DELAY;
  int retry_on = server_option_retry();
  int reconnect_on = server_option_reconnect();
  if (c.connected) {
    if (c.registered) {
      disconnect_alarm();
      if (reconnect_on) {
        retry_arm(1, delay);
      } else if (next) {
        server_close_connection();
      }
      return;
    }
    if (!retry_on) {
      if (reconnect_on) {
        retry_arm(1, RETRY_DELAY_SAME);
      } else if (next_address()) {
        retry_arm(1, delay);
      } else {
        disconnect_alarm();
        c.failure_stage = FAILURE_LOST;
      }
      return;
    }
    // Not yet welcomed with the retry option on: as an attempt.
  } else if (!retry_on) {
    if (next_address())
      retry_arm(1, delay);
    else if (next)
      server_close_connection();
    return;
  }
  if (c.attempts > server_option_retry_count()) {
    c.attempts = 0;
    return;
  }
  c.attempts++;
  c.connect_seconds = 0;
  char before[sizeof c.server_name];
  str_copy(before, c.server_name, sizeof before);
  if (!next_address() && option_get(OPT_TRY_NEXT_SERVER)) {
    server_list_lookup_group();
    char entry[TEXT_MAX];
    if (server_list_next(entry)) server_address_list_free();
  }
  if (!_stricmp(before, c.server_name)) {
    if (c.server_said_wait) {
      delay = RETRY_DELAY_WAIT;
      c.server_said_wait = 0;
      status_print_id(STR_WAITING);
    } else {
      delay = RETRY_DELAY_SAME;
    }
  }
  retry_arm(0, delay);
}

void server_connect_tick() {
  server_connection_rec& c = server_connection;
  if (!c.connecting || !option_get(OPT_CONNECT_TIMEOUT_ON)) return;
  if (++c.connect_seconds <= server_option_timeout()) return;
  c.connect_seconds = 0;
  // Stamped with the time, as the "Connecting to" line it answers.
  print_timestamp = 1;
  status_print_id(STR_TIMED_OUT);
  server_retry(0);
  server_disconnect("");
}

// The tick's step for a pending lag check. Nothing in the program asks for one: the server's
// PONG is shown as it comes (irc_on_pong) and no measurement waits on it, so there is never
// one to run.
void server_lag_check() {}
