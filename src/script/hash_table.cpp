#include "script/hash_table.h"

// Not yet available: the hash tables come with the script interpreter.
void hash_table_init(hash_header*, int) {}
void hash_table_clear(hash_header*, int) {}

void hash_tables_free_all() {}

void hash_item_timers_tick() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_hmake(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hfree(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hadd(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hdel(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hload(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hsave(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }

ID_HANDLER_STUB(id_hfind)
ID_HANDLER_STUB(id_hget)
