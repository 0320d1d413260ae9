#include "dcc/get.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/script_file.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_folders.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_server.h"
#include "ui/file_dialog.h"
#include "dcc/dcc_strings.h"
#include "dcc/send.h"
#include "dcc/transfer_window.h"
#include "irc/dns.h"
#include "irc/ignore.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "script/alias.h"
#include "script/command.h"
#include "ui/event_sounds.h"
#include "ui/lock.h"
#include "ui/switchbar.h"
#include "ui/window.h"

dcc_get_rec* dcc_get_list;
dcc_get_rec* dcc_get_current;

namespace {

int pending_depth;   // re-entry counter of the pending-offer walk
int pending_posted;  // a WM_DCC_GET_PENDING is on its way

// Asks for a walk of the pending offers; one message at a time is on its way, so that the
// offers of a burst do not all come before the sockets of the gets already taken.
void pending_post() {
  if (pending_posted) return;
  pending_posted = PostMessageA(main_window, WM_DCC_GET_PENDING, 0, 0) ? 1 : 0;
}
char receive_buffer[65536];   // a fast sender fills more than 8 KB between two reads

const char* text_of(int id) { return string_table_get(id); }

void status(dcc_get_rec* rec, const char* text) {
  if (rec->window) {
    dcc_window_status(rec->window, text);
  } else if (rec->window_pending && text) {
    // Kept for the window, one line each, as far as they fit.
    size_t used = strlen(rec->status_backlog);
    if (used + strlen(text) + 2 < sizeof rec->status_backlog)
      snprintf(rec->status_backlog + used, sizeof rec->status_backlog - used, "%s\n", text);
  }
}

void refresh(dcc_get_rec* rec) {
  if (rec->window) dcc_window_refresh(rec->window);
}

void close_file(dcc_get_rec* rec) {
  if (rec->fd >= 0) _close(rec->fd);
  rec->fd = -1;
}

int firewall_for_dcc() { return firewall_enabled && firewall_settings.dccs; }

void raise_event(dcc_get_rec* rec, const char* name, int code) {
  if (!remote_enabled()) return;
  dcc_get_rec* saved = dcc_get_current;
  HWND saved_window = event_window;
  dcc_get_current = rec;
  event_window = rec->window;
  event_trigger(nullptr, name, code, 0);
  event_window = saved_window;
  dcc_get_current = dcc_get_is_valid(saved) ? saved : nullptr;
}

void update_title(dcc_get_rec* rec) {
  if (!rec->window) return;
  unsigned long percent =
      rec->size ? static_cast<unsigned long>(static_cast<unsigned long long>(rec->received) * 100 / rec->size)
                : rec->received;
  if (percent == rec->received_percent && !rec->finished) return;
  rec->received_percent = percent;
  dcc_window_title(rec->window);
  // Its switchbar button shows the same percentage.
  window_rec* shown = window_find_by_hwnd(rec->window);
  if (shown && shown->switchbar_button) switchbar_refresh(rec->window);
}

// Creates a folder and the folders above it.
void folder_create(const char* folder) {
  char path[MAX_PATH];
  str_copy(path, folder, sizeof path);
  for (char* p = path; *p; p++) {
    if ((*p == '\\' || *p == '/') && p > path && p[-1] != ':') {
      char keep = *p;
      *p = 0;
      CreateDirectoryA(path, nullptr);
      *p = keep;
    }
  }
  CreateDirectoryA(path, nullptr);
}

int same_folder(const char* a, const char* b) {
  char full_a[MAX_PATH], full_b[MAX_PATH];
  if (!GetFullPathNameA(a, sizeof full_a, full_a, nullptr)) return 0;
  if (!GetFullPathNameA(b, sizeof full_b, full_b, nullptr)) return 0;
  return _stricmp(full_a, full_b) == 0;
}

// 1 when the path is one of the loaded script files or the settings file.
int file_in_use(const char* path) {
  if (file_is_same(path, ini_path)) return 1;
  script_file_rec* lists[] = {alias_files, popup_files, remote_files};
  for (script_file_rec* list : lists)
    for (script_file_rec* f = list; f; f = f->next)
      if (file_is_same(path, f->path)) return 1;
  return 0;
}

long long file_size_of(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A free name "stem(N).ext" in the folder for a renamed get.
void rename_free(dcc_get_rec* rec) {
  char stem[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(rec->file, nullptr, nullptr, stem, extension);
  for (int n = 1; n < 1000; n++) {
    char name[MAX_PATH], path[MAX_PATH * 2];
    snprintf(name, sizeof name, "%s(%d)%s", stem, n, extension);
    snprintf(path, sizeof path, "%s%s", rec->folder, name);
    if (file_size_of(path) < 0 && !file_exists(path, FILE_ANY)) {
      str_copy(rec->file, name, sizeof rec->file);
      return;
    }
  }
}

// The DCC Get dialog once more for a get that needs another name. 1 with the name chosen;
// 0 when the get is refused (an Ignore also ignores the sender).
int name_asked_again(dcc_get_rec* rec) {
  int answer = dcc_get_ask_name(rec);
  if (!dcc_get_is_valid(rec)) return 0;
  if (answer == DCC_ASK_IGNORE) dcc_get_ignore_sender(rec);
  return answer == DCC_ASK_ACCEPT && dcc_get_is_valid(rec);
}

// Where a get starts: 1 with *position set, 0 when the get is refused.
int check_filename(dcc_get_rec* rec, unsigned long* position) {
  *position = 0;
  char line[TEXT_MAX];
  // Each round checks the name the user chose in the round before.
  for (int round = 0; round < 100; round++) {
    if (same_folder(rec->folder, program_folder) && dcc_file_refused_in_program_folder(rec->file)) {
      snprintf(line, sizeof line, text_of(STR_DCC_PROGRAM_FOLDER_REFUSED), rec->folder, rec->file);
      MessageBoxA(main_window, line, "Filename warning", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
      return 0;
    }
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s%s", rec->folder, rec->file);
    long long existing = file_size_of(path);
    if (existing < 0) {
      if (file_exists(path, FILE_FOLDER)) {
        rename_free(rec);
        continue;
      }
      return 1;
    }
    // An existing file is resumed only up to the offered size.
    int resumable = rec->size && existing <= static_cast<long long>(rec->size) && existing > 0;
    int choice;
    if (dcc_settings.exists_action == 2) choice = DCC_EXISTS_OVERWRITE;
    else if (dcc_settings.exists_action == 1 && resumable) choice = DCC_EXISTS_RESUME;
    else choice = dcc_get_exists_ask(rec, static_cast<unsigned long long>(existing), resumable);
    if (!dcc_get_is_valid(rec)) return 0;
    if (choice == DCC_EXISTS_RENAME) {
      if (!name_asked_again(rec)) return 0;
      continue;
    }
    if (file_in_use(path)) {
      snprintf(line, sizeof line, text_of(STR_DCC_FILE_IN_USE), rec->folder, rec->file);
      MessageBoxA(main_window, line, "Overwrite warning", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
      if (!dcc_get_is_valid(rec) || !name_asked_again(rec)) return 0;
      continue;
    }
    *position = choice == DCC_EXISTS_RESUME ? static_cast<unsigned long>(existing) : 0;
    return 1;
  }
  return 0;
}

// Opens the get's file for receiving: appended to at a resume position, else created new.
int open_target(dcc_get_rec* rec) {
  char path[MAX_PATH * 2];
  snprintf(path, sizeof path, "%s%s", rec->folder, rec->file);
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  if (rec->resume_at)
    rec->fd = _open(path, _O_WRONLY | _O_APPEND | _O_BINARY);
  else
    rec->fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  SetErrorMode(old);
  if (rec->fd >= 0 && rec->resume_at) {
    // Whatever the file holds past the resume position is not kept.
    _chsize(rec->fd, static_cast<long>(rec->resume_at));
    _lseek(rec->fd, 0, SEEK_END);
  }
  return rec->fd >= 0;
}

void start_receiving(dcc_get_rec* rec) {
  rec->state = DCC_GET_RECEIVING;
  rec->received = rec->start_pos = rec->resume_at;
  rec->started = rec->ended = rec->last_activity = time_now();
  rec->start_tick = GetTickCount();
  if (!rec->folder[0]) dcc_folder_for_file(rec->file, rec->folder, 0, nullptr);
  folder_create(rec->folder);
  close_file(rec);
  if (!open_target(rec)) {
    dcc_get_fail(rec, text_of(STR_DCC_UNABLE_OPEN));
    return;
  }
  status(rec, text_of(STR_DCC_CONNECTED));
  status(rec, text_of(STR_DCC_RECEIVING_FILE));
  int buffer = 512 * 1024;
  setsockopt(static_cast<SOCKET>(rec->socket), SOL_SOCKET, SO_RCVBUF,
             reinterpret_cast<const char*>(&buffer), sizeof buffer);
  dcc_socket_select(rec->socket, WM_DCC_GET_SOCKET, FD_READ | FD_WRITE | FD_CLOSE);
  refresh(rec);
  update_title(rec);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_GET_START,
                          rec->file, rec->nick, nullptr);
  if (!dcc_get_is_valid(rec)) return;
  // An offer of nothing but what is here already is complete at once.
  if (rec->size && rec->received >= rec->size) dcc_get_finish(rec, 0);
}

// Fails a get with the status text; report, when given, is its line in the Status window in
// place of "DCC Get of %s from %s: %s".
void get_fail_report(dcc_get_rec* rec, const char* text, const char* report);

void close_window_later(dcc_get_rec* rec) {
  if (rec->window && IsWindow(rec->window)) PostMessageA(rec->window, WM_CLOSE, 0, 0);
}

// 1 for a get offered through our DCC Server that has not been answered yet.
int server_offer_open(const dcc_get_rec* rec) {
  return !rec->via_ctcp && rec->socket != DCC_NO_SOCKET && rec->state != DCC_GET_RECEIVING;
}

// Frees a refused get; an offer that came through our DCC Server is answered "151" with the
// own nick first.
void refuse(dcc_get_rec* rec) {
  if (server_offer_open(rec)) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "151 %s\n", server_own_nick());
    send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
  }
  dcc_get_free(rec, 0);
}

// Makes the transfer window of a get accepted without one, and shows in it what the get
// has told so far. A get that ended while it had none, with finished windows to be closed,
// needs none: it goes as its window would have.
void window_make_late(dcc_get_rec* rec) {
  rec->window_pending = 0;
  if (rec->finished && dcc_settings.close_get) {
    dcc_get_free(rec, 0);
    return;
  }
  char title[TEXT_MAX];
  snprintf(title, sizeof title, "Get %s %s", rec->nick, rec->file);
  window_rec* existing = window_find_by_name(title);
  if (existing && existing->hwnd && !dcc_get_find_by_window(existing->hwnd) &&
      !dcc_send_find_by_window(existing->hwnd)) {
    rec->window = existing->hwnd;
  } else {
    rec->window = window_create(title, WINDOW_DCC, DCC_GET, 0);
    if (rec->window) dcc_window_sort();
  }
  if (!dcc_get_is_valid(rec)) return;
  if (!rec->window) {
    // No window: the transfer goes on; one that has ended has nothing left to show.
    if (rec->finished) dcc_get_free(rec, 0);
    return;
  }
  // The DCC Get dialog's choice for this get, else the policy's minimise flag.
  int minimise = rec->minimise_chosen ? rec->minimise_chosen == 2 : option_get(OPT_DCC_SEND_MINIMISE);
  if (minimise) ShowWindow(rec->window, SW_SHOWMINNOACTIVE);
  for (char* line = rec->status_backlog; *line;) {
    char* end = strchr(line, '\n');
    if (!end) break;
    *end = 0;
    dcc_window_status(rec->window, line);
    line = end + 1;
  }
  rec->status_backlog[0] = 0;
  rec->received_percent = ~0ul;
  update_title(rec);
  refresh(rec);
  if (rec->finished) dcc_window_buttons(rec->window);
}

}  // namespace

int dcc_get_check_filename(dcc_get_rec* rec, unsigned long* position) {
  return check_filename(rec, position);
}

// ---------------------------------------------------------------- records

dcc_get_rec* dcc_get_new() {
  dcc_get_rec* rec = static_cast<dcc_get_rec*>(calloc(1, sizeof(dcc_get_rec)));
  if (!rec) return nullptr;
  rec->fd = -1;
  rec->socket = DCC_NO_SOCKET;
  rec->started = rec->ended = rec->last_activity = time_now();
  dcc_get_rec** tail = &dcc_get_list;
  while (*tail) tail = &(*tail)->next;
  *tail = rec;
  return rec;
}

int dcc_get_is_valid(const dcc_get_rec* rec) {
  if (!rec) return 0;
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next)
    if (r == rec) return 1;
  return 0;
}

