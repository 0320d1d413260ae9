#include "remote/editor.h"

HWND editor_dialog;
void editor_open(int) {}
