/*
 * Keeps the life of the window records and their windows: freeing a record's handles and lists,
 * activating and showing windows, closing them with each kind's own steps, and keeping the
 * per-window switches and the system menu. window_close only decides whether a window may go; the
 * record is freed by window_on_destroy, or by window_destroy when the handle is already gone. A
 * freed record is unlinked from window_list and released. The globals active_window, status_window
 * and event_window name windows by handle, and window_on_destroy clears them. Server access and
 * event raising go through the replaceable function pointers, so the closing steps work with no
 * connection at all. Switches are read from and written to INI sections under keys made by
 * window_switch_key.
 */
#include "ui/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/ini_cache.h"
#include "core/layout.h"
#include "core/script_events.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/parser.h"
#include "ui/background.h"
#include "ui/buffer_save.h"
#include "ui/child_window.h"
#include "ui/fonts.h"
#include "ui/logging.h"
#include "ui/nicklist.h"
#include "ui/switchbar.h"
#include "ui/url_list.h"

namespace {

int not_connected(int) { return 0; }
int not_sent(const char*, int) { return 0; }
void not_parsed(const char*) {}

}  // namespace

// window_close calls the server only through these pointers, never directly.
int (*window_server_connected)(int mode) = not_connected;
int (*window_server_send)(const char* text, int tag) = not_sent;
void (*window_server_parse)(const char* line) = not_parsed;
int (*window_event_raise)(irc_message* context, const char* name, int code,
                          int pass) = event_trigger;

// Filled by window_events_load(nullptr); a channel's kinds left at 0 in its record follow these
// numbers.
int window_events_default[WINDOW_EVENT_KINDS];

namespace {

// Forwards to ini_get; kept apart so every read in this file goes through one place.
void ini_read(const char* section, const char* key, const char* fallback, char* out,
              DWORD size) {
  ini_get(section, key, fallback, out, size);
}

// A window of the single message window kind.
bool is_message_window(const window_rec* rec) {
  // The name is compared without regard to case, so a query of another type or subtype with the
  // same name is not the message window.
  return rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE &&
         _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0;
}

// Walks the links through a pointer to each next field, so removing the head needs no special
// case; a record not in the list is left alone.
void window_unlink(window_rec* rec) {
  window_rec** link = &window_list;
  while (*link) {
    if (*link == rec) {
      *link = rec->next;
      rec->next = nullptr;
      return;
    }
    link = &(*link)->next;
  }
}

}  // namespace

// ---------------------------------------------------------------- records

void (*window_picture_release)(HBITMAP picture) = nullptr;

// The editbox is unsubclassed only while its window still exists. A cached background is not
// deleted here. The picture hook runs before DeleteObject, so a DC holding the bitmap can let it
// go first. Unlinking comes before release, so window_list never points at a released record.
void window_rec_free(window_rec* rec) {
  if (!rec) return;
  if (rec->editbox && rec->editbox_proc && IsWindow(rec->editbox)) editbox_unsubclass(rec->editbox);
  rec->editbox_proc = nullptr;
  if (rec->font) DeleteObject(rec->font);
  if (rec->background && !rec->background_cached) DeleteObject(rec->background);
  free(rec->background_file);
  if (rec->palette) DeleteObject(rec->palette);
  if (rec->log_name[0]) log_session_close(rec);
  rec->log_handle = -1;
  line_list_free(rec->log_lines);
  line_list_free(rec->nicks);
  line_list_free(rec->nicks_aux);
  hash_table_clear(&rec->nick_hash, 1);
  line_list_free(rec->lines);
  line_list_free(rec->input_history);
  line_list_free(rec->click_list);
  line_list_free(rec->ban_list);
  if (rec->font2) DeleteObject(rec->font2);
  if (rec->icon) DestroyIcon(rec->icon);
  if (rec->picture) {
    if (window_picture_release) window_picture_release(rec->picture);
    DeleteObject(rec->picture);
  }
  window_unlink(rec);
  window_rec_release(rec);
}

// next is read before each free, because window_rec_free unlinks the record and clears its next
// field.
void window_rec_free_all() {
  window_rec* rec = window_list;
  while (rec) {
    window_rec* next = rec->next;
    window_rec_free(rec);
    rec = next;
  }
  window_list = nullptr;
}

