#include "irc/messages.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/options_irc.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/stage_clock.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/ctcp_throttle.h"
#include "irc/duration.h"
#include "irc/flood.h"
#include "irc/ial.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/text_convert.h"
#include "ui/address_book.h"
#include "ui/colours.h"
#include "ui/event_sounds.h"
#include "ui/highlight.h"
#include "ui/logging.h"
#include "ui/nick_colours.h"
#include "ui/print_observers.h"
#include "ui/sound.h"
#include "ui/window.h"

line_list* query_recent_list;
void (*messages_ctcp_request)(irc_message* message, HWND window);
time_t (*query_recent_clock)(time_t* out) = time;

// A new query window opens with its title made by the message code: the nick and, when the
// address list knows it, the address ("%s (%s)").
void query_print_opening(HWND window) {
  window_rec* rec = window && IsWindow(window) ? window_find_by_hwnd(window) : nullptr;
  if (!rec) return;
  char found[IAL_ADDRESS_MAX + 1];
  const char* address = nullptr;
  if (ial_get_address(rec->name, found, sizeof found)) {
    const char* bang = strchr(found, '!');
    address = bang ? bang + 1 : found;
  }
  query_set_title(nullptr, window, address, nullptr, 1);
}

namespace {

void ctcp_request(irc_message* m, HWND window) {
  if (messages_ctcp_request) messages_ctcp_request(m, window);
}

// Alarms of the sound options (event sound ids).
constexpr int EVENT_SOUND_QUERY = 0;
constexpr int EVENT_SOUND_NOTICE = 1;
constexpr int EVENT_SOUND_DCC = 4;

// Status-message signs kept in scratch[0]: 2 for "@", 4 for "+", any other sign as itself.
constexpr int STATUS_SIGN_OP = 2;
constexpr int STATUS_SIGN_VOICE = 4;



// Makes `text` the message's only word from `index` on. The tokens array always has room for
// the three NULLs after it (the parser gives ten spare entries).
void word_set_last(irc_message* m, int index, char* text) {
  if (index + 3 >= m->capacity) return;
  for (int i = m->last + 1; i < index; i++) m->tokens[i] = text + strlen(text);
  m->tokens[index] = text;
  m->last = index;
  m->trailing = index;
  m->tokens[index + 1] = m->tokens[index + 2] = m->tokens[index + 3] = nullptr;
}

// The message text from word `first` on, prepared for display: ANSI escapes converted (with
// the option), then the control codes stripped: all of them for a sender ignored for
// "codes", else those of the strip settings unless the sender is the client itself. The
// message's word `first` then points at the prepared text.
void text_prepare(irc_message* m, int first, char* text, size_t size) {
  irc_words_join(m, first, text, size);
  if (option_get(OPT_ANSI_CONVERT)) ansi_to_color_codes(text, size);
  if (irc_is_ignored(m, "codes"))
    text_strip_codes(text, 31);
  else if (_stricmp(m->tokens[0], server_own_nick()) != 0)
    text_strip_codes(text, -1);
  word_set_last(m, first, text);
}

// A status sign before a channel name ("@#chan" for the channel's operators, "+#chan" for
// its voiced users, or any other sign the server names in STATUSMSG) is taken off the target
// and remembered in scratch[0]. A sign alone, or one before a name that is no channel (a "+"
// may itself be a channel type), stays as it is.
void status_target_strip(irc_message* m) {
  char* target = m->tokens[2];
  unsigned char sign = static_cast<unsigned char>(target[0]);
  if ((sign == '@' || sign == '+' || is_status_sign(sign)) && is_channel_name(target + 1)) {
    m->scratch[0] = sign == '@' ? STATUS_SIGN_OP : sign == '+' ? STATUS_SIGN_VOICE : sign;
    m->tokens[2] = target + 1;
  }
}

window_rec* channel_window_of(const char* name) {
  window_rec* rec = channel_find(name);
  if (rec) return rec;
  rec = window_find_by_name(name);
  return rec && rec->type == WINDOW_CHANNEL && rec->hwnd ? rec : nullptr;
}

// Prints a message line: timestamped, matched for highlights as a message of `nick`.
void message_print(HWND window, const char* line, int colour, const char* nick) {
  if (!window) return;
  highlight_nick = nick;
  print_timestamp = 1;
  print_highlight = 1;
  line_from_message = 1;
  window_print(window, line, colour);
  highlight_nick = nullptr;
}

int window_is_conversation(HWND window) {
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  return rec && (rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY);
}

// Private notices and CTCP replies: the active window when the option says so and it is a
// conversation window, else the Status window.
HWND notice_window() {
  if (option_get(OPT_NOTICE_IN_ACTIVE) && window_is_conversation(active_window))
    return active_window;
  return status_window;
}

// Private messages without a query window: the active window, else the Status window; the
// Status window always when the option to show them in the active window is off.
HWND private_window() {
  if (!option_get(OPT_QUERY_TEXT_IN_STATUS) && window_is_conversation(active_window))
    return active_window;
  return status_window;
}

// The beep and flash options of a message line about to be printed.
void message_alarms(int beep_field, int flash_field) {
  if (option_get(beep_field)) print_beep = PRINT_BEEP_MESSAGE;
  if (option_get(flash_field)) print_flash = 1;
}

void address_refresh(irc_message* m) {
  if (m->user_host) ial_note_address(m->tokens[0], m->user_host);
}

// The channel line of a message or notice: "<nick>", or for a status-message target
// "*nick:@#chan*" in the notice colour, then the text.
void channel_line(irc_message* m, HWND window, const char* text, char* out, size_t size) {
  const char* nick = m->tokens[0];
  if (m->scratch[0]) {
    snprintf(out, size, "\x03%02d*%s:%c%s*\x0f %s", colour_notice % 16, nick,
             message_status_sign(m), m->tokens[2], text);
  } else {
    message_format_line(window, MESSAGE_FORM_TEXT, nick, text, out, size);
  }
}

}  // namespace

