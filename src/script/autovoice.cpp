#include "script/autovoice.h"

line_list* autovoice_list;

void autovoice_list_save() {}
