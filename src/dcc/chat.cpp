#include "dcc/chat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_server.h"
#include "dcc/dcc_strings.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "irc/dns.h"
#include "irc/ignore.h"
#include "irc/parser.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/text_convert.h"
#include "ui/colours.h"
#include "ui/event_sounds.h"
#include "ui/lock.h"
#include "ui/switchbar.h"
#include "ui/window.h"

dcc_chat_rec* dcc_chat_list;
dcc_chat_rec* dcc_chat_current;
int (*dcc_chat_sound_request)(irc_message*, HWND, const char*, const char*, char*);

namespace {

int pending_depth;
int owner_counter;

// close_reason of a DCC Server answer whose nick is missing or no nick.
constexpr int CLOSE_BAD_NICK = 2;

const char* text_of(int id) { return string_table_get(id); }

void say(dcc_chat_rec* rec, const char* text, int colour = -1) {
  if (rec->window && IsWindow(rec->window))
    window_print(rec->window, text, colour < 0 ? colour_info : colour);
}

void say_id(dcc_chat_rec* rec, int id) { say(rec, text_of(id)); }

int firewall_for_dcc() { return firewall_enabled && firewall_settings.dccs; }

void window_name_of(const dcc_chat_rec* rec, char* out, size_t size) {
  snprintf(out, size, rec->serve ? "Serve %s" : "Chat %s", rec->nick);
}

// Opens (or reuses) the window of a chat.
int open_window(dcc_chat_rec* rec, int minimised) {
  char name[TEXT_MAX];
  window_name_of(rec, name, sizeof name);
  window_rec* existing = window_find_by_name(name);
  if (existing && existing->hwnd && existing->type == WINDOW_QUERY) {
    dcc_chat_rec* other = nullptr;
    for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next)
      if (r != rec && r->window == existing->hwnd) other = r;
    // A chat that ended hands its window to the new one; a live one keeps it.
    if (other && other->state != DCC_CHAT_CLOSED) return 0;
    if (other) dcc_chat_free(other);
    rec->window = existing->hwnd;
    // The start of the new chat, framed by blank lines (a line of one blank: an empty text
    // prints nothing).
    char line[TEXT_MAX];
    window_print(rec->window, " ", colour_info);
    snprintf(line, sizeof line, "Start of %s buffer", name);
    window_print(rec->window, line, colour_info);
    window_print(rec->window, " ", colour_info);
    return 1;
  }
  // Flag 1 for a chat: a line that arrives while the window is not looked at flashes it.
  rec->window = window_create(name, WINDOW_QUERY, rec->serve ? QUERY_FSERV : QUERY_CHAT,
                              rec->serve ? 0 : 1);
  if (!rec->window) return 0;
  if (minimised) ShowWindow(rec->window, SW_SHOWMINNOACTIVE);
  return 1;
}

// The window of a chat whose nick changed (a DCC Server answers with the peer's nick) is
// named after the new nick, so that scripts and commands find it as "=nick". A name that
// another window holds already is left as it is.
void rename_window(dcc_chat_rec* rec) {
  window_rec* window = rec->window ? window_find_by_hwnd(rec->window) : nullptr;
  if (!window) return;
  char name[TEXT_MAX];
  window_name_of(rec, name, sizeof name);
  window_rec* taken = window_find_by_name(name);
  if (taken && taken != window) return;
  window_name_set(window, name);
  switchbar_window_renamed();
}

void set_title(dcc_chat_rec* rec, int with_address) {
  if (!rec->window) return;
  char title[TEXT_MAX];
  window_name_of(rec, title, sizeof title);
  if (with_address) {
    size_t length = strlen(title);
    snprintf(title + length, sizeof title - length, " (%s)", rec->address);
  }
  SetWindowTextA(rec->window, title);
}

// Speaks an event of a chat (not of a file-server session) through the agent when the
// "other" chats field is on: by its window's switch, or without a window by the private
// enable switch. text is the line of codes 37 and 38.
void speak(const dcc_chat_rec* rec, int code, const char* text = nullptr) {
  if (rec->serve) return;
  agent_speak_window_event(AGENT_GROUP_OTHER, AGENT_OTHER_CHATS, rec->window, 2, code,
                           rec->nick, text, nullptr);
}

// Raises OPEN for the chat's window (CHATOPEN, SERVOPEN).
void raise_open(dcc_chat_rec* rec) {
  if (!remote_enabled()) return;
  HWND saved_window = event_window;
  dcc_chat_rec* saved = dcc_chat_current;
  event_window = rec->window;
  dcc_chat_current = rec;
  event_trigger(nullptr, "OPEN", EVENT_CODE_OPEN, 0);
  event_window = saved_window;
  dcc_chat_current = dcc_chat_is_valid(saved) ? saved : nullptr;
}

void established(dcc_chat_rec* rec) {
  rec->state = DCC_CHAT_CONNECTED;
  rec->last_activity = time_now();
  dcc_socket_select(rec->socket, WM_DCC_CHAT_SOCKET, FD_READ | FD_WRITE | FD_CLOSE);
  set_title(rec, 0);
  say_id(rec, rec->serving ? STR_DCC_FSERVE_ESTABLISHED : STR_DCC_CHAT_ESTABLISHED);
  raise_open(rec);
  if (!dcc_chat_is_valid(rec)) return;
  speak(rec, AGENT_EVENT_CHAT_OPEN);
  if (!dcc_chat_is_valid(rec)) return;
  if (rec->serving) {
    rec->out_stage = 1;
    fserve_output(rec);
  }
}

