// Numeric replies of the server: registration, the nick-in-use handling and the common
// display every reply ends in.
#include <winsock2.h>

#include "irc/numerics.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/join_pending.h"
#include "core/options_irc.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/chanlist.h"
#include "irc/chanmodes.h"
#include "irc/channel.h"
#include "irc/dns.h"
#include "irc/duration.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/links.h"
#include "irc/mode.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/user_hooks.h"
#include "irc/text_convert.h"
#include "ui/address_book.h"
#include "ui/colours.h"
#include "ui/lock.h"
#include "ui/nicklist.h"
#include "ui/titles.h"
#include "ui/tray.h"
#include "ui/url_list.h"
#include "ui/window.h"

#include <string>
#include <vector>

line_list* who_pending_list;
HWND whois_window;
char ison_single_nick[100];

void who_pending_add(const char* channel) {
  if (!channel || !*channel) return;
  line_list* head = line_list_insert(who_pending_list, channel, LINE_APPEND, 0);
  if (head) who_pending_list = head;
}

void who_pending_free() {
  line_list_free(who_pending_list);
  who_pending_list = nullptr;
}

void whois_channels_text(const char* nick, const char* channels, char* out, size_t size) {
  if (!out || !size) return;
  int n = snprintf(out, size, "%s on %s", nick ? nick : "", channels ? channels : "");
  if (n >= 0 && static_cast<size_t>(n) < size) return;
  static const char more[] = " ... (too many)";
  if (size <= sizeof more) {
    out[0] = 0;
    return;
  }
  size_t keep = size - sizeof more;   // the part before the note, with its NUL's room
  out[keep] = 0;
  char* blank = strrchr(out, ' ');
  if (blank && blank > out) *blank = 0;
  str_copy(out + strlen(out), more, size - strlen(out));
}

namespace {

const char* word(irc_message* m, int index) {
  if (index < 0 || index > m->last || !m->tokens[index]) return nullptr;
  return m->tokens[index];
}

// The raw event and the display: `text` when given, else the words from m->trailing on;
// nothing when show is 0. Returns 0 when a script halted the default display.
int common_display(irc_message* m, const char* text = nullptr, int show = 1) {
  if (remote_raw_active()) {
    HWND target = event_target_window;
    int colour = event_colour;
    int flush_before = event_flush_before, flush_after = event_flush_after;
    int next_line = next_line_flag, highlight = print_highlight;
    char number[16];
    snprintf(number, sizeof number, "%d", m->numeric);
    if (!event_trigger(m, number, EVENT_CODE_RAW, 0)) return 0;
    event_target_window = target;
    event_colour = colour;
    event_flush_before = flush_before;
    event_flush_after = flush_after;
    next_line_flag = next_line;
    print_highlight = highlight;
  }
  if (!show) return 1;
  if (text) {
    str_copy(irc_format_buffer[0], text, sizeof irc_format_buffer[0]);
    irc_show_params(m, -1);
  } else {
    irc_show_params(m, m->trailing);
  }
  return 1;
}

// Words shown by default: an unknown reply with at least four words from word 3 (the own
// nick and the number are not shown), else from the trailing word.
void show_from_default(irc_message* m) {
  if (m->last >= 3)
    m->trailing = 3;
  else if (!m->trailing)
    m->trailing = m->last >= 2 ? 2 : m->last;
}


// Set while the USERHOST reply for the own nick is to give the local address.
int local_host_sought;

// The client's own host as the server sees it: a dotted address is taken at once, a name is
// resolved first.
void local_host_from_server(const char* text) {
  char host[256];
  size_t n = strcspn(text, " ");
  if (n >= sizeof host) n = sizeof host - 1;
  memcpy(host, text, n);
  host[n] = 0;
  while (n && ispunct(static_cast<unsigned char>(host[n - 1]))) host[--n] = 0;
  if (!host[0]) return;
  unsigned long address;
  if (server_is_dotted(host, &address)) {
    local_address_number = ntohl(address);
    str_copy(local_address_setting, host, sizeof local_address_setting);
    server_set_local_host();
  } else {
    dns_lookup_local_host(host);
  }
}

// The own host from the welcome text's "nick!user@host".
void welcome_local_address(irc_message* m) {
  if (!strcmp(local_address_setting, "127.0.0.1")) {
    local_address_setting[0] = 0;
    local_address_number = 0;
  }
  if (local_address_number && !option_get(OPT_LOCAL_BY_SERVER)) return;
  const char* text = m->trailing ? word(m, m->trailing) : nullptr;
  const char* at = text ? strchr(text, '@') : nullptr;
  if (!at) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "USERHOST %s\n", server_own_nick());
    server_send_line(line, 0);
    local_host_sought = 1;
    return;
  }
  local_host_from_server(at + 1);
}

void on_welcome(irc_message* m) {
  server_connection_rec& c = server_connection;
  c.registered = 1;
  if (main_window) KillTimer(main_window, TIMER_TRAY_ANIMATE);
  tray_activity(0);
  // Every channel window is rejoined after the message of the day, a kicked one too.
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL) continue;
    rec->joined = CHANNEL_STATE_REJOIN;
    rec->not_joined = 0;
    rec->mode_requests = 0;
  }
  server_address_list_free();
  if (ident_settings.only_while_connecting) identd_close(0);
  c.motd_pending = 0;
  c.nick_prompted = 0;
  local_host_sought = 0;
  if (const char* nick = word(m, 2)) server_own_nick_set(nick);
  if (const char* name = word(m, 0)) str_copy(c.server_name, name, sizeof c.server_name);
  network_name[0] = 0;
  server_features.network_name[0] = 0;
  server_features.network_given = 0;
  // The whole welcome text names the network, not its first word.
  char welcome[TEXT_MAX] = "";
  if (m->trailing) irc_words_join(m, m->trailing, welcome, sizeof welcome);
  if (m->trailing) network_from_welcome(welcome);
  chanlist_welcome_text(welcome);
  status_title_set(1);
  welcome_local_address(m);
  show_from_default(m);
}

