/*
 * Keeps per-window log files: it names each log under log_dir, opens a session with a banner,
 * appends lines, moves dated logs to a new file when the day changes, and trims or merges log
 * files. A window logs while rec->log_name is non-empty. rec->log_handle is -1 or 0 when no file
 * is kept open, or else holds a FILE* kept open under OPT_LOG_LOCK. Writers go through log_acquire
 * and log_release, so kept and fresh files look the same to them. rec->log_work holds a file given
 * with /log -f, and log_day, set when a session opens, lets log_date_check notice a new day.
 */
#include "ui/logging.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/ini_cache.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/colours.h"

// Reread from OPT_LOG_TIMESTAMP when a log starts, when settings are read and on a day change;
// banners and lines use the last value read.
int log_timestamps;

namespace {

// The modes of OPT_LOG_DATE_MODE that log_file_day maps a day of the month by.
constexpr int DATE_BY_DAY = 0;
constexpr int DATE_BY_WEEK = 1;
constexpr int DATE_BY_MONTH = 2;
// The system-menu item whose check mark follows whether the window logs.
constexpr int LOG_MENU_ITEM = 155;
// Blocks of the trim copy.
constexpr size_t TRIM_BLOCK = 512;
// The day (yyyymmdd) the open logs were named for; 0 until a log is started.
long log_day;

// Built-in windows get fixed short log names; any other window name is cut at its first blank
// instead.
struct fixed_name {
  const char* window;
  const char* log;
};
constexpr fixed_name FIXED_NAMES[] = {
    {"Status Window", "status"}, {"Message Window", "messages"}, {"Finger Window", "finger"},
    {"Links List", "links"},     {"URL List", "urls"},           {"Notify List", "notify"},
    {"Channels List", "chanlist"},
};

// Both -1 and 0 read as "no kept file", so a zero-filled record and one closed by handle_close
// look alike.
FILE* handle_of(const window_rec* rec) {
  return rec->log_handle == -1 || rec->log_handle == 0 ? nullptr
                                                       : reinterpret_cast<FILE*>(rec->log_handle);
}

// Resets to -1 whether or not a file was open, so it can run on every record.
void handle_close(window_rec* rec) {
  if (FILE* file = handle_of(rec)) fclose(file);
  rec->log_handle = -1;
}

// The window's file opened for appending in text mode: the kept one while "Lock log files"
// keeps it open, else a fresh one that the caller closes (log_release).
FILE* log_file_open(const char* path, std::string* reason);

// The kept file is returned when there is one. Otherwise a file is opened and kept only while
// OPT_LOG_LOCK is on, and the reason for a failed open is dropped here.
FILE* log_acquire(window_rec* rec) {
  if (FILE* file = handle_of(rec)) return file;
  std::string reason;
  FILE* file = log_file_open(rec->log_name, &reason);
  if (file && option_get(OPT_LOG_LOCK)) rec->log_handle = reinterpret_cast<intptr_t>(file);
  return file;
}

// A kept file is only flushed, so its lines reach the disk while it stays open; any other file is
// closed.
void log_release(window_rec* rec, FILE* file) {
  if (!file) return;
  if (handle_of(rec) == file) {
    fflush(file);
    return;
  }
  fclose(file);
}

// The current date and time in ctime form (with its line feed).
const char* now_text() {
  // When the time cannot be converted, a bare line feed is written in its place so the format
  // still gets a string.
  const char* text = time_to_ctime(time_now());
  return text ? text : "\n";
}

// Packs the year, month and day as year*10000 + month*100 + day, so any change of day changes the
// number.
long day_number(const struct tm* day) {
  return (day->tm_year + 1900L) * 10000L + (day->tm_mon + 1) * 100L + day->tm_mday;
}

// A failed localtime leaves every field 0 instead of reading through a null pointer.
struct tm today() {
  time_t now = time_now();
  struct tm local = {};
  if (const struct tm* t = localtime(&now)) local = *t;
  return local;
}

// A message goes to the window itself only when it is an MDI child and not a DCC, list, URL or
// notify window. Otherwise it goes to the Status window, and nothing is printed when there is
// none.
void print_info(HWND window, const char* text) {
  HWND target = window && window_is_mdi_child(window) ? window : status_window;
  window_rec* rec = window_find_by_hwnd(target);
  if (rec && (rec->type == WINDOW_DCC || rec->type == WINDOW_CHANNELS_LIST ||
              rec->type == WINDOW_URL_LIST || rec->type == WINDOW_NOTIFY ||
              rec->type == WINDOW_LINKS))
    target = status_window;
  if (target) window_print(target, text, colour_info);
}

// The item is relabelled from the string table and checked while log_name is set; a record without
// a window is skipped.
void menu_check(const window_rec* rec) {
  if (!rec->hwnd) return;
  HMENU system = GetSystemMenu(rec->hwnd, FALSE);
  if (!system) return;
  char label[TEXT_MAX];
  string_table_get(STR_LOG_MENU, label);
  ModifyMenuA(system, LOG_MENU_ITEM, MF_BYCOMMAND | MF_STRING, LOG_MENU_ITEM, label);
  CheckMenuItem(system, LOG_MENU_ITEM,
                MF_BYCOMMAND | (rec->log_name[0] ? MF_CHECKED : MF_UNCHECKED));
}

// The [logging] key of a window: its log name made safe as a key.
bool logging_key(const window_rec* rec, char* out, size_t size) {
  // The key is derived from the same log name as the file. The result is false when no log name
  // can be made or the safe key comes out empty.
  char name[LOG_NAME_MAX + 1];
  if (!log_name_for_window(rec->name, name, sizeof name)) return false;
  ini_key_safe(out, size, name);
  return out[0] != 0;
}

// The value is written only when a key could be made, so a window without a log name stores no
// setting.
void logging_key_write(const window_rec* rec, const char* value) {
  char key[LOG_NAME_MAX + 8];
  if (logging_key(rec, key, sizeof key)) ini_write("logging", key, value, ini_path);
}

// The full path of a folder or file, "" when it cannot be made.
std::string full_path(const char* path) {
  // A full path that does not fit MAX_PATH gives "", which the callers treat as outside the
  // folder.
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return std::string();
  return full;
}

// 1 when the path lies inside the folder (both made full first).
bool path_inside(const char* path, const char* folder) {
  // The file must lie directly in the folder: its full path has to be longer, start with the
  // folder (compared without case) and contain no further backslash. With folder C:\logs,
  // C:\logs\a.log passes, but C:\logs\x\a.log and C:\logsx\a.log do not.
  std::string file = full_path(path), base = full_path(folder);
  if (file.empty() || base.empty()) return false;
  if (base.back() != '\\') base += '\\';
  return file.size() > base.size() && _strnicmp(file.c_str(), base.c_str(), base.size()) == 0 &&
         file.find('\\', base.size()) == std::string::npos;
}

// A relative file of /log -f: in the logs folder, without "." or ".." components and never
// outside the folder; an absolute one as the user gave it.
bool given_file_path(const char* file, char* out, size_t size) {
  // A path counts as absolute when it has a drive letter or starts with a slash. A relative path
  // is split at either slash, and an empty part (as in "a//b" or a trailing slash) refuses it.
  // Example: "old/chan.log" becomes log_dir followed by "old/chan.log", and subfolders are
  // allowed, unlike in path_inside.
  out[0] = 0;
  bool absolute = (file[0] && file[1] == ':') || file[0] == '\\' || file[0] == '/';
  if (absolute) {
    str_copy(out, file, size);
    return true;
  }
  std::string rest = file;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  int written = snprintf(out, size, "%s%s", log_dir, file);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = 0;
    return false;
  }
  std::string base = full_path(log_dir), path = full_path(out);
  if (base.empty() || path.empty()) return false;
  if (base.back() != '\\') base += '\\';
  return path.size() > base.size() && _strnicmp(path.c_str(), base.c_str(), base.size()) == 0;
}

