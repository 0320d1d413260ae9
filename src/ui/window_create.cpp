// Creation of the MDI child windows: window_create and the creator of every window type.
#include <richedit.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/ini_cache.h"
#include "core/join_pending.h"
#include "core/layout.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/background.h"
#include "ui/child_window.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/logging.h"
#include "ui/nicklist.h"
#include "ui/scrollbar_cache.h"
#include "ui/switchbar.h"
#include "ui/window.h"

// Set to 1 only while window_create runs a creator; any window_create that starts while it is set
// is refused and prints the creation error.
int window_creating;
// The record being built; set only across the CreateWindowExA or WM_MDICREATE call in window_make
// and null at every other time.
window_rec* window_create_pending;
// A one-shot hook that window_create calls on the finished window before showing it; window_create
// clears it and its context on every path except a refused nested creation, so it serves a single
// creation.
void (*window_create_before_show)(HWND window, void* context);
void* window_create_before_show_context;

// CUSTOM_EDITBOX, CUSTOM_LISTBOX and CUSTOM_PICTURE bits: they choose the parts
// window_create_custom adds, and CUSTOM_PICTURE also keeps window_setup_common from giving the
// window a background.
int window_create_custom_options;
// Per-type callbacks (created, moved, resized) indexed by window type; every caller in this file
// tests a callback for null before calling it.
window_kind_rec window_kinds[WINDOW_TYPE_COUNT];

// A null record or a type at or past WINDOW_TYPE_COUNT gets a zero-initialised kind, so callers
// only need to test the callback itself.
const window_kind_rec& window_kind_of(const window_rec* rec) {
  static const window_kind_rec none = {};
  return rec && rec->type < WINDOW_TYPE_COUNT ? window_kinds[rec->type] : none;
}