// 376 and 422: the end of the message of the day; the first one runs the connect actions.
void on_motd_end(irc_message* m) {
  server_connection_rec& c = server_connection;
  c.motd_pending = 0;
  c.nick_prompted = 0;
  if (!c.connect_actions_pending) return;
  c.connect_actions_pending = 0;
  char line[TEXT_MAX];
  if (option_get(OPT_INVISIBLE)) {
    snprintf(line, sizeof line, "MODE %s +i\n", server_own_nick());
    server_send_line(line, 0);
  }
  if (connect_join_channel[0]) {
    if (lock_channel_refused(connect_join_channel)) {
      if (status_window) window_print(status_window, "* Channels locked in options dialog", colour_info);
    } else {
      snprintf(line, sizeof line, "JOIN %s\n", connect_join_channel);
      server_send_line(line, 0);
    }
    connect_join_channel[0] = 0;
  }
  notify_send_watch_list(1);
  // The notify window opens, leaving the active window as it was.
  if (option_get(OPT_NOTIFY_ON) && option_get(OPT_NOTIFY_WINDOW_ON_CONNECT)) {
    HWND was = active_window;
    notify_window_open();
    if (was && was != active_window && window_find_by_hwnd(was)) window_activate(was, active_window);
  }
  if (main_window) PostMessageA(main_window, WM_PERFORM_CONNECT, 0, 0);
  (void)m;
}

// 432, 433, 437 while registering: the alternative nick, else ask the user. Returns 1 when
// the user is to be prompted after the display.
int on_nick_unavailable() {
  server_connection_rec& c = server_connection;
  if (!c.motd_pending || c.nick_prompted) return 0;
  if (c.nick_index == 0 && c.nick[1][0]) {
    c.nick_index = 1;
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "NICK %s\n", c.nick[1]);
    server_send_line(line, 0);
    return 0;
  }
  status_title_set(1);
  main_timer_start(option_get(OPT_BEEP_COUNT));
  return 1;
}

// 432, 433 and 437 naming a channel: a window open for it that is not joined (kept for a
// rejoin, or waiting for a join) is closed, or with the keep-channel-windows option only
// marked not joined; its pending join is taken.
void on_channel_unavailable(const char* name) {
  window_rec* channel = channel_find(name);
  if (!channel || !is_channel_name(name)) return;
  if (channel->joined == CHANNEL_STATE_JOINED && !channel->not_joined) return;
  join_pending_take(name);
  if (!option_get(OPT_KEEP_CHANNELS)) {
    if (channel->hwnd) window_destroy(channel->hwnd);
    return;
  }
  channel->joined = CHANNEL_STATE_PARTED;
  channel->not_joined = 1;
  channel->subtype = CHANNEL_LEFT;   // not on the channel: closing it sends no PART
  channel_update_title(channel);
}

void nick_prompt() {
  server_connection.nick_prompted = 1;
  window_rec* status = window_find_by_hwnd(status_window);
  if (!status || !status->editbox) return;
  SetWindowTextA(status->editbox, "/nick ");
  int end = GetWindowTextLengthA(status->editbox);
  SendMessageA(status->editbox, EM_SETSEL, end, end);
}

// ---- helpers of the reply table

int is_own(const char* nick) { return nick && !_stricmp(nick, server_own_nick()); }

// Only nicks that share a channel with the client (or the client) enter the address list.
void address_seen(const char* nick, const char* user, const char* host) {
  if (!nick || !*nick || !user || !host) return;
  std::string address = std::string(user) + "@" + host;
  ial_note_address(nick, address.c_str());
}

// A numeric time text ("1600000000"): its date, else NULL.
const char* date_of(const char* text) {
  if (!text || !isdigit(static_cast<unsigned char>(text[0]))) return nullptr;
  for (const char* p = text; *p; p++)
    if (!isdigit(static_cast<unsigned char>(*p))) return nullptr;
  const char* date = server_time_text(text);
  return date[0] ? date : nullptr;
}

// ---- the run of stats replies: the first flushes before
int stats_run;

// ---- 302: one entry "nick[*]=[+-]user@host" of a USERHOST reply
void userhost_entry(const char* entry) {
  char nick[IAL_NICK_MAX + 2];
  const char* equals = strchr(entry, '=');
  if (!equals) return;
  size_t n = static_cast<size_t>(equals - entry);
  if (n && entry[n - 1] == '*') n--;
  if (!n || n >= sizeof nick) return;
  memcpy(nick, entry, n);
  nick[n] = 0;
  const char* address = equals + 1;
  if (*address == '+' || *address == '-') address++;
  const char* at = strchr(address, '@');
  if (!at || at == address || !at[1]) return;
  ial_note_address(nick, address);
  if (is_own(nick) && local_host_sought) {
    local_host_sought = 0;
    local_host_from_server(at + 1);
  }
}

// Returns the text to show ("" entries: "userhost: no such user"), or NULL for the reply
// itself; *asked is set when the reply answered a USERHOST line of the user's.
const char* on_userhost(irc_message* m, int trailing, char* text, size_t size, int* asked) {
  const char* reply = m->last >= 3 && m->tokens[3] ? m->tokens[3] : "";
  if (trailing >= 3 && trailing <= m->last) reply = m->tokens[trailing];
  char entry[TEXT_MAX];
  int count = 0;
  for (const char* p = reply; *p;) {
    while (*p == ' ') p++;
    size_t n = strcspn(p, " ");
    if (!n) break;
    if (n >= sizeof entry) n = sizeof entry - 1;
    memcpy(entry, p, n);
    entry[n] = 0;
    p += strcspn(p, " ");
    count++;
    userhost_entry(entry);
  }
  *asked = irc_user_hooks.userhost_reply ? irc_user_hooks.userhost_reply(count ? reply : "") : 0;
  if (count) return nullptr;
  str_copy(text, "userhost: no such user", size);
  return text;
}

