#include "remote/editbox_input.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "irc/server.h"
#include "remote/events.h"
#include "script/command.h"
#include "ui/colour_popup.h"
#include "ui/completion.h"
#include "ui/keyboard.h"
#include "ui/text_mark.h"
#include "ui/window.h"

const char* editbox_input_line;
int editbox_key_typed;
int editbox_key_control;
int editbox_key_pasted;
char* editbox_last_command;

namespace {

int run_command_line(HWND window, const char* text, int mode) {
  return command_run_line(window, text, nullptr, mode, nullptr, nullptr);
}

// When the user last typed a line (GetTickCount), 0 before the first.
DWORD last_typed_tick;
DWORD start_tick = GetTickCount();

// Offers one line to INPUT with the window as the event window: the line is the event's
// $1-. 0 when a line halted it.
int input_event_raise(HWND window, const char* line) {
  HWND saved = event_window;
  const char* saved_line = editbox_input_line;
  event_window = window;
  editbox_input_line = line;
  event_halt_flag = 0;
  int go_on = window_event_raise(nullptr, "INPUT", EVENT_INPUT, 0);
  editbox_input_line = saved_line;
  event_window = saved && !IsWindow(saved) ? nullptr : saved;
  return go_on;
}

void last_command_set(const char* line) {
  size_t length = strlen(line);
  char* copy = static_cast<char*>(malloc(length + 10));
  if (!copy) return;
  memcpy(copy, line, length + 1);
  free(editbox_last_command);
  editbox_last_command = copy;
}

// The whole text is one of the short inputs, with or without a line break after it.
bool text_is(const char* text, const char* input) {
  size_t length = strlen(input);
  if (strncmp(text, input, length) != 0) return false;
  const char* rest = text + length;
  return !*rest || strcmp(rest, "\r\n") == 0 || strcmp(rest, "\n") == 0;
}

bool is_edit_class(HWND field) {
  char name[64] = "";
  GetClassNameA(field, name, sizeof name);
  return _stricmp(name, "edit") == 0 || _strnicmp(name, "richedit", 8) == 0 ||
         _stricmp(name, "combobox") == 0;
}

// The field belongs to one of the program's own text places: a child window's editbox, or a
// dialog of the program (the script editor, the channel modes dialog, script dialogs ...).
bool is_own_text_field(HWND field) {
  HWND parent = GetParent(field);
  if (!parent) return false;
  if (window_find_by_hwnd(parent)) return true;
  HWND root = GetAncestor(field, GA_ROOT);
  char name[16] = "";
  GetClassNameA(root, name, sizeof name);
  DWORD process = 0;
  GetWindowThreadProcessId(root, &process);
  return process == GetCurrentProcessId() && strcmp(name, "#32770") == 0;
}

// A DCC chat window whose connection is not (or no longer) established.
bool chat_window_unconnected(const window_rec* rec) {
  if (rec->type != WINDOW_QUERY || rec->subtype != QUERY_CHAT) return false;
  for (const dcc_chat_rec* chat = dcc_chat_list; chat; chat = chat->next)
    if (chat->window == rec->hwnd) return !dcc_chat_connected(chat);
  // A window not yet tied to its session: the session of the nick it names.
  const char* nick = rec->name;
  if (nick[0] == '=') nick++;
  else if (!_strnicmp(nick, "Chat ", 5)) nick += 5;
  const dcc_chat_rec* chat = dcc_chat_find(nick);
  return !chat || !dcc_chat_connected(chat);
}

}  // namespace

int (*editbox_run_line)(HWND window, const char* text, int mode) = run_command_line;

int editbox_is_multiline(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  return rec && rec->editbox && (rec->editbox_options & 1) ? 1 : 0;
}

