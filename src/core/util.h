// String table and the small shared text, time, mask, path and file operations.
// Results returned as const char* live in static or rotating buffers: valid until the
// next call of the same routine; callers copy what they keep.
#pragma once
#include <windows.h>
#include <cstddef>
#include <ctime>

constexpr int TEXT_MAX = 999;   // text buffers: string-table texts, work buffers, settings values

// Control codes of coloured text.
enum : char {
  CODE_BOLD = 2,
  CODE_COLOUR = 3,
  CODE_TAB = 9,
  CODE_PLAIN = 15,
  CODE_REVERSE = 22,
  CODE_UNDERLINE = 31,
};

// Strip mask bits of text_strip_codes.
enum {
  STRIP_BOLD = 1,
  STRIP_UNDERLINE = 2,
  STRIP_REVERSE = 4,
  STRIP_COLOUR = 8,
  STRIP_TAB = 16,
};

// ---- string table
// The text of `id` from the language module, else from the program's resources; an id
// without a text gives "". With buffer NULL the result goes to the next of three
// rotating buffers of TEXT_MAX bytes; a given buffer must hold 990 bytes.
char* string_table_get(int id, char* buffer = nullptr);

// ---- beeps
void sound_beep(int flag);
void main_timer_start(int count);
// Timer 121: one repeated beep; kills the timer when the count is used up.
void main_timer_beep_tick();
extern int beep_counter;
extern int beep_running;

// ---- time
void timezone_setup();
extern long timezone_bias;     // seconds west of GMT
extern int timezone_daylight;  // 1 while daylight time is reported
const char* time_to_ctime(time_t t);
void timestamp_text(char* buffer, size_t size);
const char* format_time(time_t t, const char* format);
time_t date_read(const char* text);
// Weeks, days, hours, minutes and seconds ("1wk 2days 1hr 3mins 1sec"). form is kept for callers
// that pick another layout; 0 is the plain form.
const char* duration_text(long double seconds, int form = 0);
// Reads a text made by duration_text back into seconds.
long double duration_read(const char* text);

// ---- numbers
// Prints one long double through `format` into `out` (at most size-1 characters and a NUL).
// Returns the length written, or -1 (with out set to "") when the result did not fit or the
// format is not one conversion of a long double.
int number_print(char* out, size_t size, const char* format, long double value);
// Removes trailing zeros after a decimal point, and the point when nothing follows it.
void number_trim_zeros(char* text);
// unit: 0 none, 1 B, 2 KB, 3 MB, 4 G, 5 T. flags: SIZE_DECIMALS, SIZE_PAD, SIZE_SUFFIX.
enum { SIZE_DECIMALS = 1, SIZE_PAD = 2, SIZE_SUFFIX = 4 };
const char* size_text(long double number, int unit, int flags);
long double random_next();
void random_seed(int ij, int kl);
void random_seed_from_time();

// ---- control codes
void text_strip_codes(char* text, int mask);
int text_has_codes(const char* text);
// The /strip settings used by a negative mask.
extern int strip_enabled;
extern int strip_flags;
extern int strip_threshold;
// Multi-byte text handling ([language] "multibyte").
extern int multibyte_enabled;

// ---- in-place string operations
void str_remove_chars(char* text, const char* set);
void str_unquote(char* text);
void str_drop_first_word(char* text);
void str_first_word(char* text);
void str_trim_right(char* text);
char* str_find_nocase(const char* text, const char* needle);
unsigned int text_hash(const char* text, int bits);
// Bounded copy: always terminates, never writes past size.
void str_copy(char* out, const char* text, size_t size);

// ---- titles
extern char title_text[TEXT_MAX];   // [text] "aptitle" or the /titlebar text
void main_title_set(char* buffer, char* work);
void status_title_set(int show_nick);

// ---- masks
const char* mask_complete(const char* text, int numeric_host);
const char* address_mask_make(const char* nick, const char* user, const char* host, int type);

// ---- paths and files
const char* path_absolute(const char* path);
const char* path_strip_program_dir(const char* path);
void path_compose(char* out, const char* path);
void path_compose_default(char* out, const char* path);
int file_exists(const char* path, int mode);
int file_is_device(const char* name);
void file_name_fix_device(char* name, size_t size);
int file_name_has_bad_chars(const char* name);
int file_copy(const char* source, const char* target, int append);
void file_append_line(const char* file, const char* text);
void file_open_external(const char* file);
void clipboard_set_text(const char* text, int append);
void help_show(const char* key);
const char* os_version_name();
int listbox_find_by_key(HWND dialog, int control, const char* key);
void listbox_select(HWND dialog, int control, int item, int clear_first, int select);
const char* play_queue_file_from_clipboard();
