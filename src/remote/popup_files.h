// Popup files.
#pragma once

// Start-up: reads [pfiles] and loads the popup file of every kind.
void popup_files_load_all();

// Rewrites [pfiles].
void popup_files_save_list(int mode);

struct script_file_rec;
// The loaded popup files (linked by their next field). Not yet available: none is loaded.
extern script_file_rec* popup_files;
