/*
 * Handles CTCP requests, the byte-1-marked text of an incoming message. ctcp_incoming checks the
 * message, shows actions through ctcp_action_show, speaks any other request, and then dispatches
 * by request word. VERSION, PING, FINGER and TIME get NOTICE replies through server_send_line.
 * SOUND plays a local sound file found in the sound folders. DCC CHAT, SEND, TSEND, RESUME and
 * ACCEPT offers are passed to the DCC modules once their numbers are checked, and any other
 * request is shown. ctcp_event_raise lets scripts stop a request, and the shared event_window and
 * print flags are set before events and printing.
 */
#include "commands/ctcp.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/options_irc.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "irc/ignore.h"
#include "irc/messages.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/editbox_input.h"
#include "core/wildcard.h"
#include "ui/colours.h"
#include "ui/highlight.h"
#include "ui/nick_colours.h"
#include "ui/sound.h"


namespace {

// Token 3 is the message text. Callers get "" rather than null when it is absent.
const char* request_text(irc_message* m) {
  return m->last >= 3 && m->tokens[3] ? m->tokens[3] : "";
}

const char* sender_address(irc_message* m) { return m->user_host ? m->user_host : ""; }

// The request word: after the opening byte 1, up to a blank or byte 1 (at most size-1
// characters).
void request_word(const char* text, char* out, size_t size) {
  // For example, "\x01VERSION\x01" gives "VERSION", and "\x01CLIENTINFO x" gives "CLIENTINFO".
  if (*text == 1) text++;
  size_t n = 0;
  while (text[n] && text[n] != ' ' && text[n] != 1 && n + 1 < size) {
    out[n] = text[n];
    n++;
  }
  out[n] = 0;
}

// The request's parameters: the text after its first blank, blanks skipped, the closing
// byte 1 removed.
void request_rest(const char* text, char* out, size_t size) {
  // For example, "\x01FOO  a b\x01" gives "a b". Text with no blank gives "".
  const char* blank = strchr(text, ' ');
  if (!blank) {
    out[0] = 0;
    return;
  }
  while (*blank == ' ') blank++;
  str_copy(out, blank, size);
  size_t length = strlen(out);
  if (length && out[length - 1] == 1) out[length - 1] = 0;
}

window_rec* conversation_rec(HWND window) {
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  // Only channel and query records count; a null window or any other type gives null.
  return rec && (rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY) ? rec : nullptr;
}

// Where requests are shown: the Status window, or with the option the active window when it
// is a channel or query window.
HWND request_window() {
  if (option_get(OPT_CTCP_IN_ACTIVE) && conversation_rec(active_window)) return active_window;
  return status_window;
}

void send_reply(const char* line) { server_send_line(line, 1); }

void show_request(irc_message* m, const char* word, const char* rest) {
  char line[TEXT_MAX];
  HWND window = ctcp_request_format(m, word, line);
  if (rest && *rest) {
    size_t length = strlen(line);
    // Appends the parameters after a blank, cut to what fits in line.
    snprintf(line + length, sizeof line - length, " %s", rest);
  }
  // ctcp_request_format returns the window from request_window, which can be null; then nothing is
  // printed.
  if (window) window_print(window, line, colour_misc_a);
}

void print_status(const char* text) {
  HWND window = request_window();
  if (window) window_print(window, text, colour_info);
}

// Splits the text into at most `max` words cut at blanks (in place).
int split_words(char* text, char** words, int max) {
  int count = 0;
  char* p = text;
  // Words past max are left uncut and ignored: "1 2 3 4" with max 3 yields three words.
  while (*p && count < max) {
    while (*p == ' ') p++;
    if (!*p) break;
    words[count++] = p;
    while (*p && *p != ' ') p++;
    if (*p) *p++ = 0;
  }
  return count;
}

// A decimal number of at most 10 digits that fits in 32 bits; 1 when valid.
int read_unsigned(const char* text, unsigned long* out) {
  // An empty text, a sign or a leading blank is rejected. The 10-digit limit keeps the 64-bit
  // value from overflowing before the range check, so "4294967295" passes and "4294967296" fails.
  if (!text || !isdigit(static_cast<unsigned char>(*text))) return 0;
  unsigned long long value = 0;
  int digits = 0;
  for (; *text; text++) {
    if (!isdigit(static_cast<unsigned char>(*text)) || ++digits > 10) return 0;
    value = value * 10 + static_cast<unsigned>(*text - '0');
  }
  if (value > 0xFFFFFFFFull) return 0;
  *out = static_cast<unsigned long>(value);
  return 1;
}

int read_port(const char* text, unsigned* port) {
  unsigned long value;
  // A port of 0 passes here; each caller decides whether 0 is allowed.
  if (!read_unsigned(text, &value) || value > 65535) return 0;
  *port = static_cast<unsigned>(value);
  return 1;
}

// "\x01DCC CHAT chat address port\x01".
void dcc_chat_request(irc_message* m, const char* nick, const char* text) {
  char line[TEXT_MAX];
  // A script event that returns 0 stops the request before the ignore check.
  if (!ctcp_event_raise(m)) return;
  char address[TEXT_MAX];
  snprintf(address, sizeof address, "%s!%s", nick, sender_address(m));
  if (ignore_check(address, "dcc")) {
    snprintf(line, sizeof line, "*** Ignored DCC Chat request from %s", nick);
    print_status(line);
    return;
  }
  char parameters[TEXT_MAX];
  // 10 skips "\x01DCC CHAT ". The first word is not checked. The address is the second word and
  // the port the third, and port 0 is rejected.
  str_copy(parameters, text + 10, sizeof parameters);
  size_t length = strlen(parameters);
  if (length && parameters[length - 1] == 1) parameters[length - 1] = 0;
  char* words[3];
  unsigned long ip = 0;
  unsigned port = 0;
  if (split_words(parameters, words, 3) < 3 || !read_unsigned(words[1], &ip) ||
      !read_port(words[2], &port) || port == 0) {
    snprintf(line, sizeof line, "DCC Chat from %s rejected (invalid parameters)", nick);
    print_status(line);
    return;
  }
  dcc_chat_offer(nick, sender_address(m), ip, port);
}

// The file name of a DCC SEND offer (in double quotes when it holds blanks) and the words
// after it. 0 when the name is missing or its quote is not closed.
int dcc_send_split(char* parameters, char** file, char** words, int max, int* count) {
  char* p = parameters;
  while (*p == ' ') p++;
  if (*p == '"') {
    char* close = strchr(p + 1, '"');
    // An unclosed quote rejects the offer. A quoted empty name ("") also returns 0 through the
    // last check.
    if (!close) return 0;
    *close = 0;
    *file = p + 1;
    p = close + 1;
  } else {
    *file = p;
    while (*p && *p != ' ') p++;
    if (*p) *p++ = 0;
  }
  *count = split_words(p, words, max);
  return **file != 0;
}

// The name and extension of a path from outside: the part after the last slash, backslash or
// colon; "" for none, "." or "..".
void file_name_only(const char* path, char* out, size_t size) {
  // For example, "C:\dir\a.txt" gives "a.txt", and "x/.." gives "". Trailing blanks are trimmed
  // before the dot check.
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  str_copy(out, name, size);
  str_trim_right(out);
  if (!strcmp(out, ".") || !strcmp(out, "..")) out[0] = 0;
}

int file_type_ignored(const char* file) { return dcc_file_type_ignored(file); }

// "\x01DCC SEND file address port size [token]\x01" (and TSEND).
void dcc_send_request(irc_message* m, const char* nick, const char* text, size_t skip) {
  char line[TEXT_MAX];
  if (!ctcp_event_raise(m)) return;
  // Offers sent to a channel are dropped without a message.
  if (is_channel_name(m->tokens[2])) return;
  char parameters[TEXT_MAX];
  str_copy(parameters, text + skip, sizeof parameters);
  size_t length = strlen(parameters);
  if (length && parameters[length - 1] == 1) parameters[length - 1] = 0;
  char* file = nullptr;
  char* words[4];
  int count = 0;
  char name[MAX_PATH];
  name[0] = 0;
  // Only the bare name from file_name_only reaches dcc_get_offer, so an offer cannot name a
  // folder.
  if (dcc_send_split(parameters, &file, words, 4, &count)) file_name_only(file, name, sizeof name);
  char address[TEXT_MAX];
  snprintf(address, sizeof address, "%s!%s", nick, sender_address(m));
  if (ignore_check(address, "dcc")) {
    snprintf(line, sizeof line, "*** Ignored DCC Send request from %s", nick);
    print_status(line);
    return;
  }
  unsigned long ip = 0, size = 0, token = 0;
  unsigned port = 0;
  // Address, port and size must be numbers, and a fourth word, if present, must be a number too.
  // Port 0 is accepted only with a nonzero token.
  if (!name[0] || count < 3 || !read_unsigned(words[0], &ip) || !read_port(words[1], &port) ||
      !read_unsigned(words[2], &size) || (count >= 4 && !read_unsigned(words[3], &token)) ||
      (port == 0 && token == 0)) {
    snprintf(line, sizeof line, "DCC Send from %s rejected (invalid parameters)", nick);
    print_status(line);
    return;
  }
  if (file_type_ignored(name)) {
    snprintf(line, sizeof line, "DCC Send from %s rejected (%s, file type ignored)", nick, name);
    print_status(line);
    return;
  }
  dcc_get_offer(nick, sender_address(m), name, ip, port, size, static_cast<long>(token));
}

// The parameters of "\x01DCC RESUME ..." and "\x01DCC ACCEPT ...": file, port, position and
// an optional token (the words after the 12 bytes of the request word).
struct resume_parameters {
  char text[TEXT_MAX];
  char* file = nullptr;
  unsigned port = 0;
  unsigned long position = 0;
  unsigned long token = 0;
  bool valid = false;
};

bool resume_parameters_read(const char* request, resume_parameters* p) {
  // 12 is the length of both "\x01DCC RESUME " and "\x01DCC ACCEPT ".
  str_copy(p->text, request + 12, sizeof p->text);
  size_t length = strlen(p->text);
  if (length && p->text[length - 1] == 1) p->text[length - 1] = 0;
  char* words[3];
  int count = 0;
  // A file name, a port and a position are required; a token is read only when a third word
  // follows.
  p->valid = dcc_send_split(p->text, &p->file, words, 3, &count) && count >= 2 &&
             read_port(words[0], &p->port) && read_unsigned(words[1], &p->position) &&
             (count < 3 || read_unsigned(words[2], &p->token));
  return p->valid;
}

// "\x01DCC RESUME file port position [token]\x01".
void dcc_resume_request(irc_message* m, const char* nick, const char* text) {
  if (!ctcp_event_raise(m)) return;
  if (is_channel_name(m->tokens[2])) return;
  resume_parameters p;
  char line[TEXT_MAX];
  if (resume_parameters_read(text, &p) &&
      dcc_send_resume(nick, p.port, static_cast<long>(p.token), p.position)) {
    // The reply is sent only when dcc_send_resume accepts. With port 0, the token goes back as a
    // fourth number; otherwise the port is echoed. Both forms carry a fixed file name, not the
    // requested one.
    if (p.port == 0)
      snprintf(line, sizeof line, "PRIVMSG %s :\x01" "DCC ACCEPT file.ext %u %lu %d\x01\n", nick,
               0u, p.position, static_cast<int>(p.token));
    else
      snprintf(line, sizeof line, "PRIVMSG %s :\x01" "DCC ACCEPT file.ext %u %lu\x01\n", nick,
               p.port, p.position);
    send_reply(line);
    return;
  }
  snprintf(line, sizeof line, "DCC Resume from %s rejected (invalid parameters)", nick);
  print_status(line);
}

// "\x01DCC ACCEPT file port position [token]\x01".
void dcc_accept_request(irc_message* m, const char* nick, const char* text) {
  // Unlike RESUME, an ACCEPT addressed to a channel is not dropped here.
  if (!ctcp_event_raise(m)) return;
  resume_parameters p;
  if (resume_parameters_read(text, &p) &&
      dcc_get_accept(nick, p.file, p.port, p.position, static_cast<long>(p.token)))
    return;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "DCC Accept from %s rejected (invalid parameters)", nick);
  print_status(line);
}