void dcc_get_free(dcc_get_rec* rec, int keep) {
  if (!dcc_get_is_valid(rec)) return;
  firewall_close_record(rec);
  close_file(rec);
  dcc_socket_close(&rec->socket);
  rec->state = 0;
  if (keep == 1) return;
  for (dcc_get_rec** p = &dcc_get_list; *p; p = &(*p)->next) {
    if (*p == rec) {
      *p = rec->next;
      break;
    }
  }
  if (dcc_get_current == rec) dcc_get_current = nullptr;
  free(rec);
}

dcc_get_rec* dcc_get_find_by_window(HWND window) {
  if (!window) return nullptr;
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next)
    if (r->window == window) return r;
  return nullptr;
}

dcc_get_rec* dcc_get_find_by_socket(UINT_PTR socket) {
  if (socket == DCC_NO_SOCKET) return nullptr;
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next)
    if (r->socket == socket) return r;
  return nullptr;
}

int dcc_get_in_progress() {
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next)
    if (r->state == DCC_GET_RESUMING || r->state == DCC_GET_RECEIVING) return 1;
  return 0;
}

void dcc_get_close_all() {
  while (dcc_get_list) dcc_get_free(dcc_get_list, 0);
}

int dcc_get_port_in_use(int port) {
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next)
    if (r->port == 0 && r->state >= DCC_GET_ACCEPTED && r->state <= DCC_GET_RECEIVING &&
        r->socket != DCC_NO_SOCKET) {
      sockaddr_in local = {};
      int length = sizeof local;
      if (!getsockname(static_cast<SOCKET>(r->socket), reinterpret_cast<sockaddr*>(&local), &length) &&
          ntohs(local.sin_port) == port)
        return 1;
    }
  return 0;
}