// ---------------------------------------------------------------- activation

void window_focus_control(HWND window) {
  // A minimised window gets no focus in its editbox. A list shown as text is not given the focus
  // either.
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  if (rec->editbox && !IsIconic(window))
    SetFocus(rec->editbox);
  else if (rec->listbox && !rec->list_as_text)
    SetFocus(rec->listbox);
}

// Restores and raises the window every time. The window is only activated and made foreground
// while the application is active. An MDI child is activated through the MDI client, and the
// frame, not the child, goes to the foreground. active_window is set in either case. Both the old
// and the new switchbar buttons are refreshed, so the highlight moves.
void window_activate(HWND window, HWND previous) {
  if (!window || !IsWindow(window)) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  BringWindowToTop(window);
  if (app_active) {
    if (window_is_mdi_child(window))
      SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    else
      SetActiveWindow(window);
    SetForegroundWindow(window_is_mdi_child(window) ? main_window : window);
    window_focus_control(window);
  }
  active_window = window;
  if (switchbar_is_shown()) {
    if (previous && previous != window) switchbar_refresh(previous);
    switchbar_refresh(window);
  }
}

// SW_SHOWNA and SWP_NOACTIVATE leave activation alone when activate is 0. Focus is still moved to
// the window's control in either case.
void window_show(HWND window, int activate) {
  if (!window || !IsWindow(window)) return;
  if (IsIconic(window))
    ShowWindow(window, SW_RESTORE);
  else
    ShowWindow(window, SW_SHOWNA);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE));
  if (activate && window_is_mdi_child(window))
    SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  window_focus_control(window);
}

// ---------------------------------------------------------------- closing

int window_close_event(HWND window) {
  // event_window is pointed at the closing window for the handlers and restored after. The second
  // pass runs only if the first left the window in place. The result is 0 when a handler already
  // closed it.
  HWND saved_window = event_window;
  event_window = window;
  window_event_raise(nullptr, "CLOSE", EVENT_CLOSE, 1);
  if (window_find_by_hwnd(window)) window_event_raise(nullptr, "CLOSE", EVENT_CLOSE, 0);
  event_window = saved_window;
  return window_find_by_hwnd(window) ? 1 : 0;
}

// Returns 1 when the caller may destroy the window. It returns 0 when the close is refused, or
// when the window is already gone. The status window refuses with a beep unless the global closing
// flag is set.
int window_close(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 1;
  switch (rec->type) {
    case WINDOW_STATUS:
      if (!closing) {
        sound_beep(0);
        return 0;
      }
      status_window = nullptr;
      break;
    case WINDOW_CHANNEL:
      // A channel not yet left, not closing, and connected (mode 2) first parses a PART from its
      // own nick, e.g. ":me!u@h PART #a", as if the server had sent it. It then sends "PART #a" to
      // the server.
      if (rec->subtype != CHANNEL_LEFT && !closing && !rec->closing && window_server_connected(2)) {
        // Set before the PART, so a nested close of the same window skips this block.
        rec->closing = 1;
        char channel[WINDOW_NAME_SIZE];
        // The name is copied because the parse can free the record.
        str_copy(channel, rec->name, sizeof channel);
        char line[TEXT_MAX];
        const char* nick = server_own_nick();
        snprintf(line, sizeof line, ":%s!%s PART %s", nick, server_own_address(), channel);
        window_server_parse(line);
        snprintf(line, sizeof line, "PART %s\n", channel);
        window_server_send(line, 0);
        // The part may already have closed the window (and freed its record).
        rec = window_find_by_hwnd(window);
        if (!rec) return 0;
      }
      window_pos_close_save(window);
      if (window_kind_of(rec).closing) window_kind_of(rec).closing(window, rec);
      break;
    case WINDOW_QUERY:
      if (rec->subtype == QUERY_CHAT || rec->subtype == QUERY_FSERV) {
        // The chat's owner raises CLOSE with the chat current and ends the chat.
        if (window_kind_of(rec).closing && !window_kind_of(rec).closing(window, rec)) return 0;
      } else if (!rec->closing) {
        // Marked before the event, so a CLOSE handler that closes the window again does not raise
        // CLOSE twice.
        rec->closing = 1;
        if (remote_enabled() && !window_close_event(window)) return 0;
      }
      window_pos_close_save(window);
      break;
    case WINDOW_DCC:
    case WINDOW_CHANNELS_LIST:
    case WINDOW_FINGER:
      // The owner may refuse (the channels list while it is being received).
      if (window_kind_of(rec).closing && !window_kind_of(rec).closing(window, rec)) return 0;
      window_pos_close_save(window);
      break;
    case WINDOW_URL_LIST:
    case WINDOW_NOTIFY:
    case WINDOW_LINKS:
      window_pos_close_save(window);
      break;
    case WINDOW_CUSTOM:
      if (!rec->closing) {
        rec->closing = 1;
        if (remote_enabled() && !window_close_event(window)) return 0;
      }
      break;
    default:
      break;
  }
  // The owner or an event may have destroyed the window during the steps above; then 0, so it is
  // not destroyed twice.
  return window_find_by_hwnd(window) ? 1 : 0;
}

