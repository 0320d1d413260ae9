/*
 * Carries out the script commands that act on windows: echo output, clearing and closing windows,
 * creating and changing custom @windows, editing their line buffers and list boxes, loading and
 * saving buffers, and the frame, title, timestamp, strip, find and clipboard settings. Each
 * command reads its words through argv_word and its switch groups through argv_switch_has, and
 * reports a bad call through script_error, returning what that returns. Text is added through the
 * shared print_* globals, which cmd_echo and cmd_loadbuf set just before they add a line. /clear,
 * the /aline family and /loadbuf end a text marking in the window before they rewrite its buffer.
 * /findtext keeps its last hit between calls in find_window and find_line.
 */
#include "commands/window_commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include <shellapi.h>

#include "commands/command_common.h"
#include "core/app.h"
#include "core/layout.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/chat.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "remote/custom_window.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/id_window.h"
#include "ui/colours.h"
#include "ui/hotlink.h"
#include "ui/msgflash.h"
#include "ui/switchbar.h"
#include "ui/text_mark.h"
#include "ui/titles.h"
#include "ui/tray.h"
#include "script/file_access.h"
#include "script/filter.h"
#include "ui/window.h"

// cmd_echo prints through this pointer, so whatever it is pointed at receives every echoed line;
// it starts as window_add_text.
void (*echo_print)(HWND window, const char* text, int colour) = window_add_text;

// Reads "[colour] [-switches] [colour]" from argv[index] and returns the index of the first word
// after them, so "4 -s" and "-s 4" both work; a colour after the switches replaces one before
// them.
int echo_parse(char* const* argv, int index, echo_options* options) {
  // Every flag starts cleared; colour and indent start at -1, which callers read as "not given".
  std::memset(options, 0, sizeof *options);
  options->colour = -1;
  options->indent = -1;
  auto colour_word = [&]() {
    if (argv[index] && is_integer(argv_word(argv[index]))) {
      long colour = std::atol(argv_word(argv[index]));
      // A negative number stands for the "Normal text" colour.
      int size = colour_palette_size > 0 ? colour_palette_size : PALETTE_COLOURS;
      // Example: 18 with a 16-colour palette gives 2. When the palette size is not set yet,
      // PALETTE_COLOURS is the divisor.
      options->colour = colour < 0 ? colour_misc_b : static_cast<int>(colour % size);
      index++;
    }
  };
  colour_word();
  if (argv[index] && argv_is_switch(argv[index])) {
    const char* group = argv[index];
    options->status = argv_switch_has(group, 's');
    options->active = argv_switch_has(group, 'a');
    options->message = argv_switch_has(group, 'd');
    options->separator = argv_switch_has(group, 'e');
    options->quiet = argv_switch_has(group, 'q');
    options->line_ids = argv_switch_has(group, 'h');
    options->timestamp = argv_switch_has(group, 't');
    options->highlight = argv_switch_has(group, 'l');
    options->no_activity = argv_switch_has(group, 'n');
    options->from_message = argv_switch_has(group, 'm');
    options->beep = argv_switch_has(group, 'b');
    options->flash = argv_switch_has(group, 'f');
    long indent = argv_switch_number(group, 'i', 2);
    // An indent above 50 is capped at 50; argv_switch_number gives a negative number when there is
    // no i in the group, leaving -1.
    if (indent >= 0) options->indent = indent > 50 ? 50 : static_cast<int>(indent);
    index++;
    colour_word();
  }
  return index;
}

namespace {

// Custom window options kept in the record's first custom word.
enum {
  CUSTOM_OPT_SORTED = 1,          // s: lines go in sorted order
  CUSTOM_OPT_SORTED_LIST = 2,     // S: listbox items go in sorted order
  CUSTOM_OPT_MARKER = 4,          // m: the window shows the line marker
  // d: after creation the window goes through window_desktop_toggle.
  CUSTOM_OPT_DESKTOP = 8,         // d
  // o: after creation window_ontop_set is applied to the window.
  CUSTOM_OPT_ONTOP = 16,          // o
  CUSTOM_OPT_MULTILINE_EDIT = 32, // E
};
// The border letters given with "+" are kept in the second custom word, one bit per letter
// of "tfnxsblLed".
constexpr const char* CUSTOM_BORDER_LETTERS = "tfnxsblLed";
// The default list box width, in average characters, when -l carries no number.
constexpr int LISTBOX_DEFAULT_CHARS = 15;

// The window kinds that hold text for /echo, /clear and /clearall; cmd_echo sends text meant for
// any other kind to the Status window.
int printable(const window_rec* rec) {
  return rec && (rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL ||
                 rec->type == WINDOW_QUERY || rec->type == WINDOW_CUSTOM);
}

// The window a name names: "=nick" a DCC chat window, any other name any window.
window_rec* echo_window_named(const char* name) {
  window_rec* rec = window_find_by_name(name);
  // A name starting with "=" is accepted only when it finds a DCC chat query, so "=nick" never
  // reaches a private query or another window.
  if (rec && name[0] == '=' && !(rec->type == WINDOW_QUERY && rec->subtype == QUERY_CHAT))
    return nullptr;
  return rec;
}

// A custom window by name; NULL when the name names none.
window_rec* custom_window_named(const char* name) {
  window_rec* rec = window_find_by_name(name);
  return rec && rec->type == WINDOW_CUSTOM ? rec : nullptr;
}

int palette_colour(long colour) {
  // Reduced modulo the palette; outside 0 to 15 the line takes "Normal text".
  if (colour < 0 || colour > 15) return -1;
  int size = colour_palette_size > 0 ? colour_palette_size : PALETTE_COLOURS;
  return static_cast<int>(colour % size);
}

// Line numbers start at 1; n of 1 or less gives the first node, a number past the end gives NULL.
line_list* node_at_number(window_rec* rec, int n) {
  line_list* node = rec->lines;
  for (int i = 1; node && i < n; i++) node = node->next;
  return node;
}

// Moves the last node of the buffer in front of `before` (NULL: it stays last).
void tail_move_before(window_rec* rec, line_list* before) {
  // Nothing moves when the buffer has one node or the tail already is `before`; rec->lines->prev
  // holds the tail, so the tail is found without a walk.
  if (!rec->lines || !before) return;
  line_list* tail = rec->lines->prev;
  if (tail == before) return;
  if (tail == rec->lines) return;
  // The tail is cut off: the head's prev now names the new tail, whose next is cleared, and the
  // old tail becomes a one-node list whose prev points to itself before it is spliced in.
  rec->lines->prev = tail->prev;
  tail->prev->next = nullptr;
  tail->next = nullptr;
  tail->prev = tail;
  rec->lines = line_list_splice(rec->lines, before, tail);
}

void buffer_changed(window_rec* rec, int at_end) {
  // at_end keeps the view at the bottom when it was there before the change; the repaint follows
  // the scroll so it shows the final position.
  window_text_scroll_sync(rec, at_end);
  window_text_repaint(rec);
}

int list_count(HWND box) {
  // A NULL box or an LB_ERR (negative) count both give 0.
  LRESULT count = box ? SendMessageA(box, LB_GETCOUNT, 0, 0) : 0;
  return count > 0 ? static_cast<int>(count) : 0;
}

std::string list_item(HWND box, int index) {
  // LB_GETTEXTLEN leaves out the terminator, so one more byte is reserved, and the string is cut
  // to the length LB_GETTEXT returns; an error gives an empty string.
  LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length < 0) return std::string();
  std::string item(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&item[0]));
  item.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return item;
}

// Where a new item of a sorted listbox goes: before the first item that sorts after it.
int list_sorted_place(HWND box, const char* text) {
  // A linear, case-insensitive walk; -1 means "after every item", and LB_INSERTSTRING with -1
  // appends. Example: items "a", "c" and text "b" give 1.
  int count = list_count(box);
  for (int i = 0; i < count; i++)
    if (_stricmp(list_item(box, i).c_str(), text) > 0) return i;
  return -1;
}

void list_select(HWND box, int index, int keep_others) {
  // With keep_others clear, LB_SETSEL with index -1 first deselects every item; the caret then
  // moves to the new selection.
  if (!keep_others) SendMessageA(box, LB_SETSEL, FALSE, -1);
  SendMessageA(box, LB_SETSEL, TRUE, index);
  SendMessageA(box, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
}

}  // namespace

void command_info_print(HWND window, const char* text) {
  // Text for a window that holds no text goes to the Status window; with no Status window it is
  // dropped.
  HWND target = window_is_printable(window) ? window : status_window;
  if (target) window_print(target, text, colour_info);
}

