// The settings file primitives: where the file is, how values are written, numbered lists,
// and the packed [options] lines.
#include "core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/app.h"
#include "core/ini_cache.h"
#include "core/util.h"

char ini_path[MAX_PATH];

// ---- [options]

const int option_field_count[OPTION_LINES] = {32, 33, 31, 33, 31, 32, 32, 16};

const int option_defaults[OPTION_LINES][OPTION_FIELDS_MAX] = {
    // n0: [0] connect at start-up, [1] reconnect on disconnection, [2] move the server to
    // the top of the list, [3] connect time-out on, [4] its seconds, [5] retry connection,
    // [6] retry count, [7] try the next server of the group, [8] invisible mode, [9] always
    // get the local host name, [10] always get the IP address, [11] local info from the
    // server, [12] keep channel windows open, [13] show PING? PONG!, [14] Perform on connect
    {0, 0, 0, 1, 60, 1, 99, 0, 0, 0, 0, 0, 0, 0, 0},
    // n1: [0] show addresses, [1] short joins/parts, [2] rejoin when kicked, [3] auto-join
    // on invite, [4] invitations in the active window, [5] ignoring switched off, [6] the
    // default user level, [7] notify nicks get a query, [8] /msg echoes outside the query,
    // [9] no rejoin on connect, [10] channel key hidden in titles, [11] private messages
    // without a query in Status, [12] WHOIS replies in the active window, [18] the
    // auto-voice list in use, [19] the protect list in use, [20] own messages with the nick, [21] auto-unaway, [22] address mask type, [23] the
    // auto-op list in use, [24] notify on, [25] notify reports in the active window, [26] the
    // address list switched off, [27] show ident requests, [28] ident only while connecting,
    // [29] finger server, [30] show finger requests
    {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 0, 0, 0, 1},
    // n2: [1] Options dialog at start-up, [13] remote scripts enabled, [20] fast DCC send,
    // [21] DCC send pump amount, [22] chat requests and [23] minimised, [24] send requests
    // and [25] minimised
    {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    // n3: [0] window buffer size in lines, [1] Esc minimises, [2] codes stripped from
    // incoming messages, [3] only over [4] this many codes, [19] mode prefixes shown in
    // message lines; logging: [20] automatic,
    // [21] strip codes, [22] lock files, [23] trim and [24] its kb, [25] timestamps,
    // [26] network in names, [27] dated names, [28] by day/week/month, [29] except status;
    // [30] highlighting on, [31] Ctrl+K colour popup, [32] alternate font template;
    // [5] the title-bar right-click needs Shift, [6] the DDE request queue's delay (ms)
    {5000, 0, 0, 0, 0, 1, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 1, 1, 0},
    // n4: [0] beep count, [1] beep interval (ms), [2] beep sound, [3] beep on the speaker,
    // [4] event beeps, [10] "!nick file" get requests, [11] hotlinks without Shift,
    // [12] right-click selects in list boxes, the URL catcher: [13] addresses, [14] mail
    // addresses, [15] new browser window, [16] activate the browser, [17] "?" entries on
    // top, [18] "?" entries deleted on exit, [19] send flags, [20] double-click edits
    {1, 1000, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0},
    // n5: [0] remember the frame placement, [1] frame on top, [2] tile, [3] cascade and
    // [4] arrange new windows (the view switches), [5] hide minimised desktop windows,
    // [10] show the toolbar, [11] its tips, [12] show the switchbar, [13] fill it, [14] DCC
    // buttons, [15] sorted buttons, [16] always highlight, [17] multi-line, [18] blink,
    // [19] its position, [20] row height, [21] width, its event, message and highlight
    // colours [22] to [24]; the tray icon: [25] always, [26] at start-up, [27] when
    // minimised, [28] animated; [6] multi-line editboxes in chat windows, [7] dual monitor
    // support, [8] line spacing (0 single, 1 double, 2 paragraph), [9] the script editor on
    // the desktop
    {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 24, 120, 2, 5, 4, 0, 0, 0,
     0},
    // n6: [0] open a query window for new private messages, [1] open it minimised,
    // [2] single message window, [3] WHOIS when a query opens, [4] CTCP protection,
    // [5] CTCP requests in the active window, [6] accept sound requests, [7] report missing
    // sounds, [8] ANSI conversion, [9] private notices in the active window, flash on
    // [10] channel and [11] private messages, [12] a key ends away, [13] skip the MOTD, beep
    // on [14] channel and [15] private messages and [16] messages while scrolled back,
    // [17] sound requests ignored while a sound plays, [20] "!nick
    // file" lines sent privately, flood protection: [24] on, [25] trigger bytes, [26] held
    // lines, [27] lines per person, [28] ignore seconds, [29] hold MODE and KICK, [30] hold
    // the query WHOIS, [31] hold CTCP replies
    {1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300, 30, 10, 0,
     0, 1, 1},
    // n7: exit confirmations: [0] channels, [1] queries, [2] connected, [3] always,
    // [7] DCC transfers, [8] DCC chats, [15] MP3 playing
    {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0},
};

int option_values[OPTION_LINES][OPTION_FIELDS_MAX];
// Fields of the store named for their users (core/app.h).
int& frame_remember_placement = option_values[OPT_FRAME_REMEMBER / 100][OPT_FRAME_REMEMBER % 100];
int& frame_on_top = option_values[OPT_FRAME_ON_TOP / 100][OPT_FRAME_ON_TOP % 100];

static bool option_field_valid(int field) {
  if (field < 0) return false;
  int line = field / 100, position = field % 100;
  return line < OPTION_LINES && position < option_field_count[line];
}

int option_get(int field) {
  if (!option_field_valid(field)) return 0;
  return option_values[field / 100][field % 100];
}

void option_set(int field, int value) {
  if (!option_field_valid(field)) return;
  option_values[field / 100][field % 100] = value;
}

// ---- where the file is

namespace {

// The folder as a path of the ANSI file functions, in `out` (MAX_PATH bytes) with room for
// "varn.ini" after it; false when it is longer or holds characters the code page lacks.
bool folder_narrow(const wchar_t* folder, char* out) {
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder, -1, out, MAX_PATH, nullptr,
                              &lossy);
  return n > 0 && !lossy && strlen(out) + strlen("varn.ini") < MAX_PATH;
}

// The short (8.3) form of a folder too long for the ANSI functions; "" when there is none.
// The folder is asked for with the long-path prefix, which the result loses again.
std::wstring folder_short(const std::wstring& folder) {
  bool unc = folder.compare(0, 2, L"\\\\") == 0;
  std::wstring prefix = unc ? L"\\\\?\\UNC\\" : L"\\\\?\\";
  std::wstring asked = prefix + folder.substr(unc ? 2 : 0);
  std::vector<wchar_t> buffer(32768);
  DWORD n = GetShortPathNameW(asked.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::wstring();
  std::wstring result(buffer.data(), n);
  if (result.compare(0, prefix.size(), prefix) == 0)
    result = (unc ? L"\\\\" : L"") + result.substr(prefix.size());
  return result;
}

}  // namespace

void program_paths_find() {
  program_folder[0] = 0;
  program_file[0] = 0;
  // The program's path may be longer than the ANSI functions take: it is read whole, and a
  // folder too long for them is used in its short form. Where neither serves, both paths
  // stay empty (the start-up reports it): another folder's settings are never used instead.
  std::vector<wchar_t> path(32768);
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return;
  std::wstring folder(path.data(), length);
  // A path given with the long-path prefix is used without it.
  if (folder.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    folder = L"\\\\" + folder.substr(8);
  else if (folder.compare(0, 4, L"\\\\?\\") == 0)
    folder.erase(0, 4);
  size_t slash = folder.rfind(L'\\');
  if (slash == std::wstring::npos) return;
  std::wstring file = folder;
  folder.erase(slash + 1);
  char narrow[MAX_PATH];
  if (!folder_narrow(folder.c_str(), narrow)) {
    std::wstring short_form = folder_short(folder);
    if (short_form.empty() || !folder_narrow(short_form.c_str(), narrow)) return;
  }
  str_copy(program_folder, narrow, sizeof program_folder);
  // The program's own file, in the same form as its folder (the file's name too is taken in
  // its short form where the long one does not fit).
  char name[MAX_PATH];
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, file.c_str() + slash + 1, -1, name,
                              MAX_PATH, nullptr, &lossy);
  if (n <= 0 || lossy || strlen(program_folder) + strlen(name) >= MAX_PATH) {
    std::wstring short_form = folder_short(file);
    size_t cut = short_form.rfind(L'\\');
    n = cut == std::wstring::npos
            ? 0
            : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, short_form.c_str() + cut + 1, -1,
                                  name, MAX_PATH, nullptr, &lossy);
    if (n <= 0 || lossy || strlen(program_folder) + strlen(name) >= MAX_PATH) name[0] = 0;
  }
  if (name[0]) snprintf(program_file, sizeof program_file, "%s%s", program_folder, name);
}