int through_firewall(dcc_chat_rec* rec, int request);
void send_offer(dcc_chat_rec* rec, unsigned long ip);
int server_connect(dcc_chat_rec* rec, unsigned long ip);

int listen_for(dcc_chat_rec* rec) {
  unsigned short port = 0;
  // A port offered to a peer is one of the DCC port range, never another.
  UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, &port,
                                PORT_KIND_LISTEN, PORT_MODE_STRICT);
  if (s == static_cast<UINT_PTR>(INVALID_SOCKET)) return 0;
  rec->socket = s;
  rec->port = port;
  dcc_socket_select(s, WM_DCC_CHAT_ACCEPT, FD_ACCEPT);
  return 1;
}

int connect_to(dcc_chat_rec* rec, unsigned long ip, unsigned port) {
  UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, nullptr,
                                PORT_KIND_CONNECT, PORT_MODE_RANGE);
  if (s == static_cast<UINT_PTR>(INVALID_SOCKET)) return 0;
  rec->socket = s;
  BOOL keep = TRUE;
  setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keep),
             sizeof keep);
  dcc_socket_select(s, WM_DCC_CHAT_CONNECT, FD_CONNECT);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<unsigned short>(port));
  to.sin_addr.s_addr = htonl(ip);
  if (connect(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    return 0;
  rec->state = DCC_CHAT_CONNECTING;
  return 1;
}

// A received line as the PRIVMSG to "=nick" that events and sound requests are given.
struct chat_line_message {
  char line[TEXT_MAX + 300];
  char* tokens[400];
  irc_message message = {};

  chat_line_message(const dcc_chat_rec* rec, const char* text) {
    snprintf(line, sizeof line, ":%s PRIVMSG =%s :%s", rec->nick, rec->nick, text);
    message.tokens = tokens;
    message.capacity = 400;
    irc_message_tokenize(&message, line);
  }
};

// A chat that could not be connected says why and closes as a refused connection does.
void connect_failed(dcc_chat_rec* rec, int text_id) {
  say_id(rec, text_id);
  rec->close_reason = 1;
  dcc_chat_close(rec);
}

// Reaches a DCC Server at its address, directly or through the proxy. 0 when it failed at
// once (the window says why).
int server_connect(dcc_chat_rec* rec, unsigned long ip) {
  if (firewall_for_dcc()) return through_firewall(rec, FIREWALL_CONNECT);
  if (!connect_to(rec, ip, rec->port)) {
    connect_failed(rec, STR_DCC_UNABLE_CONNECT_CLIENT);
    return 0;
  }
  return 1;
}

// The lookup of a DCC Server's host name answered: the chat connects to its address, or
// fails when the name did not resolve.
void host_answer(const dns_request_rec* record) {
  dcc_chat_rec* rec = reinterpret_cast<dcc_chat_rec*>(record->owner);
  if (!dcc_chat_is_valid(rec) || rec->state != DCC_CHAT_CONNECTING ||
      rec->socket != DCC_NO_SOCKET)
    return;
  unsigned long ip = dcc_ip_number(record->result);
  if (!ip) {
    connect_failed(rec, STR_DCC_UNABLE_RESOLVE);
    return;
  }
  str_copy(rec->address, record->result, sizeof rec->address);
  if (rec->window) set_title(rec, 1);
  server_connect(rec, ip);
}

// The event of a received line: CHAT, SERV or ACTION, with the line as the event's text.
int raise_line_event(dcc_chat_rec* rec, const char* text, const char* name, int code) {
  if (!remote_enabled()) return 1;
  chat_line_message line(rec, text);
  irc_message& message = line.message;
  HWND saved_window = event_window;
  dcc_chat_rec* saved = dcc_chat_current;
  event_window = rec->window;
  dcc_chat_current = rec;
  int result = event_trigger(&message, name, code, 0);
  event_window = saved_window;
  dcc_chat_current = dcc_chat_is_valid(saved) ? saved : nullptr;
  return result;
}

// One received line. 0 when the record is gone.
int on_line(dcc_chat_rec* rec, const char* received) {
  rec->last_activity = time_now();
  rec->idle_warned = 0;
  if (rec->server_request) {
    int code = atoi(received);
    if (code == 101 || code == 111) {
      // The word after the code is the nick the peer gives itself; an answer without a
      // nick, or with one that is no nick, is refused.
      const char* p = received + strcspn(received, " ");
      while (*p == ' ') p++;
      char nick[100] = "";
      size_t length = strcspn(p, " ");
      if (length < sizeof nick) {
        memcpy(nick, p, length);
        nick[length] = 0;
      }
      if (!dcc_server_nick_valid(nick)) {
        rec->close_reason = CLOSE_BAD_NICK;
        dcc_chat_close(rec);
        return 0;
      }
      str_copy(rec->nick, nick, sizeof rec->nick);
      rename_window(rec);
      rec->server_request = 0;
      established(rec);
      return dcc_chat_is_valid(rec);
    }
    rec->close_reason = code == 150 ? 150 : code == 151 ? 151 : 1;
    dcc_chat_close(rec);
    return 0;
  }
  char text[TEXT_MAX];
  str_copy(text, received, sizeof text);
  // JIS first: its escape sequences are no ANSI ones.
  if (sjis_enabled) jis_to_sjis(text, sizeof text);
  if (option_get(OPT_ANSI_CONVERT)) ansi_to_color_codes(text, sizeof text);
  if (rec->serving) {
    fserve_command(rec, text);
    if (!dcc_chat_is_valid(rec)) return 0;
  }
  int is_action = !_strnicmp(text, "\x01" "ACTION ", 8);
  int is_sound = !_strnicmp(text, "\x01" "SOUND ", 7);
  // Every line raises the chat's event first; an action raises ACTION as well.
  if (rec->serve)
    raise_line_event(rec, text, "SERV", EVENT_CODE_SERV);
  else
    raise_line_event(rec, text, "CHAT", EVENT_CODE_CHAT);
  if (is_action && dcc_chat_is_valid(rec)) raise_line_event(rec, text, "ACTION", EVENT_CODE_ACTION);
  if (!dcc_chat_is_valid(rec)) return 0;
  char line[TEXT_MAX + 120];
  int colour = colour_misc_b;
  if (is_action || is_sound) {
    // The text up to the closing \x01.
    char body[TEXT_MAX];
    str_copy(body, text + (is_action ? 8 : 7), sizeof body);
    body[strcspn(body, "\x01")] = 0;
    colour = colour_action;
    if (is_sound && dcc_chat_sound_request) {
      // Played from the sound folders (or reported missing), then shown as the request's
      // owner prepares it.
      chat_line_message message(rec, text);
      char shown[TEXT_MAX];
      colour = dcc_chat_sound_request(&message.message, rec->window, rec->nick, body, shown);
      if (!dcc_chat_is_valid(rec)) return 0;
      str_copy(line, shown, sizeof line);
    } else {
      snprintf(line, sizeof line, is_action ? "* %s %s" : "* %s [SOUND] %s", rec->nick, body);
    }
  } else {
    snprintf(line, sizeof line, "<%s> %s", rec->nick, text);
  }
  if (!rec->window || colour < 0) return 1;
  print_timestamp = 1;
  print_flash = 1;
  print_beep = 1;
  line_from_message = 1;
  window_print(rec->window, line, colour);
  line_from_message = 0;
  if (!dcc_chat_is_valid(rec)) return 0;
  if (is_action) {
    char body[TEXT_MAX];
    str_copy(body, text + 8, sizeof body);
    body[strcspn(body, "\x01")] = 0;
    speak(rec, AGENT_EVENT_CHAT_ACTION, body);
  } else if (!is_sound) {
    speak(rec, AGENT_EVENT_CHAT_TEXT, text);
  }
  return dcc_chat_is_valid(rec);
}

}  // namespace

