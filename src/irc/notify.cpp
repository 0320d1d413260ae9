/*
 * Tracks whether the nicks in the notify list are on IRC and reports each change. The entries form
 * a singly linked list in load order. When the message of the day ends, notify_send_watch_list(1)
 * either hands the list to the server as a WATCH list (when watch_limit is at least 1) or falls
 * back to ISON polling. In ISON mode, notify_tick counts seconds up to notify_interval and then
 * polls. ison_poll splits the nicks into notify_pending lines and sends only the first; each 303
 * reply settles the oldest sent line in notify_ison_reply, which then sends the next one.
 * Sightings from any source go through seen and left, which set the entry's state, raise NOTIFY or
 * UNOTIFY, speak the event and refresh the toolbar button and the Notify List window.
 */
#include "irc/notify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/options_irc.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/ial.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/address_book.h"
#include "ui/colours.h"
#include "ui/list_windows.h"
#include "ui/nick_colours.h"
#include "ui/popup_menu.h"
#include "ui/sound.h"
#include "ui/hotlink.h"
#include "ui/toolbar.h"
#include "ui/window.h"

notify_entry* notify_list;
int notify_watch_mode;
line_list* notify_pending;
int notify_counter;
const char* notify_event_nick;
const char* notify_event_address;

namespace {

constexpr int STR_ON_IRC_AT = 4201;
constexpr int STR_ON_IRC = 4202;
constexpr int STR_LEFT_IRC = 4203;
constexpr int STR_NOBODY = 4204;
constexpr char NOTIFY_WINDOW_NAME[] = "Notify List";
// On servers with the extended feature, an ISON line holds at most this many nicks; elsewhere only
// NOTIFY_LINE_MAX limits a line.
constexpr int ISON_NICKS_EXTENDED = 25;
// Lower bound, in seconds, of the poll interval.
constexpr int POLL_MIN = 30;

// "No one in your notify list is on IRC" was shown and nobody has been seen since.
int nobody_shown;

int notify_on() { return option_get(OPT_NOTIFY_ON) != 0; }

int connected() {
  return server_connection.socket != INVALID_SOCKET && server_connection.registered;
}

void send(const char* line) { server_send_line(line, 0); }

// Copies the text between `from` and the nearest of the markers after it, trimmed.
void part_copy(char* out, size_t size, const char* from, const char* end) {
  while (from < end && *from == ' ') from++;
  while (end > from && end[-1] == ' ') end--;
  // Assumes size is at least 1. The text is cut to size - 1 bytes; for example, " bob  " with a
  // 4-byte out gives "bob".
  size_t n = static_cast<size_t>(end - from);
  if (n >= size) n = size - 1;
  memcpy(out, from, n);
  out[n] = 0;
}

void address_refresh(notify_entry* e) {
  char address[IAL_ADDRESS_MAX + 1];
  // The address is changed only when the address list knows the nick. A leading "nick!" is dropped
  // so that user@host is stored, the same form that WATCH replies give.
  if (ial_get_address(e->nick, address, sizeof address)) {
    const char* bang = strchr(address, '!');
    str_copy(e->address, bang ? bang + 1 : address, sizeof e->address);
  }
}

// 1 when the blank-separated list names the word (case-insensitive).
int word_listed(const char* list, const char* word) {
  size_t n = strlen(word);
  // The loop also ends on trailing blanks: at the NUL, strcspn gives 0, so p stops moving and the
  // loop condition fails.
  for (const char* p = list; *p;) {
    while (*p == ' ') p++;
    size_t length = strcspn(p, " ");
    if (length == n && !_strnicmp(p, word, n)) return 1;
    p += length;
  }
  return 0;
}

void nobody_check() {
  // Returns as soon as any entry is on IRC. With an empty list nothing is shown. The message
  // appears once until seen() clears nobody_shown.
  for (notify_entry* e = notify_list; e; e = e->next)
    if (e->state == NOTIFY_ON_IRC) return;
  if (nobody_shown || !notify_list) return;
  nobody_shown = 1;
  char text[TEXT_MAX];
  if (status_window) window_print(status_window, string_table_get(STR_NOBODY, text), colour_info);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_NOTIFY, AGENT_EVENT_NOTIFY_NOBODY, nullptr,
                          nullptr, nullptr);
}