namespace {

// -1: the stored placement decides; 0: make an MDI child; 1: make a desktop window.
int desktop_override = -1;

// The window that window_make built out of sight, for window_create to show once complete.
HWND built_hidden = nullptr;

// Size handed to hash_index_init for each channel's nick hash.
constexpr int NICK_HASH_SIZE = 100;
constexpr int EDITBOX_MARGIN = 3;
// Limit given to the rich edit control through EM_EXLIMITTEXT; the plain edit fallback gets no
// limit here.
constexpr int EDITBOX_TEXT_LIMIT = 450 * 2;

// Prints the string-table message only when a status window exists; otherwise a failed creation
// reports nothing.
void print_create_error() {
  if (status_window) window_print(status_window, string_table_get(6131), colour_info);
}

// Font measures for the layout: the window's font when the font code made one, else the
// system's fixed font.
void window_measure_font(window_rec* rec) {
  // The font code gets the first chance; the fallback measures only when it left the line height
  // or the char width at zero or below.
  window_fonts_load(rec);
  if (rec->line_height > 0 && rec->char_width > 0) return;
  HDC dc = GetDC(nullptr);
  // The chosen font is selected into the screen DC and the old object put back before the DC is
  // released.
  HGDIOBJ old = SelectObject(dc, rec->font ? static_cast<HGDIOBJ>(rec->font)
                                           : GetStockObject(SYSTEM_FIXED_FONT));
  TEXTMETRICA metrics;
  // If the metrics call fails, both measures keep whatever window_fonts_load left.
  if (GetTextMetricsA(dc, &metrics)) {
    rec->line_height = metrics.tmHeight;
    rec->char_width = metrics.tmAveCharWidth;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

// Creates the child window itself, MDI child or desktop window, at its placement.
HWND window_make(window_rec* rec, int state_override) {
  window_placement placement;
  // The stored placement supplies the geometry, the state, and (through mdi_child) the frame or
  // desktop choice.
  window_placement_read(window_pos_read_key(rec), &placement);
  // Example: desktop_override -1 and a stored mdi_child of 0 give a desktop window; an override of
  // 0 gives an MDI child whatever was stored.
  bool desktop = desktop_override >= 0 ? desktop_override == 1 : placement.mdi_child == 0;
  // Without an MDI client there is nowhere to put a child, so the window always goes on the
  // desktop.
  if (!mdi_client) desktop = true;
  RECT area;
  // A desktop window is placed against the monitor's work area, and a child against the MDI
  // client's client area.
  if (desktop)
    monitor_work_area(main_window, nullptr, &area, 0);
  else
    GetClientRect(mdi_client, &area);
  RECT geometry;
  // The right and bottom of geometry are passed below as width and height, in both creation paths.
  window_initial_rect_from(&placement, &area, &geometry);
  // State 0 is normal, 1 minimised, 2 maximised (see the style bits below); a state_override of 0
  // keeps the stored state.
  int state = state_override ? state_override : placement.state;
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // A text window opening in its normal state is built out of sight and shown once it is
  // complete: moving, updating and painting the parts of a window that is still being built
  // cost most of its creation. A window opening minimised or maximised, or while the active
  // child is maximised (which the new one follows), is made visible at once as before.
  bool hidden = !desktop && state == 0 &&
                (rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL ||
                 rec->type == WINDOW_QUERY);
  if (hidden) {
    // WM_MDIGETACTIVE writes into the BOOL at lParam whether the active child is maximised.
    BOOL maximised = FALSE;
    SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
    if (maximised) hidden = false;
  }
  if (!hidden) style |= WS_VISIBLE;
  if (state == 2) style |= WS_MAXIMIZE;
  if (state == 1) style |= WS_MINIMIZE;
  const char* class_name = window_class_name(rec->type, rec->subtype);

  // Set only for the duration of the creation call, and cleared before any return.
  window_create_pending = rec;
  HWND window;
  if (desktop) {
    window = CreateWindowExA(0, class_name, rec->name, style, geometry.left, geometry.top,
                             geometry.right, geometry.bottom, main_window, nullptr,
                             app_instance, nullptr);
  } else {
    MDICREATESTRUCTA create = {};
    create.szClass = class_name;
    create.szTitle = rec->name;
    create.hOwner = app_instance;
    create.x = geometry.left;
    create.y = geometry.top;
    create.cx = geometry.right;
    create.cy = geometry.bottom;
    create.style = style;
    window = reinterpret_cast<HWND>(
        SendMessageA(mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  }
  window_create_pending = nullptr;
  // On failure rec->hwnd is left as it was and built_hidden is not set.
  if (!window) return nullptr;
  rec->hwnd = window;
  // Only a window built hidden is recorded; window_create shows it after the before-show hook has
  // run.
  if (hidden) built_hidden = window;
  return window;
}

HWND make_scrollbar(window_rec* rec) {
  // Made with zero size; window_layout gives it its place.
  rec->scrollbar = CreateWindowExA(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 0,
                                   0, rec->hwnd, nullptr, app_instance, nullptr);
  scrollbar_cache_attach(rec->scrollbar);
  return rec->scrollbar;
}

HWND make_listbox(window_rec* rec, DWORD extra) {
  // Owner-drawn with fixed-height rows and extended selection; the channel creator adds
  // LBS_WANTKEYBOARDINPUT, and the links creator adds WS_HSCROLL.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | extra;
  rec->listbox = CreateWindowExA(WS_EX_CLIENTEDGE, "listbox", "", style, 0, 0, 0, 0, rec->hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(WINDOW_LISTBOX_ID)),
                                 app_instance, nullptr);
  return rec->listbox;
}

// The part every creator ends with: the layout and the common set-up.
HWND window_finish(window_rec* rec) {
  // Places the parts that were created, then runs the common set-up on the finished window.
  window_layout(rec->hwnd, LAYOUT_PARTS_CHANGED);
  window_setup_common(rec);
  return rec->hwnd;
}

// Reads the per-window timestamp, beeping, flashing and speak switches. A switch is read only when
// its key is non-empty; an unset or unrecognised value leaves the record's field unchanged.
// _stricmp makes "OFF" and "off" match alike.
void read_switches(window_rec* rec) {
  char key[WINDOW_NAME_SIZE];
  char value[16];
  window_switch_key(rec, SWITCH_KEY_TIMESTAMP, key, sizeof key);
  value[0] = 0;
  if (key[0]) ini_get("timestamp", key, "", value, sizeof value);
  if (_stricmp(value, "on") == 0) rec->timestamp = TIMESTAMP_ON;
  else if (_stricmp(value, "off") == 0) rec->timestamp = TIMESTAMP_OFF;
  window_switch_key(rec, SWITCH_KEY_DISPLAY, key, sizeof key);
  value[0] = 0;
  if (key[0]) ini_get("beeping", key, "", value, sizeof value);
  if (_stricmp(value, "off") == 0) rec->beeping = 0;
  value[0] = 0;
  if (key[0]) ini_get("flashing", key, "", value, sizeof value);
  if (_stricmp(value, "off") == 0) rec->flashing = 0;
  window_switch_key(rec, SWITCH_KEY_SPEAK, key, sizeof key);
  value[0] = 0;
  if (key[0]) ini_get("speak", key, "", value, sizeof value);
  if (_stricmp(value, "on") == 0) rec->agent_speak = 1;
  else if (_stricmp(value, "off") == 0) rec->agent_speak = 0;
}

}  // namespace

// Maps type and subtype to the registered class name; a type not listed returns null.
const char* window_class_name(int type, int subtype) {
  switch (type) {
    case WINDOW_STATUS: return "status";
    case WINDOW_CHANNEL: return "channel";
    case WINDOW_QUERY:
      return subtype == QUERY_CHAT ? "chat" : subtype == QUERY_FSERV ? "fserv" : "query";
    case WINDOW_DCC: return subtype == DCC_GET ? "get" : "send";
    case WINDOW_CHANNELS_LIST: return "list";
    case WINDOW_FINGER: return "finger";
    case WINDOW_URL_LIST: return "url";
    case WINDOW_NOTIFY: return "notify";
    case WINDOW_LINKS: return "links";
    case WINDOW_CUSTOM: return "custom";
    default: return nullptr;
  }
}

HWND window_editbox_create(window_rec* rec) {
  // A multi-line editbox sets option bit 1 and starts at two lines.
  if (window_editbox_multiline_wanted(rec)) {
    rec->editbox_options |= 1;
    rec->editbox_lines = 2;
  }
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  // Only a single-line editbox scrolls sideways; without ES_AUTOHSCROLL a multi-line edit control
  // wraps its text.
  if (!(rec->editbox_options & 1)) style |= ES_AUTOHSCROLL;
  HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(WINDOW_EDITBOX_ID));
  rec->editbox = nullptr;
  // Rich edit is used only when riched32.dll is already loaded in the process: GetModuleHandleA
  // does not load it.
  if (GetModuleHandleA("riched32.dll")) {
    rec->editbox = CreateWindowExA(0, "richedit", "", style, 0, 0, 0, 0, rec->hwnd, id,
                                   app_instance, nullptr);
    if (rec->editbox) {
      rec->rich_editbox = 1;
      SendMessageA(rec->editbox, EM_EXLIMITTEXT, 0, EDITBOX_TEXT_LIMIT);
      // A rich edit control tells of changes only when asked: the window needs each change
      // the user makes (it ends the Tab cycling).
      SendMessageA(rec->editbox, EM_SETEVENTMASK, 0, ENM_CHANGE);
    }
  }
  // Falls back to a plain edit control when riched32 is not loaded or the rich edit control could
  // not be created.
  if (!rec->editbox) {
    rec->rich_editbox = 0;
    rec->editbox = CreateWindowExA(0, "edit", "", style, 0, 0, 0, 0, rec->hwnd, id, app_instance,
                                   nullptr);
  }
  if (rec->editbox) {
    // The same font fallback that window_measure_font measures, so the editbox matches the
    // layout's measures.
    HFONT font = rec->font ? rec->font : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    SendMessageA(rec->editbox, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    window_editbox_colours(rec);
  }
  return rec->editbox;
}

void window_editbox_colours(window_rec* rec) {
  // A plain edit control asks its parent (WM_CTLCOLOREDIT); a rich-edit control keeps its
  // own background and text colour.
  if (!rec || !rec->editbox || !rec->rich_editbox) return;
  // Both colours are re-read from the colour table, so this can run again after the colours
  // change.
  SendMessageA(rec->editbox, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour_rgb(colour_editbox)));
  CHARFORMATA format;
  memset(&format, 0, sizeof format);
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = colour_rgb(colour_editbox_text);
  // SCF_ALL recolours the text already present, and the call with wParam 0 (SCF_DEFAULT) sets the
  // colour for text typed afterwards.
  SendMessageA(rec->editbox, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  SendMessageA(rec->editbox, EM_SETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

void window_setup_common(window_rec* rec) {
  HWND window = rec->hwnd;
  if (rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY)
    DragAcceptFiles(window, TRUE);
  RECT text;
  window_text_rect(window, &text, 1);
  // A custom window that draws a picture gets no background, unlike the other text windows.
  bool picture = rec->type == WINDOW_CUSTOM && (window_create_custom_options & CUSTOM_PICTURE);
  if (rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY ||
      rec->type == WINDOW_FINGER || (rec->type == WINDOW_CUSTOM && !picture))
    background_init_window(rec, 1);
  // The title is set to the bare name; window_desktop_toggle may later replace it with the old
  // window's fuller title.
  SetWindowTextA(window, rec->name);
  read_switches(rec);
  window_system_menu(rec);
  window_ontop_load(rec);
  // A window made again to move it into or out of the frame goes on with the log of the one
  // it replaces (window_move_contents): it starts no session of its own.
  // Every window that shows text reads its [logging] choice as it opens.
  if ((rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY ||
       rec->type == WINDOW_FINGER || rec->type == WINDOW_CUSTOM) &&
      desktop_override < 0)
    log_settings_read(rec);
}

HWND window_create_status(window_rec* rec) {
  if (!window_make(rec, 0)) return nullptr;
  window_editbox_create(rec);
  make_scrollbar(rec);
  return window_finish(rec);
}

HWND window_create_channel(window_rec* rec) {
  // join_pending_take fills join_pending_flags for this channel. Bit 1 opens the window minimised
  // and bit 2 maximised; with flags 3 bit 1 is tested first, so the state is 1.
  join_pending_take(rec->name);
  int state = join_pending_flags & 1 ? 1 : join_pending_flags & 2 ? 2 : 0;
  // The nick hash and nicklist defaults are set before nicklist_load, which may change the side,
  // and all of this happens before window_make so the first layout sees it.
  hash_index_init(&rec->nick_hash, NICK_HASH_SIZE);
  rec->nicklist_shown = 1;
  rec->nicklist_side = NICKLIST_RIGHT;
  nicklist_load(rec);
  window_events_load(rec);
  if (!window_make(rec, state)) return nullptr;
  window_editbox_create(rec);
  make_listbox(rec, LBS_WANTKEYBOARDINPUT);
  make_scrollbar(rec);
  // With the nicklist off, the list box still exists but is hidden and disabled.
  if (rec->nicklist_side == NICKLIST_OFF && rec->listbox) {
    ShowWindow(rec->listbox, SW_HIDE);
    EnableWindow(rec->listbox, FALSE);
  }
  return window_finish(rec);
}

HWND window_create_query(window_rec* rec) {
  if (!window_make(rec, 0)) return nullptr;
  window_editbox_create(rec);
  make_scrollbar(rec);
  // A query runs its created callback after window_finish, whereas the DCC and custom creators run
  // it before.
  window_finish(rec);
  if (window_kind_of(rec).created) window_kind_of(rec).created(rec);
  return rec->hwnd;
}

HWND window_create_dcc(window_rec* rec) {
  // A DCC window gets no editbox, list box or scroll bar here; window_layout also leaves the
  // controls of this type unplaced.
  if (!window_make(rec, 0)) return nullptr;
  if (window_kind_of(rec).created) window_kind_of(rec).created(rec);
  return window_finish(rec);
}

namespace {

HWND window_create_list(window_rec* rec, DWORD extra) {
  if (!window_make(rec, 0)) return nullptr;
  make_listbox(rec, extra);
  return window_finish(rec);
}

}  // namespace

HWND window_create_channels_list(window_rec* rec) {
  // The created callback runs only when the window exists.
  HWND window = window_create_list(rec, 0);
  if (window && window_kind_of(rec).created) window_kind_of(rec).created(rec);
  return window;
}

HWND window_create_url_list(window_rec* rec) { return window_create_list(rec, 0); }

HWND window_create_notify(window_rec* rec) {
  HWND window = window_create_list(rec, 0);
  if (window) DragAcceptFiles(window, TRUE);
  return window;
}

HWND window_create_links(window_rec* rec) { return window_create_list(rec, WS_HSCROLL); }

// The Finger window shows the text of the session: its list box stays hidden and the text
// area takes the window, with a scroll bar of its own.
HWND window_create_finger(window_rec* rec) {
  // Set before window_make, so the window's creation and first layout already treat the list as
  // text.
  rec->list_as_text = 1;
  if (!window_make(rec, 0)) return nullptr;
  // The list box is created but disabled; only the scroll bar serves the text.
  if (make_listbox(rec, 0)) EnableWindow(rec->listbox, FALSE);
  make_scrollbar(rec);
  return window_finish(rec);
}

HWND window_create_custom(window_rec* rec) {
  // The options are copied before window_make in case creation changes the global; the copy
  // decides the parts.
  int options = window_create_custom_options;
  if (!window_make(rec, 0)) return nullptr;
  if (options & CUSTOM_EDITBOX) window_editbox_create(rec);
  if (options & CUSTOM_LISTBOX) make_listbox(rec, 0);
  if (!(options & CUSTOM_PICTURE)) make_scrollbar(rec);
  if (window_kind_of(rec).created) window_kind_of(rec).created(rec);
  return window_finish(rec);
}

HWND window_create(const char* name, int type, int subtype, int flag) {
  window_rec* rec = window_rec_new(1);
  // Refused when no record could be allocated or another creation is running.
  if (!rec || window_creating) {
    // A nested creation leaves the outer one its hook.
    if (!window_creating) window_create_before_show = nullptr;
    if (rec) window_rec_free(rec);
    print_create_error();
    return nullptr;
  }
  window_name_set(rec, name);
  // Type, subtype and flag are stored as unsigned char, so each value is kept modulo 256.
  rec->type = static_cast<unsigned char>(type);
  rec->subtype = static_cast<unsigned char>(subtype);
  rec->create_flag = static_cast<unsigned char>(flag);
  rec->editbox_margin = EDITBOX_MARGIN;
  // Measured before any window exists, so window_make and the first layout already have a line
  // height and a char width.
  window_measure_font(rec);

  // Whatever the creators do to window_tile_flag and window_cascade_flag is undone once they
  // return.
  window_creating = 1;
  built_hidden = nullptr;
  int tile = window_tile_flag;
  int cascade = window_cascade_flag;
  HWND window = nullptr;
  // An unknown type leaves window null and goes down the error path below.
  switch (type) {
    case WINDOW_STATUS: window = window_create_status(rec); break;
    case WINDOW_CHANNEL: window = window_create_channel(rec); break;
    case WINDOW_QUERY: window = window_create_query(rec); break;
    case WINDOW_DCC: window = window_create_dcc(rec); break;
    case WINDOW_CHANNELS_LIST: window = window_create_channels_list(rec); break;
    case WINDOW_FINGER: window = window_create_finger(rec); break;
    case WINDOW_URL_LIST: window = window_create_url_list(rec); break;
    case WINDOW_NOTIFY: window = window_create_notify(rec); break;
    case WINDOW_LINKS: window = window_create_links(rec); break;
    case WINDOW_CUSTOM: window = window_create_custom(rec); break;
    default: break;
  }
  window_creating = 0;
  window_tile_flag = tile;
  window_cascade_flag = cascade;

  // The record may have gone with a window destroyed during its creation.
  rec = window ? window_find_by_hwnd(window) : rec;
  // Either no window was made, or the window was made and its record is gone. The window is
  // destroyed in the second case and the record freed in the first, if it is still valid.
  if (!window || !rec) {
    window_create_before_show = nullptr;
    if (window && IsWindow(window)) window_destroy(window);
    if (!window && window_rec_valid(rec)) window_rec_free(rec);
    print_create_error();
    return nullptr;
  }
  // Subclassed only after the creator has finished, and only when an editbox exists.
  if (rec->editbox) rec->editbox_proc = editbox_subclass(rec->editbox);
  // A window of a kind chosen for transparency is translucent from the start.
  if (rec->type < LAYERS_TYPES && layers_alpha(layers_percent, layers_enable[rec->type]) < 255)
    layers_apply(window, 0);
  // The hook and its context are cleared before the call, so the hook can never run twice, and a
  // window_create made inside the hook starts with no hook.
  void (*before_show)(HWND, void*) = window_create_before_show;
  void* before_show_context = window_create_before_show_context;
  window_create_before_show = nullptr;
  window_create_before_show_context = nullptr;
  if (before_show) {
    before_show(window, before_show_context);
    // The hook may destroy the window; then null is returned without the error message.
    if (!IsWindow(window) || !window_find_by_hwnd(window)) {
      built_hidden = nullptr;
      return nullptr;
    }
  }
  // Made the active child, as a child made visible is, and then shown: its frame is drawn
  // once, already active. Its first paint is left to the message loop, as for any window
  // that is shown: a burst of new windows is then not painted window by window, each with
  // its controls, while it opens.
  if (window == built_hidden) {
    // window_focus_paint_later is set only across the activation and the show, and is reset
    // straight after.
    window_focus_paint_later = 1;
    SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    ShowWindow(window, SW_SHOW);
    window_focus_paint_later = 0;
  }
  built_hidden = nullptr;
  // The switchbar order is always updated; its layout and repaint happen only while it is shown.
  switchbar_sort_windows();
  if (switchbar_is_shown()) {
    switchbar_layout();
    switchbar_refresh(nullptr);
  }
  return window;
}

// ---------------------------------------------------------------- desktop windows

namespace {

// Moves the value and resets the source to a value-initialised T (null or zero), so only one
// record owns the resource.
template <typename T>
void take(T& to, T& from) {
  to = from;
  from = T();
}

// Moves the contents of an old record to the new one; the old keeps nothing to free.
void window_move_contents(window_rec* to, window_rec* from) {
  // The target's own lists and hash are freed first, because take overwrites them without freeing.
  line_list_free(to->lines);
  line_list_free(to->input_history);
  line_list_free(to->nicks);
  line_list_free(to->nicks_aux);
  line_list_free(to->click_list);
  line_list_free(to->ban_list);
  line_list_free(to->log_lines);
  hash_table_clear(&to->nick_hash, 1);
  take(to->lines, from->lines);
  take(to->input_history, from->input_history);
  take(to->nicks, from->nicks);
  take(to->nicks_aux, from->nicks_aux);
  take(to->click_list, from->click_list);
  take(to->ban_list, from->ban_list);
  take(to->log_lines, from->log_lines);
  take(to->nick_hash, from->nick_hash);
  to->nick_count = from->nick_count;
  to->line_count = from->line_count;
  to->scroll_range = from->scroll_range;
  to->scroll_pos = from->scroll_pos;
  // Fixed-size buffers are copied whole; the source keeps its copy except log_name, which is
  // cleared below.
  memcpy(to->marker_state, from->marker_state, sizeof to->marker_state);
  memcpy(to->channel_text1, from->channel_text1, sizeof to->channel_text1);
  memcpy(to->channel_text2, from->channel_text2, sizeof to->channel_text2);
  memcpy(to->query_address, from->query_address, sizeof to->query_address);
  memcpy(to->topic, from->topic, sizeof to->topic);
  memcpy(to->log_name, from->log_name, sizeof to->log_name);
  memcpy(to->log_work, from->log_work, sizeof to->log_work);
  // The old record loses its log name and handle (set to -1), so only the new record holds the
  // open log.
  from->log_name[0] = 0;
  take(to->log_handle, from->log_handle);
  from->log_handle = -1;
  to->joined = from->joined;
  to->channel_counter = from->channel_counter;
  memcpy(to->event_display, from->event_display, sizeof to->event_display);
  to->timestamp = from->timestamp;
  to->beeping = from->beeping;
  to->flashing = from->flashing;
  to->agent_speak = from->agent_speak;
  to->layout_mode = from->layout_mode;
  to->track_urls = from->track_urls;
  to->nicklist_side = from->nicklist_side;
  to->nicklist_shown = from->nicklist_shown;
  to->nicklist_width = from->nicklist_width;
  // A custom window's options, tab stops, popup file, icon and drawing.
  memcpy(to->custom_options, from->custom_options, sizeof to->custom_options);
  memcpy(to->custom_text, from->custom_text, sizeof to->custom_text);
  memcpy(to->tab_stops, from->tab_stops, sizeof to->tab_stops);
  to->editbox_lines = from->editbox_lines;
  // The icon moves only when the old record has one; the new window is given it as both its small
  // and big icon.
  if (from->icon) {
    if (to->icon) DestroyIcon(to->icon);
    take(to->icon, from->icon);
    if (to->hwnd) {
      SendMessageA(to->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(to->icon));
      SendMessageA(to->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(to->icon));
    }
  }
  // A picture moves only into a window that has a picture area; otherwise it stays with the old
  // record.
  if (from->picture && to->picture_window) {
    if (to->picture) {
      if (window_picture_release) window_picture_release(to->picture);
      DeleteObject(to->picture);
    }
    take(to->picture, from->picture);
    to->picture_width = from->picture_width;
    to->picture_height = from->picture_height;
  }
  // The font and all its measures move together, so the layout keeps the line height and char
  // width that match the font.
  if (from->font) {
    if (to->font) DeleteObject(to->font);
    take(to->font, from->font);
    memcpy(to->font_name, from->font_name, sizeof to->font_name);
    to->font_size = from->font_size;
    to->font_weight = from->font_weight;
    to->font_charset = from->font_charset;
    to->char_width = from->char_width;
    to->line_height = from->line_height;
  }
  if (from->font2) {
    if (to->font2) DeleteObject(to->font2);
    take(to->font2, from->font2);
  }
  if (from->background) {
    // A cached background bitmap is not deleted here.
    if (to->background && !to->background_cached) DeleteObject(to->background);
    free(to->background_file);
    if (to->palette) DeleteObject(to->palette);
    take(to->background, from->background);
    take(to->background_file, from->background_file);
    take(to->palette, from->palette);
    to->background_width = from->background_width;
    to->background_height = from->background_height;
    to->background_style = from->background_style;
    to->background_cached = from->background_cached;
  }
  // Editbox text is copied through a buffer one longer than its length, to hold the terminator.
  if (from->editbox && to->editbox) {
    int length = GetWindowTextLengthA(from->editbox);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(from->editbox, &text[0], length + 1);
    SetWindowTextA(to->editbox, text.c_str());
  }
  if (from->listbox && to->listbox) {
    // Rows are appended in order; make_listbox sets no LBS_SORT, so the order is kept. A row whose
    // length comes back negative is skipped.
    int count = static_cast<int>(SendMessageA(from->listbox, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
      int length = static_cast<int>(SendMessageA(from->listbox, LB_GETTEXTLEN, i, 0));
      if (length < 0) continue;
      std::string row(static_cast<size_t>(length) + 1, '\0');
      SendMessageA(from->listbox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&row[0]));
      SendMessageA(to->listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
  }
}

}  // namespace

// A negative mode toggles, mode 1 moves the window to the desktop, and any other value moves it
// into the frame. Example: an MDI child with mode -1 gives to_desktop true.
void window_desktop_toggle(HWND window, int mode) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  bool child = window_is_mdi_child(window) != 0;
  bool to_desktop = mode < 0 ? child : mode == 1;
  // Nothing happens when the window is already where it is asked to go.
  if (to_desktop == !child) return;

  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  RECT normal = placement.rcNormalPosition;
  if (child) {
    // A child's normal rectangle is in MDI-client coordinates; mapped to the screen, it is then
    // pulled onto the work area. A left past area.right - PLACEMENT_EDGE is moved back so that at
    // least PLACEMENT_EDGE stays visible; width and height are kept.
    MapWindowPoints(mdi_client, nullptr, reinterpret_cast<POINT*>(&normal), 2);
    RECT area;
    POINT corner = {normal.left, normal.top};
    monitor_work_area(window, &corner, &area, 0);
    int width = normal.right - normal.left;
    int height = normal.bottom - normal.top;
    if (normal.left > area.right - PLACEMENT_EDGE) normal.left = area.right - PLACEMENT_EDGE;
    if (normal.top > area.bottom - PLACEMENT_EDGE) normal.top = area.bottom - PLACEMENT_EDGE;
    if (normal.left < area.left) normal.left = area.left;
    if (normal.top < area.top) normal.top = area.top;
    normal.right = normal.left + width;
    normal.bottom = normal.top + height;
  } else {
    // A desktop window's screen rectangle is mapped into MDI-client coordinates.
    MapWindowPoints(nullptr, mdi_client, reinterpret_cast<POINT*>(&normal), 2);
  }

  char name[WINDOW_NAME_SIZE];
  // The identity is copied out, because the old record is looked up again after window_create.
  str_copy(name, rec->name, sizeof name);
  int type = rec->type, subtype = rec->subtype, flag = rec->create_flag;
  bool was_status = status_window == window;

  // A custom window is made again with the parts it has: its editbox, list box or drawing.
  int custom_options = window_create_custom_options;
  // The custom parts are rebuilt from what the old window has; the caller's options are restored
  // after.
  if (type == WINDOW_CUSTOM)
    window_create_custom_options = (rec->picture_window ? CUSTOM_PICTURE : 0) |
                                   (rec->editbox ? CUSTOM_EDITBOX : 0) |
                                   (rec->listbox ? CUSTOM_LISTBOX : 0);
  // The override forces the frame or desktop choice in window_make, and it keeps
  // window_setup_common from reading the log settings.
  desktop_override = to_desktop ? 1 : 0;
  HWND fresh = window_create(name, type, subtype, flag);
  desktop_override = -1;
  window_create_custom_options = custom_options;
  if (!fresh) return;
  window_rec* fresh_rec = window_find_by_hwnd(fresh);
  // Both records are looked up again after the creation.
  rec = window_find_by_hwnd(window);
  if (!fresh_rec || !rec) return;
  window_move_contents(fresh_rec, rec);
  // A status window keeps its role under the new handle.
  if (was_status) status_window = fresh;
  // The title may say more than the name (a query's address, a transfer's progress).
  char title[TEXT_MAX];
  if (GetWindowTextA(window, title, sizeof title) > 0) SetWindowTextA(fresh, title);
  // The moved callback gets the old and new handles; if it destroyed the new window, the old one
  // is kept.
  if (window_kind_of(fresh_rec).moved) window_kind_of(fresh_rec).moved(window, fresh);
  if (!IsWindow(fresh) || !window_find_by_hwnd(fresh)) return;
  // The old window is destroyed only after its contents and title have been moved.
  window_destroy(window);
  // The new window takes the old normal rectangle, is laid out again at that size, and is shown.
  MoveWindow(fresh, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
             TRUE);
  window_layout(fresh, LAYOUT_PARTS_CHANGED);
  window_show(fresh, 1);
}