// ---------------------------------------------------------------- records

dcc_chat_rec* dcc_chat_new() {
  dcc_chat_rec* rec = static_cast<dcc_chat_rec*>(calloc(1, sizeof(dcc_chat_rec)));
  if (!rec) return nullptr;
  rec->socket = DCC_NO_SOCKET;
  rec->page_lines = 20;
  rec->columns = 4;
  rec->owner_id = ++owner_counter;
  rec->last_activity = time_now();
  dcc_chat_rec** tail = &dcc_chat_list;
  while (*tail) tail = &(*tail)->next;
  *tail = rec;
  return rec;
}

int dcc_chat_is_valid(const dcc_chat_rec* rec) {
  if (!rec) return 0;
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next)
    if (r == rec) return 1;
  return 0;
}

dcc_chat_rec* dcc_chat_find(const char* name) {
  if (!name) return nullptr;
  int serve = -1;
  if (name[0] == '=') {
    name++;
  } else if (!_strnicmp(name, "Chat ", 5)) {
    name += 5;
    serve = 0;
  } else if (!_strnicmp(name, "Serve ", 6)) {
    name += 6;
    serve = 1;
  }
  dcc_chat_rec* found = nullptr;
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next) {
    if (_stricmp(r->nick, name)) continue;
    if (serve >= 0 && r->serve != serve) continue;
    if (r->state == DCC_CHAT_OFFERED || r->state == DCC_CHAT_ASKING) continue;
    // A chat window's own record before any other of the nick.
    if (!found || (serve < 0 && found->serve && !r->serve)) found = r;
  }
  return found;
}

dcc_chat_rec* dcc_chat_find_by_socket(UINT_PTR socket) {
  if (socket == DCC_NO_SOCKET) return nullptr;
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next)
    if (r->socket == socket) return r;
  return nullptr;
}

int dcc_chat_connected(const dcc_chat_rec* rec) {
  return dcc_chat_is_valid(rec) && rec->state == DCC_CHAT_CONNECTED && !rec->server_request;
}

int dcc_chat_in_progress() {
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next)
    if (r->state == DCC_CHAT_CONNECTED) return 1;
  return 0;
}

int dcc_chat_port_in_use(int port) {
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next)
    if (r->state == DCC_CHAT_LISTENING && r->port == port) return 1;
  return 0;
}

namespace {

void queue_clear(dcc_chat_rec* rec) {
  line_list_free(rec->out_queue);
  rec->out_queue = nullptr;
  rec->out_offset = 0;
  line_list_free(rec->list_queue);
  rec->list_queue = nullptr;
}

void connection_end(dcc_chat_rec* rec) {
  firewall_close_record(rec);
  dcc_socket_close(&rec->socket);
  if (rec->read_fp) fclose(rec->read_fp);
  rec->read_fp = nullptr;
  queue_clear(rec);
  rec->out_stage = 0;
  rec->partial_length = 0;
}

}  // namespace