// Raises NOTIFY or UNOTIFY for an entry, with its nick and address as the event's; the
// report is shown unless a handler halted it (and the entry is still listed).
void raise_event(const notify_entry* e, const char* name, int code) {
  // The nick and address are copied to local buffers because a handler may remove the entry. The
  // entry is therefore looked up again by nick before the report is shown.
  char nick[NOTIFY_NICK_MAX + 1];
  str_copy(nick, e->nick, sizeof nick);
  char address[NOTIFY_ADDRESS_MAX + 1];
  str_copy(address, e->address, sizeof address);
  int events = remote_enabled();
  // The outer values are saved and restored so that an event raised from inside another handler
  // leaves the outer handler's nick and address intact.
  const char* outer_nick = notify_event_nick;
  const char* outer_address = notify_event_address;
  notify_event_nick = nick;
  notify_event_address = address;
  if (event_before(irc_current_message, name, code, events)) {
    if (notify_entry* still = notify_find(nick)) notify_report(still);
  }
  event_after(irc_current_message, name, code, events);
  notify_event_nick = outer_nick;
  notify_event_address = outer_address;
}

void seen(notify_entry* e, const char* user_host) {
  // answered is set even when nothing changes, so the current poll counts as having answered for
  // this entry.
  e->answered = 1;
  if (e->state == NOTIFY_ON_IRC) return;
  e->state = NOTIFY_ON_IRC;
  e->seen_time = time_now();
  nobody_shown = 0;
  address_refresh(e);
  // The user@host from a WATCH reply is used only when the address list gave nothing.
  if (!e->address[0] && user_host && *user_host) str_copy(e->address, user_host, sizeof e->address);
  char nick[NOTIFY_NICK_MAX + 1];
  str_copy(nick, e->nick, sizeof nick);
  // The nick and flags are copied before the event is raised, because the handler may delete e;
  // nothing reads e after raise_event.
  int flags = e->flags;
  raise_event(e, "NOTIFY", EVENT_CODE_NOTIFY);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_NOTIFY, AGENT_EVENT_NOTIFY_ON, nick,
                          nullptr, nullptr);
  toolbar_update_notify_button();
  notify_window_refresh();
  // The Notify List's switchbar button shows the sighting while another window is looked at.
  window_rec* list = window_find_by_name(NOTIFY_WINDOW_NAME);
  if (list && list->type == WINDOW_NOTIFY && list->hwnd) switchbar_mark_activity(list->hwnd);
  if (flags & NOTIFY_WHOIS) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "WHOIS %s\n", nick);
    send(line);
  }
}

void left(notify_entry* e) {
  e->answered = 1;
  // Only an entry seen on IRC can leave. An entry still NOTIFY_NOT_SEEN stays so when a poll
  // misses it, so the first poll raises no UNOTIFY.
  if (e->state != NOTIFY_ON_IRC) return;
  e->state = NOTIFY_LEFT;
  char nick[NOTIFY_NICK_MAX + 1];
  str_copy(nick, e->nick, sizeof nick);
  raise_event(e, "UNOTIFY", EVENT_CODE_UNOTIFY);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_NOTIFY, AGENT_EVENT_NOTIFY_OFF, nick,
                          nullptr, nullptr);
  toolbar_update_notify_button();
  notify_window_refresh();
}

// Sends the first pending ISON line that has not gone yet.
void pending_send_next() {
  for (line_list* node = notify_pending; node; node = node->next) {
    // Lines are sent in list order, so the tagged lines are always at the head; notify_ison_reply
    // relies on this by checking only the first node's tag.
    if (node->tag) continue;
    node->tag = 1;
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "%s\n", node->text);
    send(line);
    return;
  }
}

