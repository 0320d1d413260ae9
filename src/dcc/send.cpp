/*
 * Runs outgoing DCC file sends. Each send is a heap record on the singly linked dcc_send_list. It
 * starts either by offering the file to a nick over the IRC server, so that the peer connects to a
 * listening port, or by connecting to a peer's DCC Server and exchanging its numbered reply lines.
 * A 1 ms kick timer starts pending records one per tick; socket notifications routed by
 * dcc_send_socket_message drive the accept, connect, write and acknowledgement handlers; a 50 ms
 * pace timer resumes sends held back by rate limits or yielding. Because script events raised here
 * can close sends, the socket handlers recheck that their record is still listed. A send ends
 * through dcc_send_finish, dcc_send_fail or the timeout tick, and dcc_send_close unlinks and frees
 * it.
 */
#include "dcc/send.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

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
#include "dcc/chat.h"
#include "dcc/dcc_server.h"
#include "dcc/dcc_strings.h"
#include "ui/file_dialog.h"
#include "dcc/transfer_window.h"
#include "irc/dns.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/command.h"
#include "ui/event_sounds.h"
#include "ui/lock.h"
#include "ui/switchbar.h"
#include "ui/window.h"

// Every send record, in creation order: dcc_send_new appends at the tail and dcc_send_close
// unlinks. Validity checks walk this list, so a pointer not on it is treated as freed.
dcc_send_rec* dcc_send_list;
// The send a script event is running for. raise_event sets it around the event and afterwards
// restores the previous one only if that record is still listed; dcc_send_close clears it when it
// frees that record.
dcc_send_rec* dcc_send_current;

namespace {

// Nonzero while the 1 ms timer runs; dcc_send_kick kills it once no record has start_pending, and
// dcc_send_close_all kills it too.
UINT_PTR kick_timer;
// Nonzero while the 50 ms timer runs; dcc_send_pace_timer kills it once no record has wait_flag
// set.
UINT_PTR pace_timer;
// Holds one block read from the file for a plain or rate-limited write. Its 8192 bytes match the
// upper bound start_data puts on packet_size, so such a block always fits.
char block_buffer[8192];
// Set on the first missing-local-address message and never cleared here, so that message is
// printed only once.
int local_host_reported;

const char* text_of(int id) { return string_table_get(id); }

void status(dcc_send_rec* rec, int id) {
  if (rec->window) dcc_window_status(rec->window, text_of(id));
}

void refresh(dcc_send_rec* rec) {
  if (rec->window) dcc_window_refresh(rec->window);
}

// Resets fd to -1, so a second call does nothing and the fd >= 0 tests elsewhere see the file as
// closed.
void close_file(dcc_send_rec* rec) {
  if (rec->fd >= 0) _close(rec->fd);
  rec->fd = -1;
}

// Joins folder and file with no separator added and opens the result read-only in binary mode.
// SEM_FAILCRITICALERRORS keeps Windows from showing a critical-error box while opening, and the
// previous error mode is restored right after.
int open_file(dcc_send_rec* rec) {
  char path[MAX_PATH * 2];
  snprintf(path, sizeof path, "%s%s", rec->folder, rec->file);
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  rec->fd = _open(path, _O_RDONLY | _O_BINARY);
  SetErrorMode(old);
  return rec->fd >= 0;
}

void start_kick_timer() {
  if (!kick_timer) kick_timer = SetTimer(main_window, TIMER_DCC_KICK, 1, nullptr);
}

// Returns 0 when SetTimer fails; dcc_send_write then writes a 512-byte block at once instead of
// waiting for a tick that would not come.
int start_pace_timer() {
  if (!pace_timer) pace_timer = SetTimer(main_window, TIMER_DCC_PACE, 50, nullptr);
  return pace_timer != 0;
}

// Sends go through the proxy only when the firewall is enabled and its settings include DCC.
int firewall_for_dcc() { return firewall_enabled && firewall_settings.dccs; }

// The window title shows the percentage acknowledged while running.
void update_title(dcc_send_rec* rec) {
  if (!rec->window) return;
  // The product is widened to 64 bits first, because acked can reach 0xFFFFFFFF and acked*100
  // would overflow a 32-bit unsigned long. For example, 3,000,000,000 acknowledged of
  // 4,000,000,000 gives 75. A zero-size file shows 0.
  unsigned long percent =
      rec->size ? static_cast<unsigned long>(static_cast<unsigned long long>(rec->acked) * 100 / rec->size)
                : 0;
  // The title is rewritten only when the whole percentage changes. A finished send always
  // repaints, so its final state shows.
  if (percent == rec->acked_percent && !rec->finished) return;
  rec->acked_percent = percent;
  dcc_window_title(rec->window);
  // Its switchbar button shows the same percentage.
  window_rec* shown = window_find_by_hwnd(rec->window);
  if (shown && shown->switchbar_button) switchbar_refresh(rec->window);
}

// Runs a script event with dcc_send_current and event_window set to this send, then restores both.
// Does nothing when remote scripts are off. The script may close sends, so callers recheck the
// record afterwards.
void raise_event(dcc_send_rec* rec, const char* name, int code) {
  if (!remote_enabled()) return;
  dcc_send_rec* saved = dcc_send_current;
  HWND saved_window = event_window;
  dcc_send_current = rec;
  event_window = rec->window;
  event_trigger(nullptr, name, code, 0);
  event_window = saved_window;
  dcc_send_current = dcc_send_is_valid(saved) ? saved : nullptr;
}

void send_listen(dcc_send_rec* rec);
void send_connect(dcc_send_rec* rec);

// Starts the data of a connected send: the resume position, the first block.
void start_data(dcc_send_rec* rec) {
  // Every counter of an earlier attempt is reset, so a resend, or a DCC Server send starting late,
  // begins from zero.
  rec->acked = rec->sent = 0;
  rec->sent_percent = rec->acked_percent = 0;
  rec->wait_flag = 0;
  rec->ack = {};
  rec->started = rec->ended = time_now();
  rec->start_tick = GetTickCount();
  rec->period_bytes = 0;
  rec->period_tick = 0;
  // Clamps the packet size to 512..8192, the upper bound being block_buffer's size. For example, a
  // setting of 100 gives 512 and 65536 gives 8192.
  unsigned long packet = static_cast<unsigned long>(dcc_settings.packet_size);
  if (packet < 512) packet = 512;
  if (packet > 8192) packet = 8192;
  rec->packet_size = packet;
  status(rec, STR_DCC_CONNECTED);
  // Any handle left from sizing the file is closed, and the file is reopened so the read position
  // starts at 0 before the seek.
  close_file(rec);
  if (!open_file(rec)) {
    dcc_send_fail(rec, text_of(STR_DCC_UNABLE_OPEN));
    return;
  }
  // A resume position from a RESUME request or a DCC Server reply is capped at the size. A
  // position equal to the size leaves nothing to send. sent and acked then already equal the size,
  // so dcc_send_finish counts the send as complete.
  if (rec->resume_at) {
    if (rec->resume_at > rec->size) rec->resume_at = rec->size;
    _lseeki64(rec->fd, rec->resume_at, SEEK_SET);   // past 2 GB a long would turn negative
    rec->sent = rec->start_pos = rec->acked = rec->resume_at;
    status(rec, STR_DCC_RESUMING);
    if (rec->resume_at >= rec->size) {
      dcc_send_finish(rec, 0);
      return;
    }
  } else {
    rec->start_pos = 0;
    status(rec, STR_DCC_SENDING_FILE);
  }
  // From here resume_at holds the end of the first block, capped at the size. For example, resume
  // 0, packet 4096 and size 10000 give 4096, while size 3000 gives 3000.
  rec->resume_at = rec->resume_at + packet > rec->size ? rec->size : rec->resume_at + packet;
  BOOL keep = TRUE;
  setsockopt(static_cast<SOCKET>(rec->socket), SOL_SOCKET, SO_KEEPALIVE,
             reinterpret_cast<const char*>(&keep), sizeof keep);
  // Large socket buffers let a fast send keep the line busy.
  int buffer = 512 * 1024;
  setsockopt(static_cast<SOCKET>(rec->socket), SOL_SOCKET, SO_SNDBUF,
             reinterpret_cast<const char*>(&buffer), sizeof buffer);
  // Moves the socket to the data-phase message with read (acknowledgements), write (room in the
  // send buffer) and close notifications, which dcc_send_socket_message routes to the handlers
  // below.
  dcc_socket_select(rec->socket, WM_DCC_SEND_SOCKET, FD_READ | FD_WRITE | FD_CLOSE);
  refresh(rec);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_SEND_START,
                          rec->file, rec->nick, nullptr);
  // The speech hook may run code that closes this send, so the record is checked before the first
  // write.
  if (!dcc_send_is_valid(rec)) return;
  // The first block is written here directly. Later blocks follow FD_WRITE, acknowledgements or
  // the pace timer.
  dcc_send_write(rec, 0);
}

