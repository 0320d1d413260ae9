/*
 * Keeps a read-position marker as a special line of a text window's buffer and draws it as a
 * coloured bar or a tiled picture. Settings come from the [marker] section of the settings file
 * into marker_options, clamped by marker_settings_parse, and are written back only when the
 * dialog's OK is pressed; the picture bitmap is reloaded after each load or save. When called,
 * marker_place appends at most one marker line per departure from a window, tracked by
 * marker_state[PLACED], and marker_window_seen clears that flag. marker_draw paints a line of that
 * kind. The dialog edits marker_options directly, and Cancel rereads only the picture from the
 * file.
 */
#include "ui/marker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/layout.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/file_dialog.h"
#include "ui/colours.h"
#include "ui/pictures.h"
#include "ui/toolbar.h"
#include "ui/tray.h"

// Defaults in field order: show off, size 3, colour 4, method 1, no picture; marker_settings_load
// overwrites them all.
marker_settings marker_options = {0, 3, 4, 1, ""};

namespace {

constexpr const char* SECTION = "marker";
constexpr int BAR_SIZE_MIN = 1, BAR_SIZE_MAX = 20, BAR_SIZE_DEFAULT = 3;
constexpr int BAR_COLOUR_DEFAULT = 4;
// Pixels of this colour in the tiled strip are left out only when bitmap_draw_transparent
// succeeds; the plain-copy fallback draws them as they are.
constexpr COLORREF KEY_COLOUR = RGB(255, 0, 255);   // the picture's transparent colour
// /window's "m" switch, kept in the first custom word of a custom window.
constexpr int CUSTOM_MARKER_SWITCH = 4;
// Word of marker_state: 1 once the marker was placed since the user last looked.
constexpr int PLACED = 0;

// Null with a 0 by 0 size when no picture is set or loading failed, and marker_draw then falls
// back to the plain bar.
HBITMAP marker_picture;
int marker_picture_w, marker_picture_h;

// Missing or empty text, text with no leading number, or a value outside low..high gives
// otherwise; characters after the digits are ignored, so "7px" reads as 7 in the range 1..20,
// while "25" gives otherwise.
int number_in(const char* text, int low, int high, int otherwise) {
  if (!text || !*text) return otherwise;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (end == text || value < low || value > high) return otherwise;
  return static_cast<int>(value);
}

// A custom window takes the marker only with the marker switch bit in its first custom word and a
// scrollbar; any type not listed never does.
bool takes_marker(const window_rec* rec) {
  switch (rec->type) {
    case WINDOW_STATUS:
    case WINDOW_CHANNEL:
    case WINDOW_QUERY:
      return true;
    case WINDOW_CUSTOM:
      return (rec->custom_options[0] & CUSTOM_MARKER_SWITCH) != 0 && rec->scrollbar;
    default:
      return false;
  }
}

// The node's index from the top of the buffer.
int index_of(const window_rec* rec, const line_list* target) {
  // Counted from rec->lines; -1 when the node is not in the list, which marker_place reads as
  // leaving the scroll position alone.
  int index = 0;
  for (const line_list* node = rec->lines; node; node = node->next, index++)
    if (node == target) return index;
  return -1;
}

}  // namespace

// Null arguments fall back to "3", "4" and "1" before parsing, but an out-of-range or unreadable
// method gives 0, not 1: "2" reads as 0, while a size of "30" reads as 3. Show is on only for "on"
// in any case.
void marker_settings_parse(const char* show, const char* size, const char* colour,
                           const char* method, marker_settings* out) {
  out->show = show && _stricmp(show, "on") == 0;
  out->size = number_in(size ? size : "3", BAR_SIZE_MIN, BAR_SIZE_MAX, BAR_SIZE_DEFAULT);
  out->colour = number_in(colour ? colour : "4", 0, PALETTE_COLOURS - 1, BAR_COLOUR_DEFAULT);
  out->method = number_in(method ? method : "1", 0, 1, 0);
}

void marker_settings_load() {
  char show[384], size[384], colour[384], method[384], picture[MAX_PATH];
  GetPrivateProfileStringA(SECTION, "show", "off", show, sizeof show, ini_path);
  GetPrivateProfileStringA(SECTION, "size", "3", size, sizeof size, ini_path);
  GetPrivateProfileStringA(SECTION, "colour", "4", colour, sizeof colour, ini_path);
  GetPrivateProfileStringA(SECTION, "method", "1", method, sizeof method, ini_path);
  GetPrivateProfileStringA(SECTION, "picture", "", picture, sizeof picture, ini_path);
  marker_settings_parse(show, size, colour, method, &marker_options);
  // Cleared first so an empty entry leaves no earlier path behind; a stored path is made absolute
  // before use.
  marker_options.picture[0] = 0;
  if (picture[0]) str_copy(marker_options.picture, path_absolute(picture), MAX_PATH);
  marker_picture_load();
}

