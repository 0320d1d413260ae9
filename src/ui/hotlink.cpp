/*
 * Finds the word under the mouse in a text window and tries it as a link, in this order: a
 * script's HOTLINK handler, a channel name, a web or mail address, then a nick of the window's
 * conversation partners. The first test that claims the word wins. hotlink_mouse guards against
 * nesting and the Shift rule, and mouse_test maps the pointer to a line piece, its logical line
 * and the word. That word is kept in word_buffer, which hotlink_nick_forms reads. Each found link
 * bumps hotlink_hits, which hotlink_set_cursor turns into the hand cursor. The built-in link menus
 * keep their subject for hotlink_menu_command. The rest frames minimized windows in their activity
 * colour and marks activity for the switchbar.
 */
#include "ui/hotlink.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/browser.h"
#include "core/layout.h"
#include "core/line_list.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/parser.h"
#include "remote/script_files.h"
#include "ui/clicks.h"
#include "ui/colours.h"
#include "ui/completion.h"
#include "ui/list_windows.h"
#include "ui/mouse_strings.h"
#include "ui/nick_colours.h"
#include "ui/nicklist.h"
#include "ui/popup_menu.h"
#include "ui/switchbar.h"
#include "ui/url_list.h"

// Window of the last test that found a link; hotlink_set_cursor clears it on reset or when the
// hand goes.
HWND hotlink_window;
// Links found by the current test; hotlink_mouse zeroes it before each test, and while it is above
// 0 hotlink_set_cursor shows the hand.
int hotlink_hits;
// The logical line around the word while a HOTLINK event runs; script_link sets it and puts the
// previous value back.
const char* hotlink_event_line = "";
// Turns the built HOTLINK line into an irc_message; while it is null, script_link finds no script
// links.
int (*hotlink_tokenize)(irc_message* message, const char* line);
// Bound by reference to the option table entry, so it follows the option's current value; when it
// is 0, links need Shift held.
int& hotlinks_always = option_values[OPT_HOTLINKS_ALWAYS / 100][OPT_HOTLINKS_ALWAYS % 100];

