// Popup files: the lines of the right-click menus of the Status window, channel windows,
// query and chat windows and the nick list, and of the menu bar's "Commands" menu. Each kind
// has one file at a time; the menus are built from the lines when they are shown.
#pragma once

struct script_file_rec;
struct line_list;

// Kinds and their section headers: 0 "[mpopup]" Status, 1 "[cpopup]" channel, 2 "[qpopup]"
// query and chat, 3 "[lpopup]" nick list, 4 "[bpopup]" menu bar, 5 "[upopup]" no window.
constexpr int POPUP_FILE_KINDS = 6;
// The kind whose section a custom window's own popup file is read from.
constexpr int POPUP_FILE_WINDOW = 5;
// The section header of a kind ("" for another number).
const char* popup_file_section(int kind);

// The loaded popup files (linked by their next field), in load order.
extern script_file_rec* popup_files;

// Loads a popup file for a kind, replacing the file of that kind (its editor position is
// kept). NULL for an empty path or when the record cannot be allocated.
script_file_rec* popup_file_load(const char* path, int kind);
// Unlinks and frees the file of a kind.
void popup_file_unload(int kind);
// The loaded file of a kind, or NULL; its lines, or NULL.
script_file_rec* popup_file_of_kind(int kind);
line_list* popup_file_lines(int kind);
// The file the script editor shows (the first is marked when none is).
script_file_rec* popups_current();
void popup_files_free_all();
// Re-reads from disk every popup file whose edited flag is set.
void popup_files_reload_edited();
// Start-up: reads [pfiles] and loads the popup file of every kind.
void popup_files_load_all();
// Rewrites [pfiles]; a nonzero mode first writes the files whose lines changed.
void popup_files_save_list(int mode);
// Writes the file of a kind (under `path` when given, which becomes its path) and [pfiles].
// 1 written.
int popup_file_save(const char* path, int kind);