// The most unacknowledged bytes a fast send may have in flight.
unsigned long window_limit(const dcc_send_rec* rec) {
  // At least ten packets, or the pump option when that is larger. For example, packet 4096 with
  // pump 0 allows 40960 unacknowledged bytes, while pump 100000 allows 100000.
  unsigned long limit = 10 * rec->packet_size;
  unsigned long pump = static_cast<unsigned long>(option_get(OPT_DCC_PUMP));
  return pump > limit ? pump : limit;
}

// A fast send keeps writing while acknowledgements are outstanding. Otherwise each block waits
// until the peer has acknowledged everything sent.
int fast_send() { return option_get(OPT_DCC_FAST_SEND) != 0; }

// Counts waiting and sending records; dcc_send_pace divides the shared total rate by this number.
int running_count() {
  int count = 0;
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->state == DCC_SEND_WAITING || r->state == DCC_SEND_SENDING) count++;
  return count;
}

}  // namespace

// ---------------------------------------------------------------- records

dcc_send_rec* dcc_send_new() {
  // calloc zeroes every counter, flag and string. fd and socket then get their "none" values and
  // the address gets the not-available text. The record goes at the tail, so dcc_send_kick finds
  // pending sends in creation order. On allocation failure it returns null with nothing linked.
  dcc_send_rec* rec = static_cast<dcc_send_rec*>(calloc(1, sizeof(dcc_send_rec)));
  if (!rec) return nullptr;
  rec->fd = -1;
  rec->socket = DCC_NO_SOCKET;
  str_copy(rec->address, text_of(STR_DCC_NA), sizeof rec->address);
  rec->started = rec->ended = rec->last_activity = time_now();
  dcc_send_rec** tail = &dcc_send_list;
  while (*tail) tail = &(*tail)->next;
  *tail = rec;
  return rec;
}

// A linear search: a pointer counts as live only while it is on the list. This is how handlers
// notice that a script event or callback freed their record. Null gives 0.
int dcc_send_is_valid(const dcc_send_rec* rec) {
  if (!rec) return 0;
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r == rec) return 1;
  return 0;
}

// Closes the file and socket, calls the proxy and lookup cleanups for this record, and resets its
// state. With keep == 1 the record stays linked and allocated, as dcc_send_resend needs. Any other
// value unlinks and frees it, after which the pointer must not be used.
void dcc_send_close(dcc_send_rec* rec, int keep) {
  if (!dcc_send_is_valid(rec)) return;
  firewall_close_record(rec);
  close_file(rec);
  dcc_socket_close(&rec->socket);
  rec->state = DCC_SEND_CREATED;
  // The owner key is the record's address, the same key that send_connect passes to dns_request.
  dns_cancel_owner(DNS_KIND_DCC_SEND, reinterpret_cast<intptr_t>(rec));
  if (keep == 1) return;
  for (dcc_send_rec** p = &dcc_send_list; *p; p = &(*p)->next) {
    if (*p == rec) {
      *p = rec->next;
      break;
    }
  }
  if (dcc_send_current == rec) dcc_send_current = nullptr;
  free(rec);
}

dcc_send_rec* dcc_send_find_by_window(HWND window) {
  if (!window) return nullptr;
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->window == window) return r;
  return nullptr;
}

// DCC_NO_SOCKET never matches, since every idle record holds it.
dcc_send_rec* dcc_send_find_by_socket(UINT_PTR socket) {
  if (socket == DCC_NO_SOCKET) return nullptr;
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->socket == socket) return r;
  return nullptr;
}

// Counts only active sends started for a remote owner. With max_remote_sends at 0 the limit is
// always reached.
int dcc_send_limit_reached() {
  int count = 0;
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->remote_owner && (r->state == DCC_SEND_WAITING || r->state == DCC_SEND_SENDING))
      count++;
  return count >= dcc_settings.max_remote_sends;
}

// Owner 0 counts sends without a remote owner, such as those the DCC Send menu starts.
int dcc_send_count_owner(int owner) {
  int count = 0;
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->remote_owner == owner && (r->state == DCC_SEND_WAITING || r->state == DCC_SEND_SENDING))
      count++;
  return count;
}

int dcc_send_in_progress() {
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->state == DCC_SEND_WAITING || r->state == DCC_SEND_SENDING) return 1;
  return 0;
}

// Each close unlinks the head, so the loop ends when the list is empty. Both timers are then
// killed, since no record remains to need them.
void dcc_send_close_all() {
  while (dcc_send_list) dcc_send_close(dcc_send_list, 0);
  if (kick_timer) KillTimer(main_window, TIMER_DCC_KICK);
  if (pace_timer) KillTimer(main_window, TIMER_DCC_PACE);
  kick_timer = pace_timer = 0;
}

// Only active offers count (server_stage 0), because they listen on a local port; a DCC Server
// send holds the peer's port instead.
int dcc_send_port_in_use(int port) {
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->port == port && r->server_stage == 0 &&
        (r->state == DCC_SEND_WAITING || r->state == DCC_SEND_SENDING))
      return 1;
  return 0;
}

// ---------------------------------------------------------------- starting