int message_status_sign(const irc_message* m) {
  if (!m) return 0;
  switch (m->scratch[0]) {
    case 0: return 0;
    case STATUS_SIGN_OP: return '@';
    case STATUS_SIGN_VOICE: return '+';
    default: return m->scratch[0];
  }
}

// ---------------------------------------------------------------- formats and titles

void message_format_line(HWND window, int form, const char* nick, const char* text, char* out,
                         size_t size) {
  if (!out || size == 0) return;
  const char* coloured = nick_coloured_text(window, nick ? nick : "");
  if (!text) text = "";
  switch (form) {
    case MESSAGE_FORM_ACTION: snprintf(out, size, "* %s %s", coloured, text); break;
    case MESSAGE_FORM_SENT_PRIVATE: snprintf(out, size, "-> *%s* %s", coloured, text); break;
    case MESSAGE_FORM_PRIVATE: snprintf(out, size, "*%s* %s", coloured, text); break;
    case MESSAGE_FORM_PRIVATE_SPACED: snprintf(out, size, " *%s* %s", coloured, text); break;
    case MESSAGE_FORM_PRIVATE_ACTION: snprintf(out, size, "* %s %s", coloured, text); break;
    case MESSAGE_FORM_PRIVATE_ACTION_SPACED: snprintf(out, size, " * %s %s", coloured, text); break;
    default: str_join(out, size, {"<", coloured, "> ", text}); break;
  }
}

void query_set_title(irc_message* m, HWND window, const char* address, char* buffer, int flag) {
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  if (!rec) return;
  const char* nick = m && m->last >= 0 && m->tokens[0] ? m->tokens[0] : "";
  char found[IAL_ADDRESS_MAX + 1];
  if ((!address || !*address) && nick[0] && ial_get_address(nick, found, sizeof found)) {
    const char* bang = strchr(found, '!');
    address = bang ? bang + 1 : found;
  }
  if (address && *address) str_copy(rec->query_address, address, sizeof rec->query_address);
  char title[TEXT_MAX];
  int single = _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0;
  if (single) {
    if (nick[0] && address && *address)
      snprintf(title, sizeof title, "Messages (%s!%s)", nick, address);
    else
      str_copy(title, "Messages", sizeof title);
  } else if (rec->query_address[0]) {
    snprintf(title, sizeof title, "%s (%s)", rec->name, rec->query_address);
  } else {
    str_copy(title, rec->name, sizeof title);
  }
  if (buffer) str_copy(buffer, title, TEXT_MAX);
  if (flag && rec->hwnd) {
    char current[TEXT_MAX];
    current[0] = 0;
    GetWindowTextA(rec->hwnd, current, sizeof current);
    if (strcmp(current, title) == 0) return;
  }
  if (rec->hwnd) SetWindowTextA(rec->hwnd, title);
}