void dcc_get_set_filename(dcc_get_rec* rec, const char* path) {
  if (!dcc_get_is_valid(rec) || !path) return;
  char folder[MAX_PATH * 2], name[MAX_PATH * 2];
  file_dialog_split(path, folder, sizeof folder, name, sizeof name);
  if (!name[0]) return;
  if (!folder[0]) dcc_folder_for_file(rec->file, folder, 0, nullptr);
  str_copy(rec->folder, folder, sizeof rec->folder);
  str_copy(rec->file, name, sizeof rec->file);
  rec->folder_chosen = 1;
  if (rec->window) InvalidateRect(rec->window, nullptr, TRUE);
}

void dcc_ignore_mask(const char* nick, const char* host, char* out, size_t size) {
  snprintf(out, size, "%s!*@%s", nick, host && host[0] ? host : "*");
}

void dcc_get_ignore_sender(dcc_get_rec* rec) {
  char mask[TEXT_MAX];
  dcc_ignore_mask(rec->nick, rec->host, mask, sizeof mask);
  ignore_command(status_window, 0, mask, "dcc", 0);
  dcc_get_rec* r = dcc_get_list;
  while (r) {
    dcc_get_rec* next = r->next;
    if (r != rec && r->state == DCC_GET_OFFERED) {
      char address[TEXT_MAX];
      snprintf(address, sizeof address, "%s!*@%s", r->nick, r->host[0] ? r->host : "*");
      if (ignore_check(address, "dcc")) dcc_get_free(r, 0);
    }
    r = next;
  }
}

unsigned long dcc_get_writable(unsigned long received, unsigned long size, unsigned long got) {
  if (!size) return got;
  if (received >= size) return 0;
  return got < size - received ? got : size - received;
}

// ---------------------------------------------------------------- offers

int dcc_get_offer(const char* nick, const char* address, const char* file, unsigned long ip,
                  unsigned port, unsigned long size, long token) {
  char line[TEXT_MAX];
  int policy = option_get(OPT_DCC_SEND_REQUEST);
  char name[MAX_PATH];
  int clean = dcc_file_name_clean(file, name, sizeof name) && strlen(nick) < 100;
  // A file the user asked this nick for is taken whatever the policy.
  int requested = clean && dcc_get_requested(nick, name);
  if ((policy == 2 && !requested) || lock_disabled(LOCK_DCC_GET)) {
    snprintf(line, sizeof line, text_of(STR_DCC_IGNORED_SEND), nick);
    dcc_status_print(line);
    return 0;
  }
  if (!clean) {
    snprintf(line, sizeof line, text_of(STR_DCC_SEND_REJECTED_INVALID), nick);
    dcc_status_print(line);
    return 0;
  }
  // An automatic get never connects to a reserved port or a broadcast or empty address.
  if ((policy == 1 || requested) && port && !dcc_endpoint_allowed(ip, port)) {
    snprintf(line, sizeof line, text_of(STR_DCC_SEND_REJECTED), nick);
    dcc_status_print(line);
    return 0;
  }
  dcc_get_rec* rec = dcc_get_new();
  if (!rec) {
    script_error(status_window, nullptr, "DCC Get", SCRIPT_ERROR_ALLOCATION);
    return 0;
  }
  str_copy(rec->nick, nick, sizeof rec->nick);
  const char* at = address ? strchr(address, '@') : nullptr;
  str_copy(rec->host, at ? at + 1 : "", sizeof rec->host);
  rec->ip = ip;
  dcc_ip_text(ip, rec->address, sizeof rec->address);
  rec->port = static_cast<unsigned short>(port);
  rec->size = size;
  str_copy(rec->file, name, sizeof rec->file);
  rec->token = static_cast<unsigned long>(token);
  rec->via_ctcp = 1;
  rec->requested = requested;
  rec->state = DCC_GET_OFFERED;
  event_alarm(EVENT_SOUND_ID_SEND);
  if (!dcc_get_is_valid(rec)) return 0;
  pending_post();
  return 1;
}