// ---- 324: the channel's modes from the letters of word 4 and the parameters after it
int on_channel_modes(irc_message* m) {
  window_rec* channel = channel_find(m->tokens[3]);
  if (!channel) return 1;
  char letters[64] = "";
  int next = 5;
  int limit = 0;
  channel->channel_text2[0] = 0;
  for (const char* p = m->tokens[4]; *p; p++) {
    int c = static_cast<unsigned char>(*p);
    if (c == '+' || c == '-') continue;
    const char* parameter = nullptr;
    if (c == 'k' || c == 'l' || chanmode_in_class(c, 0) || chanmode_in_class(c, 1) ||
        chanmode_in_class(c, 2))
      parameter = next <= m->last ? m->tokens[next++] : nullptr;
    if (c == 'l') {
      if (!parameter) continue;
      long value = strtol(parameter, nullptr, 10);
      limit = value > 0 && value < 0x7FFFFFFF ? static_cast<int>(value) : 0;
      if (limit) mode_letter_set(letters, sizeof letters, 'l', 1);
    } else if (c == 'k') {
      // "*": the server hides the key; the channel has one all the same.
      if (parameter && strcmp(parameter, "*"))
        str_copy(channel->channel_text2, parameter, CHANNEL_KEY_MAX + 1);
      mode_letter_set(letters, sizeof letters, 'k', 1);
    } else if (!parameter) {
      mode_letter_set(letters, sizeof letters, c, 1);
    }
  }
  channel->channel_limit = limit;
  channel_mode_text_set(channel, letters);
  channel_update_title(channel);
  if (channel->mode_requests > 0) {
    channel->mode_requests--;
    return 0;   // asked by the client's own JOIN: nothing is shown
  }
  return 1;
}

// ---- 353 and 366: the names of a channel. The first 353 of a reply replaces the list; the
// list box is not redrawn until the end of the reply.
char names_channel[WINDOW_NAME_SIZE];

void names_finish(window_rec* channel) {
  names_channel[0] = 0;
  if (!channel) return;
  nicklist_batch(channel, 0);
  channel_update_title(channel);
}

void on_names(irc_message* m) {
  const char* name = m->tokens[4];
  window_rec* channel = channel_find(name);
  if (!channel) return;
  if (_stricmp(names_channel, name)) {
    if (names_channel[0]) names_finish(channel_find(names_channel));
    str_copy(names_channel, channel->name, sizeof names_channel);
    nicklist_batch(channel, 1);
    channel_nicks_clear(channel);
  }
  char entry[TEXT_MAX];
  for (const char* p = m->tokens[5]; *p;) {
    while (*p == ' ') p++;
    size_t n = strcspn(p, " ");
    if (!n) break;
    size_t kept = n < sizeof entry ? n : sizeof entry - 1;
    memcpy(entry, p, kept);
    entry[kept] = 0;
    p += n;
    // "@+nick!user@host": the symbols and nick go to the nick list, the address to the list.
    // The symbols come first: a server may use "!" as one of them ("!nick" for an operator).
    char* nick = entry;
    while (*nick && is_prefix_symbol(nick)) nick++;
    char* bang = strchr(nick, '!');
    if (bang) *bang = 0;
    if (!*nick || !channel_nick_add(channel, entry) || !bang) continue;
    ial_set_address(nick, bang + 1);
  }
}

void on_names_end(irc_message* m) {
  window_rec* channel = channel_find(m->tokens[3]);
  if (channel && !_stricmp(names_channel, m->tokens[3]))
    names_finish(channel);
  else if (channel)
    channel_update_title(channel);
}

// ---- 005: a new PREFIX table while nick lists exist. Each member is read again through
// the new table: the symbols it holds that the new table still knows, then its nick (a nick
// that began with a symbol unknown before, such as "%bob", now gives that symbol). Each
// list is rebuilt at once and its list box filled once, so that a change on a channel of
// any size costs one pass.
void nick_lists_remap(const char* old_symbols, const uint32_t* old_rank) {
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL || !rec->nicks) continue;
    std::vector<std::string> members;
    members.reserve(static_cast<size_t>(rec->nick_count));
    for (line_list* node = rec->nicks; node; node = node->next) {
      if (!node->text) continue;
      uint32_t mask = static_cast<uint32_t>(node->w2);
      std::string member;
      for (size_t i = 0; old_symbols[i]; i++)
        if ((old_rank[i] & mask) && strchr(server_features.prefix_symbols, old_symbols[i]))
          member += old_symbols[i];
      members.push_back(member + nicklist_nick_of(node));
    }
    nicklist_batch(rec, 1);
    channel_nicks_clear(rec);
    for (const std::string& member : members) channel_nick_add(rec, member.c_str());
    nicklist_batch(rec, 0);
    channel_update_title(rec);
  }
}

void on_isupport(irc_message* m) {
  char old_symbols[sizeof server_features.prefix_symbols];
  uint32_t old_rank[sizeof server_features.prefix_rank / sizeof(uint32_t)];
  memcpy(old_symbols, server_features.prefix_symbols, sizeof old_symbols);
  memcpy(old_rank, server_features.prefix_rank, sizeof old_rank);
  char old_network[sizeof network_name];
  str_copy(old_network, network_name, sizeof old_network);
  for (int i = 3; i <= m->last; i++) {
    if (i == m->trailing) break;  // the closing "are supported by this server"
    if (m->tokens[i]) irc_parse_isupport_token(m->tokens[i]);
  }
  // The Status title names the network: a NETWORK token may have changed it.
  if (strcmp(old_network, network_name)) status_title_set(1);
  prefix_table_build();
  if (strcmp(old_symbols, server_features.prefix_symbols) ||
      memcmp(old_rank, server_features.prefix_rank, sizeof old_rank))
    nick_lists_remap(old_symbols, old_rank);
}