void dcc_chat_free(dcc_chat_rec* rec) {
  if (!dcc_chat_is_valid(rec)) return;
  dns_cancel_owner(DNS_KIND_DCC_CHAT, reinterpret_cast<intptr_t>(rec));
  if (rec->state == DCC_CHAT_CONNECTED && status_window) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, rec->serve ? text_of(STR_DCC_FSERVE_STATUS) : text_of(STR_DCC_CHAT_STATUS),
             rec->nick, text_of(STR_DCC_SESSION_CLOSED));
    window_print(status_window, line, colour_info);
  }
  connection_end(rec);
  for (dcc_chat_rec** p = &dcc_chat_list; *p; p = &(*p)->next) {
    if (*p == rec) {
      *p = rec->next;
      break;
    }
  }
  if (dcc_chat_current == rec) dcc_chat_current = nullptr;
  free(rec);
}

void dcc_chat_close(dcc_chat_rec* rec) {
  if (!dcc_chat_is_valid(rec)) return;
  int was = rec->state;
  connection_end(rec);
  rec->state = DCC_CHAT_CLOSED;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, rec->serve ? text_of(STR_DCC_FSERVE_CLOSED) : text_of(STR_DCC_CHAT_CLOSED),
           rec->nick);
  say(rec, line);
  const char* reason = nullptr;
  const char* suffix = "";
  if (rec->close_reason == 150) {
    reason = text_of(STR_DCC_SERVICE_UNAVAILABLE_CHAT);
    suffix = " (service unavailable)";
  } else if (rec->close_reason == 151) {
    reason = text_of(STR_DCC_CONNECTION_REJECTED_CHAT);
    suffix = " (connection rejected)";
  } else if (rec->close_reason == CLOSE_BAD_NICK) {
    reason = text_of(STR_DCC_INVALID_NICK_CHAT);
    suffix = " (invalid nick)";
  } else if (rec->close_reason == 1 || was != DCC_CHAT_CONNECTED) {
    reason = text_of(STR_DCC_UNABLE_TO_CONNECT);
    suffix = " (unable to connect)";
  }
  // The window names the reason of a DCC Server connection; a chat that could not reach its
  // peer has said so already.
  if (reason && rec->close_reason && (rec->close_reason != 1 || rec->server_request))
    say(rec, reason);
  if (status_window) {
    char report[TEXT_MAX];
    snprintf(report, sizeof report, rec->serve ? text_of(STR_DCC_FSERVE_STATUS) : text_of(STR_DCC_CHAT_STATUS),
             rec->nick, "closed");
    size_t length = strlen(report);
    if (*suffix) snprintf(report + length, sizeof report - length, "%s", suffix);
    window_print(status_window, report, colour_info);
  }
  if (rec->window) set_title(rec, 0);
  if (was != DCC_CHAT_CLOSED)
    speak(rec, reason ? AGENT_EVENT_CHAT_FAILED : AGENT_EVENT_CHAT_CLOSED);
}

void dcc_chat_close_all() {
  while (dcc_chat_list) {
    dcc_chat_rec* rec = dcc_chat_list;
    connection_end(rec);
    dcc_chat_list = rec->next;
    free(rec);
  }
  dcc_chat_current = nullptr;
}

// ---------------------------------------------------------------- offering

int dcc_chat_open(const char* nick_text, int serve, const char* home, int max_gets,
                  const char* welcome) {
  char nick[100];
  str_copy(nick, nick_text ? nick_text : "", sizeof nick);
  if (!nick[0]) return 0;
  if (dcc_locked(serve ? LOCK_FSERVE : LOCK_CHATS)) return 0;
  dcc_chat_rec* rec = nullptr;
  if (strchr(nick, '.')) {
    // A DCC Server at host[:port].
    char host[100];
    str_copy(host, nick, sizeof host);
    unsigned port = dcc_server_port_option();
    char* colon = strchr(host, ':');
    if (colon) {
      *colon = 0;
      int given = atoi(colon + 1);
      if (given > 0 && given < 65536) port = static_cast<unsigned>(given);
    }
    unsigned long ip = dcc_ip_number(host);
    rec = dcc_chat_new();
    if (!rec) return 0;
    str_copy(rec->nick, host, sizeof rec->nick);
    str_copy(rec->address, host, sizeof rec->address);
    rec->serve = serve;
    rec->server_request = serve ? 110 : 100;
    rec->port = static_cast<unsigned short>(port);
    if (!open_window(rec, 0)) {
      dcc_chat_free(rec);
      return 0;
    }
    set_title(rec, 1);
    if (!ip && dcc_is_host_name(host)) {
      // A host name: the chat connects once the lookup queue has its address.
      say_id(rec, STR_DCC_ACKNOWLEDGING);
      rec->state = DCC_CHAT_CONNECTING;
      dns_handler_set(DNS_KIND_DCC_CHAT, host_answer);
      if (dns_request(reinterpret_cast<intptr_t>(rec), rec->nick, host, 0, DNS_KIND_DCC_CHAT))
        return 1;
    }
    if (!ip) {
      connect_failed(rec, STR_DCC_INVALID_IP_CHAT);
      return 0;
    }
    say_id(rec, STR_DCC_ACKNOWLEDGING);
    return server_connect(rec, ip);
  }
  if (!server_is_connected(1)) return 0;
  if (!local_address_number) {
    dcc_status_print(text_of(STR_DCC_NO_LOCAL_HOST_CHAT));
    return 0;
  }
  rec = dcc_chat_new();
  if (!rec) return 0;
  str_copy(rec->nick, nick, sizeof rec->nick);
  rec->serve = serve;
  rec->serving = serve;
  rec->max_gets = max_gets < 1 ? 1 : max_gets > 20 ? 20 : max_gets;
  if (serve) {
    str_copy(rec->home, home ? home : "", sizeof rec->home);
    size_t length = strlen(rec->home);
    if (length && rec->home[length - 1] != '\\' && length + 1 < sizeof rec->home) {
      rec->home[length] = '\\';
      rec->home[length + 1] = 0;
    }
    str_copy(rec->current, rec->home, sizeof rec->current);
    str_copy(rec->welcome, welcome ? welcome : "", sizeof rec->welcome);
  }
  if (!open_window(rec, 0)) {
    dcc_chat_free(rec);
    return 0;
  }
  if (firewall_for_dcc()) {
    // The offer goes out once the proxy tells where it listens.
    rec->token = dcc_send_new_token();
    if (!through_firewall(rec, FIREWALL_BIND)) return 0;
    say_id(rec, STR_DCC_WAITING_ACK);
    return 1;
  }
  if (!listen_for(rec)) {
    say_id(rec, STR_DCC_UNABLE_CREATE_SOCKET);
    return 0;
  }
  rec->state = DCC_CHAT_LISTENING;
  say_id(rec, STR_DCC_WAITING_ACK);
  send_offer(rec, local_address_number);
  return 1;
}

