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
  if (const char* nick = word(m, 2)) str_copy(server_own_nick(), nick, sizeof c.nick[0]);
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

void flush_both() {
  event_flush_before = 1;
  event_flush_after = 1;
}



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

}  // namespace

void irc_on_numeric(irc_message* m) {
  if (!m || m->last < 1) return;
  int prompt = 0;
  int show = 1;
  char text_buffer[TEXT_MAX];
  const char* text = nullptr;
  int n = m->numeric;
  auto has = [m](int index) { return index <= m->last && m->tokens[index]; };
  // The first word shown: a case that chooses it sets `from`; the others (and a reply too
  // short for its case) are shown as by default.
  const int trailing_word = m->trailing;
  int from = 0;
  auto show_from = [m, &from](int index) {
    m->trailing = index;
    from = 1;
  };
  // Words shown from the trailing parameter; without one, as by default.
  auto show_from_trailing = [m, &from, trailing_word]() {
    if (trailing_word) {
      m->trailing = trailing_word;
      from = 1;
    }
  };
  if (n != 219 && !(n >= 211 && n <= 249)) stats_run = 0;
  switch (n) {
    case 1:
      // A names reply cut off by the last connection ends here.
      if (names_channel[0]) names_finish(channel_find(names_channel));
      on_welcome(m);
      from = 1;
      break;
    case 4:
      irc_detect_server_software(m);
      prefix_table_build();
      break;
    case 5:
      on_isupport(m);
      break;
    case 376:
    case 422:
      if (m->numeric == 422) event_flush_before = 1;
      on_motd_end(m);
      show_from_trailing();
      if (option_get(OPT_SKIP_MOTD)) show = 0;
      break;
    case 432:
    case 433:
    case 437:
      if (has(3)) on_channel_unavailable(m->tokens[3]);
      prompt = on_nick_unavailable();
      flush_both();
      break;

    // ---- trace, stats, users, admin
    case 200: case 201: case 202: case 203: case 204: case 205: case 206: case 261:
      show_from(2);
      flush_both();
      break;
    case 211: case 212: case 213: case 214: case 215: case 216: case 218:
    case 241: case 242: case 243: case 244: case 247: case 249:
      if (!stats_run) event_flush_before = 1;
      stats_run = 1;
      break;
    case 219:
      stats_run = 0;
      if (has(4)) show_from(4);
      event_flush_after = 1;
      break;
    case 221:
      if (has(3) && is_own(m->tokens[2])) {
        snprintf(server_connection.user_modes, sizeof server_connection.user_modes, "[%s]",
                 m->tokens[3]);
        status_title_set(1);
      }
      show_from(2);
      flush_both();
      break;
    case 250:
      flush_both();
      break;
    case 251:
    case 256:
      event_flush_before = 1;
      break;
    case 266:
      event_flush_after = 1;
      break;
    case 263:
      if (chanlist_receiving) chanlist_list_end(m);
      break;

    // ---- away, userhost, ison
    case 301:
      address_book_whois_reply(m);
      if (has(4)) {
        char message[TEXT_MAX];
        irc_words_join(m, 4, message, sizeof message);
        ansi_to_color_codes(message, sizeof message);
        snprintf(text_buffer, sizeof text_buffer, "%s is away: %s", m->tokens[3], message);
        text = text_buffer;
      }
      flush_both();
      break;
    case 302: {
      // The program's own request for the local address is answered quietly unless the
      // reply answers a request of the user's.
      int own_request = local_host_sought;
      int asked = 0;
      text = on_userhost(m, trailing_word, text_buffer, sizeof text_buffer, &asked);
      if (own_request && !asked) show = 0;
      event_flush_before = 1;
      break;
    }
    case 303:
      if (notify_ison_reply(m)) {
        show = 0;
      } else if (ison_single_nick[0]) {
        const char* answer = has(3) ? m->tokens[3] : "";
        if (!answer[strspn(answer, " ")]) {
          snprintf(text_buffer, sizeof text_buffer, "ison: %s: no such user", ison_single_nick);
          text = text_buffer;
        }
        ison_single_nick[0] = 0;
      }
      break;
    case 305:
    case 306:
      server_connection.away = n == 306;
      status_title_set(1);
      show_from_trailing();
      agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_AWAY,
                              n == 306 ? AGENT_EVENT_AWAY : AGENT_EVENT_BACK, nullptr, nullptr,
                              nullptr);
      break;

    // ---- whois and whowas
    case 311:
    case 314:
      if (n == 311 && has(3)) notify_nick_seen(m->tokens[3]);
      if (has(5)) {
        if (n == 311) address_seen(m->tokens[3], m->tokens[4], m->tokens[5]);
        char rest[TEXT_MAX];
        irc_words_join(m, 6, rest, sizeof rest);
        snprintf(text_buffer, sizeof text_buffer, "%s %s %s@%s %s", m->tokens[3],
                 n == 311 ? "is" : "was", m->tokens[4], m->tokens[5], rest);
        str_trim_right(text_buffer);
        text = text_buffer;
      }
      if (n == 311) address_book_whois_reply(m);
      event_flush_before = 1;
      break;
    case 312:
      if (has(4)) {
        char description[TEXT_MAX];
        irc_words_join(m, 5, description, sizeof description);
        snprintf(text_buffer, sizeof text_buffer, "%s using %s%s%s", m->tokens[3], m->tokens[4],
                 description[0] ? " " : "", description);
        text = text_buffer;
      }
      address_book_whois_reply(m);
      break;
    case 307: case 308: case 309: case 310: case 313: case 320:
      address_book_whois_reply(m);
      break;
    case 317:
      if (has(4)) {
        int written = snprintf(text_buffer, sizeof text_buffer, "%s has been idle %s",
                               m->tokens[3], format_duration(m->tokens[4], 0, DURATION_WORDS));
        const char* date = has(5) && m->trailing != 5 ? date_of(m->tokens[5]) : nullptr;
        if (date && written > 0 && static_cast<size_t>(written) < sizeof text_buffer)
          snprintf(text_buffer + written, sizeof text_buffer - written, ", signed on %s", date);
        text = text_buffer;
      }
      address_book_whois_reply(m);
      break;
    case 318:
      whois_window = nullptr;
      address_book_whois_reply(m);
      if (has(4)) {
        snprintf(text_buffer, sizeof text_buffer, "%s %s", m->tokens[3], m->tokens[4]);
        text = text_buffer;
      }
      break;
    case 319:
      address_book_whois_reply(m);
      if (has(4)) {
        char channels[TEXT_MAX];
        irc_words_join(m, 4, channels, sizeof channels);
        whois_channels_text(m->tokens[3], channels, text_buffer, sizeof text_buffer);
        text = text_buffer;
      }
      break;
    case 369:
      whois_window = nullptr;
      event_flush_after = 1;
      break;

    // ---- the channel list
    case 321:
    case 811:
      chanlist_list_start(m);
      text = "Listing channels";
      break;
    case 322:
    case 812:
      chanlist_add_reply(m);
      show = 0;
      break;
    case 323:
    case 816:
    case 817:
      chanlist_list_end(m);
      break;

    // ---- channel modes, URL, creation time, topic
    case 324:
      if (has(4)) show = on_channel_modes(m);
      flush_both();
      break;
    case 328:
      if (has(4)) {
        catch_urls(m->tokens[4], nullptr, 0, 0);
        snprintf(text_buffer, sizeof text_buffer, "%s url is %s", m->tokens[3], m->tokens[4]);
        text = text_buffer;
      }
      break;
    case 329:
      if (has(4)) {
        const char* date = date_of(m->tokens[4]);
        snprintf(text_buffer, sizeof text_buffer, "%s created on %s", m->tokens[3],
                 date ? date : m->tokens[4]);
        text = text_buffer;
        if (window_rec* channel = channel_find(m->tokens[3])) event_target_window = channel->hwnd;
      }
      break;
    case 331:
      if (has(3)) {
        if (window_rec* channel = channel_find(m->tokens[3])) channel_topic_set(channel, "");
      }
      event_flush_before = 1;
      break;
    case 332:
      if (has(4)) {
        if (window_rec* channel = channel_find(m->tokens[3])) {
          char topic[TEXT_MAX];
          irc_words_join(m, 4, topic, sizeof topic);
          ansi_to_color_codes(topic, sizeof topic);
          channel_topic_set(channel, topic);
          if (topic[0])
            snprintf(text_buffer, sizeof text_buffer, "*** Topic is '%s\x0f'", topic);
          else
            str_copy(text_buffer, "*** Topic is ''", sizeof text_buffer);
          text = text_buffer;
          event_target_window = channel->hwnd;
          event_colour = colour_item_table[COLOUR_ITEM_TOPIC].index;
          agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_TOPICS, channel->hwnd, 1,
                                   AGENT_EVENT_TOPIC_IS, m->tokens[3], topic, nullptr);
        }
      }
      break;
    case 333:
      if (has(5)) {
        const char* date = date_of(m->tokens[5]);
        if (!date) date = m->tokens[5];
        if (window_rec* channel = channel_find(m->tokens[3])) {
          snprintf(text_buffer, sizeof text_buffer, "*** Set by %s on %s", m->tokens[4], date);
          event_target_window = channel->hwnd;
        } else {
          snprintf(text_buffer, sizeof text_buffer, "%s topic set by %s on %s", m->tokens[3],
                   m->tokens[4], date);
        }
        text = text_buffer;
      }
      event_flush_after = 1;
      break;
    case 341:
      if (has(4)) {
        snprintf(text_buffer, sizeof text_buffer, "%s has been invited to %s", m->tokens[3],
                 m->tokens[4]);
        text = text_buffer;
      }
      break;

    // ---- ban, except and invite lists
    case 346:
    case 348:
    case 367:
      if (has(4)) {
        window_rec* channel = channel_find(m->tokens[3]);
        const char* setter = has(5) ? m->tokens[5] : "";
        time_t when = has(6) ? static_cast<time_t>(strtoll(m->tokens[6], nullptr, 10)) : 0;
        if (when < 0) when = 0;
        if (channel) {
          if (n == 367) {
            ibl_fill_note(channel, LIST_FILL_FILLING);
            ibl_add_entry(channel, setter, nullptr, m->tokens[4], 1, when);
          }
          // A time that is not a positive number is shown as it came, after the setter.
          std::string shown_setter = setter;
          const char* time_word = has(6) ? m->tokens[6] : "";
          if (*time_word && (strspn(time_word, "0123456789") != strlen(time_word) || when <= 0)) {
            shown_setter = shown_setter + " " + time_word;
            when = 0;
          }
          chanmodes_list_add(channel->hwnd,
                             n == 367 ? CHANMODES_BANS : n == 348 ? CHANMODES_EXCEPTS
                                                                   : CHANMODES_INVITES,
                             m->tokens[4], shown_setter.c_str(), when);
        }
      }
      break;
    case 347: case 349: case 368: case 380: case 472:
      if (has(3)) {
        window_rec* channel = channel_find(m->tokens[3]);
        if (n == 368 && channel) ibl_fill_note(channel, LIST_FILL_DONE);
        chanmodes_request_end(channel ? channel->hwnd : nullptr);
      }
      event_flush_after = 1;
      break;

    // ---- who
    case 352:
      if (has(8)) {
        address_seen(m->tokens[7], m->tokens[4], m->tokens[5]);
        snprintf(text_buffer, sizeof text_buffer, "%s %s %s %s@%s :%s", m->tokens[3],
                 m->tokens[7], m->tokens[8], m->tokens[4], m->tokens[5],
                 has(9) ? m->tokens[9] : "");
        text = text_buffer;
      }
      event_flush_before = 1;
      break;
    case 315:
      // The end of a WHO: a pending request for that channel is complete.
      if (has(3)) {
        for (line_list* node = who_pending_list; node; node = node->next) {
          if (node->text && !_stricmp(node->text, m->tokens[3])) {
            who_pending_list = line_list_remove(who_pending_list, node);
            if (window_rec* channel = channel_find(m->tokens[3])) ial_channel_complete(channel);
            break;
          }
        }
      }
      event_flush_after = 1;
      break;

    // ---- names
    case 353:
      if (has(5)) {
        on_names(m);
        show_from(4);
      }
      event_flush_before = 1;
      break;
    case 366:
      if (has(3)) on_names_end(m);
      flush_both();
      break;

    // ---- links
    case 364:
      if (has(4)) {
        links_reply_add(m->tokens[3], m->tokens[4], has(5) ? m->tokens[5] : "");
        if (!links_receiving) text = "Retrieving links...";
        else show = 0;
        links_receiving = 1;
      }
      break;
    case 365:
      links_receiving = 0;
      links_window_show();
      show = 0;
      break;

    // ---- message of the day, info, operator, time
    case 372:
    case 375:
    case 377:
    case 421:
      show_from_trailing();
      if (n != 421 && option_get(OPT_SKIP_MOTD)) show = 0;
      break;
    case 371:
      flush_both();
      break;
    case 392:
    case 436:
      event_flush_before = 1;
      break;
    case 394:
      event_flush_after = 1;
      break;

    // ---- errors
    case 401:
    case 406:
      if (has(3)) {
        if (n == 401) {
          notify_nick_absent(m->tokens[3]);
          if (irc_user_hooks.play_stop_nick) irc_user_hooks.play_stop_nick(m->tokens[3]);
          if (address_book_whois_reply(m)) show = 0;
        }
        window_rec* query = window_find_by_name(m->tokens[3]);
        if (query && query->type == WINDOW_QUERY && query->hwnd) event_target_window = query->hwnd;
      }
      event_flush_after = 1;
      break;
    case 402:
    case 443:
    case 523:
    case 512:
    case 554:
    case 555:
      flush_both();
      break;
    case 403:
    case 404:
    case 410:
      if (has(3)) {
        join_pending_take(m->tokens[3]);
        if (window_rec* channel = channel_find(m->tokens[3])) event_target_window = channel->hwnd;
      }
      break;
    case 405: case 471: case 473: case 474: case 475: case 553: case 556:
      if (has(3)) text = on_join_refused(m, text_buffer, sizeof text_buffer);
      event_target_window = status_window;
      break;
    case 477:
      if (has(4) && trailing_word && str_find_nocase(m->tokens[trailing_word], "registered")) {
        text = on_join_refused(m, text_buffer, sizeof text_buffer);
        event_target_window = status_window;
      }
      break;
    case 482:
    case 485:
      if (has(4)) {
        window_rec* channel = channel_find(m->tokens[3]);
        chanmodes_request_end(channel ? channel->hwnd : nullptr);
        char reason[TEXT_MAX];
        irc_words_join(m, 4, reason, sizeof reason);
        CharLowerA(reason);
        snprintf(text_buffer, sizeof text_buffer, "*** %s: %s", m->tokens[3], reason);
        text = text_buffer;
      }
      break;

    // ---- watch and the extended protocol
    case 600: case 601: case 602: case 603: case 604: case 605: case 606: case 607: case 608:
    case 598: case 599: case 609:
      notify_watch_reply(m);
      break;
    case 901:
      who_pending_free();
      break;
    case 800: {
      int channel_open = 0;
      for (window_rec* rec = window_list; rec; rec = rec->next)
        if (rec->type == WINDOW_CHANNEL) channel_open = 1;
      if (!channel_open) {
        server_features.feature_bits |= SERVER_FEATURE_EXTENDED;
        server_features.prefix_given = 0;
        prefix_table_build();
      }
      if (!has(3)) show = 0;
      break;
    }
    default:
      break;
  }
  if (!from) show_from_default(m);
  if (irc_numeric_is_whois(n) && option_get(OPT_WHOIS_IN_ACTIVE) &&
      event_target_window == status_window) {
    window_rec* active = active_window ? window_find_by_hwnd(active_window) : nullptr;
    if (active && active->hwnd && (active->type == WINDOW_CHANNEL || active->type == WINDOW_QUERY))
      event_target_window = active->hwnd;
  }
  if (common_display(m, text, show) && prompt) nick_prompt();
}

int irc_numeric_is_whois(int numeric) {
  switch (numeric) {
    case 307: case 308: case 309: case 310: case 311: case 312: case 313: case 314:
    case 317: case 318: case 319: case 320: case 330: case 338: case 369: case 378:
    case 379: case 671:
      return 1;
  }
  return 0;
}