// When trimming is on it happens before the banner, keeping roughly the last OPT_LOG_TRIM_KB*1000
// bytes (100 gives 100000) ahead of the new session.
void session_start(window_rec* rec) {
  if (option_get(OPT_LOG_TRIM)) log_copy_file(rec->log_name, option_get(OPT_LOG_TRIM_KB) * 1000L);
  FILE* file = log_acquire(rec);
  if (!file) return;
  char format[TEXT_MAX];
  if (log_timestamps)
    fprintf(file, string_table_get(STR_LOG_SESSION_START_DATE, format), now_text());
  else
    fputs(string_table_get(STR_LOG_SESSION_START, format), file);
  log_release(rec, file);
}

bool folder_exists(const char* folder) {
  DWORD attributes = GetFileAttributesA(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// 1 when a folder is the logs folder or lies below it (both made full first).
bool folder_in_logs(const char* folder) {
  // Accepts the logs folder itself and any depth below it. Both sides end in a backslash, so
  // C:\logs2 does not count as inside C:\logs.
  std::string inner = full_path(folder), base = full_path(log_dir);
  if (inner.empty() || base.empty()) return false;
  if (inner.back() != '\\') inner += '\\';
  if (base.back() != '\\') base += '\\';
  return inner.size() >= base.size() && _strnicmp(inner.c_str(), base.c_str(), base.size()) == 0;
}

// Makes a folder with every missing folder above it. A level that cannot be made (a share's
// server name, a folder not to be read) is passed over while the ones below it can still be
// made; when the folder is missing at the end, reason names the last level that was refused
// although the folder above it was there, with the system's reason.
bool folder_make(const char* folder, std::string* reason) {
  // Trailing slashes are removed first; a folder that already exists, or an empty text, succeeds
  // at once.
  std::string path = folder;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.empty() || folder_exists(path.c_str())) return true;
  std::string refused;
  DWORD error = 0;
  bool above = true;
  // Walks each prefix up to a separator, starting the search at index 1 so a leading slash never
  // gives an empty level. Drive levels like "C:" are never created. A failure is recorded only
  // when the level above existed (above), so a level that merely lacks its parent is not reported.
  for (size_t at = path.find_first_of("\\/", 1);; at = path.find_first_of("\\/", at + 1)) {
    std::string level = path.substr(0, at);
    bool drive = level.size() == 2 && level[1] == ':';
    if (!drive && !folder_exists(level.c_str()) && !CreateDirectoryA(level.c_str(), nullptr) &&
        above) {
      refused = level;
      error = GetLastError();
    }
    above = drive || folder_exists(level.c_str());
    if (at == std::string::npos) break;
  }
  // Success is judged only by the folder existing at the end; refusals of levels that were passed
  // over do not matter then.
  if (folder_exists(path.c_str())) return true;
  char text[TEXT_MAX] = "";
  if (error)
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, sizeof text, nullptr);
  size_t length = strlen(text);
  while (length && strchr("\r\n .", text[length - 1])) text[--length] = 0;
  // Trailing line breaks, blanks and dots are trimmed from the system message. If none is left,
  // "error N" is written instead, with "error 0" when no level was recorded as refused.
  if (!text[0]) snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
  *reason = "the folder '" + (refused.empty() ? path : refused) + "' cannot be made (" + text + ")";
  return false;
}

