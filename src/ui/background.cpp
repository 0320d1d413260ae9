/*
 * Loads, stores and paints background pictures for the text windows, the frame's main (MDI client)
 * area and the three bars, keeping each as a "path,style" value under keys of the "background"
 * settings section. A window takes the picture of its own key, or else the default of its kind
 * ("wchannel", "wquery", "wchat", "wserv"), and records which through background_kind so that a
 * changed default can be pushed to every window showing it. Pictures of windows live in their
 * window_rec; a fixed table caches, per window, a bitmap already painted at the text area's size.
 * The main area and the bars keep their picture in a picture_slot with one bitmap rendered for the
 * last size, dropped whenever the picture or style changes.
 */
#include "ui/background.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ini_cache.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/file_dialog.h"
#include "ui/colours.h"
#include "ui/pictures.h"
#include "ui/switchbar.h"
#include "ui/toolbar.h"
#include "ui/window.h"

namespace {

// Every key this file reads or writes is in this section.
constexpr const char* SECTION = "background";
constexpr int STRING_SELECT_BACKGROUND = 501;   // "Varn Select Background"

// A picture with what it was loaded from: the main area and the bars.
struct picture_slot {
  picture_bitmap picture;
  // The style the slot is drawn with: the main slot keeps styles up to BACKGROUND_TILE, and the
  // bars are always drawn tiled whatever this holds.
  int style;
  // The path the picture came from, empty after slot_clear; main_save writes it back with the
  // style.
  char file[MAX_PATH];
  HBITMAP rendered;         // painted for the size below
  // 0 together with a null `rendered`; a paint at another size renders again.
  int rendered_w, rendered_h;
};

// The main area's picture, stored under "@mdi".
picture_slot main_slot;
// One slot per bar, by bar index; bar_keys names each bar's settings key in the same order.
picture_slot bar_slots[BAR_COUNT];
const char* const bar_keys[BAR_COUNT] = {"toolbar", "toolbuttons", "switchbar"};

// The painted backgrounds of the windows' text areas, by window.
struct painted_entry {
  HWND window;
  HBITMAP bitmap;
  int width, height;
  // The window's picture handle the bitmap was rendered from, so a new picture in the same window
  // is noticed and rendered again.
  HBITMAP source;
  int style;
  // The colour painted under styles that do not cover the whole area; a colour change also forces
  // a new render.
  COLORREF fill;
};
constexpr int PAINTED_SLOTS = 64;
// A full table evicts entry 0, so that window only renders again on its next paint.
painted_entry painted[PAINTED_SLOTS];

// A zeroed entry has a null window, which is what marks it free for painted_find.
void painted_drop(painted_entry* entry) {
  if (entry->bitmap) DeleteObject(entry->bitmap);
  memset(entry, 0, sizeof *entry);
}

// Scans the table, dropping entries whose windows were destroyed and remembering the first free
// one; the `window` test keeps a null handle from matching free entries. A match returns at once,
// so entries after it are not swept on that call.
painted_entry* painted_find(HWND window, bool make) {
  painted_entry* free_entry = nullptr;
  for (painted_entry& entry : painted) {
    if (entry.window == window && window) return &entry;
    if (entry.window && !IsWindow(entry.window)) painted_drop(&entry);
    if (!entry.window && !free_entry) free_entry = &entry;
  }
  if (!make) return nullptr;
  // No free entry: entry 0 is dropped and reused.
  if (!free_entry) {
    free_entry = &painted[0];
    painted_drop(free_entry);
  }
  free_entry->window = window;
  return free_entry;
}

// Drops a window's cached bitmap so its next text area paint renders the picture again.
void painted_forget(HWND window) {
  painted_entry* entry = painted_find(window, false);
  if (entry) painted_drop(entry);
}

// This private query has the fixed key "wmessage" and no default of a kind.
bool is_message_window(const window_rec* rec) {
  return rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE &&
         _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0;
}

// Only these window types take pictures; the others get no key and background_window_apply refuses
// them.
bool has_pictures(const window_rec* rec) {
  return rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL ||
         rec->type == WINDOW_QUERY || rec->type == WINDOW_FINGER || rec->type == WINDOW_CUSTOM;
}

// Paints a slot's picture into a bitmap of width x height compatible with dc.
HBITMAP render(HDC dc, int width, int height, HBITMAP picture, int pw, int ph, int style,
               COLORREF fill) {
  // The caller owns the returned bitmap; null for an empty size or when a GDI object cannot be
  // made.
  if (width <= 0 || height <= 0) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!bitmap) {
    DeleteDC(memory);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Selecting the program's palette into the memory DC makes the picture drawn there use its
  // colours.
  HPALETTE palette = palette_program();
  if (palette) {
    SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
  }
  background_draw_style(memory, width, height, picture, pw, ph, style, fill);
  // The bitmap is deselected before the DC is deleted, so it can be selected into the caller's DC
  // afterwards.
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

// Leaves `style` as it was, so a later load keeps the slot's style.
void slot_clear(picture_slot* slot) {
  picture_bitmap_free(&slot->picture);
  if (slot->rendered) DeleteObject(slot->rendered);
  slot->rendered = nullptr;
  slot->rendered_w = slot->rendered_h = 0;
  slot->file[0] = 0;
}

int slot_load(picture_slot* slot, const char* path, HWND owner) {
  picture_bitmap loaded;
  // The picture is loaded into a temporary first: a failed load leaves the slot's current picture
  // in place.
  if (!picture_load_bitmap(path, owner, &loaded)) return 0;
  slot_clear(slot);
  slot->picture = loaded;
  str_copy(slot->file, path, sizeof slot->file);
  return 1;
}

void read_key(const char* key, char* value, size_t size) {
  // A missing key reads as "".
  ini_get(SECTION, key, "", value, size);
}

bool value_is_empty(const char* value) {
  // Both "" and "none" stand for no picture.
  return !value[0] || _stricmp(value, "none") == 0;
}

// Replaces a window's picture by one loaded (or none).
void window_picture_take(window_rec* rec, const picture_bitmap* picture, const char* path) {
  // A cached background is not owned by the record, so it is not deleted here.
  if (rec->background && !rec->background_cached) DeleteObject(rec->background);
  if (rec->palette) DeleteObject(rec->palette);
  free(rec->background_file);
  rec->background = nullptr;
  rec->palette = nullptr;
  rec->background_file = nullptr;
  rec->background_width = rec->background_height = 0;
  rec->background_cached = 0;
  // The painted bitmap of the old picture must go, or the window would keep showing it.
  if (rec->hwnd) painted_forget(rec->hwnd);
  // With no picture the window is only cleared.
  if (!picture || !picture->bitmap) return;
  rec->background = picture->bitmap;
  rec->palette = picture->palette;
  rec->background_width = picture->width;
  rec->background_height = picture->height;
  // The record keeps its own copy of the path, freed on the next take.
  rec->background_file = _strdup(path);
}

// Loads the picture of a stored value into a window; 1 when it has one afterwards.
int window_load_value(window_rec* rec, const char* value, int kind) {
  char path[MAX_PATH];
  int style = 0;
  // Window styles may go up to BACKGROUND_PHOTO; a failed load returns 0 and leaves the window's
  // current picture and kind unchanged.
  background_value_parse(value, BACKGROUND_PHOTO, path, sizeof path, &style);
  picture_bitmap picture;
  if (!path[0] || !picture_load_bitmap(path, rec->hwnd, &picture)) return 0;
  window_picture_take(rec, &picture, path);
  rec->background_style = style;
  rec->background_kind = static_cast<unsigned char>(kind);
  return 1;
}

// Invalidates without erasing, since the text area paint covers the whole area, and keeps the
// system menu's style check in step.
void window_repaint(window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  painted_forget(rec->hwnd);
  InvalidateRect(rec->hwnd, nullptr, FALSE);
  background_check_style(rec->hwnd);
}

void main_repaint() {
  // Dropping the rendered bitmap makes the next paint render the new picture or style.
  if (main_slot.rendered) DeleteObject(main_slot.rendered);
  main_slot.rendered = nullptr;
  if (mdi_client) RedrawWindow(mdi_client, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void main_save() {
  // With no picture the "@mdi" key is written with no value.
  if (!main_slot.picture.bitmap) {
    ini_write(SECTION, "@mdi", nullptr, ini_path);
    return;
  }
  char value[TEXT_MAX];
  background_value_make(main_slot.file, main_slot.style, value, sizeof value);
  ini_write(SECTION, "@mdi", value, ini_path);
}

// Windows that show the default of a kind take it again after it changed.
void defaults_refresh(const char* key) {
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->hwnd || rec->background_kind == BACKGROUND_FROM_OWN) continue;
    const char* kind_key = background_default_key(rec);
    if (!kind_key || _stricmp(kind_key, key) != 0) continue;
    window_picture_take(rec, nullptr, nullptr);
    // Reset before reading so a default that is now empty leaves the window with no picture.
    rec->background_kind = BACKGROUND_FROM_NONE;
    background_read_defaults(rec);
    window_repaint(rec);
  }
}

}  // namespace

// ---------------------------------------------------------------- painting

void background_fit_aspect(int width, int height, int target_w, int target_h, int* out_w,
                           int* out_h) {
  // Steps the size up or down by `ratio` in width for each 1 in height, keeping the aspect.
  // Example: 200x100 into 300x300 gives ratio 2; fifty steps reach 300x150, where the width meets
  // the target, and nothing shrinks, so the result is 300x150.
  double ratio = height > 0 ? static_cast<double>(width) / height : 1.0;
  // The floor keeps the steps from growing tiny for very tall pictures; a height of 0 gives ratio
  // 1.
  if (ratio < 0.1) ratio = 0.1;
  double w = width > 0 ? width : 0, h = height > 0 ? height : 0;
  // The steps are bounded by the sides, which are at most PICTURE_SIDE_MAX.
  while (w < target_w && h < target_h) {
    w += ratio;
    h += 1;
  }
  // Shrinking stops before a side reaches zero.
  while ((w > target_w || h > target_h) && w > ratio && h > 1) {
    w -= ratio;
    h -= 1;
  }
  // A picture too thin for the steps is cut to the target.
  if (w > target_w) w = target_w;
  if (h > target_h) h = target_h;
  *out_w = w < 1 && target_w > 0 ? 1 : static_cast<int>(w);
  *out_h = h < 1 && target_h > 0 ? 1 : static_cast<int>(h);
}

void background_stretch_mode(HDC dc, int picture_w, int picture_h, int dest_w, int dest_h) {
  // HALFTONE is used unless the picture is tiny next to the destination: 100x100 (10000) into
  // 1000x1000 needs more than 190 and gets HALFTONE, while 10x10 (100) gets COLORONCOLOR.
  double picture_area = static_cast<double>(picture_w) * picture_h;
  double dest_area = static_cast<double>(dest_w) * dest_h;
  SetStretchBltMode(dc, dest_area > 0 && picture_area > 0.00019 * dest_area ? HALFTONE
                                                                           : COLORONCOLOR);
  // The brush origin is reset after choosing the mode, which HALFTONE stretching needs.
  SetBrushOrgEx(dc, 0, 0, nullptr);
}

void background_draw_style(HDC dc, int width, int height, HBITMAP picture, int pw, int ph,
                           int style, COLORREF fill) {
  RECT whole = {0, 0, width, height};
  // Fill and tile cover the whole area; every other style first paints `fill`, an opaque
  // ExtTextOutA with no text.
  if (style != BACKGROUND_FILL && style != BACKGROUND_TILE) {
    SetBkColor(dc, fill);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
  }
  // Without a usable picture only the fill is left.
  if (!picture || pw <= 0 || ph <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, picture);
  auto stretch = [&](int x, int y, int w, int h) {
    background_stretch_mode(dc, pw, ph, w, h);
    StretchBlt(dc, x, y, w, h, memory, 0, 0, pw, ph, SRCCOPY);
  };
  switch (style) {
    case BACKGROUND_FILL:
      stretch(0, 0, width, height);
      break;
    case BACKGROUND_NORMAL:
      // Natural size at the top left.
      BitBlt(dc, 0, 0, pw, ph, memory, 0, 0, SRCCOPY);
      break;
    case BACKGROUND_STRETCH: {
      int w, h;
      background_fit_aspect(pw, ph, width, height, &w, &h);
      // Fitted with its aspect kept, centred in the area.
      stretch((width - w) / 2, (height - h) / 2, w, h);
      break;
    }
    case BACKGROUND_TILE:
      // Tiles from the origin; tiles past the edge are clipped by the DC.
      for (int y = 0; y < height; y += ph)
        for (int x = 0; x < width; x += pw) BitBlt(dc, x, y, pw, ph, memory, 0, 0, SRCCOPY);
      break;
    case BACKGROUND_PHOTO: {
      // The photo box is BACKGROUND_PHOTO_HEIGHT high and as wide as the picture's aspect gives;
      // the picture is fitted into it and drawn at the top right, or at the left edge when wider
      // than the area.
      double ratio = static_cast<double>(pw) / ph;
      if (ratio < 0.1) ratio = 0.1;
      int box_w = static_cast<int>(BACKGROUND_PHOTO_HEIGHT * ratio);
      int w, h;
      background_fit_aspect(pw, ph, box_w, BACKGROUND_PHOTO_HEIGHT, &w, &h);
      int x = width - w;
      if (x < 0) x = 0;
      stretch(x, 0, w, h);
      break;
    }
    default:   // centre
      // A picture larger than the area gets negative offsets, so its middle shows.
      BitBlt(dc, (width - pw) / 2, (height - ph) / 2, pw, ph, memory, 0, 0, SRCCOPY);
      break;
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

// ---------------------------------------------------------------- stored values

void background_value_parse(const char* value, int max_style, char* path, size_t size,
                            int* style) {
  char text[TEXT_MAX];
  // Worked on a local copy so it can be cut; a null value counts as "".
  str_copy(text, value ? value : "", sizeof text);
  *style = 0;
  // The style is the number after the last comma; a comma without one is part of the name.
  char* comma = strrchr(text, ',');
  // "pics\a,b.bmp,3" gives style 3 and the name "pics\a,b.bmp"; in "a,b.bmp" strtol reads no
  // digits (end equals comma + 1), so the whole text stays the name.
  if (comma) {
    char* end = nullptr;
    long number = strtol(comma + 1, &end, 10);
    while (end && *end == ' ') end++;
    // Blanks after the number are allowed; a number outside 0..max_style is still cut off but
    // leaves the style 0.
    if (end != comma + 1 && end && !*end) {
      *comma = 0;
      if (number >= 0 && number <= max_style) *style = static_cast<int>(number);
    }
  }
  // Blanks around the name are not part of it.
  char* start = text;
  while (*start == ' ') start++;
  size_t length = strlen(start);
  while (length && start[length - 1] == ' ') start[--length] = 0;
  if (!*start) {
    // An empty name leaves `path` empty.
    if (size) path[0] = 0;
    return;
  }
  // The trimmed name is copied after passing through path_absolute.
  str_copy(path, path_absolute(start), size);
}

void background_value_make(const char* path, int style, char* out, size_t size) {
  // The form background_value_parse reads back; snprintf cuts it to `size`.
  snprintf(out, size, "%s,%d", path_strip_program_dir(path ? path : ""), style);
}

// Status, finger and message windows have fixed keys; any other window uses its name after the
// first blank when something follows it ("x #chan" gives "#chan"), made into a key by
// ini_key_safe.
void background_own_key(const window_rec* rec, char* out, size_t size) {
  if (size) out[0] = 0;
  if (!rec || !has_pictures(rec)) return;
  if (rec->type == WINDOW_STATUS) {
    str_copy(out, "status", size);
  } else if (rec->type == WINDOW_FINGER) {
    str_copy(out, "wfinger", size);
  } else if (is_message_window(rec)) {
    str_copy(out, "wmessage", size);
  } else {
    const char* name = rec->name;
    const char* blank = strchr(name, ' ');
    if (blank && blank[1]) name = blank + 1;
    ini_key_safe(out, size, name);
    // A window named as one of the shared keys (a query with "status" or "wchannel") has
    // no key of its own: it neither shows nor rewrites that picture.
    static const char* const shared[] = {"status", "wmessage", "wfinger",    "wchannel",
                                         "wquery", "wchat",    "wserv",      "@mdi",
                                         "toolbar", "toolbuttons", "switchbar"};
    for (const char* key : shared)
      if (_stricmp(out, key) == 0) out[0] = 0;
  }
}

// Only channels and queries other than the message window have a default of their kind; queries
// are told apart by subtype.
const char* background_default_key(const window_rec* rec) {
  if (!rec) return nullptr;
  if (rec->type == WINDOW_CHANNEL) return "wchannel";
  if (rec->type == WINDOW_QUERY && !is_message_window(rec)) {
    if (rec->subtype == QUERY_CHAT) return "wchat";
    if (rec->subtype == QUERY_FSERV) return "wserv";
    return "wquery";
  }
  return nullptr;
}

// ---------------------------------------------------------------- windows

void background_init_window(window_rec* rec, int load) {
  if (!rec || !has_pictures(rec)) return;
  char key[WINDOW_NAME_SIZE], value[TEXT_MAX];
  background_own_key(rec, key, sizeof key);
  value[0] = 0;
  // A window with no key of its own goes straight to the default.
  if (key[0]) read_key(key, value, sizeof value);
  if (!value_is_empty(value)) {
    // An own value wins even when its picture fails to load; the default is then not tried.
    if (load) window_load_value(rec, value, BACKGROUND_FROM_OWN);
    return;
  }
  if (load) background_read_defaults(rec);
}

void background_read_defaults(window_rec* rec) {
  // A window showing its own picture is left alone.
  if (!rec || rec->background_kind == BACKGROUND_FROM_OWN) return;
  const char* key = background_default_key(rec);
  if (!key) return;
  char value[TEXT_MAX];
  read_key(key, value, sizeof value);
  if (!value_is_empty(value)) window_load_value(rec, value, BACKGROUND_FROM_DEFAULT);
}

// Only replaces the picture: style, kind and the stored values stay as they were.
int background_set_picture(window_rec* rec, const char* path) {
  if (!rec || !path || !*path) return 0;
  char full[MAX_PATH];
  str_copy(full, path_absolute(path), sizeof full);
  picture_bitmap picture;
  if (!picture_load_bitmap(full, rec->hwnd, &picture)) return 0;
  window_picture_take(rec, &picture, full);
  return 1;
}

void background_save(window_rec* rec, int mode) {
  if (!rec) return;
  char key[WINDOW_NAME_SIZE];
  // Mode 1 writes the kind's default key, any other mode the window's own key.
  if (mode == 1) {
    const char* kind = background_default_key(rec);
    if (!kind) return;
    str_copy(key, kind, sizeof key);
  } else {
    background_own_key(rec, key, sizeof key);
  }
  if (!key[0]) return;
  // No picture writes the key with no value.
  if (!rec->background || !rec->background_file) {
    ini_write(SECTION, key, nullptr, ini_path);
    return;
  }
  char value[TEXT_MAX];
  background_value_make(rec->background_file, rec->background_style, value, sizeof value);
  ini_write(SECTION, key, value, ini_path);
}

void background_paint(window_rec* rec, int force) {
  if (!rec || !rec->hwnd) return;
  // The static flag stops a nested call while one is under way.
  static int painting = 0;
  if (painting) return;
  painting = 1;
  if (force) painted_forget(rec->hwnd);
  InvalidateRect(rec->hwnd, nullptr, FALSE);
  painting = 0;
}

void background_check_style(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  HMENU system = GetSystemMenu(window, FALSE);
  if (!system) return;
  // Unchecks every style item, then checks the current style; the items' ids are
  // BACKGROUND_MENU_FIRST plus the style.
  for (int style = BACKGROUND_CENTER; style <= BACKGROUND_PHOTO; style++)
    CheckMenuItem(system, BACKGROUND_MENU_FIRST + style, MF_BYCOMMAND | MF_UNCHECKED);
  if (rec->background)
    CheckMenuItem(system, BACKGROUND_MENU_FIRST + rec->background_style,
                  MF_BYCOMMAND | MF_CHECKED);
}

// A style outside CENTER..PHOTO (such as -1) keeps the current one. With no picture afterwards, 1
// only when no file was given. Mode 1 makes the picture its kind's default and removes the
// window's own key; otherwise it becomes the window's own.
int background_window_apply(window_rec* rec, const char* file, int style, int mode) {
  if (!rec || !has_pictures(rec)) return 0;
  if (file && *file && !background_set_picture(rec, file)) return 0;
  if (style >= BACKGROUND_CENTER && style <= BACKGROUND_PHOTO) rec->background_style = style;
  if (!rec->background) return file ? 0 : 1;
  if (mode == 1 && background_default_key(rec)) {
    background_save(rec, 1);
    // The window shows its kind's default now: its own key goes.
    char key[WINDOW_NAME_SIZE];
    background_own_key(rec, key, sizeof key);
    if (key[0]) ini_write(SECTION, key, nullptr, ini_path);
    rec->background_kind = BACKGROUND_FROM_DEFAULT;
    window_repaint(rec);
    defaults_refresh(background_default_key(rec));
    return 1;
  }
  rec->background_kind = BACKGROUND_FROM_OWN;
  background_save(rec, 0);
  window_repaint(rec);
  return 1;
}

namespace {
// The file dialog "Varn Select Background" on the program folder's pictures; 1 when a file
// was chosen (it is in file_dialog_path).
int background_file_chosen(HWND owner) {
  char title[TEXT_MAX], initial[MAX_PATH];
  string_table_get(STRING_SELECT_BACKGROUND, title);
  // The dialog starts in the program folder on "*.bmp".
  snprintf(initial, sizeof initial, "%s*.bmp", program_folder);
  return file_dialog_open(owner, FILE_DIALOG_PICTURE, title, 0, initial);
}
}  // namespace

void background_select(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !background_file_chosen(window)) return;
  // Mode 0: a chosen picture becomes the window's own.
  if (!background_window_apply(rec, file_dialog_path, -1, 0)) sound_beep(0);
}

void background_set_style(HWND window, int style) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  // An out-of-range style falls back to centre.
  if (style < BACKGROUND_CENTER || style > BACKGROUND_PHOTO) style = BACKGROUND_CENTER;
  rec->background_style = style;
  if (rec->background && rec->background_kind == BACKGROUND_FROM_DEFAULT &&
      background_default_key(rec)) {
    // The kind's default changed: every window that shows it takes the new style.
    background_save(rec, 1);
    window_repaint(rec);
    defaults_refresh(background_default_key(rec));
    return;
  }
  // A window with no picture only repaints; nothing is saved.
  if (rec->background) background_save(rec, 0);
  window_repaint(rec);
}

void background_clear(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  char key[WINDOW_NAME_SIZE];
  background_own_key(rec, key, sizeof key);
  // The own key is removed whether or not the picture came from it.
  if (key[0]) ini_write(SECTION, key, nullptr, ini_path);
  // A picture of the window's own gives way to its kind's default; a window that showed
  // the default shows no picture.
  bool had_own = rec->background && rec->background_kind == BACKGROUND_FROM_OWN;
  window_picture_take(rec, nullptr, nullptr);
  rec->background_kind = BACKGROUND_FROM_NONE;
  if (had_own) background_read_defaults(rec);
  window_repaint(rec);
}

// With a picture, makes the window's current picture its kind's default; without one, reloads the
// kind's default.
void background_use_default(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !background_default_key(rec)) return;
  if (rec->background) {
    background_window_apply(rec, nullptr, -1, 1);
    return;
  }
  rec->background_kind = BACKGROUND_FROM_NONE;
  background_read_defaults(rec);
  window_repaint(rec);
}