// Marking the record closing makes any window_close that runs during destruction skip the PART and
// the CLOSE event.
void window_destroy(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (rec) rec->closing = 1;
  // With no window, no destroy message will come to free the record, so it is freed here.
  if (!IsWindow(window)) {
    if (rec) window_rec_free(rec);
    return;
  }
  if (window_is_mdi_child(window))
    SendMessageA(mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  else
    DestroyWindow(window);
}

// The globals are cleared first, so nothing run from the kind's hook or the switchbar refresh
// reaches the dying handle through them.
void window_on_destroy(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  if (active_window == window) active_window = nullptr;
  if (status_window == window) status_window = nullptr;
  if (event_window == window) event_window = nullptr;
  if (window_kind_of(rec).destroyed) window_kind_of(rec).destroyed(window);
  // The handle is cleared before the free, so the record no longer matches the window.
  rec->hwnd = nullptr;
  window_rec_free(rec);
  // The switchbar is laid out again without the dead window's button, and a message is posted to
  // the status window if one remains.
  if (switchbar_is_shown()) {
    switchbar_layout();
    switchbar_refresh(nullptr);
    if (status_window) PostMessageA(status_window, WM_CHILD_MAXIMISED, 0, 0);
  }
}

void window_close_all() {
  // Closing one window may close or free others: take the handles first and look each up
  // again before asking it.
  std::vector<HWND> handles;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd) handles.push_back(rec->hwnd);
  if (handles.empty()) return;
  // Every window but the one at the head of window_list is asked first; the head window is asked
  // last.
  for (size_t i = 1; i < handles.size(); i++)
    if (window_find_by_hwnd(handles[i]) && IsWindow(handles[i]))
      SendMessageA(handles[i], WM_CLOSE, 0, 0);
  if (window_find_by_hwnd(handles[0]) && IsWindow(handles[0]))
    SendMessageA(handles[0], WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- switches

void window_switch_key(const window_rec* rec, int section_kind, char* out, size_t size) {
  // Fixed kinds get their fixed key; other windows use their name made safe. Under
  // SWITCH_KEY_SPEAK, windows other than channels and queries use the part after the first blank,
  // e.g. "@a b" gives a key from "b". That path returns before the reserved check.
  const char* fixed = nullptr;
  if (section_kind == SWITCH_KEY_ONTOP) {
    switch (rec->type) {
      case WINDOW_STATUS: fixed = "ostatus"; break;
      case WINDOW_QUERY: if (is_message_window(rec)) fixed = "omessage"; break;
      case WINDOW_DCC: fixed = rec->subtype == DCC_GET ? "odccg" : "odccs"; break;
      case WINDOW_CHANNELS_LIST: fixed = "olist"; break;
      case WINDOW_FINGER: fixed = "ofinger"; break;
      case WINDOW_URL_LIST: fixed = "ourl"; break;
      case WINDOW_NOTIFY: fixed = "onotify"; break;
      case WINDOW_LINKS: fixed = "olinks"; break;
      default: break;
    }
  } else if (section_kind == SWITCH_KEY_TIMESTAMP) {
    if (rec->type == WINDOW_STATUS) fixed = "ostatus";
    else if (is_message_window(rec)) fixed = "omessage";
  } else if (section_kind == SWITCH_KEY_SPEAK) {
    if (is_message_window(rec)) {
      fixed = "omessage";
    } else if (rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY) {
      const char* blank = strchr(rec->name, ' ');
      ini_key_safe(out, size, blank ? blank + 1 : rec->name);
      return;
    }
  } else if (is_message_window(rec)) {
    fixed = "wmessage";
  }
  if (fixed) {
    str_copy(out, fixed, size);
    return;
  }
  // e.g. a query named "omessage" that is not the message window, under SWITCH_KEY_ONTOP: fixed
  // stays null, out becomes "omessage", it matches ontop_keys and is emptied.
  ini_key_safe(out, size, rec->name);
  // A name from outside (a query's nick) that is one of the section's own keys would read
  // and write the global switch or another window's: such a window's switch is not kept.
  static const char* const timestamp_keys[] = {"timestamp", "ostatus", "omessage"};
  static const char* const ontop_keys[] = {"ostatus", "omessage", "odccs",   "odccg", "olist",
                                           "ofinger", "ourl",     "onotify", "olinks"};
  static const char* const display_keys[] = {"wmessage"};
  static const char* const speak_keys[] = {"omessage"};
  // SWITCH_KEY_DISPLAY keeps the one-entry default; SWITCH_KEY_SPEAK changes only the table, as
  // its count is also 1.
  const char* const* reserved = display_keys;
  size_t count = 1;
  if (section_kind == SWITCH_KEY_TIMESTAMP) {
    reserved = timestamp_keys;
    count = sizeof timestamp_keys / sizeof *timestamp_keys;
  } else if (section_kind == SWITCH_KEY_ONTOP) {
    reserved = ontop_keys;
    count = sizeof ontop_keys / sizeof *ontop_keys;
  } else if (section_kind == SWITCH_KEY_SPEAK) {
    reserved = speak_keys;
  }
  for (size_t i = 0; i < count; i++)
    if (_stricmp(out, reserved[i]) == 0) out[0] = 0;
}

namespace {

// The system-menu command id inserted by window_system_menu and handled in window_sysmenu_command;
// its check mark also records the state.
constexpr int SC_ONTOP = 161;

// The z-order and the check mark are always changed together, so window_is_ontop can read either.
void frame_ontop_apply(HWND window, int on) {
  SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CheckMenuItem(GetSystemMenu(window, FALSE), SC_ONTOP, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// GetMenuState returns -1 when the menu has no such item. The window's extended style then
// decides.
int window_is_ontop(HWND window) {
  UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_ONTOP, MF_BYCOMMAND);
  if (state != static_cast<UINT>(-1) && (state & MF_CHECKED)) return 1;
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0;
}

}  // namespace

void window_ontop_set(HWND window, int on) {
  if (!window) return;
  // A negative on toggles the current state.
  if (on < 0) on = !window_is_ontop(window);
  frame_ontop_apply(window, on);
  if (window == main_window) {
    // The frame's switch is one of the options: kept there, it is saved with them.
    frame_on_top = on ? 1 : 0;
    settings_save();
    return;
  }
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  char key[WINDOW_NAME_SIZE];
  window_switch_key(rec, SWITCH_KEY_ONTOP, key, sizeof key);
  // On is written as "on" and off with a null value; nothing is written when the key is empty.
  if (key[0]) ini_write("ontop", key, on ? "on" : nullptr, ini_path);
}

// Only "on" is applied; any other or missing value leaves the window as created.
void window_ontop_load(window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  char key[WINDOW_NAME_SIZE];
  window_switch_key(rec, SWITCH_KEY_ONTOP, key, sizeof key);
  if (!key[0]) return;
  char value[16];
  ini_read("ontop", key, "", value, sizeof value);
  if (_stricmp(value, "on") == 0) frame_ontop_apply(rec->hwnd, 1);
}

void window_timestamp_toggle(HWND window, int setting) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  // Out-of-range settings fall back to the default.
  if (setting < TIMESTAMP_OFF || setting > TIMESTAMP_DEFAULT) setting = TIMESTAMP_DEFAULT;
  rec->timestamp = setting;
  char key[WINDOW_NAME_SIZE];
  window_switch_key(rec, SWITCH_KEY_TIMESTAMP, key, sizeof key);
  // The default writes a null value, unlike on and off.
  const char* value = setting == TIMESTAMP_ON ? "on" : setting == TIMESTAMP_OFF ? "off" : nullptr;
  if (key[0]) ini_write("timestamp", key, value, ini_path);
  window_sysmenu_update(window);
}

// sscanf fills as many numbers as the string holds; the rest stay 0. For example, "1,2,3" sets the
// first three and leaves the others 0. An empty or missing key gives all zeros.
void window_events_load(window_rec* rec) {
  char value[TEXT_MAX];
  if (!rec) {
    ini_read("events", "default", "", value, sizeof value);
    int numbers[WINDOW_EVENT_KINDS] = {};
    sscanf(value, "%d,%d,%d,%d,%d,%d,%d,%d", &numbers[0], &numbers[1], &numbers[2],
           &numbers[3], &numbers[4], &numbers[5], &numbers[6], &numbers[7]);
    memcpy(window_events_default, numbers, sizeof numbers);
    return;
  }
  // A window keeps only a channel's own choices; 0 ("Default") leaves each kind to the
  // defaults as they are when the event comes, so that a change of them reaches the
  // channels already open.
  memset(rec->event_display, 0, sizeof rec->event_display);
  // Windows other than channels keep the zeros set above.
  if (rec->type != WINDOW_CHANNEL) return;
  char key[WINDOW_NAME_SIZE];
  // The channel name is made safe to use as a key before the read.
  ini_key_safe(key, sizeof key, rec->name);
  ini_read("events", key, "", value, sizeof value);
  if (!value[0]) return;
  int numbers[WINDOW_EVENT_KINDS] = {};
  sscanf(value, "%d,%d,%d,%d,%d,%d,%d,%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3],
         &numbers[4], &numbers[5], &numbers[6], &numbers[7]);
  memcpy(rec->event_display, numbers, sizeof numbers);
}


// ---------------------------------------------------------------- system menu

namespace {

// Builds a drop-down of (command, string id) pairs; 0 makes a separator.
HMENU menu_build(const int (*items)[2], int count) {
  // Each row is (command id, string id); the label is looked up with string_table_get.
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < count; i++) {
    if (items[i][0] == 0)
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuA(menu, MF_STRING, items[i][0], string_table_get(items[i][1]));
  }
  return menu;
}

// The window types that have the buffer, background, spacing, agent, timestamp, font, log and
// beep/flash items.
bool has_text_area(const window_rec* rec) {
  return rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL ||
         rec->type == WINDOW_QUERY || rec->type == WINDOW_CUSTOM;
}

// Windows that are one of several of a kind (the "all" position commands apply).
bool is_of_a_kind(const window_rec* rec) {
  return rec->type == WINDOW_CHANNEL || (rec->type == WINDOW_QUERY && !is_message_window(rec)) ||
         rec->type == WINDOW_DCC || rec->type == WINDOW_CUSTOM;
}

}  // namespace

// Items are inserted by position from the top of the existing system menu, so the window's own
// items come before the standard ones. Their order is: the placement popup, the text-area popups,
// the channel items, the text-area items, the custom item, on-top (161), desktop (165), then a
// separator. The check marks are set at the end.
void window_system_menu(window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  HMENU system = GetSystemMenu(rec->hwnd, FALSE);
  if (!system) return;
  int position = 0;
  auto insert_popup = [&](HMENU popup, int label) {
    InsertMenuA(system, position++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                string_table_get(label));
  };
  auto insert_item = [&](int id, int label) {
    InsertMenuA(system, position++, MF_BYPOSITION | MF_STRING, id, string_table_get(label));
  };

  {
    static const int base[][2] = {{156, 6101}, {157, 6102}, {150, 6103}};
    static const int kind[][2] = {{0, 0}, {187, 6144}, {188, 6145}, {189, 6146}};
    static const int defaults[][2] = {{0, 0}, {190, 6147}, {191, 6148}};
    HMENU popup = menu_build(base, 3);
    // The kind rows start with a separator and are appended to the popup menu_build already made.
    if (is_of_a_kind(rec)) {
      for (int i = 0; i < 4; i++)
        if (kind[i][0]) AppendMenuA(popup, MF_STRING, kind[i][0], string_table_get(kind[i][1]));
        else AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    }
    // The default-placement rows are added only when window_pos_default_key returns nonzero.
    if (window_pos_default_key(rec)) {
      for (int i = 0; i < 3; i++)
        if (defaults[i][0]) AppendMenuA(popup, MF_STRING, defaults[i][0], string_table_get(defaults[i][1]));
        else AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    }
    insert_popup(popup, 6104);
  }
  if (has_text_area(rec)) {
    static const int buffer[][2] = {{153, 6106}, {154, 6107}, {0, 0}, {151, 6105}};
    insert_popup(menu_build(buffer, 4), 6108);
    static const int background[][2] = {{166, 6109}, {0, 0},      {176, 6110}, {167, 6111},
                                        {168, 6112}, {169, 6113}, {170, 6114}, {171, 6115},
                                        {172, 6116}, {173, 6117}};
    insert_popup(menu_build(background, 10), 6118);
    static const int spacing[][2] = {{180, 6136}, {178, 6134}, {179, 6135}, {181, 6137}};
    insert_popup(menu_build(spacing, 4), 6133);
    static const int agent[][2] = {{184, 6141}, {185, 6142}, {186, 6143}};
    insert_popup(menu_build(agent, 3), 6140);
    static const int timestamp[][2] = {{162, 6126}, {163, 6127}, {164, 6128}};
    insert_popup(menu_build(timestamp, 3), 6125);
  }
  if (rec->type == WINDOW_CHANNEL) {
    insert_item(183, 6139);
    insert_item(174, 6119);
    insert_item(182, 6138);
  }
  if (has_text_area(rec)) {
    insert_item(158, 6120);
    insert_item(155, 6122);
    insert_item(159, 6123);
    insert_item(160, 6124);
    insert_item(177, 6132);
  } else if (rec->type == WINDOW_FINGER) {
    // The Finger window's lines can be logged too (to its own file, finger.log).
    insert_item(155, 6122);
  }
  if (rec->type == WINDOW_CUSTOM) insert_item(175, 6121);
  insert_item(161, 6129);
  insert_item(165, 6130);
  InsertMenuA(system, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  window_sysmenu_check(rec);
}

void window_sysmenu_check(const window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  HMENU system = GetSystemMenu(rec->hwnd, FALSE);
  if (!system) return;
  auto check = [&](int id, bool on) {
    CheckMenuItem(system, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  // Checks 162 when timestamp is 2, 163 when it is 1, and 164 when it is 0.
  for (int i = 0; i < 3; i++) check(162 + i, rec->timestamp == (i == 0 ? 2 : i == 1 ? 1 : 0));
  // These agent marks match the values case 184–186 of window_sysmenu_command stores: 184 is 2,
  // 185 is 1, 186 is 0.
  check(184, rec->agent_speak == 2);
  check(185, rec->agent_speak == 1);
  check(186, rec->agent_speak == 0);
  // These spacing marks match commands 178–181, which store layout modes 0–3.
  check(180, rec->layout_mode == 2);
  check(178, rec->layout_mode == 0);
  check(179, rec->layout_mode == 1);
  check(181, rec->layout_mode == 3);
  check(159, rec->beeping != 0);
  check(160, rec->flashing != 0);
  check(177, rec->track_urls != 0);
  // The desktop item is checked when the window is not an MDI child.
  check(165, !window_is_mdi_child(rec->hwnd));
}

namespace {

// The switches of [beeping] and [flashing].
void window_display_switch(window_rec* rec, int flashing) {
  // Toggles between 0 and 1. Unlike the other switches, both states are written, as "on" or "off".
  unsigned char* value = flashing ? &rec->flashing : &rec->beeping;
  *value = *value ? 0 : 1;
  char key[WINDOW_NAME_SIZE];
  window_switch_key(rec, SWITCH_KEY_DISPLAY, key, sizeof key);
  if (key[0]) ini_write(flashing ? "flashing" : "beeping", key, *value ? "on" : "off", ini_path);
}

// Runs a placement command for every open window of the same kind.
void window_pos_for_kind(const window_rec* model, int id) {
  // The handles of the same type and subtype are gathered first. Each is then looked up again,
  // because a placement command may change window_list.
  std::vector<HWND> handles;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd && rec->type == model->type && rec->subtype == model->subtype)
      handles.push_back(rec->hwnd);
  for (HWND window : handles) {
    if (!window_find_by_hwnd(window)) continue;
    if (id == 187) window_pos_read(window, window_pos_read_key(window_find_by_hwnd(window)));
    if (id == 188) window_pos_save(window, 1, 0);
    if (id == 189) window_pos_forget(window, 0);
  }
}

}  // namespace

int window_minimise_hidden(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || window_is_mdi_child(window)) return 0;
  // GetKeyState is negative while Shift is held down; holding Shift gives the normal minimise.
  if (!option_get(OPT_HIDE_MINIMISED_DESKTOP) || GetKeyState(VK_SHIFT) < 0) return 0;
  ShowWindow(window, SW_MINIMIZE);
  // Minimised first and then hidden, so the window comes back minimised when shown.
  ShowWindow(window, SW_HIDE);
  if (active_window == window) active_window = nullptr;
  switchbar_refresh(window);
  return 1;
}

void window_sysmenu_command(HWND window, int id) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  switch (id) {
    case 150: window_pos_forget(window, 0); break;
    case 156: window_pos_read(window, window_pos_read_key(rec)); break;
    case 157: window_pos_save(window, 1, 0); break;
    case 187: case 188: case 189: window_pos_for_kind(rec, id); break;
    case 190: window_pos_save(window, 0, 1); break;
    case 191: window_pos_forget(window, 1); break;
    case 151: window_clear(window, 1, 1); break;
    case 153: window_buffer_save(window); break;
    case 154: {
      // The window is logged from then on to the file its buffer was saved to (a window
      // that logs elsewhere moves to it); nothing more when the save did not happen.
      char saved[MAX_PATH];
      if (!window_buffer_save(window, saved, sizeof saved)) break;
      // Looked up again after each call that can change window_list, before the record is used.
      rec = window_find_by_hwnd(window);
      if (!rec || (rec->log_name[0] && _stricmp(rec->log_name, saved) == 0)) break;
      if (rec->log_name[0]) log_window_set(window, 0);
      rec = window_find_by_hwnd(window);
      if (rec) log_window_start(rec, saved, 1);
      break;
    }
    case 155: log_window_set(window, rec->log_name[0] ? 0 : 1); break;
    case 158: font_dialog_for_window(window); break;
    case 159: window_display_switch(rec, 0); break;
    case 160: window_display_switch(rec, 1); break;
    case 161: window_ontop_set(window, -1); break;
    case 162: window_timestamp_toggle(window, TIMESTAMP_DEFAULT); break;
    case 163: window_timestamp_toggle(window, TIMESTAMP_ON); break;
    case 164: window_timestamp_toggle(window, TIMESTAMP_OFF); break;
    case 165: window_desktop_toggle(window, -1); return;
    case 166: background_select(window); break;
    case 167: background_clear(window); break;
    case 168: case 169: case 170: case 171: case 172: case 173:
      // Commands 168 to 173 give background styles 0 to 5.
      background_set_style(window, id - 168);
      break;
    case 176: background_use_default(window); break;
    case 177: url_track_toggle(window); break;
    case 174: nicklist_position_set(window); break;
    case 178: rec->layout_mode = 0; break;
    case 179: rec->layout_mode = 1; break;
    case 180: rec->layout_mode = 2; break;
    case 181: rec->layout_mode = 3; break;
    case 184: case 185: case 186: {
      // Kept under [speak]: "on", "off", or no key for the default.
      rec->agent_speak = id == 184 ? 2 : id == 185 ? 1 : 0;
      char key[WINDOW_NAME_SIZE];
      window_switch_key(rec, SWITCH_KEY_SPEAK, key, sizeof key);
      if (key[0]) ini_write("speak", key, id == 184 ? nullptr : id == 185 ? "on" : "off", ini_path);
      break;
    }
    default:
      // The commands of a kind's own (the channel modes and events dialogs, a picture's Save).
      if (!window_kind_of(rec).sysmenu || !window_kind_of(rec).sysmenu(window, id)) return;
      break;
  }
  // A spacing change repaints the whole window.
  if (id >= 178 && id <= 181) InvalidateRect(window, nullptr, TRUE);
  // The command may have closed the window, so the record is found again before the marks are
  // refreshed. Case 165 returns earlier, without the refresh.
  rec = window_find_by_hwnd(window);
  if (rec) window_sysmenu_check(rec);
}
