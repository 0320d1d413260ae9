#include "ui/logging.h"

int log_list_sort_option = 0;

// Not yet available: window logging comes with the user interface features.
void log_settings_read(window_rec*) {}
void log_session_close(window_rec*) {}
void log_window_set(HWND, int) {}

void log_files_close_all() {}

void log_files_reopen_all() {}

// Not yet available: dated log names come with logging.
void log_date_check() {}

// Not yet available: writing log lines comes with logging.
void log_write_line(window_rec*, const char*) {}
int log_timestamps;