// Opens a log file for appending; the logs folder (or the folder of a file inside it) is made
// first when it is missing, as a settings file written by hand never had the first run make
// it. On failure reason says why.
FILE* log_file_open(const char* path, std::string* reason) {
  // The folder is made only when the first open fails, the file's folder is missing and that
  // folder lies in the logs folder. A missing folder outside the logs folder is never made.
  FILE* file = fopen(path, "a");
  if (file) return file;
  // errno is saved at once because the folder calls below may change it. The reason is either the
  // folder error or the text of the last failed open.
  int error = errno;
  std::string folder = path;
  size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  if (!folder.empty() && !folder_exists(folder.c_str()) && folder_in_logs(folder.c_str())) {
    if (!folder_make(folder.c_str(), reason)) return nullptr;
    file = fopen(path, "a");
    if (file) return file;
    error = errno;
  }
  *reason = strerror(error);
  return nullptr;
}

// Opens the log of a window at its path: the session banner is written. 0 when the file
// cannot be opened (the window does not log then; reason says why).
bool session_open(window_rec* rec, const char* path, std::string* reason) {
  // log_name is set before the probe so log_acquire and session_start use it. The probe file is
  // closed at once, and a kept handle is opened later by log_acquire when OPT_LOG_LOCK is on.
  str_copy(rec->log_name, path, sizeof rec->log_name);
  rec->log_handle = -1;
  FILE* probe = log_file_open(rec->log_name, reason);
  if (!probe) {
    rec->log_name[0] = 0;
    return false;
  }
  fclose(probe);
  // Setting log_day here arms log_date_check, which does nothing while it is 0.
  struct tm now = today();
  log_day = day_number(&now);
  session_start(rec);
  return true;
}