void dcc_get_from_server(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec)) return;
  rec->via_ctcp = 0;
  rec->state = DCC_GET_OFFERED;
  rec->last_activity = time_now();
  event_alarm(EVENT_SOUND_ID_SEND);
  if (!dcc_get_is_valid(rec)) return;
  pending_post();
}

void dcc_get_process_pending() {
  pending_posted = 0;
  if (pending_depth++) return;
  int handled = 0;
  for (dcc_get_rec* rec = dcc_get_list; rec;) {
    if (rec->state != DCC_GET_OFFERED) {
      rec = rec->next;
      continue;
    }
    int policy = rec->requested ? 1 : option_get(OPT_DCC_SEND_REQUEST);
    if (policy == 2) {
      dcc_get_rec* next = rec->next;
      refuse(rec);
      rec = next;
      continue;
    }
    rec->state = DCC_GET_ACCEPTED;   // taken by this walk
    int answer = DCC_ASK_ACCEPT;
    if (warn_dcc) {
      int go_on = dcc_warn_dialog(main_window);
      if (!dcc_get_is_valid(rec)) break;   // closed while the warning was open
      if (!go_on) answer = DCC_ASK_CANCEL;
    }
    if (answer == DCC_ASK_ACCEPT && policy != 1) {
      rec->state = DCC_GET_OFFERED;
      agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_GET_OFFER,
                              rec->nick, rec->file, nullptr);
      if (!dcc_get_is_valid(rec)) break;
      answer = dcc_get_ask(rec);
      if (!dcc_get_is_valid(rec)) break;   // closed while the dialog was open
      rec->state = DCC_GET_ACCEPTED;
    }
    if (answer == DCC_ASK_ACCEPT) {
      dcc_get_accept(rec);
    } else if (answer == DCC_ASK_IGNORE) {
      dcc_get_ignore_sender(rec);
      if (dcc_get_is_valid(rec)) refuse(rec);
    } else {
      refuse(rec);
    }
    handled = 1;
    break;
  }
  // Once every offer is answered, the windows of the gets that have none yet, one a message.
  if (!handled) {
    for (dcc_get_rec* rec = dcc_get_list; rec; rec = rec->next) {
      if (rec->window_pending) {
        window_make_late(rec);
        break;
      }
    }
  }
  pending_depth = 0;
  // One offer, or one window, per message: the sockets of the gets already taken are served
  // between two, so that none of them waits for every other to be set up first. The next
  // comes with the next message (one that came while a dialog was open was dropped by the
  // re-entry guard).
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next) {
    if (r->state == DCC_GET_OFFERED || r->window_pending) {
      pending_post();
      break;
    }
  }
}

namespace {
void host_answer(const dns_request_rec* record) {
  dcc_get_host_found(record->name, record->result);
}
}  // namespace

void dcc_get_host_found(const char* address, const char* host) {
  if (!address || !*address || !host || !*host) return;
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next)
    if (!strcmp(r->address, address)) str_copy(r->host, host, sizeof r->host);
}

void dcc_get_lookup_host(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec) || !rec->address[0]) return;
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next) {
    if (r == rec || strcmp(r->address, rec->address)) continue;
    if (r->host[0] && strcmp(r->host, r->address)) {
      str_copy(rec->host, r->host, sizeof rec->host);
      return;
    }
  }
  dns_handler_set(DNS_KIND_DCC_GET, host_answer);
  dns_request(0, rec->nick, rec->address, 0, DNS_KIND_DCC_GET);
}

void dcc_get_keep_action(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec) || rec->action_kept) return;
  dcc_folder_for_file(rec->file, rec->action, DCC_FOLDER_ACTION, nullptr);
  rec->action_kept = 1;
}

void dcc_get_accept(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec)) return;
  dcc_get_keep_action(rec);
  int option = 0;
  // A folder chosen in the DCC Get dialog stands; otherwise the folder rules choose.
  if (!rec->folder_chosen) dcc_folder_for_file(rec->file, rec->folder, 0, &option);
  if (option == 1) {
    rec->nick_folder = 1;
    char nick_folder[100];
    dcc_nick_folder_clean(rec->nick, nick_folder, sizeof nick_folder);
    size_t length = strlen(rec->folder);
    snprintf(rec->folder + length, sizeof rec->folder - length, "%s\\", nick_folder);
  }
  folder_create(rec->folder);
  unsigned long position = 0;
  if (!check_filename(rec, &position)) {
    if (dcc_get_is_valid(rec)) refuse(rec);
    return;
  }
  rec->state = DCC_GET_ACCEPTED;
  rec->last_activity = time_now();
  // The transfer window comes with a later message: making one is slow, and a burst of
  // offers would otherwise keep every get waiting for all the windows before its own data.
  if (!rec->window) {
    rec->window_pending = 1;
    rec->status_backlog[0] = 0;
    pending_post();
  } else {
    int minimise = rec->minimise_chosen ? rec->minimise_chosen == 2 : option_get(OPT_DCC_SEND_MINIMISE);
    if (minimise) ShowWindow(rec->window, SW_SHOWMINNOACTIVE);
    refresh(rec);
  }
  if (server_offer_open(rec)) {
    // Through our DCC Server: the answer names the position and the data follow.
    if (dcc_server_options.lookup) dcc_get_lookup_host(rec);
    rec->resume_at = position;
    status(rec, text_of(position ? STR_DCC_REQUESTING_RESUME : STR_DCC_ACCEPTING_SEND));
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "121 %s %lu\n", server_own_nick(), position);
    send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
    start_receiving(rec);
    return;
  }
  if (position > 0) {
    rec->state = DCC_GET_RESUMING;
    rec->resume_at = position;
    status(rec, text_of(STR_DCC_REQUESTING_RESUME));
    char line[TEXT_MAX];
    if (rec->port)
      snprintf(line, sizeof line, "PRIVMSG %s :\x01" "DCC RESUME file.ext %u %lu\x01\n", rec->nick,
               rec->port, position);
    else
      snprintf(line, sizeof line, "PRIVMSG %s :\x01" "DCC RESUME file.ext %u %lu %lu\x01\n",
               rec->nick, rec->port, position, rec->token);
    server_send_line(line, 0);
    return;
  }
  status(rec, text_of(STR_DCC_ACCEPTING_SEND));
  dcc_get_connect(rec);
}

