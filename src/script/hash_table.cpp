#include "script/hash_table.h"

// Not yet available: the hash tables come with the script interpreter.
void hash_table_init(hash_header*, int) {}
void hash_table_clear(hash_header*, int) {}

void hash_tables_free_all() {}
