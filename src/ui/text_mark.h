// Text marking and copying in the text area of windows: the user drags with the left mouse
// button over the text, the marked span shows inverted, and on release it is copied to the
// clipboard, without its control codes unless Ctrl is held.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

#include "core/window_text.h"

struct window_rec;

// A place in a window's text buffer: the line (from the top of the buffer, 0-based) and the
// byte within that displayed line; -1 when unset.
struct text_mark_point {
  int line;
  int offset;
};

// The window whose text is being marked, or 0 (text_mark_window, core/window_text.h).
// mode 0 starts a marking at a client point of the window (and captures the mouse), mode 1
// moves its end there; the text area is repainted with the marking.
void text_mark_track(HWND window, POINT point, int mode);
// Copies the marked text to the clipboard; with Ctrl held the control codes stay.
void text_mark_copy();
// Ends any marking: clears its state, repaints the window's text area and releases the
// mouse.
void text_mark_end();
// Draws the marking of the window over its painted text area (dc's origin is the text
// area's top-left corner, area its size).
void text_mark_draw(HWND window, HDC dc, const RECT* area);

// ---- pieces, exposed for their tests
// The place under a client point of the window: the displayed line whose slot holds the
// point's height (the top line above the text, the bottom line below it) and the byte at
// the nearest character boundary. {-1, -1} when the window has no text.
text_mark_point text_mark_point_at(const window_rec* rec, POINT point);
// The text of the span between two places of the window's buffer (in either order): "\r\n"
// between displayed lines of different line ids, the pieces of one wrapped line joined
// directly. keep_codes: each part begins with the codes that re-create the formatting at its
// start and the text ends with the plain code when the formatting is still on; otherwise
// every code is removed. "" when the places are equal or unset.
std::string text_mark_span(const window_rec* rec, text_mark_point from, text_mark_point to,
                           int keep_codes);
