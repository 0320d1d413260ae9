#include "dcc/file_dialog.h"

char file_dialog_path[FILE_DIALOG_PATH_SIZE];

// Not yet available: the file dialogs come with their own feature.
int file_dialog_open(HWND, int, const char*, int, const char*) { return 0; }
