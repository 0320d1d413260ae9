#include "dcc/dcc_options.h"

void dcc_nicks_load() {}

// Not yet available: the pages keep nothing until they are built.
void dcc_folders_page_load(HWND) {}
int dcc_folders_page_command(HWND, int, int) { return 0; }
void dcc_folders_page_save(HWND) {}
void dcc_ignore_page_load(HWND) {}
int dcc_ignore_page_command(HWND, int, int) { return 0; }
void dcc_ignore_page_save(HWND) {}
