#include "ui/sound.h"

char sound_finished_file[MAX_PATH];
const char* sound_playing_name(int) { return ""; }
void sound_playing_remove(int) {}
void sound_mci_notify(int) {}
void sound_playing_free_all() {}

// Not yet available: sound playback comes with its own feature.
int play_sound_file(const char*, int) { return 0; }

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_splay(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}

// Not yet available: the sound folders are not searched yet.
const char* find_sound_file(const char*, int) { return nullptr; }
void sound_request_get(const char*, const char*, const char*) {}
