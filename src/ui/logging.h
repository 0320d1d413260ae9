// Logging of window text to files, and the log viewer.
#pragma once
#include <windows.h>

// The log viewer's sort order for its file list (0 to 6), read by the log-name sort of
// line_list_sort (mode LINE_SORT_LOG):
//   0 name, network, date    1 name, date, network    2 network, name, date
//   3 network, date, name    4 date, name, network    5 date, network, name
//   6 name only (files with the same name keep their order)
// Any other value sorts as 0.
extern int log_list_sort_option;

struct window_rec;
// Decides whether a new window logs and builds its log file name.
void log_settings_read(window_rec* rec);
// Writes the session-close banner and closes the window's log file.
void log_session_close(window_rec* rec);
// Starts (on 1) or stops (on 0) logging of one window.
void log_window_set(HWND window, int on);
// Closes every open log file, and opens them again (around moving the log folder).
void log_files_close_all();
void log_files_reopen_all();

// Moves the open logs to the new day when the calendar date changed.
void log_date_check();

// Writes one line of a window into its log file.
void log_write_line(window_rec* rec, const char* text);
// "Timestamp logs": log lines and banners carry the time.
extern int log_timestamps;
