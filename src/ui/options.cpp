#include "ui/options.h"

int options_connect_page;
void options_dialog_open(int) {}
int options_dialog_is_open() { return 0; }