// Removes the kind's default and makes every window showing it drop it.
void background_default_remove(window_rec* rec) {
  const char* key = background_default_key(rec);
  if (!key) return;
  ini_write(SECTION, key, nullptr, ini_path);
  defaults_refresh(key);
}

void background_realise_palettes() {
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->palette || !rec->hwnd) continue;
    HDC dc = GetDC(rec->hwnd);
    if (!dc) continue;
    // Each window's palette is realised in its own DC and the old palette put back as a background
    // palette.
    HPALETTE old = SelectPalette(dc, rec->palette, FALSE);
    RealizePalette(dc);
    if (old) SelectPalette(dc, old, TRUE);
    ReleaseDC(rec->hwnd, dc);
  }
  background_main_palette_realise();
}

// Only drops the cached bitmap; nothing is invalidated.
void background_repaint(window_rec* rec) {
  if (rec && rec->hwnd) painted_forget(rec->hwnd);
}

int background_text_area_draw(window_rec* rec, HDC dc, int width, int height) {
  // 0 means nothing was drawn: no picture, no window, an empty area, or (below) a failed render.
  if (!rec || !rec->background || !rec->hwnd || width <= 0 || height <= 0) return 0;
  COLORREF fill = colour_rgb(colour_background);
  painted_entry* entry = painted_find(rec->hwnd, true);
  // The cached bitmap is reused only while the size, picture handle, style and fill colour all
  // match.
  if (!entry->bitmap || entry->width != width || entry->height != height ||
      entry->source != rec->background || entry->style != rec->background_style ||
      entry->fill != fill) {
    if (entry->bitmap) DeleteObject(entry->bitmap);
    entry->bitmap = render(dc, width, height, rec->background, rec->background_width,
                           rec->background_height, rec->background_style, fill);
    entry->width = width;
    entry->height = height;
    entry->source = rec->background;
    entry->style = rec->background_style;
    entry->fill = fill;
  }
  if (!entry->bitmap) return 0;
  bitmap_draw(dc, 0, 0, width, height, entry->bitmap);
  return 1;
}