// The PING parameter echoed back: it begins with a digit, is shorter than 25 characters and
// holds no "+++"; byte 1 and line breaks are removed. "" when it is not echoed.
void ping_echo(const char* text, char* out, size_t size) {
  out[0] = 0;
  char parameter[TEXT_MAX];
  str_copy(parameter, text + 6, sizeof parameter);   // after "\x01PING "
  size_t length = strlen(parameter);
  if (length && parameter[length - 1] == 1) parameter[--length] = 0;
  // A parameter that does not start with a digit, is too long or holds "+++" leaves echo empty, so
  // the caller sends the bare PING reply.
  if (!isdigit(static_cast<unsigned char>(parameter[0])) || length > CTCP_PING_ECHO_MAX ||
      strstr(parameter, "+++"))
    return;
  size_t n = 0;
  for (const char* p = parameter; *p && n + 1 < size; p++)
    if (*p != 1 && *p != '\r' && *p != '\n') out[n++] = *p;
  out[n] = 0;
}

int is_request(const char* text, const char* word) {
  char exact[40];
  // Matches only the whole request, ignoring case: word "PING" matches "\x01ping\x01" but not
  // "\x01PING 123\x01".
  snprintf(exact, sizeof exact, "\x01%s\x01", word);
  return _stricmp(text, exact) == 0;
}