// ---- 405 and the other refusals of a join
const char* join_refusal(int numeric) {
  switch (numeric) {
    case 405: return "(server says you're on too many!)";
    case 471: return "(channel is full)";
    case 473: return "(invite only)";
    case 474: return "(address is banned)";
    case 475: return "(need correct key)";
    case 477: return "(not using registered nick)";
    case 553: return "(admin only)";
    case 556: return "(not authenticated user)";
  }
  return "";
}

const char* on_join_refused(irc_message* m, char* text, size_t size) {
  const char* name = m->tokens[3];
  join_pending_take(name);
  window_rec* channel = channel_find(name);
  int kept = channel && (channel->joined != CHANNEL_STATE_JOINED || channel->not_joined);
  snprintf(text, size, kept ? "%s unable to rejoin channel %s" : "%s can't join channel %s", name,
           join_refusal(m->numeric));
  if (kept && channel->hwnd) window_destroy(channel->hwnd);
  return text;
}

// ---- 364 and 365: links
int links_receiving;

// ---- the handlers of the rows. Each runs before its row's display start and flushes are
// applied; a handler that chooses the first word shown itself sets `from`.

// The reply's part of a WHOIS for the address book's Info page, as its row names it. 1 when
// the page took the reply in place of its display.
int whois_to_address_book(numeric_reply& r) {
  return r.row && r.row->abook ? address_book_whois_reply(r.message, r.row->abook) : 0;
}

void on_welcome_reply(numeric_reply& r) {
  // A names reply cut off by the last connection ends here.
  if (names_channel[0]) names_finish(channel_find(names_channel));
  on_welcome(r.message);
  r.from = 1;
}

void on_server_version(numeric_reply& r) {
  irc_detect_server_software(r.message);
  prefix_table_build();
}

void on_isupport_reply(numeric_reply& r) { on_isupport(r.message); }

// The end of the message of the day (or its absence): the first runs the connect actions.
void on_motd_end_reply(numeric_reply& r) {
  on_motd_end(r.message);
  numeric_reply_show_from_trailing(r);
  if (option_get(OPT_SKIP_MOTD)) r.show = 0;
}

void on_motd_missing(numeric_reply& r) {
  event_flush_before = 1;
  on_motd_end_reply(r);
}

void on_motd_line(numeric_reply& r) {
  numeric_reply_show_from_trailing(r);
  if (option_get(OPT_SKIP_MOTD)) r.show = 0;
}

void on_nick_unavailable_reply(numeric_reply& r) {
  if (numeric_reply_has(r, 3)) on_channel_unavailable(r.message->tokens[3]);
  r.prompt = on_nick_unavailable();
}

// ---- trace, stats, users, admin
void on_stats_line(numeric_reply&) {
  if (!stats_run) event_flush_before = 1;
  stats_run = 1;
}

void on_stats_end(numeric_reply& r) {
  stats_run = 0;
  if (numeric_reply_has(r, 4)) numeric_reply_show_from(r, 4);
}

void on_user_modes(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 3) && is_own(m->tokens[2])) {
    snprintf(server_connection.user_modes, sizeof server_connection.user_modes, "[%s]",
             m->tokens[3]);
    status_title_set(1);
  }
}

void on_try_again(numeric_reply& r) {
  if (chanlist_receiving) chanlist_list_end(r.message);
}

// ---- away, userhost, ison
void on_away_reply(numeric_reply& r) {
  irc_message* m = r.message;
  whois_to_address_book(r);
  if (numeric_reply_has(r, 4)) {
    char message[TEXT_MAX];
    irc_words_join(m, 4, message, sizeof message);
    ansi_to_color_codes(message, sizeof message);
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s is away: %s", m->tokens[3], message);
    r.text = r.text_buffer;
  }
}

void on_userhost_reply(numeric_reply& r) {
  // The program's own request for the local address is answered quietly unless the reply
  // answers a request of the user's.
  int own_request = local_host_sought;
  int asked = 0;
  r.text = on_userhost(r.message, r.trailing_word, r.text_buffer, sizeof r.text_buffer, &asked);
  if (own_request && !asked) r.show = 0;
}

void on_ison_reply(numeric_reply& r) {
  if (notify_ison_reply(r.message)) {
    r.show = 0;
  } else if (ison_single_nick[0]) {
    const char* answer = numeric_reply_has(r, 3) ? r.message->tokens[3] : "";
    if (!answer[strspn(answer, " ")]) {
      snprintf(r.text_buffer, sizeof r.text_buffer, "ison: %s: no such user", ison_single_nick);
      r.text = r.text_buffer;
    }
    ison_single_nick[0] = 0;
  }
}

void on_away_state(numeric_reply& r, int away) {
  server_connection.away = away;
  status_title_set(1);
  numeric_reply_show_from_trailing(r);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_AWAY,
                          away ? AGENT_EVENT_AWAY : AGENT_EVENT_BACK, nullptr, nullptr, nullptr);
}
void on_back(numeric_reply& r) { on_away_state(r, 0); }
void on_away(numeric_reply& r) { on_away_state(r, 1); }

// ---- whois and whowas
// The user line: "nick is user@host name", or "was" for a WHOWAS; only a nick on IRC now is
// seen by the notify list and the address list.
void whois_user(numeric_reply& r, int on_irc) {
  irc_message* m = r.message;
  if (on_irc && numeric_reply_has(r, 3)) notify_nick_seen(m->tokens[3]);
  if (numeric_reply_has(r, 5)) {
    if (on_irc) address_seen(m->tokens[3], m->tokens[4], m->tokens[5]);
    char rest[TEXT_MAX];
    irc_words_join(m, 6, rest, sizeof rest);
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s %s %s@%s %s", m->tokens[3],
             on_irc ? "is" : "was", m->tokens[4], m->tokens[5], rest);
    str_trim_right(r.text_buffer);
    r.text = r.text_buffer;
  }
  whois_to_address_book(r);
}
void on_whois_user(numeric_reply& r) { whois_user(r, 1); }
void on_whowas_user(numeric_reply& r) { whois_user(r, 0); }

