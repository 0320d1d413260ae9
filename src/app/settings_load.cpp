// The start-up load of every setting, the frame placement and the first-run folder check.
// The values themselves and their savers are core/settings_values.cpp.
#include "app/settings_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/layers.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_folders.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_server.h"
#include "dcc/dragdrop.h"
#include "irc/chanlist.h"
#include "irc/finger.h"
#include "irc/ident.h"
#include "irc/ignore.h"
#include "irc/notify.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "irc/service_socket.h"
#include "remote/agent.h"
#include "remote/events.h"
#include "remote/perform.h"
#include "remote/popup_files.h"
#include "remote/shell.h"
#include "script/alias.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/protect.h"
#include "ui/clicks.h"
#include "ui/colours.h"
#include "ui/event_sounds.h"
#include "ui/highlight.h"
#include "ui/logging.h"
#include "ui/marker.h"
#include "ui/nick_colours.h"
#include "ui/online_timer.h"
#include "ui/popup_menu.h"
#include "ui/url_list.h"
#include "ui/window.h"

// The default accept list is used when [text] "accept" is missing. settings_load_text splits it at
// the commas into accepted_files, so "*.jpg,*.gif" becomes two items.
static const char* const ACCEPT_DEFAULT =
    "*.jpg,*.gif,*.png,*.bmp,*.txt,*.log,*.wav,*.mid,*.mp3,*.zip";
static const char* const IGNORE_DEFAULT =
    "*.exe,*.com,*.bat,*.dll,*.ini,*.vrn,*.vbs,*.js,*.pif,*.scr,*.lnk,*.pl,*.shs,*.htm,*.html";

// Reads one value of the configuration file into `out` (at most `size` bytes, cut when
// longer). The value passes through a TEXT_MAX buffer, the longest a value may be.
static void settings_read(const char* section, const char* key, const char* default_value,
                          char* out, size_t size) {
  // The profile call cuts a value longer than TEXT_MAX, and str_copy then cuts it again to the
  // caller's `size`. A value can therefore be shortened twice.
  char value[TEXT_MAX];
  GetPrivateProfileStringA(section, key, default_value, value, sizeof value, ini_path);
  str_copy(out, value, size);
}

// Moves a value to another section or key: it is written there and deleted here.
static void settings_move_key(const char* old_section, const char* old_key,
                              const char* new_section, const char* new_key) {
  char value[TEXT_MAX];
  GetPrivateProfileStringA(old_section, old_key, "", value, sizeof value, ini_path);
  // An absent or empty old key means there is nothing to move, and the new key keeps what it had.
  // After the first start that moves a key, later starts find the old key gone and change nothing.
  if (!*value) return;
  ini_write(new_section, new_key, value, ini_path);
  ini_write(old_section, old_key, nullptr, ini_path);
}

static int settings_read_flag_on(const char* section, const char* key) {
  char value[TEXT_MAX];
  settings_read(section, key, "", value, sizeof value);
  // Only "on", in any case, gives 1. A missing key, an empty value or any other text such as "yes"
  // gives 0.
  return _stricmp(value, "on") == 0;
}

// A warning is shown unless it has been turned off.
static int settings_read_warning(const char* section, const char* key) {
  char value[TEXT_MAX];
  settings_read(section, key, "", value, sizeof value);
  // This is the inverse of settings_read_flag_on: a missing key or any text but "off" gives 1.
  return _stricmp(value, "off") != 0;
}

// Splits a comma-separated text into a new list (empty items skipped).
static line_list* settings_split_list(line_list* old_list, const char* text) {
  // The old list is freed here, so the caller must store the return value back into the same
  // pointer, as settings_load_text does.
  if (old_list) line_list_free(old_list);
  line_list* head = nullptr;
  char work[TEXT_MAX];
  str_copy(work, text, sizeof work);
  char* item = work;
  // Each comma is cut to a terminator and the scan goes on after it. For example, "a,,b," yields
  // the items "a", "", "b" and "", and only "a" and "b" are appended. An empty text returns NULL.
  while (item) {
    char* comma = strchr(item, ',');
    if (comma) *comma = 0;
    if (*item) head = line_list_insert(head, item, LINE_APPEND, 0);
    item = comma ? comma + 1 : nullptr;
  }
  return head;
}