bool window_logs(const window_rec* rec) {
  // A record without a window logs only when it is the Status record, and DCC windows never log.
  if (!rec->hwnd && rec->type != WINDOW_STATUS) return false;
  return rec->type != WINDOW_DCC;
}

}  // namespace

// ---------------------------------------------------------------- names

int log_name_for_window(const char* window_name, char* out, size_t size) {
  // Fixed names are matched first without case. Otherwise the name is taken up to its first blank,
  // at most LOG_NAME_MAX and size-1 characters. Example: "#a:b c" gives "#a_b".
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (!window_name) return 0;
  for (const fixed_name& fixed : FIXED_NAMES)
    if (_stricmp(window_name, fixed.window) == 0) {
      str_copy(out, fixed.log, size);
      return 1;
    }
  size_t limit = size - 1 < static_cast<size_t>(LOG_NAME_MAX) ? size - 1 : LOG_NAME_MAX;
  size_t length = 0;
  while (window_name[length] && window_name[length] != ' ' && length < limit) length++;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(window_name[i]);
    // Control characters, DEL and characters that Windows forbids in file names become '_'.
    out[i] = c < 32 || c == 127 || strchr("\\/:*?\"<>|", c) ? '_' : static_cast<char>(c);
  }
  out[length] = 0;
  // An empty result, ".", and ".." are refused so the log cannot name the folder itself or its
  // parent.
  if (!out[0] || strcmp(out, ".") == 0 || strcmp(out, "..") == 0) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int log_file_day(int day_of_month, int mode) {
  // By month the day is always 1. By week a day maps to the start of its part of the month: 1–6 to
  // 1, 7–13 to 7, 14–20 to 14, and 21 on to 21. By day, or for any other mode, the day stays as it
  // is.
  if (mode == DATE_BY_MONTH) return 1;
  if (mode != DATE_BY_WEEK) return day_of_month;
  static const int week_days[] = {21, 14, 7, 1};
  for (int start : week_days)
    if (day_of_month >= start) return start;
  return 1;
}

int log_file_name(const window_rec* rec, const struct tm* day, char* out, size_t size) {
  // The result is the log_dir path plus the name, then "." and the network for channels and
  // queries when OPT_LOG_NETWORK is on, then ".yyyymmdd" unless Status is excepted, then ".log".
  // Example: channel #a on network Net, dated by week on day 16, gives #a.Net.yyyymm14.log.
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (!rec || !day) return 0;
  char name[LOG_NAME_MAX + 1];
  if (!log_name_for_window(rec->name, name, sizeof name)) return 0;
  file_name_fix_device(name, sizeof name);
  std::string path = log_dir;
  path += name;
  bool named_window = rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY;
  if (option_get(OPT_LOG_NETWORK) && named_window && network_name[0]) {
    char network[sizeof network_name];
    if (log_name_for_window(network_name, network, sizeof network)) {
      path += '.';
      path += network;
    }
  }
  bool status = rec->type == WINDOW_STATUS;
  // The year is taken modulo 10000 so the date stays four digits plus month and day.
  if (option_get(OPT_LOG_DATED) && !(status && option_get(OPT_LOG_EXCEPT_STATUS))) {
    char date[16];
    snprintf(date, sizeof date, ".%04d%02d%02d", (day->tm_year + 1900) % 10000, day->tm_mon + 1,
             log_file_day(day->tm_mday, option_get(OPT_LOG_DATE_MODE)));
    path += date;
  }
  path += ".log";
  // A path too long for the buffer or MAX_PATH, or one not directly inside log_dir, gives 0.
  if (path.size() >= size || path.size() >= MAX_PATH) return 0;
  if (!path_inside(path.c_str(), log_dir)) return 0;
  str_copy(out, path.c_str(), size);
  return 1;
}