int dcc_get_accept(const char* nick, const char*, unsigned port, unsigned long position,
                   long token) {
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next) {
    if (r->state != DCC_GET_RESUMING || _stricmp(r->nick, nick) || r->port != port) continue;
    if (token && r->token != static_cast<unsigned long>(token)) continue;
    if (position != r->resume_at) {
      dcc_get_fail(r, text_of(STR_DCC_RESUME_POSITION_WRONG));
      return 0;
    }
    dcc_get_connect(r);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- the connection

namespace {
void get_through_firewall(dcc_get_rec* rec);
}  // namespace

void dcc_get_connect(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec)) return;
  rec->state = DCC_GET_ACCEPTED;
  rec->last_activity = time_now();
  if (firewall_for_dcc()) {
    get_through_firewall(rec);
    return;
  }
  if (!rec->port) {
    // A passive offer: this side listens and offers its own address back.
    unsigned short port = 0;
    // A port offered to a peer is one of the DCC port range, never another.
    UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, &port, PORT_KIND_LISTEN,
                                  PORT_MODE_STRICT);
    if (s == static_cast<UINT_PTR>(INVALID_SOCKET)) {
      dcc_get_fail(rec, text_of(STR_DCC_SOCKET_FAILED));
      return;
    }
    if (!local_address_number) {
      closesocket(static_cast<SOCKET>(s));
      dcc_get_fail(rec, text_of(STR_DCC_SOCKET_FAILED));
      return;
    }
    rec->socket = s;
    dcc_socket_select(s, WM_DCC_GET_ACCEPT, FD_ACCEPT);
    dcc_send_offer_ctcp(rec->nick, rec->file, local_address_number, port, rec->size, rec->token);
    return;
  }
  if (!rec->ip || rec->ip == 0xFFFFFFFFul) {
    dcc_get_fail(rec, text_of(STR_DCC_INVALID_IP));
    return;
  }
  UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, nullptr, PORT_KIND_CONNECT,
                                PORT_MODE_RANGE);
  if (s == static_cast<UINT_PTR>(INVALID_SOCKET)) {
    dcc_get_fail(rec, text_of(STR_DCC_SOCKET_FAILED));
    return;
  }
  rec->socket = s;
  BOOL keep = TRUE;
  setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keep),
             sizeof keep);
  int buffer = 512 * 1024;
  setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer),
             sizeof buffer);
  dcc_socket_select(s, WM_DCC_GET_CONNECT, FD_CONNECT);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(rec->port);
  to.sin_addr.s_addr = htonl(rec->ip);
  if (connect(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    dcc_get_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
}

void dcc_get_on_accept(dcc_get_rec* rec, LPARAM lParam) {
  if (!dcc_get_is_valid(rec) || rec->state != DCC_GET_ACCEPTED) return;
  if (WSAGETSELECTERROR(lParam)) {
    dcc_get_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
    return;
  }
  sockaddr_in from = {};
  int length = sizeof from;
  SOCKET data = accept(static_cast<SOCKET>(rec->socket), reinterpret_cast<sockaddr*>(&from), &length);
  if (data == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return;
    dcc_get_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
    return;
  }
  dcc_socket_close(&rec->socket);
  rec->socket = data;
  dcc_ip_text(ntohl(from.sin_addr.s_addr), rec->address, sizeof rec->address);
  BOOL keep = TRUE;
  setsockopt(data, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keep), sizeof keep);
  start_receiving(rec);
}

void dcc_get_on_connect(dcc_get_rec* rec, LPARAM lParam) {
  if (!dcc_get_is_valid(rec) || rec->state != DCC_GET_ACCEPTED) return;
  if (WSAGETSELECTERROR(lParam)) {
    dcc_get_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
    return;
  }
  if (rec->server_stage == 131) {
    dcc_get_on_server_reply(rec, lParam);
    return;
  }
  if (WSAGETSELECTEVENT(lParam) != FD_CONNECT) return;
  start_receiving(rec);
}

// ---------------------------------------------------------------- data

void dcc_get_on_write(dcc_get_rec* rec, LPARAM) {
  if (!dcc_get_is_valid(rec) || !rec->ack_pending || rec->socket == DCC_NO_SOCKET) return;
  unsigned long value = rec->ack_pending;
  int out = send(static_cast<SOCKET>(rec->socket), reinterpret_cast<const char*>(&value), 4, 0);
  if (out == 4) {
    rec->ack_pending = 0;
    return;
  }
  if (out == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
  // A part of the total went out: the peer's reader waits for the rest, which a 4-byte
  // total never leaves behind on a connection that accepted the first byte.
  if (out > 0) {
    send(static_cast<SOCKET>(rec->socket), reinterpret_cast<const char*>(&value) + out, 4 - out, 0);
    rec->ack_pending = 0;
    return;
  }
  dcc_get_fail(rec, text_of(STR_DCC_TRANSFER_INCOMPLETE));
}

void dcc_get_on_read(dcc_get_rec* rec, LPARAM) {
  if (!dcc_get_is_valid(rec) || rec->state != DCC_GET_RECEIVING) return;
  // A sender faster than the disk and this loop would keep it running for the whole file:
  // after a bounded number of reads the window messages come first, and Winsock posts FD_READ
  // again for what is still waiting.
  for (int reads = 0; reads < DCC_GET_READS_PER_NOTICE; reads++) {
    rec->last_activity = time_now();
    int got = recv(static_cast<SOCKET>(rec->socket), receive_buffer, sizeof receive_buffer, 0);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) break;
      dcc_get_fail(rec, text_of(STR_DCC_TRANSFER_INCOMPLETE));
      return;
    }
    if (got == 0) {
      dcc_get_finish(rec, 0);
      return;
    }
    unsigned long keep = dcc_get_writable(rec->received, rec->size, static_cast<unsigned long>(got));
    if (keep && _write(rec->fd, receive_buffer, static_cast<unsigned>(keep)) != static_cast<int>(keep)) {
      dcc_get_fail(rec, text_of(STR_DCC_ERROR_WRITING));
      return;
    }
    rec->received += keep;
    rec->ack_pending = htonl(rec->received);
    dcc_get_on_write(rec, 0);
    if (!dcc_get_is_valid(rec) || rec->state != DCC_GET_RECEIVING) return;
    if (rec->size && rec->received >= rec->size) {
      rec->received = rec->size;
      dcc_get_finish(rec, 0);
      return;
    }
    // A read that did not fill the buffer took all that waited.
    if (got < static_cast<int>(sizeof receive_buffer)) break;
  }
  update_title(rec);
}

