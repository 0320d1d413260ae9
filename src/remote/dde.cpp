#include "remote/dde.h"

#include <ddeml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/ids.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/command_line.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/remote_identifiers.h"
#include "script/command.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "script/identifier.h"
#include "ui/colours.h"
#include "core/connect_request.h"
#include "core/browser.h"
#include "dcc/small_dialogs.h"
#include "remote/shell.h"

char dde_service_name[100] = "Varn";
int dde_server_status = 1;
int dde_check_name = 0;
int dde_server_running = 0;

namespace {

// The string-table texts of this module (res/strings_programs.rc).
enum {
  STR_DDE_INIT_FAILED = 6201,   // "*** DDE Server initiation failed"
  STR_DDE_NAME_IN_USE = 6202,   // "*** DDE name '%s' is in use"
  STR_DDE_ON = 6203,            // "*** DDE Server is ON (%s)"
  STR_DDE_OFF = 6204,           // "*** DDE Server is OFF"
  STR_DDESERVER_FAILED = 6205,  // "* /ddeserver: DDE initiation failed"
};

const char* const topic_names[] = {"COMMAND", "EVALUATE", "VERSION",  "INIFILE", "EXENAME",
                                   "NICKNAME", "SERVERPORT", "SERVER", "PORT",    "CONNECTED",
                                   "CHANNELS", "USERS",     "CONNECT"};
constexpr int TOPIC_COUNT = sizeof topic_names / sizeof topic_names[0];

DWORD server_instance = 0;   // the server's DDEML instance
HSZ service_handle = nullptr;
HSZ topic_handles[TOPIC_COUNT];

DWORD client_instance = 0;   // the client's instance (also $isdde and the name check)
HCONV client_conversation = nullptr;
char client_service[101];
char client_topic[1005];
int client_idle = 0;
constexpr int CLIENT_IDLE_SECONDS = 30;

line_list* request_queue = nullptr;
int queue_timer = 0;

// Callbacks of the server now running: the library must not be asked to change the
// server's names, nor to carry a request to this very server, from inside one.
int callback_depth = 0;
// Requests to the program's own service now being answered without the library.
int own_request_depth = 0;

// A change of the server asked for inside a callback, made on the next tick of the queue
// timer, after the callback has returned.
struct server_switch {
  int pending;
  int on;
  char name[sizeof dde_service_name];
  int from_command;   // /ddeserver: the settings are written and the state reported
  int show;
};
server_switch deferred_switch;

// Longest text taken from DDE data (execute and poke).
constexpr size_t DDE_DATA_MAX = 999;

void status_print_id(int id, const char* argument) {
  char format[TEXT_MAX], text[TEXT_MAX * 2];
  string_table_get(id, format);
  snprintf(text, sizeof text, format, argument ? argument : "");
  window_print(status_window, text, colour_info);
}

void lower(std::string& text) {
  if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
}

// A word of cmd_argv without the blanks kept in front of it.
const char* argv_word_text(const char* word) {
  while (*word == ' ') word++;
  return word;
}
int argv_word_is_switch(const char* word) { return argv_word_text(word)[0] == '-'; }

HWND command_window() {
  return active_window && IsWindow(active_window) ? active_window : status_window;
}

// The text of a DDE string handle, at most size-1 characters.
void hsz_text(DWORD instance, HSZ handle, char* out, size_t size) {
  out[0] = 0;
  if (handle) DdeQueryStringA(instance, handle, out, static_cast<DWORD>(size), CP_WINANSI);
  out[size - 1] = 0;
}

// The text of DDE data, at most DDE_DATA_MAX characters, cut at the first NUL.
std::string data_text(HDDEDATA data) {
  std::string text;
  if (!data) return text;
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  if (bytes) {
    size_t length = 0;
    while (length < size && length < DDE_DATA_MAX && bytes[length]) length++;
    text.assign(reinterpret_cast<const char*>(bytes), length);
    DdeUnaccessData(data);
  }
  return text;
}

int topic_index(const char* topic) {
  for (int i = 0; i < TOPIC_COUNT; i++)
    if (!lstrcmpiA(topic, topic_names[i])) return i;
  return -1;
}

// A word with no blanks, commas or control characters.
int plain_word(const char* text, size_t size_limit) {
  size_t length = strlen(text);
  if (!length || length >= size_limit) return 0;
  for (const char* p = text; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c == ',' || c == 127) return 0;
  }
  return 1;
}

