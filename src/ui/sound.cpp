#include "ui/sound.h"

char sound_finished_file[MAX_PATH];
const char* sound_playing_name(int) { return ""; }
void sound_playing_remove(int) {}
void sound_mci_notify(int) {}
void sound_playing_free_all() {}
