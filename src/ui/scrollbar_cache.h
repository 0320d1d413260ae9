// Pictures of the text windows' scroll bars, kept for the next paint of a bar that looks the
// same. The system's scroll bar control takes about as long to paint as a whole new window
// takes to make, whatever its size or state, and most text windows' bars look alike (same
// size, same range and position), so a burst of new windows, or the arrangement of many,
// would paint the same picture again and again.
#pragma once
#include <windows.h>

// Makes the scroll bar control paint through the cache; it keeps doing so until destroyed.
void scrollbar_cache_attach(HWND scrollbar);

// What a scroll bar's picture depends on: its size, range, page, position, style, enabled
// state, the state of its arrows and thumb, and the system colours it is drawn in.
struct scrollbar_look {
  int width, height;
  int min, max, page, pos;
  LONG style;
  int enabled;
  DWORD states[6];
  COLORREF colours[8];
};

// The look of the scroll bar as it stands; 0 when the bar is in a state the cache leaves to
// the control (pressed, tracked, under the mouse, focused) or cannot be read.
int scrollbar_look_of(HWND scrollbar, scrollbar_look* out);

// The pictures kept (for the tests): how many, and how many paints each way since the start.
struct scrollbar_cache_stats {
  int pictures;
  long long drawn;   // painted by the control (and kept)
  long long copied;  // copied from a kept picture
  long long passed;  // left to the control, not kept
};
scrollbar_cache_stats scrollbar_cache_stats_get();
