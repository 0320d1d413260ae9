// The settings file: where it is, how values are written, numbered lists, the packed
// [options] lines, and the start-up load with its savers.
#pragma once
#include <windows.h>
#include <cstddef>
#include "core/line_list.h"
#include "core/util.h"

extern char program_folder[MAX_PATH];  // the executable's folder, with a trailing backslash
extern char ini_path[MAX_PATH];        // the configuration file

// ---- [options] n0..n7: comma-separated integer fields.
constexpr int OPTION_LINES = 8;
constexpr int OPTION_FIELDS_MAX = 33;
extern const int option_field_count[OPTION_LINES];   // 32,33,31,33,31,32,32,16
extern int option_values[OPTION_LINES][OPTION_FIELDS_MAX];
extern const int option_defaults[OPTION_LINES][OPTION_FIELDS_MAX];

// A field's place: line * 100 + position.
enum option_field {
  OPT_CONNECT_ON_START = 0 * 100 + 0,
  OPT_OPTIONS_AT_START = 2 * 100 + 1,
  OPT_REMOTE_ENABLED = 2 * 100 + 13,
  OPT_BUFFER_SIZE = 3 * 100 + 0,
  OPT_ESC_MINIMISES = 3 * 100 + 1,
  OPT_BEEP_COUNT = 4 * 100 + 0,
  OPT_BEEP_INTERVAL = 4 * 100 + 1,
  OPT_BEEP_SOUND = 4 * 100 + 2,
  OPT_BEEP_SPEAKER = 4 * 100 + 3,
  OPT_CONFIRM_CHANNELS = 7 * 100 + 0,
  OPT_CONFIRM_QUERIES = 7 * 100 + 1,
  OPT_CONFIRM_CONNECTED = 7 * 100 + 2,
  OPT_CONFIRM_ALWAYS = 7 * 100 + 3,
  OPT_CONFIRM_DCC_SENDS = 7 * 100 + 7,
  OPT_CONFIRM_DCC_CHATS = 7 * 100 + 8,
  OPT_CONFIRM_MP3 = 7 * 100 + 15,
};
int option_get(int field);
void option_set(int field, int value);

// ---- primitives
void ini_path_default();
void ini_path_from_arg();
void ini_write(const char* section, const char* key, const char* value, const char* file);
// Makes a key from a name that comes from outside (a channel or nick): control characters,
// "=" and a leading "[" or ";" are replaced by "_", so the key can never start a section or a
// comment, end early or forge another key. Always terminates `out`.
void ini_key_safe(char* out, size_t size, const char* name);
int ini_is_section_header(const char* line);
enum { INI_LIST_PLAIN = 0, INI_LIST_SERVERS = 1, INI_LIST_URLS = 2, INI_LIST_SPACED_COLON = 3 };
line_list* ini_read_list(const char* section, const char* prefix, line_list* old_list,
                         const char* file, int kind);
void ini_write_list(const char* section, const char* prefix, const line_list* list,
                    const char* file);
void ini_read_dir(const char* section, const char* key, const char* default_dir, char* buffer);
int options_next_field(int default_value);
void options_load();

// ---- start-up load and savers
void settings_load();
void settings_save();
void settings_save_part1();
void settings_save_part2();
void settings_save_local_address();
void settings_save_main_placement();
void settings_check_dirs();
void settings_check_dirs2();