namespace {

constexpr int HAND_CURSOR_ID = 50;
constexpr size_t NICK_FORM_SIZE = 100;
constexpr size_t NICK_WORD_MAX = 90;

// Set while mouse_test runs; a nested hotlink_mouse call returns 0 without testing.
int hotlink_busy;
HCURSOR hand_cursor;
// The cursor the hand replaced, put back once hits drop to 0.
HCURSOR saved_cursor;
// The word of the most recent test; hotlink_nick_forms derives its forms from here.
char word_buffer[LINE_TEXT_MAX + 1];
char nick_forms[4][NICK_FORM_SIZE];
// The subject of the channel or address menu shown last.
std::string menu_subject;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool alphanumeric(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

// Channel menu ids.
enum { LINK_JOIN = 1300, LINK_NAMES = 1301, LINK_TOPIC = 1302 };
// Address menu ids.
enum { LINK_NEW_BROWSER = 1300, LINK_CURRENT_BROWSER = 1301, LINK_COPY = 1302 };

bool first_piece(const line_list* node) { return !window_line_continues(node); }

int slot_height(const window_rec* rec, const line_list* node, int line_height) {
  switch (window_line_spacing(rec)) {
    // Double spacing gives 2h-1 rows, for example 29 when h is 15. Paragraph spacing gives h + h/3
    // on a logical line's first piece only (15 gives 20). Any other spacing gives h.
    case SPACING_DOUBLE: return 2 * line_height - 1;
    case SPACING_PARAGRAPH: return first_piece(node) ? line_height + line_height / 3 : line_height;
    default: return line_height;
  }
}

line_list* node_at(const window_rec* rec, int index) {
  line_list* node = rec->lines;
  // Null when the list is shorter than index.
  for (int i = 0; node && i < index; i++) node = node->next;
  return node;
}

// The piece whose row holds y (relative to the top of a text area of `height` pixels),
// found as the painter lays the pieces out from the bottom; NULL above the top piece.
line_list* piece_at(const window_rec* rec, int y, int height) {
  if (!rec->lines || rec->line_count <= 0) return nullptr;
  // The piece at scroll_pos, clamped to the last line, sits at the bottom of the area; the walk
  // goes up through prev, subtracting each piece's height.
  int index = rec->scroll_pos < rec->line_count ? rec->scroll_pos : rec->line_count - 1;
  line_list* node = node_at(rec, index);
  int line_height = window_font_line_height(rec);
  int bottom = height;
  while (node && bottom > 0) {
    int top = bottom - slot_height(rec, node, line_height);
    // Example: area 100 high, single spacing, 15-pixel lines: y 90 is the bottom piece (85 to
    // 100), and y 70 is the one above it (70 to 85).
    if (y >= top && y < bottom) return node;
    bottom = top;
    // The walk stops at the head of the list instead of following its prev.
    if (node == rec->lines) break;
    node = node->prev;
  }
  return nullptr;
}

// The logical line around a piece into out (continuation pieces without their indent);
// the index of the piece's character `index` in it, -1 when it falls outside.
int line_around(line_list* piece, int index, char* out, size_t size) {
  line_list* first = piece;
  while (window_line_continues(first)) first = first->prev;
  size_t length = 0;
  int found = -1;
  out[0] = 0;
  for (line_list* node = first; node && (node == first || window_line_continues(node));
       node = node->next) {
    const char* text = node->text ? node->text : "";
    int skipped = 0;
    if (node != first)
      while (skipped < node->w4 && text[skipped] == ' ') skipped++;
    const char* part = text + skipped;
    if (!*part && node != first) part = " ";
    // Example: "hello " then "   world" with w4 3 joins to "hello world"; index 3 of the second
    // piece, the w, maps to 6 + 3 - 3 = 6. A click inside the dropped blanks gives -1.
    if (node == piece) found = index >= skipped ? static_cast<int>(length) + index - skipped : -1;
    size_t add = strlen(part);
    if (length + add > size - 1) add = size - 1 - length;
    memcpy(out + length, part, add);
    length += add;
    out[length] = 0;
    // A character cut off by the size limit also gives -1.
    if (node == piece && found >= static_cast<int>(length)) found = -1;
  }
  return found;
}

// Runs "/join $1"-style commands with an outside word as the parameter: the word is never
// evaluated.
void run_with(HWND window, const char* command, const char* word) {
  script_run_line(window, command, word, COMMAND_MODE_COMMAND);
}

// Raises HOTLINK for the word of the line: the "^" pass decides whether it is a link; a
// double-click also raises the normal pass. 1 when it is a link.
int script_link(HWND window, const char* word, const char* line_text, int action) {
  if (!remote_enabled() || !hotlink_tokenize) return 0;
  irc_message message = {};
  char* tokens[8] = {};
  message.tokens = tokens;
  message.capacity = 8;
  char line[TEXT_MAX];
  const char* own = server_own_nick();
  // A server-style line with the own nick as source ("*" without one) and the word as the trailing
  // parameter.
  snprintf(line, sizeof line, ":%s HOTLINK :%s", own && own[0] ? own : "*", word);
  hotlink_tokenize(&message, line);
  HWND saved = event_window;
  const char* saved_line = hotlink_event_line;
  hotlink_event_line = line_text;
  event_window = window;
  // The first trigger passes 1 (the "^" pass); afterwards, any script file whose hotlink_veto is 1
  // makes the word a link.
  event_trigger(&message, "HOTLINK", EVENT_CODE_HOTLINK, 1);
  int link = 0;
  for (script_file_rec* file = remote_files; file; file = file->next)
    if (file->hotlink_veto == 1) link = 1;
  // Only a double-click raises the normal pass, and only if the window survived the first pass.
  if (link && action == HOTLINK_DOUBLE_CLICK && IsWindow(window)) {
    event_window = window;
    event_trigger(&message, "HOTLINK", EVENT_CODE_HOTLINK, 0);
  }
  hotlink_event_line = saved_line;
  // The saved event window is restored unless it was destroyed meanwhile, in which case it becomes
  // null.
  event_window = saved && !IsWindow(saved) ? nullptr : saved;
  return link;
}

void hit(HWND window) {
  hotlink_hits++;
  hotlink_window = window;
}

// Shows one of the built-in menus of a link.
void link_menu_show(HWND window, int kind, const char* subject) {
  // Any popup already up is destroyed first.
  popup_menu_destroy();
  HMENU menu = CreatePopupMenu();
  if (!menu) {
    sound_beep(0);
    return;
  }
  if (kind == POPUP_CHANNEL_LINK) {
    AppendMenuA(menu, MF_STRING, LINK_JOIN, string_table_get(STR_LINK_MENU_JOIN));
    AppendMenuA(menu, MF_STRING, LINK_NAMES, string_table_get(STR_LINK_MENU_NAMES));
    AppendMenuA(menu, MF_STRING, LINK_TOPIC, string_table_get(STR_LINK_MENU_TOPIC));
  } else {
    AppendMenuA(menu, MF_STRING, LINK_NEW_BROWSER, string_table_get(STR_URL_MENU_NEW_BROWSER));
    AppendMenuA(menu, MF_STRING, LINK_CURRENT_BROWSER,
                string_table_get(STR_URL_MENU_CURRENT_BROWSER));
    AppendMenuA(menu, MF_STRING, LINK_COPY, string_table_get(STR_URL_MENU_COPY));
  }
  // Subject, kind and window are kept for hotlink_menu_command; channel and address ids share the
  // values 1300 to 1302 and are told apart only by the kind.
  menu_subject = subject;
  popup_menu_kind = kind;
  popup_menu_window = window;
  popup_menu_track(window, menu);
  DestroyMenu(menu);
}

// A nick of the window's conversation partners: step 9 of the link test.
int nick_link(window_rec* rec, int action) {
  // Only status, channel and query windows have nick links.
  if (rec->type != WINDOW_STATUS && rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY)
    return 0;
  hotlink_nick_forms();
  HWND window = rec->hwnd;
  // Forms are tried in order; the first found anywhere decides, and 1 is returned even when the
  // action does nothing.
  for (const char* form : nick_forms) {
    if (!form[0]) continue;
    // In a channel the nick list comes first; a form not in it is looked for in the notify
    // list and the message history as in the other windows.
    line_list* member = rec->type == WINDOW_CHANNEL ? nicklist_find(rec, form) : nullptr;
    if (member) {
      hit(window);
      std::string nick = nicklist_nick_of(member);
      int row = nicklist_index_of(rec, member);
      if (action == HOTLINK_DOUBLE_CLICK) {
        clicks_run(window, CLICKS_NICKLIST, nick.c_str());
      } else if ((action == HOTLINK_RIGHT_CLICK || action == HOTLINK_SELECT) && rec->listbox &&
                 row >= 0) {
        SendMessageA(rec->listbox, LB_SETSEL, FALSE, -1);
        SendMessageA(rec->listbox, LB_SETSEL, TRUE, row);
        SendMessageA(rec->listbox, LB_SETCARETINDEX, static_cast<WPARAM>(row), FALSE);
        if (action == HOTLINK_RIGHT_CLICK) {
          HMENU menu = popup_menu_build_for(window, POPUP_NICKLIST);
          if (menu) popup_menu_track(window, menu);
          else sound_beep(0);
        }
      }
      return 1;
    }
    std::string nick;
    int which = CLICKS_NOTIFY;
    // Outside the nick list, the notify list's online nicks come first (when that lookup is set),
    // then the message history, compared without case; the source picks the click handler.
    if (nick_sources.notify_online) {
      const char* listed = nick_sources.notify_online(form);
      if (listed) nick = listed;
    }
    if (nick.empty()) {
      which = CLICKS_QUERY;
      for (line_list* node = msg_history; node && nick.empty(); node = node->next)
        if (node->text && !_stricmp(node->text, form)) nick = node->text;
    }
    if (nick.empty()) continue;
    hit(window);
    if (action == HOTLINK_DOUBLE_CLICK) {
      clicks_run(window, which, nick.c_str());
    } else if (action == HOTLINK_RIGHT_CLICK && which == CLICKS_NOTIFY) {
      // A nick of the notify list: the notify list's menu.
      str_copy(popup_menu_nick, nick.c_str(), sizeof popup_menu_nick);
      list_window_menu_show(window, POPUP_NOTIFY_LIST);
    } else if (action == HOTLINK_RIGHT_CLICK) {
      // The query menu, with the nick as its subject.
      HMENU menu = popup_menu_build_query_for(window, nick.c_str());
      if (menu) popup_menu_track(window, menu);
      else sound_beep(0);
    }
    return 1;
  }
  return 0;
}

int mouse_test(HWND window, LPARAM position, int action) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->lines || rec->line_count <= 0) return 0;
  RECT area = rec->text_rect;
  // A left of -1 means the stored text area isn't set, so it is worked out now.
  if (area.left == -1) window_text_rect(window, &area, 0);
  // The halves of the lparam are signed 16-bit, so positions left of or above the client area come
  // out negative.
  int x = static_cast<short>(LOWORD(position));
  int y = static_cast<short>(HIWORD(position));
  // The right edge isn't checked; hotlink_char_at gives -1 past the piece's text.
  if (x < area.left || y < area.top || y >= area.bottom) return 0;
  line_list* piece = piece_at(rec, y - area.top, area.bottom - area.top);
  if (!piece) return 0;
  int index = hotlink_char_at(rec, piece, area.left, x);
  if (index < 0 || blank(piece->text[index])) return 0;
  char line[LINE_TEXT_MAX + 1];
  int at = line_around(piece, index, line, sizeof line);
  if (at < 0 || !hotlink_word_in(line, at, word_buffer, sizeof word_buffer)) return 0;
  const char* word = word_buffer;