int editbox_enter(HWND window, int mode) {
  if (text_mark_window && text_mark_window == window) text_mark_end();
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->editbox) return 0;
  HWND editbox = rec->editbox;
  int noted = keyboard_enter_noted;
  keyboard_enter_noted = 0;

  if (mode == 2) {
    // Alt+Enter: in a box of several lines, at the end of its text, a new line; otherwise
    // the caller submits the box as Enter does.
    if (!editbox_is_multiline(window)) return 1;
    int length = GetWindowTextLengthA(editbox);
    DWORD start = 0, end = 0;
    SendMessageA(editbox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    if (length <= 0 || static_cast<int>(end) < length) return 1;
    SendMessageA(editbox, EM_SETSEL, static_cast<WPARAM>(length), length);
    editbox_text_setting++;
    SendMessageA(editbox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\n"));
    editbox_text_setting--;
    return 0;
  }

  int length = GetWindowTextLengthA(editbox);
  std::vector<char> text;
  try {
    text.assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  } catch (...) {
    return 0;   // the editbox keeps its text
  }
  if (length > 0) GetWindowTextA(editbox, text.data(), length + 1);
  bool typed = noted || GetKeyState(VK_RETURN) < 0;
  if (!text[0] || strspn(text.data(), "\r\n") == strlen(text.data())) {
    editbox_text_set(editbox, "");
    if (mode != 0 || typed) input_beep(0);
    return 0;
  }
  editbox_text_set(editbox, "");

  if (text_is(text.data(), "/")) {
    input_history_prev(window);
    return 0;
  }
  if (text_is(text.data(), "/!")) {
    if (editbox_last_command)
      editbox_text_set(editbox, editbox_last_command);
    else
      input_beep(0);
    return 0;
  }
  msg_cycle_reset();

  // Text for a chat that is not connected goes nowhere: it is refused before the history
  // and the INPUT event see it.
  const char command_character = command_char[0] ? command_char[0] : '/';
  if (text[0] != '/' && text[0] != command_character && chat_window_unconnected(rec)) return 0;

  editbox_key_typed = typed ? 1 : 0;
  editbox_key_control = typed && GetKeyState(VK_CONTROL) < 0 ? 1 : 0;
  const char* line_break = strpbrk(text.data(), "\r\n");
  editbox_key_pasted = !typed || (line_break && line_break[strspn(line_break, "\r\n")]) ? 1 : 0;
  int run_mode = editbox_key_control ? COMMAND_MODE_TEXT : COMMAND_MODE_TYPED;
  if (typed) last_typed_tick = GetTickCount();

  // Each line of the text in turn. A line said as text goes whole: the send path cuts it
  // into messages as long as the server takes. A command line runs as its first
  // EDITBOX_LINE_MAX characters: what follows is no line of its own (it would be said in
  // the window as text).
  std::string line;
  const char* p = text.data();
  while (*p) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') end++;
    const char* line_end = end;
    if (*end == '\r' && end[1] == '\n') end += 2;
    else if (*end) end++;
    const char* next = end;
    const bool said = run_mode == COMMAND_MODE_TEXT || (*p != command_character && *p != '/');
    if (p < line_end) {
      size_t size = static_cast<size_t>(line_end - p);
      if (!said && size > static_cast<size_t>(EDITBOX_LINE_MAX)) {
        // Never inside a character of several bytes.
        size = text_character_start(p, EDITBOX_LINE_MAX);
        if (size == 0) size = EDITBOX_LINE_MAX;
      }
      line.assign(p, size);
      last_command_set(line.c_str());
      input_history_add(window, line.c_str());

      int go_on = remote_enabled() ? input_event_raise(window, line.c_str()) : 1;
      if (IsWindow(window) && go_on) editbox_run_line(window, line.c_str(), run_mode);
      if (!IsWindow(window)) break;
    }
    p = next;
  }

  // Text a command put into a one-line editbox stays, with the caret at its end.
  rec = IsWindow(window) ? window_find_by_hwnd(window) : nullptr;
  if (rec && rec->editbox && !editbox_is_multiline(window)) {
    LRESULT end = SendMessageA(rec->editbox, WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(rec->editbox, EM_SETSEL, static_cast<WPARAM>(end), end);
  }
  editbox_key_typed = 0;
  editbox_key_control = 0;
  editbox_key_pasted = 0;
  return 0;
}

int editbox_key(int code) {
  HWND field = GetFocus();
  if (!field || !is_edit_class(field)) {
    input_beep(0);
    return 0;
  }
  if (GetWindowLongA(field, GWL_STYLE) & ES_READONLY) return 0;
  if (!is_own_text_field(field)) return 0;
  if (code == CODE_COLOUR && option_get(OPT_COLOUR_POPUP)) colour_popup_open(field);
  char one[2] = {static_cast<char>(code), 0};
  DWORD start = 0, end = 0;
  SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start > end) std::swap(start, end);
  if (start == end) {
    if (GetKeyState(VK_SHIFT) < 0) {
      char two[3] = {static_cast<char>(code), static_cast<char>(code), 0};
      SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(two));
      SendMessageA(field, EM_SETSEL, start + 1, static_cast<LPARAM>(start + 1));
    } else {
      SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(one));
    }
    return 1;
  }
  // A selection is enclosed: the code after it, then before it; the text stays selected.
  SendMessageA(field, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(one));
  SendMessageA(field, EM_SETSEL, start, static_cast<LPARAM>(start));
  SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(one));
  SendMessageA(field, EM_SETSEL, start + 1, static_cast<LPARAM>(end + 1));
  return 1;
}

long input_idle_seconds() {
  DWORD since = last_typed_tick ? last_typed_tick : start_tick;
  return static_cast<long>((GetTickCount() - since) / 1000);
}

void input_idle_set(long seconds) {
  if (seconds < 0) seconds = 0;
  // Kept within the tick counter's range, so the difference cannot wrap.
  if (seconds > 2000000L) seconds = 2000000L;
  last_typed_tick = GetTickCount() - static_cast<DWORD>(seconds) * 1000;
  if (!last_typed_tick) last_typed_tick = 1;
}

void editbox_away_cancel() {
  if (!option_get(OPT_CANCEL_AWAY_ON_KEY) || !server_connection.away) return;
  // Marked back at once, so that the keys typed before the server's answer send nothing more.
  server_connection.away = 0;
  server_send_line("AWAY\n", 0);
}
