/*
 * Remembers window placements in the [windows] section of the configuration file and lays out the
 * parts of a child window. A window's key is its own name, a per-kind default ("wdchannel",
 * "wdquery") or its kind's key; window_pos_read_key picks one when a window opens and sets
 * placement_saved so later saves keep writing there. Placements are stored as seven
 * comma-separated numbers, written from GetWindowPlacement by window_pos_save and applied by
 * window_pos_read or, before creation, by window_initial_rect. window_layout_compute splits a
 * client area among edit box, nick list, scroll bar and text. Work areas come per monitor only
 * when the monitor functions load from user32 and the dual-monitor option is on.
 */
#include "core/layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ini_cache.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"

// Called by window_pos_read to keep a window on top when its placement says so; while null, a
// stored ontop value is ignored.
void (*window_pos_ontop_set)(HWND window, int on);

namespace {

constexpr const char* SECTION = "windows";

// This private query is stored under "wmessage" instead of "wquery", never gets a key of its own
// and never uses the "wdquery" default.
bool is_message_window(const window_rec* rec) {
  return rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE &&
         _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0;
}

// The keys of [windows] that belong to the frame, to kinds of window and to dialogs.
bool is_shared_key(const char* name) {
  static const char* const shared[] = {
      "main",    "status", "scripts", "playctrl", "wdchannel", "wdquery",  "wchannel",
      "wquery",  "wchat",  "wserv",   "wmessage", "wdccs",     "wdccg",    "wlist",
      "wfinger", "wwwwlist", "wnotify", "wlinks"};
  // The name is turned into a key first, so the comparison sees the same text the file would hold.
  char key[WINDOW_NAME_SIZE];
  ini_key_safe(key, sizeof key, name);
  for (const char* s : shared)
    if (_stricmp(key, s) == 0) return true;
  return false;
}

// Kinds whose placement may be remembered under the window's own name. A query whose nick
// makes one of the shared keys ("main", "status", "wquery" ...) has no key of its own: it
// neither opens at that placement nor rewrites it.
bool has_own_key(const window_rec* rec) {
  return rec->type == WINDOW_CHANNEL ||
         (rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE && !is_message_window(rec) &&
          !is_shared_key(rec->name)) ||
         rec->type == WINDOW_CUSTOM;
}

// The key of the window's kind.
const char* kind_key(const window_rec* rec) {
  switch (rec->type) {
    case WINDOW_STATUS: return "status";
    case WINDOW_CHANNEL: return "wchannel";
    case WINDOW_QUERY:
      if (rec->subtype == QUERY_CHAT) return "wchat";
      if (rec->subtype == QUERY_FSERV) return "wserv";
      return is_message_window(rec) ? "wmessage" : "wquery";
    case WINDOW_DCC: return rec->subtype == DCC_GET ? "wdccg" : "wdccs";
    case WINDOW_CHANNELS_LIST: return "wlist";
    case WINDOW_FINGER: return "wfinger";
    case WINDOW_URL_LIST: return "wwwwlist";
    case WINDOW_NOTIFY: return "wnotify";
    case WINDOW_LINKS: return "wlinks";
    // Other types have no kind key, so saving, reading and closing do nothing for them.
    default: return nullptr;
  }
}

// Only the first character is tested: a key counts as stored when its value is not empty, and
// ini_get answers a missing key without reading the file.
bool key_stored(const char* key) {
  char value[64];
  ini_get(SECTION, key, "", value, sizeof value);
  return value[0] != 0;
}

// own_key returns this one buffer, so each call overwrites the last result; a caller that keeps
// the key across other calls must copy it.
char key_buffer[WINDOW_NAME_SIZE];

const char* own_key(const window_rec* rec) {
  ini_key_safe(key_buffer, sizeof key_buffer, rec->name);
  return key_buffer;
}

// The area a window's position is kept in: the MDI client for a child, else the work area
// of its monitor.
void placement_area(HWND window, RECT* area) {
  if (window_is_mdi_child(window))
    GetClientRect(mdi_client, area);
  else
    monitor_work_area(window, nullptr, area, 0);
}

}  // namespace

// ---------------------------------------------------------------- values

