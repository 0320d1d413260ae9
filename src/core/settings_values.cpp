// The values the settings loader reads that every floor uses, and their savers. The loader
// itself, which also hands each module its own sections, is app/settings_load.cpp.
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/util.h"

int settings_first_run;

char identity_full_name[TEXT_MAX];
char identity_email[TEXT_MAX];
char identity_nick[TEXT_MAX];
char identity_alt_nick[TEXT_MAX];
char identity_server[TEXT_MAX];

char local_host_setting[TEXT_MAX];
char local_address_setting[TEXT_MAX];
unsigned long local_address_number;

char servers_file[MAX_PATH];
char urls_file[MAX_PATH];
char addrbk_file[MAX_PATH];
char tray_icon_file[MAX_PATH];
char finger_file[MAX_PATH];
char browser_path[MAX_PATH];
char mail_program_path[MAX_PATH];

char title_text[TEXT_MAX];
char last_reset_text[TEXT_MAX];
char command_char[TEXT_MAX];
line_list* accepted_files;
line_list* ignored_files;
char line_separator[TEXT_MAX];
char finger_reply_text[TEXT_MAX];
char quit_message[TEXT_MAX];

char fserve_home_dir[MAX_PATH];
char fserve_welcome_file[MAX_PATH];
int warn_fserve;
int warn_dcc;
int wizard_warning;

char send_dir[MAX_PATH];
char log_dir[MAX_PATH];
char waves_dir[MAX_PATH];
char midis_dir[MAX_PATH];
char mp3s_dir[MAX_PATH];
char pics_dir[MAX_PATH];

int sjis_enabled;

char channel_list_file[MAX_PATH];

// ---- savers

static void settings_join_list(const line_list* list, char* out, size_t size) {
  // Builds a comma-separated list in `out`, adding one item per pass at offset `used`; the loop
  // stops once only the terminator would still fit. Example with size 8 and items "ab", "cde",
  // "fg": "ab" takes 2, ",cde" takes 4 (used 6), ",fg" needs 3 bytes plus the terminator but only
  // 2 remain, so the result is "ab,cde". A null list gives "".
  size_t used = 0;
  out[0] = 0;
  for (const line_list* node = list; node && used + 1 < size; node = node->next) {
    int n = snprintf(out + used, size - used, "%s%s", used ? "," : "", node->text);
    // A negative result, or one at least as large as the room left, means snprintf cut the item
    // short after already writing part of it from `used` on.
    if (n < 0 || static_cast<size_t>(n) >= size - used) {
      out[used] = 0;  // an item that does not fit is left out whole
      break;
    }
    used += static_cast<size_t>(n);
  }
}

void settings_save_dir(const char* key, const char* folder) {
  // A folder inside the program folder is written relative to it; ini_read_dir takes a relative
  // folder in the program folder again when the value is read back.
  ini_write("dirs", key, path_strip_program_dir(folder), ini_path);
}

static void settings_save_dirs() {
  settings_save_dir("senddir", send_dir);
  settings_save_dir("logdir", log_dir);
  settings_save_dir("waves", waves_dir);
  settings_save_dir("midis", midis_dir);
  settings_save_dir("mp3s", mp3s_dir);
  settings_save_dir("pics", pics_dir);
}

static void settings_save_text() {
  char value[TEXT_MAX];
  ini_write("text", "lastreset", last_reset_text, ini_path);
  ini_write("text", "aptitle", title_text, ini_path);
  ini_write("text", "commandchar", command_char, ini_path);
  // Both file lists share one TEXT_MAX buffer, and each join rewrites it from the start; items
  // past TEXT_MAX - 1 characters are dropped from the saved value.
  settings_join_list(accepted_files, value, sizeof value);
  ini_write("text", "accept", value, ini_path);
  settings_join_list(ignored_files, value, sizeof value);
  ini_write("text", "ignore", value, ini_path);
  // An empty separator is written as the word "none" and a single space as "space"; any other
  // value, such as the default "-", is written unchanged.
  const char* separator = line_separator;
  if (!*line_separator)
    separator = "none";
  else if (strcmp(line_separator, " ") == 0)
    separator = "space";
  ini_write("text", "linesep", separator, ini_path);
  ini_write("text", "finger", finger_reply_text, ini_path);
  ini_write("text", "quit", quit_message, ini_path);
  ini_write("text", "timestamp", timestamp_format, ini_path);
}