// ---------------------------------------------------------------- sessions

int log_window_start(window_rec* rec, const char* file, int report) {
  // Any non-empty `file` goes through given_file_path; otherwise today's generated name is used.
  // On failure with report set, the message names the path, else the given text or the window
  // name.
  if (!rec) return 0;
  log_timestamps = option_get(OPT_LOG_TIMESTAMP);
  char path[MAX_PATH];
  bool named = false;
  if (file && *file) {
    named = given_file_path(file, path, sizeof path);
  } else {
    struct tm now = today();
    named = log_file_name(rec, &now, path, sizeof path) != 0;
  }
  char format[TEXT_MAX], message[TEXT_MAX + MAX_PATH];
  std::string reason;
  if (!named || !session_open(rec, path, &reason)) {
    if (report) {
      // The reason is appended only when the first part fitted, so a cut message gets no
      // half-written tail.
      int length = snprintf(message, sizeof message, string_table_get(STR_LOG_OPEN_FAILED, format),
                            named ? path : (file && *file ? file : rec->name));
      // Why, when the system said: the folder that could not be made, or the file's error.
      if (!reason.empty() && length > 0 && static_cast<size_t>(length) < sizeof message)
        snprintf(message + length, sizeof message - length, ": %s", reason.c_str());
      print_info(rec->hwnd, message);
    }
    return 0;
  }
  // log_work keeps the given file, or "" for a generated name. log_date_check switches files only
  // when it is empty, and log_files_reopen_all re-resolves it.
  str_copy(rec->log_work, file && *file ? file : "", sizeof rec->log_work);
  menu_check(rec);
  if (report) {
    snprintf(message, sizeof message, string_table_get(STR_LOG_STARTED, format), rec->name,
             rec->log_name);
    print_info(rec->hwnd, message);
  }
  return 1;
}

void log_settings_read(window_rec* rec) {
  // A window that already logs is left alone.
  if (!rec || rec->log_name[0]) return;
  log_timestamps = option_get(OPT_LOG_TIMESTAMP);
  char key[LOG_NAME_MAX + 8], value[16] = "";
  if (logging_key(rec, key, sizeof key))
    ini_get("logging", key, "", value, sizeof value);
  bool on;
  // A stored "on" or "off" in the window's key wins. Otherwise OPT_LOG_AUTO decides: 1 logs
  // channels, 2 private and chat queries, 3 both, and any other value none.
  if (_stricmp(value, "on") == 0) {
    on = true;
  } else if (_stricmp(value, "off") == 0) {
    on = false;
  } else {
    int automatic = option_get(OPT_LOG_AUTO);
    bool chat = rec->type == WINDOW_QUERY &&
                (rec->subtype == QUERY_PRIVATE || rec->subtype == QUERY_CHAT);
    on = (rec->type == WINDOW_CHANNEL && (automatic == 1 || automatic == 3)) ||
         (chat && (automatic == 2 || automatic == 3));
  }
  // Starts silently (report 0), so automatic logging prints no notice.
  if (on) log_window_start(rec, nullptr, 0);
}

