// DCC commands: /dcc and /fserve.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/command_common.h"
#include "commands/message_commands.h"
#include "commands/script_commands.h"
#include "commands/text_line.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_strings.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/command.h"
#include "ui/lock.h"

namespace {

void info(HWND window, int show, const char* text) {
  if (show) command_info_print(window, text);
}

// /dcc ignore [on|off|except|only|reject] [masks]
int dcc_ignore(HWND window, char** argv, int show) {
  for (int i = 2; argv[i]; i++) {
    const char* word = argv_word(argv[i]);
    if (word_is_on(word)) dcc_settings.ignore_on = 1;
    else if (word_is_off(word)) dcc_settings.ignore_on = 0;
    else if (!_stricmp(word, "except")) dcc_settings.ignore_mode = 1;
    else if (!_stricmp(word, "only") || !_stricmp(word, "reject")) dcc_settings.ignore_mode = 2;
    else {
      // The file masks, separated by commas: they replace the list.
      line_list_free(ignored_files);
      ignored_files = nullptr;
      std::string masks = word;
      size_t at = 0;
      while (at <= masks.size()) {
        size_t comma = masks.find(',', at);
        std::string mask = masks.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? masks.size() + 1 : comma + 1;
        if (!mask.empty()) ignored_files = line_list_insert(ignored_files, mask.c_str(), LINE_APPEND, 0);
      }
      char joined[TEXT_MAX] = "";
      for (line_list* node = ignored_files; node; node = node->next) {
        if (joined[0]) strncat(joined, ",", sizeof joined - strlen(joined) - 1);
        strncat(joined, node->text, sizeof joined - strlen(joined) - 1);
      }
      ini_write("text", "ignore", joined, ini_path);
    }
  }
  dcc_settings_save();
  info(window, show, string_table_get(dcc_settings.ignore_on ? STR_DCC_IGNORE_ON : STR_DCC_IGNORE_OFF));
  return 1;
}

// A number of a /dcc setting: limited to low to high; one past what a number holds is
// refused (0 returned, the error left for the executor).
int dcc_number_read(char** argv, long low, long high, long* out) {
  const char* word = argv_word(argv[2]);
  long long value = 0;
  if (!number_in_range(word, LONG_MIN, LONG_MAX, 0, &value)) return number_range_error(argv[0], word);
  *out = static_cast<long>(value < low ? low : value > high ? high : value);
  return 1;
}

int dcc_number(HWND window, char** argv, int show, int* field, int low, int high, int id) {
  if (argv[2] && is_integer(argv_word(argv[2]))) {
    long value = 0;
    if (!dcc_number_read(argv, low, high, &value)) return 0;
    *field = static_cast<int>(value);
    dcc_settings_save();
  }
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), *field);
  info(window, show, text);
  return 1;
}

// The path a send takes a file name to: a bare name is in the send folder.
std::string send_path(const char* name) {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], stem[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(name, drive, dir, stem, extension);
  if (drive[0] || dir[0]) return name;
  std::string path = send_dir;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name;
}

// Adds the plain files a name stands for to the tab-separated list: the file itself, or every
// file a mask with "*" or "?" matches. 0 when it stands for none.
int send_files_add(const char* name, std::string* files) {
  std::string path = send_path(name);
  int found = 0;
  if (!strpbrk(name, "*?")) {
    found = file_exists(path.c_str(), FILE_PLAIN);
    if (found) *files += (files->empty() ? "" : "\t") + path;
    return found;
  }
  size_t slash = path.find_last_of("\\/:");
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    *files += (files->empty() ? "" : "\t") + folder + data.cFileName;
    found = 1;
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return found;
}

