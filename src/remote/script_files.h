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

// The event index: one list per event code (0 "menu" lines, 1 ctcp, 2 raw, 4 "dialog"
// tables, 5 to 74 the named events), each holding a node per indexed line, in file order and,
// within a file, in line order.
enum { EVENT_CODE_COUNT = 75 };
struct event_index_node {
  int enabled;                  // copy of the line's group-enabled flag
  script_file_rec* file;        // the line's file
  line_list* line;              // the indexed line of the file's lines
  event_index_node* next_file;  // the first later node of another file, or NULL
  event_index_node* next;
};
extern event_index_node* event_index_table[EVENT_CODE_COUNT];

// Start-up: loads the remote script files and runs their START events.
void script_files_load_all();
// Rewrites [rfiles]; a nonzero mode also writes the unsaved files.
void script_files_save_list(int mode);
void script_files_free_all();
// Empties the event index; free 1 at shut-down.
void event_index_clear(int free);
// Runs LOAD (35) or START (62) for the files whose init is pending.
void script_init_events_run(int code);