void ini_path_default() {
  ini_path[0] = 0;
  program_paths_find();
  if (program_folder[0]) snprintf(ini_path, sizeof ini_path, "%svarn.ini", program_folder);
}

void ini_path_from_arg() {
  char name[MAX_PATH];
  str_copy(name, ini_path, sizeof name);
  for (char* p = name; *p; p++)
    if (*p == '/') *p = '\\';

  const char* slash = strrchr(name, '\\');
  const char* file_part = slash ? slash + 1 : name;
  bool drive = name[0] && name[1] == ':';
  if (drive && !slash) file_part = name + 2;

  char result[MAX_PATH * 2];
  if (*file_part == 0) {
    snprintf(result, sizeof result, "%svarn.ini", program_folder);
  } else {
    bool absolute = (name[0] == '\\' && name[1] == '\\') || drive;
    if (absolute)
      snprintf(result, sizeof result, "%s", name);
    else
      snprintf(result, sizeof result, "%s%s", program_folder, name[0] == '\\' ? name + 1 : name);
    if (!strchr(file_part, '.')) strncat(result, ".ini", sizeof result - strlen(result) - 1);
  }
  // A name that does not fit a path is not used: the default file is.
  if (strlen(result) >= sizeof ini_path)
    snprintf(result, sizeof result, "%svarn.ini", program_folder);
  str_copy(ini_path, result, sizeof ini_path);
}