static void settings_load_identity() {
  settings_read("varn", "user", "", identity_full_name, sizeof identity_full_name);
  settings_read("varn", "email", "", identity_email, sizeof identity_email);
  settings_read("varn", "nick", "", identity_nick, sizeof identity_nick);
  settings_read("varn", "anick", "", identity_alt_nick, sizeof identity_alt_nick);
  settings_read("varn", "host", "", identity_server, sizeof identity_server);
  server_entry_parse(identity_server);
  // Slot 0 of the connection's nicks takes the main nick and slot 1 takes the alternative nick.
  str_copy(server_connection.nick[0], identity_nick, sizeof server_connection.nick[0]);
  str_copy(server_connection.nick[1], identity_alt_nick, sizeof server_connection.nick[1]);
}

static void settings_load_local_and_ports() {
  settings_read("local", "local", "", local_host_setting, sizeof local_host_setting);
  settings_read("local", "localip", "", local_address_setting, sizeof local_address_setting);
  char value[TEXT_MAX];
  settings_read("local", "longip", "", value, sizeof value);
  // The number is parsed in base 10. A missing or non-numeric value gives 0, which counts as no
  // address below.
  local_address_number = strtoul(value, nullptr, 10);
  // Files saved before the dotted address was kept beside its number hold only the number.
  if (!local_address_setting[0] && local_address_number) {
    unsigned long n = local_address_number;
    snprintf(local_address_setting, sizeof local_address_setting, "%lu.%lu.%lu.%lu",
             (n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255);
  }
  identd_load_settings();

  random_ports = settings_read_flag_on("ports", "random");
  bind_local_ip = settings_read_flag_on("ports", "bind");
  settings_read("ports", "address", "", local_ip_text, sizeof local_ip_text);
}

static void settings_load_files() {
  char value[TEXT_MAX], path[MAX_PATH];
  settings_read("files", "servers", "servers.ini", servers_file, sizeof servers_file);
  settings_read("files", "urls", "urls.ini", urls_file, sizeof urls_file);
  // The URL list is read from the urls file, made absolute, and not from ini_path like the other
  // lists.
  str_copy(path, path_absolute(urls_file), sizeof path);
  urls = ini_read_list("urls", "n", urls, path, INI_LIST_URLS);
  // program_folder is joined without a separator, so it must already end in one. For example,
  // "C:\prog\" gives "C:\prog\addrbk.ini".
  snprintf(value, sizeof value, "%saddrbk.ini", program_folder);
  settings_read("files", "addrbk", value, addrbk_file, sizeof addrbk_file);

  // The move runs before the read, so a value kept under the old key is found at its new place.
  settings_move_key("text", "wwwbrowser", "files", "browser");
  settings_read("files", "browser", "", browser_path, sizeof browser_path);
  // The path is lowercased in place before mail_program_default is given the mail program's path.
  CharLowerA(browser_path);
  settings_read("files", "emailer", "", mail_program_path, sizeof mail_program_path);
  CharLowerA(mail_program_path);
  mail_program_default(mail_program_path);
  settings_read("files", "trayicon", "", tray_icon_file, sizeof tray_icon_file);

  settings_move_key("text", "fingerfile", "files", "finger");
  snprintf(value, sizeof value, "%sfinger.txt", program_folder);
  settings_read("files", "finger", value, finger_file, sizeof finger_file);
}

static void settings_load_text() {
  char value[TEXT_MAX];
  settings_read("text", "lastreset", "", last_reset_text, sizeof last_reset_text);
  settings_read("text", "aptitle", "", title_text, sizeof title_text);
  settings_read("text", "commandchar", "/", command_char, sizeof command_char);
  settings_read("text", "accept", ACCEPT_DEFAULT, value, sizeof value);
  accepted_files = settings_split_list(accepted_files, value);
  settings_read("text", "ignore", IGNORE_DEFAULT, value, sizeof value);
  ignored_files = settings_split_list(ignored_files, value);
  settings_read("text", "linesep", "-", value, sizeof value);
  // "none" clears the separator and "space" gives a single blank. Any other text, including the
  // default "-", is used as it stands.
  if (_stricmp(value, "none") == 0)
    line_separator[0] = 0;
  else if (_stricmp(value, "space") == 0)
    str_copy(line_separator, " ", sizeof line_separator);
  else
    str_copy(line_separator, value, sizeof line_separator);
  settings_read("text", "finger", "", finger_reply_text, sizeof finger_reply_text);
  settings_read("text", "quit", "", quit_message, sizeof quit_message);
  settings_read("text", "timestamp", "[HH:nn]", timestamp_format, sizeof timestamp_format);
  // The global timestamp switch of /timestamp.
  settings_read("timestamp", "timestamp", "", value, sizeof value);
  // Only "on" turns the global switch on, just as in settings_read_flag_on.
  timestamp_global = _stricmp(value, "on") == 0;
}

static void settings_load_fileserver() {
  settings_read("fileserver", "homedir", "", fserve_home_dir, sizeof fserve_home_dir);
  settings_read("fileserver", "welcome", "", fserve_welcome_file, sizeof fserve_welcome_file);
  char value[TEXT_MAX];
  settings_read("fileserver", "warning", "", value, sizeof value);
  // An old [fileserver] "warning" value is rewritten as [warn] "fserve". "on" stays "on" and any
  // other text becomes "off", and the old key is then deleted. This must come before the read of
  // [warn] "fserve" just below, or the old choice would be lost on this start.
  if (*value) {
    ini_write("warn", "fserve", _stricmp(value, "on") == 0 ? "on" : "off", ini_path);
    ini_write("fileserver", "warning", nullptr, ini_path);
  }
  warn_fserve = settings_read_warning("warn", "fserve");
  warn_dcc = settings_read_warning("warn", "dcc");
  wizard_warning = settings_read_warning("wizard", "warning");
}

static void settings_load_dirs() {
  // The 8 extra bytes leave room for the "sounds\" or "logs\" suffix after a full-length program
  // folder.
  char sounds[MAX_PATH + 8], logs[MAX_PATH + 8];
  snprintf(sounds, sizeof sounds, "%ssounds\\", program_folder);
  snprintf(logs, sizeof logs, "%slogs\\", program_folder);
  // By default the send and picture folders are the program folder itself, logs go to its "logs\"
  // folder, and the three sound kinds share its "sounds\" folder.
  ini_read_dir("dirs", "senddir", program_folder, send_dir);
  ini_read_dir("dirs", "logdir", logs, log_dir);
  ini_read_dir("dirs", "waves", sounds, waves_dir);
  ini_read_dir("dirs", "midis", sounds, midis_dir);
  ini_read_dir("dirs", "mp3s", sounds, mp3s_dir);
  ini_read_dir("dirs", "pics", program_folder, pics_dir);
}

static void settings_load_language() {
  char value[TEXT_MAX];
  settings_move_key("sjis", "enabled", "language", "sjis");
  settings_read("language", "sjis", "0", value, sizeof value);
  // atoi turns a missing or non-numeric value into 0, which leaves the option off.
  sjis_enabled = atoi(value);
  settings_read("language", "multibyte", "0", value, sizeof value);
  multibyte_enabled = atoi(value);
}

void settings_load() {
  // The check comes before any read or write. The moves and writes below go to the same file, so
  // after them its existence would no longer tell a first run apart.
  settings_first_run = GetFileAttributesA(ini_path) == INVALID_FILE_ATTRIBUTES;

  settings_load_identity();
  settings_load_local_and_ports();
  settings_load_files();
  settings_load_text();
  settings_load_fileserver();
  settings_load_dirs();
  settings_load_language();
  settings_read("channelfiles", "n0", "channels.txt", channel_list_file,
                sizeof channel_list_file);
  char link[TEXT_MAX];
  settings_read("varnlink", "exe", "", link, sizeof link);
  // Only the removal matters here: a non-empty [varnlink] "exe" is deleted and its value is not
  // used.
  if (*link) ini_write("varnlink", "exe", nullptr, ini_path);

  // The module loaders run after the core values above, which they may rely on.
  window_events_load(nullptr);
  options_load();
  service_options_load();
  // The default level is clamped to at least 1: an option value of 0 or -3 becomes 1, while 5
  // stays 5.
  user_default_level = option_get(OPT_DEFAULT_LEVEL) < 1 ? 1 : option_get(OPT_DEFAULT_LEVEL);
  clicks_load();
  dcc_nicks_load();
  notify_settings_load();
  perform_load();
  event_sounds_load();
  chanlist_load_settings();
  firewall_load_settings();
  popup_menu_settings_load();
  dragdrop_load();
  dcc_settings_load();
  dcc_folder_rules_load();
  palette_init();
  colours_load();
  dcc_server_settings_load();
  highlight_load();
  marker_settings_load();
  cnick_load();
  agent_load_settings();
  layers_load();
  online_timer_settings_load();

  // Each list is read from its own section of the main settings file under keys prefixed "n", and
  // the returned list replaces the old one.
  ignore_list = ini_read_list("ignore", "n", ignore_list, ini_path, INI_LIST_PLAIN);
  autoop_list = ini_read_list("autoop", "n", autoop_list, ini_path, INI_LIST_PLAIN);
  autovoice_list = ini_read_list("voice", "n", autovoice_list, ini_path, INI_LIST_PLAIN);
  protect_list = ini_read_list("protect", "n", protect_list, ini_path, INI_LIST_PLAIN);
  finger_history = ini_read_list("finger", "n", finger_history, ini_path, INI_LIST_PLAIN);

  alias_files_load_all();
  popup_files_load_all();

  char version[TEXT_MAX];
  settings_read("about", "version", "", version, sizeof version);
  // The version is written only when it differs, so an unchanged version causes no write.
  if (strcmp(version, VARN_VERSION) != 0) ini_write("about", "version", VARN_VERSION, ini_path);
}

// ---- the frame placement

void settings_save_main_placement() {
  // Nothing is saved before the frame window exists.
  if (!main_window) return;
  RECT rect;
  GetWindowRect(main_window, &rect);
  bool minimised = IsIconic(main_window), maximised = IsZoomed(main_window);
  // Hidden comes first: a hidden frame saves 3 even when it is minimised. Otherwise the values are
  // 1 for minimised, 2 for maximised and 0 for a normal window.
  int state = !IsWindowVisible(main_window) ? 3 : minimised ? 1 : maximised ? 2 : 0;
  if (minimised || maximised) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // For a minimised or maximised frame, GetWindowRect gives its current rectangle, not the
    // restored one. rcNormalPosition gives the restored one, and if the call fails the current
    // rectangle is kept.
    if (GetWindowPlacement(main_window, &placement)) rect = placement.rcNormalPosition;
  }
  char existing[TEXT_MAX], value[TEXT_MAX];
  settings_read("windows", "main", "", existing, sizeof existing);
  settings_placement_text(value, sizeof value, rect, state, existing);
  ini_write("windows", "main", value, ini_path);
}

