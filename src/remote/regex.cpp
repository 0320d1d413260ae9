#include "remote/regex.h"

void regex_free_all(int) {}

ID_HANDLER_STUB(id_regex)
ID_HANDLER_STUB(id_regml)
ID_HANDLER_STUB(id_regsub)