int prefix_is(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

// Prints an action line as a message of `nick`.
void action_print(HWND window, const char* line, const char* nick, int colour) {
  // highlight_nick is cleared after printing because it points at the caller's nick text.
  highlight_nick = nick;
  print_timestamp = 1;
  print_highlight = 1;
  print_beep = 1;
  print_flash = 1;
  line_from_message = 1;
  window_print(window, line, colour);
  highlight_nick = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- requests

int ctcp_event_raise(irc_message* m) {
  // With remote CTCP events off, handling always goes on (1). Otherwise the event gets the request
  // without its byte-1 marks, and its result decides.
  if (!remote_ctcps_active()) return 1;
  char name[TEXT_MAX];
  const char* text = request_text(m);
  if (*text == 1) text++;
  str_copy(name, text, sizeof name);
  size_t length = strlen(name);
  if (length && name[length - 1] == 1) name[length - 1] = 0;
  return event_trigger(m, name, EVENT_CODE_CTCP, 0);
}

HWND ctcp_request_format(irc_message* m, const char* word, char* out) {
  const char* nick = m->tokens[0];
  const char* target = m->last >= 2 && m->tokens[2] ? m->tokens[2] : "";
  HWND window = request_window();
  window_rec* channel = is_channel_name(target) ? window_find_by_name(target) : nullptr;
  const char* coloured = nick_coloured_text(window, nick);
  // The channel form is used only for an open channel window: "[nick:#chan WORD]"; otherwise
  // "[nick WORD]".
  if (channel && channel->type == WINDOW_CHANNEL)
    snprintf(out, TEXT_MAX, "[%s:%s %s]", coloured, target, word);
  else
    snprintf(out, TEXT_MAX, "[%s %s]", coloured, word);
  return window;
}

void ctcp_action_show(irc_message* m, HWND window) {
  const char* nick = m->tokens[0];
  char text[TEXT_MAX];
  request_rest(request_text(m), text, sizeof text);
  if (!text[0]) return;
  const char* target = m->tokens[2];
  int channel_target = is_channel_name(target) != 0;
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  if (rec && !(rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY)) rec = nullptr;
  HWND shown = rec ? rec->hwnd : nullptr;
  // A private action with no conversation window opens a query when the query option is on.
  if (!shown && !channel_target && option_get(OPT_QUERY_OPEN))
    shown = query_open(m, 0, QUERY_WHOIS_THROTTLE);
  char line[TEXT_MAX];
  // event_window is set before event_before so the event sees the window the action goes to.
  event_window = shown ? shown : status_window;
  int show = event_before(m, "ACTION", EVENT_CODE_ACTION);
  if (show && shown) {
    const char* coloured = nick_coloured_text(shown, nick);
    // A nonzero status sign is printed after a colon: "* nick:@ text".
    if (int sign = message_status_sign(m))
      snprintf(line, sizeof line, "* %s:%c %s", coloured, sign, text);
    else
      snprintf(line, sizeof line, "* %s %s", coloured, text);
    action_print(shown, line, nick, colour_action);
  } else if (show) {
    // With no window, the action is shown in private-message form in the active channel or query
    // window, else in Status.
    HWND other = conversation_rec(active_window) ? active_window : status_window;
    message_format_line(other, MESSAGE_FORM_PRIVATE, nick, text, line, sizeof line);
    if (other) action_print(other, line, nick, colour_action);
  }
  // event_after runs even when the event stopped the display, and the action is spoken either way.
  event_after(m, "ACTION", EVENT_CODE_ACTION);
  if (channel_target)
    agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_MESSAGES, shown, 1,
                             AGENT_EVENT_CHANNEL_ACTION, nick, target, text);
  else
    agent_speak_window_event(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_MESSAGES, shown, 2,
                             AGENT_EVENT_PRIVATE_ACTION, nick, text, nullptr);
}

int ctcp_sound_request(irc_message* m, HWND window, const char* nick, const char* text, char* out) {
  out[0] = 0;
  char name[MAX_PATH];
  const char* message;
  while (*text == ' ') text++;
  // A quoted name may hold blanks. With no closing quote, the rest of the text is the name and
  // there is no message.
  if (*text == '"') {
    const char* close = strchr(text + 1, '"');
    size_t length = close ? static_cast<size_t>(close - text - 1) : strlen(text + 1);
    // Longer names are cut to MAX_PATH-1 characters.
    if (length >= sizeof name) length = sizeof name - 1;
    memcpy(name, text + 1, length);
    name[length] = 0;
    message = close ? close + 1 : "";
  } else {
    size_t length = strcspn(text, " ");
    if (length >= sizeof name) length = sizeof name - 1;
    memcpy(name, text, length);
    name[length] = 0;
    message = text + strcspn(text, " ");
  }
  while (*message == ' ') message++;
  if (!name[0]) return -1;
  // Only a bare name and extension from outside is looked for, in the sound folders.
  char file[MAX_PATH];
  file_name_only(name, file, sizeof file);
  // The sound is looked for only when the option is on and no playing sound blocks requests. A
  // name that reduces to "" is never looked for.
  if (file[0] && option_get(OPT_SOUND_REQUESTS) && !ctcp_sound_request_ignored()) {
    // A name with a folder, a drive or ".." counts as missing: it is never looked for.
    const char* path = sound_name_is_bare(name) ? find_sound_file(file, 0) : "";
    // A found path that fails to play is reported. An empty path raises NOSOUND, which can stop
    // the missing-file report.
    if (path && path[0]) {
      if (!play_sound_file(path, 0)) {
        char report[TEXT_MAX];
        snprintf(report, sizeof report, "* Sound request: unable to play '%s'", file);
        print_status(report);
      }
    } else if (path) {
      event_window = window ? window : status_window;
      int go_on = remote_ctcps_active() ? event_trigger(m, "NOSOUND", EVENT_CODE_NOSOUND, 0) : 1;
      if (go_on && option_get(OPT_SOUND_REPORT_MISSING)) {
        char report[TEXT_MAX];
        snprintf(report, sizeof report, "* Sound request: can't find '%s'", file);
        print_status(report);
      }
    }
  }
  HWND shown = window ? window : request_window();
  if (message[0]) {
    // The text of the request is spoken as a message.
    const char* target = m && m->last >= 2 && m->tokens[2] ? m->tokens[2] : "";
    if (is_channel_name(target))
      agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_MESSAGES, window, 1,
                               AGENT_EVENT_CHANNEL_SOUND, nick, target, message);
    else
      agent_speak_window_event(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_MESSAGES, window, 2,
                               AGENT_EVENT_PRIVATE_SOUND, nick, message, nullptr);
    snprintf(out, TEXT_MAX, "* %s %s", nick_coloured_text(shown, nick), message);
    // Lines shown in the Status window use colour_misc_a; lines in other windows use the action
    // colour.
    return shown == status_window ? colour_misc_a : colour_action;
  }
  snprintf(out, TEXT_MAX, "[%s SOUND]", nick_coloured_text(shown, nick));
  return colour_misc_a;
}

