/*
 * Runs both sides of the finger protocol. The client resolves a target (a dotted address, a host
 * name, or a nick through the internal address list or the USERHOST hook), connects
 * asynchronously, sends one query line and prints the answer line by line in the Finger window;
 * finger_state marks a running session, and finger_close ends it from any step. The server listens
 * on the finger port and holds a fixed array of clients. For each one it reads a request name,
 * finds the matching [name] or [default] section of the finger file and sends its lines as the
 * socket allows. A tick closes clients whose countdown runs out.
 */
#include <winsock2.h>

#include "irc/finger.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ids.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/ial.h"
#include "irc/ports.h"
#include "irc/server.h"
#include "irc/service_socket.h"
#include "irc/user_hooks.h"
#include "ui/colours.h"
#include "ui/window.h"

// Recent targets, newest first, at most FINGER_HISTORY_MAX, written to the ini "finger" section on
// each add.
line_list* finger_history;
// 1 from the moment the window is ready until finger_close; socket and lookup messages that arrive
// while it is 0 are ignored or close the socket.
int finger_state;
int finger_server_enabled;
int finger_server_show;
finger_client_rec finger_client = {nullptr, INVALID_SOCKET, "", "", INADDR_NONE, "", "", 0};
namespace {
// Every place starts with INVALID_SOCKET, which client_of, free_place, the count and the tick read
// as free; a zero-filled socket would look like a live one.
finger_server_rec finger_server_initial() {
  finger_server_rec s = {};
  s.listen_socket = INVALID_SOCKET;
  for (finger_server_client& c : s.clients) c.socket = INVALID_SOCKET;
  return s;
}
}  // namespace

finger_server_rec finger_server = finger_server_initial();

