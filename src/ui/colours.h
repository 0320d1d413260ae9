// Colours and palette: the 16-colour palette, the named colour items with their palette
// indices, the cached indices and brushes that painting reads, the system colours of the
// three-dimensional drawing, and their storage in [colours] and [rgb].
#pragma once
#include <windows.h>

#include "core/palette.h"  // the palette, colour_rgb and the cached indices

// ---- palette
// Bits per pixel of the screen, read by palette_init.
extern int colour_screen_depth;
// The copy of slots 0-15 that the Colors dialog edits.
extern COLORREF colour_palette_work[PALETTE_COLOURS];

// Screen depth, the default slots 0-15, slots 16-19 from slot 0, the palette size 16.
void palette_init();
// The default colour of a slot (0-15); mapped with GetNearestColor when dc is not NULL.
COLORREF palette_default_rgb(HDC dc, int index);
// Reads [rgb] n0..n15: a non-empty value replaces the slot (mapped with GetNearestColor on
// dc, or on the screen when dc is NULL); a value that is not a number reads as 0 (black).
void palette_load(HDC dc);
// Deletes [rgb], then writes the slots that differ from their default as "%lu".
void palette_save();

// ---- colour items
constexpr int COLOUR_ITEM_SLOTS = 30;
constexpr int COLOUR_ITEM_NAME_SIZE = 20;
struct colour_item {
  char name[COLOUR_ITEM_NAME_SIZE];   // "" ends the table
  int index;                          // palette index
  int saved_index;                    // the index when the Colors dialog opened
};
extern colour_item colour_item_table[COLOUR_ITEM_SLOTS];

// Table slots of the items, in table (and storage) order.
enum colour_item_slot {
  COLOUR_ITEM_BACKGROUND = 0,
  COLOUR_ITEM_ACTION = 1,
  COLOUR_ITEM_CTCP = 2,
  COLOUR_ITEM_HIGHLIGHT = 3,
  COLOUR_ITEM_INFO = 4,
  COLOUR_ITEM_INFO2 = 5,
  COLOUR_ITEM_INVITE = 6,
  COLOUR_ITEM_JOIN = 7,
  COLOUR_ITEM_KICK = 8,
  COLOUR_ITEM_MODE = 9,
  COLOUR_ITEM_NICK = 10,
  COLOUR_ITEM_NORMAL = 11,
  COLOUR_ITEM_NOTICE = 12,
  COLOUR_ITEM_NOTIFY = 13,
  COLOUR_ITEM_OTHER = 14,
  COLOUR_ITEM_OWN = 15,
  COLOUR_ITEM_PART = 16,
  COLOUR_ITEM_QUIT = 17,
  COLOUR_ITEM_TOPIC = 18,
  COLOUR_ITEM_WALLOPS = 19,
  COLOUR_ITEM_WHOIS = 20,
  COLOUR_ITEM_EDITBOX = 21,
  COLOUR_ITEM_EDITBOX_TEXT = 22,
  COLOUR_ITEM_LISTBOX = 23,
  COLOUR_ITEM_LISTBOX_TEXT = 24,
  COLOUR_ITEM_GRAYED = 25,
  COLOUR_ITEM_COUNT = 26,
};

// Fills the table with the 26 items and their default indices, empties slots 26-29;
// returns 26.
int colour_items_defaults();
// The palette index of the item named `name` (case-insensitive), or -1 when no item has
// that name.
int colour_item_index(const char* name);
// The slot of the item named `name`, or -1.
int colour_item_position(const char* name);
// Re-reads the cached indices below from the table.
void colour_globals_refresh();

// ---- brushes, remade whenever colours change
extern HBRUSH colour_brush_editbox;   // palette colour of "Editbox" (outside 0-15: slot 0)
extern HBRUSH colour_brush_listbox;   // palette colour of "Listbox"
extern HBRUSH colour_brush_face;      // the system button face
void colour_brushes_create();
// Deletes the shared brushes (shut-down).
void colour_brushes_free();

// ---- system colours for three-dimensional drawing
extern COLORREF colour_rgb_button_text;   // COLOR_BTNTEXT (18)
extern COLORREF colour_rgb_bar;           // COLOR_BTNFACE (15)
extern COLORREF colour_rgb_shadow;        // COLOR_BTNSHADOW (16)
extern COLORREF colour_rgb_bar_line;      // COLOR_BTNHIGHLIGHT (20)
extern COLORREF colour_rgb_frame;         // COLOR_WINDOWFRAME (6)
extern COLORREF colour_rgb_border;        // COLOR_ACTIVEBORDER (10)
extern COLORREF colour_rgb_light;         // COLOR_3DLIGHT (22)
extern COLORREF colour_rgb_dark;          // COLOR_3DDKSHADOW (21)
// Re-reads the eight system colours (start-up and WM_SYSCOLORCHANGE).
void colours_sync_system();

// ---- legibility of text on a fill
// The contrast of two colours: the ratio of their relative luminances, each plus 0.05, the
// lighter over the darker (1 for equal colours, 21 for black on white).
double colour_contrast(COLORREF first, COLORREF second);
// Text drawn on a fill keeps its colour while the contrast reaches COLOUR_CONTRAST_KEEP;
// below that it is moved toward black or white (whichever stands out more on the fill) just
// until it reaches COLOUR_CONTRAST_MADE, so a chosen colour keeps its hue where it can.
constexpr double COLOUR_CONTRAST_KEEP = 3.0;
constexpr double COLOUR_CONTRAST_MADE = 4.5;
// The colour to draw text of the wanted colour in on the fill.
COLORREF colour_legible(COLORREF text, COLORREF fill);

// ---- settings
// The settings loader's colour step (after palette_init): the palette is read from [rgb],
// then the item indices from [colours] "n0" (the older 24-value layout without
// "Whois text" is moved into place), then the cached indices and the brushes.
void colours_load();
// Writes [colours] "n0": the item indices in table order, "%d" joined by ",".
void colours_save();

// After a change of colours: the cached indices and brushes are remade and every window is
// painted again with its editbox and nick list.
void colours_changed();
// The palette index nearest to a colour.
int colour_nearest_index(COLORREF colour);

// Frame command 115: the Colors dialog.
void colours_dialog_open();
// The hook of the system colour chooser that the Colors dialog opens; exported under this
// name (colours.cpp adds it to the export table).
extern "C" UINT_PTR CALLBACK ColorHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Draws one item of an owner-drawn colour list: item 0 a hatched swatch (no colour), item k
// a swatch of palette colour k-1; the focused item gets the focus rectangle.
void colour_swatch_draw(const DRAWITEMSTRUCT* item);
// Fills an owner-drawn colour list with the 17 items "color 0" to "color 16".
void colour_swatch_fill(HWND dialog, int control);
// The item height and drawing of a dialog's owner-drawn colour list `control`: TRUE when the
// message (WM_MEASUREITEM or WM_DRAWITEM) was for it.
BOOL colour_swatch_message(UINT message, WPARAM wparam, LPARAM lparam, int control);
// One numbered palette square: filled with the colour, framed with the brush, the number in
// black or white, whichever stands out.
void colour_square_draw(HDC dc, const RECT* rect, int number, COLORREF colour, HBRUSH frame);
