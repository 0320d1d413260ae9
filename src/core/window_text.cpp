#include "core/window_text.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one or two digits at `text` into a colour; returns the digits used.
int read_colour(const char* text, int* colour, int default_colour) {
  int used = 0;
  int number = 0;
  while (used < 2 && is_digit(text[used])) {
    number = number * 10 + (text[used] - '0');
    used++;
  }
  if (used > 0 && colour) *colour = number == COLOUR_DEFAULT ? default_colour : number % COLOUR_PALETTE_SIZE;
  return used;
}

}  // namespace

int text_measure_codes(const char* code, int* foreground, int* background,
                       int default_foreground, int default_background) {
  if (!code) return 0;
  const char* p = code + 1;
  if (!is_digit(*p)) {
    if (foreground) *foreground = default_foreground;
    if (background) *background = default_background;
    return 0;
  }
  int length = read_colour(p, foreground, default_foreground);
  if (p[length] == ',' && is_digit(p[length + 1]))
    length += 1 + read_colour(p + length + 1, background, default_background);
  return length;
}

// Not yet available: printing into windows comes with the text buffer.
void window_print(HWND, const char*, int) {}
void window_clear(HWND, int, int) {}
void window_buffer_save(HWND) {}