// ---------------------------------------------------------------- the end

void dcc_get_finish(dcc_get_rec* rec, LPARAM) {
  if (!dcc_get_is_valid(rec) || rec->finished) return;
  int started_data = rec->state == DCC_GET_RECEIVING;
  if (started_data && rec->socket != DCC_NO_SOCKET && rec->ack_pending) dcc_get_on_write(rec, 0);
  rec->finished = 1;
  rec->ended = time_now();
  close_file(rec);
  dcc_socket_close(&rec->socket);
  if (started_data && !rec->cancelled && (!rec->size || rec->received >= rec->size)) {
    rec->state = DCC_GET_DONE;
    rec->complete = 1;
  }
  update_title(rec);
  refresh(rec);
  if (!rec->complete) {
    char report[TEXT_MAX];
    snprintf(report, sizeof report,
             text_of(started_data ? STR_DCC_GET_INCOMPLETE : STR_DCC_GET_INCOMPLETE_UNABLE),
             rec->file, rec->nick);
    rec->finished = 0;
    get_fail_report(rec, text_of(started_data ? STR_DCC_TRANSFER_INCOMPLETE : STR_DCC_CONNECTION_FAILED),
                    report);
    if (dcc_get_is_valid(rec)) rec->finished = 1;
    return;
  }
  time_t seconds = rec->ended - rec->started;
  unsigned long moved = rec->received >= rec->resume_at ? rec->received - rec->resume_at : rec->received;
  rec->cps = moved / static_cast<unsigned long>(seconds < 1 ? 1 : seconds);
  raise_event(rec, "FILERCVD", EVENT_CODE_FILERCVD);
  if (!dcc_get_is_valid(rec)) return;
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_GET_DONE,
                          rec->file, rec->nick, nullptr);
  char path[MAX_PATH * 2];
  snprintf(path, sizeof path, "%s%s", rec->folder, rec->file);
  dcc_get_keep_action(rec);
  char action[sizeof rec->action];
  str_copy(action, rec->action, sizeof action);
  if (action[0] == '/') {
    command_run_line(status_window, action, path, 1, nullptr, nullptr);
    if (!dcc_get_is_valid(rec)) return;
  } else if (action[0]) {
    char quoted[MAX_PATH * 2 + 2];
    snprintf(quoted, sizeof quoted, "\"%s\"", path);
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    HINSTANCE result = ShellExecuteA(main_window, nullptr, action, quoted, program_folder, SW_SHOWNORMAL);
    SetErrorMode(old);
    if (reinterpret_cast<INT_PTR>(result) < 32) {
      char line[TEXT_MAX];
      snprintf(line, sizeof line, text_of(STR_DCC_UNABLE_TO_RUN), action);
      dcc_status_print(line);
    }
  }
  if (dcc_settings.close_get) {
    if (dcc_settings.beep_get) sound_beep(0);
    char cps[40];
    snprintf(cps, sizeof cps, "%lucps", rec->cps);
    char line[TEXT_MAX];
    snprintf(line, sizeof line, text_of(STR_DCC_GET_COMPLETE), rec->file, rec->nick,
             duration_text(static_cast<long double>(seconds)), cps);
    dcc_status_print(line, 1);
    close_window_later(rec);
  } else {
    status(rec, text_of(STR_DCC_TRANSFER_COMPLETE));
  }
  if (rec->window) dcc_window_buttons(rec->window);
}

void dcc_get_cancel(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec) || rec->finished) return;
  // Only the sender's close tells that a get of unknown size is whole.
  rec->cancelled = 1;
  dcc_get_finish(rec, 0);
}

void dcc_get_fail(dcc_get_rec* rec, const char* text) { get_fail_report(rec, text, nullptr); }

namespace {

void get_fail_report(dcc_get_rec* rec, const char* text, const char* report) {
  if (!dcc_get_is_valid(rec)) return;
  firewall_close_record(rec);
  close_file(rec);
  dcc_socket_close(&rec->socket);
  if (rec->state >= DCC_GET_ACCEPTED && rec->state <= DCC_GET_RECEIVING) rec->state = 0;
  rec->finished = 1;
  rec->ended = time_now();
  if (rec->ended <= rec->started) rec->ended = rec->started + 1;
  if (!rec->complete && !rec->fail_reported) {
    rec->fail_reported = 1;
    event_alarm(EVENT_SOUND_ID_DCCFAIL);
    raise_event(rec, "GETFAIL", EVENT_CODE_GETFAIL);
    if (!dcc_get_is_valid(rec)) return;
    agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_GET_FAILED,
                            rec->file, rec->nick, nullptr);
  }
  // A get that will have no window (a file asked of a DCC Server that never came) reports in
  // the Status window and goes; one whose window is still to be made keeps its line for it.
  int windowless = !rec->window && !rec->window_pending;
  if (dcc_settings.close_get || windowless) {
    char line[TEXT_MAX];
    if (report)
      str_copy(line, report, sizeof line);
    else
      snprintf(line, sizeof line, text_of(STR_DCC_GET_FAILED_FROM), rec->file, rec->nick, text);
    dcc_status_print(line, 1);
    if (windowless) {
      dcc_get_free(rec, 0);
      return;
    }
    close_window_later(rec);
  } else {
    status(rec, text);
  }
  update_title(rec);   // no longer running: no percentage
  if (rec->window) dcc_window_buttons(rec->window);
  refresh(rec);
}

}  // namespace

