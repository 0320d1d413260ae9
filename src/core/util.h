// String table and the small shared text, time, mask, path and file operations.
// Results returned as const char* live in static or rotating buffers: valid until the
// next call of the same routine; callers copy what they keep.
#pragma once
#include <initializer_list>
#include <string>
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
// Starts timer 121 for count beeps, one each beep interval (nothing while one runs).
void main_timer_start(int count);
// Timer 121: one repeated beep; kills the timer when the count is used up.
void main_timer_beep_tick();
extern int beep_counter;
extern int beep_running;

// ---- time
// The current time in seconds since 1970, as time() gives it, read from the system clock
// alone: the runtime's time() asks the system for the time zone on every call, which costs
// file look-ups on every line of a busy channel.
time_t time_now();
void timezone_setup();
// Sets the runtime's zone to `bias` seconds west of GMT with the daylight flag: the
// environment gets "TZ=GMT+h" or "TZ=GMT-h" (with "DST" when daylight is on), and the exact
// bias is kept in the runtime's zone values and in timezone_bias and timezone_daylight.
void timezone_apply(long bias, int daylight);
extern long timezone_bias;     // seconds west of GMT
extern int timezone_daylight;  // 1 while daylight time is reported
// A time value limited to what the time functions accept: at least the runtime's zone
// offset, at most 0x7FFFFFFE.
time_t time_limit(time_t t);
// The runtime's ctime text of t (24 characters and a line feed), or NULL for an invalid time.
const char* time_to_ctime(time_t t);
// The custom timestamp format ([text] "timestamp"); when it is empty (or gives nothing)
// timestamp_text writes "[%02d:%02d]" with the hour and minute.
extern char timestamp_format[TEXT_MAX];
void timestamp_text(char* buffer, size_t size);
// Formats t with the date and time tokens (yyyy yy mmmm mmm mm m dddd ddd dd d oo HH H hh h
// nn n ss s tt t TT T zz z; "oo" right after dd or d is the day's ordinal suffix). Every other
// character, "%" included, is copied as it stands. The result is at most TEXT_MAX-1
// characters; "" when t cannot be converted.
const char* format_time(time_t t, const char* format);
// The local time value of a date text, or 0 when it holds no valid date.
time_t date_read(const char* text);
// Weeks, days, hours, minutes and seconds ("1wk 2days 1hr 3mins 1sec", "0secs" for none).
// form 2 (as $duration's): the value is rounded up to whole seconds and, when above 60, cut
// down to whole minutes, so the seconds are left out. Any other form is the plain one. "" when a part is too long to
// print or the value is not finite.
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
// unit: 0 none, 1 B, 2 KB, 3 MB, 4 G, 5 T. flags: SIZE_DECIMALS (two decimals, else six
// before trimming), SIZE_PAD (pad to three digits: "3.00", "12.0"), SIZE_SUFFIX (" B", " KB",
// " MB", " G", " T"). "" when the number does not fit the result.
enum { SIZE_DECIMALS = 1, SIZE_PAD = 2, SIZE_SUFFIX = 4 };
const char* size_text(long double number, int unit, int flags);
// Random numbers: the universal generator of Marsaglia and Zaman, seeded once from the clock.
// random_next: the next uniform value times 10^12, in [0, 10^12).
long double random_next();
// The next uniform value in [0, 1).
double random_uniform();
// Seeds ij 0 to 31328, kl 0 to 30081 (others are taken modulo those ranges).
void random_seed(int ij, int kl);
void random_seed_from_time();

