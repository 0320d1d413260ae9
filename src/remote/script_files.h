// Script files and the event index.
#pragma once
#include <windows.h>
#include "core/line_list.h"

// One loaded file: a remote file (users, variables or script), an alias file or a popup file.
struct script_file_rec {
  char path[MAX_PATH];      // full path, lower-cased when loaded
  char section[32];         // "[users]", "[variables]", "[script]", "[aliases]" ...
  int kind;                 // remote files: 0 users, 1 variables, 2 script
  int popup_kind;
  int init_state;           // 0 nothing to run, 1 LOAD/START pending, 2 done
  int unsaved;              // the lines changed: the next save writes the file
  int editor_current;       // the file of its list that the script editor shows
  int edited;
  int unload_state;
  int fired;
  int hotlink_veto;
  int editor_top_line;
  int editor_selection;
  line_list* lines;
  script_file_rec* next;    // next file of the same list
};
enum { SCRIPT_FILE_USERS = 0, SCRIPT_FILE_VARIABLES = 1, SCRIPT_FILE_SCRIPT = 2 };
// The remote files (users, variables and script files) in load order.
extern script_file_rec* remote_files;
// 1 when a remote script line sits outside any group or in a group that is on.
int script_line_group_enabled(const line_list* line);

// Start-up: loads the remote script files and runs their START events.
void script_files_load_all();
// Rewrites [rfiles]; a nonzero mode also writes the unsaved files.
void script_files_save_list(int mode);
void script_files_free_all();
// Empties the event index; free 1 at shut-down.
void event_index_clear(int free);
// Runs LOAD (35) or START (62) for the files whose init is pending.
void script_init_events_run(int code);