  // A script handler may destroy the window, so the window is checked again before hit and before
  // the built-in tests.
  if (script_link(window, word, line, action)) {
    if (IsWindow(window)) hit(window);
    return 1;
  }
  if (!IsWindow(window)) return 0;

  char target[LINE_TEXT_MAX + 1];
  // The window's own name is passed, so a channel's name shown in its own window is no link.
  if (hotlink_channel_of(word, rec->name, target, sizeof target)) {
    hit(window);
    if (action == HOTLINK_DOUBLE_CLICK) run_with(window, "/join $1", target);
    else if (action == HOTLINK_RIGHT_CLICK) link_menu_show(window, POPUP_CHANNEL_LINK, target);
    return 1;
  }
  // Shift held lets mail addresses count.
  int kind = hotlink_address_of(word, GetKeyState(VK_SHIFT) < 0, target, sizeof target);
  if (kind != HOTLINK_NO_ADDRESS) {
    hit(window);
    if (action == HOTLINK_DOUBLE_CLICK) {
      // A mail address uses the mail hook when it is set and otherwise goes to open_url;
      // right-click shows a menu only for web addresses.
      if (kind == HOTLINK_MAIL && browser_hooks.mail_open) browser_hooks.mail_open(target);
      else open_url(target, 0);
    } else if (action == HOTLINK_RIGHT_CLICK && kind == HOTLINK_WEB) {
      link_menu_show(window, POPUP_ADDRESS_LINK, target);
    }
    return 1;
  }
  return nick_link(rec, action);
}

}  // namespace

