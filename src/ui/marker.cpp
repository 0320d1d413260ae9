#include "ui/marker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/layout.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/pictures.h"
#include "ui/toolbar.h"

marker_settings marker_options = {0, 3, 4, 1, ""};

namespace {

constexpr const char* SECTION = "marker";
constexpr int BAR_SIZE_MIN = 1, BAR_SIZE_MAX = 20, BAR_SIZE_DEFAULT = 3;
constexpr int BAR_COLOUR_DEFAULT = 4;
constexpr COLORREF KEY_COLOUR = RGB(255, 0, 255);   // the picture's transparent colour
// /window's "m" switch, kept in the first custom word of a custom window.
constexpr int CUSTOM_MARKER_SWITCH = 4;
// Word of marker_state: 1 once the marker was placed since the user last looked.
constexpr int PLACED = 0;

HBITMAP marker_picture;
int marker_picture_w, marker_picture_h;

int number_in(const char* text, int low, int high, int otherwise) {
  if (!text || !*text) return otherwise;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (end == text || value < low || value > high) return otherwise;
  return static_cast<int>(value);
}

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
  int index = 0;
  for (const line_list* node = rec->lines; node; node = node->next, index++)
    if (node == target) return index;
  return -1;
}

}  // namespace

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
  ini_write(SECTION, "picture", path_strip_program_dir(marker_options.picture), ini_path);
}

void marker_picture_free() {
  if (marker_picture) DeleteObject(marker_picture);
  marker_picture = nullptr;
  marker_picture_w = marker_picture_h = 0;
}

void marker_picture_load() {
  marker_picture_free();
  if (!marker_options.picture[0]) return;
  marker_picture = picture_load(marker_options.picture, main_window, &marker_picture_w,
                                &marker_picture_h);
}

int marker_window_looked_at(HWND window) {
  // Hidden means the window's own state: a frame hidden in the tray is not the active
  // application anyway.
  return app_active && window && window == active_window &&
         (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) && !IsIconic(window);
}

void marker_window_seen(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (rec) rec->marker_state[PLACED] = 0;
}

line_list* marker_line_find(const window_rec* rec) {
  if (!rec) return nullptr;
  for (line_list* node = rec->lines; node; node = node->next)
    if (node->w8 == LINE_KIND_MARKER) return node;
  return nullptr;
}

void marker_place(HWND window, int mode) {
  (void)mode;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !takes_marker(rec)) return;
  if (marker_window_looked_at(window)) {
    rec->marker_state[PLACED] = 0;
    return;
  }
  if (!marker_options.show || rec->marker_state[PLACED]) return;
  rec->marker_state[PLACED] = 1;
  line_list* old = marker_line_find(rec);
  if (old && marker_options.method == 0) return;
  int at_end = window_text_at_end(rec);
  if (old) {
    // The view keeps its lines when a marker above them goes.
    int index = index_of(rec, old);
    rec->lines = line_list_remove(rec->lines, old);
    rec->line_count--;
    if (!at_end && index >= 0 && index <= rec->scroll_pos && rec->scroll_pos > 0)
      rec->scroll_pos--;
  }
  window_line_add(rec, " ", 0, colour_background, LINE_KIND_MARKER);
  window_text_scroll_sync(rec, at_end);
}

void marker_draw(HWND window, HDC dc, const RECT* line) {
  window_rec* rec = window_find_by_hwnd(window);
  int line_height = line->bottom - line->top;
  int size = marker_options.size;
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
  if (rec && rec->background) {
    // A background picture shows around the rule.
  } else {
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &above, nullptr, 0, nullptr);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &below, nullptr, 0, nullptr);
  }
  int width = bar.right - bar.left;
  if (marker_picture && marker_picture_w > 0 && marker_picture_h > 0 && width > 0) {
    // The picture tiled across the bar in an off-screen bitmap, drawn with magenta left out.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP strip = memory ? CreateCompatibleBitmap(dc, width, size) : nullptr;
    HDC source = memory ? CreateCompatibleDC(dc) : nullptr;
    bool drawn = false;
    if (memory && strip && source) {
      HGDIOBJ old_strip = SelectObject(memory, strip);
      HGDIOBJ old_source = SelectObject(source, marker_picture);
      for (int x = 0; x < width; x += marker_picture_w)
        BitBlt(memory, x, 0, marker_picture_w, size, source, 0, 0, SRCCOPY);
      SelectObject(source, old_source);
      SelectObject(memory, old_strip);
      drawn = bitmap_draw_transparent(dc, bar.left, bar.top, width, size, strip, 0, 0, width,
                                      size, KEY_COLOUR) != 0;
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
    if (drawn) return;
  }
  SetBkColor(dc, colour_rgb(marker_options.colour));
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &bar, nullptr, 0, nullptr);
}