// ---- control codes
// Removes in place the codes chosen by the STRIP_ bits (colour with its digits); plain (15)
// only when the mask is 15 or 31. A negative mask uses the /strip settings: nothing unless
// stripping is on, and only when the text holds more codes than the threshold.
void text_strip_codes(char* text, int mask);
// 1 when the text holds bold, colour, plain, reverse or underline; 0 otherwise or for NULL.
int text_has_codes(const char* text);
// The /strip settings used by a negative mask.
extern int strip_enabled;
extern int strip_flags;
extern int strip_threshold;
// Multi-byte text handling ([language] "multibyte").
extern int multibyte_enabled;
// The start of the character that holds byte `at` of text (`at` itself when a character
// starts there): a DBCS lead byte when multi-byte text is on, else a UTF-8 sequence.
size_t text_character_start(const char* text, size_t at);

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
// Comparisons without case that fold A-Z only, as the C locale does, with no look-up of the
// runtime's locale: for the interpreter's hot paths. 0 when equal, else the difference of the
// first two bytes that differ once folded to lower case (as unsigned chars).
inline int str_nocase_compare(const char* a, const char* b) {
  for (;; a++, b++) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y || !x) return x - y;
  }
}
// The same over at most n bytes.
inline int str_nocase_compare_n(const char* a, const char* b, size_t n) {
  for (; n; n--, a++, b++) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y || !x) return x - y;
  }
  return 0;
}
// The texts one after another, cut as snprintf would cut "%s%s..." at size (NULL is empty):
// for the lines made on every message, where the formatter costs more than the copying.
void str_join(char* out, size_t size, std::initializer_list<const char*> texts);

// ---- titles
extern char title_text[TEXT_MAX];   // [text] "aptitle" or the /titlebar text

// ---- masks
// Completes a nick, host, user@host or nick!user@host text to a "nick!user@host" mask, an
// empty part written "*". numeric_host is accepted for callers; the rules do not depend on it.
const char* mask_complete(const char* text, int numeric_host);
const char* address_mask_make(const char* nick, const char* user, const char* host, int type);

// ---- paths and files
// The path as it is when it has a drive, a leading backslash or "\\"; otherwise the program
// folder before it (static result).
const char* path_absolute(const char* path);
// The path without the program folder in front (case-insensitive); points into `path`.
const char* path_strip_program_dir(const char* path);
// out (MAX_PATH bytes) gets the path rebuilt from its drive, folder, name and extension;
// path_compose_default puts the program folder in when the path has neither drive nor folder.
void path_compose(char* out, const char* path);
void path_compose_default(char* out, const char* path);
// mode: FILE_ANY a file or a folder, FILE_PLAIN a file only, FILE_FOLDER a folder only.
enum { FILE_ANY = 0, FILE_PLAIN = 1, FILE_FOLDER = 2 };
int file_exists(const char* path, int mode);
// The time a file was last written; a zero time when it cannot be read.
FILETIME file_write_time(const char* path);
int file_is_device(const char* name);
void file_name_fix_device(char* name, size_t size);
int file_name_has_bad_chars(const char* name);
// 0, or FILE_COPY_NO_SOURCE, FILE_COPY_NO_TARGET, FILE_COPY_WRITE_FAILED, FILE_COPY_SAME_FILE
// (source and target are one file: nothing is written, so the file is neither emptied nor
// appended to itself without end).
enum { FILE_COPY_NO_SOURCE = 1, FILE_COPY_NO_TARGET = 2, FILE_COPY_WRITE_FAILED = 3,
       FILE_COPY_SAME_FILE = 4 };
int file_copy(const char* source, const char* target, int append);
// 1 when both names lead to one existing file.
int file_is_same(const char* first, const char* second);
void file_append_line(const char* file, const char* text);
void file_open_external(const char* file);
// The editor command used when the shell cannot open a file: "notepad.exe \"file\"", or
// "write.exe \"file\"" for files over 59000 bytes.
void file_editor_command(char* out, size_t size, const char* file);
void clipboard_set_text(const char* text, int append);
// The clipboard's text, or "" when it holds none or stays held by another program.
std::string clipboard_text();
// A clipboard session of the program's own: open (1) or not (0); sessions nest, and the
// clipboard is closed when the outermost one ends.
bool clipboard_open();
void clipboard_close();
void help_show(const char* key);
const char* os_version_name();
// The name for a platform id and version (VER_PLATFORM_WIN32s, _WINDOWS or _NT).
const char* os_version_name_of(int platform, int major, int minor);
int listbox_find_by_key(HWND dialog, int control, const char* key);
void listbox_select(HWND dialog, int control, int item, int clear_first, int select);
// Writes the clipboard's lines to the first unused "playqN.txt" in the program folder and
// returns its name; NULL when the clipboard holds no text or the file cannot be written.
const char* play_queue_file_from_clipboard();
