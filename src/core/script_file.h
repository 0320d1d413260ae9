// The record of a loaded script file, shared by the alias, popup and remote file lists, and
// the heads of those lists (each filled by the module that loads its files).
#pragma once
#include <windows.h>

#include <cstdint>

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
  int unload_state;         // 0, 1 while UNLOAD is pending, 2 after its UNLOAD lines ran
  int fired;                // event engine: a line of this file was tried for the event
  int hotlink_veto;         // event engine: 2 when a "^" HOTLINK line halted for the word
  int editor_top_line;
  int editor_selection;
  FILETIME modified;        // when the file was last written, as loaded or saved
  line_list* lines;
  script_file_rec* next;    // next file of the same list
};
// The alias files, the popup files (one per kind) and the remote files (users, variables
// and script files), each in load order.
extern script_file_rec* alias_files;
extern script_file_rec* popup_files;
extern script_file_rec* remote_files;
