#include "remote/editor.h"
#include "core/util.h"

HWND editor_dialog;
void editor_open(int) { not_yet_available("Script editor"); }
int editor_variables_page_open() { return 0; }
