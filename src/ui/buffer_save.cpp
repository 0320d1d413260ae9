/*
 * Writes a window's text lines to a file and lets the user choose that file. window_buffer_save
 * finds the window's record and proposes a file name: the log file the window writes to, else the
 * name log_file_name gives, else a cleaned window name in log_dir. It then runs the save dialog,
 * adds ".log" to a name without an extension, hands the path to window_buffer_write and reports
 * the outcome in the window. window_buffer_write appends a header, every line of rec->lines in
 * list order and a footer, and counts any stream or close error as a failure.
 */
#include "ui/buffer_save.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/file_dialog.h"
#include "ui/colours.h"
#include "ui/logging.h"
#include "ui/sound.h"

namespace {

// String table entries of the buffer save.
enum {
  IDS_SAVE_BUFFER_TITLE = 3713,
  IDS_BUFFER_START_DATE = 3714,
  IDS_BUFFER_START = 3715,
  IDS_SESSION_IDENT = 3716,
  IDS_BUFFER_END_DATE = 3717,
  IDS_BUFFER_END = 3718,
  IDS_FILE_WRITE_ERROR = 3719,
  IDS_BUFFER_SAVED = 3720,
};

}  // namespace

// The file is opened for appending, so saving twice to one file keeps both copies one after the
// other. Returns 0 for a null record, a null or empty path, a file that can't be opened, or any
// write or close error.
int window_buffer_write(window_rec* rec, const char* path) {
  if (!rec || !path || !*path) return 0;
  FILE* file = fopen(path, "a");
  if (!file) return 0;
  char title[WINDOW_NAME_SIZE];
  str_copy(title, rec->name, sizeof title);
  // The title bar text replaces the stored name when the window has a handle; the name is only the
  // fallback.
  if (rec->hwnd) GetWindowTextA(rec->hwnd, title, sizeof title);
  const char* date = time_to_ctime(time_now());
  // When time_to_ctime gives NULL the date becomes a bare line break, so the header and footer
  // formats always receive a string, and both show the same moment.
  if (!date) date = "\n";
  char format[TEXT_MAX];
  // The session line is written only for a window that has a log file name.
  if (rec->log_name[0]) fprintf(file, "%s%s\n", string_table_get(IDS_SESSION_IDENT, format), title);
  if (log_timestamps)
    fprintf(file, string_table_get(IDS_BUFFER_START_DATE, format), rec->name, date);
  else
    fprintf(file, string_table_get(IDS_BUFFER_START, format), rec->name);
  for (const line_list* node = rec->lines; node; node = node->next)
    fprintf(file, "%s\n", node->text ? node->text : "");
  if (log_timestamps)
    fprintf(file, string_table_get(IDS_BUFFER_END_DATE, format), rec->name, date);
  else
    fprintf(file, string_table_get(IDS_BUFFER_END, format), rec->name);
  // ferror is read before fclose because the stream can't be queried once it is closed; an error
  // from either makes the result 0.
  bool failed = ferror(file) != 0;
  if (fclose(file) != 0) failed = true;
  return failed ? 0 : 1;
}

// `saved` is cleared first, so a caller sees an empty string on every failure path. A window with
// no lines beeps and returns 0 without showing the dialog.
int window_buffer_save(HWND window, char* saved, size_t size) {
  if (saved && size) saved[0] = 0;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  if (!rec->lines) {
    sound_beep(0);
    return 0;
  }
  // Propose the window's log file: the one it logs to, else the one it would log to, else
  // a file named after the window in the logs folder.
  char proposal[MAX_PATH];
  time_t now = time_now();
  struct tm day = {};
  // localtime may return NULL; day then keeps its zeroed fields and is passed to log_file_name as
  // it is.
  if (const struct tm* local = localtime(&now)) day = *local;
  if (rec->log_name[0]) {
    str_copy(proposal, rec->log_name, sizeof proposal);
  } else if (log_file_name(rec, &day, proposal, sizeof proposal)) {
    // log_file_name fixed device names already.
  } else {
    char name[WINDOW_NAME_SIZE];
    str_copy(name, rec->name, sizeof name);
    // Path separators, the wildcard and quoting characters that Windows forbids in file names, and
    // control characters below 32 all become '_', so "#a/b" gives "#a_b".
    for (char* p = name; *p; p++)
      if (strchr("\\/:*?\"<>|", *p) || static_cast<unsigned char>(*p) < 32) *p = '_';
    file_name_fix_device(name, sizeof name);
    snprintf(proposal, sizeof proposal, "%s%s.log", log_dir, name);
  }
  char title[TEXT_MAX];
  if (!file_dialog_open(window, FILE_DIALOG_SAVE, string_table_get(IDS_SAVE_BUFFER_TITLE, title), 0,
                        proposal))
    return 0;
  char path[MAX_PATH];
  // Copying at most sizeof path - 4 keeps room for the four characters of ".log" that may be
  // appended below.
  str_copy(path, file_dialog_path, sizeof path - 4);
  const char* base = strrchr(path, '\\');
  base = base ? base + 1 : path;
  // Only the part after the last backslash is checked for a dot, so a dot in a folder name doesn't
  // count as an extension: "C:\logs.old\chat" becomes "C:\logs.old\chat.log".
  if (!strchr(base, '.')) strcat(path, ".log");
  char message[TEXT_MAX + MAX_PATH];
  char format[TEXT_MAX];
  // On failure the error is printed in the window with a beep, and `saved` stays empty.
  if (!window_buffer_write(rec, path)) {
    snprintf(message, sizeof message, string_table_get(IDS_FILE_WRITE_ERROR, format), path);
    window_print(window, message, colour_info);
    sound_beep(0);
    return 0;
  }
  snprintf(message, sizeof message, string_table_get(IDS_BUFFER_SAVED, format), rec->name, path);
  window_print(window, message, colour_info);
  if (saved && size) str_copy(saved, path, size);
  return 1;
}