void dcc_get_timeout_tick() {
  time_t now = time_now();
  for (dcc_get_rec* r = dcc_get_list; r; r = r->next) {
    if (r->state < DCC_GET_ACCEPTED || r->state > DCC_GET_RECEIVING) continue;
    if (now - r->last_activity <= dcc_settings.transfer_timeout) {
      if (r->state == DCC_GET_RECEIVING) {
        r->ended = now;
        refresh(r);
      }
      continue;
    }
    r->state = DCC_GET_TIMED_OUT;
    firewall_close_record(r);
    close_file(r);
    dcc_socket_close(&r->socket);
    r->finished = 1;
    r->ended = now;
    r->fail_reported = 1;
    event_alarm(EVENT_SOUND_ID_DCCFAIL);
    raise_event(r, "GETFAIL", EVENT_CODE_GETFAIL);
    if (!dcc_get_is_valid(r)) return;
    agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_GET_FAILED,
                            r->file, r->nick, nullptr);
    char line[TEXT_MAX];
    snprintf(line, sizeof line, text_of(STR_DCC_GET_TIMED_OUT), r->file, r->nick);
    dcc_status_print(line, 1);
    close_window_later(r);
  }
}

// ---------------------------------------------------------------- through the proxy

namespace {

// A passive offer: the proxy listens for the sender (BIND). An active one: the proxy connects
// to the sender (CONNECT).
void get_through_firewall(dcc_get_rec* rec) {
  if (rec->port && (!rec->ip || rec->ip == 0xFFFFFFFFul)) {
    dcc_get_fail(rec, text_of(STR_DCC_INVALID_IP));
    return;
  }
  status(rec, text_of(STR_DCC_CONTACTING_FIREWALL));
  firewall_dcc_start(rec->port ? FIREWALL_CONNECT : FIREWALL_BIND, rec->address, rec->port,
                     FIREWALL_OWNER_GET, rec);
}

}  // namespace

void dcc_get_on_firewall(dcc_get_rec* rec, const firewall_dcc_report& report) {
  if (!dcc_get_is_valid(rec) || rec->state != DCC_GET_ACCEPTED || rec->socket != DCC_NO_SOCKET) {
    if (report.what == FIREWALL_DCC_READY) closesocket(static_cast<SOCKET>(report.socket));
    return;
  }
  rec->last_activity = time_now();
  if (report.what == FIREWALL_DCC_BOUND) {
    // The answer to a passive offer names where the proxy listens.
    dcc_send_offer_ctcp(rec->nick, rec->file, report.ip, report.port, rec->size, rec->token);
    return;
  }
  if (report.what == FIREWALL_DCC_READY) {
    rec->socket = report.socket;
    BOOL keep = TRUE;
    setsockopt(static_cast<SOCKET>(rec->socket), SOL_SOCKET, SO_KEEPALIVE,
               reinterpret_cast<const char*>(&keep), sizeof keep);
    start_receiving(rec);
    return;
  }
  dcc_get_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
}

// ---- socket notifications of the frame

void dcc_get_socket_message(UINT message, WPARAM wParam, LPARAM lParam) {
  dcc_get_rec* rec = dcc_get_find_by_socket(static_cast<SOCKET>(wParam));
  if (!rec) return;
  // The sockets layer hands a closed socket's number to the next socket made, and what was
  // posted for the closed one still comes: a notification of a stage the get is not in
  // belongs to a socket that is gone, and would end a get that has just begun.
  const int stage = message == WM_DCC_GET_SOCKET ? DCC_GET_RECEIVING : DCC_GET_ACCEPTED;
  if (rec->state != stage) return;
  int event = WSAGETSELECTEVENT(lParam);
  switch (message) {
    case WM_DCC_GET_CONNECT:
      if (event == FD_CONNECT || event == FD_READ)
        dcc_get_on_connect(rec, lParam);
      else
        dcc_get_finish(rec, lParam);
      break;
    case WM_DCC_GET_ACCEPT:
      if (event == FD_ACCEPT)
        dcc_get_on_accept(rec, lParam);
      else
        dcc_get_finish(rec, lParam);
      break;
    case WM_DCC_GET_SOCKET:
      if (event == FD_READ)
        dcc_get_on_read(rec, lParam);
      else if (event == FD_WRITE)
        dcc_get_on_write(rec, lParam);
      else
        dcc_get_finish(rec, lParam);
      break;
  }
}

// ---------------------------------------------------------------- asking for a file

namespace {

// Files asked of a peer's file server in its session: taken when the peer offers them, until
// the transfer time-out has passed.
struct get_request_rec {
  std::string nick;
  std::string file;
  time_t asked;
};
std::vector<get_request_rec> get_requests;

// The file name as an offer carries it: blanks may have become "_".
int request_name_matches(const std::string& asked, const char* offered) {
  if (!_stricmp(asked.c_str(), offered)) return 1;
  std::string filled = asked;
  for (char& c : filled)
    if (c == ' ') c = '_';
  return !_stricmp(filled.c_str(), offered);
}

// Splits "host[:port]": the port given, else the DCC Server port option. 0 when the host is
// not a dotted address or the port is not one.
int server_address_parse(const char* text, char* host, size_t size, unsigned short* port) {
  str_copy(host, text, size);
  char* colon = strchr(host, ':');
  long value = dcc_server_options.port > 0 ? dcc_server_options.port : 59;
  if (colon) {
    *colon = 0;
    char* end = nullptr;
    value = strtol(colon + 1, &end, 10);
    if (!colon[1] || (end && *end)) return 0;
  }
  if (value <= 0 || value > 65535) return 0;
  *port = static_cast<unsigned short>(value);
  unsigned long ip = dcc_ip_number(host);
  return ip != 0 && ip != 0xFFFFFFFFul;
}

// The reply of the DCC Server so far is one whole line: 1 with it in `line`.
int server_reply_line(dcc_get_rec* rec, char* line, size_t size) {
  char* end = static_cast<char*>(memchr(rec->server_reply, '\n', rec->server_reply_length));
  if (!end && rec->server_reply_length < static_cast<int>(sizeof rec->server_reply) - 1) return 0;
  size_t length = end ? static_cast<size_t>(end - rec->server_reply)
                      : static_cast<size_t>(rec->server_reply_length);
  if (length >= size) length = size - 1;
  memcpy(line, rec->server_reply, length);
  line[length] = 0;
  line[strcspn(line, "\r")] = 0;
  return 1;
}

// "131 nick size": the file is there. The target is checked as for any get, the window opens
// and "132" with the position starts the data on this connection.
void server_file_available(dcc_get_rec* rec, const char* nick, unsigned long size) {
  if (dcc_server_nick_valid(nick)) str_copy(rec->nick, nick, sizeof rec->nick);
  rec->size = size;
  dcc_folder_for_file(rec->file, rec->folder, 0, nullptr);
  folder_create(rec->folder);
  unsigned long position = 0;
  if (!check_filename(rec, &position)) {
    if (dcc_get_is_valid(rec)) dcc_get_free(rec, 0);
    return;
  }
  if (!dcc_get_is_valid(rec)) return;
  char title[TEXT_MAX];
  snprintf(title, sizeof title, "Get %s %s", rec->nick, rec->file);
  rec->window = window_create(title, WINDOW_DCC, DCC_GET, 0);
  if (!rec->window) {
    dcc_get_free(rec, 0);
    return;
  }
  dcc_window_sort();
  if (option_get(OPT_DCC_SEND_MINIMISE)) ShowWindow(rec->window, SW_SHOWMINNOACTIVE);
  rec->resume_at = position;
  rec->server_stage = 0;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "132 %s %lu\n", server_own_nick(), position);
  send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
  start_receiving(rec);
}

}  // namespace

