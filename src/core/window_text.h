// The text buffer of a window: printing, wrapping, trimming and painting of text lines.
#pragma once
#include <windows.h>

// Number of colours of the palette that colour numbers are taken modulo.
constexpr int COLOUR_PALETTE_SIZE = 16;
// Colour number that stands for the default colour.
constexpr int COLOUR_DEFAULT = 99;

// Measures the colour code at `code` (which points at the colour character 3): up to two
// digits of foreground, then, when a comma and a digit follow, up to two digits of
// background. 99 gives the default colour, any other number is taken modulo the palette
// size. With no digit both colours become the defaults; without a background part the
// background is left as it is. Either out pointer may be NULL.
// Returns the number of characters of the code after the colour character (0 to 5).
int text_measure_codes(const char* code, int* foreground, int* background,
                       int default_foreground, int default_background);

// Prints one line of text with a colour into a window, by handle.
void window_print(HWND window, const char* text, int colour);
// Clears the window's buffer (all lines with all set) and repaints it when asked.
void window_clear(HWND window, int all, int repaint);
// Saves the window's buffer to a file chosen by the user.
void window_buffer_save(HWND window);
