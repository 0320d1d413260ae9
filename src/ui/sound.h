// Sound playback on the MCI devices "varnwav", "varnmid" and "varnmp3".
#pragma once
#include <windows.h>

// Kinds: 1 wave, 2 MIDI, 3 MP3.
// The file that finished playing last (for the events that report it).
extern char sound_finished_file[MAX_PATH];
// The path that plays on a device, or "".
const char* sound_playing_name(int kind);
// Removes the playing entry of a device.
void sound_playing_remove(int kind);
// A device finished: the next queued file of that kind starts.
void sound_mci_notify(int kind);
// Frees the sounds-playing list (shut-down).
void sound_playing_free_all();

// Plays a wave, MIDI or MP3 file; 1 when it plays.
int play_sound_file(const char* path, int flags);

// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_splay(HWND window, char** argv, char* a, char* b, int show);

// The full path of a requested sound: a name with a folder as it is, a bare name in the
// folder of its kind (1 wave, 2 MIDI, 3 MP3; 0 by its extension). NULL while sounds cannot
// be looked for.
const char* find_sound_file(const char* name, int kind);
// A '!nick file' get request in a channel or private message.
void sound_request_get(const char* text, const char* nick, const char* channel);