// ---- values

void ini_write(const char* section, const char* key, const char* value, const char* file) {
  ini_cache_forget();
  if (!section) {
    // Everything NULL: flush the cached file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
    return;
  }
  if (!key || !value || !*value) {
    WritePrivateProfileStringA(section, key, nullptr, file);
    return;
  }
  char text[TEXT_MAX];
  str_copy(text, value, sizeof text);
  text_strip_codes(text, 31);
  if (!*text) return;
  for (char* p = text; *p; p++)
    if (*p == '\r' || *p == '\n') *p = ' ';
  WritePrivateProfileStringA(section, key, text, file);
}

// ---- the read cache of ini_get

namespace {

struct ini_cached_value {
  bool known = false;  // the value has been read
  std::string value;
};

// The keys of one section by their lower-case names.
using ini_cached_section = std::unordered_map<std::string, ini_cached_value>;

struct ini_cache_state {
  std::string path;     // the file the cache was filled from
  bool stamped = false;
  bool exists = false;  // the file's stamp: whether it exists, its time and size
  FILETIME written = {};
  DWORD size_high = 0, size_low = 0;
  std::unordered_map<std::string, ini_cached_section> sections;
};

ini_cache_state& ini_cache() {
  static ini_cache_state state;
  return state;
}

// A name the cache can answer for: printable ASCII with no "=", no space at either end and
// not a comment or section line, so comparing it without regard to case is the profile
// code's own comparison.
bool ini_name_cacheable(const char* name) {
  if (!name || !*name || *name == ';' || *name == '[' || *name == ' ') return false;
  size_t length = 0;
  for (const char* p = name; *p; p++, length++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c > 0x7e || c == '=') return false;
  }
  return name[length - 1] != ' ';
}