int ctcp_sound_request_ignored() {
  if (!option_get(OPT_SOUND_IGNORE_PLAYING)) return 0;
  // Any sound of a kind from SOUND_KIND_WAVE to SOUND_KIND_MP3 still playing makes new requests
  // ignored.
  for (int kind = SOUND_KIND_WAVE; kind <= SOUND_KIND_MP3; kind++)
    if (sound_playing_name(kind)[0]) return 1;
  return 0;
}

void ctcp_incoming(irc_message* m, HWND window) {
  // The nick (token 0), the target (token 2) and the text (token 3) are required, and the text
  // must start with byte 1.
  if (!m || m->last < 3 || !m->tokens[0] || !m->tokens[2]) return;
  const char* text = request_text(m);
  if (*text != 1) return;
  const char* nick = m->tokens[0];
  const char* address = sender_address(m);
  char line[TEXT_MAX];
  // Every scripted event below sees this window.
  event_window = window ? window : request_window();

  if (prefix_is(text, "\x01" "ACTION")) {
    // An action with nothing to show ("\x01ACTION" alone, or with its closing byte) is
    // dropped like an empty one.
    if (strlen(text) <= 8) return;
    // "\x01ACTIONx..." is not an action and is handled below as a request with its own word.
    if (text[7] == ' ') {
      ctcp_action_show(m, window);
      return;
    }
  }
  {
    // The request is spoken as it came, before it is answered.
    char request[TEXT_MAX];
    str_copy(request, text + 1, sizeof request);
    size_t length = strlen(request);
    if (length && request[length - 1] == 1) request[length - 1] = 0;
    const char* target = m->tokens[2];
    if (is_channel_name(target))
      agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_CTCPS, window, 1,
                               AGENT_EVENT_CTCP, nick, target, request);
    else
      agent_speak_window_event(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_CTCPS, window, 2,
                               AGENT_EVENT_CTCP, nick, "", request);
  }
  // VERSION has no protection-option check: the throttle alone decides the reply, and the event is
  // raised after it whatever the throttle says.
  if (is_request(text, "VERSION")) {
    if (ctcp_throttle_check(address, CTCP_KIND_VERSION)) {
      snprintf(line, sizeof line, "NOTICE %s :\x01VERSION Varn32 %s\x01\n", nick, version_text);
      send_reply(line);
      show_request(m, "VERSION", nullptr);
    }
    ctcp_event_raise(m);
    return;
  }
  // The length check requires something after "\x01SOUND ".
  if (prefix_is(text, "\x01" "SOUND ") && strlen(text) > 7) {
    char request[TEXT_MAX];
    str_copy(request, text + 7, sizeof request);
    size_t length = strlen(request);
    if (length && request[length - 1] == 1) request[length - 1] = 0;
    int colour = ctcp_sound_request(m, window, nick, request, line);
    HWND shown = window ? window : request_window();
    // A -1 result (no sound name) prints nothing.
    if (colour >= 0 && shown) action_print(shown, line, nick, colour);
    return;
  }
  // PING with a parameter, or bare ("\x01PING\x01", or without the closing byte): the bare
  // form gets the bare reply through the same throttle.
  int ping_bare = is_request(text, "PING") || _stricmp(text, "\x01" "PING") == 0;
  if (prefix_is(text, "\x01" "PING ") || ping_bare) {
    // With protection on, a throttled request is dropped silently, before its event.
    if (option_get(OPT_CTCP_PROTECTION) && !ctcp_throttle_check(address, CTCP_KIND_PING)) return;
    if (!ctcp_event_raise(m)) return;
    char echo[TEXT_MAX] = "";
    if (!ping_bare) ping_echo(text, echo, sizeof echo);
    if (echo[0])
      snprintf(line, sizeof line, "NOTICE %s :\x01PING %s\x01\n", nick, echo);
    else
      snprintf(line, sizeof line, "NOTICE %s :\x01PING\x01\n", nick);
    send_reply(line);
    show_request(m, "PING", nullptr);
    return;
  }
  if (is_request(text, "FINGER")) {
    if (option_get(OPT_CTCP_PROTECTION) && !ctcp_throttle_check(address, CTCP_KIND_FINGER)) return;
    if (!ctcp_event_raise(m)) return;
    int n = snprintf(line, sizeof line, "NOTICE %s :\x01" "FINGER %s (%s) Idle %ld seconds", nick,
                     identity_full_name, identity_email, input_idle_seconds());
    if (n < 0) return;
    // snprintf returns the full length even when it cut the text, so used is clamped to the
    // buffer. It is later capped at sizeof line - 3 so "\x01\n" and the terminator always fit.
    size_t used = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    if (finger_reply_text[0])
      used += static_cast<size_t>(snprintf(line + used, sizeof line - used, " (%s)", finger_reply_text));
    if (used > sizeof line - 3) used = sizeof line - 3;
    snprintf(line + used, sizeof line - used, "\x01\n");
    send_reply(line);
    show_request(m, "FINGER", nullptr);
    return;
  }
  if (is_request(text, "TIME")) {
    if (option_get(OPT_CTCP_PROTECTION) && !ctcp_throttle_check(address, CTCP_KIND_TIME)) return;
    if (!ctcp_event_raise(m)) return;
    char now[64];
    // A null stamp gives an empty time; line breaks are removed so the reply stays on one line.
    const char* stamp = time_to_ctime(time_now());
    str_copy(now, stamp ? stamp : "", sizeof now);
    str_remove_chars(now, "\r\n");
    snprintf(line, sizeof line, "NOTICE %s :\x01TIME %s\x01\n", nick, now);
    send_reply(line);
    show_request(m, "TIME", nullptr);
    return;
  }
  if (prefix_is(text, "\x01" "DCC CHAT ")) {
    dcc_chat_request(m, nick, text);
    return;
  }
  if (prefix_is(text, "\x01" "DCC SEND ")) {
    // The skip is the prefix length: 10 for "\x01DCC SEND ", 11 for "\x01DCC TSEND ".
    dcc_send_request(m, nick, text, 10);
    return;
  }
  if (prefix_is(text, "\x01" "DCC TSEND ")) {
    dcc_send_request(m, nick, text, 11);
    return;
  }
  if (prefix_is(text, "\x01" "DCC RESUME ")) {
    dcc_resume_request(m, nick, text);
    return;
  }
  if (prefix_is(text, "\x01" "DCC ACCEPT ")) {
    dcc_accept_request(m, nick, text);
    return;
  }
  // Any other request raises its event and is then shown with its word and parameters. An empty
  // word, as in "\x01 x", is not shown.
  if (!ctcp_event_raise(m)) return;
  char word[TEXT_MAX], rest[TEXT_MAX];
  request_word(text, word, sizeof word);
  request_rest(text, rest, sizeof rest);
  if (!word[0]) return;
  show_request(m, word, rest);
}

