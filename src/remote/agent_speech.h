// The sentences the agent speaks for IRC events and the cleaning of other users' text.
#pragma once
#include <windows.h>

#include <cstddef>

// The bodies of the functions of core/speech_hooks.h, set as its hooks at start-up:
// agent_event_field, agent_event_enabled, agent_window_speaks, agent_speak_event,
// agent_speak_window_event, agent_speak_group_event and agent_speak_mode.
int agent_field_on(int group, int field);
int agent_group_on(int group);
int agent_window_on(HWND window, int kind);
int agent_say_event(int code, const char* a, const char* b, const char* c);
int agent_say_window_event(int group, int field, HWND window, int kind, int code,
                           const char* a, const char* b, const char* c);
int agent_say_group_event(int group, int field, int code, const char* a, const char* b,
                          const char* c);
int agent_say_mode(HWND window, const char* nick, const char* target, int user_mode,
                   const char* modes, const char* const* params, int count);

// The text lower-cased into the next of three rotating buffers when the setting of its kind
// is on (0 nicknames, 1 channel names, 2 messages), else the text itself.
const char* agent_lower(const char* text, int kind);
// Prepares other users' text for speech, in place (size bytes): the speech tags removed and
// every other backslash doubled, "|" made a blank, control codes removed, the lexicon
// applied and, as the setting says, lower-cased.
void agent_message_clean(char* text, size_t size);
// The sentence of an event (code and texts as agent_speak_event takes them); with_channel 0
// takes the form without the channel for channel messages and notices. 0 for a code without
// a sentence.
int agent_event_sentence(int code, const char* a, const char* b, const char* c,
                         int with_channel, char* out, size_t size);
// The sentence of a mode change: on a channel "nick on channel " and the changes of nicks
// and masks grouped by kind ("ops for nick", "bans 2 addresses"), or "nick changes modes on
// channel" when no change has a nick or mask; of the own user modes "nick sets user mode
// modes". params are the mode word's parameters in order.
void agent_mode_sentence(const char* nick, const char* target, int user_mode, const char* modes,
                         const char* const* params, int count, char* out, size_t size);