static void settings_save_files() {
  ini_write("files", "servers", servers_file, ini_path);
  ini_write("files", "urls", urls_file, ini_path);
  ini_write("files", "addrbk", addrbk_file, ini_path);
  ini_write("files", "browser", browser_path, ini_path);
  ini_write("files", "emailer", mail_program_path, ini_path);
  ini_write("files", "trayicon", tray_icon_file, ini_path);
  ini_write("files", "finger", finger_file, ini_path);
}

static void settings_save_identity() {
  ini_write("varn", "user", identity_full_name, ini_path);
  ini_write("varn", "email", identity_email, ini_path);
  ini_write("varn", "nick", identity_nick, ini_path);
  ini_write("varn", "anick", identity_alt_nick, ini_path);
  ini_write("varn", "host", identity_server, ini_path);
}

// The identity, the files and the folders.
void settings_save_part1() {
  settings_save_identity();
  settings_save_files();
  settings_save_dirs();
}

// The [text] values and the option lines.
void settings_save_part2() {
  settings_save_text();
  options_save();
}

// Covers the identity, files, folders, [text] and option lines; the [local] values are written
// only by settings_save_local_address.
void settings_save() {
  settings_save_part1();
  settings_save_part2();
}

void settings_save_local_address() {
  char number[24];
  // 24 bytes hold the decimal form of any unsigned long (at most 20 digits for 64 bits).
  snprintf(number, sizeof number, "%lu", local_address_number);
  ini_write("local", "local", local_host_setting, ini_path);
  ini_write("local", "localip", local_address_setting, ini_path);
  ini_write("local", "longip", number, ini_path);
}

void settings_placement_text(char* out, size_t size, const RECT& rect, int state,
                             const char* existing) {
  // Zeroed so fields missing from `existing` become 0; sscanf fills them in order and stops at the
  // first mismatch, so "5,6" fills only kept[0] and kept[1] and leaves the last two at 0.
  int kept[7] = {0};
  if (existing)
    sscanf(existing, "%d,%d,%d,%d,%d,%d,%d", &kept[0], &kept[1], &kept[2], &kept[3], &kept[4],
           &kept[5], &kept[6]);
  // Example: rect left 10, top 20, right 810, bottom 620, state 1 and existing "1,2,3,4,0,7,9"
  // give "10,800,20,600,1,7,9"; of the old value only its last two numbers survive.
  snprintf(out, size, "%d,%d,%d,%d,%d,%d,%d", static_cast<int>(rect.left),
           static_cast<int>(rect.right - rect.left), static_cast<int>(rect.top),
           static_cast<int>(rect.bottom - rect.top), state, kept[5], kept[6]);
}

int settings_folder_create_and_move(const char* folder, const char* from_folder,
                                    const char* const* patterns, int count) {
  // This call fails when the folder already exists; the attribute test below decides instead, and
  // returns 0 also when the name belongs to a file.
  CreateDirectoryA(folder, nullptr);
  DWORD attributes = GetFileAttributesA(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  for (int i = 0; i < count; i++) {
    char mask[MAX_PATH * 2];
    // The folders are joined to names directly, so both need a trailing backslash; "C:\app\" with
    // "*.log" searches "C:\app\*.log".
    snprintf(mask, sizeof mask, "%s%s", from_folder, patterns[i]);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(mask, &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      char from[MAX_PATH * 2], to[MAX_PATH * 2];
      int from_length = snprintf(from, sizeof from, "%s%s", from_folder, found.cFileName);
      int to_length = snprintf(to, sizeof to, "%s%s", folder, found.cFileName);
      // Paths of MAX_PATH or more characters are skipped because the ANSI file functions take at
      // most MAX_PATH; the buffers are twice that size so the length is measured before anything
      // is cut.
      if (from_length >= MAX_PATH || to_length >= MAX_PATH) continue;
      // A failed move, such as one onto a file of the same name already in `folder`, is not
      // reported; the file stays where it is and the function still returns 1.
      MoveFileA(from, to);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return 1;
}
