#include "script/protect.h"

line_list* protect_list;

void protect_list_save() {}

// Not yet available: the protect option and its matching come with the protect list.
int protect_applies(const char*, const char*) { return 0; }