// The menu's DCC Chat: the nick comes from the chat nick dialog.
void dcc_chat_pick() {
  char nick[100];
  if (!dcc_chat_nick_dialog(active_window ? active_window : main_window, nick, sizeof nick))
    return;
  dcc_chat_open(nick, 0, nullptr, 0, nullptr);
}

int dcc_chat_offer(const char* nick, const char* address, unsigned long ip, unsigned port) {
  char line[TEXT_MAX];
  int policy = option_get(OPT_DCC_CHAT_REQUEST);
  if (policy == 2 || lock_disabled(LOCK_CHATS)) {
    snprintf(line, sizeof line, text_of(STR_DCC_IGNORED_CHAT), nick);
    dcc_status_print(line);
    return 0;
  }
  if (strlen(nick) >= 100 || (policy == 1 && !dcc_endpoint_allowed(ip, port))) {
    snprintf(line, sizeof line, text_of(STR_DCC_CHAT_REJECTED), nick);
    dcc_status_print(line);
    return 0;
  }
  dcc_chat_rec* rec = dcc_chat_new();
  if (!rec) return 0;
  str_copy(rec->nick, nick, sizeof rec->nick);
  const char* at = address ? strchr(address, '@') : nullptr;
  str_copy(rec->host, at ? at + 1 : "", sizeof rec->host);
  rec->ip = ip;
  rec->port = static_cast<unsigned short>(port);
  dcc_ip_text(ip, rec->address, sizeof rec->address);
  rec->state = DCC_CHAT_OFFERED;
  PostMessageA(main_window, WM_DCC_CHAT_PENDING, 0, 0);
  return 1;
}

namespace {

// The reply to a request that reached our DCC Server: "101" (chat) or "111" (file server)
// with the own nick when accepted, "151" with it when refused.
void server_answer(dcc_chat_rec* rec, int accepted) {
  if (!rec->via_server || rec->socket == DCC_NO_SOCKET) return;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "%d %s\n", accepted ? (rec->serve ? 111 : 101) : 151,
           server_own_nick());
  send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
}

// After an Ignore: the other offers still waiting from a sender now ignored for DCC go.
void drop_ignored_offers(const dcc_chat_rec* kept) {
  dcc_chat_rec* r = dcc_chat_list;
  while (r) {
    dcc_chat_rec* next = r->next;
    if (r != kept && r->state == DCC_CHAT_OFFERED) {
      char address[TEXT_MAX];
      snprintf(address, sizeof address, "%s!*@%s", r->nick, r->host[0] ? r->host : "*");
      if (ignore_check(address, "dcc")) {
        server_answer(r, 0);
        dcc_chat_free(r);
      }
    }
    r = next;
  }
}

// The peer of a DCC Server request closed before the request was answered: said in the
// Status window; a question open about it is closed (the walk of the offers frees the
// record once it returns), an offer not asked about yet goes at once.
void peer_gone(dcc_chat_rec* rec) {
  dcc_socket_close(&rec->socket);
  if (status_window) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, rec->serve ? text_of(STR_DCC_FSERVE_STATUS) : text_of(STR_DCC_CHAT_STATUS),
             rec->nick, text_of(STR_DCC_PEER_GONE));
    window_print(status_window, line, colour_info);
  }
  if (rec->state == DCC_CHAT_ASKING) {
    rec->state = DCC_CHAT_CLOSED;
    dcc_chat_ask_withdraw(rec);
  } else {
    dcc_chat_free(rec);
  }
}

// An accepted DCC Server request: its window opens and the connection stands at once.
void server_accept(dcc_chat_rec* rec) {
  if (!open_window(rec, option_get(OPT_DCC_CHAT_MINIMISE))) {
    server_answer(rec, 0);
    dcc_chat_free(rec);
    return;
  }
  server_answer(rec, 1);
  established(rec);
}

}  // namespace