window_rec* query_window_of(const char* nick) {
  if (!nick || !*nick) return nullptr;
  window_rec* rec = window_find_by_name(nick);
  if (rec && rec->hwnd && rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE) return rec;
  if (!option_get(OPT_SINGLE_MESSAGE_WINDOW)) return nullptr;
  rec = window_find_by_name(MESSAGE_WINDOW_NAME);
  if (rec && rec->hwnd && rec->type == WINDOW_QUERY) return rec;
  return nullptr;
}

// ---------------------------------------------------------------- recent queries

int query_recent_check(const char* nick, const char* address) {
  if (!nick || !*nick) return 1;
  if (!address) address = "";
  time_t now = query_recent_clock(nullptr);
  char entry[TEXT_MAX];
  snprintf(entry, sizeof entry, "%s!%s", nick, address);
  size_t nick_length = strlen(nick);
  int allowed = 1;
  int kept = 0;
  line_list* node = query_recent_list;
  while (node) {
    line_list* next = node->next;
    bool old = now - static_cast<time_t>(node->w2) > QUERY_RECENT_SECONDS;
    bool same_nick = node->text && _strnicmp(node->text, nick, nick_length) == 0 &&
                     node->text[nick_length] == '!';
    if (!old && same_nick && !kept && _stricmp(node->text, entry) == 0) {
      node->w2 = static_cast<intptr_t>(now);
      allowed = 0;
      kept = 1;
    } else if (old || same_nick) {
      query_recent_list = line_list_remove(query_recent_list, node);
    }
    node = next;
  }
  if (!kept) {
    line_list* head = line_list_prepend(query_recent_list, entry, 0, 0);
    if (head) {
      query_recent_list = head;
      head->w2 = static_cast<intptr_t>(now);
    }
  }
  return allowed;
}

void query_recent_free() {
  line_list_free(query_recent_list);
  query_recent_list = nullptr;
}

// ---------------------------------------------------------------- query windows

namespace {

void query_title_before_show(HWND window, void* context) {
  irc_message* m = static_cast<irc_message*>(context);
  query_set_title(m, window, m->user_host, nullptr, 0);
}

}  // namespace

HWND query_open(irc_message* m, int pre_pass, int whois_mode, int own_window) {
  const char* nick = m->tokens[0];
  if (pre_pass && !event_before(m, "OPEN", EVENT_CODE_OPEN)) {
    event_after(m, "OPEN", EVENT_CODE_OPEN);
    return nullptr;
  }
  const char* name = nick;
  window_rec* rec = nullptr;
  if (option_get(OPT_SINGLE_MESSAGE_WINDOW) && !own_window) {
    name = MESSAGE_WINDOW_NAME;
    rec = window_find_by_name(name);
    if (rec && !(rec->hwnd && rec->type == WINDOW_QUERY)) return nullptr;
  } else if (window_find_by_name(name)) {
    return nullptr;   // another window has the nick's name
  }
  HWND window = rec ? rec->hwnd : nullptr;
  if (!window) {
    // The title is set while the new window is still out of sight.
    window_create_before_show = query_title_before_show;
    window_create_before_show_context = m;
    window = window_create(name, WINDOW_QUERY, QUERY_PRIVATE, 1);
    window_create_before_show = nullptr;
  }
  if (!window) return nullptr;
  if (!rec && option_get(OPT_QUERY_MINIMISED)) ShowWindow(window, SW_SHOWMINNOACTIVE);
  char title[TEXT_MAX];
  query_set_title(m, window, m->user_host, title, 1);
  rec = window_find_by_hwnd(window);
  if (rec && rec->log_name[0]) {
    char ident[TEXT_MAX + 20];
    snprintf(ident, sizeof ident, "Session Ident: %s", title);
    log_write_line(rec, ident);
  }
  if (option_get(OPT_QUERY_WHOIS)) {
    int allowed;
    if (whois_mode == QUERY_WHOIS_THROTTLE) {
      allowed = ctcp_throttle_check(m->user_host, CTCP_KIND_WHOIS);
    } else {
      allowed = query_recent_check(nick, m->user_host);
      if (allowed && option_get(OPT_CTCP_PROTECTION))
        allowed = ctcp_throttle_check(m->user_host, CTCP_KIND_WHOIS);
    }
    if (allowed) {
      char line[TEXT_MAX];
      snprintf(line, sizeof line, "WHOIS %s\n", nick);
      server_send_line(line, 1);
    }
  }
  event_alarm(EVENT_SOUND_QUERY);
  HWND saved = event_window;
  event_window = window;
  event_after(m, "OPEN", EVENT_CODE_OPEN);
  event_window = saved;
  return IsWindow(window) ? window : nullptr;
}