// ---------------------------------------------------------------- the main area

void background_load_main() {
  char value[TEXT_MAX];
  read_key("@mdi", value, sizeof value);
  // The style is reset to normal first, so a value that is empty or fails to load leaves the
  // normal style.
  main_slot.style = BACKGROUND_NORMAL;
  if (value_is_empty(value)) return;
  char path[MAX_PATH];
  int style = 0;
  // The main area takes styles only up to BACKGROUND_TILE; a failed load keeps the slot's previous
  // picture.
  background_value_parse(value, BACKGROUND_TILE, path, sizeof path, &style);
  if (path[0] && slot_load(&main_slot, path, mdi_client)) {
    main_slot.style = style;
    main_repaint();
  }
}

int background_main_is_set() { return main_slot.picture.bitmap != nullptr; }

void background_main_paint(HWND client, HDC dc) {
  if (!main_slot.picture.bitmap) return;
  RECT area;
  GetClientRect(client, &area);
  int width = area.right, height = area.bottom;
  if (width <= 0 || height <= 0) return;
  // Rendered once per client size, with the system's application workspace colour as the fill.
  if (!main_slot.rendered || main_slot.rendered_w != width || main_slot.rendered_h != height) {
    if (main_slot.rendered) DeleteObject(main_slot.rendered);
    main_slot.rendered = render(dc, width, height, main_slot.picture.bitmap,
                                main_slot.picture.width, main_slot.picture.height,
                                main_slot.style, GetSysColor(COLOR_APPWORKSPACE));
    main_slot.rendered_w = width;
    main_slot.rendered_h = height;
  }
  if (main_slot.rendered) bitmap_draw(dc, 0, 0, width, height, main_slot.rendered);
}

