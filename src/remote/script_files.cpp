#include "remote/script_files.h"

script_file_rec* remote_files = nullptr;
event_index_node* event_index_table[EVENT_CODE_COUNT];
int script_line_group_enabled(const line_list*) { return 1; }

void script_files_load_all() {}
void script_files_save_list(int) {}
void script_files_free_all() {}
void event_index_clear(int) {}
void script_init_events_run(int) {}
