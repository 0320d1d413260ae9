#include "irc/ignore.h"

line_list* ignore_list;

void ignore_remove_temporary() {}
void ignore_list_save() {}