std::string ini_lower(const char* text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Empties the cache when the file is another one or has changed since it was filled.
void ini_cache_check() {
  ini_cache_state& cache = ini_cache();
  WIN32_FILE_ATTRIBUTE_DATA data;
  bool exists = GetFileAttributesExA(ini_path, GetFileExInfoStandard, &data) != 0;
  bool same = cache.stamped && cache.path == ini_path && cache.exists == exists &&
              (!exists || (CompareFileTime(&cache.written, &data.ftLastWriteTime) == 0 &&
                           cache.size_high == data.nFileSizeHigh &&
                           cache.size_low == data.nFileSizeLow));
  if (same) return;
  cache.sections.clear();
  cache.path = ini_path;
  cache.stamped = true;
  cache.exists = exists;
  cache.written = exists ? data.ftLastWriteTime : FILETIME{};
  cache.size_high = exists ? data.nFileSizeHigh : 0;
  cache.size_low = exists ? data.nFileSizeLow : 0;
}

// The section's keys, read once; nullptr when they cannot all be listed.
ini_cached_section* ini_cache_section(const char* section) {
  ini_cache_state& cache = ini_cache();
  std::string name = ini_lower(section);
  auto found = cache.sections.find(name);
  if (found != cache.sections.end()) return &found->second;
  std::vector<char> names(4096);
  for (;;) {
    DWORD length = GetPrivateProfileStringA(section, nullptr, "", names.data(),
                                            static_cast<DWORD>(names.size()), ini_path);
    if (length + 2 < names.size()) break;
    if (names.size() >= (1u << 24)) return nullptr;
    names.resize(names.size() * 2);
  }
  ini_cached_section& keys = cache.sections[name];
  for (const char* p = names.data(); *p; p += strlen(p) + 1) keys[ini_lower(p)];
  return &keys;
}

}  // namespace

void ini_cache_forget() {
  ini_cache_state& cache = ini_cache();
  cache.sections.clear();
  cache.stamped = false;
}

void ini_get(const char* section, const char* key, const char* fallback, char* out, size_t size) {
  if (!out || size == 0) return;
  if (!fallback) fallback = "";
  DWORD out_size = size > 0xffffu ? 0xffffu : static_cast<DWORD>(size);
  auto read_file = [&] {
    GetPrivateProfileStringA(section, key, fallback, out, out_size, ini_path);
  };
  if (!ini_name_cacheable(section) || !ini_name_cacheable(key)) return read_file();
  ini_cache_check();
  ini_cached_section* keys = ini_cache_section(section);
  if (!keys) return read_file();
  auto found = keys->find(ini_lower(key));
  if (found == keys->end()) {
    // Not in the file: the fallback, as the profile code gives it (without its trailing
    // spaces; cut to the buffer, which only the profile code does exactly as it does).
    size_t length = strlen(fallback);
    if (length >= out_size || (length && fallback[length - 1] == ' ')) return read_file();
    memcpy(out, fallback, length + 1);
    return;
  }
  ini_cached_value& value = found->second;
  if (!value.known) {
    // Read with room to spare: a value that fills the buffer may have been cut, and an
    // empty one may be a line without "=", whose answer can depend on the fallback.
    char buffer[TEXT_MAX * 4];
    DWORD length = GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, ini_path);
    if (length == 0 || length + 1 >= sizeof buffer) return read_file();
    value.known = true;
    value.value.assign(buffer, length);
  }
  if (value.value.size() >= out_size) return read_file();
  memcpy(out, value.value.c_str(), value.value.size() + 1);
}

void ini_key_safe(char* out, size_t size, const char* name) {
  if (!out || size == 0) return;
  size_t n = 0;
  for (const char* p = name ? name : ""; *p && n + 1 < size; p++, n++) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool bad = c < 32 || c == 127 || c == '=' || (n == 0 && (c == '[' || c == ';'));
    out[n] = bad ? '_' : static_cast<char>(c);
  }
  out[n] = 0;
}

int ini_is_section_header(const char* line) {
  if (!line || line[0] != '[') return 0;
  const char* close = strrchr(line, ']');
  if (!close) return 0;
  for (const char* p = close + 1; *p; p++)
    if (*p != ' ' && *p != '\r' && *p != '\n') return 0;
  return 1;
}

// ---- numbered lists

