// Event sounds: a sound file for each of eight program events, kept in [waves].
#pragma once
#include "core/line_list.h"

// The sound ids and their [waves] keys.
enum {
  EVENT_SOUND_ID_QUERY = 0,       // "query": a query window opens for an incoming message
  EVENT_SOUND_ID_NOTICE = 1,      // "notice"
  EVENT_SOUND_ID_INVITE = 2,      // "invite"
  EVENT_SOUND_ID_DISCONNECT = 3,  // "disconnect": the server connection is lost
  EVENT_SOUND_ID_SEND = 4,        // "send": a DCC offer arrives
  EVENT_SOUND_ID_HIGHLIGHT = 5,   // "highlight"
  EVENT_SOUND_ID_FLASH = 6,       // "flash": a window starts flashing for a message
  EVENT_SOUND_ID_DCCFAIL = 7,     // "dccfail"
  EVENT_SOUND_ID_COUNT = 8,
};

// The sound of an event that gives the beep series of the sound options ("Event Beep" on the
// Sounds page) instead of a file.
constexpr const char* EVENT_SOUND_BEEP = "beep";

// The sounds: nodes whose text is the full path (or EVENT_SOUND_BEEP) and whose tag is the
// sound id.
extern line_list* event_sounds;

// Reads the event sounds of [waves] at start-up.
void event_sounds_load();
// Rewrites [waves] with the sounds set (paths inside the program folder written without it).
void event_sounds_save();
// Sets the sound of an id; an empty path removes it.
void event_sound_set(int id, const char* path);

// The sound file set for an event id, also copied into out (MAX_PATH bytes) when given; ""
// when none is set.
const char* event_sound_for(int id, char* out);

// The alarm of an event (3: the connection was lost, ...): its sound when one is set, else the
// beep series of the sound options; nothing while event sounds are off ("Enable sounds").
void event_alarm(int id);