// /dcc send [-cl] nick [file ...]: without a file, or with a name holding "*", the DCC Send
// dialog asks for the files with the nick chosen (a cancelled dialog fails the command). A
// file that is missing or a mask of "?" that matches nothing fails the command, and nothing
// is sent; the error is left for the executor, which shows it in the window the command ran
// in.
int dcc_send_command(char** argv, int from_event) {
  int at = 2;
  int close_when_done = 0, paced = 0;
  if (argv[at] && argv_is_switch(argv[at])) {
    close_when_done = argv_switch_has(argv[at], 'c');
    paced = argv_switch_has(argv[at], 'l');
    at++;
  }
  if (!argv[at]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  std::string nick = argv_word(argv[at++]);
  // A nick that begins with a nick-prefix symbol of the server ("@bob") is no nick to send to.
  if (!nick.empty() && strchr(server_features.prefix_symbols, nick[0])) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_DCC_SEND_INVALID_NICK), nick.c_str());
    return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
  }
  std::string files;
  std::string chooser;   // the folder and mask the dialog starts at
  bool choose = !argv[at];
  while (argv[at] && !choose) {
    char name[MAX_PATH];
    int last = argv_quoted_token(argv, at, name, sizeof name, 0);
    if (last < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    if (strchr(name, '*')) {
      choose = true;
      chooser = name;
    } else if (name[0] && !send_files_add(name, &files)) {
      return script_error(nullptr, argv[0], name, SCRIPT_ERROR_NO_FILE);
    }
    at = last + 1;
  }
  if (!choose && files.empty()) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // A send to a nick goes through the server; one to a DCC Server address (with a ".") does
  // not.
  if (nick.find('.') == std::string::npos && !server_is_connected(0))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_NOT_CONNECTED);
  // A send started by a script event answers someone's request: it counts as remotely
  // requested, and is refused while those are at their maximum.
  if (from_event && dcc_send_limit_reached()) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_DCC_FILE_REQUEST_BUSY), nick.c_str());
    dcc_status_print(text);
    snprintf(text, sizeof text, "NOTICE %s :System is currently busy, try again later.\n", nick.c_str());
    server_send_line(text, 1);
    return 1;
  }
  // The send reports what stops it (no local address, a file it cannot open) in the
  // transfer's own way; the command fails when nothing was started.
  return dcc_send_start(nick.c_str(), choose ? chooser.c_str() : files.c_str(),
                        from_event ? -1 : 0, paced, close_when_done)
             ? 1
             : 0;
}

// "* /dcc get: no file server session with %s"
constexpr int STR_DCC_GET_NO_SESSION = 1181;

// /dcc get nick file: asks the nick's file server (its session must be open) for the file, as
// "get file" typed in the session would. /dcc get host[:port] file asks the DCC Server at
// that dotted address for a file of the session open there.
int dcc_get_command(HWND window, char** argv) {
  if (!argv[2] || !argv[3]) return script_error(window, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  std::string nick = argv_word(argv[2]);
  char file[TEXT_MAX] = "";
  argv_join(3, file, argv, sizeof file);
  if (!dcc_get_request_name(file)[0]) return script_error(window, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (strchr(nick.c_str(), '.')) return dcc_get_request(nullptr, nick.c_str(), file) ? 1 : 0;
  dcc_chat_rec* session = nullptr;
  for (dcc_chat_rec* r = dcc_chat_list; r && !session; r = r->next)
    if (r->serve && !r->serving && dcc_chat_connected(r) && !_stricmp(r->nick, nick.c_str()))
      session = r;
  if (!session) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_DCC_GET_NO_SESSION), nick.c_str());
    return script_error(message_window(window), text, nullptr, SCRIPT_ERROR_TEXT);
  }
  // The line goes as if typed in the session's window: echoed there, and the file asked for.
  std::string line = std::string("get ") + file;
  if (session->window && IsWindow(session->window))
    return text_line_send(session->window, nullptr, nullptr, line.c_str(), 0);
  if (!dcc_chat_send_line(session, line.c_str())) return 0;
  return dcc_get_request(session->nick, nullptr, file);
}

}  // namespace

