/*
 * Keeps the client's colours: the palette of RGB values (defaults, overridden by the [rgb]
 * section), and a table of named items, each picking a palette index, loaded from the n0 list in
 * [colours]. It also keeps the colour_ globals copied from that table and the brushes and system
 * colours drawn with them. colours_load runs palette_load, the items, colour_globals_refresh and
 * then colour_brushes_create in that order, because the globals are read from the table and the
 * brushes from the globals and the palette. colours_changed repeats the last two steps and
 * repaints the windows. The file also draws the owner-drawn colour lists and squares and computes
 * contrast to keep text legible.
 */
#include "ui/colours.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/window.h"

// The colour chooser's hook is exported by its plain name: a linker directive, so that the
// 32-bit build's name goes without its stdcall decoration ("@16").
#if defined(__i386__)
__attribute__((section(".drectve"), used)) static const char colour_hook_export[] =
    " -export:ColorHook=ColorHook@16";
#else
__attribute__((section(".drectve"), used)) static const char colour_hook_export[] =
    " -export:ColorHook";
#endif

namespace {

// Default palette for a screen of 8 bits per pixel or more.
constexpr COLORREF PALETTE_DEFAULTS[PALETTE_COLOURS] = {
    0x00FFFFFF, 0x00000000, 0x007F0000, 0x00009300, 0x000000FF, 0x0000007F,
    0x009C009C, 0x00007FFC, 0x0000FFFF, 0x0000FC00, 0x00939300, 0x00FFFF00,
    0x00FC0000, 0x00FF00FF, 0x007F7F7F, 0x00D2D2D2,
};
// Slot 7 on a screen of fewer than 8 bits per pixel: 127, 127, 0.
constexpr COLORREF PALETTE_SLOT7_LOW_DEPTH = 0x00007F7F;

// A default item: its name as stored in the table and its palette index.
struct item_default {
  const char* name;
  int index;
};
constexpr item_default ITEM_DEFAULTS[COLOUR_ITEM_COUNT] = {
    {"Background", 0},    {"Action text", 6},   {"CTCP text", 4},    {"Highlight text", 5},
    {"Info text", 2},     {"Info2 text", 3},    {"Invite text", 3},  {"Join text", 3},
    {"Kick text", 3},     {"Mode text", 3},     {"Nick text", 3},    {"Normal text", 1},
    {"Notice text", 5},   {"Notify text", 7},   {"Other text", 6},   {"Own text", 1},
    {"Part text", 3},     {"Quit text", 2},     {"Topic text", 3},   {"Wallops text", 5},
    {"Whois text", 1},    {"Editbox", 0},       {"Editbox text", 1}, {"Listbox", 0},
    {"Listbox text", 1},  {"Grayed text", 15},
};

// Stored index values above this read as 0.
constexpr int ITEM_INDEX_MAX = 16;
// Number of values of the older [colours] layout, which had no "Whois text".
constexpr int OLD_LAYOUT_VALUES = 24;

// The fold is ASCII-only; any other byte, non-ASCII ones included, compares as it is.
int fold(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool same_name(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
  // The names are equal only when both end together, so a name never matches its own prefix.
  return *a == *b;
}

COLORREF nearest(HDC dc, COLORREF colour) {
  if (!dc) return colour;
  COLORREF mapped = GetNearestColor(dc, colour);
  // If the device returns CLR_INVALID, the colour is kept unchanged.
  return mapped == CLR_INVALID ? colour : mapped;
}

void brush_replace(HBRUSH* brush, COLORREF colour) {
  // The old brush is deleted before the new one replaces it, so repeated calls keep one brush per
  // slot.
  if (*brush) DeleteObject(*brush);
  *brush = CreateSolidBrush(colour);
}

}  // namespace

// ---------------------------------------------------------------- palette

int colour_screen_depth = 32;
COLORREF colour_palette_work[PALETTE_COLOURS];

COLORREF palette_default_rgb(HDC dc, int index) {
  // An out-of-range index reads as slot 0.
  if (index < 0 || index >= PALETTE_COLOURS) index = 0;
  COLORREF colour = PALETTE_DEFAULTS[index];
  if (index == 7 && colour_screen_depth < 8) colour = PALETTE_SLOT7_LOW_DEPTH;
  return nearest(dc, colour);
}

void palette_init() {
  HDC screen = GetDC(nullptr);
  // The depth is read before the defaults because palette_default_rgb uses it for slot 7; without
  // a screen DC it stays 32 and the colours go unmapped.
  if (screen) colour_screen_depth = GetDeviceCaps(screen, BITSPIXEL);
  for (int i = 0; i < PALETTE_COLOURS; i++) colour_palette[i] = palette_default_rgb(screen, i);
  // Slots past PALETTE_COLOURS repeat colour 0.
  for (int i = PALETTE_COLOURS; i < PALETTE_SLOTS; i++) colour_palette[i] = colour_palette[0];
  colour_palette_size = PALETTE_COLOURS;
  if (screen) ReleaseDC(nullptr, screen);
}

void palette_load(HDC dc) {
  // The screen is asked for only when a stored colour has to be mapped: reading settings
  // with no [rgb] section needs no display at all.
  HDC screen = nullptr;
  for (int i = 0; i < PALETTE_COLOURS; i++) {
    char key[8];
    snprintf(key, sizeof key, "n%d", i);
    char value[TEXT_MAX];
    GetPrivateProfileStringA("rgb", key, "", value, sizeof value, ini_path);
    if (!value[0]) continue;
    // The stored value is a decimal COLORREF, and text that is not a number gives 0; each value is
    // mapped to the nearest colour the device can show.
    COLORREF colour = static_cast<COLORREF>(strtoul(value, nullptr, 10));
    if (!dc && !screen) screen = GetDC(nullptr);
    colour_palette[i] = nearest(dc ? dc : screen, colour);
  }
  if (screen) ReleaseDC(nullptr, screen);
}

void palette_save() {
  ini_write("rgb", nullptr, nullptr, ini_path);
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < PALETTE_COLOURS; i++) {
    // Only colours that differ from the default for this screen are written, so an unchanged slot
    // keeps following its default when the display depth changes.
    if (colour_palette[i] == palette_default_rgb(screen, i)) continue;
    char key[8], value[16];
    snprintf(key, sizeof key, "n%d", i);
    snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(colour_palette[i]));
    ini_write("rgb", key, value, ini_path);
  }
  if (screen) ReleaseDC(nullptr, screen);
}

