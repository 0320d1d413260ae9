// The MODE handler: nick prefixes, the internal ban list, key, limit and mode text of a
// channel, the user modes of the client, the mode events and the mode line.
#pragma once
#include <cstddef>
#include "core/line_list.h"

struct irc_message;
struct window_rec;

void irc_on_mode(irc_message* message);

// The mode changes of the MODE line being handled, for the event layer (OP, DEOP, VOICE,
// BAN ...): text the nick or mask, tag the mode letter for "+" and its negative for "-".
// NULL outside irc_on_mode.
extern line_list* mode_change_list;
// The event layer's entry (event_trigger); tests replace it to see the events raised.
extern int (*mode_event_trigger)(irc_message* context, const char* name, int code, int pass);

// Longest channel key kept.
constexpr int CHANNEL_KEY_MAX = 90;

// The letters of a channel's mode text (channel_text1 up to its first blank, without "+")
// into out (size bytes).
void channel_mode_letters(const window_rec* channel, char* out, size_t size);
// Rebuilds channel_text1 from the letters: "+" and the letters, then, in the order of their
// letters, " %d" with the limit when "l" is set and " %s" with the key when "k" is set and
// the key is known; "" when no letter is set.
void channel_mode_text_set(window_rec* channel, const char* letters);
// The same text into out (size bytes), leaving the key out when with_key is 0.
void channel_mode_text_build(const window_rec* channel, const char* letters, int with_key,
                             char* out, size_t size);
// Puts a letter into (add 1) or out of (add 0) a letter set of size bytes. 1 when it changed.
int mode_letter_set(char* letters, size_t size, int letter, int add);

// The user mode text "[+%s]" of the letters (a lone "[+]" for none), after applying the
// changes of a modes word such as "+iw-s" to the current text.
void user_modes_apply(char* user_modes, size_t size, const char* changes);