void on_whois_server(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 4)) {
    char description[TEXT_MAX];
    irc_words_join(m, 5, description, sizeof description);
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s using %s%s%s", m->tokens[3], m->tokens[4],
             description[0] ? " " : "", description);
    r.text = r.text_buffer;
  }
  whois_to_address_book(r);
}

void on_whois_status(numeric_reply& r) { whois_to_address_book(r); }

void on_whois_idle(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 4)) {
    int written = snprintf(r.text_buffer, sizeof r.text_buffer, "%s has been idle %s",
                           m->tokens[3], format_duration(m->tokens[4], 0, DURATION_WORDS));
    const char* date =
        numeric_reply_has(r, 5) && m->trailing != 5 ? date_of(m->tokens[5]) : nullptr;
    if (date && written > 0 && static_cast<size_t>(written) < sizeof r.text_buffer)
      snprintf(r.text_buffer + written, sizeof r.text_buffer - written, ", signed on %s", date);
    r.text = r.text_buffer;
  }
  whois_to_address_book(r);
}

void on_whois_end(numeric_reply& r) {
  whois_window = nullptr;
  whois_to_address_book(r);
  if (numeric_reply_has(r, 4)) {
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s %s", r.message->tokens[3],
             r.message->tokens[4]);
    r.text = r.text_buffer;
  }
}

void on_whois_channels(numeric_reply& r) {
  irc_message* m = r.message;
  whois_to_address_book(r);
  if (numeric_reply_has(r, 4)) {
    char channels[TEXT_MAX];
    irc_words_join(m, 4, channels, sizeof channels);
    whois_channels_text(m->tokens[3], channels, r.text_buffer, sizeof r.text_buffer);
    r.text = r.text_buffer;
  }
}

void on_whowas_end(numeric_reply&) { whois_window = nullptr; }

// ---- the channel list: its start, one channel (the usual reply, or the extended one with
// the users in word 5 and the topic from word 7), its end
void on_list_start(numeric_reply& r) {
  chanlist_list_start(r.message);
  r.text = "Listing channels";
}

void on_list_entry(numeric_reply& r) {
  chanlist_add_reply(r.message, 4, 5);
  r.show = 0;
}

void on_list_entry_extended(numeric_reply& r) {
  chanlist_add_reply(r.message, 5, 7);
  r.show = 0;
}

void on_list_end(numeric_reply& r) { chanlist_list_end(r.message); }

// ---- channel modes, URL, creation time, topic
void on_channel_modes_reply(numeric_reply& r) {
  if (numeric_reply_has(r, 4)) r.show = on_channel_modes(r.message);
}

void on_channel_url(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 4)) {
    catch_urls(m->tokens[4], nullptr, 0, 0);
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s url is %s", m->tokens[3], m->tokens[4]);
    r.text = r.text_buffer;
  }
}

void on_channel_created(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 4)) {
    const char* date = date_of(m->tokens[4]);
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s created on %s", m->tokens[3],
             date ? date : m->tokens[4]);
    r.text = r.text_buffer;
    if (window_rec* channel = channel_find(m->tokens[3])) event_target_window = channel->hwnd;
  }
}

void on_no_topic(numeric_reply& r) {
  if (numeric_reply_has(r, 3)) {
    if (window_rec* channel = channel_find(r.message->tokens[3])) channel_topic_set(channel, "");
  }
}

void on_topic(numeric_reply& r) {
  irc_message* m = r.message;
  if (!numeric_reply_has(r, 4)) return;
  window_rec* channel = channel_find(m->tokens[3]);
  if (!channel) return;
  char topic[TEXT_MAX];
  irc_words_join(m, 4, topic, sizeof topic);
  ansi_to_color_codes(topic, sizeof topic);
  channel_topic_set(channel, topic);
  if (topic[0])
    snprintf(r.text_buffer, sizeof r.text_buffer, "*** Topic is '%s\x0f'", topic);
  else
    str_copy(r.text_buffer, "*** Topic is ''", sizeof r.text_buffer);
  r.text = r.text_buffer;
  event_target_window = channel->hwnd;
  event_colour = colour_item_table[COLOUR_ITEM_TOPIC].index;
  agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_TOPICS, channel->hwnd, 1,
                           AGENT_EVENT_TOPIC_IS, m->tokens[3], topic, nullptr);
}

void on_topic_setter(numeric_reply& r) {
  irc_message* m = r.message;
  if (!numeric_reply_has(r, 5)) return;
  const char* date = date_of(m->tokens[5]);
  if (!date) date = m->tokens[5];
  if (window_rec* channel = channel_find(m->tokens[3])) {
    snprintf(r.text_buffer, sizeof r.text_buffer, "*** Set by %s on %s", m->tokens[4], date);
    event_target_window = channel->hwnd;
  } else {
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s topic set by %s on %s", m->tokens[3],
             m->tokens[4], date);
  }
  r.text = r.text_buffer;
}

void on_invited(numeric_reply& r) {
  if (numeric_reply_has(r, 4)) {
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s has been invited to %s",
             r.message->tokens[3], r.message->tokens[4]);
    r.text = r.text_buffer;
  }
}

