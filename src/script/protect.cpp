#include "script/protect.h"

line_list* protect_list;

void protect_list_save() {}