int dcc_send_start(const char* nick_text, const char* files_text, int remote_owner, int paced,
                   int close_when_done) {
  // Starts sends of one or more tab-separated files to one nick. Returns 1 if any send was queued
  // with a window. A locked DCC Send returns 0, and a stop part way returns what was queued so
  // far.
  if (dcc_locked(LOCK_DCC_SEND)) return 0;
  char nick[100];
  str_copy(nick, nick_text ? nick_text : "", sizeof nick);
  std::string files = files_text ? files_text : "";
  // With no nick, no files or a wildcard, the DCC Send dialog asks instead; cancelling it starts
  // nothing.
  if (!nick[0] || files.empty() || files.find('*') != std::string::npos) {
    // The dialog starts in the send folder, or in the folder a mask names.
    char initial[MAX_PATH];
    // Only the first tab-separated name seeds the dialog.
    files.resize(strcspn(files.c_str(), "\t"));
    int has_folder = files.find_first_of("\\/:") != std::string::npos;
    // A bare name or mask is put under send_dir, so "*.txt" becomes send_dir followed by "*.txt".
    // A name containing a drive or folder separator is used as given.
    snprintf(initial, sizeof initial, "%s%s", has_folder ? "" : send_dir, files.c_str());
    if (!file_dialog_dcc_send(active_window ? active_window : main_window, nick, initial))
      return 0;
    files = file_dialog_path;
    // A nick chosen in the dialog replaces the given one; with no nick given, the dialog's answer
    // is always taken.
    if (!nick[0] || file_dialog_nick[0]) str_copy(nick, file_dialog_nick, sizeof nick);
  }
  // Only the nick before the first comma is used. A nick starting with one of the server's prefix
  // symbols is refused.
  char* comma = strchr(nick, ',');
  if (comma) *comma = 0;
  if (!nick[0] || strchr(server_features.prefix_symbols, nick[0])) return 0;

  int started = 0;
  size_t at = 0;
  // Walks the tab-separated names. When no tab remains, at is set one past the end, which ends the
  // loop after this name. Empty names, such as from two tabs in a row, are skipped. For example,
  // "a\tb" yields "a" and then "b".
  while (at <= files.size()) {
    size_t tab = files.find('\t', at);
    std::string name = files.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
    at = tab == std::string::npos ? files.size() + 1 : tab + 1;
    if (name.empty()) continue;

    int server_stage = 0;
    unsigned short port = 0;
    char host[100] = "";
    // A nick containing a dot is taken as a DCC Server address. The port defaults to the DCC
    // Server option, and a given port is used only when it lies in 1..65535.
    if (strchr(nick, '.')) {
      // A DCC Server address: host[:port].
      str_copy(host, nick, sizeof host);
      char* colon = strchr(host, ':');
      port = dcc_server_port_option();
      if (colon) {
        *colon = 0;
        int given = atoi(colon + 1);
        if (given > 0 && given < 65536) port = static_cast<unsigned short>(given);
      }
      server_stage = 1;
    } else {
      // An offer needs the IRC connection and a known local address. If either is missing the loop
      // stops, keeping the sends already queued.
      if (!server_is_connected(0)) {
        server_is_connected(1);
        return started;
      }
      if (!local_address_number) {
        if (!local_host_reported) dcc_status_print(text_of(STR_DCC_NO_LOCAL_HOST));
        local_host_reported = 1;
        return started;
      }
    }

    dcc_send_rec* rec = dcc_send_new();
    if (!rec) {
      script_error(status_window, nullptr, "DCC Send", SCRIPT_ERROR_ALLOCATION);
      return started;
    }
    rec->state = DCC_SEND_WAITING;
    rec->close_when_done = close_when_done;
    str_copy(rec->nick, nick, sizeof rec->nick);
    rec->server_stage = server_stage;
    if (server_stage) {
      rec->port = port;
      str_copy(rec->host, host, sizeof rec->host);
      str_copy(rec->address, host, sizeof rec->address);
    }
    // A name with no drive or folder is looked up in send_dir; otherwise the record keeps the
    // name's own drive and folder. file holds only the name and extension.
    char drive[_MAX_DRIVE], dir[_MAX_DIR], stem[_MAX_FNAME], extension[_MAX_EXT];
    _splitpath(name.c_str(), drive, dir, stem, extension);
    if (!drive[0] && !dir[0])
      str_copy(rec->folder, send_dir, sizeof rec->folder);
    else
      snprintf(rec->folder, sizeof rec->folder, "%s%s", drive, dir);
    snprintf(rec->file, sizeof rec->file, "%s%s", stem, extension);
    // The file is opened here only to learn its size. It is closed again and reopened when data
    // starts.
    if (!open_file(rec)) {
      char line[TEXT_MAX];
      snprintf(line, sizeof line, text_of(STR_DCC_SEND_FAILED_TO), rec->file, nick,
               text_of(STR_DCC_UNABLE_OPEN));
      dcc_status_print(line);
      dcc_send_close(rec, 0);
      continue;
    }
    __int64 length = _filelengthi64(rec->fd);
    close_file(rec);
    // Sizes above 0xFFFFFFFF bytes are refused, because the record and the offer hold the size as
    // an unsigned long, which is 32 bits on Windows. A failed size read (negative) is refused the
    // same way.
    if (length < 0 || length > 0xFFFFFFFFll) {
      char line[TEXT_MAX];
      snprintf(line, sizeof line, text_of(STR_DCC_SEND_FAILED_TO), rec->file, nick,
               text_of(STR_DCC_UNABLE_OPEN));
      dcc_status_print(line);
      dcc_send_close(rec, 0);
      continue;
    }
    rec->size = static_cast<unsigned long>(length);
    rec->remote_owner = remote_owner;
    rec->paced = paced;
    char title[TEXT_MAX];
    snprintf(title, sizeof title, "Send %s %s", nick, rec->file);
    rec->window = window_create(title, WINDOW_DCC, DCC_SEND, 0);
    if (!rec->window) {
      dcc_send_close(rec, 0);
      continue;
    }
    dcc_window_sort();
    if (dcc_settings.minimise_send) ShowWindow(rec->window, SW_SHOWMINNOACTIVE);
    refresh(rec);
    status(rec, STR_DCC_INITIATING_SEND);
    // No connection is made here: start_pending hands the send to dcc_send_kick on the 1 ms timer,
    // which starts one send per tick.
    rec->start_pending = 1;
    start_kick_timer();
    started = 1;
  }
  return started;
}

// Starts the first pending send in list order: a DCC Server send by connecting, an offer by
// listening. When none is pending, the timer is killed.
void dcc_send_kick() {
  dcc_send_rec* rec = dcc_send_list;
  while (rec && !rec->start_pending) rec = rec->next;
  if (!rec) {
    if (kick_timer) KillTimer(main_window, TIMER_DCC_KICK);
    kick_timer = 0;
    return;
  }
  rec->start_pending = 0;
  if (rec->server_stage)
    send_connect(rec);
  else
    send_listen(rec);
}

// The menu's DCC Send: the DCC Send dialog chooses the nick and the files.
void dcc_send_pick() { dcc_send_start("", "", 0, 0, 0); }

namespace {

void send_through_firewall(dcc_send_rec* rec, int request);

// Opens a listening socket in the DCC port range, selects FD_ACCEPT and sends the offer with the
// local address. Through the proxy, the offer goes out instead once the proxy reports its bound
// port.
void send_listen(dcc_send_rec* rec) {
  rec->state = DCC_SEND_WAITING;
  rec->last_activity = time_now();
  if (firewall_for_dcc()) {
    send_through_firewall(rec, FIREWALL_BIND);
    return;
  }
  unsigned short port = 0;
  // A port offered to a peer is one of the DCC port range, never another.
  UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, &port, PORT_KIND_LISTEN,
                                PORT_MODE_STRICT);
  if (s == static_cast<UINT_PTR>(INVALID_SOCKET)) {
    dcc_send_fail(rec, text_of(STR_DCC_SOCKET_FAILED));
    return;
  }
  rec->socket = s;
  rec->port = port;
  dcc_socket_select(s, WM_DCC_SEND_ACCEPT, FD_ACCEPT);
  char address[32];
  dcc_ip_text(local_address_number, address, sizeof address);
  // Flags 3 send both the notice and the CTCP offer, without a token.
  dcc_send_request(rec, address, local_address_number, 3);
  refresh(rec);
}

// The lookup of a DCC Server's host name answered: the send connects to its address, or
// fails when the name did not resolve.
void host_answer(const dns_request_rec* record) {
  // The send may have been closed, restarted or connected while the lookup ran. The answer is
  // dropped unless the record is still listed, waiting, socketless and still holding a host name.
  dcc_send_rec* rec = reinterpret_cast<dcc_send_rec*>(record->owner);
  if (!dcc_send_is_valid(rec) || rec->finished || rec->state != DCC_SEND_WAITING ||
      rec->socket != DCC_NO_SOCKET || !dcc_is_host_name(rec->address))
    return;
  // A result that dcc_ip_number turns into 0 counts as unresolved.
  if (!dcc_ip_number(record->result)) {
    dcc_send_fail(rec, text_of(STR_DCC_UNABLE_RESOLVE));
    return;
  }
  str_copy(rec->address, record->result, sizeof rec->address);
  send_connect(rec);
}

// Connects to a DCC Server at address:port. A host name is looked up first: when dns_request takes
// the request, the send continues in host_answer. When it does not, the zero address fails as
// invalid.
void send_connect(dcc_send_rec* rec) {
  rec->state = DCC_SEND_WAITING;
  rec->last_activity = time_now();
  unsigned long ip = dcc_ip_number(rec->address);
  if (!ip && dcc_is_host_name(rec->address)) {
    // A host name: the send connects once the lookup queue has its address.
    dns_handler_set(DNS_KIND_DCC_SEND, host_answer);
    if (dns_request(reinterpret_cast<intptr_t>(rec), rec->nick, rec->address, 0,
                    DNS_KIND_DCC_SEND))
      return;
  }
  if (!ip) {
    dcc_send_fail(rec, text_of(STR_DCC_INVALID_IP));
    return;
  }
  if (firewall_for_dcc()) {
    send_through_firewall(rec, FIREWALL_CONNECT);
    return;
  }
  UINT_PTR s = socket_open_port(dcc_port_first, dcc_port_last, nullptr, PORT_KIND_CONNECT,
                                PORT_MODE_RANGE);
  if (s == static_cast<UINT_PTR>(INVALID_SOCKET)) {
    dcc_send_fail(rec, text_of(STR_DCC_SOCKET_FAILED));
    return;
  }
  rec->socket = s;
  BOOL keep = TRUE;
  setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keep),
             sizeof keep);
  // The notification is selected before connect, so its completion reaches dcc_send_on_connect.
  // WSAEWOULDBLOCK from connect means the connection is still under way, not that it failed.
  dcc_socket_select(s, WM_DCC_SEND_CONNECT, FD_CONNECT);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(rec->port);
  to.sin_addr.s_addr = htonl(ip);
  if (connect(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    dcc_send_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
    return;
  }
  status(rec, STR_DCC_AWAITING_REPLY);
}

}  // namespace