// ---------------------------------------------------------------- items

colour_item colour_item_table[COLOUR_ITEM_SLOTS];

int colour_items_defaults() {
  // Zeroing empties every name past the defaults; an empty name ends the table for the lookups,
  // for loading and for saving.
  memset(colour_item_table, 0, sizeof colour_item_table);
  for (int i = 0; i < COLOUR_ITEM_COUNT; i++) {
    str_copy(colour_item_table[i].name, ITEM_DEFAULTS[i].name, COLOUR_ITEM_NAME_SIZE);
    colour_item_table[i].index = ITEM_DEFAULTS[i].index;
    colour_item_table[i].saved_index = ITEM_DEFAULTS[i].index;
  }
  return COLOUR_ITEM_COUNT;
}

int colour_item_position(const char* name) {
  if (!name || !*name) return -1;
  int first = fold(static_cast<unsigned char>(*name));
  // The scan stops at the first empty name; the first letter is compared before the full name, and
  // the first of any duplicate names wins.
  for (int i = 0; i < COLOUR_ITEM_SLOTS && colour_item_table[i].name[0]; i++) {
    if (fold(static_cast<unsigned char>(colour_item_table[i].name[0])) != first) continue;
    if (same_name(colour_item_table[i].name, name)) return i;
  }
  return -1;
}

int colour_item_index(const char* name) {
  int slot = colour_item_position(name);
  // Gives -1 for a name that is not in the table.
  return slot < 0 ? -1 : colour_item_table[slot].index;
}


