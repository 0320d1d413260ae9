// Window records and MDI child windows: one window_rec per child window of the frame,
// kept in window_list and found by handle or by name (core/window_list.cpp); the windows
// are created, activated and closed by the window system (ui/window.h).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include "core/hash_index.h"
#include "core/line_list.h"

struct irc_message;
struct dcc_chat_rec;

// Window types: the record's type byte.
enum window_type : unsigned char {
  WINDOW_STATUS = 0,
  WINDOW_CHANNEL = 1,
  WINDOW_QUERY = 2,          // query, DCC chat and file-server windows (by subtype)
  WINDOW_DCC = 3,            // DCC send and get windows (by subtype)
  WINDOW_CHANNELS_LIST = 4,
  WINDOW_FINGER = 5,
  WINDOW_URL_LIST = 6,
  WINDOW_NOTIFY = 7,
  WINDOW_LINKS = 8,
  WINDOW_CUSTOM = 9,
};
constexpr int WINDOW_TYPE_COUNT = 10;

// Subtypes.
enum : unsigned char {
  CHANNEL_JOINED = 0,
  CHANNEL_LEFT = 2,          // a channel the client has left: closing it sends no PART
  QUERY_PRIVATE = 1,
  QUERY_CHAT = 2,
  QUERY_FSERV = 3,
  DCC_SEND = 1,
  DCC_GET = 2,
};

constexpr int WINDOW_NAME_MAX = 250;       // longer names are cut and "..." added
constexpr int WINDOW_NAME_SIZE = 260;
constexpr int WINDOW_TAB_STOPS = 50;
constexpr int WINDOW_EVENT_KINDS = 8;      // joins, parts, quits, kicks, modes, topics, ctcps, nicks

// Fixed ids of the child controls.
constexpr int WINDOW_LISTBOX_ID = 1061;
constexpr int WINDOW_EDITBOX_ID = 1063;

constexpr const char* STATUS_WINDOW_NAME = "Status Window";
constexpr const char* MESSAGE_WINDOW_NAME = "Message Window";

// timestamp values
enum { TIMESTAMP_OFF = 0, TIMESTAMP_ON = 1, TIMESTAMP_DEFAULT = 2 };
// nick list sides
enum { NICKLIST_RIGHT = 0, NICKLIST_LEFT = 1, NICKLIST_OFF = 2 };

struct window_rec {
  HWND hwnd;                          // the MDI child; 0 until created
  char name[WINDOW_NAME_SIZE];        // at most 250 characters (+ "..." when cut)
  // channel texts kept by the channel and query code
  char channel_text1[150];
  char channel_text2[100];
  char query_address[100];            // the query partner's address shown in the title
  char topic[400];
  line_list* log_lines;               // lines waiting for the log file
  char log_name[260];                 // the log file name; empty when not logging
  char log_work[260];
  intptr_t log_handle;                // -1 while the log is closed
  line_list* nicks;                   // the nick list of a channel
  line_list* nicks_aux;               // a second per-channel list of the channel code
  hash_header nick_hash;              // nick index of a channel
  int nick_count;
  line_list* lines;                   // the text buffer
  line_list* input_history;           // lines typed in the editbox
  line_list* click_list;              // per-window click data
  line_list* ban_list;                // the channel's internal ban list
  int channel_counter;                // used by the channel code
  // channel state of the channel code (irc/channel.h)
  int channel_limit;                  // the +l limit, 0 when none
  int mode_requests;                  // MODE requests of the own JOIN not yet answered
  int not_joined;                     // 1 while the channel is not joined (kicked, refused)
  int marker_state[5];                // line marker and scroll state; the third starts at 1
  int line_count;                     // lines in `lines`
  int scroll_range;                   // scroll-bar range
  int scroll_pos;                     // first visible line
  unsigned char type;                 // window_type
  unsigned char subtype;
  unsigned char activity;             // switchbar activity level
  unsigned char beeping;              // system-menu beep switch: 1 on, 0 off
  unsigned char flashing;             // system-menu flash switch: 1 on, 0 off
  unsigned char create_flag;          // the flag given to window_create
  unsigned char closing;              // set once the window is being closed
  unsigned char joined;               // channel state byte of the channel code
  int nicklist_width;                 // width of the nick list column
  unsigned char list_focus;           // 1 while the list box has the focus
  unsigned char list_as_text;         // a list window showing its text in place of its list box
  int timestamp;                      // TIMESTAMP_DEFAULT / _ON / _OFF
  unsigned char switchbar_button;     // 1: the window has a switchbar button
  unsigned char nicklist_shown;
  unsigned char nicklist_side;        // NICKLIST_RIGHT / _LEFT / _OFF
  unsigned char nicklist_details;
  unsigned char background_kind;
  unsigned char switchbar_group;
  unsigned char track_urls;           // "Track &Urls" switch
  int placement_saved;                // placement remembered under the window's own name
  int layout_mode;                    // line spacing: 0 single, 1 double, 2 default, 3 paragraph
  int agent_speak;                    // 2 default, 1 on, 0 off
  int tab_stops[WINDOW_TAB_STOPS];    // 8, 16, 24 ... 400
  RECT text_rect;                     // the text area; -1 until laid out
  HWND editbox;                       // 0 when the window has none
  HWND listbox;                       // nick list box or the list window's list box
  HWND scrollbar;                     // the vertical scroll bar of the text area
  int editbox_lines;                  // 1, or 2 for a two-line editbox
  int editbox_margin;
  int editbox_options;
  int rich_editbox;                   // 1 when the editbox is a rich-edit control
  int rolled_height;                  // height kept while the window is rolled up
  WNDPROC editbox_proc;               // the editbox's own procedure before subclassing
  HFONT font;
  HFONT font2;                        // the second (bold or underlined) font
  HBITMAP background;                 // the background picture
  int background_width;
  int background_height;
  int background_style;
  int background_cached;              // the bitmap belongs to the drawing cache
  char* background_file;              // allocated text
  HPALETTE palette;
  char font_name[100];                // "FixedSys"
  int font_size;
  int font_weight;
  int font_charset;
  int char_width;                     // average character width of the font
  int line_height;                    // line height of the font
  HICON icon;                         // custom window icon, destroyed with the record
  int event_display[WINDOW_EVENT_KINDS];
  RECT switchbar_rect;                // the switchbar button
  int switchbar_state;
  int flash_state;
  int switchbar_hidden;
  int fserv_counters[4];              // file-server window
  char fserv_folder[260];
  int custom_options[4];              // custom window
  int picture_window;                 // 1: a custom window that shows a drawing bitmap
  HBITMAP picture;                    // its drawing bitmap (remote/picture.cpp), deleted with
  int picture_width;                  // the record
  int picture_height;
  char custom_text[100];
  window_rec* next;                   // next record of window_list
};

// ---- records
// Allocator of records: calloc-compatible. Tests replace it to make an allocation fail.
extern void* (*window_rec_alloc)(size_t count, size_t size);
// Release of records: free-compatible; tests replace it to count releases.
extern void (*window_rec_release)(void* record);
window_rec* window_rec_new(int append);
int window_rec_valid(const window_rec* rec);
int window_is_mdi_child(HWND window);
window_rec* window_find_by_hwnd(HWND window);
// The name a window made with `name` carries: `name` itself, or its cut form written into
// `cut` (WINDOW_NAME_SIZE bytes) when it is too long for a window.
const char* window_name_cut(const char* name, char* cut);
window_rec* window_find_by_name(const char* name);
// Copies a window name, cutting it to 250 characters followed by "..." when longer.
void window_name_set(window_rec* rec, const char* name);