// ---------------------------------------------------------------- the offer

void dcc_send_offer_text(char* out, size_t size, const char* nick, const char* file,
                         unsigned long ip, unsigned port, unsigned long size_of_file,
                         unsigned long token, int fill_spaces) {
  // Builds the CTCP DCC SEND line. With fill_spaces each space becomes an underscore; otherwise a
  // name with spaces is quoted. For example, "my file.txt" with ip 16909060, port 5000 and size
  // 1200 gives PRIVMSG nick :\x01DCC SEND "my file.txt" 16909060 5000 1200\x01. A nonzero token is
  // appended after the size.
  char name[MAX_PATH + 2];
  if (fill_spaces) {
    str_copy(name, file, sizeof name);
    for (char* p = name; *p; p++)
      if (*p == ' ') *p = '_';
  } else if (strchr(file, ' ')) {
    snprintf(name, sizeof name, "\"%s\"", file);
  } else {
    str_copy(name, file, sizeof name);
  }
  if (token)
    snprintf(out, size, "PRIVMSG %s :\x01" "DCC SEND %s %lu %u %lu %lu\x01\n", nick, name, ip, port,
             size_of_file, token);
  else
    snprintf(out, size, "PRIVMSG %s :\x01" "DCC SEND %s %lu %u %lu\x01\n", nick, name, ip, port,
             size_of_file);
}

void dcc_send_offer_ctcp(const char* nick, const char* file, unsigned long ip, unsigned port,
                         unsigned long size, unsigned long token) {
  char line[TEXT_MAX];
  dcc_send_offer_text(line, sizeof line, nick, file, ip, port, size, token,
                      dcc_settings.fill_spaces);
  server_send_line(line, 0);
}

// Matches a resume request to a waiting offer by nick (ignoring case) and port. When the request
// carries a token, that token must also match. DCC Server sends and sends not yet started are
// skipped. Only the first match changes, and 1 is returned for it.
int dcc_send_resume(const char* nick, unsigned port, long token, unsigned long position) {
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next) {
    if (r->state != DCC_SEND_WAITING || r->server_stage || r->start_pending) continue;
    if (_stricmp(r->nick, nick) || r->port != port) continue;
    if (token && r->token != static_cast<unsigned long>(token)) continue;
    // A position past the end is taken: the start caps it at the size.
    r->resume_at = position;
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "Resume requested at %lu", position);
    if (r->window) dcc_window_status(r->window, line);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- the connection

void dcc_send_on_accept(dcc_send_rec* rec, LPARAM lParam) {
  // Ignored unless the send still waits, so a late accept on a finished or restarted record does
  // nothing. An error in the notification ends the send as a connection failure.
  if (!dcc_send_is_valid(rec) || rec->state != DCC_SEND_WAITING) return;
  if (WSAGETSELECTERROR(lParam)) {
    dcc_send_finish(rec, lParam);
    return;
  }
  // The state moves to sending before accept. A WSAEWOULDBLOCK puts it back to waiting, since no
  // connection was actually there.
  rec->state = DCC_SEND_SENDING;
  rec->last_activity = time_now();
  sockaddr_in from = {};
  int length = sizeof from;
  SOCKET data = accept(static_cast<SOCKET>(rec->socket), reinterpret_cast<sockaddr*>(&from), &length);
  if (data == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) {
      rec->state = DCC_SEND_WAITING;
      return;
    }
    dcc_send_fail(rec, text_of(STR_DCC_CONNECTION_FAILED));
    return;
  }
  // The listener is closed once the peer is in, so each offer serves one connection. The record's
  // socket becomes the data socket.
  UINT_PTR listener = rec->socket;
  dcc_socket_close(&listener);
  rec->socket = data;
  // The peer's address replaces the not-available text shown for an offer.
  dcc_ip_text(ntohl(from.sin_addr.s_addr), rec->address, sizeof rec->address);
  start_data(rec);
}

// Drives the DCC Server exchange on one socket. Stage 1 sends "120" once connected and moves to
// stage 2. Stages 2 and 3 read one reply line: stage 2 starts data on "121" with the receiver's
// nick and position, and stage 3 (from dcc_send_serve) starts on "132" with a position. Any other
// line closes the socket and finishes the send, and the reply code then selects the failure text.
void dcc_send_on_connect(dcc_send_rec* rec, LPARAM lParam) {
  if (!dcc_send_is_valid(rec)) return;
  int event = WSAGETSELECTEVENT(lParam);
  if (WSAGETSELECTERROR(lParam)) {
    dcc_send_finish(rec, lParam);
    return;
  }
  if (event == FD_CONNECT && rec->server_stage == 1) {
    rec->server_stage = 2;
    char line[TEXT_MAX];
    // "120" carries our nick, the file size and the file name, ending in a newline.
    snprintf(line, sizeof line, "120 %s %lu %s\n", server_own_nick(), rec->size, rec->file);
    send(static_cast<SOCKET>(rec->socket), line, static_cast<int>(strlen(line)), 0);
    dcc_socket_select(rec->socket, WM_DCC_SEND_CONNECT, FD_READ | FD_CLOSE);
    return;
  }
  if ((event != FD_READ && event != FD_CLOSE) || (rec->server_stage != 2 && rec->server_stage != 3))
    return;
  // Notifications are switched off while the line is collected and switched back on only when more
  // bytes are needed.
  dcc_socket_select(rec->socket, WM_DCC_SEND_CONNECT, 0);
  // The reply line may come in pieces over several reads: it is collected up to its line end
  // one byte at a time, so that nothing after it is taken from the socket. A line longer
  // than the buffer ends the transfer.
  for (;;) {
    char c = 0;
    int got = recv(static_cast<SOCKET>(rec->socket), &c, 1, 0);
    if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
      dcc_socket_select(rec->socket, WM_DCC_SEND_CONNECT, FD_READ | FD_CLOSE);
      return;
    }
    if (got <= 0 || (c != '\n' && rec->reply_length >= static_cast<int>(sizeof rec->reply) - 1)) {
      rec->reply_length = 0;
      dcc_socket_close(&rec->socket);
      dcc_send_finish(rec, 0);
      return;
    }
    if (c == '\n') break;
    rec->reply[rec->reply_length++] = c;
  }
  char reply[sizeof rec->reply];
  memcpy(reply, rec->reply, static_cast<size_t>(rec->reply_length));
  reply[rec->reply_length] = 0;
  rec->reply_length = 0;
  reply[strcspn(reply, "\r\n")] = 0;
  // wait_flag holds the reply code here. atoi reads the leading number, so "121 bob 0" gives 121,
  // and dcc_send_finish later reads this code to pick its text.
  rec->wait_flag = atoi(reply);
  char* words[4] = {};
  int count = 0;
  // At most four space-separated words are kept: code, nick, position and one more.
  for (char* p = strtok(reply, " "); p && count < 4; p = strtok(nullptr, " ")) words[count++] = p;
  // Only a stage-3 send takes "132", and only with at least three words. For example, "132 bob
  // 1024" starts the data at 1024.
  if (rec->server_stage == 3 && rec->wait_flag == 132 && count >= 3) {
    // The peer of a "130" request starts the data from its position.
    rec->resume_at = strtoul(words[2], nullptr, 10);
    rec->wait_flag = 0;
    char title[TEXT_MAX];
    snprintf(title, sizeof title, "Send %s %s", rec->nick, rec->file);
    // A stage-3 send has no window until its peer answers, so the window is created here.
    if (!rec->window) {
      rec->window = window_create(title, WINDOW_DCC, DCC_SEND, 0);
      if (rec->window) dcc_window_sort();
    }
    if (rec->window && dcc_settings.minimise_send) ShowWindow(rec->window, SW_SHOWMINNOACTIVE);
    rec->state = DCC_SEND_SENDING;
    rec->last_activity = time_now();
    start_data(rec);
    return;
  }
  // The receiver names itself in its answer: an answer without a nick, or with one that is
  // no nick, is refused (the reply stays 121 for the report); one without the position fails
  // as any broken answer does.
  int named = count >= 2 && dcc_server_nick_valid(words[1]);
  // For example, "121 bob" turns the code to 0 and ends with the generic failure, while a nick
  // that dcc_server_nick_valid rejects keeps 121 and reports an invalid nick.
  if (rec->server_stage == 2 && rec->wait_flag == 121 && named && count < 3) rec->wait_flag = 0;
  if (rec->server_stage == 2 && rec->wait_flag == 121 && named) {
    // The receiver's nick replaces the address the send was started with, and the title is redrawn
    // to show it.
    str_copy(rec->nick, words[1], sizeof rec->nick);
    rec->resume_at = strtoul(words[2], nullptr, 10);
    if (rec->window) dcc_window_title(rec->window);
    rec->wait_flag = 0;
    rec->state = DCC_SEND_SENDING;
    rec->last_activity = time_now();
    start_data(rec);
    return;
  }
  dcc_socket_close(&rec->socket);
  dcc_send_finish(rec, 0);
}