void ison_poll() {
  // Polling replaces any WATCH mode, and the new batch discards the lines of an unanswered earlier
  // batch.
  notify_watch_mode = 0;
  line_list_free(notify_pending);
  notify_pending = nullptr;
  int per_line = (server_features.feature_bits & SERVER_FEATURE_EXTENDED) ? ISON_NICKS_EXTENDED : 0;
  char line[NOTIFY_LINE_MAX + 8];
  int nicks = 0;
  str_copy(line, "ISON", sizeof line);
  for (notify_entry* e = notify_list; e; e = e->next) {
    e->answered = 0;
    size_t length = strlen(line);
    // A new line starts before a nick that would push the text past NOTIFY_LINE_MAX or past the
    // per-line cap. The nicks test keeps at least one nick on every line. For example, 60 entries
    // on an extended server give lines of 25, 25 and 10 nicks.
    if (nicks && (length + 1 + strlen(e->nick) > NOTIFY_LINE_MAX || (per_line && nicks >= per_line))) {
      notify_pending = line_list_insert(notify_pending, line, LINE_APPEND, 0);
      str_copy(line, "ISON", sizeof line);
      nicks = 0;
      length = 4;
    }
    snprintf(line + length, sizeof line - length, " %s", e->nick);
    nicks++;
  }
  if (nicks) notify_pending = line_list_insert(notify_pending, line, LINE_APPEND, 0);
  // Only the first line goes out now; each 303 reply sends the next one.
  pending_send_next();
}

void watch_start() {
  // "WATCH C" first clears the server's list. At most watch_limit entries are added, each as "
  // +nick". A line that would exceed NOTIFY_LINE_MAX (2 bytes for " +") is sent as it stands, and
  // the rest follow on plain "WATCH" lines.
  notify_watch_mode = 1;
  line_list_free(notify_pending);
  notify_pending = nullptr;
  char line[NOTIFY_LINE_MAX + 8];
  str_copy(line, "WATCH C", sizeof line);
  int count = 0;
  for (notify_entry* e = notify_list; e && count < server_features.watch_limit; e = e->next, count++) {
    size_t length = strlen(line);
    if (length + 2 + strlen(e->nick) > NOTIFY_LINE_MAX) {
      str_copy(line + length, "\n", sizeof line - length);
      send(line);
      str_copy(line, "WATCH", sizeof line);
      length = 5;
    }
    snprintf(line + length, sizeof line - length, " +%s", e->nick);
  }
  size_t length = strlen(line);
  str_copy(line + length, "\n", sizeof line - length);
  send(line);
}

}  // namespace

// ---------------------------------------------------------------- the list

notify_entry* notify_find(const char* nick) {
  if (!nick) return nullptr;
  for (notify_entry* e = notify_list; e; e = e->next)
    if (!_stricmp(e->nick, nick)) return e;
  return nullptr;
}

int notify_count() {
  int n = 0;
  for (notify_entry* e = notify_list; e; e = e->next) n++;
  return n;
}

