#include "script/alias.h"

void alias_files_load_all() {}

void alias_index_clear(int) {}
void alias_files_save_list(int) {}
void alias_files_free_all() {}