void window_placement_parse(const char* text, window_placement* out) {
  // Fields that are missing or hold no number keep these values, so mdi_child defaults to 1 and
  // all others to 0. For example "10,200,,150" gives left 10, width 200, top 0, height 150, state
  // 0, mdi_child 1, ontop 0.
  int values[7] = {0, 0, 0, 0, 0, 1, 0};
  const char* p = text ? text : "";
  for (int i = 0; i < 7 && *p; i++) {
    char* end = nullptr;
    long number = strtol(p, &end, 10);
    // When strtol converts nothing it leaves end at p, so the value stays at its default and the
    // loop skips on to the next comma.
    if (end != p) values[i] = static_cast<int>(number);
    p = end;
    while (*p && *p != ',') p++;
    if (*p == ',') p++;
  }
  out->left = values[0];
  out->width = values[1];
  out->top = values[2];
  out->height = values[3];
  out->state = values[4];
  out->mdi_child = values[5];
  out->ontop = values[6];
}

// The order left, width, top, height matches window_placement_parse, so a formatted value parses
// back to the same fields.
void window_placement_format(const window_placement* p, char* out, size_t size) {
  snprintf(out, size, "%d,%d,%d,%d,%d,%d,%d", p->left, p->width, p->top, p->height, p->state,
           p->mdi_child, p->ontop);
}

// Returns 1 only when the key holds a non-empty value; a null or missing key parses
// WINDOW_PLACEMENT_DEFAULT and returns 0.
int window_placement_read(const char* key, window_placement* out) {
  char value[TEXT_MAX] = "";
  if (key) ini_get(SECTION, key, "", value, sizeof value);
  int found = value[0] != 0;
  window_placement_parse(found ? value : WINDOW_PLACEMENT_DEFAULT, out);
  return found;
}

// Only a position too far right or down is pulled back, so that PLACEMENT_EDGE pixels stay inside
// the area; -1 means no position and is kept, and negative positions are not changed.
void window_placement_clamp(window_placement* p, const RECT* area) {
  if (p->left != -1 && p->left > area->right - PLACEMENT_EDGE) p->left = area->right - PLACEMENT_EDGE;
  if (p->top != -1 && p->top > area->bottom - PLACEMENT_EDGE) p->top = area->bottom - PLACEMENT_EDGE;
}

// ---------------------------------------------------------------- keys

const char* window_pos_key(const window_rec* rec) {
  if (!rec) return nullptr;
  // Custom windows always use their own key; channels and private queries use theirs only after
  // placement_saved is set.
  if (rec->type == WINDOW_CUSTOM || (has_own_key(rec) && rec->placement_saved)) return own_key(rec);
  return kind_key(rec);
}

// Every query except the message window, chats and file servers included, shares "wdquery".
const char* window_pos_default_key(const window_rec* rec) {
  if (!rec) return nullptr;
  if (rec->type == WINDOW_CHANNEL) return "wdchannel";
  if (rec->type == WINDOW_QUERY && !is_message_window(rec)) return "wdquery";
  return nullptr;
}

// Tried in order: the own key when it holds a value (which also sets placement_saved, so later
// saves go there), then a stored default key, then the kind key.
const char* window_pos_read_key(window_rec* rec) {
  if (!rec) return nullptr;
  if (rec->type == WINDOW_CUSTOM) return own_key(rec);
  if (has_own_key(rec) && key_stored(own_key(rec))) {
    rec->placement_saved = 1;
    return own_key(rec);
  }
  const char* fallback = window_pos_default_key(rec);
  if (fallback && key_stored(fallback)) return fallback;
  return kind_key(rec);
}

// ---------------------------------------------------------------- saving and reading