namespace {

constexpr int STR_CANCELLED = 755;
constexpr int STR_TRYING = 4270;
constexpr int STR_UNRESOLVED = 4271;
constexpr int STR_NO_SOCKET = 4272;
constexpr int STR_NO_CONNECT = 4273;
constexpr int STR_ATTEMPT_USER = 4274;
constexpr int STR_ATTEMPT_HOST = 4275;
constexpr int STR_SEND_FAILED = 4276;
constexpr int STR_RECEIVE_ERROR = 4277;
constexpr int STR_END = 4278;
constexpr int STR_QUERY_BY = 4279;
constexpr int STR_QUERY = 4280;
constexpr int STR_BY = 4281;
constexpr int STR_UNABLE_TO_OPEN = 4282;

// A tab pads with blanks to the next multiple of 8 columns.
constexpr int FINGER_TAB = 8;
// A request name is cut to this many bytes before it is used.
constexpr int REQUEST_KEEP = 120;

// Only a window of the finger type counts; with none, every finger_print is dropped.
HWND finger_window() {
  window_rec* rec = window_find_by_name(FINGER_WINDOW_NAME);
  return rec && rec->type == WINDOW_FINGER ? rec->hwnd : nullptr;
}

void finger_print(const char* text, int colour) {
  HWND window = finger_window();
  if (window && text && *text) window_print(window, text, colour);
}

// Missing arguments reach the format as "".
void finger_print_id(int id, const char* a = nullptr, const char* b = nullptr) {
  char format[TEXT_MAX], text[TEXT_MAX];
  string_table_get(id, format);
  snprintf(text, sizeof text, format, a ? a : "", b ? b : "");
  finger_print(text, colour_info);
}

void line_print() {
  finger_client_rec& f = finger_client;
  f.line[f.line_length] = 0;
  // An empty line shows as one blank, so that it is not lost.
  finger_print(f.line_length ? f.line : " ", colour_misc_b);
  f.line_length = 0;
}

void line_add(char c) {
  finger_client_rec& f = finger_client;
  f.line[f.line_length++] = c;
  // A line that reaches FINGER_LINE_MAX characters is printed at once, so a longer line wraps into
  // several printed lines.
  if (f.line_length >= FINGER_LINE_MAX) line_print();
}

void history_add(const char* target) {
  // A target already listed (case ignored) is removed first, so it moves to the front instead of
  // appearing twice.
  for (line_list* node = finger_history; node; node = node->next) {
    if (!_stricmp(node->text, target)) {
      finger_history = line_list_remove(finger_history, node);
      break;
    }
  }
  finger_history = line_list_prepend(finger_history, target, 0, 0);
  // The oldest entries go until the list is within its bound.
  while (line_list_count(finger_history) > FINGER_HISTORY_MAX)
    finger_history = line_list_drop_last(finger_history);
  ini_write_list("finger", "n", finger_history, ini_path);
}

// The session ended after reading: the last partial line, then the closing text.
void read_end(int error_id) {
  // A partial last line is printed before the error and end texts.
  if (finger_client.line_length) line_print();
  char text[TEXT_MAX];
  if (error_id) finger_print(string_table_get(error_id, text), colour_info);
  finger_close(string_table_get(STR_END, text));
}

void connect_to(unsigned long address) {
  finger_client_rec& f = finger_client;
  char text[TEXT_MAX];
  f.socket = socket_open_port(0, 0, nullptr, PORT_KIND_CONNECT, PORT_MODE_ANY);
  if (f.socket == INVALID_SOCKET) {
    finger_close(string_table_get(STR_NO_SOCKET, text));
    return;
  }
  // FD_CONNECT is selected before connect, so the outcome of the connect arrives as
  // WM_FINGER_CONNECT.
  WSAAsyncSelect(f.socket, service_window(), WM_FINGER_CONNECT, FD_CONNECT);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<unsigned short>(finger_port()));
  to.sin_addr.s_addr = address;
  // On a socket under WSAAsyncSelect, WSAEWOULDBLOCK only means the connect is still running; any
  // other error ends the session at once.
  if (connect(f.socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    finger_close(string_table_get(STR_NO_CONNECT, text));
}

// ---- the server

// Ends one client: its socket and its file; the others go on.
void server_client_close(finger_server_client& s) {
  // Resets every field that free_place and client_of read, so the place counts as free again.
  service_socket_close(&s.socket);
  if (s.file) fclose(s.file);
  s.file = nullptr;
  s.pending_line[0] = 0;
  s.peer_address[0] = 0;
  s.close_countdown = 0;
}

// INVALID_SOCKET never matches, so a free place is never taken for a live client.
finger_server_client* client_of(UINT_PTR socket) {
  if (socket == INVALID_SOCKET) return nullptr;
  for (finger_server_client& c : finger_server.clients)
    if (c.socket == socket) return &c;
  return nullptr;
}

// A free place for a new client: when all are taken, the one accepted first is closed.
finger_server_client* free_place() {
  // With every place taken, the client with the lowest serial (the one accepted first) is closed
  // and its place reused.
  finger_server_client* oldest = nullptr;
  for (finger_server_client& c : finger_server.clients) {
    if (c.socket == INVALID_SOCKET) return &c;
    if (!oldest || c.serial < oldest->serial) oldest = &c;
  }
  server_client_close(*oldest);
  return oldest;
}

void status_show(const char* text) {
  if (status_window && text && *text) window_print(status_window, text, colour_info);
}

// Reads the next line of the section into pending_line: 0 at the end of the file or at the
// next section header. "$" lines are evaluated; every line ends in a line feed.
int next_section_line(finger_server_client& s) {
  // Reading stops at a section header, so only the chosen section is sent.
  if (!s.file || !fgets(s.pending_line, sizeof s.pending_line, s.file)) return 0;
  if (ini_is_section_header(s.pending_line)) return 0;
  size_t n = strcspn(s.pending_line, "\r\n");
  s.pending_line[n] = 0;
  // A "$" line has the "$" blanked and is evaluated in place, with one byte of the buffer held
  // back.
  if (s.pending_line[0] == '$') {
    s.pending_line[0] = ' ';
    script_evaluate_text(status_window, s.pending_line, sizeof s.pending_line - 1, nullptr,
                             nullptr);
  }
  n = strlen(s.pending_line);
  // Cut to leave room for the line feed and terminator: with a buffer of N bytes the text ends at
  // N-2, "\n" sits at N-2 and 0 at N-1, so every sent line ends in a line feed.
  if (n > sizeof s.pending_line - 2) n = sizeof s.pending_line - 2;
  s.pending_line[n] = '\n';
  s.pending_line[n + 1] = 0;
  return 1;
}

// 1 when a line that is not empty follows before the next header or the end of the file;
// the file position is kept.
int text_follows(finger_server_client& s) {
  // The position is restored afterwards, so the caller's next read is unchanged.
  long at = ftell(s.file);
  char line[1000];
  int found = 0;
  while (!found && fgets(line, sizeof line, s.file)) {
    if (ini_is_section_header(line)) break;
    found = strcspn(line, "\r\n") > 0;
  }
  fseek(s.file, at, SEEK_SET);
  return found;
}

// Sends section lines until the socket would block or the section ends.
void server_send_loop(finger_server_client& s) {
  for (;;) {
    if (!s.pending_line[0]) {
      if (!next_section_line(s)) {
        server_client_close(s);
        return;
      }
      // A blank line is sent only when a line with text follows it in the section; otherwise the
      // section is over and the client is closed.
      if (!strcmp(s.pending_line, "\n") && !text_follows(s)) {
        server_client_close(s);
        return;
      }
    }
    int length = static_cast<int>(strlen(s.pending_line));
    int sent = send(s.socket, s.pending_line, length, 0);
    if (sent == SOCKET_ERROR) {
      // On WSAEWOULDBLOCK the pending line is kept for the next write message; any other error
      // closes the client.
      if (WSAGetLastError() != WSAEWOULDBLOCK) server_client_close(s);
      return;
    }
    if (sent < length) {
      // The unsent tail moves to the front with its terminator (the +1), and sending waits for the
      // next write message.
      memmove(s.pending_line, s.pending_line + sent, static_cast<size_t>(length - sent) + 1);
      return;
    }
    s.pending_line[0] = 0;
  }
}

// Finds the header's line in the file (case-insensitive over the header's length).
int find_header(finger_server_client& s, const char* header) {
  char line[1000];
  size_t n = strlen(header);
  // The header is compared with the start of each line, case ignored; the file is then positioned
  // just past that header, at the section's first line.
  while (fgets(line, sizeof line, s.file))
    if (!_strnicmp(line, header, n)) return 1;
  return 0;
}

void send_text(finger_server_client& s, const char* text) {
  // A one-line answer, sent just before the client is closed.
  send(s.socket, text, static_cast<int>(strlen(text)), 0);
}

}  // namespace

int finger_port() {
  // The ini "[ports] finger" value, with 79 for a missing value or one outside 1 to 65535.
  int port = GetPrivateProfileIntA("ports", "finger", 79, ini_path);
  return port > 0 && port <= 65535 ? port : 79;
}

// ---------------------------------------------------------------- the client

int finger_request(const char* target, HWND window) {
  // Returns 0 for NULL, blanks only or an empty name; 1 once a finger starts or the hook takes the
  // nick; -1 when the nick cannot be resolved.
  if (!target) return 0;
  const char* p = target;
  while (*p == ' ') p++;
  int had_blanks = p != target;
  if (!*p) return 0;
  int had_at = *p == '@';
  if (had_at) p++;
  char host[FINGER_HOST_MAX + 1];
  str_copy(host, p, sizeof host);
  if (!host[0]) return 0;
  // A dot marks a host, address or user@host, fingered as given; finger_start splits off any user
  // part.
  if (strchr(host, '.')) {
    str_copy(finger_client.target_host, host, sizeof finger_client.target_host);
    finger_start();
    return 1;
  }
  // A nick: its user@host from the internal address list.
  char nick[FINGER_HOST_MAX + 1];
  str_copy(nick, host, sizeof nick);
  nick[strcspn(nick, " ")] = 0;
  char address[IAL_ADDRESS_MAX + 1];
  if (!ial_get_address(nick, address, sizeof address)) {
    // Not known: the server's USERHOST reply gives the address, and the finger starts then.
    if (!server_is_connected(0)) return -1;
    finger_client.target_host[0] = 0;
    // The hook is told with 1 when only the host is wanted; a missing hook or a 0 answer gives -1.
    return irc_user_hooks.finger_address &&
                   irc_user_hooks.finger_address(nick, window, had_blanks || had_at ? 1 : 0)
               ? 1
               : -1;
  }
  const char* user_host = strchr(address, '!');
  // The part after "!" is user@host; without "!" the whole address is used.
  user_host = user_host ? user_host + 1 : address;
  if (had_blanks || had_at) {
    const char* at = strchr(user_host, '@');
    if (at) user_host = at + 1;
  }
  str_copy(finger_client.target_host, user_host, sizeof finger_client.target_host);
  finger_start();
  return 1;
}

void finger_start() {
  finger_client_rec& f = finger_client;
  // Only one session runs: a running one is closed quietly before the new one starts.
  if (finger_state) finger_close("");
  char target[FINGER_HOST_MAX + 1];
  str_copy(target, f.target_host, sizeof target);
  // The target ends at its first blank.
  target[strcspn(target, " ")] = 0;
  const char* at = strchr(target, '@');
  if (at) {
    size_t n = static_cast<size_t>(at - target);
    // The user part is cut to FINGER_USER_MAX characters.
    if (n > FINGER_USER_MAX) n = FINGER_USER_MAX;
    memcpy(f.target_user, target, n);
    f.target_user[n] = 0;
    str_copy(f.target_host, at + 1, sizeof f.target_host);
  } else {
    f.target_user[0] = 0;
    str_copy(f.target_host, target, sizeof f.target_host);
  }
  text_strip_codes(f.target_host, -1);
  // An empty host only beeps: nothing is added to the history and finger_state stays 0.
  if (!f.target_host[0]) {
    sound_beep(0);
    return;
  }
  history_add(target);
  HWND window = finger_window();
  if (window) {
    window_pending_line_flush(window, colour_info);
  } else {
    window = window_create(FINGER_WINDOW_NAME, WINDOW_FINGER, 0, 0);
    if (!window) return;
  }
  // The state is set only once a window exists; a failed window creation leaves no session.
  finger_state = 1;
  f.line_length = 0;
  finger_print_id(STR_TRYING, f.target_host);
  unsigned long address;
  // A dotted address connects at once; a name goes through an asynchronous lookup whose answer
  // arrives as WM_FINGER_LOOKUP with this handle.
  if (server_is_dotted(f.target_host, &address)) {
    f.numeric_address = address;
    connect_to(address);
    return;
  }
  f.numeric_address = INADDR_NONE;
  f.lookup_handle = WSAAsyncGetHostByName(service_window(), WM_FINGER_LOOKUP, f.target_host,
                                          f.lookup_buffer, sizeof f.lookup_buffer);
  if (!f.lookup_handle) {
    char text[TEXT_MAX];
    finger_close(string_table_get(STR_UNRESOLVED, text));
  }
}

void finger_connect(HANDLE handle, LPARAM lParam) {
  finger_client_rec& f = finger_client;
  // Only the answer of the current lookup counts; a cancelled or earlier lookup no longer matches
  // lookup_handle.
  if (!finger_state || !handle || handle != f.lookup_handle) return;
  f.lookup_handle = nullptr;
  const hostent* host = reinterpret_cast<const hostent*>(f.lookup_buffer);
  // Only the first address of the answer is tried.
  if (WSAGETASYNCERROR(lParam) || !host->h_addr_list || !host->h_addr_list[0]) {
    char text[TEXT_MAX];
    finger_close(string_table_get(STR_UNRESOLVED, text));
    return;
  }
  unsigned long address;
  memcpy(&address, host->h_addr_list[0], sizeof address);
  connect_to(address);
}

void finger_send_query(LPARAM lParam) {
  finger_client_rec& f = finger_client;
  if (!finger_state || f.socket == INVALID_SOCKET) return;
  char text[TEXT_MAX];
  if (WSAGETSELECTERROR(lParam)) {
    finger_close(string_table_get(STR_NO_CONNECT, text));
    return;
  }
  char query[FINGER_USER_MAX + FINGER_HOST_MAX + 8];
  if (f.target_user[0]) {
    finger_print_id(STR_ATTEMPT_USER, f.target_user, f.target_host);
    snprintf(query, sizeof query, "%s\r\n", f.target_user);
    f.target_user[0] = 0;
  } else {
    // A query about the host itself names the host after "@".
    finger_print_id(STR_ATTEMPT_HOST, f.target_host);
    // A host query, e.g. "@some.host\r\n".
    snprintf(query, sizeof query, "@%s\r\n", f.target_host);
  }
  f.line_length = 0;
  // Reads and closes are selected before the query goes out, so an early answer is not missed;
  // WSAAsyncSelect replaces the connect selection.
  WSAAsyncSelect(f.socket, service_window(), WM_FINGER_READ, FD_READ | FD_CLOSE);
  int length = static_cast<int>(strlen(query));
  // A failed or short send ends the session.
  if (send(f.socket, query, length, 0) != length)
    finger_close(string_table_get(STR_SEND_FAILED, text));
}

void finger_assemble(const char* data, int length) {
  for (int i = 0; i < length; i++) {
    char c = data[i];
    // CR is dropped, so both CRLF and a bare LF end a line.
    if (c == '\r') continue;
    if (c == '\n') {
      line_print();
    } else if (c == '\t') {
      // Every blank is checked against the line's bound.
      do line_add(' ');
      while (finger_client.line_length % FINGER_TAB);
    } else {
      line_add(c);
    }
  }
}

void finger_on_read() {
  finger_client_rec& f = finger_client;
  // Data arriving after the session ended only closes the socket.
  if (!finger_state) {
    service_socket_close(&f.socket);
    return;
  }
  if (f.socket == INVALID_SOCKET) return;
  // Reads until the socket would block; the next read message resumes. A return of 0 is the peer's
  // close, ended without an error text.
  for (;;) {
    char chunk[FINGER_LINE_MAX];
    int got = recv(f.socket, chunk, sizeof chunk, 0);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;
      read_end(STR_RECEIVE_ERROR);
      return;
    }
    if (got == 0) {
      read_end(0);
      return;
    }
    finger_assemble(chunk, got);
  }
}