// Whether an entry of a list of this kind is kept; kind 1 may rewrite it into `out`.
static bool ini_list_entry_check(const char* value, int kind, char* out, size_t size) {
  switch (kind) {
    case INI_LIST_SERVERS: {
      if (strstr(value, "SERVER:")) break;
      const char* colon = strchr(value, ':');
      if (!colon || !colon[1]) return false;
      char host[TEXT_MAX];
      size_t length = static_cast<size_t>(colon - value);
      memcpy(host, value, length);
      host[length] = 0;
      snprintf(out, size, "%sSERVER:%s:%s", host, host, colon + 1);
      return true;
    }
    case INI_LIST_URLS:
      if (!strstr(value, "URL:")) return false;
      break;
    case INI_LIST_SPACED_COLON:
      if (!strstr(value, " : ")) return false;
      break;
    default:
      break;
  }
  snprintf(out, size, "%s", value);
  return true;
}

line_list* ini_read_list(const char* section, const char* prefix, line_list* old_list,
                         const char* file, int kind) {
  if (old_list) line_list_free(old_list);
  line_list* head = nullptr;
  for (int i = 0;; i++) {
    char key[300], value[TEXT_MAX];
    snprintf(key, sizeof key, "%s%d", prefix, i);
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file);
    if (!*value) break;
    char entry[TEXT_MAX * 2 + 16];
    if (ini_list_entry_check(value, kind, entry, sizeof entry))
      head = line_list_insert(head, entry, LINE_APPEND, 0);
  }
  return head;
}

void ini_write_list(const char* section, const char* prefix, const line_list* list,
                    const char* file) {
  ini_cache_forget();
  WritePrivateProfileStringA(section, nullptr, nullptr, file);
  int i = 0;
  for (const line_list* node = list; node; node = node->next, i++) {
    char key[300];
    snprintf(key, sizeof key, "%s%d", prefix, i);
    ini_write(section, key, node->text, file);
  }
}

void ini_read_dir(const char* section, const char* key, const char* default_dir, char* buffer) {
  char value[TEXT_MAX];
  GetPrivateProfileStringA(section, key, "", value, sizeof value, ini_path);
  char folder[MAX_PATH + 2] = "";
  bool usable = false;
  if (*value) {
    const char* absolute = path_absolute(value);
    size_t length = strlen(absolute);
    if (length + 1 < MAX_PATH) {
      memcpy(folder, absolute, length + 1);
      if (folder[length - 1] != '\\') strcpy(folder + length, "\\");
      usable = true;
    }
  }
  if (usable) {
    DWORD attributes = GetFileAttributesA(folder);
    usable = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  str_copy(buffer, usable ? folder : default_dir, MAX_PATH);
}

// ---- option lines

static char options_line[TEXT_MAX];
static char* options_cursor = options_line;

void options_cursor_set(const char* text) {
  str_copy(options_line, text ? text : "", sizeof options_line);
  options_cursor = options_line;
}

int options_next_field(int default_value) {
  char* field = options_cursor;
  char* comma = strchr(field, ',');
  if (comma) {
    *comma = 0;
    options_cursor = comma + 1;
    while (*options_cursor == ' ') options_cursor++;
  } else {
    options_cursor = field + strlen(field);
  }
  while (*field == ' ') field++;
  if (!*field) return default_value;
  // Read as 64 bits and keep the low 32, so fields written unsigned read back unchanged.
  long long number = strtoll(field, nullptr, 10);
  return static_cast<int>(static_cast<unsigned int>(number));
}

void options_load() {
  for (int line = 0; line < OPTION_LINES; line++) {
    char key[8], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", line);
    GetPrivateProfileStringA("options", key, "", value, sizeof value, ini_path);
    options_cursor_set(value);
    for (int i = 0; i < option_field_count[line]; i++)
      option_values[line][i] = options_next_field(option_defaults[line][i]);
  }
  // The strip settings that /strip and the display use.
  strip_flags = option_get(OPT_STRIP_FLAGS) & (STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
  strip_enabled = strip_flags != 0;
  strip_threshold = option_get(OPT_STRIP_ONLY_OVER) ? option_get(OPT_STRIP_THRESHOLD) : 0;
}

void options_save() {
  for (int line = 0; line < OPTION_LINES; line++) {
    char key[8], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", line);
    size_t used = 0;
    value[0] = 0;
    for (int i = 0; i < option_field_count[line]; i++)
      used += snprintf(value + used, sizeof value - used, i ? ",%d" : "%d", option_values[line][i]);
    ini_write("options", key, value, ini_path);
  }
}
