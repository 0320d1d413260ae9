// Colours and palette.
#pragma once

// Reads the colour item indices at start-up.
void colours_load();

// Palette index of the "Info text" colour item (cached).
extern int colour_info;

// Re-reads the colours that follow the system colours.
void colours_sync_system();
// Remakes the cached brushes.
void colour_brushes_create();
// Deletes the shared brushes (shut-down).
void colour_brushes_free();
// Frame command 115: the Colors dialog.
void colours_dialog_open();
void colours_save();