// ---------------------------------------------------------------- PRIVMSG

void irc_on_privmsg(irc_message* m) {
  // The sender, the target and the text.
  if (m->last < 3 || !m->tokens[0][0] || !m->tokens[2] || !m->tokens[2][0]) return;
  STAGE_SPAN(before_print, STAGE_BEFORE_PRINT);
  const char* nick = m->tokens[0];
  notify_nick_seen(nick);
  if (flood_on_notice(m)) return;
  char text[TEXT_MAX];
  text_prepare(m, 3, text, sizeof text);
  status_target_strip(m);
  const char* target = m->tokens[2];
  char line[TEXT_MAX];

  if (is_channel_name(target)) {
    window_rec* channel = channel_window_of(target);
    // A member of the channel shares it with the client: the address list needs no look for
    // another channel that has the nick.
    line_list* member = channel ? channel_nick_active(channel, nick) : nullptr;
    if (member && m->user_host) ial_set_address(nick, m->user_host);
    else if (channel && m->user_host) ial_note_address(nick, m->user_host);
    if (irc_is_ignored(m, "channel")) return;
    if (option_get(OPT_SOUND_REQUESTS)) sound_request_get(text, nick, target);
    HWND window = channel ? channel->hwnd : nullptr;
    if (text[0] == 1) {
      // An action needs no more than the channel test made above.
      if (!_strnicmp(text, "\x01" "DCC ", 5)) {
        if (irc_is_ignored(m, "dcc")) return;
      } else if (_strnicmp(text, "\x01" "ACTION ", 8) && irc_is_ignored(m, "ctcp")) {
        return;
      }
      ctcp_request(m, window);
      return;
    }
    HWND shown = window ? window : status_window;
    event_window = shown;
    STAGE_STOP(before_print);
    STAGE_SPAN(event_clock, STAGE_EVENT_BEFORE);
    int go_on = event_before(m, "TEXT", EVENT_CODE_TEXT);
    STAGE_STOP(event_clock);
    if (go_on) {
      {
        STAGE_TIME(STAGE_FORMAT);
        channel_line(m, shown, text, line, sizeof line);
      }
      if (window) message_alarms(OPT_BEEP_CHANNEL, OPT_FLASH_CHANNEL);
      message_print(shown, line, colour_misc_b, nick);
    }
    {
      STAGE_TIME(STAGE_EVENT_AFTER);
      event_after(m, "TEXT", EVENT_CODE_TEXT);
    }
    if (agent_event_field(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_MESSAGES) &&
        agent_window_speaks(window, 1))
      agent_speak_event(AGENT_EVENT_CHANNEL_MESSAGE, nick, target, text);
    return;
  }

  if (target[0] == '$') {
    // A message to a server mask.
    if (text[0] == 1) {
      if (irc_is_ignored(m, !_strnicmp(text, "\x01" "DCC ", 5) ? "dcc" : "ctcp")) return;
      ctcp_request(m, nullptr);
      return;
    }
    event_window = status_window;
    if (event_before(m, "TEXT", EVENT_CODE_TEXT)) {
      snprintf(line, sizeof line, "\x03%02d(%s\x0f) %s", colour_notice % 16, nick, text);
      message_print(status_window, line, colour_misc_b, nick);
    }
    event_after(m, "TEXT", EVENT_CODE_TEXT);
    return;
  }

  // A private message.
  address_refresh(m);
  window_rec* query = query_window_of(nick);
  HWND window = query ? query->hwnd : nullptr;
  if (query) query_set_title(m, window, m->user_host, nullptr, 1);
  if (text[0] == 1) {
    int ignored;
    if (!_strnicmp(text, "\x01" "ACTION ", 8))
      ignored = !query && irc_is_ignored(m, "private");
    else if (!_strnicmp(text, "\x01" "DCC ", 5))
      ignored = irc_is_ignored(m, "dcc");
    else
      ignored = irc_is_ignored(m, "ctcp");
    if (ignored) return;
    ctcp_request(m, window);
    return;
  }
  if (!query && irc_is_ignored(m, "private")) return;
  if (option_get(OPT_SOUND_REQUESTS)) sound_request_get(text, nick, nullptr);

  // A nick of the notify list gets a query window of its own when the option says so, even
  // where other senders share the message window or get none.
  int notify_own = option_get(OPT_NOTIFY_QUERY) && notify_find(nick);
  if (notify_own && query && query->subtype == QUERY_PRIVATE && _stricmp(query->name, nick)) {
    query = nullptr;
    window = nullptr;
  }
  if (!window && (option_get(OPT_QUERY_OPEN) || notify_own))
    window = query_open(m, 1, QUERY_WHOIS_RECENT, notify_own);
  if (window) {
    event_window = window;
    if (event_before(m, "TEXT", EVENT_CODE_TEXT)) {
      message_format_line(window, MESSAGE_FORM_TEXT, nick, text, line, sizeof line);
      message_alarms(OPT_BEEP_QUERY, OPT_FLASH_QUERY);
      message_print(window, line, colour_misc_b, nick);
    }
    event_after(m, "TEXT", EVENT_CODE_TEXT);
    if (agent_event_field(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_MESSAGES) &&
        agent_window_speaks(window, 2))
      agent_speak_event(AGENT_EVENT_PRIVATE_MESSAGE, nick, text, nullptr);
    return;
  }
  HWND shown = private_window();
  event_window = shown;
  if (event_before(m, "TEXT", EVENT_CODE_TEXT)) {
    message_format_line(shown, MESSAGE_FORM_PRIVATE, nick, text, line, sizeof line);
    message_print(shown, line, colour_misc_b, nick);
  }
  event_after(m, "TEXT", EVENT_CODE_TEXT);
  // Shown without a query window of its own: the private switch decides.
  agent_speak_group_event(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_MESSAGES, AGENT_EVENT_PRIVATE_MESSAGE,
                          nick, text, nullptr);
}