void finger_cancel() {
  if (!finger_state) return;
  char text[TEXT_MAX];
  finger_print(string_table_get(STR_CANCELLED, text), colour_misc_a);
  finger_close("");
}

void finger_close(const char* text) {
  finger_client_rec& f = finger_client;
  // The text is shown only while a session runs, so a second close prints nothing.
  if (finger_state && text && *text) finger_print(text, colour_info);
  // Clearing the handle also makes finger_connect reject the cancelled lookup's answer if it still
  // comes.
  if (f.lookup_handle) WSACancelAsyncRequest(f.lookup_handle);
  f.lookup_handle = nullptr;
  service_socket_close(&f.socket);
  finger_state = 0;
}

// ---------------------------------------------------------------- the server

void finger_server_listen() {
  // Closes the listener and every client before listening again.
  finger_server_close(0);
  finger_server.listen_socket = service_listen(finger_port(), WM_FINGER_SERVER_ACCEPT);
}

void finger_server_accept() {
  finger_server_rec& server = finger_server;
  // Every waiting client is taken at once; the listener stays selected for the next.
  while (server.listen_socket != INVALID_SOCKET) {
    char peer[sizeof server.clients[0].peer_address];
    UINT_PTR socket = service_accept(server.listen_socket, peer, sizeof peer);
    if (socket == INVALID_SOCKET) return;
    // Taking a place may close the client accepted first.
    finger_server_client& s = *free_place();
    s.socket = socket;
    // Serials rise with each accept; free_place reads them as age.
    s.serial = server.accepted++;
    // Each finger_server_tick takes one from the countdown; at 0 the client is closed.
    s.close_countdown = FINGER_SERVER_SECONDS;
    s.file = nullptr;
    s.pending_line[0] = 0;
    s.header[0] = 0;
    str_copy(s.peer_address, peer, sizeof s.peer_address);
    WSAAsyncSelect(s.socket, service_window(), WM_FINGER_SERVER_READ, FD_READ | FD_CLOSE);
  }
}

