// Highlight.
#pragma once

// Reads [highlight] at start-up.
void highlight_load();

// Frees the highlight list.
void highlight_clear();

#include <windows.h>
#include "core/line_list.h"

// One highlight entry (the matcher's result).
struct highlight_entry {
  line_list* words;          // the match words; each node's tag is the word kind
  int colour;                // 0 none; k (1-16) the palette colour k-1
  int flash;                 // 1: start the message-waiting flash of the window
  int match_on;              // 0 message only, 1 nickname and message, 2 nickname only
  int sound_kind;            // 0 none, 1 beep, 2 sound file
  int flash_sound_times;
  char sound[260];
  char flash_message[91];
  highlight_entry* next;
};
// "Enable highlighting".
extern int highlight_enabled;
// The first entry that matches the line (whole: the whole line whatever the entry's match
// on), or NULL.
highlight_entry* highlight_match(HWND window, const char* text, int whole);

// The sender's nick of the message line being printed (set with line_from_message), or NULL.
extern const char* highlight_nick;