void dcc_chat_from_server(dcc_chat_rec* rec) {
  if (!dcc_chat_is_valid(rec)) return;
  rec->via_server = 1;
  rec->state = DCC_CHAT_OFFERED;
  rec->last_activity = time_now();
  // Only the close of the connection is heard while the request waits for its answer: a
  // peer that goes takes its request with it.
  dcc_socket_select(rec->socket, WM_DCC_CHAT_SOCKET, FD_CLOSE);
  event_alarm(EVENT_SOUND_ID_SEND);
  PostMessageA(main_window, WM_DCC_CHAT_PENDING, 0, 0);
}

void dcc_chat_process_pending() {
  if (pending_depth++) return;
  for (int rounds = 0; rounds < 1000; rounds++) {
    pending_depth = 1;
    dcc_chat_rec* rec = dcc_chat_list;
    while (rec && rec->state != DCC_CHAT_OFFERED) rec = rec->next;
    if (!rec) break;
    int policy = option_get(OPT_DCC_CHAT_REQUEST);
    if (policy == 2) {
      server_answer(rec, 0);
      dcc_chat_free(rec);
      continue;
    }
    rec->state = DCC_CHAT_ASKING;
    int accept = policy == 1;
    if (!accept) {
      speak(rec, AGENT_EVENT_CHAT_OFFER);
      if (!dcc_chat_is_valid(rec)) continue;
      int answer = dcc_chat_ask(rec);
      if (!dcc_chat_is_valid(rec)) continue;
      accept = answer == DCC_ASK_ACCEPT;
      // The peer of a DCC Server request went while it was asked about.
      if (rec->state == DCC_CHAT_CLOSED) {
        dcc_chat_free(rec);
        continue;
      }
      if (answer == DCC_ASK_IGNORE) {
        char mask[TEXT_MAX];
        dcc_ignore_mask(rec->nick, rec->host, mask, sizeof mask);
        ignore_command(status_window, 0, mask, "dcc", 0);
        if (!dcc_chat_is_valid(rec)) continue;
        drop_ignored_offers(rec);
      }
    }
    if (accept && rec->via_server) {
      server_accept(rec);
    } else if (accept) {
      dcc_chat_connect(rec);
    } else {
      server_answer(rec, 0);
      dcc_chat_free(rec);
    }
  }
  pending_depth = 0;
}

void dcc_chat_connect(dcc_chat_rec* rec) {
  if (!dcc_chat_is_valid(rec)) return;
  rec->state = DCC_CHAT_CONNECTING;
  if (!open_window(rec, option_get(OPT_DCC_CHAT_MINIMISE))) {
    dcc_chat_free(rec);
    return;
  }
  set_title(rec, 1);
  say_id(rec, STR_DCC_ACKNOWLEDGING);
  if (!rec->ip || rec->ip == 0xFFFFFFFFul) {
    say_id(rec, STR_DCC_INVALID_IP_CHAT);
    rec->state = DCC_CHAT_CLOSED;
    speak(rec, AGENT_EVENT_CHAT_FAILED);
    return;
  }
  if (firewall_for_dcc()) {
    through_firewall(rec, FIREWALL_CONNECT);
    return;
  }
  if (!connect_to(rec, rec->ip, rec->port)) {
    dcc_socket_close(&rec->socket);
    say_id(rec, STR_DCC_UNABLE_CONNECT_CLIENT);
    rec->state = DCC_CHAT_CLOSED;
    speak(rec, AGENT_EVENT_CHAT_FAILED);
  }
}

// ---------------------------------------------------------------- the connection

void dcc_chat_on_accept(dcc_chat_rec* rec, LPARAM lParam) {
  if (!dcc_chat_is_valid(rec) || rec->state != DCC_CHAT_LISTENING) return;
  if (WSAGETSELECTERROR(lParam)) {
    say_id(rec, STR_DCC_UNABLE_ACCEPT);
    dcc_chat_close(rec);
    return;
  }
  sockaddr_in from = {};
  int length = sizeof from;
  SOCKET data = accept(static_cast<SOCKET>(rec->socket), reinterpret_cast<sockaddr*>(&from), &length);
  if (data == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return;
    say_id(rec, STR_DCC_UNABLE_ACCEPT);
    dcc_chat_close(rec);
    return;
  }
  dcc_socket_close(&rec->socket);
  rec->socket = data;
  dcc_ip_text(ntohl(from.sin_addr.s_addr), rec->address, sizeof rec->address);
  established(rec);
}

void dcc_chat_on_connect(dcc_chat_rec* rec, LPARAM lParam) {
  if (!dcc_chat_is_valid(rec) || rec->state != DCC_CHAT_CONNECTING) return;
  if (WSAGETSELECTERROR(lParam)) {
    say_id(rec, STR_DCC_UNABLE_CONNECT_CLIENT);
    rec->close_reason = 1;
    dcc_chat_close(rec);
    return;
  }
  if (rec->server_request) {
    rec->state = DCC_CHAT_CONNECTED;
    dcc_socket_select(rec->socket, WM_DCC_CHAT_SOCKET, FD_READ | FD_WRITE | FD_CLOSE);
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "%d %s\n", rec->server_request, server_own_nick());
    send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
    return;
  }
  established(rec);
}