void window_pos_save(HWND window, int flag, int mode) {
  if (!window) return;
  window_rec* rec = window_find_by_hwnd(window);
  const char* key;
  // The frame always uses "main". For other windows mode 1 writes the per-kind default, flag makes
  // an own-key kind start using its own key, and mode 2 below stores the size with no position.
  if (window == main_window) {
    key = "main";
  } else {
    if (!rec) return;
    if (mode == 1) {
      key = window_pos_default_key(rec);
      if (!key) return;
    } else {
      if (flag && has_own_key(rec)) rec->placement_saved = 1;
      key = window_pos_key(rec);
    }
  }
  if (!key) return;
  char key_copy[WINDOW_NAME_SIZE];
  // Copied so the write below keeps this key even if own_key's shared buffer is reused.
  str_copy(key_copy, key, sizeof key_copy);

  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(window, &wp)) return;
  window_placement p;
  p.left = wp.rcNormalPosition.left;
  p.top = wp.rcNormalPosition.top;
  p.width = wp.rcNormalPosition.right - wp.rcNormalPosition.left;
  p.height = wp.rcNormalPosition.bottom - wp.rcNormalPosition.top;
  if (window == main_window && GetSystemMetrics(SM_CMONITORS) > 1) {
    // Normal positions of top-level windows are relative to the work area.
    RECT work, whole;
    monitor_work_area(window, nullptr, &work, 0);
    monitor_work_area(window, nullptr, &whole, 1);
    p.left += work.left - whole.left;
    // With the taskbar 40 pixels wide on the left, work.left is 40 and whole.left 0, so a stored
    // left grows by 40.
    p.top += work.top - whole.top;
  }
  RECT client;
  GetClientRect(window, &client);
  // A window with a zero-height client area that is not minimised saves rolled_height, when
  // positive, instead of its collapsed height.
  if (rec && client.bottom - client.top == 0 && !IsIconic(window) && rec->rolled_height > 0)
    p.height = rec->rolled_height;
  p.state = IsIconic(window) ? 1 : IsZoomed(window) ? 2 : 0;
  p.mdi_child = window_is_mdi_child(window);
  // 161 is the value of SYSCMD_ON_TOP; GetMenuState returns -1 when the menu has no such item, and
  // then only WS_EX_TOPMOST decides.
  UINT check = GetMenuState(GetSystemMenu(window, FALSE), 161, MF_BYCOMMAND);
  p.ontop = (check != static_cast<UINT>(-1) && (check & MF_CHECKED)) ||
                    (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST)
                ? 1
                : 0;
  if (mode == 2) p.left = p.top = -1;
  char value[100];
  window_placement_format(&p, value, sizeof value);
  // ini_write also empties the ini_get cache, so the next read sees this value.
  ini_write(SECTION, key_copy, value, ini_path);
}

void window_pos_read(HWND window, const char* key) {
  if (!window || !key) return;
  window_placement p;
  window_placement_read(key, &p);
  RECT area;
  placement_area(window, &area);
  window_placement_clamp(&p, &area);
  // Restored first, so MoveWindow moves the normal window and a stored state is then applied from
  // normal.
  if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
  RECT current;
  GetWindowRect(window, &current);
  // GetWindowRect gives screen coordinates, while MoveWindow of an MDI child takes coordinates in
  // the MDI client.
  if (window_is_mdi_child(window))
    MapWindowPoints(nullptr, mdi_client, reinterpret_cast<POINT*>(&current), 2);
  int width = p.width > 0 ? p.width : current.right - current.left;
  int height = p.height > 0 ? p.height : current.bottom - current.top;
  // A missing size keeps the current size and position; -1 keeps the position alone. For example
  // "-1,300,-1,200" gives a 300 by 200 window where it already is.
  int left = p.left == -1 || p.width <= 0 ? current.left : p.left;
  int top = p.top == -1 || p.height <= 0 ? current.top : p.top;
  MoveWindow(window, left, top, width, height, TRUE);
  if (p.state == 2) {
    // An MDI child is maximised through the MDI client so that the client manages it.
    if (window_is_mdi_child(window))
      SendMessageA(mdi_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window), 0);
    else
      ShowWindow(window, SW_MAXIMIZE);
  } else if (p.state == 1) {
    ShowWindow(window, SW_MINIMIZE);
  }
  if (p.ontop && window_pos_ontop_set) window_pos_ontop_set(window, 1);
}

void window_pos_forget(HWND window, int mode) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  const char* key = mode == 1 ? window_pos_default_key(rec) : window_pos_key(rec);
  if (!key) return;
  // A null value removes the key; mode 0 also clears placement_saved, so later saves fall back to
  // the kind key.
  ini_write(SECTION, key, nullptr, ini_path);
  if (mode == 0 && has_own_key(rec)) rec->placement_saved = 0;
}

void window_pos_close_save(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  // On close a placement is saved only over a key that already holds one; a window using its own
  // key never falls back to the kind key.
  if ((has_own_key(rec) && rec->placement_saved) || rec->type == WINDOW_CUSTOM) {
    if (key_stored(own_key(rec))) window_pos_save(window, 0, 0);
    return;
  }
  const char* key = kind_key(rec);
  if (key && key_stored(key)) window_pos_save(window, 0, 0);
}

// ---------------------------------------------------------------- new windows

