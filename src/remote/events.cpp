#include "remote/events.h"

#include <cstdio>

#include "core/settings.h"

#include "script/identifier.h"

HWND event_window;

// Not yet available: no script lines are loaded, so nothing halts the default action.
int event_trigger(irc_message*, const char*, int, int) { return 1; }

void event_frame_halt(event_frame_rec*) {}

// Not yet available: outside an event every name is unknown; inside one the event's values
// cannot be read yet.
int id_event_context(const char* name, char*, event_frame_rec* frame) {
  if (!frame) return 2;
  identifier_error(IDERR_NOT_AVAILABLE, name);
  return -1;
}

int remote_enabled() { return option_get(OPT_REMOTE_ENABLED) != 0; }

int remote_raw_enabled = 1;
int remote_raw_active() { return remote_enabled() && remote_raw_enabled; }

int user_default_level = 1;

// Not yet available: no users file is loaded, so every user has the default level.
int user_level_of(const char*, const char*, char* levels_out, char*, event_frame_rec*) {
  if (levels_out) snprintf(levels_out, 16, "%d", user_default_level);
  return user_default_level;
}
const char* user_line_match(const char*, const char*, const char*, const char*, int,
                            event_frame_rec*) {
  return nullptr;
}