// ---------------------------------------------------------------- NOTICE

void irc_on_notice(irc_message* m) {
  if (m->last < 2 || !m->tokens[0][0] || !m->tokens[2]) return;
  if (m->last == 2) {
    // No text word: the target word is the text, the client the target.
    char* only = m->tokens[2];
    m->tokens[2] = const_cast<char*>(server_own_nick());
    word_set_last(m, 3, only);
    if (m->last != 3) return;
  }
  const char* nick = m->tokens[0];
  notify_nick_seen(nick);
  address_refresh(m);
  if (flood_on_notice(m)) return;
  char text[TEXT_MAX];
  text_prepare(m, 3, text, sizeof text);
  if (!text[0]) return;
  status_target_strip(m);
  const char* target = m->tokens[2];
  char line[TEXT_MAX];

  if (is_channel_name(target) && m->user_host) {
    if (irc_is_ignored(m, "notice")) return;
    if (text[0] == 1) {
      irc_on_ctcp_reply(m);
      return;
    }
    window_rec* channel = channel_window_of(target);
    HWND shown = channel ? channel->hwnd : status_window;
    event_window = shown;
    if (event_before(m, "NOTICE", EVENT_CODE_NOTICE)) {
      if (m->scratch[0])
        snprintf(line, sizeof line, "-%s:%c%s- %s", nick, message_status_sign(m), target, text);
      else
        snprintf(line, sizeof line, "-%s:%s- %s", nick, target, text);
      message_print(shown, line, colour_notice, nick);
      event_alarm(EVENT_SOUND_NOTICE);
    }
    event_after(m, "NOTICE", EVENT_CODE_NOTICE);
    agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_NOTICES, shown, 1,
                             AGENT_EVENT_CHANNEL_NOTICE, nick, target, text);
    return;
  }

  if (m->user_host) {
    if (irc_is_ignored(m, "notice")) return;
    if (text[0] == 1) {
      irc_on_ctcp_reply(m);
      return;
    }
    if (!_strnicmp(text, "DCC Send ", 9) || !_strnicmp(text, "DCC Chat ", 9))
      event_alarm(EVENT_SOUND_DCC);
    window_rec* query = query_window_of(nick);
    HWND shown = query ? query->hwnd : notice_window();
    event_window = shown;
    if (event_before(m, "NOTICE", EVENT_CODE_NOTICE)) {
      snprintf(line, sizeof line, "-%s- %s", nick, text);
      message_print(shown, line, colour_notice, nick);
    }
    event_after(m, "NOTICE", EVENT_CODE_NOTICE);
    agent_speak_group_event(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_NOTICES, AGENT_EVENT_PRIVATE_NOTICE,
                            nick, text, nullptr);
    return;
  }

  // A notice from a server.
  event_window = status_window;
  if (event_before(m, "SNOTICE", EVENT_CODE_SNOTICE)) {
    snprintf(line, sizeof line, "-%s- %s", nick, text);
    if (status_window) window_print(status_window, line, colour_notice);
  }
  event_after(m, "SNOTICE", EVENT_CODE_SNOTICE);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_SERVER_NOTICES, AGENT_EVENT_SERVER_NOTICE,
                          text, nullptr, nullptr);
}