int cmd_dcc(HWND window, char** argv, char*, char*, int, int show, event_frame_rec* frame) {
  if (!argv[1]) return script_error(window, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* what = argv_word(argv[1]);
  if (!_stricmp(what, "ignore")) return dcc_ignore(window, argv, show);
  if (!_stricmp(what, "packetsize"))
    return dcc_number(window, argv, show, &dcc_settings.packet_size, 512, 8192, STR_DCC_PACKET_SIZE);
  if (!_stricmp(what, "maxcps")) {
    if (argv[2] && is_integer(argv_word(argv[2]))) {
      long value = 0;
      if (!dcc_number_read(argv, 0, 100000000, &value)) return 0;
      dcc_settings.max_cps = static_cast<int>(value);
      dcc_settings_save();
    }
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_DCC_MAX_CPS), static_cast<long>(dcc_settings.max_cps));
    info(window, show, text);
    return 1;
  }
  if (!_stricmp(what, "send")) return dcc_send_command(argv, frame != nullptr);
  if (!_stricmp(what, "chat")) {
    if (!argv[2]) return script_error(window, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    if (dcc_locked(LOCK_CHATS)) return 0;
    dcc_chat_open(argv_word(argv[2]), 0, nullptr, 0, nullptr);
    return 1;
  }
  if (!_stricmp(what, "get")) return dcc_get_command(window, argv);
  return script_error(window, argv[0], nullptr, SCRIPT_ERROR_INVALID);
}

int cmd_fserve(char** argv, char*, char*, int, int show) {
  if (!argv[1] || !argv[2] || !argv[3])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (dcc_locked(LOCK_FSERVE)) return 0;
  std::string nick = argv_word(argv[1]);
  long long max_gets_number = 0;
  if (is_integer(argv_word(argv[2])) &&
      !number_in_range(argv_word(argv[2]), INT_MIN, INT_MAX, 0, &max_gets_number))
    return number_range_error(argv[0], argv_word(argv[2]));
  int max_gets = atoi(argv_word(argv[2]));
  char home[MAX_PATH], welcome[MAX_PATH] = "";
  int last = argv_quoted_token(argv, 3, home, sizeof home, 0);
  if (last < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (argv[last + 1] && argv_quoted_token(argv, last + 1, welcome, sizeof welcome, 0) < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  char text[TEXT_MAX];
  int sessions = 0;
  for (dcc_chat_rec* r = dcc_chat_list; r; r = r->next) {
    if (!r->serving || r->state == DCC_CHAT_CLOSED) continue;
    sessions++;
    if (!_stricmp(r->nick, nick.c_str())) {
      snprintf(text, sizeof text, string_table_get(STR_DCC_FSERVE_EXISTING), nick.c_str());
      dcc_status_print(text);
      return 1;
    }
  }
  if (sessions >= dcc_settings.max_fileservers) {
    snprintf(text, sizeof text, string_table_get(STR_DCC_FSERVE_BUSY), nick.c_str());
    dcc_status_print(text);
    snprintf(text, sizeof text, "NOTICE %s :FileServer is busy, try later.\n", nick.c_str());
    server_send_line(text, 1);
    return 1;
  }
  // The home folder, made absolute, must be an existing folder.
  char full[MAX_PATH];
  if (!GetFullPathNameA(path_absolute(home), sizeof full, full, nullptr) ||
      !file_exists(full, FILE_FOLDER)) {
    dcc_status_print(string_table_get(STR_DCC_FSERVE_INVALID_FOLDER));
    return 1;
  }
  char welcome_full[MAX_PATH] = "";
  if (welcome[0]) str_copy(welcome_full, path_absolute(welcome), sizeof welcome_full);
  if (warn_fserve) {
    if (!fserve_warn_dialog(main_window, nick.c_str(), full)) {
      if (show) dcc_status_print(string_table_get(STR_DCC_FSERVE_CANCELLED));
      return 1;
    }
  }
  dcc_chat_open(nick.c_str(), 1, full, max_gets, welcome_full);
  return 1;
}