// Answers a connection already accepted by the DCC Server with "131", our nick and the file size,
// as stage 3; pacing is always on. No window is made until the peer's "132" arrives. Returns null,
// with the record freed and the socket left untouched, when the file cannot be opened or is larger
// than 0xFFFFFFFF bytes.
dcc_send_rec* dcc_send_serve(const char* nick, const char* address, const char* path, int owner,
                             UINT_PTR socket, unsigned short port) {
  dcc_send_rec* rec = dcc_send_new();
  if (!rec) return nullptr;
  rec->state = DCC_SEND_WAITING;
  rec->server_stage = 3;
  rec->remote_owner = owner;
  rec->paced = 1;
  rec->port = port;
  str_copy(rec->nick, nick, sizeof rec->nick);
  str_copy(rec->host, address, sizeof rec->host);
  str_copy(rec->address, address, sizeof rec->address);
  char drive[_MAX_DRIVE], dir[_MAX_DIR], stem[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(path, drive, dir, stem, extension);
  snprintf(rec->folder, sizeof rec->folder, "%s%s", drive, dir);
  snprintf(rec->file, sizeof rec->file, "%s%s", stem, extension);
  if (!open_file(rec)) {
    dcc_send_close(rec, 0);
    return nullptr;
  }
  __int64 length = _filelengthi64(rec->fd);
  close_file(rec);
  if (length < 0 || length > 0xFFFFFFFFll) {
    dcc_send_close(rec, 0);
    return nullptr;
  }
  rec->size = static_cast<unsigned long>(length);
  rec->started = rec->ended = rec->last_activity = time_now();
  rec->socket = socket;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "131 %s %lu\n", server_own_nick(), rec->size);
  send(static_cast<SOCKET>(socket), line, static_cast<int>(strlen(line)), 0);
  dcc_socket_select(socket, WM_DCC_SEND_CONNECT, FD_READ | FD_CLOSE);
  return rec;
}

// ---------------------------------------------------------------- data

unsigned long dcc_send_pace(dcc_send_rec* rec, DWORD now_tick) {
  // Returns how many bytes one write may take now, with 0 meaning wait. A paced send shares
  // total_max_cps among all running records; a per-send max_cps that is lower, or set alone, takes
  // over and is not shared. With no limit the whole packet goes. For example, total 100000 with 4
  // running gives a share of 25000 bytes a second. A share below 512 is raised to 512.
  unsigned long limit = rec->paced ? static_cast<unsigned long>(dcc_settings.total_max_cps) : 0;
  int shared = rec->paced;
  if (dcc_settings.max_cps > 0 &&
      (!limit || static_cast<unsigned long>(dcc_settings.max_cps) < limit)) {
    limit = static_cast<unsigned long>(dcc_settings.max_cps);
    shared = 0;
  }
  if (!limit) return rec->packet_size;
  int count = shared ? running_count() : 1;
  unsigned long share = limit / static_cast<unsigned long>(count < 1 ? 1 : count);
  if (share < 512) share = 512;
  // period_tick 0 marks that no period has started, so a tick count of exactly 0 is stored as 1.
  // The first call opens the period and allows a block at once.
  if (!rec->period_tick) {
    rec->period_tick = now_tick ? now_tick : 1;
    rec->period_bytes = 0;
    return share < rec->packet_size ? share : rec->packet_size;
  }
  DWORD elapsed = now_tick - rec->period_tick;
  // Within the first 100 ms of a period nothing more goes, so the rate is measured over at least
  // that span.
  if (elapsed <= 100) return 0;
  double rate = rec->period_bytes * 1000.0 / elapsed;
  // A band of one eleventh around the share. With share 25000 the margin is about 2273: 28000 B/s
  // waits, 25000 sends and opens a new period, and 20000 sends while the current period keeps
  // counting.
  double margin = share / 11.0;
  if (rate >= share + margin) return 0;
  if (rate > share - margin) {
    rec->period_tick = now_tick ? now_tick : 1;
    rec->period_bytes = 0;
  }
  return share < rec->packet_size ? share : rec->packet_size;
}

namespace {
// Pieces of the sending pump, defined at the end of the file.
char* pump_buffer(unsigned long* capacity);
int pump_yield(dcc_send_rec* rec);
unsigned long unacknowledged(const dcc_send_rec* rec);
}  // namespace

// Writes file blocks while the rules allow. A plain send writes one block, then waits until that
// block is fully acknowledged. A fast send loops until its unacknowledged bytes reach
// window_limit, pacing says wait, or another message is queued. Rate-limited sends read into
// block_buffer; unlimited fast sends fill the pump buffer with several packets for one write.
void dcc_send_write(dcc_send_rec* rec, LPARAM) {
  if (!dcc_send_is_valid(rec) || rec->state != DCC_SEND_SENDING || rec->fd < 0) return;
  int fast = fast_send();
  int limited = rec->paced || dcc_settings.max_cps > 0;
  for (int blocks = 0;; blocks++) {
    if (rec->sent >= rec->size) return;   // everything went out: the last ack is awaited
    // In a plain send the next block waits until every sent byte has been acknowledged.
    if (!fast && rec->acked < rec->sent) return;
    if (fast && unacknowledged(rec) >= window_limit(rec)) return;
    // Between the blocks of a fast send, waiting messages come first.
    if (blocks && pump_yield(rec)) return;
    rec->last_activity = time_now();
    unsigned long capacity = sizeof block_buffer;
    char* buffer = block_buffer;
    unsigned long amount = rec->packet_size;
    if (limited) {
      amount = dcc_send_pace(rec, GetTickCount());
      // Paced out: wait_flag makes the pace timer call again. If the timer cannot start, 512 bytes
      // go now, because no tick would otherwise resume the send.
      if (!amount) {
        rec->wait_flag = 1;
        if (!start_pace_timer()) amount = 512;
        else return;
      }
    } else if (fast) {
      // The packets that the window still takes go out in one write.
      buffer = pump_buffer(&capacity);
      // For example, packet 4096, 8192 bytes in flight and a window of 40960 give 8 packets, i.e.
      // 32768 bytes.
      amount = dcc_send_chunk(rec->packet_size, unacknowledged(rec), window_limit(rec), capacity);
    }
    // Capped to the buffer and to what remains of the file. For example, with 1000 bytes left and
    // a 4096 packet, 1000 are read.
    if (amount > capacity) amount = capacity;
    if (amount > rec->size - rec->sent) amount = rec->size - rec->sent;
    // The file stands at `sent`: every write that did not take all its bytes seeks back.
    __int64 position = rec->sent;
    // _read starts at the file position, which stays equal to sent because every refused or
    // partial send below seeks back.
    int got = _read(rec->fd, buffer, static_cast<unsigned>(amount));
    if (got < 0) {
      dcc_send_fail(rec, text_of(STR_DCC_ERROR_READING));
      return;
    }
    if (got == 0) return;
    int out = send(static_cast<SOCKET>(rec->socket), buffer, got, 0);
    if (out == SOCKET_ERROR) {
      // The socket buffer is full, so the block is dropped and the file rewound to its start;
      // FD_WRITE brings the next attempt.
      if (WSAGetLastError() == WSAEWOULDBLOCK) {
        _lseeki64(rec->fd, position, SEEK_SET);
        return;
      }
      dcc_send_fail(rec, text_of(STR_DCC_TRANSFER_INCOMPLETE));
      return;
    }
    // Only part was taken, so the file is rewound to just after it. For example, 4096 read and
    // 3000 taken seeks to position + 3000.
    if (out < got) _lseeki64(rec->fd, position + out, SEEK_SET);
    rec->sent += static_cast<unsigned long>(out);
    rec->period_bytes += static_cast<unsigned long>(out);
    // The window shows what the peer acknowledged: the title follows the acknowledgements
    // and the one-second tick repaints the progress, so a written block costs no painting.
    rec->sent_percent = rec->size ? static_cast<unsigned long>(
                                        static_cast<unsigned long long>(rec->sent) * 100 / rec->size)
                                  : 100;
    // A plain send writes at most one block per call.
    if (!fast) return;
  }
}

