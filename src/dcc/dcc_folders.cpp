#include "dcc/dcc_folders.h"

void dcc_folder_rules_load() {}

void dcc_folder_rules_default() {}