notify_entry* notify_add(const char* text) {
  // A leading "+" sets NOTIFY_WHOIS. The nick is the text before the first NOTE: or WAVE: marker,
  // trimmed and cut at its first blank. Each part runs up to the other marker when that marker
  // follows it, else to the end. For example, "+bob NOTE:friend WAVE:ding.wav" gives nick "bob",
  // note "friend" and sound "ding.wav".
  if (!text) return nullptr;
  while (*text == ' ') text++;
  int flags = 0;
  if (*text == '+') {
    flags |= NOTIFY_WHOIS;
    text++;
  }
  const char* end = text + strlen(text);
  const char* note = strstr(text, "NOTE:");
  const char* wave = strstr(text, "WAVE:");
  const char* nick_end = end;
  if (note && note < nick_end) nick_end = note;
  if (wave && wave < nick_end) nick_end = wave;
  char nick[NOTIFY_NICK_MAX + 1];
  part_copy(nick, sizeof nick, text, nick_end);
  nick[strcspn(nick, " ")] = 0;
  // Nicks are compared case-insensitively, so "Bob" is refused while "bob" is listed.
  if (!nick[0] || notify_find(nick)) return nullptr;
  notify_entry* e = new (std::nothrow) notify_entry();
  if (!e) {
    script_report_error(nullptr, nullptr, "Notify", SCRIPT_ERROR_ALLOCATION);
    return nullptr;
  }
  str_copy(e->nick, nick, sizeof e->nick);
  e->flags = flags;
  if (note) part_copy(e->note, sizeof e->note, note + 5, wave && wave > note ? wave : end);
  if (wave) part_copy(e->sound, sizeof e->sound, wave + 5, note && note > wave ? note : end);
  // New entries are appended at the tail, so the list keeps the order in which notify_list_save
  // writes it back.
  notify_entry** tail = &notify_list;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  // Nick colours may ask for the notify list.
  cnick_recolour_all();
  notify_window_refresh();
  return e;
}

int notify_remove(const char* nick) {
  for (notify_entry** p = &notify_list; *p; p = &(*p)->next) {
    // Case-insensitive. Only the first match is removed, and notify_add keeps nicks unique.
    if (_stricmp((*p)->nick, nick)) continue;
    notify_entry* e = *p;
    *p = e->next;
    delete e;
    cnick_recolour_all();
    notify_window_refresh();
    return 1;
  }
  return 0;
}

void notify_entry_text(const notify_entry* e, char* out, size_t size) {
  int n = snprintf(out, size, "%s%s", e->flags & NOTIFY_WHOIS ? "+" : "", e->nick);
  // Each addition is made only while the text so far fit in out, so a truncated snprintf result
  // never moves the write position past the buffer.
  if (e->note[0] && n >= 0 && static_cast<size_t>(n) < size)
    n += snprintf(out + n, size - static_cast<size_t>(n), " NOTE:%s", e->note);
  if (e->sound[0] && n >= 0 && static_cast<size_t>(n) < size)
    snprintf(out + n, size - static_cast<size_t>(n), " WAVE:%s", e->sound);
}

void notify_settings_load() {
  // Loading replaces the list rather than adding to it. Empty or duplicate stored lines are
  // dropped by notify_add.
  notify_list_free();
  line_list* lines = ini_read_list("notify", "n", nullptr, ini_path, INI_LIST_PLAIN);
  for (line_list* node = lines; node; node = node->next) notify_add(node->text);
  line_list_free(lines);
}

void notify_list_save() {
  line_list* lines = nullptr;
  for (notify_entry* e = notify_list; e; e = e->next) {
    char text[TEXT_MAX];
    notify_entry_text(e, text, sizeof text);
    lines = line_list_insert(lines, text, LINE_APPEND, 0);
  }
  ini_write_list("notify", "n", lines, ini_path);
  line_list_free(lines);
}

void notify_list_free() {
  bool had_entries = notify_list != nullptr;
  while (notify_list) {
    notify_entry* e = notify_list;
    notify_list = e->next;
    delete e;
  }
  // The pending ISON lines go too, because their replies would name entries that are gone.
  line_list_free(notify_pending);
  notify_pending = nullptr;
  if (had_entries) cnick_recolour_all();
}

// ---------------------------------------------------------------- the window

int notify_show_all = 1;

