#include "remote/editor.h"

HWND editor_dialog;
void editor_open(int) {}
int editor_variables_page_open() { return 0; }