namespace {

// Reads whatever acknowledgement bytes wait. 0 when the send ended (finished or failed).
int read_acks(dcc_send_rec* rec) {
  // Reads acknowledgement bytes until the socket is empty, feeding them to dcc_ack_feed with the
  // state kept in rec->ack. An acknowledgement of the size or more completes the send. One that
  // does not move forward ends it through dcc_send_finish, which judges completeness from sent and
  // acked.
  unsigned char bytes[1024];
  for (;;) {
    int got = recv(static_cast<SOCKET>(rec->socket), reinterpret_cast<char*>(bytes), sizeof bytes, 0);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return 1;
      dcc_send_fail(rec, text_of(STR_DCC_TRANSFER_INCOMPLETE));
      return 0;
    }
    // The peer closed the connection: the send ends with what was acknowledged so far.
    if (got == 0) {
      dcc_send_finish(rec, 0);
      return 0;
    }
    unsigned long value = 0;
    if (!dcc_ack_feed(&rec->ack, bytes, got, &value)) {
      if (got < static_cast<int>(sizeof bytes)) return 1;
      continue;
    }
    // The value is capped at the size, so the title and the completion test see exactly 100%.
    if (value >= rec->size) {
      rec->acked = rec->size;
      update_title(rec);
      dcc_send_finish(rec, 0);
      return 0;
    }
    // An acknowledgement that does not move forward, such as a repeat, ends the send as it stands.
    if (value <= rec->acked) {
      dcc_send_finish(rec, 0);
      return 0;
    }
    rec->acked = value;
    update_title(rec);
    // A read that did not fill the buffer took all that waited; more brings a new FD_READ.
    if (got < static_cast<int>(sizeof bytes)) return 1;
  }
}

}  // namespace

// After the acknowledgements are read, a block is written only if dcc_send_write would let one go.
// A plain send with bytes outstanding, or a fast send with a full window, writes nothing here.
void dcc_send_read_ack(dcc_send_rec* rec, LPARAM) {
  if (!dcc_send_is_valid(rec) || rec->state != DCC_SEND_SENDING) return;
  rec->last_activity = time_now();
  // read_acks may have ended the send, and the events raised by that end may have freed the
  // record.
  if (!read_acks(rec) || !dcc_send_is_valid(rec)) return;
  if (rec->sent >= rec->size) return;
  int fast = fast_send();
  if (rec->acked < rec->sent && (!fast || unacknowledged(rec) >= window_limit(rec))) return;
  dcc_send_write(rec, 0);
}

// Calls dcc_send_write for each send that set wait_flag; that call may set the flag again. The
// timer is killed once no record waits.
void dcc_send_pace_timer() {
  int waiting = 0;
  for (dcc_send_rec* r = dcc_send_list; r;) {
    if (!r->wait_flag) {
      r = r->next;
      continue;
    }
    r->wait_flag = 0;
    dcc_send_write(r, 0);
    // A write that ended its send (or whose events closed others) starts again from the head.
    r = dcc_send_is_valid(r) ? r->next : dcc_send_list;
  }
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next)
    if (r->wait_flag) waiting = 1;
  if (!waiting && pace_timer) {
    KillTimer(main_window, TIMER_DCC_PACE);
    pace_timer = 0;
  }
}

// ---------------------------------------------------------------- the end

namespace {

// At least one second, so the rate never divides by zero. A send finishing within the same second
// reports its byte count as its rate.
unsigned long elapsed_seconds(const dcc_send_rec* rec) {
  time_t seconds = rec->ended - rec->started;
  return seconds < 1 ? 1 : static_cast<unsigned long>(seconds);
}

// The report in the Status window and the closing of the window (when the options or the
// starter ask for it). 1 when reported.
// Fails a send with the status text; report, when given, is its line in the Status window
// (the window then closes), otherwise the options decide whether "DCC Send of %s to %s: %s"
// is printed.
void send_fail_report(dcc_send_rec* rec, const char* text, const char* report);

// A send prints a Status line and closes its window when the close-send option is on, when it has
// a remote owner, or when its starter asked for closing.
int report_wanted(const dcc_send_rec* rec) {
  return dcc_settings.close_send || rec->remote_owner || rec->close_when_done;
}

// Posted rather than sent, so the window closes after the current handler has returned.
void close_window_later(dcc_send_rec* rec) {
  if (rec->window && IsWindow(rec->window)) PostMessageA(rec->window, WM_CLOSE, 0, 0);
}

// A send lives until its window closes. One that ended before it had a window (a file asked
// of the DCC Server whose peer went before it answered "132") has none to close: once it has
// reported, it goes.
int free_if_windowless(dcc_send_rec* rec) {
  if (!dcc_send_is_valid(rec) || rec->window) return 0;
  dcc_send_close(rec, 0);
  return 1;
}

}  // namespace

// Ends a send once: a finished record returns at once. The socket and file are closed and the send
// counts as complete only under the test below. Then either the FILESENT path runs, or a failure
// report does, with its text chosen from the DCC Server reply code or the stage reached.
void dcc_send_finish(dcc_send_rec* rec, LPARAM lParam) {
  if (!dcc_send_is_valid(rec) || rec->finished) return;
  // The peer may close right after its last acknowledgement: read what is left first.
  if (WSAGETSELECTEVENT(lParam) == FD_CLOSE && rec->state == DCC_SEND_SENDING &&
      rec->socket != DCC_NO_SOCKET) {
    unsigned char bytes[1024];
    int got;
    unsigned long value = 0;
    // Drains the acknowledgements the peer sent before closing. A value above acked raises it,
    // capped at the size.
    while ((got = recv(static_cast<SOCKET>(rec->socket), reinterpret_cast<char*>(bytes),
                       sizeof bytes, 0)) > 0)
      if (dcc_ack_feed(&rec->ack, bytes, got, &value) && value > rec->acked)
        rec->acked = value > rec->size ? rec->size : value;
  }
  rec->finished = 1;
  rec->ended = time_now();
  // Taken before the state changes, so that an interrupted transfer can be told from one that
  // never connected.
  int started_data = rec->state == DCC_SEND_SENDING;
  close_file(rec);
  dcc_socket_close(&rec->socket);
  // Complete only when every byte went out and the peer took them all: a peer that
  // acknowledges more than it was sent does not make a send complete.
  if (rec->sent >= rec->size && rec->acked >= rec->size && started_data) {
    rec->state = DCC_SEND_DONE;
    rec->complete = 1;
  }
  update_title(rec);
  refresh(rec);
  char line[TEXT_MAX];
  if (rec->complete) {
    // Only the bytes of this attempt count toward the rate. For example, 10,000,000 bytes resumed
    // from 4,000,000 over 60 seconds gives 100000 cps.
    unsigned long moved = rec->size - (rec->start_pos < rec->size ? rec->start_pos : rec->size);
    rec->cps = moved / elapsed_seconds(rec);
    raise_event(rec, "FILESENT", EVENT_CODE_FILESENT);
    // FILESENT may have closed the send from a script; nothing is touched after that.
    if (!dcc_send_is_valid(rec)) return;
    agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_SEND_DONE,
                            rec->file, rec->nick, nullptr);
    if (report_wanted(rec)) {
      if (dcc_settings.beep_send && !rec->remote_owner) sound_beep(0);
      char cps[40];
      snprintf(cps, sizeof cps, "%lucps", rec->cps);
      snprintf(line, sizeof line, text_of(STR_DCC_SEND_COMPLETE), rec->file, rec->nick,
               duration_text(static_cast<long double>(rec->ended - rec->started)), cps);
      dcc_status_print(line, 1);
      close_window_later(rec);
    } else {
      status(rec, STR_DCC_TRANSFER_COMPLETE);
    }
    if (rec->window) dcc_window_buttons(rec->window);
    free_if_windowless(rec);
    return;
  }
  // The status of the window, and the line of the Status window when the send reports.
  int status_id, report_id;
  // Reply codes count only for DCC Server sends, whose wait_flag holds the last reply code. For an
  // offer, wait_flag is the pace flag and is ignored here.
  int reply = rec->server_stage ? rec->wait_flag : 0;
  if (reply == 150) {
    status_id = STR_DCC_SERVICE_UNAVAILABLE;
    report_id = STR_DCC_SEND_INCOMPLETE_UNAVAILABLE;
  } else if (reply == 151) {
    status_id = STR_DCC_CONNECTION_REJECTED;
    report_id = STR_DCC_SEND_INCOMPLETE_REJECTED;
  } else if (reply == 121) {
    status_id = STR_DCC_INVALID_NICK;
    report_id = STR_DCC_SEND_INCOMPLETE_INVALID_NICK;
  } else if (started_data) {
    status_id = STR_DCC_TRANSFER_INCOMPLETE;
    report_id = STR_DCC_SEND_INCOMPLETE;
  } else {
    status_id = STR_DCC_CONNECTION_FAILED;
    report_id = STR_DCC_SEND_INCOMPLETE_FAILED;
  }
  // The incomplete-transfer text takes the file and the nick; the other texts take only the nick.
  if (report_id == STR_DCC_SEND_INCOMPLETE)
    snprintf(line, sizeof line, text_of(report_id), rec->file, rec->nick);
  else
    snprintf(line, sizeof line, text_of(report_id), rec->nick);
  rec->finished = 0;
  // The Status line is passed only when report_wanted holds, in which case it is printed and the
  // window closes. Otherwise the status text goes to the window.
  send_fail_report(rec, text_of(status_id), report_wanted(rec) ? line : nullptr);
  if (dcc_send_is_valid(rec)) rec->finished = 1;
}