std::string notify_window_line(const notify_entry* e) {
  std::string line = e->nick;
  // A row reads, for example, "bob on IRC (user@host) at 14:05 [friend]". The address and time
  // appear only for an entry on IRC, and each also depends on its option.
  line += e->state == NOTIFY_ON_IRC ? " on IRC" : e->state == NOTIFY_LEFT ? " left IRC" : " not seen";
  if (e->state == NOTIFY_ON_IRC && e->address[0] && !option_get(OPT_NOTIFY_HIDE_ADDRESS))
    line += std::string(" (") + e->address + ")";
  if (e->state == NOTIFY_ON_IRC && e->seen_time > 0 && option_get(OPT_NOTIFY_SHOW_TIME)) {
    time_t seen = e->seen_time;
    char when[16];
    struct tm* t = localtime(&seen);
    if (t && strftime(when, sizeof when, " at %H:%M", t)) line += when;
  }
  if (e->note[0]) line += std::string(" [") + e->note + "]";
  return line;
}

void notify_window_close() {
  window_rec* rec = window_find_by_name(NOTIFY_WINDOW_NAME);
  if (rec && rec->type == WINDOW_NOTIFY && rec->hwnd) window_destroy(rec->hwnd);
}

void notify_window_refresh() {
  window_rec* rec = window_find_by_name(NOTIFY_WINDOW_NAME);
  if (!rec || rec->type != WINDOW_NOTIFY || !rec->listbox) return;
  int on = 0, all = 0;
  // Redraw is off while the list box is refilled, then the box is repainted once. The title counts
  // every entry, even those hidden by show-all being 0.
  SendMessageA(rec->listbox, WM_SETREDRAW, FALSE, 0);
  SendMessageA(rec->listbox, LB_RESETCONTENT, 0, 0);
  for (notify_entry* e = notify_list; e; e = e->next) {
    all++;
    if (e->state == NOTIFY_ON_IRC) on++;
    if (!notify_show_all && e->state != NOTIFY_ON_IRC) continue;
    std::string line = notify_window_line(e);
    SendMessageA(rec->listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SendMessageA(rec->listbox, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(rec->listbox, nullptr, TRUE);
  char title[64];
  snprintf(title, sizeof title, "Notify List (%d/%d)", on, all);
  SetWindowTextA(rec->hwnd, title);
}

void notify_window_open(int hidden) {
  HWND was = active_window;
  window_rec* rec = window_find_by_name(NOTIFY_WINDOW_NAME);
  if (!rec || rec->type != WINDOW_NOTIFY) {
    if (!window_create(NOTIFY_WINDOW_NAME, WINDOW_NOTIFY, 0, 0)) return;
  } else if (rec->hwnd && !hidden) {
    window_show(rec->hwnd, 1);
  }
  notify_window_refresh();
  if (!hidden) return;
  // Kept up to date but not shown: the window that was active stays so.
  rec = window_find_by_name(NOTIFY_WINDOW_NAME);
  if (!rec || !rec->hwnd) return;
  ShowWindow(rec->hwnd, SW_HIDE);
  // Focus is handed back only if the hidden window had become the active one, and only to a window
  // that still exists.
  if (active_window != rec->hwnd) return;
  active_window = nullptr;
  if (was && was != rec->hwnd && window_find_by_hwnd(was)) window_activate(was, nullptr);
}

int notify_popup_command(HWND window, int id) {
  switch (id) {
    case NOTIFY_MENU_SHOW_ALL:
      notify_show_all = !notify_show_all;
      notify_window_refresh();
      return 1;
    case NOTIFY_MENU_UPDATE:
      if (list_hooks.run_fixed) list_hooks.run_fixed(status_window, "/notify", nullptr);
      return 1;
    case NOTIFY_MENU_OPTIONS:
      // The notify entries are kept in the address book's Notify page.
      if (main_window)
        PostMessageA(main_window, WM_COMMAND, CMD_ADDRESS_BOOK,
                     address_book_command_param(ABOOK_PAGE_NOTIFY));
      return 1;
    default:
      break;
  }
  // Other items: the query popup's item for the selected nick, run in the Status window.
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->listbox) return 0;
  LRESULT caret = SendMessageA(rec->listbox, LB_GETCARETINDEX, 0, 0);
  LRESULT length = caret >= 0 ? SendMessageA(rec->listbox, LB_GETTEXTLEN, static_cast<WPARAM>(caret), 0) : LB_ERR;
  if (caret < 0 || length == LB_ERR || length <= 0) return 0;
  std::string line(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(rec->listbox, LB_GETTEXT, static_cast<WPARAM>(caret), reinterpret_cast<LPARAM>(&line[0]));
  // Each row begins with the nick (see notify_window_line), so the text up to the first blank is
  // the nick the query popup works on.
  str_copy(popup_menu_nick, line.substr(0, line.find(' ')).c_str(), sizeof popup_menu_nick);
  return popup_item_run(window, POPUP_QUERY, id);
}

// ---------------------------------------------------------------- the watch

int notify_interval() {
  int n = notify_count();
  // For example, 12 entries poll every 30 seconds and 45 entries every 45 seconds.
  return n < POLL_MIN ? POLL_MIN : n;
}

void notify_tick() {
  // No poll is sent while the server keeps a WATCH list, while an ISON batch is unanswered, or
  // before the connect actions have run.
  if (!notify_on() || !connected() || notify_watch_mode || notify_pending ||
      server_connection.connect_actions_pending || !notify_list)
    return;
  if (++notify_counter < notify_interval()) return;
  notify_counter = 0;
  notify_send_watch_list(0);
}

void notify_reset() {
  for (notify_entry* e = notify_list; e; e = e->next) {
    e->state = NOTIFY_NOT_SEEN;
    e->answered = 0;
  }
  line_list_free(notify_pending);
  notify_pending = nullptr;
  // The next connection starts over in ISON mode until notify_send_watch_list(1) chooses again.
  notify_watch_mode = 0;
  notify_counter = 0;
  nobody_shown = 0;
  toolbar_update_notify_button();
  notify_window_refresh();
}

void notify_update_address(const char* nick) {
  for (notify_entry* e = notify_list; e; e = e->next)
    if (!nick || !_stricmp(e->nick, nick)) address_refresh(e);
}

void notify_send_watch_list(int start) {
  if (!notify_on() || !connected()) return;
  // A start discards any pending batch and the count. If the server accepts WATCH, the list is
  // handed over and polling ends. A later non-start call does nothing in WATCH mode, since the
  // server then reports the changes itself.
  if (start) {
    line_list_free(notify_pending);
    notify_pending = nullptr;
    notify_counter = 0;
    if (server_features.watch_limit >= 1) {
      watch_start();
      return;
    }
  } else if (notify_watch_mode) {
    return;
  }
  if (notify_list) ison_poll();
}

void notify_send_one(const char* nick) {
  // In ISON mode nothing is sent: the next poll includes the new entry.
  if (!notify_on() || !connected() || !notify_watch_mode) return;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "WATCH +%s\n", nick);
  send(line);
}

// ---------------------------------------------------------------- sightings

void notify_nick_seen(const char* nick) {
  if (!notify_on() || !nick) return;
  notify_entry* e = notify_find(nick);
  if (e) seen(e, nullptr);
}

void notify_nick_left(const char* nick) {
  // Unlike notify_nick_seen and notify_nick_absent, this acts even with the notify option off.
  notify_entry* e = notify_find(nick);
  if (e) left(e);
}

void notify_nick_absent(const char* nick) {
  if (notify_on()) notify_nick_left(nick);
}

void notify_report(notify_entry* e) {
  char text[TEXT_MAX], format[TEXT_MAX];
  int n = snprintf(text, sizeof text, "*** %s", e->nick);
  if (e->state == NOTIFY_ON_IRC && e->address[0])
    n += snprintf(text + n, sizeof text - static_cast<size_t>(n), string_table_get(STR_ON_IRC_AT, format), e->address);
  else if (e->state == NOTIFY_ON_IRC)
    n += snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", string_table_get(STR_ON_IRC, format));
  else
    n += snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", string_table_get(STR_LEFT_IRC, format));
  if (e->note[0] && n >= 0 && static_cast<size_t>(n) < sizeof text)
    snprintf(text + n, sizeof text - static_cast<size_t>(n), " [%s]", e->note);
  // The Status window by default, or the active window when that option is on. With the
  // notify-window-only option, nothing is printed.
  HWND window = status_window;
  if (option_get(OPT_NOTIFY_IN_ACTIVE) && active_window && window_find_by_hwnd(active_window))
    window = active_window;
  // With "only show notifies in notify window" the notify window alone shows them.
  if (option_get(OPT_NOTIFY_ONLY_IN_WINDOW)) window = nullptr;
  if (window) window_print(window, text, colour_item_table[COLOUR_ITEM_NOTIFY].index);
  // The sound is played only when its file exists.
  if (e->sound[0] && GetFileAttributesA(e->sound) != INVALID_FILE_ATTRIBUTES)
    play_sound_file(e->sound, 0);
}

int notify_ison_reply(irc_message* m) {
  line_list* asked = notify_pending;
  // With no line of the poll sent, the reply answers some other ISON, and 0 leaves it to be shown.
  if (!asked || !asked->tag) return 0;
  // The nicks of the line that was asked: those the reply names are on IRC, the others not.
  char nicks[TEXT_MAX];
  // Skips the "ISON" prefix, leaving the blank-separated nicks that were asked about.
  str_copy(nicks, asked->text + 4, sizeof nicks);
  notify_pending = line_list_drop_first(notify_pending);
  // The nicks the reply names (its last word holds blanks).
  char online[TEXT_MAX];
  irc_words_join(m, 3, online, sizeof online);
  for (char* word = nicks; *word;) {
    while (*word == ' ') word++;
    char* end = word + strcspn(word, " ");
    // The end of the text is noted before it is cut, so the walk stops after the last nick instead
    // of stepping past the NUL.
    int last_word = *end == 0;
    *end = 0;
    notify_entry* e = *word ? notify_find(word) : nullptr;
    word = last_word ? end : end + 1;
    if (!e) continue;
    // Asked-about nicks that the reply names are seen; the others leave. Entries on other pending
    // lines are untouched until their own replies arrive.
    int named = word_listed(online, e->nick);
    if (named)
      seen(e, nullptr);
    else
      left(e);
  }
  // Once the last line of the batch is settled, notify_pending is empty. That lets notify_tick
  // count again, and the "nobody" check runs.
  if (notify_pending)
    pending_send_next();
  else
    nobody_check();
  return 1;
}

namespace {

// The entry of the nick a WATCH reply names, NULL when none.
notify_entry* watch_entry(irc_message* m) {
  // Word 3 holds the watched nick; a shorter reply names no entry.
  if (!m || m->last < 3) return nullptr;
  return notify_find(m->tokens[3]);
}

}  // namespace

void notify_watch_seen(irc_message* m) {
  notify_entry* e = watch_entry(m);
  if (e && notify_on()) {
    char user_host[NOTIFY_ADDRESS_MAX + 1] = "";
    // A "*" user means the server gave no address, so user_host stays "" and seen() keeps whatever
    // the address list knows.
    if (m->last >= 5 && strcmp(m->tokens[4], "*"))
      snprintf(user_host, sizeof user_host, "%s@%s", m->tokens[4], m->tokens[5]);
    seen(e, user_host);
  }
}

void notify_watch_left(irc_message* m) {
  if (notify_entry* e = watch_entry(m)) left(e);
}

void notify_watch_end(irc_message* m) {
  // The end of the WATCH list is the point when the initial replies have all arrived, so this is
  // when the "nobody on IRC" message can be given.
  if (!m || m->last < 2) return;
  nobody_check();
}