void background_main_free() {
  slot_clear(&main_slot);
  // Frees the bars' pictures as well as the main area's.
  bar_background_free_all();
}

void background_main_palette_realise() {
  if (!main_slot.picture.bitmap || !mdi_client) return;
  palette_realize(mdi_client);
}

int background_main_apply(const char* file, int style) {
  if (file && *file) {
    char full[MAX_PATH];
    str_copy(full, path_absolute(file), sizeof full);
    if (!slot_load(&main_slot, full, mdi_client)) return 0;
  }
  // Styles outside CENTER..TILE keep the current one; the rest follows background_window_apply.
  if (style >= BACKGROUND_CENTER && style <= BACKGROUND_TILE) main_slot.style = style;
  if (!main_slot.picture.bitmap) return file ? 0 : 1;
  main_save();
  main_repaint();
  return 1;
}

int background_main_style() { return main_slot.style; }

void background_main_select() {
  if (!background_file_chosen(main_window)) return;
  if (!background_main_apply(file_dialog_path, -1)) sound_beep(0);
}

void background_main_clear() {
  // The picture goes before main_save, so the "@mdi" key is written with no value.
  slot_clear(&main_slot);
  main_save();
  main_repaint();
}

// ---------------------------------------------------------------- the bars

namespace {

// The switchbar has its own window; the toolbar and the tool buttons both use toolbar_window.
HWND bar_window(int bar) { return bar == BAR_SWITCHBAR ? switchbar_window() : toolbar_window(); }

void bar_changed(int bar) {
  // Lays the frame out again, repaints the bar with erasing and realises every palette.
  frame_layout();
  HWND window = bar_window(bar);
  if (window) InvalidateRect(window, nullptr, TRUE);
  palette_realize_all();
}

}  // namespace

