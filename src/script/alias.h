// Aliases and alias files.
#pragma once

// Start-up: reads [afiles] and loads every alias file.
void alias_files_load_all();

// Empties the alias index; free 1 at shut-down.
void alias_index_clear(int free);
// Rewrites [afiles].
void alias_files_save_list(int flag);
void alias_files_free_all();