void marker_settings_save() {
  char number[16];
  ini_write(SECTION, "show", marker_options.show ? "on" : "off", ini_path);
  snprintf(number, sizeof number, "%d", marker_options.size);
  ini_write(SECTION, "size", number, ini_path);
  snprintf(number, sizeof number, "%d", marker_options.colour);
  ini_write(SECTION, "colour", number, ini_path);
  snprintf(number, sizeof number, "%d", marker_options.method);
  ini_write(SECTION, "method", number, ini_path);
  // The picture path goes through path_strip_program_dir before writing; loading and
  // picture_reread pass the stored value through path_absolute.
  ini_write(SECTION, "picture", path_strip_program_dir(marker_options.picture), ini_path);
}

void marker_picture_free() {
  // Can run with no picture loaded; the handle and size are reset so marker_draw sees no picture
  // afterwards.
  if (marker_picture) DeleteObject(marker_picture);
  marker_picture = nullptr;
  marker_picture_w = marker_picture_h = 0;
}

void marker_picture_load() {
  // Always frees the previous bitmap first, so an empty path leaves no picture; picture_load fills
  // the width and height.
  marker_picture_free();
  if (!marker_options.picture[0]) return;
  marker_picture = picture_load(marker_options.picture, main_window, &marker_picture_w,
                                &marker_picture_h);
}

int marker_window_looked_at(HWND window) {
  // Hidden means the window's own state; a window inside the frame is not seen either while
  // the frame is minimised or hidden in the tray, whether or not the system took the
  // activation away from the program.
  if (window && mdi_client && GetParent(window) == mdi_client &&
      ((main_window && IsIconic(main_window)) || tray_frame_hidden()))
    return 0;
  return app_active && window && window == active_window &&
         (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) && !IsIconic(window);
}

void marker_window_seen(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  // The flag is cleared so the next marker_place while the user is away moves the marker again; a
  // window without a record is ignored.
  if (rec) rec->marker_state[PLACED] = 0;
}

line_list* marker_line_find(const window_rec* rec) {
  if (!rec) return nullptr;
  // First line of kind LINE_KIND_MARKER from the top; marker_place removes the old one before
  // appending, so it adds no second marker line.
  for (line_list* node = rec->lines; node; node = node->next)
    if (node->w8 == LINE_KIND_MARKER) return node;
  return nullptr;
}

void marker_place(HWND window, int mode) {
  (void)mode;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !takes_marker(rec)) return;
  // While the user looks at the window the flag is cleared instead of placing, so the first line
  // after the user leaves places the marker.
  if (marker_window_looked_at(window)) {
    rec->marker_state[PLACED] = 0;
    return;
  }
  if (!marker_options.show || rec->marker_state[PLACED]) return;
  // Set even when method 0 returns below, so no further attempt is made until the window is seen
  // again.
  rec->marker_state[PLACED] = 1;
  line_list* old = marker_line_find(rec);
  // Method 0: an existing marker stays where it was first placed.
  if (old && marker_options.method == 0) return;
  // Read before the buffer changes, so a view that was at the bottom stays there after the new
  // line.
  int at_end = window_text_at_end(rec);
  if (old) {
    // The view keeps its lines when a marker above them goes.
    int index = index_of(rec, old);
    rec->lines = line_list_remove(rec->lines, old);
    rec->line_count--;
    // Removing a line at or above scroll_pos shifts the view's lines up by one: marker at index 5
    // with scroll_pos 10 gives scroll_pos 9, showing the same lines; a marker at index 12 leaves
    // it at 10.
    if (!at_end && index >= 0 && index <= rec->scroll_pos && rec->scroll_pos > 0)
      rec->scroll_pos--;
  }
  // A single-space line in the background colour; its kind makes marker_draw paint it.
  window_line_add(rec, " ", 0, colour_background, LINE_KIND_MARKER);
  window_text_scroll_sync(rec, at_end);
}