namespace {

// Until the items are loaded the cached indices hold the defaults.
struct cached_defaults {
  // Runs during static initialisation, so any index read before colours_load is a default.
  cached_defaults() {
    colour_items_defaults();
    colour_globals_refresh();
  }
} cached_defaults_at_start;

}  // namespace

void colour_globals_refresh() {
  const colour_item* t = colour_item_table;
  colour_background = t[COLOUR_ITEM_BACKGROUND].index;
  colour_action = t[COLOUR_ITEM_ACTION].index;
  colour_misc_a = t[COLOUR_ITEM_CTCP].index;
  colour_misc_b = t[COLOUR_ITEM_NORMAL].index;
  colour_notice = t[COLOUR_ITEM_NOTICE].index;
  colour_info = t[COLOUR_ITEM_INFO].index;
  colour_info2 = t[COLOUR_ITEM_INFO2].index;
  colour_other = t[COLOUR_ITEM_OTHER].index;
  colour_own = t[COLOUR_ITEM_OWN].index;
  colour_listbox_text = t[COLOUR_ITEM_LISTBOX_TEXT].index;
  colour_grayed = t[COLOUR_ITEM_GRAYED].index;
  colour_listbox = t[COLOUR_ITEM_LISTBOX].index;
  colour_whois = t[COLOUR_ITEM_WHOIS].index;
  colour_nick = t[COLOUR_ITEM_NICK].index;
  colour_editbox_text = t[COLOUR_ITEM_EDITBOX_TEXT].index;
  colour_editbox = t[COLOUR_ITEM_EDITBOX].index;
}

// ---------------------------------------------------------------- brushes and system colours

HBRUSH colour_brush_editbox;
HBRUSH colour_brush_listbox;
HBRUSH colour_brush_face;

void colour_brushes_create() {
  // An out-of-range edit box index falls back to palette slot 0.
  int editbox = colour_editbox >= 0 && colour_editbox < PALETTE_COLOURS ? colour_editbox : 0;
  brush_replace(&colour_brush_editbox, colour_palette[editbox]);
  brush_replace(&colour_brush_listbox, colour_rgb(colour_listbox));
  // colour_brush_face follows the current button face colour, so calling this again after a system
  // colour change refreshes it.
  brush_replace(&colour_brush_face, GetSysColor(COLOR_BTNFACE));
}

void colour_brushes_free() {
  HBRUSH* brushes[] = {&colour_brush_editbox, &colour_brush_listbox, &colour_brush_face};
  for (HBRUSH* brush : brushes) {
    if (*brush) DeleteObject(*brush);
    *brush = nullptr;
  }
}

COLORREF colour_rgb_button_text;
COLORREF colour_rgb_bar;
COLORREF colour_rgb_shadow;
COLORREF colour_rgb_bar_line;
COLORREF colour_rgb_frame;
COLORREF colour_rgb_border;
COLORREF colour_rgb_light;
COLORREF colour_rgb_dark;

void colours_sync_system() {
  colour_rgb_button_text = GetSysColor(COLOR_BTNTEXT);
  colour_rgb_bar = GetSysColor(COLOR_BTNFACE);
  colour_rgb_shadow = GetSysColor(COLOR_BTNSHADOW);
  colour_rgb_bar_line = GetSysColor(COLOR_BTNHIGHLIGHT);
  colour_rgb_frame = GetSysColor(COLOR_WINDOWFRAME);
  colour_rgb_border = GetSysColor(COLOR_ACTIVEBORDER);
  colour_rgb_light = GetSysColor(COLOR_3DLIGHT);
  colour_rgb_dark = GetSysColor(COLOR_3DDKSHADOW);
}

// ---------------------------------------------------------------- settings

