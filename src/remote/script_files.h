// Script files and the event index.
#pragma once
#include <windows.h>
#include <cstdint>
#include "core/line_list.h"
#include "core/script_file.h"

enum { SCRIPT_FILE_USERS = 0, SCRIPT_FILE_VARIABLES = 1, SCRIPT_FILE_SCRIPT = 2 };

// Lines of a remote script file (line_list nodes). The executor reads tag (the kind), w9
// (the brace depth before the line) and w10 (the file); the classifier also sets:
//   w2   caret flag: the level part of an "on" or "ctcp" line holds "^"
//   w3   group off: 1 for a line inside a group that is off (0, the default of a node,
//        is enabled)
//   w4   raw lines: the numeric after "raw " (0 when not a number); on and ctcp lines: the
//        upper-cased first letter of the event name (0 when not a letter)
//   w11  the next line of the file with a non-zero kind
//   w12  group headers: the next group header of the file
// Lines of a variables file carry the lower-cased letter after "%" in tag.
enum {
  SCRIPT_KIND_BODY = 0, SCRIPT_KIND_RAW = 1, SCRIPT_KIND_ON = 2, SCRIPT_KIND_CTCP = 3,
  SCRIPT_KIND_OTHER = 4, SCRIPT_KIND_GROUP_END = 5, SCRIPT_KIND_GROUP_ON = 6,
  SCRIPT_KIND_GROUP_OFF = 7, SCRIPT_KIND_ALIAS = 9, SCRIPT_KIND_MENU = 10,
  SCRIPT_KIND_DIALOG = 12,
};
inline int script_line_caret(const line_list* line) { return (int)line->w2; }
inline int script_line_numeric(const line_list* line) { return (int)line->w4; }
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

// Grows whenever a remote file is loaded or unloaded or the event index is rebuilt: a walk
// over the index that sees it change starts again from the head of its list.
extern unsigned script_lists_generation;

// Loads one remote file of a kind (SCRIPT_FILE_*): replaces a loaded copy, links it in
// (position N >= 1: after the N-th file; else at the end or in the replaced file's place),
// rebuilds the indexes. The record, or NULL.
script_file_rec* script_file_load(const char* path, int kind, int position);
// Unlinks and frees a remote file and rebuilds the indexes of its kind.
int script_file_unload(script_file_rec* file);
// The remote file whose path equals `name` ignoring case, else whose file name does; kind -1
// accepts any kind.
script_file_rec* script_file_find(const char* name, int kind);
script_file_rec* script_file_first_of_kind(int kind);
// 1 when the pointer is a file of the remote list.
int script_file_is_remote(const script_file_rec* file);
// The remote file marked editor current; the first file (then marked) when none is.
script_file_rec* script_current();
// Writes a remote file (to new_path first when given), clears its unsaved and edited flags
// and rewrites [rfiles]. 1 written.
int script_file_save(const char* new_path, script_file_rec* file);

// Start-up: loads the remote files of [rfiles] and runs their START events.
void script_files_load_all();
// Rewrites [rfiles]; a nonzero mode also writes the unsaved files; mode 2 leaves the
// settings file unsaved.
void script_files_save_list(int mode);
// Re-reads every remote file whose edited flag is set and rebuilds the indexes.
void script_files_reload_edited();
void script_files_free_all();

// Sets the per-line words of a script file's lines.
void script_lines_classify(script_file_rec* file);
// Sets the initial letters of a variables file's lines.
void script_variables_parse(script_file_rec* file);
// The kind of a group header text (the line from its "#"): 6 "#name on", 7 "#name off",
// 5 "#name end", 4 anything else; 0 for an "on" or "off" header while another group is open
// (current_group not empty). The name (cut at 90 characters) goes to name_out when given.
int script_group_header(const char* text, const char* current_group, char* name_out);

void event_index_build();
// Empties the event index; free 1 at shut-down.
void event_index_clear(int free);
// Copies the group-enabled flags of the lines into their index nodes.
void event_index_sync_groups();

// Runs LOAD (35) or START (62) for the files whose init is pending.
void script_init_events_run(int code);
// The script-warning option: 1 asks before the LOAD and START commands of loaded scripts
// run ([warn] "script"; on unless "off").
extern int script_warning;

// Groups of script lines: each "#name on" or "#name off" header of the script files.
// Switches the groups whose name matches the wildcard mask on (on 1) or off: their headers
// are rewritten and the indexes rebuilt. *matched gets the number of headers the mask
// matched; the result is the number that changed.
int script_groups_switch(const char* mask, int on, int* matched);
// Calls visit(file, header line, name, on) for each group header of the script files in
// order; a visit returning nonzero stops the walk.
template <typename F>
void script_groups_walk(F visit) {
  for (script_file_rec* f = remote_files; f; f = f->next) {
    if (f->kind != SCRIPT_FILE_SCRIPT) continue;
    for (line_list* l = f->lines; l; l = l->next) {
      if (l->tag != SCRIPT_KIND_GROUP_ON && l->tag != SCRIPT_KIND_GROUP_OFF) continue;
      char name[96];
      script_group_header(l->text, "", name);
      if (visit(f, l, name, l->tag == SCRIPT_KIND_GROUP_ON)) return;
    }
  }
}