int dcc_chat_split(dcc_chat_rec* rec, const char* data, int length,
                   int (*line)(dcc_chat_rec* rec, const char* text)) {
  for (int i = 0; i < length; i++) {
    char c = data[i];
    if (c == '\r') continue;
    if (c != '\n') {
      rec->partial[rec->partial_length++] = c;
      if (rec->partial_length < DCC_CHAT_LINE_MAX) continue;
    }
    rec->partial[rec->partial_length] = 0;
    rec->partial_length = 0;
    char text[DCC_CHAT_LINE_MAX + 1];
    memcpy(text, rec->partial, sizeof text);
    if (!line(rec, text)) return 0;
  }
  return 1;
}

void dcc_chat_on_read(dcc_chat_rec* rec, LPARAM) {
  if (!dcc_chat_is_valid(rec) || rec->socket == DCC_NO_SOCKET) return;
  char buffer[4096];
  // A bounded number of reads per notification: the sockets layer notifies again while data
  // waits, so a fast peer cannot hold the interface.
  for (int reads = 0; reads < 16; reads++) {
    int got = recv(static_cast<SOCKET>(rec->socket), buffer, sizeof buffer, 0);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;
      say_id(rec, STR_DCC_ERROR_RECEIVING);
      dcc_chat_close(rec);
      return;
    }
    if (got == 0) {
      dcc_chat_close(rec);
      return;
    }
    if (!dcc_chat_split(rec, buffer, got, on_line)) return;
    if (!dcc_chat_is_valid(rec) || rec->socket == DCC_NO_SOCKET) return;
  }
}

void dcc_chat_on_socket_closed(dcc_chat_rec* rec, LPARAM lParam) {
  if (!dcc_chat_is_valid(rec)) return;
  // Lines that arrived just before the close are shown first.
  if (WSAGETSELECTEVENT(lParam) == FD_CLOSE && rec->socket != DCC_NO_SOCKET) {
    char buffer[4096];
    int got;
    while ((got = recv(static_cast<SOCKET>(rec->socket), buffer, sizeof buffer, 0)) > 0) {
      if (!dcc_chat_split(rec, buffer, got, on_line)) return;
      if (!dcc_chat_is_valid(rec) || rec->socket == DCC_NO_SOCKET) return;
    }
  }
  if (WSAGETSELECTERROR(lParam) && rec->state == DCC_CHAT_CONNECTING) rec->close_reason = 1;
  dcc_chat_close(rec);
}

// ---------------------------------------------------------------- sending

int dcc_chat_flush(dcc_chat_rec* rec) {
  while (dcc_chat_is_valid(rec) && rec->out_queue) {
    if (rec->socket == DCC_NO_SOCKET) return 0;
    line_list* head = rec->out_queue;
    const char* data = head->text + rec->out_offset;
    int length = static_cast<int>(strlen(data));
    int out = length ? send(static_cast<SOCKET>(rec->socket), data, length, 0) : 0;
    if (out == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
      say_id(rec, STR_DCC_ERROR_SENDING);
      dcc_chat_close(rec);
      return 0;
    }
    if (out < length) {
      // The sockets layer announces room again (FD_WRITE) only after a send that would
      // block: the rest is offered at once, until it goes or the socket would block.
      rec->out_offset += out;
      if (out <= 0) return 0;
      continue;
    }
    rec->out_queue = line_list_drop_first(rec->out_queue);
    rec->out_offset = 0;
  }
  return dcc_chat_is_valid(rec);
}

int fserve_send_line(dcc_chat_rec* rec, const char* text) {
  if (!dcc_chat_is_valid(rec) || rec->socket == DCC_NO_SOCKET) return 0;
  if (!dcc_chat_flush(rec)) return 0;
  int length = static_cast<int>(strlen(text));
  int out = send(static_cast<SOCKET>(rec->socket), text, length, 0);
  if (out == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    say_id(rec, STR_DCC_ERROR_SENDING);
    dcc_chat_close(rec);
    return 0;
  }
  if (out < length) {
    rec->out_queue = line_list_append_pieces(rec->out_queue, text + out);
    dcc_chat_flush(rec);
  }
  if (!dcc_chat_is_valid(rec)) return 0;
  rec->last_activity = time_now();
  return 1;
}

int dcc_chat_send_line(dcc_chat_rec* rec, const char* text) {
  if (!dcc_chat_connected(rec)) return 0;
  char line[TEXT_MAX + 2];
  str_copy(line, text ? text : "", TEXT_MAX);
  if (sjis_enabled) sjis_to_jis(line, TEXT_MAX);
  size_t end = strlen(line);
  line[end] = '\n';
  line[end + 1] = 0;
  int out = 0;
  int length = static_cast<int>(strlen(line));
  if (!rec->out_queue) {
    out = send(static_cast<SOCKET>(rec->socket), line, length, 0);
    if (out == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) {
        say_id(rec, STR_DCC_ERROR_SENDING);
        return 0;
      }
      out = 0;
    }
  }
  if (out < length) {
    // Behind what waits already; a send that took only part of it is followed up at once.
    rec->out_queue = line_list_append_pieces(rec->out_queue, line + out);
    dcc_chat_flush(rec);
  }
  if (dcc_chat_is_valid(rec)) rec->last_activity = time_now();
  return 1;
}

// ---------------------------------------------------------------- through the proxy