// ---- ban, except and invite lists: an entry, the end of a list
void list_mode_entry(numeric_reply& r, int list) {
  irc_message* m = r.message;
  if (!numeric_reply_has(r, 4)) return;
  window_rec* channel = channel_find(m->tokens[3]);
  const char* setter = numeric_reply_has(r, 5) ? m->tokens[5] : "";
  time_t when =
      numeric_reply_has(r, 6) ? static_cast<time_t>(strtoll(m->tokens[6], nullptr, 10)) : 0;
  if (when < 0) when = 0;
  if (!channel) return;
  if (list == CHANMODES_BANS) {
    ibl_fill_note(channel, LIST_FILL_FILLING);
    ibl_add_entry(channel, setter, nullptr, m->tokens[4], 1, when);
  }
  // A time that is not a positive number is shown as it came, after the setter.
  std::string shown_setter = setter;
  const char* time_word = numeric_reply_has(r, 6) ? m->tokens[6] : "";
  if (*time_word && (strspn(time_word, "0123456789") != strlen(time_word) || when <= 0)) {
    shown_setter = shown_setter + " " + time_word;
    when = 0;
  }
  chanmodes_list_add(channel->hwnd, list, m->tokens[4], shown_setter.c_str(), when);
}
void on_invite_entry(numeric_reply& r) { list_mode_entry(r, CHANMODES_INVITES); }
void on_except_entry(numeric_reply& r) { list_mode_entry(r, CHANMODES_EXCEPTS); }
void on_ban_entry(numeric_reply& r) { list_mode_entry(r, CHANMODES_BANS); }

void list_mode_end(numeric_reply& r, int bans) {
  if (numeric_reply_has(r, 3)) {
    window_rec* channel = channel_find(r.message->tokens[3]);
    if (bans && channel) ibl_fill_note(channel, LIST_FILL_DONE);
    chanmodes_request_end(channel ? channel->hwnd : nullptr);
  }
}
void on_list_mode_end(numeric_reply& r) { list_mode_end(r, 0); }
void on_ban_list_end(numeric_reply& r) { list_mode_end(r, 1); }

// ---- who
void on_who_entry(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 8)) {
    address_seen(m->tokens[7], m->tokens[4], m->tokens[5]);
    snprintf(r.text_buffer, sizeof r.text_buffer, "%s %s %s %s@%s :%s", m->tokens[3],
             m->tokens[7], m->tokens[8], m->tokens[4], m->tokens[5],
             numeric_reply_has(r, 9) ? m->tokens[9] : "");
    r.text = r.text_buffer;
  }
}

// The end of a WHO: a pending request for that channel is complete.
void on_who_end(numeric_reply& r) {
  irc_message* m = r.message;
  if (!numeric_reply_has(r, 3)) return;
  for (line_list* node = who_pending_list; node; node = node->next) {
    if (node->text && !_stricmp(node->text, m->tokens[3])) {
      who_pending_list = line_list_remove(who_pending_list, node);
      if (window_rec* channel = channel_find(m->tokens[3])) ial_channel_complete(channel);
      break;
    }
  }
}

void on_who_reset(numeric_reply&) { who_pending_free(); }

// ---- names
void on_names_reply(numeric_reply& r) {
  if (numeric_reply_has(r, 5)) {
    on_names(r.message);
    numeric_reply_show_from(r, 4);
  }
}

void on_names_end_reply(numeric_reply& r) {
  if (numeric_reply_has(r, 3)) on_names_end(r.message);
}

// ---- links
void on_links_entry(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 4)) {
    links_reply_add(m->tokens[3], m->tokens[4], numeric_reply_has(r, 5) ? m->tokens[5] : "");
    if (!links_receiving) r.text = "Retrieving links...";
    else r.show = 0;
    links_receiving = 1;
  }
}

void on_links_end(numeric_reply& r) {
  links_receiving = 0;
  links_window_show();
  r.show = 0;
}

// ---- errors
// A reply about a nick goes to its query window when one is open.
void to_query_of(numeric_reply& r) {
  window_rec* query = window_find_by_name(r.message->tokens[3]);
  if (query && query->type == WINDOW_QUERY && query->hwnd) event_target_window = query->hwnd;
}

void on_no_such_nick(numeric_reply& r) {
  if (!numeric_reply_has(r, 3)) return;
  const char* nick = r.message->tokens[3];
  notify_nick_absent(nick);
  if (irc_user_hooks.play_stop_nick) irc_user_hooks.play_stop_nick(nick);
  if (whois_to_address_book(r)) r.show = 0;
  to_query_of(r);
}

void on_no_such_server(numeric_reply& r) {
  if (numeric_reply_has(r, 3)) to_query_of(r);
}

void on_no_such_channel(numeric_reply& r) {
  if (numeric_reply_has(r, 3)) {
    join_pending_take(r.message->tokens[3]);
    if (window_rec* channel = channel_find(r.message->tokens[3]))
      event_target_window = channel->hwnd;
  }
}

void on_join_refused_reply(numeric_reply& r) {
  if (numeric_reply_has(r, 3)) r.text = on_join_refused(r.message, r.text_buffer, sizeof r.text_buffer);
  event_target_window = status_window;
}

// Only a refusal that names registration is about a join.
void on_not_registered(numeric_reply& r) {
  irc_message* m = r.message;
  if (numeric_reply_has(r, 4) && r.trailing_word &&
      str_find_nocase(m->tokens[r.trailing_word], "registered")) {
    r.text = on_join_refused(m, r.text_buffer, sizeof r.text_buffer);
    event_target_window = status_window;
  }
}

void on_not_operator(numeric_reply& r) {
  irc_message* m = r.message;
  if (!numeric_reply_has(r, 4)) return;
  window_rec* channel = channel_find(m->tokens[3]);
  chanmodes_request_end(channel ? channel->hwnd : nullptr);
  char reason[TEXT_MAX];
  irc_words_join(m, 4, reason, sizeof reason);
  CharLowerA(reason);
  snprintf(r.text_buffer, sizeof r.text_buffer, "*** %s: %s", m->tokens[3], reason);
  r.text = r.text_buffer;
}

// ---- watch and the extended protocol
void on_watch_seen(numeric_reply& r) { notify_watch_seen(r.message); }
void on_watch_left(numeric_reply& r) { notify_watch_left(r.message); }
void on_watch_end(numeric_reply& r) { notify_watch_end(r.message); }

