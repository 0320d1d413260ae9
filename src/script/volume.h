// Volume control of the sound devices: the master, wave and MIDI lines of the first mixer.
#pragma once

// Mixer lines by index, and the two controls of a line.
enum { VOLUME_MASTER = 0, VOLUME_WAVE = 1, VOLUME_MIDI = 2, VOLUME_LINES = 3 };
enum { VOLUME_LEVEL = 0, VOLUME_MUTE = 1 };

// Opens mixer device 0, finds the line and its control, and reads (set 0) the value of its
// first channel into *value or writes (set 1) *value to every channel; closes the mixer.
// 1 done, 0 when there is no mixer, no such line or no such control.
int volume_mixer(int line, int control, int set, unsigned long* value);
int volume_get(int line, unsigned long* volume);
int volume_set(int line, unsigned long volume);
int volume_mute_get(int line, int* muted);
int volume_mute_set(int line, int muted);

// /vol (handler convention: commands/command_common.h).
int cmd_vol(char** argv);

#include "script/identifier.h"
// $vol() (convention: script/identifier.h).
int id_vol(ID_HANDLER_ARGS);