// ---------------------------------------------------------------- CTCP replies

void irc_on_ctcp_reply(irc_message* m) {
  if (m->last < 3 || !m->tokens[3]) return;
  HWND shown = notice_window();
  event_window = shown;
  event_after(m, "CTCPREPLY", EVENT_CODE_CTCPREPLY);
  // The reply without its framing bytes, cut into its word and parameters.
  char reply[TEXT_MAX];
  const char* text = m->tokens[3];
  if (*text == 1) text++;
  str_copy(reply, text, sizeof reply);
  size_t length = strlen(reply);
  if (length && reply[length - 1] == 1) reply[--length] = 0;
  char* parameters = strchr(reply, ' ');
  if (parameters) {
    *parameters++ = 0;
    while (*parameters == ' ') parameters++;
  } else {
    parameters = reply + length;
  }
  if (!reply[0]) return;
  const char* nick = m->tokens[0];
  char line[TEXT_MAX];
  bool number = parameters[0] != 0;
  for (const char* p = parameters; *p; p++)
    if (*p < '0' || *p > '9') number = false;
  if (!_stricmp(reply, "PING") && number) {
    time_t sent = static_cast<time_t>(_strtoui64(parameters, nullptr, 10));
    time_t now = time_now();
    long seconds = now > sent ? static_cast<long>(now - sent) : 0;
    if (now - sent > 0x7FFFFFFF) seconds = 0x7FFFFFFF;
    snprintf(line, sizeof line, "[%s PING reply]: %s", nick,
             format_duration(seconds > 0 ? nullptr : "0", seconds, DURATION_WORDS));
  } else if (parameters[0]) {
    snprintf(line, sizeof line, "[%s %s reply]: %s", nick, reply, parameters);
  } else {
    snprintf(line, sizeof line, "[%s %s reply]", nick, reply);
  }
  if (shown) window_print(shown, line, colour_misc_a);
  address_book_ctcp_reply(nick, line);
}

// ---------------------------------------------------------------- WALLOPS

void irc_on_wallops(irc_message* m) {
  if (m->last < 2 || !m->tokens[0][0]) return;
  notify_nick_seen(m->tokens[0]);
  char text[TEXT_MAX];
  text_prepare(m, 2, text, sizeof text);
  event_window = status_window;
  if (event_before(m, "WALLOPS", EVENT_CODE_WALLOPS) && status_window)
    window_print(status_window, text, colour_item_table[COLOUR_ITEM_WALLOPS].index);
  event_after(m, "WALLOPS", EVENT_CODE_WALLOPS);
}
