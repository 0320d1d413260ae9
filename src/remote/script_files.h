// Script files and the event index.
#pragma once

// Start-up: loads the remote script files and runs their START events.
void script_files_load_all();
// Rewrites [rfiles]; a nonzero mode also writes the unsaved files.
void script_files_save_list(int mode);
void script_files_free_all();
// Empties the event index; free 1 at shut-down.
void event_index_clear(int free);
// Runs LOAD (35) or START (62) for the files whose init is pending.
void script_init_events_run(int code);