// The target is chosen in this order: -s the Status window, -a the active one, -d the message
// window (created when missing), otherwise the window named by the next word, which is then
// required.
int cmd_echo(HWND window, char** argv, char* a, int show) {
  echo_options options;
  int index = echo_parse(argv, 1, &options);
  HWND target = window;
  if (options.status) {
    target = status_window;
  } else if (options.active) {
    target = active_window;
  } else if (options.message) {
    window_rec* rec = window_find_by_name(MESSAGE_WINDOW_NAME);
    target = rec ? rec->hwnd : window_create(MESSAGE_WINDOW_NAME, WINDOW_QUERY, QUERY_PRIVATE, 1);
  } else {
    if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    window_rec* rec = echo_window_named(argv_word(argv[index]));
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    target = rec->hwnd;
    index++;
  }
  a[0] = 0;
  if (argv[index]) argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
  if (!a[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // -q silences the echo only when the show flag is clear; the checks above still report a missing
  // window or text.
  if (options.quiet && !show) return 1;
  if (!printable(window_find_by_hwnd(target))) target = status_window;
  int colour = options.colour >= 0 ? options.colour : colour_misc_b;

  // -e flushes a pending separator line before and after the text, so the echoed line stands
  // between separators.
  if (options.separator) window_pending_line_flush(target, colour);
  // These globals are shared print settings that echo_print reads; each one is set on every call
  // so a setting from an earlier echo does not carry over.
  next_line_flag = options.line_ids ? -1 : 0;
  print_indent = options.indent >= 0 ? options.indent : 0;
  print_timestamp = options.timestamp;
  print_highlight = options.highlight ? 2 : 0;
  print_activity = options.no_activity ? 0 : 1;
  line_from_message = options.from_message;
  print_beep = options.beep;
  print_flash = options.flash;
  echo_print(target, a, colour);
  if (options.separator) window_pending_line_flush(target, colour);
  return 1;
}

// ---------------------------------------------------------------- /clear, /close

int cmd_clear(HWND window, char** argv, char*, int) {
  // A NULL window is /clearall: every text window is cleared, and any text marking ends first
  // because it may be in any of them.
  if (!window) {
    // /clearall: every window that holds text.
    text_mark_end();
    for (window_rec* rec = window_list; rec; rec = rec->next)
      if (printable(rec) && rec->hwnd) window_clear(rec->hwnd, 1, 1);
    return 1;
  }
  int index = 1;
  const char* group = nullptr;
  if (argv[index] && argv_is_switch(argv[index])) group = argv[index++];
  // A command that runs in no window (another program's) clears the active one.
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) rec = window_find_by_hwnd(active_window);
  if (argv[index]) rec = id_window_named(argv_word(argv[index]));
  if (!rec || !rec->hwnd) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  // The marking is ended before the buffer goes, so it cannot refer to cleared lines.
  if (text_mark_window == rec->hwnd) text_mark_end();
  bool any = false;
  // Each switch clears one part of the window: l the list box of a custom window, c the edit box,
  // h the input history, n the nick list of a window that is not custom. Without any of them, the
  // text buffer is cleared.
  if (argv_switch_has(group, 'l')) {
    any = true;
    if (rec->type == WINDOW_CUSTOM && rec->listbox) window_clear(rec->hwnd, 0, 1);
  }
  if (argv_switch_has(group, 'c')) {
    any = true;
    if (rec->editbox) SetWindowTextA(rec->editbox, "");
  }
  if (argv_switch_has(group, 'h')) {
    any = true;
    line_list_free(rec->input_history);
    rec->input_history = nullptr;
  }
  if (argv_switch_has(group, 'n')) {
    any = true;
    if (rec->listbox && rec->type != WINDOW_CUSTOM) SendMessageA(rec->listbox, LB_RESETCONTENT, 0, 0);
  }
  if (!any) window_clear(rec->hwnd, 1, 1);
  return 1;
}

namespace {

// 1 while the chat, file-server session or transfer a window shows has not ended.
int session_running(const window_rec* rec) {
  // A transfer window is looked up first as a get, then as a send; with no record left the session
  // counts as ended.
  if (rec->type == WINDOW_DCC) {
    if (const dcc_get_rec* get = dcc_get_find_by_window(rec->hwnd)) return !get->finished;
    if (const dcc_send_rec* send = dcc_send_find_by_window(rec->hwnd)) return !send->finished;
    return 0;
  }
  if (rec->type == WINDOW_QUERY && rec->subtype != QUERY_PRIVATE) {
    // A chat or file-server window runs until its chat's state is DCC_CHAT_CLOSED; with no chat
    // record it counts as ended.
    for (const dcc_chat_rec* chat = dcc_chat_list; chat; chat = chat->next)
      if (chat->window == rec->hwnd) return chat->state != DCC_CHAT_CLOSED;
    return 0;
  }
  return 0;
}

// The nick of a chat or file-server window, named "Chat nick" or "Serve nick": its chat's,
// or the name's word after the blank once the chat has gone.
const char* chat_window_nick(const window_rec* rec) {
  // The live chat's nick comes first; without one, the word after the first blank of the name
  // ("Chat bob" gives "bob"), else the name less a leading "=".
  for (const dcc_chat_rec* chat = dcc_chat_list; chat; chat = chat->next)
    if (chat->window == rec->hwnd) return chat->nick;
  const char* blank = std::strchr(rec->name, ' ');
  if (blank) return blank + 1;
  return rec->name[0] == '=' ? rec->name + 1 : rec->name;
}

}  // namespace

int cmd_close(char** argv) {
  // The switch group is required; it says which window kinds are closed.
  if (!argv[1] || !argv_is_switch(argv[1]))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* group = argv[1];
  bool chats = argv_switch_has(group, 'c'), fservs = argv_switch_has(group, 'f');
  bool gets = argv_switch_has(group, 'g'), sends = argv_switch_has(group, 's');
  bool queries = argv_switch_has(group, 'm'), customs = argv_switch_has(group, '@');
  bool inactive = argv_switch_has(group, 'i');
  // N: a number joined to the last letter, or a word of its own.
  long pick = 0;
  // Trailing digits of the group are the N: "-m2" closes the second match; command_number reports
  // a number out of range and the command gives 0.
  const char* g = argv_word(group);
  size_t length = std::strlen(g);
  while (length > 0 && g[length - 1] >= '0' && g[length - 1] <= '9') length--;
  if (g[length] && !command_number(argv[0], g + length, LONG_MIN, LONG_MAX, &pick)) return 0;
  const char* nick = nullptr;
  // Among the later words, an integer sets N again and the first other word is the nick; further
  // words are ignored.
  for (int i = 2; argv[i]; i++) {
    const char* word = argv_word(argv[i]);
    if (is_integer(word)) {
      if (!command_number(argv[0], word, LONG_MIN, LONG_MAX, &pick)) return 0;
    } else if (!nick) {
      nick = word;
    }
  }
  // A name too long for a window names it in its cut form.
  char cut[WINDOW_NAME_SIZE];
  // When the cut form is the nick itself (cut_nick == nick), the cut comparison below is skipped.
  const char* cut_nick = window_name_cut(nick, cut);
  std::vector<HWND> matches;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    bool kind = false;
    const char* name = rec->name;
    if (rec->type == WINDOW_QUERY && rec->subtype == QUERY_CHAT) {
      kind = chats;
      name = chat_window_nick(rec);
    } else if (rec->type == WINDOW_QUERY && rec->subtype == QUERY_FSERV) {
      kind = fservs;
      name = chat_window_nick(rec);
    } else if (rec->type == WINDOW_QUERY) {
      // The message window never counts as a query for -m.
      kind = queries && _stricmp(rec->name, MESSAGE_WINDOW_NAME) != 0;
    } else if (rec->type == WINDOW_DCC) {
      kind = rec->subtype == DCC_GET ? gets : sends;
      // A transfer window is named "Get nick file": the nick is the transfer's.
      if (const dcc_get_rec* get = dcc_get_find_by_window(rec->hwnd)) name = get->nick;
      else if (const dcc_send_rec* send = dcc_send_find_by_window(rec->hwnd)) name = send->nick;
    } else if (rec->type == WINDOW_CUSTOM) {
      kind = customs;
    }
    if (!kind || !rec->hwnd) continue;
    // Queries and custom windows have no session that could still be running; chat,
    // file-server and transfer windows are left while their session still runs.
    if (inactive && session_running(rec)) continue;
    // A window matches when its session's nick, its full name or the cut form of the nick equals
    // the given word, case-insensitively.
    if (nick && _stricmp(name, nick) != 0 && _stricmp(rec->name, nick) != 0 &&
        (cut_nick == nick || _stricmp(name, cut_nick) != 0))
      continue;
    matches.push_back(rec->hwnd);
  }
  // With N the command closes only the Nth match in window-list order, and none when there are
  // fewer than N; without N (or N at most 0) it closes every match.
  if (pick > 0) {
    if (static_cast<size_t>(pick) > matches.size()) return 1;
    HWND chosen = matches[static_cast<size_t>(pick - 1)];
    matches.assign(1, chosen);
  }
  // The handles are gathered first, so the walk of window_list is over before any window closes;
  // IsWindow skips a handle that an earlier close destroyed.
  for (HWND hwnd : matches)
    if (IsWindow(hwnd)) SendMessageA(hwnd, WM_CLOSE, 0, 0);
  return 1;
}