void on_extended(numeric_reply& r) {
  int channel_open = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL) channel_open = 1;
  if (!channel_open) {
    server_features.feature_bits |= SERVER_FEATURE_EXTENDED;
    server_features.prefix_given = 0;
    prefix_table_build();
  }
  if (!numeric_reply_has(r, 3)) r.show = 0;
}

constexpr int WHOIS = NUMERIC_WHOIS;
constexpr int BEFORE = NUMERIC_FLUSH_BEFORE;
constexpr int AFTER = NUMERIC_FLUSH_AFTER;
constexpr int BOTH = NUMERIC_FLUSH_BEFORE | NUMERIC_FLUSH_AFTER;
constexpr int TRAILING = NUMERIC_FROM_TRAILING;

// One row per number, sorted by number: its handler, its flags, the first word shown and
// the Info field of the address book it fills. A number without a row is shown by default.
const numeric_row numeric_table[] = {
    // registration
    {1, on_welcome_reply, 0, 0, 0},
    {4, on_server_version, 0, 0, 0},
    {5, on_isupport_reply, 0, 0, 0},
    // trace, stats, users, admin
    {200, nullptr, BOTH, 2, 0},
    {201, nullptr, BOTH, 2, 0},
    {202, nullptr, BOTH, 2, 0},
    {203, nullptr, BOTH, 2, 0},
    {204, nullptr, BOTH, 2, 0},
    {205, nullptr, BOTH, 2, 0},
    {206, nullptr, BOTH, 2, 0},
    {211, on_stats_line, 0, 0, 0},
    {212, on_stats_line, 0, 0, 0},
    {213, on_stats_line, 0, 0, 0},
    {214, on_stats_line, 0, 0, 0},
    {215, on_stats_line, 0, 0, 0},
    {216, on_stats_line, 0, 0, 0},
    {218, on_stats_line, 0, 0, 0},
    {219, on_stats_end, AFTER, 0, 0},
    {221, on_user_modes, BOTH, 2, 0},
    {241, on_stats_line, 0, 0, 0},
    {242, on_stats_line, 0, 0, 0},
    {243, on_stats_line, 0, 0, 0},
    {244, on_stats_line, 0, 0, 0},
    {247, on_stats_line, 0, 0, 0},
    {249, on_stats_line, 0, 0, 0},
    {250, nullptr, BOTH, 0, 0},
    {251, nullptr, BEFORE, 0, 0},
    {256, nullptr, BEFORE, 0, 0},
    {261, nullptr, BOTH, 2, 0},
    {263, on_try_again, 0, 0, 0},
    {266, nullptr, AFTER, 0, 0},
    // away, userhost, ison
    {301, on_away_reply, BOTH, 0, ABOOK_WHOIS_AWAY},
    {302, on_userhost_reply, BEFORE, 0, 0},
    {303, on_ison_reply, 0, 0, 0},
    {305, on_back, 0, 0, 0},
    {306, on_away, 0, 0, 0},
    // whois and whowas
    {307, on_whois_status, WHOIS, 0, ABOOK_WHOIS_STATUS},
    {308, on_whois_status, WHOIS, 0, ABOOK_WHOIS_STATUS},
    {309, on_whois_status, WHOIS, 0, ABOOK_WHOIS_STATUS},
    {310, on_whois_status, WHOIS, 0, ABOOK_WHOIS_STATUS},
    {311, on_whois_user, WHOIS | BEFORE, 0, ABOOK_WHOIS_USER},
    {312, on_whois_server, WHOIS, 0, ABOOK_WHOIS_SERVER},
    {313, on_whois_status, WHOIS, 0, ABOOK_WHOIS_OPERATOR},
    {314, on_whowas_user, WHOIS | BEFORE, 0, 0},
    {315, on_who_end, AFTER, 0, 0},
    {317, on_whois_idle, WHOIS, 0, ABOOK_WHOIS_IDLE},
    {318, on_whois_end, WHOIS, 0, ABOOK_WHOIS_END},
    {319, on_whois_channels, WHOIS, 0, ABOOK_WHOIS_CHANNELS},
    {320, on_whois_status, WHOIS, 0, ABOOK_WHOIS_STATUS},
    // the channel list
    {321, on_list_start, 0, 0, 0},
    {322, on_list_entry, 0, 0, 0},
    {323, on_list_end, 0, 0, 0},
    // channel modes, URL, creation time, topic, invitation
    {324, on_channel_modes_reply, BOTH, 0, 0},
    {328, on_channel_url, 0, 0, 0},
    {329, on_channel_created, 0, 0, 0},
    {330, nullptr, WHOIS, 0, 0},
    {331, on_no_topic, BEFORE, 0, 0},
    {332, on_topic, 0, 0, 0},
    {333, on_topic_setter, AFTER, 0, 0},
    {338, nullptr, WHOIS, 0, 0},
    {341, on_invited, 0, 0, 0},
    // ban, except and invite lists; who; names; links
    {346, on_invite_entry, 0, 0, 0},
    {347, on_list_mode_end, AFTER, 0, 0},
    {348, on_except_entry, 0, 0, 0},
    {349, on_list_mode_end, AFTER, 0, 0},
    {352, on_who_entry, BEFORE, 0, 0},
    {353, on_names_reply, BEFORE, 0, 0},
    {364, on_links_entry, 0, 0, 0},
    {365, on_links_end, 0, 0, 0},
    {366, on_names_end_reply, BOTH, 0, 0},
    {367, on_ban_entry, 0, 0, 0},
    {368, on_ban_list_end, AFTER, 0, 0},
    {369, on_whowas_end, WHOIS | AFTER, 0, 0},
    // message of the day, info, operator, time
    {371, nullptr, BOTH, 0, 0},
    {372, on_motd_line, 0, 0, 0},
    {375, on_motd_line, 0, 0, 0},
    {376, on_motd_end_reply, 0, 0, 0},
    {377, on_motd_line, 0, 0, 0},
    {378, nullptr, WHOIS, 0, 0},
    {379, nullptr, WHOIS, 0, 0},
    {380, on_list_mode_end, AFTER, 0, 0},
    {392, nullptr, BEFORE, 0, 0},
    {394, nullptr, AFTER, 0, 0},
    // errors
    {401, on_no_such_nick, AFTER, 0, ABOOK_WHOIS_NO_SUCH_USER},
    {402, nullptr, BOTH, 0, 0},
    {403, on_no_such_channel, 0, 0, 0},
    {404, on_no_such_channel, 0, 0, 0},
    {405, on_join_refused_reply, 0, 0, 0},
    {406, on_no_such_server, AFTER, 0, 0},
    {410, on_no_such_channel, 0, 0, 0},
    {421, nullptr, 0, TRAILING, 0},
    {422, on_motd_missing, 0, 0, 0},
    {432, on_nick_unavailable_reply, BOTH, 0, 0},
    {433, on_nick_unavailable_reply, BOTH, 0, 0},
    {436, nullptr, BEFORE, 0, 0},
    {437, on_nick_unavailable_reply, BOTH, 0, 0},
    {443, nullptr, BOTH, 0, 0},
    {471, on_join_refused_reply, 0, 0, 0},
    {472, on_list_mode_end, AFTER, 0, 0},
    {473, on_join_refused_reply, 0, 0, 0},
    {474, on_join_refused_reply, 0, 0, 0},
    {475, on_join_refused_reply, 0, 0, 0},
    {477, on_not_registered, 0, 0, 0},
    {482, on_not_operator, 0, 0, 0},
    {485, on_not_operator, 0, 0, 0},
    {512, nullptr, BOTH, 0, 0},
    {523, nullptr, BOTH, 0, 0},
    {553, on_join_refused_reply, 0, 0, 0},
    {554, nullptr, BOTH, 0, 0},
    {555, nullptr, BOTH, 0, 0},
    {556, on_join_refused_reply, 0, 0, 0},
    // watch: seen (598 went away, 599 came back, 609 on IRC and away), left, end of list;
    // the others are only shown
    {598, on_watch_seen, 0, 0, 0},
    {599, on_watch_seen, 0, 0, 0},
    {600, on_watch_seen, 0, 0, 0},
    {601, on_watch_left, 0, 0, 0},
    {602, nullptr, 0, 0, 0},
    {603, nullptr, 0, 0, 0},
    {604, on_watch_seen, 0, 0, 0},
    {605, on_watch_left, 0, 0, 0},
    {606, nullptr, 0, 0, 0},
    {607, on_watch_end, 0, 0, 0},
    {608, nullptr, 0, 0, 0},
    {609, on_watch_seen, 0, 0, 0},
    {671, nullptr, WHOIS, 0, 0},
    // the extended protocol
    {800, on_extended, 0, 0, 0},
    {811, on_list_start, 0, 0, 0},
    {812, on_list_entry_extended, 0, 0, 0},
    {816, on_list_end, 0, 0, 0},
    {817, on_list_end, 0, 0, 0},
    {901, on_who_reset, 0, 0, 0},
};

}  // namespace

