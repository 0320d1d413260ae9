#include "ui/colours.h"

void colours_load() {}

int colour_info;

void colours_sync_system() {}
void colour_brushes_create() {}
void colour_brushes_free() {}
void colours_dialog_open() {}
void colours_save() {}