void finger_server_reply(UINT_PTR socket, LPARAM lParam) {
  finger_server_client* client = client_of(socket);
  // Once a file is open the client is sending, and further read messages are ignored.
  if (!client || client->file) return;
  finger_server_client& s = *client;
  char text[TEXT_MAX], format[TEXT_MAX];
  // An error or close before any request shows the "query by" line (when shown is on) and frees
  // the place.
  if (WSAGETSELECTERROR(lParam) || WSAGETSELECTEVENT(lParam) == FD_CLOSE) {
    if (finger_server_show && s.peer_address[0]) {
      snprintf(text, sizeof text, string_table_get(STR_QUERY_BY, format), s.peer_address);
      status_show(text);
    }
    server_client_close(s);
    return;
  }
  char request[128];
  // One read of at most 127 bytes; the request is taken from it alone.
  int got = recv(s.socket, request, 127, 0);
  if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
  // Fewer than 2 bytes closes the client: this covers 0, a single byte and any error other than
  // WSAEWOULDBLOCK (which gives -1).
  if (got < 2) {
    server_client_close(s);
    return;
  }
  // Cut to 120 bytes, then at the first CR or LF, e.g. "bob\r\n" becomes "bob" and the header
  // "[bob]".
  request[got > REQUEST_KEEP ? REQUEST_KEEP : got] = 0;
  request[strcspn(request, "\r\n")] = 0;
  // The name is only ever compared with the file's headers; nothing else is made of it.
  for (char* p = request; *p; p++)
    if (static_cast<unsigned char>(*p) < 32) *p = ' ';
  // An empty request asks for the [default] section.
  if (request[0])
    snprintf(s.header, sizeof s.header, "[%s]", request);
  else
    str_copy(s.header, "[default]", sizeof s.header);
  snprintf(text, sizeof text, string_table_get(STR_QUERY, format), s.header);
  if (s.peer_address[0]) {
    size_t n = strlen(text);
    snprintf(text + n, sizeof text - n, string_table_get(STR_BY, format), s.peer_address);
  }
  // Binary: the read-ahead of empty lines returns to its place with ftell and fseek, which
  // text mode gets wrong for lines that end in a bare line feed. Line ends are cut by hand.
  s.file = fopen(finger_file, "rb");
  if (!s.file) {
    size_t n = strlen(text);
    snprintf(text + n, sizeof text - n, string_table_get(STR_UNABLE_TO_OPEN, format), finger_file);
    status_show(text);
    send_text(s, "[unable to open finger file]\n");
    server_client_close(s);
    return;
  }
  if (finger_server_show) status_show(text);
  // With no section of its own, the file is rewound and [default] is tried, unless [default] was
  // the request already.
  if (!find_header(s, s.header)) {
    int found = 0;
    if (_stricmp(s.header, "[default]")) {
      rewind(s.file);
      found = find_header(s, "[default]");
    }
    if (!found) {
      send_text(s, "No such user!\n");
      server_client_close(s);
      return;
    }
  }
  s.pending_line[0] = 0;
  // Reads are no longer selected; write and close messages now drive server_send_loop, which sends
  // its first lines here.
  WSAAsyncSelect(s.socket, service_window(), WM_FINGER_SERVER_WRITE, FD_WRITE | FD_CLOSE);
  server_send_loop(s);
}