// ---------------------------------------------------------------- the word

int hotlink_word_in(const char* text, int index, char* out, size_t size) {
  if (!out || !size) return 0;
  out[0] = 0;
  // The index must fall inside the text and not on a blank; the word runs to the nearest blank or
  // tab on each side, and "see #chan now" at index 5 gives "#chan".
  if (!text || index < 0 || index >= static_cast<int>(strlen(text)) || blank(text[index])) return 0;
  int start = index, end = index;
  while (start > 0 && !blank(text[start - 1])) start--;
  while (text[end] && !blank(text[end])) end++;
  size_t length = static_cast<size_t>(end - start);
  if (length >= size) length = size - 1;
  memcpy(out, text + start, length);
  out[length] = 0;
  // Codes are stripped after the cut, so a word made only of codes returns 0.
  text_strip_codes(out, 15);
  return out[0] != 0;
}

int hotlink_channel_of(const char* word, const char* own_name, char* out, size_t size) {
  if (!word || !out || !size) return 0;
  out[0] = 0;
  while (*word && is_prefix_symbol(word) && !is_channel_name(word)) word++;
  if (!is_channel_name(word)) return 0;
  // The name stops at the first comma, and one trailing closing mark or punctuation is then
  // dropped, so "#chan," and "#chan." both give "#chan". A one-character name, or the window's own
  // name in any case, is no link.
  size_t length = strcspn(word, ",");
  if (length <= 1) return 0;
  if (length >= size) length = size - 1;
  memcpy(out, word, length);
  out[length] = 0;
  if (length > 1 && strchr(")]}>,.:;\"", out[length - 1])) out[--length] = 0;
  if (length <= 1 || (own_name && !_stricmp(out, own_name))) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int hotlink_address_of(const char* word, int shift, char* out, size_t size) {
  if (!word || !out || !size) return HOTLINK_NO_ADDRESS;
  out[0] = 0;
  size_t length = strlen(word);
  if (length < 2 || !strchr(word + 2, '.')) return HOTLINK_NO_ADDRESS;
  if (strchr("<([{\"'", word[0])) {
    word++;
    length--;
  }
  if (length && strchr(">)]}.,\"'", word[length - 1])) length--;
  if (length >= size) length = size - 1;
  memcpy(out, word, length);
  out[length] = 0;
  int kind = HOTLINK_NO_ADDRESS;
  if (strchr(out, ':')) {
    if ((!_strnicmp(out, "http://", 7) && length >= 11) ||
        (!_strnicmp(out, "https://", 8) && length >= 12) ||
        (!_strnicmp(out, "ftp://", 6) && length >= 10))
      kind = HOTLINK_WEB;
  } else if (!_strnicmp(out, "www.", 4) || !_strnicmp(out, "ftp.", 4)) {
    if (strchr(out + 4, '.') && length >= 8) kind = HOTLINK_WEB;
  } else if (strchr(out, '@') && shift && length >= 6) {
    kind = HOTLINK_MAIL;
  }
  if (kind == HOTLINK_NO_ADDRESS) out[0] = 0;
  return kind;
}

void hotlink_nick_forms_of(const char* word, char forms[4][100]) {
  for (int i = 0; i < 4; i++) forms[i][0] = 0;
  // A word starting with ':' gives no forms. Otherwise the base is the word up to its first colon,
  // at most NICK_WORD_MAX characters, and form 0 is the base without one prefix symbol.
  if (!word || !word[0] || word[0] == ':') return;
  char base[NICK_WORD_MAX + 1];
  size_t length = strcspn(word, ":");
  if (length > NICK_WORD_MAX) length = NICK_WORD_MAX;
  memcpy(base, word, length);
  base[length] = 0;
  auto without_prefix = [](const char* text) { return is_prefix_symbol(text) ? text + 1 : text; };
  str_copy(forms[0], without_prefix(base), NICK_FORM_SIZE);
  if (length > 1) {
    char first = base[0], last = base[length - 1];
    // A pair is matching brackets, or the same non-alphanumeric mark at both ends like "*bob*",
    // and its inside gives form 1. Without a pair, a leading non-alphanumeric mark is dropped for
    // form 1. Form 2 is form 1 without one prefix symbol.
    bool pair = (first == '[' && last == ']') || (first == '{' && last == '}') ||
                (first == '(' && last == ')') || (first == '<' && last == '>') ||
                (first == last && !alphanumeric(first));
    char inner[NICK_WORD_MAX + 1] = "";
    if (pair && length > 2) {
      memcpy(inner, base + 1, length - 2);
      inner[length - 2] = 0;
      str_copy(forms[1], without_prefix(inner), NICK_FORM_SIZE);
    } else if (!pair && !alphanumeric(first)) {
      str_copy(forms[1], base + 1, NICK_FORM_SIZE);
    }
    if (forms[1][0]) str_copy(forms[2], without_prefix(forms[1]), NICK_FORM_SIZE);
    // The last form made, without up to two trailing marks.
    const char* source = forms[2][0] ? forms[2] : forms[1][0] ? forms[1] : forms[0];
    char trimmed[NICK_FORM_SIZE];
    str_copy(trimmed, source, sizeof trimmed);
    // Each pass drops one trailing non-alphanumeric character but never the last one left: "bob!!"
    // gives "bob".
    for (int i = 0; i < 2; i++) {
      size_t n = strlen(trimmed);
      if (n > 1 && !alphanumeric(trimmed[n - 1])) trimmed[n - 1] = 0;
    }
    str_copy(forms[3], trimmed, NICK_FORM_SIZE);
  }
  // Forms are lower-cased before the duplicate check, so forms that differ only in case are tried
  // once.
  for (int i = 0; i < 4; i++)
    for (char* p = forms[i]; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  // A form equal to one before it is not tried again.
  for (int i = 3; i > 0; i--)
    for (int j = 0; j < i; j++)
      if (forms[i][0] && !strcmp(forms[i], forms[j])) forms[i][0] = 0;
}

// Works on word_buffer, so it gives the forms of the most recent mouse test's word.
void hotlink_nick_forms() { hotlink_nick_forms_of(word_buffer, nick_forms); }

int hotlink_char_at(const window_rec* rec, const line_list* piece, int left, int x) {
  if (!rec || !piece || !piece->text) return -1;
  int length = static_cast<int>(strnlen(piece->text, LINE_TEXT_MAX));
  text_measure measure;
  // Finds how many characters of the piece, measured with the setup text_measure_begin makes from
  // w6, fit before x; a position past the last character gives -1.
  text_measure_begin(rec, static_cast<int>(piece->w6), &measure);
  int index = text_measure_fit(&measure, piece->text, length, x - left);
  return index < length ? index : -1;
}

// ---------------------------------------------------------------- the mouse

int hotlink_mouse(HWND window, LPARAM position, int action) {
  // Unless links are always on, Shift up clears the hits and tests nothing; the sign bit of
  // GetKeyState shows Shift down.
  if (!hotlinks_always && GetKeyState(VK_SHIFT) >= 0) {
    // Links need Shift: with it up the pointer is over none, and a hand shown while it was
    // down goes at the next move.
    hotlink_hits = 0;
    return 0;
  }
  if (hotlink_busy) return 0;
  hotlink_busy = 1;
  // Hits are zeroed before each test, so only this test's links keep the hand.
  hotlink_hits = 0;
  int result = mouse_test(window, position, action);
  hotlink_busy = 0;
  return result;
}

int hotlink_set_cursor(int reset) {
  if (reset) {
    hotlink_hits = 0;
    hotlink_window = nullptr;
  }
  // The hits stay until the next test, so that the hand also answers the WM_SETCURSOR that
  // comes before each move.
  if (hotlink_hits > 0) {
    // Loaded on first need from the program's resources and kept.
    if (!hand_cursor) hand_cursor = LoadCursorA(app_instance, MAKEINTRESOURCEA(HAND_CURSOR_ID));
    if (!hand_cursor) return 0;
    HCURSOR previous = SetCursor(hand_cursor);
    // Only the first cursor replaced is kept, so repeated calls while hovering never save the hand
    // itself.
    if (!saved_cursor && previous != hand_cursor) saved_cursor = previous;
    return 1;
  }
  // With no hits and nothing saved, 0 leaves the cursor to the caller; otherwise the saved cursor
  // is put back once.
  if (!saved_cursor) return 0;
  hotlink_window = nullptr;
  SetCursor(saved_cursor);
  saved_cursor = nullptr;
  return 1;
}

int hotlink_menu_command(HWND window, int kind, int id) {
  // Other menu kinds return 0 for their own handlers; link menus return 1 even when the window has
  // gone or there is no subject.
  if (kind != POPUP_CHANNEL_LINK && kind != POPUP_ADDRESS_LINK) return 0;
  if (!IsWindow(window) || menu_subject.empty()) return 1;
  // Works on a copy, because a command run here may show another link menu and replace
  // menu_subject.
  std::string subject = menu_subject;
  if (kind == POPUP_CHANNEL_LINK) {
    switch (id) {
      case LINK_JOIN: run_with(window, "/join $1", subject.c_str()); break;
      case LINK_NAMES: run_with(window, "/names $1", subject.c_str()); break;
      case LINK_TOPIC: run_with(window, "/topic $1", subject.c_str()); break;
    }
    return 1;
  }
  switch (id) {
    case LINK_NEW_BROWSER: open_url(subject.c_str(), 1); break;
    case LINK_CURRENT_BROWSER: open_url(subject.c_str(), 0); break;
    case LINK_COPY: clipboard_set_text(subject.c_str(), 0); break;
  }
  return 1;
}

// ---------------------------------------------------------------- activity

int activity_frame_colour(int level) {
  // The Display page's colours of the levels ("&Message:", "&Highlight:", "E&vent:"), shared
  // with the switchbar's labels: 1 to 16 is palette colour k-1.
  static const int settings[4] = {0, OPT_SWITCHBAR_MESSAGE_COLOUR, OPT_SWITCHBAR_HIGHLIGHT_COLOUR,
                                  OPT_SWITCHBAR_EVENT_COLOUR};
  // Levels 1 to 3 read the message, highlight and event colour options; a stored k from 1 to
  // PALETTE_COLOURS gives palette index k-1 (5 gives 4), and anything else gives -1, which draws
  // no frame.
  if (level < 1 || level > 3) return -1;
  int k = option_get(settings[level]);
  return k >= 1 && k <= PALETTE_COLOURS ? k - 1 : -1;
}

void window_frame_highlight(window_rec* rec, HDC dc) {
  if (!rec || !rec->hwnd) return;
  int colour = activity_frame_colour(rec->activity);
  if (colour < 0) return;
  // Draws into the given DC, or gets the window's own DC and releases it afterwards.
  HDC own = dc ? nullptr : GetWindowDC(rec->hwnd);
  HDC target = dc ? dc : own;
  if (!target) return;
  HBRUSH brush = CreateSolidBrush(colour_rgb(colour));
  if (brush) {
    RECT outer, inner;
    // Draws two nested one-pixel frames: near the edges of the whole window when new_shell is set,
    // otherwise at fixed positions.
    if (new_shell) {
      RECT window;
      GetWindowRect(rec->hwnd, &window);
      int width = window.right - window.left, height = window.bottom - window.top;
      outer = {1, 1, width - 2, height - 2};
      inner = {2, 2, width - 2, height - 2};
    } else {
      outer = {2, 2, 34, 33};
      inner = {3, 3, 35, 34};
    }
    FrameRect(target, &outer, brush);
    FrameRect(target, &inner, brush);
    DeleteObject(brush);
  }
  if (own) ReleaseDC(rec->hwnd, own);
}

void window_frame_draw() {
  // Redraws the frame of each visible, minimized window that has activity.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd && rec->activity && IsIconic(rec->hwnd) && IsWindowVisible(rec->hwnd))
      window_frame_highlight(rec, nullptr);
}

void switchbar_mark_activity(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  // Only lifts a window with no activity to the message level, and never the active window; higher
  // levels already set stay.
  if (rec->activity == ACTIVITY_NONE && window != active_window) rec->activity = ACTIVITY_MESSAGE;
  if (IsIconic(window) && IsWindowVisible(window)) window_frame_highlight(rec, nullptr);
  // The switchbar is refreshed only while it is shown.
  if (switchbar_is_shown()) switchbar_refresh(window);
}
