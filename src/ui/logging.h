// Logging of window text to files, and the log viewer.
//
// A window logs while its record's log_name holds the path of its log file; log_work holds the
// file a /log -f gave (empty for the file named after the window); log_handle is the open
// file (a FILE*) while "Lock log files" keeps it open, -1 otherwise.
#pragma once
#include <windows.h>
#include <cstddef>
#include <ctime>

#include "core/line_list.h"

// The log viewer's sort order for its file list is log_list_sort_option (core/line_list.h).

// String-table ids of logging (res/strings_colours.rc).
enum {
  STR_LOG_SESSION_START_DATE = 3701,  // "\nSession Start: %s"
  STR_LOG_SESSION_START = 3702,       // "\nSession Start\n"
  STR_LOG_SESSION_CLOSE_DATE = 3703,  // "Session Close: %s\n"
  STR_LOG_SESSION_CLOSE = 3704,       // "Session Close\n\n"
  STR_LOG_MENU = 3705,                // "&Logging..."
  STR_LOG_HALTED = 3706,              // "* Logging for %s halted"
  STR_LOG_IS_ON = 3707,               // "* %s is being logged"
  STR_LOG_IS_OFF = 3708,              // "* %s is not being logged"
  STR_LOG_STARTED = 3709,             // "* Logging %s to '%s'"
  STR_LOG_OPEN_FAILED = 3711,         // "* Unable to open log file '%s'"
  STR_LOG_SESSION_TIME = 3721,        // "\nSession Time: %s"
  STR_LOG_SORT_FIRST = 3722,          // the eight sort orders of the viewer, 3722 to 3729
  STR_LOG_MAIN_FOLDER = 3730,         // "Main folder"
  STR_LOG_DELETE_ASK = 1908,          // "Delete log file(s)?"
};

// Longest log name taken from a window name.
constexpr int LOG_NAME_MAX = 90;

struct window_rec;

// The log name of a window name: the fixed names of the special windows, any other name cut
// at its first blank and to 90 characters, with the characters a file name cannot hold
// (control characters and \ / : * ? " < > |) made "_". 0 (out "") for a name that gives no
// safe file name ("", "." or "..").
int log_name_for_window(const char* window_name, char* out, size_t size);
// The path of a window's log file (MAX_PATH bytes) on the given day: the logs folder, the log
// name, ".network" for channel and query windows with "Include network" on and a known
// network, ".yyyymmdd" with "Date filenames" on (not for the Status window with "Except
// status"), then ".log". 0 (out "") when the name is refused or the path would leave the
// logs folder.
int log_file_name(const window_rec* rec, const struct tm* day, char* out, size_t size);
// The date a dated log file carries for a day: the day itself ("By Day"), the 21st, 14th,
// 7th or 1st at or before it ("By Week"), the 1st ("By Month").
int log_file_day(int day_of_month, int mode);

// Decides whether a new window logs (its own key in [logging], else the automatic setting
// for its kind) and starts the session when it does.
void log_settings_read(window_rec* rec);
// Writes the session-close banner and closes the window's log file.
void log_session_close(window_rec* rec);
// Starts (on 1) or stops (on 0) logging of one window, with the messages of the change.
void log_window_set(HWND window, int on);
// Starts logging of a window to a file (NULL or "": the file named after the window; a
// relative file is taken in the logs folder and may not leave it). 1 when logging.
int log_window_start(window_rec* rec, const char* file, int report);
// Closes every open log file, and opens them again (around moving the log folder).
void log_files_close_all();
void log_files_reopen_all();

// Moves the open logs to the new day when the calendar date changed.
void log_date_check();

// Writes one line of a window into its log file.
void log_write_line(window_rec* rec, const char* text);
// "Timestamp logs": log lines and banners carry the time.
extern int log_timestamps;

// Trims a log file to the "Trim log files" limit: its last part, from the start of a line,
// replaces it. 1 when the file was trimmed.
int log_copy_file(const char* path, long limit_bytes);

// Appends the files (in their order) to the target; a file that is the target itself is
// skipped, and with remove set the merged files are deleted afterwards, never the target.
// Returns the number of files merged.
int log_files_merge(const char* target, const line_list* files, int remove);

// The log viewer (dialog 611).
void log_viewer_open(HWND owner);
// The log files ("*.log") of a folder whose names match the viewer's match text ("" every
// file; a text without "*" or "?" matches the names that begin with it), sorted by the
// viewer's choice: 0-5 by the parts of the names, 6 last modified (newest first), 7 name.
line_list* log_viewer_list(const char* folder, const char* match, int sort);
