#include "script/autoop.h"

line_list* autoop_list;

void autoop_list_save() {}

line_list* mode_delay_list;