int numeric_reply_has(const numeric_reply& reply, int index) {
  return index >= 0 && index <= reply.message->last && reply.message->tokens[index];
}

void numeric_reply_show_from(numeric_reply& reply, int index) {
  reply.message->trailing = index;
  reply.from = 1;
}

void numeric_reply_show_from_trailing(numeric_reply& reply) {
  if (reply.trailing_word) {
    reply.message->trailing = reply.trailing_word;
    reply.from = 1;
  }
}

const numeric_row* numeric_rows(size_t* count) {
  if (count) *count = sizeof numeric_table / sizeof numeric_table[0];
  return numeric_table;
}

const numeric_row* numeric_row_find(int number) {
  size_t low = 0, high = sizeof numeric_table / sizeof numeric_table[0];
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (numeric_table[middle].number < number)
      low = middle + 1;
    else
      high = middle;
  }
  if (low < sizeof numeric_table / sizeof numeric_table[0] && numeric_table[low].number == number)
    return &numeric_table[low];
  return nullptr;
}

void irc_on_numeric(irc_message* m) {
  if (!m || m->last < 1) return;
  numeric_reply r;
  r.message = m;
  r.row = numeric_row_find(m->numeric);
  r.prompt = 0;
  r.show = 1;
  r.text = nullptr;
  r.text_buffer[0] = 0;
  r.trailing_word = m->trailing;
  r.from = 0;
  int n = m->numeric;
  if (n != 219 && !(n >= 211 && n <= 249)) stats_run = 0;
  if (const numeric_row* row = r.row) {
    if (row->handler) row->handler(r);
    if (row->from == NUMERIC_FROM_TRAILING)
      numeric_reply_show_from_trailing(r);
    else if (row->from > 0)
      numeric_reply_show_from(r, row->from);
    if (row->flags & NUMERIC_FLUSH_BEFORE) event_flush_before = 1;
    if (row->flags & NUMERIC_FLUSH_AFTER) event_flush_after = 1;
  }
  // A reply whose row chose no first word (and a reply too short for its handler) is shown
  // as by default.
  if (!r.from) show_from_default(m);
  if (r.row && (r.row->flags & NUMERIC_WHOIS) && option_get(OPT_WHOIS_IN_ACTIVE) &&
      event_target_window == status_window) {
    window_rec* active = active_window ? window_find_by_hwnd(active_window) : nullptr;
    if (active && active->hwnd && (active->type == WINDOW_CHANNEL || active->type == WINDOW_QUERY))
      event_target_window = active->hwnd;
  }
  if (common_display(m, r.text, r.show) && r.prompt) nick_prompt();
}

int irc_numeric_is_whois(int numeric) {
  const numeric_row* row = numeric_row_find(numeric);
  return row && (row->flags & NUMERIC_WHOIS) ? 1 : 0;
}