// Fails with text shown in the window and leaves the options to decide whether a Status line is
// printed.
void dcc_send_fail(dcc_send_rec* rec, const char* text) { send_fail_report(rec, text, nullptr); }

namespace {

// The alarm, SENDFAIL and the speech hook run only when fail_reported is still clear, and never
// for a complete send; dcc_send_resend clears the flag.
void send_fail_report(dcc_send_rec* rec, const char* text, const char* report) {
  if (!dcc_send_is_valid(rec)) return;
  firewall_close_record(rec);
  close_file(rec);
  dcc_socket_close(&rec->socket);
  // Only an active state is reset; a timed-out or done state is kept.
  if (rec->state == DCC_SEND_WAITING || rec->state == DCC_SEND_SENDING) rec->state = DCC_SEND_CREATED;
  rec->finished = 1;
  rec->ended = time_now();
  // The end time is kept at least one second after the start.
  if (rec->ended <= rec->started) rec->ended = rec->started + 1;
  if (!rec->complete && !rec->fail_reported) {
    rec->fail_reported = 1;
    // Sends with a remote owner raise no alarm sound.
    if (!rec->remote_owner) event_alarm(EVENT_SOUND_ID_DCCFAIL);
    raise_event(rec, "SENDFAIL", EVENT_CODE_SENDFAIL);
    if (!dcc_send_is_valid(rec)) return;
    agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_SEND_FAILED,
                            rec->file, rec->nick, nullptr);
  }
  char line[TEXT_MAX];
  // Without a given report line, one is built when the close-send option is on or the send has a
  // remote owner.
  if (!report && (dcc_settings.close_send || rec->remote_owner)) {
    snprintf(line, sizeof line, text_of(STR_DCC_SEND_FAILED_TO), rec->file, rec->nick, text);
    report = line;
  }
  if (report) {
    dcc_status_print(report, 1);
    close_window_later(rec);
  } else if (rec->window) {
    dcc_window_status(rec->window, text);
  }
  if (rec->window) dcc_window_buttons(rec->window);
  refresh(rec);
  free_if_windowless(rec);
}

}  // namespace

// Restarts a finished send on the same record and window. Closing with keep 1 drops the socket and
// file but keeps the record linked. Every counter and flag is then reset, a DCC Server send
// returns to stage 1 to reconnect, and the kick timer starts it again. The token is kept. An
// offer's address shows not available until a peer connects.
void dcc_send_resend(dcc_send_rec* rec) {
  if (!dcc_send_is_valid(rec)) return;
  dcc_send_close(rec, 1);
  rec->state = DCC_SEND_WAITING;
  rec->acked = rec->sent = rec->sent_percent = rec->acked_percent = 0;
  rec->resume_at = rec->start_pos = 0;
  rec->complete = rec->finished = rec->wait_flag = rec->fail_reported = 0;
  rec->ack = {};
  if (rec->server_stage) rec->server_stage = 1;
  rec->started = rec->ended = rec->last_activity = time_now();
  rec->start_tick = GetTickCount();
  rec->socket = DCC_NO_SOCKET;
  if (!rec->server_stage) str_copy(rec->address, text_of(STR_DCC_NA), sizeof rec->address);
  if (rec->window) {
    dcc_window_buttons(rec->window);
    dcc_window_title(rec->window);
  }
  status(rec, STR_DCC_INITIATING_SEND);
  refresh(rec);
  rec->start_pending = 1;
  start_kick_timer();
}

// Runs over active sends that have been started. A send heard from within transfer_timeout seconds
// stays; if it is sending, only its end time moves forward so its window's elapsed time and rate
// keep updating. For example, with a timeout of 120, a send last active 121 seconds ago times out.
void dcc_send_timeout_tick() {
  time_t now = time_now();
  for (dcc_send_rec* r = dcc_send_list; r; r = r->next) {
    if (r->state != DCC_SEND_WAITING && r->state != DCC_SEND_SENDING) continue;
    if (r->start_pending) continue;
    if (now - r->last_activity <= dcc_settings.transfer_timeout) {
      if (r->state == DCC_SEND_SENDING) {
        r->ended = now;
        refresh(r);
      }
      continue;
    }
    r->state = DCC_SEND_TIMED_OUT;
    firewall_close_record(r);
    close_file(r);
    dcc_socket_close(&r->socket);
    r->finished = 1;
    r->ended = now;
    // A send with a remote owner, while close-send is off, times out without alarm or SENDFAIL,
    // and its window stays.
    if (r->remote_owner && !dcc_settings.close_send) {
      if (r->window) {
        dcc_window_status(r->window, text_of(STR_DCC_TIMED_OUT_STATUS));
        // Its window stays open as a finished send's: Resend and Close.
        dcc_window_title(r->window);
        dcc_window_buttons(r->window);
        dcc_window_refresh(r->window);
      }
      // Without a window nothing is left to show: the next second goes on from the head.
      if (free_if_windowless(r)) return;
      continue;
    }
    // fail_reported is set directly here, so a later failure path on this record stays silent.
    event_alarm(EVENT_SOUND_ID_DCCFAIL);
    r->fail_reported = 1;
    raise_event(r, "SENDFAIL", EVENT_CODE_SENDFAIL);
    // The event may have closed sends: start again from the head next second.
    if (!dcc_send_is_valid(r)) return;
    agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SENDS_GETS, AGENT_EVENT_SEND_FAILED,
                            r->file, r->nick, nullptr);
    char line[TEXT_MAX];
    snprintf(line, sizeof line, text_of(STR_DCC_SEND_TIMED_OUT), r->file, r->nick);
    dcc_status_print(line, 1);
    close_window_later(r);
    // A freed record ends the pass, since its next pointer is gone.
    if (free_if_windowless(r)) return;
  }
}

// ---------------------------------------------------------------- through the proxy