void marker_draw(HWND window, HDC dc, const RECT* line) {
  // rec may be null; it is used only to ask whether the window has a background picture.
  window_rec* rec = window_find_by_hwnd(window);
  int line_height = line->bottom - line->top;
  int size = marker_options.size;
  // Clamped to the line height minus 2, at least 1: size 20 in a 14-pixel line gives 12, placed at
  // top + (14 - 12) / 2 = top + 1.
  if (size > line_height - 2) size = line_height - 2;
  if (size < 1) size = 1;
  RECT bar = *line;
  bar.top = line->top + (line_height - size) / 2;
  bar.bottom = bar.top + size;
  COLORREF background = colour_rgb(colour_background);
  // The rest of the line in the background colour.
  SetBkColor(dc, background);
  RECT above = {line->left, line->top, line->right, bar.top};
  RECT below = {line->left, bar.bottom, line->right, line->bottom};
  if (!marker_options.show) {
    // Switched off: the marker lines stay in the buffers, and nothing of them shows.
    if (!(rec && rec->background))
      ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, line, nullptr, 0, nullptr);
    return;
  }
  // The marker's line is a band of the background colour, over a background picture too.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &above, nullptr, 0, nullptr);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &below, nullptr, 0, nullptr);
  int width = bar.right - bar.left;
  if (marker_picture && marker_picture_w > 0 && marker_picture_h > 0 && width > 0) {
    // The picture tiled across the bar in an off-screen bitmap, drawn with magenta left out;
    // a picture lower than the bar repeats downwards as well.
    HDC memory = CreateCompatibleDC(dc);
    // The strip is exactly the bar's size, so the last row and column of tiles are cut at its
    // edges.
    HBITMAP strip = memory ? CreateCompatibleBitmap(dc, width, size) : nullptr;
    HDC source = memory ? CreateCompatibleDC(dc) : nullptr;
    bool drawn = false;
    if (memory && strip && source) {
      HGDIOBJ old_strip = SelectObject(memory, strip);
      HGDIOBJ old_source = SelectObject(source, marker_picture);
      for (int y = 0; y < size; y += marker_picture_h)
        for (int x = 0; x < width; x += marker_picture_w)
          BitBlt(memory, x, y, marker_picture_w, marker_picture_h, source, 0, 0, SRCCOPY);
      // Both bitmaps are deselected before the strip is handed on, since a GDI bitmap can be
      // selected into only one device context at a time.
      SelectObject(source, old_source);
      SelectObject(memory, old_strip);
      drawn = bitmap_draw_transparent(dc, bar.left, bar.top, width, size, strip, 0, 0, width,
                                      size, KEY_COLOUR) != 0;
      // Without transparency the strip is copied as it is, key colour included.
      if (!drawn) {
        SelectObject(memory, strip);
        BitBlt(dc, bar.left, bar.top, width, size, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old_strip);
        drawn = true;
      }
    }
    if (source) DeleteDC(source);
    if (strip) DeleteObject(strip);
    if (memory) DeleteDC(memory);
    // When any GDI object could not be created, drawn stays false and the plain bar is painted
    // instead.
    if (drawn) return;
  }
  SetBkColor(dc, colour_rgb(marker_options.colour));
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &bar, nullptr, 0, nullptr);
}

// ---------------------------------------------------------------- the Line Marker dialog