void frame_to_front() {
  if (IsIconic(main_window)) ShowWindow(main_window, SW_RESTORE);
  SetForegroundWindow(main_window);
}

HDDEDATA CALLBACK client_callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

int client_start() {
  if (client_instance) return 1;
  DWORD instance = 0;
  if (DdeInitializeA(&instance, client_callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
    return 0;
  client_instance = instance;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- the server's answers

int dde_topic_answer(const char* topic, const char* item, std::string* answer) {
  answer->clear();
  const server_connection_rec& c = server_connection;
  char text[TEXT_MAX + 40];
  switch (topic_index(topic)) {
    case 1: {  // EVALUATE
      char value[TEXT_MAX];
      str_copy(value, item ? item : "", sizeof value);
      if (identifier_evaluate_text(command_window(), value, sizeof value, nullptr, nullptr) == 1)
        *answer = value;
      return 1;
    }
    case 2:  // VERSION
      *answer = std::string("Varn32 ") + VARN_VERSION;
      return 1;
    case 3:
      *answer = ini_path;
      lower(*answer);
      return 1;
    case 4: {
      *answer = program_file;
      lower(*answer);
      return 1;
    }
    case 5:
      *answer = server_own_nick();
      return 1;
    case 6:
      snprintf(text, sizeof text, "%s:%d", c.server_host, static_cast<int>(c.server_port));
      *answer = text;
      return 1;
    case 7:
      *answer = c.server_host;
      return 1;
    case 8:
      snprintf(text, sizeof text, "%d", static_cast<int>(c.server_port));
      *answer = text;
      return 1;
    case 9:
      *answer = c.connected ? "connected" : c.connecting ? "connecting" : "not connected";
      return 1;
    case 10:  // CHANNELS
      for (const window_rec* rec = window_list; rec; rec = rec->next) {
        if (rec->type != WINDOW_CHANNEL || rec->subtype == CHANNEL_LEFT || rec->not_joined)
          continue;
        if (!answer->empty()) *answer += ' ';
        *answer += rec->name;
      }
      return 1;
    case 11: {  // USERS
      const window_rec* rec = item && *item ? window_find_by_name(item) : nullptr;
      if (rec && rec->type == WINDOW_CHANNEL) {
        for (const line_list* node = rec->nicks; node; node = node->next) {
          if (!answer->empty()) *answer += ' ';
          *answer += node->text;
        }
      }
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- CONNECT

int dde_connect_parse(const char* data, link_target* target, int* activate) {
  memset(target, 0, sizeof *target);
  *activate = 0;
  std::string fields[3];
  int count = 0;
  for (const char* p = data ? data : ""; *p; p++) {
    if (*p == ',' && count < 2) {
      count++;
      continue;
    }
    fields[count] += *p;
  }
  for (std::string& f : fields) {
    size_t a = f.find_first_not_of(' ');
    size_t b = f.find_last_not_of(' ');
    f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
  }
  std::string server = fields[0];
  size_t colon = server.find(':');
  if (colon != std::string::npos) {
    std::string port = server.substr(colon + 1);
    server.resize(colon);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    long value = strtol(port.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return 0;
    target->port = static_cast<unsigned short>(value);
  }
  if (!plain_word(server.c_str(), sizeof target->server)) return 0;
  if (!fields[1].empty() && !plain_word(fields[1].c_str(), sizeof target->channel)) return 0;
  str_copy(target->server, server.c_str(), sizeof target->server);
  str_copy(target->channel, fields[1].c_str(), sizeof target->channel);
  *activate = fields[2] == "1";
  return 1;
}

void dde_connect_target(const link_target* request) {
  link_target target = *request;
  const server_connection_rec& c = server_connection;
  if (!c.connected && !c.connecting) {
    // A request that asks first (a chat file's confirm flag) is asked from the frame.
    if (target.confirm) link_dialog_request(&target);
    else server_connect_target(&target);
    return;
  }
  int same = !_stricmp(target.server, c.server_host) || !_stricmp(target.server, c.server_name) ||
             (network_name[0] && !_stricmp(target.server, network_name));
  if (!same) {
    // Connected elsewhere: the Link dialog asks what to do.
    link_dialog_request(&target);
    return;
  }
  if (!target.channel[0]) return;
  if (c.connected && c.registered) {
    // The join command of the Status window, as if typed there (a join alias sees it, the
    // lock says why it refuses); the channel is its parameter, so nothing in it is evaluated.
    if (status_window)
      command_run_line(status_window, "/join $1-", target.channel, COMMAND_MODE_COMMAND,
                       nullptr, nullptr);
  } else if (!connect_join_channel[0]) {
    // Still connecting (or the server has not greeted yet): the channel is joined once the
    // message of the day has ended.
    str_copy(connect_join_channel, target.channel, sizeof connect_join_channel);
  } else {
    size_t used = strlen(connect_join_channel);
    if (used + 1 + strlen(target.channel) < sizeof connect_join_channel) {
      connect_join_channel[used] = ',';
      str_copy(connect_join_channel + used + 1, target.channel,
               sizeof connect_join_channel - used - 1);
    }
  }
}

void dde_connect(const char* data) {
  link_target target;
  int activate = 0;
  size_t length = strlen(data);
  if (!_strnicmp(data, "irc:", 4)) {
    if (!irc_url_open(data, &target)) return;
  } else if ((length > 5 && !_stricmp(data + length - 5, ".chat")) ||
             (length > 4 && !_stricmp(data + length - 4, ".cha"))) {
    if (!chat_file_open(data, &target)) return;
  } else {
    if (!dde_connect_parse(data, &target, &activate)) return;
    if (target.channel[0] && !is_channel_name(target.channel)) {
      char channel[sizeof target.channel];
      snprintf(channel, sizeof channel, "#%s", target.channel);
      str_copy(target.channel, channel, sizeof target.channel);
    }
  }
  dde_connect_target(&target);
  if (activate) frame_to_front();
}

// ---------------------------------------------------------------- the callback

namespace {

HDDEDATA callback_answer(UINT type, UINT format, HSZ topic, HSZ item, HDDEDATA data);

}  // namespace

HDDEDATA CALLBACK DDECallback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data,
                              ULONG_PTR, ULONG_PTR) {
  if (!server_instance) return nullptr;
  callback_depth++;
  HDDEDATA answer = callback_answer(type, format, topic, item, data);
  callback_depth--;
  return answer;
}

namespace {

HDDEDATA callback_answer(UINT type, UINT format, HSZ topic, HSZ item, HDDEDATA data) {
  switch (type) {
    case XTYP_CONNECT: {
      // item is the service asked for: only the registered name is ours.
      if (!service_handle || DdeCmpStringHandles(item, service_handle)) return nullptr;
      char name[1005];
      hsz_text(server_instance, topic, name, sizeof name);
      return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(topic_index(name) >= 0));
    }
    case XTYP_WILDCONNECT: {
      if (!service_handle || (item && DdeCmpStringHandles(item, service_handle))) return nullptr;
      char name[1005];
      hsz_text(server_instance, topic, name, sizeof name);
      HSZPAIR pairs[TOPIC_COUNT + 1];
      int n = 0;
      for (int i = 0; i < TOPIC_COUNT; i++) {
        if (topic && lstrcmpiA(name, topic_names[i])) continue;
        pairs[n].hszSvc = service_handle;
        pairs[n].hszTopic = topic_handles[i];
        n++;
      }
      if (!n) return nullptr;
      pairs[n].hszSvc = nullptr;
      pairs[n].hszTopic = nullptr;
      return DdeCreateDataHandle(server_instance, reinterpret_cast<BYTE*>(pairs),
                                 (n + 1) * sizeof(HSZPAIR), 0, nullptr, CF_TEXT, 0);
    }
    case XTYP_REQUEST: {
      if (format != CF_TEXT) return nullptr;
      char name[1005], item_text[TEXT_MAX];
      hsz_text(server_instance, topic, name, sizeof name);
      hsz_text(server_instance, item, item_text, sizeof item_text);
      std::string answer;
      if (!dde_topic_answer(name, item_text, &answer)) return nullptr;
      return DdeCreateDataHandle(server_instance,
                                 reinterpret_cast<BYTE*>(const_cast<char*>(answer.c_str())),
                                 static_cast<DWORD>(answer.size() + 1), 0, item, CF_TEXT, 0);
    }
    case XTYP_POKE:
    case XTYP_EXECUTE: {
      char name[1005];
      hsz_text(server_instance, topic, name, sizeof name);
      std::string text = data_text(data);
      int index = topic_index(name);
      if (index == 0) {
        command_run_line(command_window(), text.c_str(), nullptr, COMMAND_MODE_TYPED_REMOTE,
                         nullptr, nullptr);
      } else if (index == 12) {
        dde_connect(text.c_str());
      } else {
        return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
      }
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    default:
      return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------- server

void dde_server_start() {
  char value[TEXT_MAX];
  GetPrivateProfileStringA("dde", "ServerStatus", "on", value, sizeof value, ini_path);
  dde_server_status = lstrcmpiA(value, "off") != 0;
  GetPrivateProfileStringA("dde", "ServiceName", "Varn", value, sizeof value, ini_path);
  if (!plain_word(value, sizeof dde_service_name)) str_copy(value, "Varn", sizeof value);
  str_copy(dde_service_name, value, sizeof dde_service_name);
  GetPrivateProfileStringA("dde", "CheckName", "off", value, sizeof value, ini_path);
  dde_check_name = !lstrcmpiA(value, "on");
  if (dde_server_status) dde_server_set(1, nullptr);
}

namespace {

// Keeps a change of the server for the queue timer (see deferred_switch).
void server_switch_defer(int on, const char* name, int from_command, int show) {
  deferred_switch.pending = 1;
  deferred_switch.on = on;
  str_copy(deferred_switch.name, name ? name : "", sizeof deferred_switch.name);
  deferred_switch.from_command = from_command;
  deferred_switch.show = show;
  if (!queue_timer)
    queue_timer = SetTimer(main_window, TIMER_DDE, dde_queue_delay_ms(), nullptr) != 0;
}

// /ddeserver's change once made: the settings written, the state or the failure reported.
void server_switch_report(int ok, int show) {
  dde_settings_save();
  if (!ok)
    status_print_id(STR_DDESERVER_FAILED, nullptr);
  else if (show)
    status_print_id(dde_server_running ? STR_DDE_ON : STR_DDE_OFF,
                    dde_server_running ? dde_service_name : nullptr);
}

// Makes the change kept from inside a callback.
void server_switch_run() {
  if (!deferred_switch.pending) return;
  server_switch change = deferred_switch;
  deferred_switch = {};
  int ok = dde_server_set(change.on, change.name);
  if (change.from_command) server_switch_report(ok, change.show);
}

}  // namespace

int dde_server_set(int on, const char* name) {
  if (name && *name && !plain_word(name, sizeof dde_service_name)) return 0;
  if (callback_depth) {
    // Releasing the name inside a callback frees what the library still uses after it.
    server_switch_defer(on, name, 0, 0);
    return 1;
  }
  if (name && *name) str_copy(dde_service_name, name, sizeof dde_service_name);
  if (service_handle && server_instance) {
    DdeNameService(server_instance, service_handle, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(server_instance, service_handle);
    service_handle = nullptr;
  }
  dde_server_running = 0;
  dde_server_status = on ? 1 : 0;
  if (!on) return 1;
  if (dde_check_name && dde_service_exists(dde_service_name, nullptr)) {
    status_print_id(STR_DDE_NAME_IN_USE, dde_service_name);
    return 0;
  }
  if (!server_instance) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, DDECallback,
                       APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_SKIP_REGISTRATIONS |
                           CBF_SKIP_UNREGISTRATIONS,
                       0) != DMLERR_NO_ERROR) {
      status_print_id(STR_DDE_INIT_FAILED, nullptr);
      return 0;
    }
    server_instance = instance;
    for (int i = 0; i < TOPIC_COUNT; i++)
      topic_handles[i] = DdeCreateStringHandleA(server_instance, topic_names[i], CP_WINANSI);
  }
  service_handle = DdeCreateStringHandleA(server_instance, dde_service_name, CP_WINANSI);
  if (!service_handle || !DdeNameService(server_instance, service_handle, nullptr, DNS_REGISTER)) {
    if (service_handle) DdeFreeStringHandle(server_instance, service_handle);
    service_handle = nullptr;
    status_print_id(STR_DDE_INIT_FAILED, nullptr);
    return 0;
  }
  dde_server_running = 1;
  return 1;
}

void dde_settings_save() {
  ini_write("dde", "ServerStatus", dde_server_status ? "on" : "off", ini_path);
  ini_write("dde", "ServiceName", dde_service_name, ini_path);
  ini_write("dde", "CheckName", dde_check_name ? "on" : "off", ini_path);
}

void dde_shutdown() {
  dde_client_disconnect();
  line_list_free(request_queue);
  request_queue = nullptr;
  if (server_instance) {
    if (service_handle) {
      DdeNameService(server_instance, service_handle, nullptr, DNS_UNREGISTER);
      DdeFreeStringHandle(server_instance, service_handle);
      service_handle = nullptr;
    }
    for (HSZ& h : topic_handles) {
      if (h) DdeFreeStringHandle(server_instance, h);
      h = nullptr;
    }
    DdeUninitialize(server_instance);
    server_instance = 0;
  }
  if (client_instance) {
    DdeUninitialize(client_instance);
    client_instance = 0;
  }
  dde_server_running = 0;
}

// ---------------------------------------------------------------- client

void dde_client_disconnect() {
  if (client_conversation) DdeDisconnect(client_conversation);
  client_conversation = nullptr;
  client_service[0] = client_topic[0] = 0;
  client_idle = 0;
}

void dde_client_tick() {
  if (!client_conversation) return;
  if (--client_idle <= 0) dde_client_disconnect();
}

namespace {

// Opens the client's conversation with (service, topic); 0 when no server takes it.
int client_connect(const char* service, const char* topic) {
  HSZ s = DdeCreateStringHandleA(client_instance, service, CP_WINANSI);
  HSZ t = DdeCreateStringHandleA(client_instance, topic, CP_WINANSI);
  client_conversation = s && t ? DdeConnect(client_instance, s, t, nullptr) : nullptr;
  if (s) DdeFreeStringHandle(client_instance, s);
  if (t) DdeFreeStringHandle(client_instance, t);
  if (!client_conversation) return 0;
  str_copy(client_service, service, sizeof client_service);
  str_copy(client_topic, topic, sizeof client_topic);
  return 1;
}

}  // namespace

int dde_client_request(const char* service, const char* topic, const char* item,
                       const char* data, int kind, DWORD timeout_ms, std::string* answer) {
  if (answer) answer->clear();
  if (!service || !*service || !topic) return 0;
  if (dde_server_running && !lstrcmpiA(service, dde_service_name)) {
    // The program's own service: a request is answered here, for the library cannot carry
    // a request to a server from inside that server's callback. A request made while one to
    // this server is being answered (from a client, or here) is refused, so that no request
    // can call itself without end.
    if (callback_depth || own_request_depth) return 0;
    if (kind == DDE_REQUEST) {
      std::string text;
      own_request_depth++;
      int ok = dde_topic_answer(topic, item, &text);
      own_request_depth--;
      if (ok && answer) *answer = text.substr(0, DDE_DATA_MAX);
      return ok;
    }
  }
  if (!client_start()) return 0;
  if (client_conversation && (lstrcmpiA(service, client_service) || lstrcmpiA(topic, client_topic)))
    dde_client_disconnect();
  int kept = client_conversation != nullptr;
  if (!client_conversation && !client_connect(service, topic)) return 0;
  client_idle = CLIENT_IDLE_SECONDS;
  HSZ item_handle = DdeCreateStringHandleA(client_instance, item && *item ? item : "ITEM",
                                           CP_WINANSI);
  int ok = 0;
  if (kind == DDE_REQUEST) {
    // The read loop must not run inside the wait: the library pumps messages meanwhile.
    int paused = server_connection.read_paused;
    server_connection.read_paused = 1;
    HDDEDATA result = DdeClientTransaction(nullptr, 0, client_conversation, item_handle, CF_TEXT,
                                           XTYP_REQUEST, timeout_ms ? timeout_ms : 1, nullptr);
    // A request refused on a conversation kept from an earlier call is asked once more on a
    // new one: an acknowledgement the server sent late for an earlier exchange can arrive
    // inside this request's wait and be taken for its (negative) answer. A time-out is not
    // asked again.
    if (!result && kept && DdeGetLastError(client_instance) == DMLERR_NOTPROCESSED) {
      dde_client_disconnect();
      if (client_connect(service, topic)) {
        client_idle = CLIENT_IDLE_SECONDS;
        result = DdeClientTransaction(nullptr, 0, client_conversation, item_handle, CF_TEXT,
                                      XTYP_REQUEST, timeout_ms ? timeout_ms : 1, nullptr);
      }
    }
    server_connection.read_paused = paused;
    if (result) {
      if (answer) *answer = data_text(result);
      DdeFreeDataHandle(result);
      ok = 1;
    } else {
      // A failed request leaves no conversation behind: a late answer to it must not be
      // taken for the next request's.
      dde_client_disconnect();
    }
  } else {
    std::string text = data ? data : "";
    DWORD id = 0;
    HDDEDATA result = DdeClientTransaction(
        reinterpret_cast<BYTE*>(const_cast<char*>(text.c_str())),
        static_cast<DWORD>(text.size() + 1), client_conversation,
        kind == DDE_POKE ? item_handle : nullptr, CF_TEXT,
        kind == DDE_POKE ? XTYP_POKE : XTYP_EXECUTE, TIMEOUT_ASYNC, &id);
    ok = result != nullptr;
  }
  if (item_handle) DdeFreeStringHandle(client_instance, item_handle);
  return ok;
}

int dde_service_exists(const char* service, const char* topic) {
  if (!service || !*service) return 0;
  // Inside a callback of the program's own server that server is known to answer; the
  // library is not asked to connect to it from there.
  if (callback_depth && dde_server_running && !lstrcmpiA(service, dde_service_name))
    return !topic || !*topic || topic_index(topic) >= 0;
  if (!client_start()) return 0;
  HSZ s = DdeCreateStringHandleA(client_instance, service, CP_WINANSI);
  HSZ t = topic && *topic ? DdeCreateStringHandleA(client_instance, topic, CP_WINANSI) : nullptr;
  HCONV conversation = s ? DdeConnect(client_instance, s, t, nullptr) : nullptr;
  if (conversation) DdeDisconnect(conversation);
  if (s) DdeFreeStringHandle(client_instance, s);
  if (t) DdeFreeStringHandle(client_instance, t);
  return conversation != nullptr;
}

const char* dde_browser_service(const char* path) {
  if (!path) return nullptr;
  if (str_find_nocase(path, "iexplore")) return "IEXPLORE";
  if (str_find_nocase(path, "netscape")) return "NETSCAPE";
  if (str_find_nocase(path, "opera")) return "OPERA";
  return nullptr;
}

// ---------------------------------------------------------------- the web browser

namespace {

// How long the browser may take to answer one of its topics.
constexpr DWORD BROWSER_TIMEOUT_MS = 5000;

}  // namespace

int dde_browser_open(const char* address, int new_window, int activate) {
  if (_stricmp(browser_path, "unknown")) browser_default_command();
  const char* service = dde_browser_service(browser_path);
  if (!service || !address || !*address) return 0;
  // The address is one quoted field of the item: a quote inside it would end the field.
  if (strchr(address, '"')) return 0;
  std::string item = std::string("\"") + address +
                     (new_window ? "\",\"\",0xFFFFFFFF,0x4,\"\",\"\",\"\""
                                 : "\",\"\",0x0,0x4,\"\",\"\",\"\"");
  if (!dde_client_request(service, "WWW_OpenURL", item.c_str(), nullptr, DDE_REQUEST,
                          BROWSER_TIMEOUT_MS, nullptr))
    return 0;
  if (activate)
    dde_client_request(service, "WWW_Activate", "0xFFFFFFFF,0x0", nullptr, DDE_REQUEST,
                       BROWSER_TIMEOUT_MS, nullptr);
  return 1;
}

int dde_browser_current_page(std::string* address, std::string* title) {
  address->clear();
  title->clear();
  if (_stricmp(browser_path, "unknown")) browser_default_command();
  const char* service = dde_browser_service(browser_path);
  if (!service) return 0;
  std::string answer;
  if (!dde_client_request(service, "WWW_GetWindowInfo", "0xFFFFFFFF", nullptr, DDE_REQUEST,
                          BROWSER_TIMEOUT_MS, &answer))
    return 0;
  return browser_page_parse(answer.c_str(), address, title);
}

// ---------------------------------------------------------------- speech

int dde_speak(const char* text) {
  if (!text || !*text) return 0;
  const char* service = dde_service_exists("MONOLOG", "TALK") ? "MONOLOG" : "TASSDDE";
  dde_request_queue(service, "TALK", "ITEM", text, DDE_POKE);
  return 1;
}

// ---------------------------------------------------------------- the queue

namespace {

std::string queue_field(const char* text) {
  std::string field = text ? text : "";
  for (char& c : field)
    if (c == '\r') c = ' ';
  return field;
}

}  // namespace

unsigned dde_queue_delay_ms() {
  int delay = option_get(OPT_DDE_DELAY);
  if (delay < 10) delay = 10;
  if (delay > 60000) delay = 60000;
  return static_cast<unsigned>(delay);
}

void dde_request_queue(const char* service, const char* topic, const char* item,
                       const char* data, int kind) {
  std::string entry = queue_field(service) + " \r " + queue_field(topic) + " \r " +
                      queue_field(item) + " \r " + queue_field(data);
  if (entry.size() > LINE_TEXT_MAX) entry.resize(LINE_TEXT_MAX);
  line_list* head = line_list_insert(request_queue, entry.c_str(), LINE_APPEND, kind);
  if (!head) return;
  request_queue = head;
  if (!queue_timer) queue_timer = SetTimer(main_window, TIMER_DDE, dde_queue_delay_ms(), nullptr) != 0;
}

void dde_request_timer() {
  server_switch_run();
  if (!request_queue) {
    KillTimer(main_window, TIMER_DDE);
    queue_timer = 0;
    return;
  }
  std::string entry = request_queue->text;
  int kind = static_cast<int>(request_queue->tag);
  request_queue = line_list_drop_first(request_queue);
  std::string fields[4];
  size_t start = 0;
  for (int i = 0; i < 4; i++) {
    size_t cut = i < 3 ? entry.find(" \r ", start) : std::string::npos;
    fields[i] = entry.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (cut == std::string::npos) break;
    start = cut + 3;
  }
  std::string answer;
  dde_client_request(fields[0].c_str(), fields[1].c_str(), fields[2].c_str(), fields[3].c_str(),
                     kind, 5000, &answer);
  if (!request_queue) {
    KillTimer(main_window, TIMER_DDE);
    queue_timer = 0;
  }
}

// ---------------------------------------------------------------- commands

int cmd_dde(char** argv, char*) {
  int at = 1, kind = DDE_POKE;
  if (argv[1] && argv_word_is_switch(argv[1])) {
    const char* s = argv_word_text(argv[1]);
    if (strchr(s, 'r')) kind = DDE_REQUEST;
    else if (strchr(s, 'e')) kind = DDE_EXECUTE;
    at = 2;
  }
  if (!argv[at] || !argv[at + 1])
    return script_error(nullptr, "dde", nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* service = argv_word_text(argv[at]);
  const char* topic = argv_word_text(argv[at + 1]);
  std::string item = "ITEM", data;
  int rest = at + 2;
  if (kind == DDE_EXECUTE && argv[rest] && !argv[rest + 1]) {
    data = argv_word_text(argv[rest]);
  } else if (argv[rest]) {
    item = argv_word_text(argv[rest]);
    for (int i = rest + 1; argv[i]; i++) data += i == rest + 1 ? std::string(argv_word_text(argv[i])) : std::string(" ") + argv[i];
  }
  dde_request_queue(service, topic, item.c_str(), data.c_str(), kind);
  return 1;
}

int cmd_ddeserver(HWND window, char** argv, char*, int show) {
  (void)window;
  const char* word = argv[1] ? argv_word_text(argv[1]) : "";
  int ok = 1;
  int on = 1;
  const char* name = nullptr;
  if (!lstrcmpiA(word, "off")) {
    on = 0;
  } else if (!*word || !lstrcmpiA(word, "on")) {
    name = argv[1] && argv[2] ? argv_word_text(argv[2]) : nullptr;
  } else {
    return script_error(nullptr, "ddeserver", nullptr, SCRIPT_ERROR_INVALID);
  }
  if (callback_depth) {
    // Run by a client of the server: the change is made once the callback has returned.
    if (name && *name && !plain_word(name, sizeof dde_service_name)) ok = 0;
    else server_switch_defer(on, name, 1, show);
  } else {
    ok = dde_server_set(on, name);
  }
  if (ok && callback_depth) return 1;
  dde_settings_save();
  if (!ok) {
    char text[TEXT_MAX];
    str_copy(error_text, string_table_get(STR_DDESERVER_FAILED, text), sizeof error_text);
    return 0;
  }
  if (show) {
    if (dde_server_running)
      status_print_id(STR_DDE_ON, dde_service_name);
    else
      status_print_id(STR_DDE_OFF, nullptr);
  }
  return 1;
}

// ---------------------------------------------------------------- identifiers

// $dde: "$true" while the server runs. $dde(service,topic,item[,delay]): the answer of a
// request, waiting at most delay seconds (default 5).
int id_dde(ID_HANDLER_ARGS) {
  (void)run;
  if (!strchr(word->text, '(')) return id_finish(first, word, id_result_truth(result, dde_server_running));
  int r = id_params_step(window, first, word, work_a, work_b, 4, 3, 4);
  if (r != ID_STEP_COMPUTE) return r;
  long delay = 5;
  const char* delay_text = identifier_param_text(word, 4);
  if (*delay_text) delay = id_read_long(delay_text);
  if (delay < 1) delay = 1;
  if (delay > 60) delay = 60;
  std::string answer;
  dde_client_request(identifier_param_text(word, 1), identifier_param_text(word, 2),
                     identifier_param_text(word, 3), nullptr, DDE_REQUEST,
                     static_cast<DWORD>(delay) * 1000, &answer);
  return id_finish(first, word, id_result_cut(result, answer.c_str()));
}

int id_ddename(ID_HANDLER_ARGS) {
  (void)window;
  (void)work_a;
  (void)work_b;
  (void)run;
  return id_finish(first, word, id_result_cut(result, dde_service_name));
}

int id_isdde(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  return id_finish(first, word,
                   id_result_truth(result, dde_service_exists(identifier_param_text(word, 1), nullptr)));
}
