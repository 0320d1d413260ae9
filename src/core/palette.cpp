/*
 * Holds the colour palette table, its active size and the colour numbers of the named items, and
 * maps any colour number to a palette entry. Out-of-range numbers wrap around instead of being
 * refused.
 */
#include "core/palette.h"

COLORREF colour_palette[PALETTE_SLOTS] = {
    0x00FFFFFF, 0x00000000, 0x007F0000, 0x00009300, 0x000000FF, 0x0000007F, 0x009C009C,
    0x00007FFC, 0x0000FFFF, 0x0000FC00, 0x00939300, 0x00FFFF00, 0x00FC0000, 0x00FF00FF,
    0x007F7F7F, 0x00D2D2D2, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF,
};
int colour_palette_size = PALETTE_COLOURS;

COLORREF colour_rgb(int index) {
  // A size outside 1 to 20 falls back to 16, so the modulo never divides by zero and never reads
  // past the 20 slots. With size 16, index -1 gives -1 % 16 = -1, then 15, and index 17 gives 1.
  int size = colour_palette_size > 0 && colour_palette_size <= PALETTE_SLOTS ? colour_palette_size
                                                                             : PALETTE_COLOURS;
  index %= size;
  if (index < 0) index += size;
  return colour_palette[index];
}

int colour_background;
int colour_action;
int colour_misc_a;
int colour_misc_b;
int colour_notice;
int colour_info;
int colour_info2;
int colour_other;
int colour_own;
int colour_listbox_text;
int colour_grayed;
int colour_listbox;
int colour_whois;
int colour_nick;
int colour_editbox_text;
int colour_editbox;