void bar_background_load(int bar) {
  if (bar < 0 || bar >= BAR_COUNT) return;
  char value[TEXT_MAX], path[MAX_PATH];
  read_key(bar_keys[bar], value, sizeof value);
  int style = 0;
  // A max style of 0 drops any style in the value; bars are always tiled.
  background_value_parse(value, 0, path, sizeof path, &style);
  // The slot is emptied first, so a value that is empty or fails to load leaves the bar with no
  // picture.
  slot_clear(&bar_slots[bar]);
  if (path[0]) slot_load(&bar_slots[bar], path, bar_window(bar));
}

int bar_background_set(int bar, const char* path) {
  if (bar < 0 || bar >= BAR_COUNT || !path || !*path) return 0;
  char full[MAX_PATH];
  str_copy(full, path_absolute(path), sizeof full);
  if (!slot_load(&bar_slots[bar], full, bar_window(bar))) return 0;
  // The key is written as the path alone, without a style.
  ini_write(SECTION, bar_keys[bar], path_strip_program_dir(full), ini_path);
  bar_changed(bar);
  return 1;
}

void bar_background_prepare(int bar, int width, int height) {
  if (bar < 0 || bar >= BAR_COUNT) return;
  picture_slot* slot = &bar_slots[bar];
  if (!slot->picture.bitmap || width <= 0 || height <= 0) return;
  // Rendered once per size, tiled over the bar colour in a DC of the bar's window.
  if (slot->rendered && slot->rendered_w == width && slot->rendered_h == height) return;
  if (slot->rendered) DeleteObject(slot->rendered);
  HWND window = bar_window(bar);
  HDC dc = GetDC(window);
  slot->rendered = render(dc, width, height, slot->picture.bitmap, slot->picture.width,
                          slot->picture.height, BACKGROUND_TILE, colour_rgb_bar);
  ReleaseDC(window, dc);
  slot->rendered_w = width;
  slot->rendered_h = height;
}

void bar_background_clear(int bar) {
  if (bar < 0 || bar >= BAR_COUNT) return;
  slot_clear(&bar_slots[bar]);
  ini_write(SECTION, bar_keys[bar], nullptr, ini_path);
  bar_changed(bar);
}

int bar_background_is_set(int bar) {
  return bar >= 0 && bar < BAR_COUNT && bar_slots[bar].picture.bitmap != nullptr;
}

int bar_background_draw(int bar, HDC dc, const RECT* area) {
  if (!bar_background_is_set(bar)) return 0;
  int width = area->right - area->left, height = area->bottom - area->top;
  // An empty area counts as drawn though nothing is painted; 0 only when there is no picture or
  // the render failed.
  if (width <= 0 || height <= 0) return 1;
  bar_background_prepare(bar, width, height);
  picture_slot* slot = &bar_slots[bar];
  if (!slot->rendered) return 0;
  bitmap_draw(dc, area->left, area->top, width, height, slot->rendered);
  return 1;
}

void bar_background_free_all() {
  for (picture_slot& slot : bar_slots) slot_clear(&slot);
}