void window_initial_rect_from(const window_placement* placement, const RECT* area,
                              RECT* geometry) {
  // Clamped on a copy, so the caller's placement is unchanged.
  window_placement p = *placement;
  window_placement_clamp(&p, area);
  // Without a size every field becomes CW_USEDEFAULT. Otherwise right and bottom hold the width
  // and height, not corners, and a -1 position asks for the default position only.
  if (p.width <= 0 || p.height <= 0) {
    geometry->left = geometry->top = CW_USEDEFAULT;
    geometry->right = geometry->bottom = CW_USEDEFAULT;
    return;
  }
  geometry->right = p.width;
  geometry->bottom = p.height;
  if (p.left == -1 || p.top == -1) {
    geometry->left = geometry->top = CW_USEDEFAULT;
  } else {
    geometry->left = p.left;
    geometry->top = p.top;
  }
}

void window_initial_rect(window_rec* rec, RECT* geometry) {
  window_placement p;
  // window_pos_read_key may set placement_saved here, before the window exists.
  window_placement_read(window_pos_read_key(rec), &p);
  RECT area;
  // Clamped to the MDI client when the placement is a child's and the client exists, else to the
  // work area of the frame's monitor.
  if (p.mdi_child && mdi_client)
    GetClientRect(mdi_client, &area);
  else
    monitor_work_area(main_window, nullptr, &area, 0);
  window_initial_rect_from(&p, &area, geometry);
}

// ---------------------------------------------------------------- layout

int window_editbox_multiline_wanted(const window_rec* rec) {
  if (!rec || !option_get(OPT_MULTILINE_EDITBOX)) return 0;
  if (rec->type == WINDOW_CHANNEL) return 1;
  return rec->type == WINDOW_QUERY && (rec->subtype == QUERY_PRIVATE || rec->subtype == QUERY_CHAT);
}

int window_editbox_height(const window_rec* rec) {
  // Only the value 2 gives two lines. For example a line height of 16 and a margin of 3 give
  // 2×16+6 = 38 for two lines.
  int lines = rec->editbox_lines == 2 ? 2 : 1;
  return rec->line_height * lines + 2 * rec->editbox_margin;
}

void window_layout_compute(const window_rec* rec, const RECT* client, int scrollbar_width,
                           window_layout_rects* out) {
  // Zeroed so parts that are not placed stay empty and listbox_shown stays 0.
  memset(out, 0, sizeof *out);
  RECT area = *client;
  switch (rec->type) {
    case WINDOW_STATUS:
    case WINDOW_CHANNEL:
    case WINDOW_QUERY:
    case WINDOW_CUSTOM: {
      int edit_height = rec->editbox ? window_editbox_height(rec) : 0;
      // The edit box is capped at the client height; with no edit box it becomes an empty
      // rectangle at the bottom.
      if (edit_height > area.bottom - area.top) edit_height = area.bottom - area.top;
      out->editbox = {area.left, area.bottom - edit_height, area.right, area.bottom};
      RECT above = {area.left, area.top, area.right, area.bottom - edit_height};
      if (rec->listbox) {
        bool off = rec->nicklist_side == NICKLIST_OFF ||
                   (rec->type == WINDOW_CHANNEL && !rec->nicklist_shown);
        int width = rec->nicklist_width;
        if (width > above.right - above.left) width = above.right - above.left;
        if (!off && width > 0) {
          out->listbox_shown = 1;
          if (rec->nicklist_side == NICKLIST_LEFT) {
            out->listbox = {above.left, above.top, above.left + width, above.bottom};
            above.left += width;
          } else {
            out->listbox = {above.right - width, above.top, above.right, above.bottom};
            above.right -= width;
          }
        }
      }
      // Taken from the right of what the nick list left: in a 500-wide client with a 100-wide
      // right nick list and a 17-wide bar, the list is 400–500, the bar 383–400 and the text
      // 0–383.
      if (rec->scrollbar) {
        int width = scrollbar_width;
        if (width > above.right - above.left) width = above.right - above.left;
        out->scrollbar = {above.right - width, above.top, above.right, above.bottom};
        above.right -= width;
      }
      out->text = above;
      break;
    }
    case WINDOW_LINKS:
    case WINDOW_FINGER:
      // Shown as text: the text area with its scroll bar in place of the list box.
      if (rec->list_as_text) {
        if (rec->scrollbar) {
          int width = scrollbar_width;
          if (width > area.right - area.left) width = area.right - area.left;
          out->scrollbar = {area.right - width, area.top, area.right, area.bottom};
          area.right -= width;
        }
        out->text = area;
        break;
      }
      out->listbox = area;
      out->listbox_shown = 1;
      // The text gets an empty rectangle at the top-left corner.
      out->text = {area.left, area.top, area.left, area.top};
      break;
    case WINDOW_CHANNELS_LIST:
    case WINDOW_URL_LIST:
    case WINDOW_NOTIFY:
      out->listbox = area;
      out->listbox_shown = 1;
      out->text = {area.left, area.top, area.left, area.top};
      break;
    default:
      out->text = area;
      break;
  }
}