int cmd_closemsg(char** argv) {
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // Only a private query closes; any other name, or none found, passes without an error. The close
  // is posted, so it happens after the command returns.
  window_rec* rec = window_find_by_name(argv_word(argv[1]));
  if (rec && rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE && rec->hwnd)
    PostMessageA(rec->hwnd, WM_CLOSE, 0, 0);
  return 1;
}

// ---------------------------------------------------------------- /window

int window_tab_stops_parse(const char* word, int* stops) {
  word = argv_word(word);
  if (word[0] == '-') word++;
  if (word[0] == 't') word++;
  int given = 0;
  int previous = 0;
  while (*word && given < WINDOW_TAB_STOPS) {
    if (!(*word >= '0' && *word <= '9')) break;
    // strtol moves word past the digits, so the next check sees the comma or the end.
    int stop = static_cast<int>(std::strtol(word, const_cast<char**>(&word), 10));
    if (stop <= previous) stop = previous + 1;
    stops[given++] = stop;
    previous = stop;
    if (*word != ',') break;
    word++;
  }
  for (int i = given; i < WINDOW_TAB_STOPS; i++) {
    previous += TAB_STOP_CHARS;
    stops[i] = previous;
  }
  return given;
}

namespace {

// The switches of one /window call: up to 8 "-" groups, the last "+" border word and the "-t" tab
// word.
struct window_request {
  const char* switches[8];
  int switch_count;
  const char* borders;
  const char* tabs;
};

bool request_has(const window_request& request, char letter) {
  for (int i = 0; i < request.switch_count; i++)
    if (argv_switch_has(request.switches[i], letter)) return true;
  return false;
}

// The first group that carries the letter gives its number (the fallback when the letter has
// none); -1 when no group has it.
long request_number(const window_request& request, char letter, long fallback) {
  for (int i = 0; i < request.switch_count; i++) {
    long n = argv_switch_number(request.switches[i], letter, fallback);
    if (n >= 0) return n;
  }
  return -1;
}

// Actions run in this fixed order, so "-nr" minimises then restores. b swaps the nick list between
// off and left for a window with a list box, w flips the switchbar entry, g marks it grouped, a
// activates: an MDI child through the MDI client, any other window by bringing it to the
// foreground.
void window_apply_actions(window_rec* rec, const window_request& request) {
  HWND hwnd = rec->hwnd;
  if (request_has(request, 'n')) ShowWindow(hwnd, SW_MINIMIZE);
  if (request_has(request, 'x')) ShowWindow(hwnd, SW_MAXIMIZE);
  if (request_has(request, 'r')) ShowWindow(hwnd, SW_RESTORE);
  if (request_has(request, 'h')) ShowWindow(hwnd, SW_HIDE);
  if (request_has(request, 'o') || request_has(request, 'u')) ShowWindow(hwnd, SW_SHOWNA);
  if (request_has(request, 'b') && rec->listbox) {
    rec->nicklist_side = rec->nicklist_side == NICKLIST_OFF ? NICKLIST_LEFT : NICKLIST_OFF;
    window_layout(hwnd, LAYOUT_PARTS_CHANGED);
  }
  if (request_has(request, 'w')) {
    rec->switchbar_hidden = !rec->switchbar_hidden;
    switchbar_refresh(nullptr);
  }
  if (request_has(request, 'g')) {
    rec->switchbar_group = 1;
    switchbar_refresh(nullptr);
  }
  if (request_has(request, 'a')) {
    if (window_is_mdi_child(hwnd)) {
      ShowWindow(hwnd, SW_SHOW);
      SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0);
    } else {
      ShowWindow(hwnd, SW_SHOW);
      SetForegroundWindow(hwnd);
    }
  }
}

// Places a window at x y w h (client coordinates of the MDI client for a child); with
// text_area the size is that of the text area, the window's own parts added.
void window_place(window_rec* rec, const long* box, bool text_area) {
  HWND hwnd = rec->hwnd;
  RECT now;
  GetWindowRect(hwnd, &now);
  // For an MDI child the screen rectangle is turned into MDI client coordinates, the ones
  // MoveWindow expects for a child.
  if (window_is_mdi_child(hwnd)) MapWindowPoints(nullptr, mdi_client, reinterpret_cast<POINT*>(&now), 2);
  long x = box[0] >= 0 ? box[0] : now.left;
  long y = box[1] >= 0 ? box[1] : now.top;
  long w = box[2] > 0 ? box[2] : now.right - now.left;
  long h = box[3] > 0 ? box[3] : now.bottom - now.top;
  // With text_area, the frame and parts are added to the size given: a 400-pixel text area in a
  // 420-pixel window asked for 500 wide gives 520.
  if (text_area) {
    RECT text;
    window_text_rect(hwnd, &text, 0);
    if (box[2] > 0) w += (now.right - now.left) - (text.right - text.left);
    if (box[3] > 0) h += (now.bottom - now.top) - (text.bottom - text.top);
  }
  MoveWindow(hwnd, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
             static_cast<int>(h), TRUE);
}

void window_centre(HWND hwnd) {
  RECT area, rect;
  // An MDI child is centred in the MDI client, any other window in the desktop work area; the size
  // stays. Example: 1000 wide and a 400-wide window give x 300.
  HWND parent = window_is_mdi_child(hwnd) ? mdi_client : nullptr;
  if (parent) GetClientRect(parent, &area);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(hwnd, &rect);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  MoveWindow(hwnd, area.left + (area.right - area.left - w) / 2,
             area.top + (area.bottom - area.top - h) / 2, w, h, TRUE);
}

bool is_icon_file(const char* word) {
  // Only the extension after the last dot counts; a word without a dot is no icon file.
  const char* dot = std::strrchr(word, '.');
  return dot && (_stricmp(dot, ".ico") == 0 || _stricmp(dot, ".dll") == 0 || _stricmp(dot, ".exe") == 0);
}