namespace {

// The notice and the offer of a chat listening at ip (host order) and the chat's port; a
// chat offered through the proxy carries its token.
void send_offer(dcc_chat_rec* rec, unsigned long ip) {
  char address[32];
  dcc_ip_text(ip, address, sizeof address);
  char line[TEXT_MAX];
  snprintf(line, sizeof line, rec->serve ? "NOTICE %s :DCC Fserve (%s)\n" : "NOTICE %s :DCC Chat (%s)\n",
           rec->nick, address);
  server_send_line(line, 0);
  if (rec->token)
    snprintf(line, sizeof line, "PRIVMSG %s :\x01" "DCC CHAT chat %lu %u %lu\x01\n", rec->nick, ip,
             rec->port, rec->token);
  else
    snprintf(line, sizeof line, "PRIVMSG %s :\x01" "DCC CHAT chat %lu %u\x01\n", rec->nick, ip,
             rec->port);
  server_send_line(line, 0);
}

// Starts the chat's link through the proxy: a BIND for an offer, a CONNECT to an accepted
// offer or a DCC Server. 0 when it ended at once (the window says why).
int through_firewall(dcc_chat_rec* rec, int request) {
  say_id(rec, STR_DCC_CONTACTING_FIREWALL_CHAT);
  if (!firewall_host()[0]) {
    say_id(rec, STR_DCC_NO_SOCKS_ADDRESS);
    rec->state = DCC_CHAT_CLOSED;
    return 0;
  }
  rec->state = request == FIREWALL_BIND ? DCC_CHAT_LISTENING : DCC_CHAT_CONNECTING;
  firewall_dcc_start(request, rec->address, rec->port, FIREWALL_OWNER_CHAT, rec);
  return dcc_chat_is_valid(rec) && rec->state != DCC_CHAT_CLOSED;
}

}  // namespace

void dcc_chat_on_firewall(dcc_chat_rec* rec, const firewall_dcc_report& report) {
  int waiting = dcc_chat_is_valid(rec) && rec->socket == DCC_NO_SOCKET &&
                (rec->state == DCC_CHAT_LISTENING || rec->state == DCC_CHAT_CONNECTING);
  if (!waiting) {
    if (report.what == FIREWALL_DCC_READY) closesocket(static_cast<SOCKET>(report.socket));
    return;
  }
  if (report.what == FIREWALL_DCC_BOUND) {
    rec->port = report.port;
    send_offer(rec, report.ip);
    return;
  }
  if (report.what == FIREWALL_DCC_READY) {
    rec->socket = report.socket;
    if (rec->state == DCC_CHAT_CONNECTING) {
      dcc_chat_on_connect(rec, WSAMAKESELECTREPLY(FD_CONNECT, 0));
      return;
    }
    if (report.ip) dcc_ip_text(report.ip, rec->address, sizeof rec->address);
    established(rec);
    return;
  }
  say_id(rec, report.code == 1 || report.code == 6 ? STR_DCC_NO_SOCKS_ADDRESS
              : rec->state == DCC_CHAT_LISTENING   ? STR_DCC_UNABLE_CREATE_SOCKET
                                                   : STR_DCC_UNABLE_CONNECT_CLIENT);
  rec->close_reason = 1;
  dcc_chat_close(rec);
}

// ---- socket notifications of the frame

void dcc_chat_socket_message(UINT message, WPARAM wParam, LPARAM lParam) {
  dcc_chat_rec* rec = dcc_chat_find_by_socket(static_cast<SOCKET>(wParam));
  if (!rec) return;
  int event = WSAGETSELECTEVENT(lParam);
  switch (message) {
    case WM_DCC_CHAT_CONNECT:
      if (event == FD_CONNECT)
        dcc_chat_on_connect(rec, lParam);
      else
        dcc_chat_on_socket_closed(rec, lParam);
      break;
    case WM_DCC_CHAT_SOCKET:
      if (rec->via_server && (rec->state == DCC_CHAT_OFFERED || rec->state == DCC_CHAT_ASKING)) {
        if (event == FD_CLOSE) peer_gone(rec);
      } else if (event == FD_READ)
        dcc_chat_on_read(rec, lParam);
      else if (event == FD_WRITE)
        fserve_output(rec);
      else
        dcc_chat_on_socket_closed(rec, lParam);
      break;
    case WM_DCC_CHAT_ACCEPT:
      if (event == FD_ACCEPT)
        dcc_chat_on_accept(rec, lParam);
      else
        dcc_chat_on_socket_closed(rec, lParam);
      break;
  }
}

int dcc_chat_close_event(HWND window, dcc_chat_rec* chat) {
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  if (!rec) return 0;
  if (rec->closing) return 1;
  rec->closing = 1;
  if (!remote_enabled()) return 1;
  HWND saved_window = event_window;
  dcc_chat_rec* saved_chat = dcc_chat_current;
  event_window = window;
  dcc_chat_current = chat;
  window_event_raise(nullptr, "CLOSE", EVENT_CLOSE, 1);
  if (window_find_by_hwnd(window) && (!chat || dcc_chat_is_valid(chat)))
    window_event_raise(nullptr, "CLOSE", EVENT_CLOSE, 0);
  event_window = saved_window;
  dcc_chat_current = saved_chat && dcc_chat_is_valid(saved_chat) ? saved_chat : nullptr;
  return window_find_by_hwnd(window) ? 1 : 0;
}

void dcc_chat_window_moved(HWND from, HWND to) {
  if (!from || !to) return;
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next)
    if (r->window == from) r->window = to;
}

int dcc_chat_window_closing(HWND window, window_rec* rec) {
  dcc_chat_rec* chat = dcc_chat_find(rec->name);
  int still_there = dcc_chat_close_event(window, chat);
  if (chat && dcc_chat_is_valid(chat)) dcc_chat_free(chat);
  return still_there;
}
