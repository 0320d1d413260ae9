// The script event engine as the floors below it reach it: the switches and the event
// window live here, and what needs the engine goes through the hooks it is given at
// start-up.
#include "core/script_events.h"

#include "core/settings.h"

// Starts with every hook null, so each wrapper below uses its fallback until start-up fills the
// hooks.
script_event_hooks_rec script_event_hooks;

HWND event_window;
// The raw and ctcp switches start on, and the default user level starts at 1.
int remote_raw_enabled = 1;
int remote_ctcps_enabled = 1;
int user_default_level = 1;

// The events switch is read from the settings on each call rather than kept here.
int remote_enabled() { return option_get(OPT_REMOTE_ENABLED) != 0; }
int remote_raw_active() { return remote_raw_enabled; }
int remote_ctcps_active() { return remote_ctcps_enabled; }

// With no trigger hook the result is 1, so the default action goes on.
int event_trigger(irc_message* context, const char* name, int code, int pass) {
  return script_event_hooks.trigger ? script_event_hooks.trigger(context, name, code, pass) : 1;
}

// When disabled, returns 1 without raising anything. Otherwise the "^" pass (pass 1) runs, and its
// result decides whether the display goes on.
int event_before(irc_message* context, const char* name, int code, int enabled,
                 event_raise_fn raise) {
  if (!enabled) return 1;
  return raise(context, name, code, 1);
}

// Runs the non-"^" pass (pass 0); its result is not used because the display has already happened.
void event_after(irc_message* context, const char* name, int code, int enabled,
                 event_raise_fn raise) {
  if (enabled) raise(context, name, code, 0);
}

void event_frame_halt(event_frame_rec* frame) {
  if (script_event_hooks.frame_halt) script_event_hooks.frame_halt(frame);
}

// Without the hook the result is 2, the same as having no event frame.
int id_event_context(const char* name, char* out, event_frame_rec* frame) {
  return script_event_hooks.event_context ? script_event_hooks.event_context(name, out, frame)
                                          : 2;
}

// Without the hook, any output buffers given are emptied and every user gets user_default_level.
int user_level_of(const char* address, const char* userhost, char* levels_out, char* mask_out,
                  event_frame_rec* frame) {
  if (script_event_hooks.user_level_of)
    return script_event_hooks.user_level_of(address, userhost, levels_out, mask_out, frame);
  if (levels_out) levels_out[0] = 0;
  if (mask_out) mask_out[0] = 0;
  return user_default_level;
}

// Without the hook no line matches, so the result is null.
const char* user_line_match(const char* line, const char* address, const char* userhost,
                            const char* named_level, int strict, event_frame_rec* frame) {
  return script_event_hooks.user_line_match
             ? script_event_hooks.user_line_match(line, address, userhost, named_level, strict,
                                                  frame)
             : nullptr;
}