// The font of a custom window: a size in points and a face name.
void window_font_apply(window_rec* rec, long size, const char* name) {
  // A size of 0 or less, or an empty face name, leaves the font as it is.
  if (size <= 0 || !name[0]) return;
  HDC screen = GetDC(nullptr);
  // Points become a pixel height; the negative height asks for the character height. Example: 10
  // points at 96 dots per inch gives -13.
  int height = -MulDiv(static_cast<int>(size), GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
  if (!font) return;
  // The old font is deleted only once the new one exists, so a failed CreateFontA leaves the
  // window with its font.
  if (rec->font) DeleteObject(rec->font);
  rec->font = font;
  str_copy(rec->font_name, name, sizeof rec->font_name);
  rec->font_size = static_cast<int>(size);
  rec->line_height = 0;
  rec->char_width = window_font_average_width(rec);
  rec->line_height = window_font_line_height(rec);
  // After the metrics, the edit box takes the font and the window is laid out, its lines wrapped
  // again and repainted, in that order.
  if (rec->editbox) SendMessageA(rec->editbox, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  window_layout(rec->hwnd, LAYOUT_PARTS_CHANGED);
  window_rewrap(rec);
  window_text_repaint(rec);
}

// The icon of a custom window from an icon file or the first icon of a program or library;
// a name without a folder is taken in the script's folder (the program folder for a typed
// command).
void window_icon_apply(window_rec* rec, const char* name, const script_file_rec* file) {
  char path[MAX_PATH];
  // A name with a folder, or a command typed with no script file, goes through
  // path_compose_default; otherwise the name is put in the script file's folder, so "x.ico" beside
  // "C:\s\a.ini" becomes "C:\s\x.ico".
  if (std::strpbrk(name, "\\/:") || !file) {
    path_compose_default(path, name);
  } else {
    str_copy(path, file->path, sizeof path);
    char* slash = std::strrchr(path, '\\');
    if (slash) slash[1] = 0;
    else path[0] = 0;
    std::strncat(path, name, sizeof path - std::strlen(path) - 1);
  }
  const char* dot = std::strrchr(path, '.');
  HICON icon = nullptr;
  if (dot && _stricmp(dot, ".ico") == 0) {
    icon = static_cast<HICON>(LoadImageA(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
  } else {
    icon = ExtractIconA(app_instance, path, 0);
    // ExtractIconA gives 1 for a file that is not a program, library or icon file, and NULL when
    // there is no icon; both mean no icon.
    if (reinterpret_cast<UINT_PTR>(icon) <= 1) icon = nullptr;
  }
  if (!icon) return;
  // The old icon is destroyed only after the new one loaded; the same icon serves as small and big
  // icon.
  if (rec->icon) DestroyIcon(rec->icon);
  rec->icon = icon;
  SendMessageA(rec->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SendMessageA(rec->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

}  // namespace

// Reads "[+borders] [-tN,..] [-switches] @name [x y w h] [popup] [size face] [icon]". The optional
// parts are told apart by form: four integers for the box, a word that is neither an integer nor
// an icon file for the popup, an integer for the font size.
int cmd_window(HWND window, char** argv, char*, char* b, script_file_rec* file) {
  (void)window;
  window_request request = {};
  int index = 1;
  for (; argv[index]; index++) {
    const char* word = argv_word(argv[index]);
    if (word[0] == '+') {
      request.borders = word + 1;
    } else if (word[0] == '-' && word[1] == 't' && (word[2] == 0 || (word[2] >= '0' && word[2] <= '9'))) {
      request.tabs = word;
    } else if (word[0] == '-') {
      if (request.switch_count < 8) request.switches[request.switch_count++] = word;
    } else {
      break;
    }
  }
  if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[index++]);
  if (name[0] != '@' || !name[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  long box[4] = {-1, -1, -1, -1};
  bool placed = false;
  // All four words must be integers, else none is taken as the box.
  if (argv[index] && argv[index + 3] && is_integer(argv_word(argv[index])) &&
      is_integer(argv_word(argv[index + 1])) && is_integer(argv_word(argv[index + 2])) &&
      is_integer(argv_word(argv[index + 3]))) {
    for (int i = 0; i < 4; i++)
      if (!command_number(argv[0], argv_word(argv[index++]), INT_MIN, INT_MAX, &box[i])) return 0;
    placed = true;
  }
  // The popup file is kept with the window for its menu; font and icon words follow it.
  char popup[MAX_PATH] = "";
  if (argv[index] && !is_integer(argv_word(argv[index])) && !is_icon_file(argv_word(argv[index]))) {
    // A quoted popup name may span several words; index moves past the last of them.
    int last = argv_quoted_token(argv, index, popup, sizeof popup, 0);
    if (last >= 0) index = last + 1;
  }
  long font_size = 0;
  // b holds the face name; when no size is given it stays empty, and window_font_apply then
  // changes nothing.
  b[0] = 0;
  if (argv[index] && is_integer(argv_word(argv[index]))) {
    if (!command_number(argv[0], argv_word(argv[index++]), INT_MIN, INT_MAX, &font_size)) return 0;
    // The face name: the words up to an icon file name, quotes taken off.
    for (; argv[index] && !is_icon_file(argv_word(argv[index])); index++) {
      if (b[0]) std::strncat(b, " ", COMMAND_BUFFER_CLEARED - std::strlen(b) - 1);
      std::strncat(b, argv_word(argv[index]), COMMAND_BUFFER_CLEARED - std::strlen(b) - 1);
    }
    str_unquote(b);
  }
  char icon[MAX_PATH] = "";
  if (argv[index]) argv_quoted_token(argv, index, icon, sizeof icon, 0);

  window_rec* rec = window_find_by_name(name);
  // A name held by a window that is not custom is refused rather than reused.
  if (rec && rec->type != WINDOW_CUSTOM) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  if (!rec) {
    int options = 0;
    if (request_has(request, 'p')) options |= CUSTOM_PICTURE;
    if (request_has(request, 'e') || request_has(request, 'E')) options |= CUSTOM_EDITBOX;
    if (request_has(request, 'l')) options |= CUSTOM_LISTBOX;
    // window_create reads this global while it builds the window; it is reset right after so later
    // windows are not affected.
    window_create_custom_options = options;
    HWND hwnd = window_create(name, WINDOW_CUSTOM, 0, 1);
    window_create_custom_options = 0;
    rec = hwnd ? window_find_by_hwnd(hwnd) : nullptr;
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
    int flags = 0;
    if (request_has(request, 's')) flags |= CUSTOM_OPT_SORTED;
    if (request_has(request, 'S')) flags |= CUSTOM_OPT_SORTED_LIST;
    if (request_has(request, 'm')) flags |= CUSTOM_OPT_MARKER;
    if (request_has(request, 'd')) flags |= CUSTOM_OPT_DESKTOP;
    if (request_has(request, 'o')) flags |= CUSTOM_OPT_ONTOP;
    if (request_has(request, 'E')) {
      flags |= CUSTOM_OPT_MULTILINE_EDIT;
      // -E makes the edit box multi-line, two lines high to start.
      rec->editbox_lines = 2;
    }
    rec->custom_options[0] = flags;
    if (request_has(request, 'k')) rec->custom_options[2] = static_cast<int>(request_number(request, 'k', 1));
    if (rec->listbox) {
      // The list box width is chars times the average character width (8 when unknown) plus a
      // scroll bar: 15 characters of 7 pixels with a 17-pixel scroll bar give 122.
      long chars = request_number(request, 'l', LISTBOX_DEFAULT_CHARS);
      if (chars < 1) chars = 1;
      int width = rec->char_width > 0 ? rec->char_width : 8;
      rec->nicklist_width = static_cast<int>(chars) * width + GetSystemMetrics(SM_CXVSCROLL);
      rec->nicklist_side = NICKLIST_LEFT;
    }
    if (popup[0]) str_copy(rec->custom_text, popup, sizeof rec->custom_text);
    if (request.tabs) window_tab_stops_parse(request.tabs, rec->tab_stops);
    // Each letter of "tfnxsblLed" sets the bit of its place, t bit 0 up to d bit 9: "+tb" gives 1
    // | 32 = 33; unknown letters are ignored. Inside this loop b is the border letter; the face
    // name in the parameter b is used again below it.
    if (request.borders)
      for (const char* b = request.borders; *b; b++) {
        const char* at = std::strchr(CUSTOM_BORDER_LETTERS, *b);
        if (at) rec->custom_options[1] |= 1 << (at - CUSTOM_BORDER_LETTERS);
      }
    // The layout runs once the parts and options are set, before font and icon change the sizes
    // again.
    window_layout(rec->hwnd, LAYOUT_PARTS_CHANGED);
    window_font_apply(rec, font_size, b);
    if (icon[0]) window_icon_apply(rec, argv_word(icon), file);
    // The record is looked up again by name after the desktop toggle, and the command ends quietly
    // when the window is gone.
    if (flags & CUSTOM_OPT_DESKTOP) {
      window_desktop_toggle(rec->hwnd, 1);
      rec = window_find_by_name(name);
      if (!rec) return 1;
    }
    if (flags & CUSTOM_OPT_ONTOP) window_ontop_set(rec->hwnd, 1);
    // A new window is placed by its window size; -f (text area size) applies only to a window that
    // exists.
    if (placed) window_place(rec, box, false);
    if (request_has(request, 'C')) window_centre(rec->hwnd);
    // A new window acts only on n, x, h and a here; r, o, u, b, w and g of window_apply_actions
    // are not applied to it.
    if (request_has(request, 'n')) ShowWindow(rec->hwnd, SW_MINIMIZE);
    if (request_has(request, 'x')) ShowWindow(rec->hwnd, SW_MAXIMIZE);
    if (request_has(request, 'h')) ShowWindow(rec->hwnd, SW_HIDE);
    if (request_has(request, 'a')) {
      window_request activate = {};
      activate.switches[0] = "-a";
      activate.switch_count = 1;
      window_apply_actions(rec, activate);
    }
    return 1;
  }
  // For a window that exists, the creation switches (p, e, E, l, s, S, m, d, o, k and the borders)
  // are ignored; tabs, popup, font, icon, place and the actions apply.
  if (request.tabs) window_tab_stops_parse(request.tabs, rec->tab_stops);
  if (popup[0]) str_copy(rec->custom_text, popup, sizeof rec->custom_text);
  window_font_apply(rec, font_size, b);
  if (icon[0]) window_icon_apply(rec, argv_word(icon), file);
  if (placed) window_place(rec, box, request_has(request, 'f'));
  window_apply_actions(rec, request);
  return 1;
}

// ---------------------------------------------------------------- /aline and its family

namespace {

struct line_request {
  const char* group;   // the switch group, or NULL
  int colour;          // -1: "Normal text"
  bool colour_given;
  bool listbox;
};

// Adds or inserts one line into the buffer (before line `before`, 0 to append or to put
// it in order in a sorted window); false when memory ran out.
bool buffer_put(window_rec* rec, const char* text, const line_request& request, int before,
                      int colour) {
  int indent = static_cast<int>(argv_switch_number(request.group, 'i', 0));
  int plain = argv_switch_has(request.group, 'p');
  int sorted = before == 0 && (rec->custom_options[0] & CUSTOM_OPT_SORTED) ? 1 : 0;
  int old_count = rec->line_count;
  window_line_insert(rec, text, sorted, colour, plain, indent < 0 ? 0 : indent);
  if (rec->line_count == old_count) return false;
  if (before > 0) tail_move_before(rec, node_at_number(rec, before));
  else window_buffer_trim(rec);
  return true;
}

int list_put(window_rec* rec, const char* text, const line_request& request, int before) {
  HWND box = rec->listbox;
  // A line number N becomes list index N - 1; 0 appends, or with the S option takes the sorted
  // place.
  int place = before > 0 ? before - 1 : -1;
  if (before == 0 && (rec->custom_options[0] & CUSTOM_OPT_SORTED_LIST)) place = list_sorted_place(box, text);
  LRESULT at = SendMessageA(box, LB_INSERTSTRING, static_cast<WPARAM>(place),
                            reinterpret_cast<LPARAM>(text));
  if (at == LB_ERR || at == LB_ERRSPACE) return -1;
  // -s selects the new item alone, -a adds it to the selection. The item's index is returned, -1
  // on failure.
  if (argv_switch_has(request.group, 's')) list_select(box, static_cast<int>(at), 0);
  else if (argv_switch_has(request.group, 'a')) list_select(box, static_cast<int>(at), 1);
  return static_cast<int>(at);
}

// Reads "N" or "N-M" of /dline; 0 when it is not that form.
int read_range(const char* word, long* first, long* last) {
  char* end = nullptr;
  *first = std::strtol(word, &end, 10);
  if (end == word) return 0;
  *last = *first;
  if (*end == '-') {
    const char* second = end + 1;
    *last = std::strtol(second, &end, 10);
    if (end == second) return 0;
  }
  return *end == 0;
}

}  // namespace

// The code picks the command: 0 /aline, 1 /dline, 2 /iline, 3 /rline, 4 /sline, 5 /cline. Words:
// [-switches] [colour] @window [N or N-M] [text]; all act on custom windows only.
int cmd_aline(HWND window, char** argv, char* a, char*, int code) {
  (void)window;
  enum { ALINE = 0, DLINE = 1, ILINE = 2, RLINE = 3, SLINE = 4, CLINE = 5 };
  line_request request = {};
  request.colour = -1;
  int index = 1;
  if (argv[index] && argv_is_switch(argv[index])) request.group = argv[index++];
  // A -cN colour comes first; a leading number word below replaces it.
  long switch_colour = argv_switch_number(request.group, 'c', -1);
  if (switch_colour >= 0) {
    request.colour = palette_colour(switch_colour);
    request.colour_given = true;
  }
  // A leading integer is a colour only when another word follows it, and never for /dline or
  // /sline, whose number is a line number.
  if (code != DLINE && code != SLINE && argv[index] && argv[index + 1] &&
      is_integer(argv_word(argv[index]))) {
    long colour = 0;
    if (!command_number(argv[0], argv_word(argv[index++]), LONG_MIN, LONG_MAX, &colour)) return 0;
    request.colour = palette_colour(colour);
    request.colour_given = true;
  }
  if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  window_rec* rec = custom_window_named(argv_word(argv[index++]));
  if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  // -l, and /sline always, work on the list box; a window without one is an error.
  request.listbox = argv_switch_has(request.group, 'l') || code == SLINE;
  if (request.listbox && !rec->listbox) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  HWND box = rec->listbox;
  int colour = request.colour >= 0 ? request.colour : colour_misc_b;

  long first = 0, last = 0;
  if (code != ALINE) {
    if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    const char* number = argv_word(argv[index++]);
    // /dline takes a range and skips command_number, so its numbers are checked only against the
    // count below.
    if (code == DLINE ? !read_range(number, &first, &last) : !is_integer(number))
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    if (code != DLINE && !command_number(argv[0], number, LONG_MIN, LONG_MAX, &first)) return 0;
    if (code != DLINE) last = first;
  }
  a[0] = 0;
  if (argv[index]) argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
  // /aline, /iline and /rline need text; /dline, /sline and /cline may have none.
  if ((code == ALINE || code == ILINE || code == RLINE) && !a[0])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  int count = request.listbox ? list_count(box) : rec->line_count;
  // /iline may name one past the last line to append; the others need 1 to count. The end of a
  // range is cut to the count, so "/dline 3-99" on 10 lines deletes 3 to 10.
  int limit = code == ILINE ? count + 1 : count;
  if (code != ALINE && (first < 1 || first > limit))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (last < first) last = first;
  if (last > count) last = count;

  if (text_mark_window == rec->hwnd) text_mark_end();
  // Whether the view was at the bottom is read before the change, which may move it.
  int at_end = window_text_at_end(rec);
  int n = static_cast<int>(first);
  switch (code) {
    case ALINE:
      // -n adds nothing when an item or line with exactly this text already exists; the command
      // still succeeds.
      if (argv_switch_has(request.group, 'n')) {
        if (request.listbox ? SendMessageA(box, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(a)) != LB_ERR
                            : window_line_find(rec->lines, a, nullptr) != nullptr)
          return 1;
      }
      if (request.listbox ? list_put(rec, a, request, 0) < 0 : !buffer_put(rec, a, request, 0, colour))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
      break;
    case ILINE:
      if (request.listbox ? list_put(rec, a, request, n) < 0 : !buffer_put(rec, a, request, n, colour))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
      break;
    case RLINE:
    case CLINE: {
      if (request.listbox) {
        // /cline with text on a list box replaces the item like /rline; without text it does
        // nothing.
        if (code == CLINE && !a[0]) break;  // list items carry no colour of their own
        // The item is deleted and put back at the same place, so its selection is read first and
        // set again unless -s already selected it.
        bool selected = SendMessageA(box, LB_GETSEL, static_cast<WPARAM>(n - 1), 0) > 0;
        SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(n - 1), 0);
        int at = list_put(rec, a, request, n);
        if (at >= 0 && selected && !argv_switch_has(request.group, 's')) SendMessageA(box, LB_SETSEL, TRUE, at);
        break;
      }
      line_list* old = node_at_number(rec, n);
      if (!old) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
      // /cline without a colour keeps the line's own colour, kept in its tag.
      if (code == CLINE && !request.colour_given) colour = static_cast<int>(old->tag);
      if (code == CLINE && !a[0]) {
        old->tag = colour;
        break;
      }
      // The new line goes in front of the old one at place n and the old one is then removed, so
      // the new line ends at n; line_count is kept in step by hand.
      if (!buffer_put(rec, a, request, n, colour)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
      rec->lines = line_list_remove(rec->lines, old);
      rec->line_count--;
      break;
    }
    case DLINE:
      // Lines go from the last down to the first, so each deletion leaves the numbers of the lines
      // still to go unchanged: 3-5 deletes 5, 4, then 3.
      for (long i = last; i >= first; i--) {
        if (request.listbox) {
          SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(i - 1), 0);
          continue;
        }
        line_list* node = node_at_number(rec, static_cast<int>(i));
        if (!node) continue;
        rec->lines = line_list_remove(rec->lines, node);
        rec->line_count--;
      }
      // An emptied buffer counts 0 lines whatever the loop counted.
      if (!rec->lines) rec->line_count = 0;
      break;
    case SLINE:
      // /sline selects item N; -a keeps the items selected already.
      list_select(box, n - 1, argv_switch_has(request.group, 'a'));
      break;
  }
  // A list box change needs no buffer scroll or repaint.
  if (!request.listbox) {
    // r: show the end of the buffer after the change.
    buffer_changed(rec, at_end || argv_switch_has(request.group, 'r'));
  }
  // h: the window shows activity as a message (unless it is active or marked already), and
  // a minimised window its frame.
  if (argv_switch_has(request.group, 'h')) switchbar_mark_activity(rec->hwnd);
  return 1;
}

int cmd_renwin(char** argv, char*, char*) {
  // The new name must start with "@", and no other window may hold it; renaming a window to its
  // own name passes.
  if (!argv[1] || !argv[2]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  window_rec* rec = custom_window_named(argv_word(argv[1]));
  const char* name = argv_word(argv[2]);
  if (!rec || name[0] != '@' || !name[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  window_rec* other = window_find_by_name(name);
  if (other && other != rec) {
    char text[TEXT_MAX];
    return script_error(nullptr, string_table_get(STR_RENWIN_EXISTS, text), nullptr, SCRIPT_ERROR_TEXT);
  }
  window_name_set(rec, name);
  char topic[TEXT_MAX] = "";
  if (argv[3]) argv_join(3, topic, argv, sizeof topic);
  // The title is the topic words when given, otherwise the new name.
  SetWindowTextA(rec->hwnd, topic[0] ? argv_word(topic) : rec->name);
  switchbar_window_renamed();
  switchbar_refresh(nullptr);
  return 1;
}

int cmd_linesep(HWND window, char** argv) {
  int index = 1;
  HWND target = window;
  bool status = false;
  // -s sends the line to the Status window and ignores a window name; without it a name picks the
  // window. A window that holds no text gives way to the Status window.
  if (argv[index] && argv_is_switch(argv[index])) {
    status = argv_switch_has(argv[index], 's');
    if (status) target = status_window;
    index++;
  }
  // A window named is the target wherever the command runs, the Status window too.
  if (argv[index] && !status) {
    window_rec* rec = id_window_named(argv_word(argv[index]));
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    target = rec->hwnd;
  }
  if (!window_is_printable(target)) target = status_window;
  if (!target) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  window_pending_line_flush(target, colour_misc_b);
  return 1;
}

// ---------------------------------------------------------------- /loadbuf, /savebuf

int loadbuf_read_lines(const char* path, const char* section, int last,
                       std::vector<std::string>* lines) {
  // Reads the file in 4096-byte blocks and splits it at "\n". A "\r" right before "\n" is dropped,
  // one elsewhere kept ("a\rb\r\n" gives "a\rb"); characters past LINE_TEXT_MAX in a line are
  // dropped and a NUL ends it. With a section, only the lines after a matching "[section]" header
  // are kept, the headers themselves never. With last above 0 only the last `last` lines stay: a,
  // b, c with 2 give b, c. 0 when the file cannot be opened.
  lines->clear();
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  std::deque<std::string> kept;
  std::string line;
  bool carriage = false;  // a "\r" waits: dropped before "\n", kept before anything else
  bool inside = section == nullptr;
  auto add = [&](char c) {
    if (line.size() < static_cast<size_t>(LINE_TEXT_MAX)) line.push_back(c);
  };
  auto finish = [&]() {
    carriage = false;
    // A NUL ends the text of a line: nothing after it can be shown.
    size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    // A header needs at least one character between the brackets; "[]" and, without a section,
    // every bracketed line are kept as text.
    if (section && line.size() > 2 && line[0] == '[' && line.back() == ']') {
      inside = _stricmp(line.substr(1, line.size() - 2).c_str(), section) == 0;
    } else if (inside) {
      kept.push_back(line);
      if (last > 0 && kept.size() > static_cast<size_t>(last)) kept.pop_front();
    }
    line.clear();
  };
  char block[4096];
  size_t got;
  bool pending = false;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    for (size_t i = 0; i < got; i++) {
      char c = block[i];
      if (c == '\n') {
        finish();
        pending = false;
        continue;
      }
      pending = true;
      if (carriage) add('\r');
      carriage = c == '\r';
      if (!carriage) add(c);
    }
  }
  // A last line without "\n" is still kept; a file ending in "\n" gives no extra empty line
  // because pending was cleared there.
  if (pending) finish();
  std::fclose(file);
  lines->assign(kept.begin(), kept.end());
  return 1;
}

// A node and the following nodes with the same w2 whose w8 is not LINE_KIND_MARKER become one
// string, each following piece losing up to w4 leading blanks; marker nodes are left out.
void window_logical_lines(const window_rec* rec, std::vector<std::string>* lines) {
  lines->clear();
  for (const line_list* node = rec->lines; node;) {
    std::string text = node->text ? node->text : "";
    const line_list* next = node->next;
    for (; next && next->w2 == node->w2 && next->w8 != LINE_KIND_MARKER; next = next->next) {
      const char* piece = next->text ? next->text : "";
      for (intptr_t skip = 0; skip < next->w4 && *piece == ' '; skip++) piece++;
      text += piece;
    }
    if (node->w8 != LINE_KIND_MARKER) lines->push_back(text);
    node = next;
  }
}

namespace {

// The list box or combo box of a script dialog that "dialog id" at argv[*index] names;
// NULL, with the error shown, when there is none. *index moves past the two words.
HWND buffer_dialog_list(char** argv, int* index) {
  // The dialog word and an integer control id are both required; the id must be 0 to INT_MAX.
  if (!argv[*index] || !argv[*index + 1] || !is_integer(argv_word(argv[*index + 1]))) {
    script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    return nullptr;
  }
  long id = 0;
  if (!command_number(argv[0], argv_word(argv[*index + 1]), 0, INT_MAX, &id)) return nullptr;
  // filter_dialog_control is a pointer that may be unset; then no control is found and the window
  // error follows.
  HWND control = filter_dialog_control
                     ? filter_dialog_control(argv_word(argv[*index]), static_cast<int>(id))
                     : nullptr;
  char kind[32] = "";
  if (control) GetClassNameA(control, kind, sizeof kind);
  // Only a control of class ListBox or ComboBox is taken.
  if (!control || (_stricmp(kind, "ListBox") && _stricmp(kind, "ComboBox"))) {
    script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    return nullptr;
  }
  *index += 2;
  return control;
}

// The file named at argv[index] (quoted or not) in the default folder; 0, with the error
// shown, when there is none.
int buffer_file(char** argv, int index, char* path) {
  char text[TEXT_MAX];
  // A missing, unreadable or empty file word is a parameter error.
  if (!argv[index] || argv_quoted_token(argv, index, text, sizeof text, 0) < 0 ||
      !argv_word(text)[0]) {
    script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    return 0;
  }
  path_compose_default(path, argv_word(text));
  return 1;
}

// The window and the file of /loadbuf and /savebuf at argv[index]: a window name ("=nick"
// for a chat, with the command's own message when there is none) and a file name, which may
// be quoted; a name without a folder is the program folder's. NULL (the error set) when
// either is missing or the window does not exist.
window_rec* buffer_target(char** argv, int index, int no_nick_id, char* path) {
  if (!argv[index] || !argv[index + 1]) {
    script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    return nullptr;
  }
  const char* window = argv_word(argv[index]);
  window_rec* rec = id_window_named(window);
  char text[TEXT_MAX];
  if (!rec) {
    // A missing "=nick" window gets the command's own text (no_nick_id); any other missing window
    // the plain window error.
    if (window[0] == '=')
      script_error(nullptr, string_table_get(no_nick_id, text), nullptr, SCRIPT_ERROR_TEXT);
    else
      script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    return nullptr;
  }
  return buffer_file(argv, index + 1, path) ? rec : nullptr;
}

// The window, or with -o the dialog's list, and the file that a buffer command names from
// argv[index]; 0, with the error shown, when either is missing. *list is set for -o, else *rec.
int buffer_target_or_list(char** argv, int index, const char* group, int no_nick_id, char* path,
                          window_rec** rec, HWND* list) {
  *rec = nullptr;
  *list = nullptr;
  // With -o the dialog's list and the file after it are read; *rec stays NULL, so callers test
  // *list first.
  if (argv_switch_has(group, 'o')) {
    *list = buffer_dialog_list(argv, &index);
    return *list && buffer_file(argv, index, path);
  }
  *rec = buffer_target(argv, index, no_nick_id, path);
  return *rec != nullptr;
}

// 1 for a combo box, 0 for a list box.
int buffer_list_is_combo(HWND list) {
  char kind[32] = "";
  GetClassNameA(list, kind, sizeof kind);
  return !_stricmp(kind, "ComboBox");
}

// [N] [-switches]: a line count and one switch group in either order.
int buffer_leading(char** argv, int index, long* count, const char** group) {
  // Takes at most two leading words, a line count and a "-" switch group, in either order: "-a 100
  // @w f.txt" gives count 100 and group -a, and returns the index of @w. A second integer replaces
  // the first; -1 when command_number refuses a number.
  for (int i = 0; i < 2 && argv[index]; i++) {
    const char* word = argv_word(argv[index]);
    if (is_integer(word)) {
      if (!command_number(argv[0], word, LONG_MIN, LONG_MAX, count)) return -1;
    } else if (word[0] == '-') {
      *group = argv[index];
    } else {
      break;
    }
    index++;
  }
  return index;
}

}  // namespace

int cmd_loadbuf(char** argv, char*, char* b, int, script_file_rec*) {
  long count = 0;
  const char* group = nullptr;
  int index = buffer_leading(argv, 1, &count, &group);
  if (index < 0) return 0;
  const char* section = nullptr;
  char section_name[TEXT_MAX] = "";
  long colour = -1;
  // -c takes its colour joined ("-c4") or from the next integer word; -t takes the section name
  // from the next word. The colour word comes before the section word.
  if (argv_switch_has(group, 'c')) {
    colour = argv_switch_number(group, 'c', -1);
    if (colour < 0 && argv[index] && is_integer(argv_word(argv[index])))
      if (!command_number(argv[0], argv_word(argv[index++]), LONG_MIN, LONG_MAX, &colour)) return 0;
  }
  if (argv_switch_has(group, 't')) {
    if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    str_copy(section_name, argv_word(argv[index++]), sizeof section_name);
    section = section_name;
  }
  char path[MAX_PATH];
  // -o: a list box or combo box of a script dialog, named by the dialog and the control's id.
  HWND dialog_list;
  window_rec* rec;
  if (!buffer_target_or_list(argv, index, group, STR_LOADBUF_NO_NICK, path, &rec, &dialog_list))
    return 0;
  // The file is checked against script file access before its existence, so a refused path is
  // never probed.
  if (script_file_refused("/loadbuf", path)) return 0;
  if (!file_exists(path, FILE_PLAIN)) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_NO_FILE);
  std::vector<std::string> lines;
  if (!loadbuf_read_lines(path, section, static_cast<int>(count), &lines))
    return script_error(nullptr, argv[0], path, SCRIPT_ERROR_OPEN);

  bool keep_codes = argv_switch_has(group, 'p');
  bool replace = argv_switch_has(group, 'r');
  // A colour outside 0 to 15, or none, gives colour_misc_b.
  int line_colour = palette_colour(colour);
  if (line_colour < 0) line_colour = colour_misc_b;
  long indent = argv_switch_number(group, 'i', 2);
  // Each line is copied into b and, unless -p, its codes stripped; b is overwritten by the next
  // call, so the text is used before the next line is prepared.
  auto prepared = [&](std::string& text) {
    str_copy(b, text.c_str(), COMMAND_BUFFER_CLEARED);
    if (!keep_codes) text_strip_codes(b, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
    return b;
  };
  // A dialog list or combo box gets the lines as new items; -r empties it first.
  if (dialog_list) {
    int combo = buffer_list_is_combo(dialog_list);
    if (replace) SendMessageA(dialog_list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (std::string& line : lines)
      SendMessageA(dialog_list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(prepared(line)));
    return 1;
  }
  if (argv_switch_has(group, 'l')) {
    if (rec->type != WINDOW_CUSTOM || !rec->listbox) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    if (replace) SendMessageA(rec->listbox, LB_RESETCONTENT, 0, 0);
    for (std::string& line : lines)
      SendMessageA(rec->listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(prepared(line)));
    return 1;
  }
  // -e adds the lines to the edit box text with "\r\n" between them; -r replaces the text,
  // otherwise it goes after what is there.
  if (argv_switch_has(group, 'e')) {
    if (!rec->editbox) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    std::string text;
    if (!replace) {
      int length = GetWindowTextLengthA(rec->editbox);
      text.assign(static_cast<size_t>(length) + 1, '\0');
      GetWindowTextA(rec->editbox, &text[0], length + 1);
      text.resize(static_cast<size_t>(length));
    }
    for (std::string& line : lines) {
      if (!text.empty()) text += "\r\n";
      text += prepared(line);
    }
    SetWindowTextA(rec->editbox, text.c_str());
    return 1;
  }
  // -h adds the lines to the input history; the head is replaced only when the insert returns one.
  if (argv_switch_has(group, 'h')) {
    if (replace) {
      line_list_free(rec->input_history);
      rec->input_history = nullptr;
    }
    for (std::string& line : lines) {
      line_list* head = line_list_insert(rec->input_history, prepared(line), LINE_APPEND, 0);
      if (head) rec->input_history = head;
    }
    return 1;
  }
  if (text_mark_window == rec->hwnd) text_mark_end();
  // Without l, e, h or o the lines go to the text buffer; painting is held back by the counter
  // while they are added and done once at the end. An empty line goes in as a single blank.
  if (replace) window_clear(rec->hwnd, 1, 0);
  window_paint_deferred++;
  for (std::string& line : lines) {
    const char* text = prepared(line);
    if (!text[0]) text = " ";
    print_indent = indent >= 0 ? static_cast<int>(indent) : 0;
    window_add_text(rec->hwnd, text, line_colour);
  }
  window_paint_deferred--;
  window_text_repaint(rec);
  return 1;
}

// The lines come from the dialog list (-o), the list box (-l), the input history (-s) or the
// buffer, each buffer entry joined with its following pieces by window_logical_lines. A count
// keeps only the last lines, -a appends to the file instead of replacing it.
int cmd_savebuf(char** argv, char*) {
  long count = 0;
  const char* group = nullptr;
  int index = buffer_leading(argv, 1, &count, &group);
  if (index < 0) return 0;
  char path[MAX_PATH];
  HWND dialog_list;
  window_rec* rec;
  if (!buffer_target_or_list(argv, index, group, STR_SAVEBUF_NO_NICK, path, &rec, &dialog_list))
    return 0;
  if (script_file_refused("/savebuf", path)) return 0;

  std::vector<std::string> lines;
  if (dialog_list) {
    int combo = buffer_list_is_combo(dialog_list);
    int items = static_cast<int>(SendMessageA(dialog_list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < items; i++) {
      LRESULT length = SendMessageA(dialog_list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
      if (length < 0) continue;
      std::string item(static_cast<size_t>(length) + 1, '\0');
      SendMessageA(dialog_list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(&item[0]));
      // The string is cut at its first NUL, so a text shorter than the reported length leaves no
      // NULs behind.
      item.resize(strlen(item.c_str()));
      lines.push_back(item);
    }
  } else if (argv_switch_has(group, 'l')) {
    if (!rec->listbox) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    int items = list_count(rec->listbox);
    for (int i = 0; i < items; i++) lines.push_back(list_item(rec->listbox, i));
  } else if (argv_switch_has(group, 's')) {
    for (const line_list* node = rec->input_history; node; node = node->next)
      lines.push_back(node->text ? node->text : "");
  } else {
    window_logical_lines(rec, &lines);
  }
  if (count > 0 && lines.size() > static_cast<size_t>(count))
    lines.erase(lines.begin(), lines.end() - count);
  // Text mode: each "\n" written becomes "\r\n" in the file.
  FILE* file = std::fopen(path, argv_switch_has(group, 'a') ? "at" : "wt");
  if (!file) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_OPEN);
  bool written = true;
  for (const std::string& line : lines)
    if (std::fprintf(file, "%s\n", line.c_str()) < 0) written = false;
  // A failed write or close both report the open error, so a partly written file is not taken as
  // saved.
  if (std::fclose(file) != 0) written = false;
  if (!written) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_OPEN);
  return 1;
}

// ---------------------------------------------------------------- the frame and its title

int cmd_titlebar(char** argv, char* a, char* b) {
  int index = 1;
  window_rec* rec = nullptr;
  // A first word starting with "@" names a custom window, which gets the text as its title, or its
  // name for an empty text; otherwise the text becomes title_text and the main title is built
  // again, with b and work as scratch.
  if (argv[index] && argv_word(argv[index])[0] == '@') {
    rec = custom_window_named(argv_word(argv[index]));
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    index++;
  }
  a[0] = 0;
  if (argv[index]) argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
  const char* text = argv_word(a);
  if (rec) {
    SetWindowTextA(rec->hwnd, text[0] ? text : rec->name);
    return 1;
  }
  str_copy(title_text, text, sizeof title_text);
  char work[TEXT_MAX + 32];
  main_title_set(b, work);
  return 1;
}

int cmd_flash(char** argv, char* b) {
  int index = 1;
  const char* group = nullptr;
  if (argv[index] && argv_is_switch(argv[index])) group = argv[index++];
  HWND target = main_window;
  // A window name is read only when more words follow, so a single word is always the text; a word
  // that names no window is left as the start of the text.
  if (argv[index] && argv[index + 1]) {
    window_rec* rec = id_window_named(argv_word(argv[index]));
    if (rec) {
      target = rec->hwnd;
      index++;
    }
  }
  b[0] = 0;
  if (argv[index]) argv_join(index, b, argv, COMMAND_BUFFER_CLEARED);
  msgflash_start(target, 1);
  msgflash_rec* flash = msgflash_find(target);
  // When the target has no flash record, the main window's is used.
  if (!flash && target != main_window) flash = msgflash_find(main_window);
  if (flash) {
    if (b[0]) {
      std::snprintf(flash->title, sizeof flash->title, "%s %s", "Varn32", argv_word(b));
      text_strip_codes(flash->title, 15);
    }
    // -b sets the sound mode of the flash.
    flash->sound_mode = argv_switch_has(group, 'b') ? 1 : 0;
    // r: the sound comes every round until the window is looked at.
    flash->repeat = argv_switch_has(group, 'r') ? 0 : 2;
  }
  return 1;
}

int cmd_mdi(char** argv) {
  const char* group = argv[1];
  if (!argv_is_switch(group)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // Without an MDI client nothing is arranged. c cascades, t tiles vertically, a arranges the
  // minimised windows; several letters run in that order.
  if (!mdi_client) return 1;
  if (argv_switch_has(group, 'c')) SendMessageA(mdi_client, WM_MDICASCADE, 0, 0);
  if (argv_switch_has(group, 't')) SendMessageA(mdi_client, WM_MDITILE, MDITILE_VERTICAL, 0);
  if (argv_switch_has(group, 'a')) SendMessageA(mdi_client, WM_MDIICONARRANGE, 0, 0);
  return 1;
}

// "* /%s: there is no taskbar to hide the window in"
constexpr int STR_SHOWVARN_NO_TASKBAR = 1182;

int cmd_showvarn(char** argv) {
  const char* group = argv[1];
  if (!argv_is_switch(group) || !main_window) return 1;
  // -t hides the frame in the tray; when that fails an error is given and no other letter is
  // applied. The other letters run in this order: o topmost, p not topmost, n minimise, s show, r
  // restore and bring to the foreground.
  if (argv_switch_has(group, 't')) {
    // Hiding in the tray needs the tray icon to bring the window back.
    if (!tray_frame_hide()) {
      char text[TEXT_MAX];
      snprintf(text, sizeof text, string_table_get(STR_SHOWVARN_NO_TASKBAR), "showvarn");
      return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
    }
  }
  if (argv_switch_has(group, 'o'))
    SetWindowPos(main_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (argv_switch_has(group, 'p'))
    SetWindowPos(main_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (argv_switch_has(group, 'n')) ShowWindow(main_window, SW_MINIMIZE);
  if (argv_switch_has(group, 's')) ShowWindow(main_window, SW_SHOW);
  if (argv_switch_has(group, 'r')) {
    ShowWindow(main_window, SW_RESTORE);
    SetForegroundWindow(main_window);
  }
  return 1;
}

int cmd_setlayer(HWND window, char** argv, char*) {
  (void)window;
  if (!argv[1] || !is_integer(argv_word(argv[1])))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  long level = 0;
  if (!command_number(argv[0], argv_word(argv[1]), LONG_MIN, LONG_MAX, &level)) return 0;
  // The level is cut to 0 to 255: 300 gives 255 and -5 gives 0. The main window is the target
  // unless a window is named.
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  HWND target = main_window;
  if (argv[2]) {
    window_rec* rec = id_window_named(argv_word(argv[2]));
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    target = rec->hwnd;
  }
  if (target) window_set_alpha(target, static_cast<int>(level));
  return 1;
}

// ---------------------------------------------------------------- timestamps and stripping

int cmd_timestamp(HWND window, char** argv, char* l, char* b, int show) {
  char format[TEXT_MAX];
  const char* word = argv[1] ? argv_word(argv[1]) : "";
  if (word[0] == '-' && std::strchr(word, 'f')) {
    b[0] = 0;
    if (argv[2]) argv_join(2, b, argv, COMMAND_BUFFER_CLEARED);
    if (argv_word(b)[0]) {
      str_copy(timestamp_format, argv_word(b), sizeof timestamp_format);
      ini_write("text", "timestamp", timestamp_format, ini_path);
    }
    std::snprintf(l, COMMAND_BUFFER_CLEARED, string_table_get(STR_TIMESTAMP_FORMAT, format),
                  timestamp_format);
    if (show) command_info_print(window, l);
    return 1;
  }
  if (word[0] == '-') {
    int index = 2;
    HWND target = nullptr;
    // a comes before s, and s before e; a group with none of them leaves no window, which is an
    // error.
    if (std::strchr(word, 'a')) target = active_window;
    else if (std::strchr(word, 's')) target = status_window;
    else if (std::strchr(word, 'e')) {
      if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      window_rec* named = id_window_named(argv_word(argv[index++]));
      target = named ? named->hwnd : nullptr;
    }
    window_rec* rec = window_find_by_hwnd(target);
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    if (argv[index]) {
      const char* setting = argv_word(argv[index]);
      if (word_is_on(setting)) window_timestamp_toggle(rec->hwnd, TIMESTAMP_ON);
      else if (word_is_off(setting)) window_timestamp_toggle(rec->hwnd, TIMESTAMP_OFF);
      else if (_stricmp(setting, "default") == 0) window_timestamp_toggle(rec->hwnd, TIMESTAMP_DEFAULT);
    }
    // A window shows timestamps when set on, or when set to default while the global setting is
    // on.
    bool on = rec->timestamp == TIMESTAMP_ON || (rec->timestamp == TIMESTAMP_DEFAULT && timestamp_global);
    std::snprintf(l, COMMAND_BUFFER_CLEARED,
                  string_table_get(on ? STR_TIMESTAMP_WINDOW_ON : STR_TIMESTAMP_WINDOW_OFF, format),
                  rec->name);
    if (show) command_info_print(window, l);
    return 1;
  }
  if (word_is_on(word) || word_is_off(word)) {
    timestamp_global = word_is_on(word) ? 1 : 0;
    ini_write("timestamp", "timestamp", timestamp_global ? "on" : "off", ini_path);
  }
  if (show)
    command_info_print(window, string_table_get(timestamp_global ? STR_TIMESTAMP_GLOBAL_ON : STR_TIMESTAMP_GLOBAL_OFF, format));
  return 1;
}

void strip_state_text(int enabled, int flags, char* out, size_t size) {
  // Off text when stripping is disabled or no kind is set; otherwise the on text followed by the
  // kinds' names joined by ", ", such as bold and colour.
  if (!enabled || !(flags & (STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR))) {
    string_table_get(STR_STRIP_OFF, out);
    return;
  }
  char text[TEXT_MAX];
  string_table_get(STR_STRIP_ON, text);
  const struct {
    int bit;
    int id;
  } kinds[] = {{STRIP_BOLD, STR_STRIP_BOLD},
               {STRIP_UNDERLINE, STR_STRIP_UNDERLINE},
               {STRIP_REVERSE, STR_STRIP_REVERSE},
               {STRIP_COLOUR, STR_STRIP_COLOUR}};
  bool first = true;
  for (const auto& kind : kinds) {
    if (!(flags & kind.bit)) continue;
    char name[TEXT_MAX];
    if (!first) std::strncat(text, ", ", sizeof text - std::strlen(text) - 1);
    std::strncat(text, string_table_get(kind.id, name), sizeof text - std::strlen(text) - 1);
    first = false;
  }
  str_copy(out, text, size);
}

// "+bu" adds kinds, "-c" removes them, "-" alone clears all, "bc" sets exactly those; other
// letters are ignored. Disabled stripping counts as no kinds, and stripping is enabled whenever
// any kind remains: with b and c set, "-c" leaves b and "-" turns it off.
int cmd_strip(HWND window, char** argv, char* a, int show) {
  if (argv[1]) {
    const char* word = argv_word(argv[1]);
    int mode = 0;  // 0 set exactly, 1 add, -1 remove
    if (word[0] == '+') mode = 1, word++;
    else if (word[0] == '-') mode = -1, word++;
    int letters = 0;
    for (const char* p = word; *p; p++) {
      switch (*p) {
        case 'b': letters |= STRIP_BOLD; break;
        case 'u': letters |= STRIP_UNDERLINE; break;
        case 'r': letters |= STRIP_REVERSE; break;
        case 'c': letters |= STRIP_COLOUR; break;
        default: break;
      }
    }
    int flags = strip_enabled ? strip_flags : 0;
    if (mode == 1) flags |= letters;
    else if (mode == -1) flags = letters ? flags & ~letters : 0;
    else flags = letters;
    strip_flags = flags;
    strip_enabled = flags != 0;
  }
  if (!show) return 1;
  strip_state_text(strip_enabled, strip_flags, a, COMMAND_BUFFER_CLEARED);
  command_info_print(window, a);
  return 1;
}

// ---------------------------------------------------------------- find, clipboard

namespace {
// Kept between calls so /findtext goes on from its last hit in the same window.
HWND find_window;     // the window of the last hit
int find_line = -1;   // the line index of the last hit, from the top of the buffer
}  // namespace

int cmd_findtext(char** argv, char* b) {
  int index = 1;
  bool again = false;
  if (argv[index] && argv_is_switch(argv[index])) {
    again = argv_switch_has(argv[index], 'n');
    index++;
  }
  b[0] = 0;
  if (argv[index]) argv_join(index, b, argv, COMMAND_BUFFER_CLEARED);
  const char* text = argv_word(b);
  if (!text[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  window_rec* rec = window_find_by_hwnd(active_window);
  if (!rec || !rec->lines) {
    sound_beep(0);
    return 1;
  }
  if (again || find_window != rec->hwnd) find_line = -1;
  int i = 0;
  char line[TEXT_MAX];
  for (const line_list* node = rec->lines; node; node = node->next, i++) {
    if (i <= find_line) continue;
    str_copy(line, node->text ? node->text : "", sizeof line);
    text_strip_codes(line, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
    if (!str_find_nocase(line, text)) continue;
    find_window = rec->hwnd;
    find_line = i;
    window_text_scroll_to(rec, i);
    return 1;
  }
  find_line = -1;
  sound_beep(0);
  return 1;
}

int cmd_clipboard(char** argv, char* b) {
  int index = 1;
  int append = 0;
  if (argv[index] && argv_is_switch(argv[index])) {
    append = argv_switch_has(argv[index], 'a');
    index++;
  }
  b[0] = 0;
  if (argv[index]) argv_join(index, b, argv, COMMAND_BUFFER_CLEARED);
  // -a adds the text to the clipboard's content instead of replacing it.
  clipboard_set_text(argv_word(b), append);
  return 1;
}
