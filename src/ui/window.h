// The window system's part of the window records: creating the windows of each kind,
// activating and closing them, their system menu and per-window switches, and freeing the
// records. The records themselves and their list are core/window_rec.h.
#pragma once
#include <windows.h>

#include <cstddef>

#include "core/window_rec.h"

struct dcc_chat_rec;
struct irc_message;

// flag: the caller's creation flag kept in create_flag.
HWND window_create(const char* name, int type, int subtype, int flag);
void window_activate(HWND window, HWND previous);
// Makes an existing window a desktop window (mode 1), an MDI child again (0) or the other
// (-1).
void window_desktop_toggle(HWND window, int mode);
void window_ontop_set(HWND window, int on);
void window_timestamp_toggle(HWND window, int setting);

// ---- the server code as the windows reach it: given their owners at start-up
// (app/hooks.cpp); tests replace them. Until then nothing is connected, sent or parsed, and
// window_event_raise is event_trigger.
extern int (*window_server_connected)(int mode);
extern int (*window_server_send)(const char* text, int tag);
extern void (*window_server_parse)(const char* line);
extern int (*window_event_raise)(irc_message* context, const char* name, int code, int pass);

// ---- layout (window_layout.cpp)
// Places the controls of a child window and repaints it. reason: the WM_SIZE code, or
// LAYOUT_PARTS_CHANGED after a change of the window's parts.
void window_layout(HWND window, int reason);
// Places toolbar, switchbar and MDI client in the frame.
void frame_layout();

// Called with a picture window's bitmap before window_rec_free deletes it, so that whoever
// keeps it selected in a DC takes it out (app/hooks.cpp); NULL: nobody does.
extern void (*window_picture_release)(HBITMAP picture);
void window_rec_free(window_rec* rec);
// Frees every record of window_list (shut-down, after the windows were asked to close).
void window_rec_free_all();

// ---- creation (window_create.cpp)
// The window class of a type and subtype ("status", "channel", ...).
const char* window_class_name(int type, int subtype);
HWND window_editbox_create(window_rec* rec);
// Gives a rich-edit editbox the "Editbox" and "Editbox text" colours (a plain edit control
// takes them from its parent's WM_CTLCOLOREDIT).
void window_editbox_colours(window_rec* rec);
void window_setup_common(window_rec* rec);
HWND window_create_status(window_rec* rec);
HWND window_create_channel(window_rec* rec);
HWND window_create_query(window_rec* rec);
HWND window_create_dcc(window_rec* rec);
HWND window_create_channels_list(window_rec* rec);
HWND window_create_url_list(window_rec* rec);
HWND window_create_notify(window_rec* rec);
HWND window_create_links(window_rec* rec);
HWND window_create_finger(window_rec* rec);
HWND window_create_custom(window_rec* rec);
// 1 while window_create runs (creations do not nest).
extern int window_creating;
// The record whose window is being made: the child procedure gives it its handle at
// WM_NCCREATE, so that the messages of the creation find it.
extern window_rec* window_create_pending;
// When set, called by the next window_create with the new window once it is complete and
// before it is shown (the caller's last touches, such as its title, cost no repaint then);
// window_create clears it.
extern void (*window_create_before_show)(HWND window, void* context);
extern void* window_create_before_show_context;

// ---- activation and closing
// Gives the focus to the window's editbox (unless minimised), else to its list box.
void window_focus_control(HWND window);
void window_show(HWND window, int activate);
// 1 when the window may be destroyed. The record is not freed here: it is freed once, when
// the window is destroyed (window_on_destroy).
int window_close(HWND window);
// Raises CLOSE for the window (its first phase, then, while the window is there, its second);
// 1 while the window is still there.
int window_close_event(HWND window);
// Destroys a child window without the automatic PART and without the CLOSE event (used
// when the channel was already left, e.g. by the server's PART).
void window_destroy(HWND window);
// The window is being destroyed: free its record (at most once), clear the globals that
// name it.
void window_on_destroy(HWND window);
// Shut-down: asks every child after the first record to close, then the first, and frees
// whatever records are left. Safe when closing one window closes others.
void window_close_all();

// ---- system menu and per-window switches
void window_ontop_load(window_rec* rec);
void window_system_menu(window_rec* rec);
// Sets the check marks of the window's system menu from its record.
void window_sysmenu_check(const window_rec* rec);
// The minimise command of a desktop window (not inside the main window): with "Hide
// minimized desktop windows" on and Shift not held it is minimised and hidden, stops being
// the active window and its switchbar button is refreshed. 1 when done so (the default
// handling is then skipped).
int window_minimise_hidden(HWND window);
// The window system-menu commands 150 to 191.
void window_sysmenu_command(HWND window, int id);
// [events]: with a record, that channel's own eight display numbers (0, "Default", for a
// channel without its own: it follows the "default" numbers, also when they change later);
// with NULL, the "default" numbers.
void window_events_load(window_rec* rec);
extern int window_events_default[WINDOW_EVENT_KINDS];
// Keys of the per-window switch sections ([ontop], [timestamp], [beeping], [flashing],
// [speak]): the fixed kind key for windows of a fixed kind, else the window's name made safe
// ([speak]: a channel's or query's name, "omessage" for the message window, for other windows
// the part of the name after its first blank). Empty when a name makes one of the section's
// own keys (the global switch's, or a fixed kind's): that window's switch is not kept.
void window_switch_key(const window_rec* rec, int section_kind, char* out, size_t size);
enum { SWITCH_KEY_ONTOP = 0, SWITCH_KEY_TIMESTAMP = 1, SWITCH_KEY_DISPLAY = 2, SWITCH_KEY_SPEAK = 3 };

// ---- kinds of window
// What the owner of a kind of window does at the window system's steps: one row per window
// type (WINDOW_*), filled at start-up (app/hooks.cpp). An entry left unset does nothing, and
// the window system's own step goes on.
struct window_kind_rec {
  void (*created)(window_rec* rec);               // the child window and its controls exist
  int (*closing)(HWND window, window_rec* rec);   // asked to close: 0 keeps the window open
  void (*destroyed)(HWND window);                 // the window is being destroyed
  void (*resized)(window_rec* rec);               // its parts were laid out again
  int (*sysmenu)(HWND window, int id);            // a command of its system menu; 1 when taken
  int (*command)(HWND window, int id);            // a command of one of its controls; 1 when taken
  int (*compare)(const char* a, const char* b);   // the order of two rows of its sorted list
  void (*dropped)(HWND window, HDROP drop);       // files dropped on it
  void (*moved)(HWND from, HWND to);              // made again (a desktop window or a child
                                                  // again): what named `from` names `to`
};
extern window_kind_rec window_kinds[WINDOW_TYPE_COUNT];
// The row of a window's kind (an empty row for a type out of range).
const window_kind_rec& window_kind_of(const window_rec* rec);
// Options of a custom window (/window -p, -e, -l).
enum { CUSTOM_EDITBOX = 1, CUSTOM_LISTBOX = 2, CUSTOM_PICTURE = 4 };
// The options of the next custom window window_create makes (CUSTOM_* of the /window
// command): set by the command around its window_create call.
extern int window_create_custom_options;

