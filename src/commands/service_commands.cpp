/*
 * Handles the commands for the side services: the notify list, DNS lookups, finger, the ident
 * server, the firewall and flood protection. Each handler reads its argv words, changes shared
 * settings (options, ident_settings, firewall_settings, the notify list, the flood queue) and
 * saves them, then reports through report or report_id. These print to the command's own window
 * when it can show text, and to Status otherwise. Lines go to the server only when connected()
 * finds the socket open and registration done. /dns turns its word into a host in one of three
 * ways: from the word itself, from the internal address list, or through a USERHOST request whose
 * reply starts the lookup later.
 */
#include "commands/service_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/channel_commands.h"
#include "commands/command_common.h"
#include "commands/message_commands.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/flood.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/notify.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/service_socket.h"
#include "script/command.h"
#include "script/talk_strings.h"
#include "script/userhost.h"
#include "ui/colours.h"

namespace {

enum {
  STR_NOTIFY_ON = 4205,
  STR_NOTIFY_OFF = 4206,
  STR_NOTIFY_EMPTY = 4207,
  STR_NOTIFY_ALREADY = 4208,
  STR_NOTIFY_ADDED = 4209,
  STR_NOTIFY_NOT_LISTED = 4210,
  STR_NOTIFY_REMOVED = 4211,
  STR_FLOOD_ON = 4220,
  STR_FLOOD_OFF = 4221,
  STR_FLOOD_CLEARED = 4222,
  STR_FLOOD_VALUES = 4223,
  STR_FLOOD_WAITING = 4224,
  STR_CTCP_ON = 4225,
  STR_CTCP_OFF = 4226,
  STR_FIREWALL_ON = 4250,
  STR_FIREWALL_SOCKS4 = 4251,
  STR_FIREWALL_SOCKS5 = 4252,
  STR_FIREWALL_PROXY = 4253,
  STR_FIREWALL_ADDRESS = 4254,
  STR_FIREWALL_NO_ADDRESS = 4255,
  STR_FIREWALL_OFF = 4256,
  STR_IDENTD_ON = 4263,
  STR_IDENTD_OFF = 4264,
  STR_DNS_NONE = 4289,
  STR_DNS_RESOLVING = 4290,
  STR_DNS_SERVER = 4291,
  STR_DNS_FULL = 4292,
};

// The window a command's report goes to: its own when it can show text, else Status.
HWND report_window(HWND window) { return window_is_printable(window) ? window : status_window; }

void report(HWND window, const char* text) {
  HWND target = report_window(window);
  // Null or empty text is dropped, and so is a report when neither window is available.
  if (target && text && *text) window_print(target, text, colour_info);
}

void report_id(HWND window, int id, const char* a = nullptr) {
  char format[TEXT_MAX], text[TEXT_MAX];
  string_table_get(id, format);
  // Formats take at most one %s; a missing argument is passed as "".
  snprintf(text, sizeof text, format, a ? a : "");
  report(window, text);
}

int connected() {
  // An open socket is not enough: the server must also have accepted the registration.
  return server_connection.socket != INVALID_SOCKET && server_connection.registered;
}

// A word that names a host or an address rather than a nick.
int is_host_word(const char* word) { return strchr(word, '.') || strchr(word, '@'); }

// The user@host of a nick from the internal address list into out; 0 when not known.
int nick_user_host(const char* nick, char* out, size_t size) {
  char address[IAL_ADDRESS_MAX + 1];
  // The list holds nick!user@host, so the part after '!' is kept; an address with no '!' is copied
  // whole.
  if (!ial_get_address(nick, address, sizeof address)) return 0;
  const char* bang = strchr(address, '!');
  str_copy(out, bang ? bang + 1 : address, size);
  return 1;
}

// The ident user id made from the e-mail address (before "@"), else the nick: at most 10
// characters of letters, digits, ".", "_" and "-".
void ident_default_user_id(char* out, size_t size) {
  char source[TEXT_MAX];
  // The e-mail address is preferred over the nick; it is cut at its first '@' or space, so "a.b@c"
  // gives "a.b".
  str_copy(source, identity_email[0] ? identity_email : identity_nick, sizeof source);
  source[strcspn(source, "@ ")] = 0;
  size_t n = 0;
  // Characters outside the allowed set are skipped rather than replaced, so "a+b" gives "ab";
  // copying stops at 10 characters or at size - 1.
  for (const char* p = source; *p && n < 10 && n + 1 < size; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (isalnum(c) || c == '.' || c == '_' || c == '-') out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
}

// The words of a command without its switch groups, which go to *switches.
int split_words(char** argv, const char** words, int max, const char** switches) {
  int n = 0;
  *switches = "";
  for (int i = 1; argv[i] && n < max; i++) {
    const char* word = argv_word(argv[i]);
    // Only a switch group before the first plain word counts, and only one: for "-h x -r" the
    // switches are "-h" and the words are "x" and "-r". Words beyond max are dropped.
    if (argv_is_switch(word) && !n && !**switches)
      *switches = word;
    else
      words[n++] = word;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- /notify

int cmd_notify(HWND window, char** argv, char*, int show) {
  int first = 1;
  int remove = 0;
  int hidden = 0;
  // All leading switch groups are read, so "-r -h" and "-rh" set the same flags.
  while (argv[first] && argv_is_switch(argv[first])) {
    if (argv_switch_has(argv[first], 'r')) remove = 1;
    if (argv_switch_has(argv[first], 'h')) hidden = 1;
    first++;
  }
  // With no nick, -r is an error. Otherwise the list window opens, or a message says the list is
  // empty.
  if (!argv[first]) {
    if (remove) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    if (!notify_list) {
      if (show) report_id(window, STR_NOTIFY_EMPTY);
    } else {
      notify_window_open(hidden);
    }
    return 1;
  }
  const char* word = argv_word(argv[first]);
  // A single on or off word switches notify as a whole rather than naming a nick.
  if (!remove && !argv[first + 1] && (word_is_on(word) || word_is_off(word))) {
    int on = word_is_on(word);
    option_set(OPT_NOTIFY_ON, on);
    options_save();
    if (on) {
      notify_send_watch_list(1);
    } else {
      // WATCH C clears the server's watch list, which is sent only in watch mode while connected.
      if (notify_watch_mode && connected()) server_send_line("WATCH C\n", 0);
      notify_reset();
    }
    if (show) report_id(window, on ? STR_NOTIFY_ON : STR_NOTIFY_OFF);
    return 1;
  }
  char nick[NOTIFY_NICK_MAX + 2];
  str_copy(nick, word, sizeof nick);
  // A leading '+' is kept in the stored entry but not in lookups, removals or WATCH lines: "+bob"
  // is stored as "+bob" and handled as "bob".
  const char* bare = nick[0] == '+' ? nick + 1 : nick;
  char line[TEXT_MAX];
  if (remove) {
    // An unknown nick is reported even when show is off.
    if (!notify_remove(bare)) {
      report_id(window, STR_NOTIFY_NOT_LISTED, bare);
      return 1;
    }
    notify_list_save();
    if (notify_watch_mode && connected()) {
      snprintf(line, sizeof line, "WATCH -%s\n", bare);
      server_send_line(line, 0);
    }
    if (show) report_id(window, STR_NOTIFY_REMOVED, bare);
    return 1;
  }
  if (notify_find(bare)) {
    report_id(window, STR_NOTIFY_ALREADY, bare);
    return 1;
  }
  // Any words after the nick become a note: "/notify bob friend" stores "bob NOTE:friend".
  char note[TEXT_MAX] = "";
  argv_join(first + 1, note, argv, sizeof note);
  char stored[TEXT_MAX];
  snprintf(stored, sizeof stored, "%s%s%s", nick, note[0] ? " NOTE:" : "", argv_word(note));
  // A failed add returns 0 and leaves the saved list as it was.
  if (!notify_add(stored)) return 0;
  notify_list_save();
  // Only the new nick is sent, not the whole list.
  notify_send_one(bare);
  if (show) report_id(window, STR_NOTIFY_ADDED, bare);
  return 1;
}

// ---------------------------------------------------------------- /dns

int cmd_dns(HWND window, char** argv, char*, int send, int show) {
  const char* words[2];
  const char* switches;
  int count = split_words(argv, words, 2, &switches);
  char name[DNS_NAME_MAX + 1] = "";
  char shown[DNS_NAME_MAX + 16] = "";
  char text[DNS_TEXT_MAX + 1] = "";
  // -h looks up the connected server, using its host and falling back to its name; shown labels
  // the request in the queue.
  if (argv_switch_has(switches, 'h')) {
    const server_connection_rec& c = server_connection;
    str_copy(name, c.server_host[0] ? c.server_host : c.server_name, sizeof name);
    if (!name[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    snprintf(shown, sizeof shown, string_table_get(STR_DNS_SERVER), name);
  } else if (!count) {
    // With no word, the pending requests are listed by their shown labels; the text stops at
    // TEXT_MAX.
    if (!dns_queue) {
      if (show) report_id(window, STR_DNS_NONE);
      return 1;
    }
    char list[TEXT_MAX];
    string_table_get(STR_DNS_RESOLVING, list);
    for (dns_request_rec* r = dns_queue; r; r = r->next) {
      size_t n = strlen(list);
      snprintf(list + n, sizeof list - n, " %s", r->shown);
    }
    report(window, list);
    return 1;
  } else if (is_host_word(words[0])) {
    str_copy(name, words[0], sizeof name);
  } else if (nick_user_host(words[0], name, sizeof name)) {
    str_copy(text, words[0], sizeof text);
  } else if (connected()) {
    // The server's USERHOST reply gives the address; the lookup starts then.
    return address_request(argv[0], words[0], "", "", 0, window, show, 0, 0, send,
                           USERHOST_DNS);
  } else {
    // Not a known nick: a host name of its own.
    str_copy(name, words[0], sizeof name);
  }
  // The window handle travels with the request as an integer. A refused request is reported as a
  // full queue.
  if (!dns_request(reinterpret_cast<intptr_t>(window), text, name, show, DNS_KIND_COMMAND, shown)) {
    report_id(window, STR_DNS_FULL, name);
  }
  return 1;
}

// ---------------------------------------------------------------- /finger

int cmd_finger(char** argv, int) {
  char target[TEXT_MAX] = "";
  argv_join(1, target, argv, sizeof target);
  // With no target while a finger is in progress, the command cancels it instead of starting
  // another.
  if (finger_state && !argv_word(target)[0]) {
    finger_cancel();
    return 1;
  }
  int r = finger_request(target, nullptr);
  if (r == 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // A negative result is reported as not connected when there is no registered connection, and as
  // a full request list otherwise.
  if (r < 0) {
    if (!connected())
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_NOT_CONNECTED);
    return message_fail(STR_USERHOST_FULL, argv[0]);
  }
  return 1;
}

// ---------------------------------------------------------------- /identd

int cmd_identd(HWND window, char** argv, char*, int show) {
  const char* word = argv[1] ? argv_word(argv[1]) : "";
  if (word_is_on(word)) {
    if (argv[2]) {
      char id[IDENT_USERID_MAX];
      str_copy(id, argv_word(argv[2]), sizeof id);
      // A user id given with "on" is cut at its first space; with no id, the default is built from
      // the e-mail address or nick.
      id[strcspn(id, " ")] = 0;
      str_copy(ident_settings.userid, id, sizeof ident_settings.userid);
    }
    if (!ident_settings.userid[0])
      ident_default_user_id(ident_settings.userid, sizeof ident_settings.userid);
    // Ident stays off when the id is still empty, for example when every character was filtered
    // out.
    ident_settings.active = ident_settings.userid[0] != 0;
    // The listener is started by a posted message to the main window, not from within this
    // handler.
    if (ident_settings.active && main_window) PostMessageA(main_window, WM_IDENTD_START, 0, 0);
    identd_save_settings();
  } else if (word_is_off(word)) {
    ident_settings.active = 0;
    identd_close(0);
    identd_save_settings();
  }
  if (show) {
    if (ident_settings.active)
      report_id(window, STR_IDENTD_ON, ident_settings.userid);
    else
      report_id(window, STR_IDENTD_OFF);
  }
  return 1;
}

// ---------------------------------------------------------------- /firewall

int cmd_firewall(HWND window, char** argv, char*, int show) {
  int i = 1;
  int dcc = 0;
  // -d: the switch applies to DCC connections; -c (or neither): to the server connection.
  while (argv[i] && argv_is_switch(argv[i])) {
    const char* group = argv_word(argv[i]);
    char next = group[1];
    // A switch group whose second character is 4, 5 or p is the type word, so the loop stops there
    // and leaves it for the type check.
    if (next == '4' || next == '5' || next == 'p' || next == 'P') break;  // a type word
    // -d alone selects the DCC flag; a group with both d and c stays on the server connection.
    if (argv_switch_has(group, 'd') && !argv_switch_has(group, 'c')) dcc = 1;
    i++;
  }
  if (argv[i]) {
    const char* word = argv_word(argv[i]);
    // An on or off word sets only the selected flag and is then consumed.
    int* flag = dcc ? &firewall_settings.dccs : &firewall_enabled;
    if (word_is_on(word)) {
      *flag = 1;
      i++;
    } else if (word_is_off(word)) {
      *flag = 0;
      i++;
    }
  }
  if (argv[i]) {
    const char* type = argv_word(argv[i]);
    // A leading sign is ignored, so "+5" and "-5" both select SOCKS5.
    if (*type == '+' || *type == '-') type++;
    int method = -1;
    if (!strcmp(type, "4")) method = FIREWALL_SOCKS4;
    else if (!strcmp(type, "5")) method = FIREWALL_SOCKS5;
    else if (!_stricmp(type, "p") || !_stricmp(type, "proxy")) method = FIREWALL_HTTP;
    // A word that is not a type is not consumed, so it is read next as the host name.
    if (method >= 0) {
      firewall_method = method;
      i++;
    }
  }
  if (argv[i]) {
    str_copy(firewall_settings.hostname, argv_word(argv[i]), sizeof firewall_settings.hostname);
    // The host name is cut at its first space. A port outside 1 to 65535 leaves the stored port
    // unchanged.
    firewall_settings.hostname[strcspn(firewall_settings.hostname, " ")] = 0;
    i++;
    if (argv[i]) {
      long port = strtol(argv_word(argv[i]), nullptr, 10);
      if (port > 0 && port <= 65535) firewall_settings.port = static_cast<int>(port);
    }
  }
  // The settings are saved even when no word changed them.
  firewall_save_settings();
  if (!show) return 1;
  char text[TEXT_MAX], format[TEXT_MAX];
  // The report reflects firewall_enabled and the method, not the DCC flag.
  if (!firewall_enabled) {
    report_id(window, STR_FIREWALL_OFF);
    return 1;
  }
  string_table_get(STR_FIREWALL_ON, text);
  const int types[] = {STR_FIREWALL_SOCKS4, STR_FIREWALL_SOCKS5, STR_FIREWALL_PROXY};
  size_t n = strlen(text);
  // The modulo keeps the index within the three type texts.
  snprintf(text + n, sizeof text - n, "%s", string_table_get(types[firewall_method % 3], format));
  n = strlen(text);
  if (firewall_settings.hostname[0])
    snprintf(text + n, sizeof text - n, string_table_get(STR_FIREWALL_ADDRESS, format),
             firewall_settings.hostname, firewall_settings.port);
  else
    snprintf(text + n, sizeof text - n, " %s", string_table_get(STR_FIREWALL_NO_ADDRESS, format));
  report(window, text);
  return 1;
}

// ---------------------------------------------------------------- /flood

int cmd_flood(HWND window, char** argv, char*, int show) {
  const char* word = argv[1] ? argv_word(argv[1]) : "";
  int ctcp_only = 0;
  if (word_is_on(word)) {
    option_set(OPT_FLOOD_ON, 1);
  } else if (word_is_off(word)) {
    option_set(OPT_FLOOD_ON, 0);
    flood_reset();
  } else if (!_stricmp(word, "clear")) {
    // clear frees the waiting lines and returns before the options are touched further.
    line_list_free(flood_queue);
    flood_queue = nullptr;
    options_save();
    if (show) report_id(window, STR_FLOOD_CLEARED);
    return 1;
  } else if (!strcmp(word, "+c") || !strcmp(word, "-c")) {
    // +c or -c changes only CTCP protection, and only the CTCP state is reported.
    option_set(OPT_CTCP_PROTECTION, word[0] == '+');
    ctcp_only = 1;
  } else if (is_integer(word)) {
    // Numbers: trigger, queue, user and ignore in this order; the ones not given take
    // their defaults. They are kept within their bounds, as they run.
    const int fields[] = {OPT_FLOOD_TRIGGER, OPT_FLOOD_LINES, OPT_FLOOD_PER_USER, OPT_FLOOD_IGNORE};
    const int defaults[] = {300, 30, 10, 0};
    for (int k = 0; k < 4; k++) {
      const char* value = argv[1 + k] ? argv_word(argv[1 + k]) : nullptr;
      long number = value && is_integer(value) ? strtol(value, nullptr, 10) : defaults[k];
      if (number < 0) number = 0;
      if (number > 100000) number = 100000;
      option_set(fields[k], static_cast<int>(number));
    }
    // The first three are stored again as flood_trigger, flood_max_lines and flood_max_per_user
    // return them. Giving numbers also switches flood protection on.
    option_set(OPT_FLOOD_TRIGGER, flood_trigger());
    option_set(OPT_FLOOD_LINES, flood_max_lines());
    option_set(OPT_FLOOD_PER_USER, flood_max_per_user());
    option_set(OPT_FLOOD_ON, 1);
  }
  // A word that matches no case changes nothing; the options are still saved and the state is
  // reported.
  options_save();
  if (!show) return 1;
  char text[TEXT_MAX], format[TEXT_MAX];
  if (ctcp_only) {
    report_id(window, option_get(OPT_CTCP_PROTECTION) ? STR_CTCP_ON : STR_CTCP_OFF);
    return 1;
  }
  if (!flood_enabled()) {
    report_id(window, STR_FLOOD_OFF);
    return 1;
  }
  report_id(window, STR_FLOOD_ON);
  int ignore = option_get(OPT_FLOOD_IGNORE);
  snprintf(text, sizeof text, string_table_get(STR_FLOOD_VALUES, format), flood_trigger(),
           flood_max_lines(), flood_max_per_user(), ignore < 0 ? 0 : ignore);
  report(window, text);
  // The waiting count is printed only when lines are queued.
  if (flood_queue) {
    snprintf(text, sizeof text, string_table_get(STR_FLOOD_WAITING, format),
             line_list_count(flood_queue));
    report(window, text);
  }
  return 1;
}
