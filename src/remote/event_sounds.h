// Event sounds.
#pragma once

// Reads the event sounds of [waves] at start-up.
void event_sounds_load();

// The sound file set for an event id (6: a window starts flashing), also copied into out
// (MAX_PATH bytes) when given; "" when none is set.
const char* event_sound_for(int id, char* out);

// The alarm of an event (3: the connection was lost, ...): its sound when one is set, else the
// beep series of the sound options.
void event_alarm(int id);