void colours_load() {
  palette_load(nullptr);

  colour_items_defaults();
  char value[TEXT_MAX];
  // n0 holds one comma-separated index per item in table order; for example, "0,6,4" sets the
  // first three items and leaves the rest at their defaults.
  GetPrivateProfileStringA("colours", "n0", "", value, sizeof value, ini_path);
  int tokens = 0;
  const char* p = value;
  while (*p && tokens < COLOUR_ITEM_SLOTS && colour_item_table[tokens].name[0]) {
    int index = atoi(p);
    // atoi gives 0 for a token that is not a number, and values outside 0 to ITEM_INDEX_MAX also
    // read as 0.
    if (index < 0 || index > ITEM_INDEX_MAX) index = 0;
    colour_item_table[tokens++].index = index;
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  // Exactly OLD_LAYOUT_VALUES values means the layout without "Whois text": the indices from Whois
  // to Listbox each move up one slot, working from the top down so that none is overwritten before
  // it is copied, and Whois takes its default.
  if (tokens == OLD_LAYOUT_VALUES) {
    for (int slot = COLOUR_ITEM_LISTBOX; slot >= COLOUR_ITEM_WHOIS; slot--)
      colour_item_table[slot + 1].index = colour_item_table[slot].index;
    colour_item_table[COLOUR_ITEM_WHOIS].index = ITEM_DEFAULTS[COLOUR_ITEM_WHOIS].index;
  }
  colour_globals_refresh();
  colour_brushes_create();
}

void colours_save() {
  char text[TEXT_MAX] = "";
  size_t length = 0;
  // The indices are written in table order, the order colours_load reads them, and the loop stops
  // at the first empty name.
  for (int i = 0; i < COLOUR_ITEM_SLOTS && colour_item_table[i].name[0]; i++) {
    int written = snprintf(text + length, sizeof text - length, "%s%d", length ? "," : "",
                           colour_item_table[i].index);
    if (written < 0 || static_cast<size_t>(written) >= sizeof text - length) break;
    length += static_cast<size_t>(written);
  }
  ini_write("colours", "n0", text, ini_path);
}


// ---------------------------------------------------------------- colour lists

void colour_swatch_fill(HWND dialog, int control) {
  char name[32] = "";
  GetClassNameA(GetDlgItem(dialog, control), name, sizeof name);
  bool combo = _stricmp(name, "combobox") == 0;
  // There is one entry more than the palette has colours: entry 0 stands for no colour and entry i
  // for palette colour i - 1, matching colour_swatch_draw.
  for (int i = 0; i <= PALETTE_COLOURS; i++) {
    char label[16];
    snprintf(label, sizeof label, "color %d", i);
    SendDlgItemMessageA(dialog, control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(label));
  }
}

void colour_swatch_draw(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  RECT rect = item->rcItem;
  int index = static_cast<int>(item->itemID);
  if (index >= 0 && index <= PALETTE_COLOURS &&
      (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) {
    HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(item->hDC, &item->rcItem, window);
    InflateRect(&rect, -2, -1);
    FrameRect(item->hDC, &rect, window);
    DeleteObject(window);
    InflateRect(&rect, -1, -1);
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(item->hDC, &rect, shadow);
    DeleteObject(shadow);
    InflateRect(&rect, -1, -1);
    // Entry 0 gets a hatched square on the window colour; every other entry gets its palette
    // colour.
    HBRUSH fill = index == 0 ? CreateHatchBrush(HS_FDIAGONAL, GetSysColor(COLOR_BTNSHADOW))
                             : CreateSolidBrush(colour_palette[index - 1]);
    if (index == 0) SetBkColor(item->hDC, GetSysColor(COLOR_WINDOW));
    FillRect(item->hDC, &rect, fill);
    DeleteObject(fill);
  }
  if (item->itemState & ODS_FOCUS) {
    RECT focus = item->rcItem;
    DrawFocusRect(item->hDC, &focus);
  }
}

BOOL colour_swatch_message(UINT message, WPARAM wparam, LPARAM lparam, int control) {
  if (message == WM_MEASUREITEM) {
    MEASUREITEMSTRUCT* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    if (!item || static_cast<int>(item->CtlID) != control) return FALSE;
    // Each owner-drawn row of this control is 14 pixels high.
    item->itemHeight = 14;
    return TRUE;
  }
  if (message == WM_DRAWITEM && static_cast<int>(wparam) == control) {
    colour_swatch_draw(reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
    return TRUE;
  }
  return FALSE;
}

void colour_square_draw(HDC dc, const RECT* rect, int number, COLORREF colour, HBRUSH frame) {
  RECT cell = *rect;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &cell, brush);
  DeleteObject(brush);
  FrameRect(dc, &cell, frame);
  int light = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
  // The channel sum runs from 0 to 765; above 384 the number is black, so RGB(255,255,0) with its
  // sum of 510 gets black text and dark colours get white.
  SetTextColor(dc, light > 384 ? RGB(0, 0, 0) : RGB(255, 255, 255));
  char text[16];
  snprintf(text, sizeof text, "%d", number);
  DrawTextA(dc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------- changes

int colour_nearest_index(COLORREF colour) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < PALETTE_COLOURS; i++) {
    long dr = static_cast<long>(GetRValue(colour)) - GetRValue(colour_palette[i]);
    long dg = static_cast<long>(GetGValue(colour)) - GetGValue(colour_palette[i]);
    long db = static_cast<long>(GetBValue(colour)) - GetBValue(colour_palette[i]);
    // This is the squared RGB distance; for example, (10,10,10) is 300 from black. The strict
    // comparison keeps the lower index on ties.
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

void colours_changed() {
  colour_globals_refresh();
  colour_brushes_create();
  // For each window with a handle, its edit box colours are reapplied and the window, its edit box
  // and its list box all repaint.
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->hwnd) continue;
    window_editbox_colours(rec);
    InvalidateRect(rec->hwnd, nullptr, TRUE);
    if (rec->editbox) InvalidateRect(rec->editbox, nullptr, TRUE);
    if (rec->listbox) InvalidateRect(rec->listbox, nullptr, TRUE);
  }
  if (main_window) InvalidateRect(main_window, nullptr, TRUE);
}

// ---------------------------------------------------------------- legibility

namespace {

// The relative luminance of a colour: its channels turned from their gamma-coded values to
// light and weighted by how bright the eye finds them.
double luminance(COLORREF colour) {
  auto linear = [](int value) {
    double v = value / 255.0;
    // Turns a gamma-coded channel into linear light; because the weights sum to 1, the luminance
    // lies between 0 and 1.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour)) +
         0.0722 * linear(GetBValue(colour));
}

}  // namespace

double colour_contrast(COLORREF first, COLORREF second) {
  double a = luminance(first), b = luminance(second);
  // The lighter colour's luminance is always the numerator, so the ratio is at least 1; black on
  // white gives 1.05 / 0.05 = 21, the largest possible.
  return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
}

COLORREF colour_legible(COLORREF text, COLORREF fill) {
  // The top byte of each COLORREF is masked off so that only the RGB channels count.
  text &= 0x00FFFFFF;
  fill &= 0x00FFFFFF;
  if (colour_contrast(text, fill) >= COLOUR_CONTRAST_KEEP) return text;
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // The target is black or white, whichever contrasts more with the fill; a tie goes to black.
  COLORREF target = colour_contrast(black, fill) >= colour_contrast(white, fill) ? black : white;
  // Sixteenths of the way to the target: the first step that stands out enough.
  for (int step = 1; step < 16; step++) {
    // Worked: a channel of 128 moving toward 255 at step 4 becomes 128 + 127 * 4 / 16 = 159, using
    // integer division.
    auto mix = [&](int from, int to) { return from + (to - from) * step / 16; };
    COLORREF mixed = RGB(mix(GetRValue(text), GetRValue(target)),
                         mix(GetGValue(text), GetGValue(target)),
                         mix(GetBValue(text), GetBValue(target)));
    if (colour_contrast(mixed, fill) >= COLOUR_CONTRAST_MADE) return mixed;
  }
  // When no step up to fifteen sixteenths is enough, the plain target is returned.
  return target;
}
