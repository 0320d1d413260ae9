#include "dcc/dcc_options.h"

void dcc_nicks_load() {}