void log_session_close(window_rec* rec) {
  // The closing banner goes through the kept or a fresh file; only the fresh one is closed here,
  // and handle_close then closes the kept one. log_name stays set, and callers clear it when
  // logging stops.
  if (!rec || !rec->log_name[0]) return;
  FILE* file = log_acquire(rec);
  if (file) {
    char format[TEXT_MAX];
    if (log_timestamps)
      fprintf(file, string_table_get(STR_LOG_SESSION_CLOSE_DATE, format), now_text());
    else
      fputs(string_table_get(STR_LOG_SESSION_CLOSE, format), file);
    if (handle_of(rec) != file) fclose(file);
  }
  handle_close(rec);
}

void log_window_set(HWND window, int on) {
  // Windows without a record, records that do not log, and DCC windows only beep.
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !window_logs(rec)) {
    sound_beep(0);
    return;
  }
  char format[TEXT_MAX], message[TEXT_MAX + MAX_PATH];
  if (on) {
    if (rec->log_name[0]) {
      snprintf(message, sizeof message, string_table_get(STR_LOG_IS_ON, format), rec->name);
      print_info(window, message);
      return;
    }
    // "on" is stored only when the start worked, so the next log_settings_read starts the log
    // again.
    if (log_window_start(rec, nullptr, 1)) logging_key_write(rec, "on");
    return;
  }
  if (!rec->log_name[0]) {
    snprintf(message, sizeof message, string_table_get(STR_LOG_IS_OFF, format), rec->name);
    print_info(window, message);
    return;
  }
  // The log name and log_work are cleared after the closing banner is written, and "off" is stored
  // so automatic logging stays off for this window.
  log_session_close(rec);
  rec->log_name[0] = 0;
  rec->log_work[0] = 0;
  logging_key_write(rec, "off");
  menu_check(rec);
  snprintf(message, sizeof message, string_table_get(STR_LOG_HALTED, format), rec->name);
  print_info(window, message);
}

void log_files_close_all() {
  // Only kept files are closed; logs stay on, and the next write opens the file by name again.
  for (window_rec* rec = window_list; rec; rec = rec->next) handle_close(rec);
}

void log_files_reopen_all() {
  // Drops every kept file and recomputes each name for the current settings and day. A name that
  // can no longer be made keeps the old one, and no banner is written.
  struct tm now = today();
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->log_name[0]) continue;
    handle_close(rec);
    char path[MAX_PATH];
    bool named = rec->log_work[0] ? given_file_path(rec->log_work, path, sizeof path)
                                  : log_file_name(rec, &now, path, sizeof path) != 0;
    // The new name takes effect from the next write, since handle_close has already dropped the
    // kept file.
    if (named) str_copy(rec->log_name, path, sizeof rec->log_name);
  }
}

void log_date_check() {
  // Nothing happens until a session has set log_day, or while the day is unchanged.
  if (!log_day) return;
  struct tm now = today();
  long day = day_number(&now);
  if (day == log_day) return;
  log_day = day;
  log_timestamps = option_get(OPT_LOG_TIMESTAMP);
  char format[TEXT_MAX];
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->log_name[0]) continue;
    char path[MAX_PATH];
    // Only generated names move to a new file, and only when the name has changed, as with dated
    // logs. If the new file cannot be opened the window stops logging and its menu check is
    // cleared.
    if (!rec->log_work[0] && log_file_name(rec, &now, path, sizeof path) &&
        _stricmp(path, rec->log_name) != 0) {
      // A dated log goes on in the file of the new day.
      log_session_close(rec);
      std::string reason;
      if (!session_open(rec, path, &reason)) menu_check(rec);
      continue;
    }
    // Undated logs and files given with /log -f stay in the same file and get a time line for the
    // new day instead.
    FILE* file = log_acquire(rec);
    if (!file) continue;
    fprintf(file, string_table_get(STR_LOG_SESSION_TIME, format), now_text());
    log_release(rec, file);
  }
}