namespace {

// Dialog resource, control, string-table and help-context ids of the Line Marker dialog.
enum {
  DIALOG_LINE_MARKER = 615,
  CONTROL_SHOW = 101,
  CONTROL_COLOUR = 102,
  CONTROL_SIZE = 103,
  CONTROL_PICTURE = 104,
  CONTROL_METHOD = 105,
  STRING_SELECT_PICTURE = 211,
  HELP_LINE_MARKER = 80,
};

// The picture button shows the file name of the picture chosen so far.
void picture_button_update(HWND dialog) {
  // The part after the last slash or backslash; the whole path when there is none, and empty when
  // no picture is set.
  const char* path = marker_options.picture;
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  SetDlgItemTextA(dialog, CONTROL_PICTURE, name);
}

// Changes marker_options.picture at once; Cancel restores it from the file through picture_reread.
// An unsupported or over-long path beeps and keeps the earlier choice.
void picture_choose(HWND dialog) {
  char title[TEXT_MAX], initial[MAX_PATH];
  string_table_get(STRING_SELECT_PICTURE, title);
  snprintf(initial, sizeof initial, "%s*.bmp;*.jpg;*.png", program_folder);
  if (!file_dialog_open(dialog, FILE_DIALOG_PICTURE, title, 0, initial)) return;
  if (!picture_is_supported(file_dialog_path) || strlen(file_dialog_path) >= MAX_PATH) {
    sound_beep(0);
    return;
  }
  str_copy(marker_options.picture, file_dialog_path, MAX_PATH);
  picture_button_update(dialog);
}

void colour_item_draw(const DRAWITEMSTRUCT* item) {
  // Item -1 is the empty combo box and draws nothing; the item index is the palette index because
  // dialog_fill adds the colours in order from 0.
  if (item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  // The swatch is inset 2 pixels and framed in black; the focus rectangle goes around the whole
  // item.
  InflateRect(&r, -2, -2);
  HBRUSH brush = CreateSolidBrush(colour_rgb(static_cast<int>(item->itemID)));
  if (brush) {
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
}

void dialog_fill(HWND dialog) {
  CheckDlgButton(dialog, CONTROL_SHOW, marker_options.show ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, CONTROL_METHOD, marker_options.method ? BST_CHECKED : BST_UNCHECKED);
  char text[32];
  for (int i = 0; i < PALETTE_COLOURS; i++) {
    snprintf(text, sizeof text, "color %d", i);
    SendDlgItemMessageA(dialog, CONTROL_COLOUR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendDlgItemMessageA(dialog, CONTROL_COLOUR, CB_SETCURSEL,
                      static_cast<WPARAM>(marker_options.colour), 0);
  for (int size = BAR_SIZE_MIN; size <= BAR_SIZE_MAX; size++) {
    snprintf(text, sizeof text, "%d", size);
    SendDlgItemMessageA(dialog, CONTROL_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendDlgItemMessageA(dialog, CONTROL_SIZE, CB_SETCURSEL,
                      static_cast<WPARAM>(marker_options.size - BAR_SIZE_MIN), 0);
  picture_button_update(dialog);
}

void dialog_take(HWND dialog) {
  marker_options.show = IsDlgButtonChecked(dialog, CONTROL_SHOW) == BST_CHECKED;
  marker_options.method = IsDlgButtonChecked(dialog, CONTROL_METHOD) == BST_CHECKED;
  LRESULT colour = SendDlgItemMessageA(dialog, CONTROL_COLOUR, CB_GETCURSEL, 0, 0);
  // No selection gives a negative CB_ERR, which leaves the colour and size unchanged.
  if (colour >= 0 && colour < PALETTE_COLOURS) marker_options.colour = static_cast<int>(colour);
  LRESULT size = SendDlgItemMessageA(dialog, CONTROL_SIZE, CB_GETCURSEL, 0, 0);
  if (size >= 0 && size <= BAR_SIZE_MAX - BAR_SIZE_MIN)
    marker_options.size = static_cast<int>(size) + BAR_SIZE_MIN;
  marker_settings_save();
  // After saving, the picture is reloaded and every window that takes the marker is repainted
  // without erasing.
  marker_picture_load();
  // The text windows show the marker as it is now.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd && takes_marker(rec)) InvalidateRect(rec->hwnd, nullptr, FALSE);
}

// The picture named in the settings file: a picture chosen in the dialog is dropped.
void picture_reread() {
  char picture[MAX_PATH];
  GetPrivateProfileStringA(SECTION, "picture", "", picture, sizeof picture, ini_path);
  // Only the picture is reread: the other fields change only in dialog_take, which runs on OK.
  marker_options.picture[0] = 0;
  if (picture[0]) str_copy(marker_options.picture, path_absolute(picture), MAX_PATH);
}

// Help context in force before the dialog opened; put back on both OK and Cancel.
int saved_help_context;

}  // namespace

INT_PTR CALLBACK marker_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Saved before being replaced, so closing the dialog restores the caller's context.
      saved_help_context = help_context;
      help_context = HELP_LINE_MARKER;
      dialog_fill(dialog);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Owner-draw messages of other controls are left to default handling.
      if (item->CtlID != CONTROL_COLOUR) return FALSE;
      item->itemHeight = 16;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != CONTROL_COLOUR) return FALSE;
      colour_item_draw(item);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case CONTROL_PICTURE:
          if (HIWORD(wParam) == BN_CLICKED) picture_choose(dialog);
          return TRUE;
        case IDOK:
          dialog_take(dialog);
          help_context = saved_help_context;
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          picture_reread();
          help_context = saved_help_context;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Runs the dialog with marker_dialog_proc as its procedure.
void marker_dialog_open(HWND owner) { run_dialog(owner, DIALOG_LINE_MARKER, marker_dialog_proc); }