// ---- first-run folder check

// Offers to create `name` in the program folder when `current` still names it and it does
// not exist; on Yes creates it and moves the matching files of the program folder into it.
// Returns 1 when the folder was made.
static int settings_offer_folder(const char* name, const char* current, int title_id,
                                 int text_id, const char* const* patterns, int count) {
  char folder[MAX_PATH + 8];
  snprintf(folder, sizeof folder, "%s%s\\", program_folder, name);
  // The offer is made only while `current` still equals the program folder plus `name` plus a
  // backslash, compared without regard to case. A folder the user has set elsewhere gets no
  // question.
  if (_stricmp(current, folder) != 0) return 0;
  DWORD attributes = GetFileAttributesA(folder);
  // An existing directory ends the offer. A plain file with that name does not, so the question is
  // still asked.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  char title[TEXT_MAX], text[TEXT_MAX];
  string_table_get(title_id, title);
  string_table_get(text_id, text);
  // Any answer but Yes returns 0 and changes nothing.
  if (MessageBoxA(main_window, text, title, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  return settings_folder_create_and_move(folder, program_folder, patterns, count);
}

void settings_check_dirs() {
  static const char* const patterns[] = {"*.log"};
  // The log files are closed so that "*.log" files can be moved into the new folder. They are
  // reopened afterwards whether or not the folder was made.
  log_files_close_all();
  if (settings_offer_folder("logs", log_dir, 3302, 3301, patterns, 1))
    settings_save_dir("logdir", log_dir);
  log_files_reopen_all();
}

void settings_check_dirs2() {
  static const char* const patterns[] = {"*.wav", "*.mid", "*.mp3"};
  // Only waves_dir is compared, but once the folder is made all three sound folders are saved
  // under their [dirs] keys.
  if (settings_offer_folder("sounds", waves_dir, 3304, 3303, patterns, 3)) {
    settings_save_dir("waves", waves_dir);
    settings_save_dir("midis", midis_dir);
    settings_save_dir("mp3s", mp3s_dir);
  }
}