void finger_server_send(UINT_PTR socket, LPARAM lParam) {
  finger_server_client* client = client_of(socket);
  if (!client) return;
  // An error, a close, a stopped listener or a client without a file ends the client.
  if (WSAGETSELECTERROR(lParam) || WSAGETSELECTEVENT(lParam) == FD_CLOSE ||
      finger_server.listen_socket == INVALID_SOCKET || !client->file) {
    server_client_close(*client);
    return;
  }
  server_send_loop(*client);
}

void finger_server_close(int mode) {
  finger_server_rec& server = finger_server;
  // Mode 0 closes the listener too; any other mode closes only the clients.
  if (mode == 0) service_socket_close(&server.listen_socket);
  for (finger_server_client& c : server.clients)
    if (c.socket != INVALID_SOCKET || c.file) server_client_close(c);
}

int finger_server_client_count() {
  int n = 0;
  for (const finger_server_client& c : finger_server.clients) n += c.socket != INVALID_SOCKET;
  return n;
}

void finger_server_tick() {
  // A countdown of 0 means none runs; a live client is closed on the tick that brings it to 0.
  for (finger_server_client& c : finger_server.clients)
    if (c.socket != INVALID_SOCKET && c.close_countdown > 0 && --c.close_countdown == 0)
      server_client_close(c);
}
