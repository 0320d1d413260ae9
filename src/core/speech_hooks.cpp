// The speech of IRC events as the floors below the agent call it: each call goes through the
// hook the agent is given at start-up.
#include "core/speech_hooks.h"

// As a global it starts zeroed, so every hook is null until the agent fills the record at
// start-up.
agent_speech_hooks_rec agent_speech_hooks;

// Each wrapper calls its hook when one is set and otherwise returns 0, so before the agent is
// installed every switch reads as off and every speak call reports that nothing was spoken.
int agent_event_field(int group, int field) {
  return agent_speech_hooks.event_field ? agent_speech_hooks.event_field(group, field) : 0;
}

int agent_event_enabled(int group) {
  return agent_speech_hooks.event_enabled ? agent_speech_hooks.event_enabled(group) : 0;
}

int agent_window_speaks(HWND window, int kind) {
  return agent_speech_hooks.window_speaks ? agent_speech_hooks.window_speaks(window, kind) : 0;
}

int agent_speak_event(int code, const char* a, const char* b, const char* c) {
  return agent_speech_hooks.speak_event ? agent_speech_hooks.speak_event(code, a, b, c) : 0;
}

// The field, switch and window tests belong to the hook; this wrapper only forwards the eight
// arguments in the same order.
int agent_speak_window_event(int group, int field, HWND window, int kind, int code,
                             const char* a, const char* b, const char* c) {
  return agent_speech_hooks.speak_window_event
             ? agent_speech_hooks.speak_window_event(group, field, window, kind, code, a, b, c)
             : 0;
}

int agent_speak_group_event(int group, int field, int code, const char* a, const char* b,
                            const char* c) {
  return agent_speech_hooks.speak_group_event
             ? agent_speech_hooks.speak_group_event(group, field, code, a, b, c)
             : 0;
}

int agent_speak_mode(HWND window, const char* nick, const char* target, int user_mode,
                     const char* modes, const char* const* params, int count) {
  return agent_speech_hooks.speak_mode
             ? agent_speech_hooks.speak_mode(window, nick, target, user_mode, modes, params, count)
             : 0;
}