const char* dcc_get_request_name(const char* path) {
  const char* name = path ? path : "";
  for (const char* p = name; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

int dcc_get_requested(const char* nick, const char* file) {
  time_t now = time_now();
  for (size_t i = 0; i < get_requests.size();) {
    const get_request_rec& r = get_requests[i];
    if (now - r.asked > dcc_settings.transfer_timeout) {
      get_requests.erase(get_requests.begin() + static_cast<long>(i));
      continue;
    }
    if (!_stricmp(r.nick.c_str(), nick) && request_name_matches(r.file, file)) {
      get_requests.erase(get_requests.begin() + static_cast<long>(i));
      return 1;
    }
    i++;
  }
  return 0;
}

int dcc_get_request(const char* nick, const char* address, const char* file) {
  const char* name = dcc_get_request_name(file);
  if (!name[0]) return 0;
  if (!address || !address[0]) {
    if (!nick || !nick[0]) return 0;
    // Asked of the nick's file server: its offer is taken when it comes.
    for (const get_request_rec& r : get_requests)
      if (!_stricmp(r.nick.c_str(), nick) && !_stricmp(r.file.c_str(), name)) return 1;
    get_requests.push_back({nick, name, time_now()});
    return 1;
  }
  char line[TEXT_MAX];
  char host[100];
  unsigned short port = 0;
  if (!server_address_parse(address, host, sizeof host, &port)) {
    snprintf(line, sizeof line, text_of(STR_DCC_GET_FAILED_FROM), name, address,
             text_of(STR_DCC_INVALID_IP));
    dcc_status_print(line);
    return 0;
  }
  char clean[MAX_PATH];
  if (lock_disabled(LOCK_DCC_GET) || !dcc_file_name_clean(name, clean, sizeof clean) ||
      strlen(file) >= sizeof(dcc_get_rec::request_path))
    return 0;
  dcc_get_rec* rec = dcc_get_new();
  if (!rec) {
    script_error(status_window, nullptr, "DCC Get", SCRIPT_ERROR_ALLOCATION);
    return 0;
  }
  str_copy(rec->nick, nick && nick[0] ? nick : host, sizeof rec->nick);
  str_copy(rec->address, host, sizeof rec->address);
  rec->ip = dcc_ip_number(host);
  rec->port = port;
  str_copy(rec->file, clean, sizeof rec->file);
  str_copy(rec->request_path, file, sizeof rec->request_path);
  rec->via_ctcp = 0;
  rec->requested = 1;
  rec->server_stage = 131;
  rec->state = DCC_GET_ACCEPTED;
  dcc_get_connect(rec);
  return 1;
}

void dcc_get_on_server_reply(dcc_get_rec* rec, LPARAM lParam) {
  if (!dcc_get_is_valid(rec) || rec->server_stage != 131) return;
  rec->last_activity = time_now();
  int event = WSAGETSELECTEVENT(lParam);
  if (event == FD_CONNECT) {
    // "130 nick folder\file": the folder part of the path asked, a backslash and the name.
    const char* name = dcc_get_request_name(rec->request_path);
    std::string folder(rec->request_path, static_cast<size_t>(name - rec->request_path));
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "130 %s %s\\%s\n", server_own_nick(), folder.c_str(), name);
    send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
    dcc_socket_select(rec->socket, WM_DCC_GET_CONNECT, FD_READ | FD_CLOSE);
    return;
  }
  if (event != FD_READ) return;
  int room = static_cast<int>(sizeof rec->server_reply) - 1 - rec->server_reply_length;
  int got = room > 0 ? recv(static_cast<SOCKET>(rec->socket), rec->server_reply + rec->server_reply_length, room, 0) : 0;
  if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
  if (got <= 0) {
    dcc_get_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
    return;
  }
  rec->server_reply_length += got;
  char reply[sizeof rec->server_reply];
  if (!server_reply_line(rec, reply, sizeof reply)) return;
  dcc_socket_select(rec->socket, WM_DCC_GET_CONNECT, 0);
  char* words[3] = {};
  int count = 0;
  for (char* p = strtok(reply, " "); p && count < 3; p = strtok(nullptr, " ")) words[count++] = p;
  int code = count ? atoi(words[0]) : 0;
  if (code == 131 && count == 3) {
    char* end = nullptr;
    unsigned long long size = strtoull(words[2], &end, 10);
    if (end && !*end && size <= 0xFFFFFFFFull) {
      server_file_available(rec, words[1], static_cast<unsigned long>(size));
      return;
    }
  }
  dcc_get_fail(rec, text_of(code == 151 ? STR_DCC_CONNECTION_REJECTED : STR_DCC_SERVICE_UNAVAILABLE));
}