void dcc_send_request(dcc_send_rec* rec, const char* address_text, unsigned long ip, int flags) {
  // flags is a bit set. Bit 1 sends a NOTICE and shows the sending-request status. Bit 2 sends the
  // CTCP offer with ip as given and no token. Bit 4, used only when bit 2 is clear, sends the
  // offer with the ip parsed from address_text and the record's token. send_listen passes 3 and
  // the proxy path passes 5.
  if (flags & 1) {
    status(rec, STR_DCC_SENDING_REQUEST);
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "NOTICE %s :DCC Send %s (%s)\n", rec->nick, rec->file, address_text);
    server_send_line(line, 0);
  }
  if (flags & 2)
    dcc_send_offer_ctcp(rec->nick, rec->file, ip, rec->port, rec->size, 0);
  else if (flags & 4)
    dcc_send_offer_ctcp(rec->nick, rec->file, dcc_ip_number(address_text), rec->port, rec->size,
                        rec->token);
  status(rec, STR_DCC_AWAITING_REPLY);
}

// Draws a number in 1..0x7FFFFFFF and draws again while any send or chat holds it, so 0 stays free
// to mean no token.
unsigned long dcc_send_new_token() {
  for (;;) {
    unsigned long token =
        static_cast<unsigned long>(static_cast<unsigned long long>(random_next()) % 0x7FFFFFFFull) + 1;
    int held = 0;
    for (dcc_send_rec* r = dcc_send_list; r && !held; r = r->next) held = r->token == token;
    for (dcc_chat_rec* r = dcc_chat_list; r && !held; r = r->next) held = r->token == token;
    if (!held) return token;
  }
}

namespace {

// Through the proxy: a BIND for an offer (the proxy listens for the peer), a CONNECT to a
// DCC Server.
void send_through_firewall(dcc_send_rec* rec, int request) {
  // Fails at once when no proxy host is set. A send without a token gets one, since the proxy
  // offer carries it. For BIND, the address shown becomes the proxy host.
  if (!firewall_host()[0]) {
    dcc_send_fail(rec, text_of(STR_DCC_NO_FIREWALL_ADDRESS));
    return;
  }
  if (!rec->token) rec->token = dcc_send_new_token();
  status(rec, STR_DCC_CONTACTING_FIREWALL);
  if (request == FIREWALL_BIND) {
    str_copy(rec->address, firewall_host(), sizeof rec->address);
    refresh(rec);
  }
  firewall_dcc_start(request, rec->address, rec->port, FIREWALL_OWNER_SEND, rec);
}

}  // namespace

void dcc_send_on_firewall(dcc_send_rec* rec, const firewall_dcc_report& report) {
  // A report for a send that is gone, no longer waiting, or already holding a socket is dropped. A
  // ready socket that arrives with it is closed, since no record takes it.
  if (!dcc_send_is_valid(rec) || rec->state != DCC_SEND_WAITING || rec->socket != DCC_NO_SOCKET) {
    if (report.what == FIREWALL_DCC_READY) closesocket(static_cast<SOCKET>(report.socket));
    return;
  }
  rec->last_activity = time_now();
  // BOUND: the proxy listens for the peer, and the offer names the proxy's address and port with
  // the token (flags 5: the notice and the tokened offer).
  if (report.what == FIREWALL_DCC_BOUND) {
    // The offer names where the proxy listens, with the token.
    rec->port = report.port;
    char address[32];
    dcc_ip_text(report.ip, address, sizeof address);
    dcc_send_request(rec, address, report.ip, 5);
    refresh(rec);
    return;
  }
  // READY: the proxy connection is up. A DCC Server send continues as if its connect had
  // completed, which sends "120"; an offer starts the data at once.
  if (report.what == FIREWALL_DCC_READY) {
    rec->socket = report.socket;
    if (rec->server_stage) {
      dcc_send_on_connect(rec, WSAMAKESELECTREPLY(FD_CONNECT, 0));
      return;
    }
    rec->state = DCC_SEND_SENDING;
    start_data(rec);
    return;
  }
  // Report codes 1 and 6 have their own texts; every other code fails as a connection failure.
  int text = report.code == 1 ? STR_DCC_NO_FIREWALL_ADDRESS
             : report.code == 6 ? STR_DCC_NO_SOCKS_ADDRESS
                                : STR_DCC_CONNECTION_FAILED;
  dcc_send_fail(rec, text_of(text));
}

// ---------------------------------------------------------------- the pump's pieces

unsigned long dcc_send_chunk(unsigned long packet_size, unsigned long in_flight,
                             unsigned long window, unsigned long capacity) {
  // Returns 0 when the window is full or the packet size is zero. The packet count rounds up, as
  // writing one packet at a time would. If not even one packet fits the buffer, one packet is
  // still returned, and dcc_send_write caps it to the buffer. For example, packet 8192, nothing in
  // flight, window 100000 and capacity 81920: 13 packets wanted, 10 fit, so 81920 bytes.
  if (!packet_size || in_flight >= window) return 0;
  // As many whole packets as writing one packet at a time would send before the window
  // is full, as long as they fit the buffer.
  unsigned long packets = (window - in_flight + packet_size - 1) / packet_size;
  unsigned long fit = capacity / packet_size;
  if (packets > fit) packets = fit ? fit : 1;
  return packets * packet_size;
}

namespace {

// Fast sends write the packets their window takes in one go: room for ten of the largest.
char pump_block[10 * 8192];

// The bytes sent and not yet acknowledged; none when a peer acknowledged more than it was
// sent (the difference would wrap round and hold the send until it times out).
unsigned long unacknowledged(const dcc_send_rec* rec) {
  return rec->sent > rec->acked ? rec->sent - rec->acked : 0;
}

// Returns the shared pump block and its size. One block serves all sends, and it is filled and
// written within a single dcc_send_write pass.
char* pump_buffer(unsigned long* capacity) {
  *capacity = sizeof pump_block;
  return pump_block;
}

// 1 when a message other than this send's own socket notification waits: the send then
// waits for timer 128 (or its next acknowledgement) so that the interface stays responsive.
int pump_yield(dcc_send_rec* rec) {
  MSG message;
  // PM_NOREMOVE only looks, so the message stays queued for the loop.
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return 0;
  if (message.message == WM_DCC_SEND_SOCKET && message.wParam == rec->socket) return 0;
  rec->wait_flag = 1;
  start_pace_timer();
  return 1;
}

}  // namespace

// ---- socket notifications of the frame

void dcc_send_socket_message(UINT message, WPARAM wParam, LPARAM lParam) {
  // Finds the send that holds the socket in wParam and ignores sockets no send holds. Each message
  // id matches the phase the socket was selected for. In the connect and accept phases, an
  // unexpected event ends the send.
  dcc_send_rec* rec = dcc_send_find_by_socket(static_cast<SOCKET>(wParam));
  if (!rec) return;
  int event = WSAGETSELECTEVENT(lParam);
  switch (message) {
    case WM_DCC_SEND_CONNECT:
      if (event == FD_CONNECT || event == FD_READ)
        dcc_send_on_connect(rec, lParam);
      else
        dcc_send_finish(rec, lParam);
      break;
    case WM_DCC_SEND_ACCEPT:
      if (event == FD_ACCEPT)
        dcc_send_on_accept(rec, lParam);
      else
        dcc_send_finish(rec, lParam);
      break;
    case WM_DCC_SEND_SOCKET:
      if (event == FD_READ)
        dcc_send_read_ack(rec, lParam);
      else if (event == FD_WRITE)
        dcc_send_write(rec, lParam);
      else if (event == FD_CLOSE)
        dcc_send_finish(rec, lParam);
      break;
  }
}

// Offers a file to a nick unless the remote-send limit is reached or a created, waiting or sending
// send of the same path to the same nick exists. Both the nick and the folder-plus-file path are
// compared ignoring case.
void dcc_send_offer(const char* nick, const char* path) {
  if (dcc_send_limit_reached()) return;
  for (const dcc_send_rec* send = dcc_send_list; send; send = send->next) {
    // A send that is over (its window may stay open) no longer holds the file back.
    if (send->state != DCC_SEND_CREATED && send->state != DCC_SEND_WAITING &&
        send->state != DCC_SEND_SENDING)
      continue;
    char sending[2 * MAX_PATH];
    snprintf(sending, sizeof sending, "%s%s", send->folder, send->file);
    if (_stricmp(send->nick, nick) == 0 && _stricmp(sending, path) == 0) return;
  }
  // Starts the send with no remote owner, unpaced and without close-when-done.
  dcc_send_start(nick, path, 0, 0, 0);
}