void log_write_line(window_rec* rec, const char* text) {
  // Nothing is written for a window that is not logging or for a null text. The copy is cut to
  // TEXT_MAX.
  if (!rec || !rec->log_name[0] || !text) return;
  char line[TEXT_MAX];
  str_copy(line, text, sizeof line);
  // The line is cut at the first Ctrl+Z, because a text-mode reader on Windows stops at that
  // character.
  if (char* eof = strchr(line, 26)) *eof = 0;
  if (option_get(OPT_LOG_STRIP)) text_strip_codes(line, 15);
  FILE* file = log_acquire(rec);
  if (!file) return;
  if (log_timestamps) {
    char stamp[TEXT_MAX];
    timestamp_text(stamp, sizeof stamp);
    fprintf(file, "%s %s\n", stamp, line);
  } else {
    fprintf(file, "%s\n", line);
  }
  log_release(rec, file);
}

// ---------------------------------------------------------------- trimming and merging

int log_copy_file(const char* path, long limit_bytes) {
  // Only a file larger than limit_bytes is trimmed, and the result is 1 when it was. Example: size
  // 1000 and limit 300 start at byte 700 if byte 699 is a line feed, else just after the next line
  // feed.
  if (!path || !*path || limit_bytes <= 0) return 0;
  FILE* in = fopen(path, "rb");
  if (!in) return 0;
  if (fseek(in, 0, SEEK_END) != 0) {
    fclose(in);
    return 0;
  }
  long size = ftell(in);
  if (size <= limit_bytes) {
    fclose(in);
    return 0;
  }
  // Keep the end within the limit, from the first line that begins inside it.
  long from = size - limit_bytes;
  fseek(in, from - 1, SEEK_SET);
  int c;
  while ((c = fgetc(in)) != EOF && c != '\n') from++;
  // If no line feed follows, `from` becomes the file's size and nothing is kept, so the trimmed
  // file is empty.
  if (c == EOF) from = size;
  fseek(in, from, SEEK_SET);

  // The temporary file lies in the log's own folder.
  std::string temp = path;
  size_t slash = temp.find_last_of("\\/");
  temp = (slash == std::string::npos ? std::string() : temp.substr(0, slash + 1)) + "varnlog.tmp";
  FILE* out = fopen(temp.c_str(), "wb");
  if (!out) {
    fclose(in);
    return 0;
  }
  // The kept part is copied in TRIM_BLOCK pieces. Any short write or failed close removes the
  // temporary file and leaves the original as it was.
  char block[TRIM_BLOCK];
  size_t got;
  bool failed = false;
  while ((got = fread(block, 1, sizeof block, in)) > 0)
    if (fwrite(block, 1, got, out) != got) failed = true;
  fclose(in);
  if (fclose(out) != 0) failed = true;
  if (failed) {
    remove(temp.c_str());
    return 0;
  }
  // The original is removed before the rename. If the rename still fails, the temporary file is
  // copied over by file_copy and then removed.
  remove(path);
  if (rename(temp.c_str(), path) != 0) {
    file_copy(temp.c_str(), path, 0);
    remove(temp.c_str());
  }
  return 1;
}

int log_files_merge(const char* target, const line_list* files, int remove_merged) {
  // The result counts the files copied; an empty target gives 0.
  if (!target || !*target) return 0;
  int merged = 0;
  std::vector<std::string> done;
  for (const line_list* node = files; node; node = node->next) {
    if (!node->text || !*node->text) continue;
    // Empty names and any name that is the target itself, by text or by file_is_same, are skipped,
    // so the target is never copied into itself.
    if (_stricmp(node->text, target) == 0 || file_is_same(node->text, target)) continue;
    // A file whose file_copy does not return 0 is neither counted nor removed.
    if (file_copy(node->text, target, 1) != 0) continue;
    merged++;
    done.push_back(node->text);
  }
  // Removal happens only after all copying, only for files that were copied, and again never for
  // one that is the target.
  if (remove_merged)
    for (const std::string& file : done)
      if (!file_is_same(file.c_str(), target)) remove(file.c_str());
  return merged;
}