window_rec* window_text_rect(HWND window, RECT* out, int flag) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return nullptr;
  // left -1 marks text_rect as never computed; flag forces a new computation. An unknown window
  // returns null and out is left unchanged.
  if (flag || rec->text_rect.left == -1) {
    RECT client;
    GetClientRect(window, &client);
    window_layout_rects rects;
    window_layout_compute(rec, &client, GetSystemMetrics(SM_CXVSCROLL), &rects);
    rec->text_rect = rects.text;
  }
  if (out) *out = rec->text_rect;
  return rec;
}

void window_scrollbar_update(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->scrollbar) return;
  // The range is the last line's index; the position is clamped to 0..range without changing
  // scroll_pos. For example 10 lines and scroll_pos 12 give range 9 and position 9.
  rec->scroll_range = rec->line_count > 0 ? rec->line_count - 1 : 0;
  int position = rec->scroll_pos;
  if (position > rec->scroll_range) position = rec->scroll_range;
  if (position < 0) position = 0;
  // The range is set without redrawing, so the bar is drawn once, when the position is set.
  SetScrollRange(rec->scrollbar, SB_CTL, 0, rec->scroll_range, FALSE);
  SetScrollPos(rec->scrollbar, SB_CTL, position, TRUE);
}

// ---------------------------------------------------------------- monitors

namespace {

typedef BOOL(WINAPI* monitor_info_fn)(HMONITOR, LPMONITORINFO);
typedef HMONITOR(WINAPI* monitor_from_point_fn)(POINT, DWORD);
typedef HMONITOR(WINAPI* monitor_from_window_fn)(HWND, DWORD);

struct monitor_functions {
  int loaded;
  monitor_info_fn info;
  monitor_from_point_fn from_point;
  monitor_from_window_fn from_window;
};
monitor_functions monitors;

// loaded is set before the lookup, so a failed lookup is not tried again; a function not found
// stays null and monitor_work_area falls back to one area.
void monitor_functions_load() {
  if (monitors.loaded) return;
  monitors.loaded = 1;
  HMODULE user = GetModuleHandleA("user32.dll");
  if (!user) return;
  monitors.info = reinterpret_cast<monitor_info_fn>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetMonitorInfoA")));
  monitors.from_point = reinterpret_cast<monitor_from_point_fn>(
      reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromPoint")));
  monitors.from_window = reinterpret_cast<monitor_from_window_fn>(
      reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromWindow")));
}

}  // namespace

// Work areas are per monitor only when there are two or more monitors, all three functions were
// found and the dual-monitor option is on.
int monitor_areas_per_monitor(int monitor_count, int functions_found, int dual_monitor_option) {
  return monitor_count > 1 && functions_found && dual_monitor_option ? 1 : 0;
}

int monitor_work_area(HWND window, const POINT* point, RECT* out, int whole) {
  monitor_functions_load();
  if (!monitor_areas_per_monitor(GetSystemMetrics(SM_CMONITORS),
                                 monitors.info && monitors.from_point && monitors.from_window,
                                 option_get(OPT_DUAL_MONITOR))) {
    // One area for all: whole gives the desktop window's rectangle, otherwise the system work
    // area; every path returns 1.
    if (whole)
      GetWindowRect(GetDesktopWindow(), out);
    else
      SystemParametersInfoA(SPI_GETWORKAREA, 0, out, 0);
    return 1;
  }
  // A point, when given, chooses the monitor instead of the window; either way the nearest monitor
  // is taken.
  HMONITOR monitor = point ? monitors.from_point(*point, MONITOR_DEFAULTTONEAREST)
                           : monitors.from_window(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  info.cbSize = sizeof info;
  // When no monitor or its information can be had, the system work area is used even when whole
  // was asked for.
  if (!monitor || !monitors.info(monitor, &info)) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, out, 0);
    return 1;
  }
  *out = whole ? info.rcMonitor : info.rcWork;
  return 1;
}
