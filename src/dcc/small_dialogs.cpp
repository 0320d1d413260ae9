/*
 * Runs several small modal dialogs: the finger target with its history, two number prompts, the
 * per-window event display choices, a question about a server/channel link, the scripted input
 * question and the prompt after a failed server connection. It also writes a bitmap out as a .bmp
 * file. Each run function fills file-level variables (number_initial, events_window, shown_link,
 * input, pending_failure) before run_dialog. The dialog procedure reads those variables in
 * WM_INITDIALOG and on OK, and the run function clears or resets most of them afterwards. Link
 * requests and server-error prompts are only recorded at first and posted to the main window. They
 * run later from its message queue, where a pending flag lets one posted message serve several
 * requests.
 */
#include "dcc/small_dialogs.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/connect_request.h"
#include "core/dialog.h"
#include "core/ids.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/command_line.h"
#include "irc/finger.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "script/id_input.h"
#include "ui/window.h"

namespace {

// The value kept for each event kind is the combo index into these EVENT_CHOICES consecutive
// strings; index 0 is the first string.
constexpr int STR_EVENT_CHOICE_FIRST = 26009;   // "Default" ... "Hide"
constexpr int STR_LINK_CONNECT_QUESTION = 26018;  // "Connect to %s (%u)?"
constexpr int EVENT_CHOICES = 5;

// Resource ids of the dialogs and their controls. Several dialogs reuse 101 for their own first
// control, so an id only means something together with its dialog.
constexpr int DIALOG_FINGER = 440;
constexpr int FINGER_COMBO = 178;
constexpr int FINGER_DELETE = 179;
constexpr int DIALOG_GOTO_LINE = 510;
constexpr int DIALOG_DEFAULT_LEVEL = 570;
constexpr int NUMBER_FIELD = 101;
constexpr int DIALOG_EVENTS = 310;
constexpr int EVENTS_FIRST_COMBO = 101;
constexpr int EVENTS_RESET = 109;
constexpr int DIALOG_LINK_CHANNEL = 585;
constexpr int DIALOG_LINK_SERVER = 586;
constexpr int LINK_CURRENT = 101;
constexpr int LINK_REQUEST = 102;
constexpr int LINK_OPTION_CHANGE = 103;
constexpr int LINK_OPTION_JOIN = 104;
constexpr int LINK_OPTION_COPY = 105;
constexpr int DIALOG_INPUT = 545;
constexpr int INPUT_PROMPT = 180;
constexpr int INPUT_PROMPT_BOX = 181;
constexpr int INPUT_REPLY = 182;
constexpr int INPUT_ICON = 183;
// The third button of the input dialog; it ends the dialog with 2.
constexpr int INPUT_NO = 7;

// ---- finger

// The dialog offers and edits the finger client's own history (finger_history), so that the
// Finger window's history menu and later requests see what was deleted here.
void finger_history_save() {
  // Writing an empty string replaces the whole section. Entries deleted from the list therefore do
  // not linger under their old keys before the list is written again.
  WritePrivateProfileSectionA("finger", "", ini_path);
  ini_write_list("finger", "n", finger_history, ini_path);
}

// The combo lists the history in list order and shows its first entry. OK moves the trimmed target
// to the front of the history, saves the history, ends the dialog and sends the finger request to
// the active window, or to the status window when there is none. Delete removes one entry from
// both the list and the combo.
INT_PTR CALLBACK finger_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  HWND combo = GetDlgItem(dialog, FINGER_COMBO);
  switch (message) {
    case WM_INITDIALOG:
      for (line_list* node = finger_history; node; node = node->next)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
      if (finger_history) SetWindowTextA(combo, finger_history->text);
      dialog_place(dialog, dialog_place_mode);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          char text[TEXT_MAX] = "";
          GetWindowTextA(combo, text, sizeof text);
          std::string target = text;
          // Only spaces are trimmed, not tabs: "  host  " becomes "host". A field of only spaces
          // gives npos, so the target is empty, which beeps and keeps the dialog open.
          size_t first = target.find_first_not_of(' ');
          size_t last = target.find_last_not_of(' ');
          target = first == std::string::npos ? "" : target.substr(first, last - first + 1);
          if (target.empty()) {
            sound_beep(0);
            return TRUE;
          }
          // The match ignores case, so typing "Host" after "host" leaves one entry, with the new
          // spelling, at the front.
          for (line_list* node = finger_history; node; node = node->next)
            if (_stricmp(node->text, target.c_str()) == 0) {
              finger_history = line_list_remove(finger_history, node);
              break;
            }
          finger_history = line_list_prepend(finger_history, target.c_str(), 0, 0);
          // Drops from the tail, so the oldest entries go first.
          while (line_list_count(finger_history) > FINGER_HISTORY_MAX)
            finger_history = line_list_drop_last(finger_history);
          finger_history_save();
          EndDialog(dialog, 1);
          finger_request(target.c_str(), active_window ? active_window : status_window);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case FINGER_DELETE: {
          LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
          if (selected == CB_ERR) {
            // The entry shown in the box (the latest one when the dialog opens, or one typed
            // again) is the one meant.
            char shown[TEXT_MAX] = "";
            GetWindowTextA(combo, shown, sizeof shown);
            if (shown[0])
              selected = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(shown));
          }
          if (selected == CB_ERR) {
            sound_beep(0);
            return TRUE;
          }
          char text[TEXT_MAX] = "";
          SendMessageA(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
          // The text came from the combo, which was filled from this list, so a case-sensitive
          // match finds the same entry.
          for (line_list* node = finger_history; node; node = node->next)
            if (strcmp(node->text, text) == 0) {
              finger_history = line_list_remove(finger_history, node);
              break;
            }
          finger_history_save();
          // The combo entry is removed separately from the list, and the edit text is cleared so
          // the deleted name is not shown.
          SendMessageA(combo, CB_DELETESTRING, selected, 0);
          SetWindowTextA(combo, "");
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}

// ---- number prompts

int number_result;
// Shown in the field when the prompt opens; 0 or less leaves the field empty. number_result is
// written only on a valid OK.
int number_initial;

INT_PTR CALLBACK number_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (number_initial > 0) SetDlgItemInt(dialog, NUMBER_FIELD, number_initial, FALSE);
      dialog_place(dialog, dialog_place_mode);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        char text[40] = "";
        GetDlgItemTextA(dialog, NUMBER_FIELD, text, sizeof text);
        char* end = nullptr;
        // The whole field must be a decimal number. "12" passes, and strtol also accepts leading
        // blanks. "12a", an empty field, "0" and "-3" all beep and put focus back in the field.
        long value = strtol(text, &end, 10);
        if (!text[0] || (end && *end) || value < 1) {
          sound_beep(0);
          SetFocus(GetDlgItem(dialog, NUMBER_FIELD));
          return TRUE;
        }
        // Capped at 0x7FFFFFF. An overflowing entry, which strtol returns as LONG_MAX, ends up at
        // the same cap.
        number_result = value > 0x7FFFFFF ? 0x7FFFFFF : static_cast<int>(value);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- events

// The eight choices as the settings keep them: "%d,%d,%d,%d,%d,%d,%d,%d".
void events_text(const int* values, char* out, size_t size) {
  // n grows by the length snprintf wanted to write. Once output is cut short, n reaches size and
  // the loop stops, and out stays terminated. Eight one-digit choices take 15 characters.
  size_t n = 0;
  out[0] = 0;
  for (int i = 0; i < WINDOW_EVENT_KINDS && n < size; i++)
    n += static_cast<size_t>(snprintf(out + n, size - n, i ? ",%d" : "%d", values[i]));
}

// On OK this window is used only when window_find_by_hwnd still maps its hwnd back to the same
// record.
window_rec* events_window;
// The dialog edits the defaults of every window instead of one window's settings.
bool events_global;

// Each combo starts at the global default, the window's own choice, or 0 when there is neither.
INT_PTR CALLBACK events_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < WINDOW_EVENT_KINDS; i++)
        event_display_combo_fill(GetDlgItem(dialog, EVENTS_FIRST_COMBO + i),
                                 events_global   ? window_events_default[i]
                                 : events_window ? events_window->event_display[i]
                                                 : 0);
      dialog_place(dialog, dialog_place_mode);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case EVENTS_RESET:
          // "Default" each: the defaults themselves, or a channel that follows them.
          for (int i = 0; i < WINDOW_EVENT_KINDS; i++)
            SendDlgItemMessageA(dialog, EVENTS_FIRST_COMBO + i, CB_SETCURSEL, 0, 0);
          return TRUE;
        case IDOK: {
          int chosen_values[WINDOW_EVENT_KINDS];
          for (int i = 0; i < WINDOW_EVENT_KINDS; i++) {
            LRESULT chosen = SendDlgItemMessageA(dialog, EVENTS_FIRST_COMBO + i, CB_GETCURSEL, 0, 0);
            // CB_ERR (-1) or an index past the choices is kept as 0.
            chosen_values[i] = chosen >= 0 && chosen < EVENT_CHOICES ? static_cast<int>(chosen) : 0;
          }
          if (events_global) {
            events_defaults_store(chosen_values);
          } else if (events_window && window_find_by_hwnd(events_window->hwnd) == events_window) {
            memcpy(events_window->event_display, chosen_values, sizeof chosen_values);
            // A channel keeps its own choices under its name, read again when its window
            // is made.
            if (events_window->type == WINDOW_CHANNEL) {
              char key[WINDOW_NAME_SIZE], text[64];
              ini_key_safe(key, sizeof key, events_window->name);
              events_text(chosen_values, text, sizeof text);
              ini_write("events", key, text, ini_path);
            }
          }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- link

link_target pending_link;   // the request waiting for WM_LINK_DIALOG
// Set when pending_link holds a request not yet shown. A second request before the message is
// handled overwrites pending_link. link_dialog_open is 1 while the question is up.
int pending_link_set;
link_target shown_link;     // the request the dialog asks about
int link_dialog_open;

// Shows the current server as host:port, and the request with server_default_port when it gives no
// port. The dialog opens with "change server" checked.
INT_PTR CALLBACK link_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char text[TEXT_MAX];
      snprintf(text, sizeof text, "%s:%u", server_connection.server_host,
               static_cast<unsigned>(server_connection.server_port));
      SetDlgItemTextA(dialog, LINK_CURRENT, text);
      unsigned port = shown_link.port ? shown_link.port : server_default_port;
      if (shown_link.channel[0])
        snprintf(text, sizeof text, "%s:%u %s", shown_link.server, port, shown_link.channel);
      else
        snprintf(text, sizeof text, "%s:%u", shown_link.server, port);
      SetDlgItemTextA(dialog, LINK_REQUEST, text);
      CheckDlgButton(dialog, LINK_OPTION_CHANGE, BST_CHECKED);
      dialog_place(dialog, dialog_place_mode);
      SetForegroundWindow(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) >= LINK_OPTION_CHANGE && LOWORD(wparam) <= LINK_OPTION_COPY &&
          HIWORD(wparam) == BN_CLICKED) {
        // One choice at a time, however the button was pressed.
        CheckRadioButton(dialog, LINK_OPTION_CHANGE, LINK_OPTION_COPY, LOWORD(wparam));
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        // The first checked option wins, in the order change, join, copy. Join is tested only when
        // this dialog has that control. With none checked the result is LINK_CANCEL.
        int choice = IsDlgButtonChecked(dialog, LINK_OPTION_CHANGE) == BST_CHECKED ? LINK_CHANGE_SERVER
                     : GetDlgItem(dialog, LINK_OPTION_JOIN) &&
                             IsDlgButtonChecked(dialog, LINK_OPTION_JOIN) == BST_CHECKED
                         ? LINK_JOIN_HERE
                     : IsDlgButtonChecked(dialog, LINK_OPTION_COPY) == BST_CHECKED ? LINK_RUN_COPY
                                                                                 : LINK_CANCEL;
        EndDialog(dialog, choice);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, LINK_CANCEL);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Starts the program's own executable with the copy arguments built from the target. The process
// and thread handles are closed at once, and nothing waits for the new process. An empty
// program_file does nothing.
void link_run_copy(const link_target* target) {
  const char* module = program_file;
  if (!module[0]) return;
  char arguments[TEXT_MAX];
  link_copy_arguments(target, arguments, sizeof arguments);
  std::string line = std::string("\"") + module + "\" " + arguments;
  // CreateProcessA takes a non-const command-line buffer, so it gets its own copy of the line.
  std::string writable = line;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(module, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// ---- input

struct input_request {
  // The arguments of input_dialog_run, kept for input_init and for the OK handler; out receives
  // the reply and size is its capacity.
  const char* prompt;
  int style;
  const char* title;
  const char* reply;
  char* out;
  size_t size;
};
// Reset to all zeros after each run, so no pointer into a caller's strings outlives the call.
input_request input;

// Moves a control by dx, dy in dialog client coordinates and widens it by grow, keeping its
// height. A missing control is ignored.
void move_control(HWND dialog, int id, int dx, int dy, int grow) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  RECT r;
  GetWindowRect(control, &r);
  POINT at = {r.left, r.top};
  ScreenToClient(dialog, &at);
  SetWindowPos(control, nullptr, at.x + dx, at.y + dy, r.right - r.left + grow, r.bottom - r.top,
               SWP_NOZORDER);
}

void input_init(HWND dialog) {
  // Style bits as used below: 1 shows the reply field and 2 masks it with '*'. 4 shows only a
  // centred OK, 16 adds a No button, and 8 renames OK and Cancel to Yes and No. 64 to 512 choose
  // the icon.
  int style = input_style_normalise(input.style);
  SetWindowTextA(dialog, input.title && *input.title ? input.title : "Varn");
  HWND prompt = GetDlgItem(dialog, INPUT_PROMPT);
  // The prompt is shown as text: "&" is not a mnemonic and nothing in it is run.
  SetWindowTextA(prompt, input.prompt ? input.prompt : "");

  // Measure the prompt in the message-box font and widen the dialog to fit it.
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = CreateFontIndirectA(&metrics.lfMessageFont);
  RECT prompt_rect;
  GetWindowRect(prompt, &prompt_rect);
  int width = prompt_rect.right - prompt_rect.left;
  int height = prompt_rect.bottom - prompt_rect.top;
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font ? font : reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  // The prompt may take half the work area each way; a longer one is shown in the
  // read-only box with a scroll bar, so that the dialog stays on the screen.
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SIZE most = {(work.right - work.left) / 2, (work.bottom - work.top) / 2};
  // DT_CALCRECT with word wrap keeps lines within most.cx and returns the wrapped height. A single
  // unbreakable word can still come out wider than most.cx.
  RECT measure = {0, 0, most.cx, 0};
  DrawTextA(dc, input.prompt ? input.prompt : "", -1, &measure,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  if (font) DeleteObject(font);
  SIZE needed = {measure.right, measure.bottom};
  // Boxed when the wrapped text is still wider than half the work area (a long unbroken word) or
  // taller than half of it.
  int boxed = input_prompt_boxed(needed, most);
  if (boxed) {
    // Room for the box's scroll bar and margins beside the text, within the limit.
    int wide = needed.cx + GetSystemMetrics(SM_CXVSCROLL) + 12;
    measure.right = wide < most.cx ? wide : most.cx;
    measure.bottom = most.cy;
    HWND box = GetDlgItem(dialog, INPUT_PROMPT_BOX);
    // The box shows line breaks written as a carriage return and a line feed.
    std::string text;
    // A lone "\n" or a lone "\r" becomes "\r\n", and an existing "\r\n" is kept. For example,
    // "a\nb\rc\r\nd" becomes "a\r\nb\r\nc\r\nd".
    for (const char* p = input.prompt ? input.prompt : ""; *p; p++) {
      if (*p == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
      if (*p == '\r' && p[1] != '\n') {
        text += "\r\n";
        continue;
      }
      text += *p;
    }
    SetWindowTextA(box, text.c_str());
    SetWindowTextA(prompt, "");
    ShowWindow(prompt, SW_HIDE);
    ShowWindow(box, SW_SHOW);
    prompt = box;
  }
  // Growth over the designed prompt size, never negative. A 200-pixel-wide prompt measured at 350
  // gives grow 150, and a smaller measure leaves the control as designed.
  int grow = measure.right > width ? measure.right - width : 0;
  int taller = measure.bottom > height ? measure.bottom - height : 0;
  // Tested from the highest bit down, so a style with both 512 and 64 shows the 512 icon.
  int icon_id = (style & 512) ? 32513 /* IDI_HAND */ : (style & 256) ? 32515 /* exclamation */
               : (style & 128) ? 32514 /* question */ : (style & 64) ? 32516 /* information */ : 0;
  int shift = 0;
  HWND icon = GetDlgItem(dialog, INPUT_ICON);
  if (icon_id) {
    SendMessageA(icon, STM_SETICON,
                 reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(icon_id))), 0);
    // Icon width plus a 10-pixel gap; the prompt, the buttons and the reply's width shift right by
    // this much.
    shift = GetSystemMetrics(SM_CXICON) + 10;
  } else {
    ShowWindow(icon, SW_HIDE);
  }
  RECT window;
  GetWindowRect(dialog, &window);
  // The dialog widens by grow plus shift and gets taller by taller. It loses 20 pixels when bit 1
  // is clear, which hides the reply field.
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + grow + shift,
               window.bottom - window.top + taller - ((style & 1) ? 0 : 20),
               SWP_NOMOVE | SWP_NOZORDER);
  move_control(dialog, boxed ? INPUT_PROMPT_BOX : INPUT_PROMPT, shift, 0, grow);
  SetWindowPos(prompt, nullptr, 0, 0, width + grow, height + taller, SWP_NOMOVE | SWP_NOZORDER);
  if (boxed) {
    // The question is read from its beginning.
    SendMessageA(prompt, EM_SETSEL, 0, 0);
    SendMessageA(prompt, WM_VSCROLL, SB_TOP, 0);
  }
  // The buttons move down with the prompt's growth, and up 20 pixels when there is no reply field,
  // matching the dialog's height change.
  int below = taller - ((style & 1) ? 0 : 20);
  move_control(dialog, INPUT_REPLY, 0, taller, grow + shift);
  for (int id : {IDOK, INPUT_NO, IDCANCEL}) move_control(dialog, id, grow + shift, below, 0);

  HWND reply = GetDlgItem(dialog, INPUT_REPLY);
  // Limits what the user can type to TEXT_MAX - 50 characters.
  SendMessageA(reply, EM_LIMITTEXT, TEXT_MAX - 50, 0);
  if (style & 1) {
    if (style & 2) SendMessageA(reply, EM_SETPASSWORDCHAR, '*', 0);
    SetWindowTextA(reply, input.reply ? input.reply : "");
    SendMessageA(reply, EM_SETSEL, 0, -1);
  } else {
    ShowWindow(reply, SW_HIDE);
  }
  HWND ok = GetDlgItem(dialog, IDOK), no = GetDlgItem(dialog, INPUT_NO),
       cancel = GetDlgItem(dialog, IDCANCEL);
  // With Cancel hidden, the lone OK is centred in the client area at its own height.
  if (style & 4) {
    ShowWindow(cancel, SW_HIDE);
    RECT client, button;
    GetClientRect(dialog, &client);
    GetWindowRect(ok, &button);
    POINT at = {button.left, button.top};
    ScreenToClient(dialog, &at);
    int w = button.right - button.left;
    SetWindowPos(ok, nullptr, (client.right - w) / 2, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else if (style & 16) {
    SetWindowTextA(ok, "&Yes");
    ShowWindow(no, SW_SHOW);
  } else if (style & 8) {
    SetWindowTextA(ok, "&Yes");
    SetWindowTextA(cancel, "&No");
  }
  dialog_place(dialog, dialog_place_mode);
  SetForegroundWindow(dialog);
  SetFocus((style & 1) ? reply : ok);
}

}  // namespace

// ---------------------------------------------------------------- events

void event_display_combo_fill(HWND combo, int value) {
  // Emptied first so a second fill does not duplicate the choices. An out-of-range value selects
  // choice 0.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < EVENT_CHOICES; i++)
    SendMessageA(combo, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(string_table_get(STR_EVENT_CHOICE_FIRST + i)));
  SendMessageA(combo, CB_SETCURSEL, value >= 0 && value < EVENT_CHOICES ? value : 0, 0);
}

// Edits one window's choices and returns without a dialog when the hwnd is no known window.
// events_window is cleared afterwards so later OKs cannot reach the window.
void events_dialog_run(HWND window) {
  events_window = window_find_by_hwnd(window);
  if (!events_window) return;
  events_global = false;
  run_dialog(window, DIALOG_EVENTS, events_proc);
  events_window = nullptr;
}

// 1 only when OK stored the new defaults.
int events_defaults_dialog_run(HWND owner) {
  events_window = nullptr;
  events_global = true;
  INT_PTR result = run_dialog(owner, DIALOG_EVENTS, events_proc);
  events_global = false;
  return result == 1 ? 1 : 0;
}

// Out-of-range values are kept as 0, both in window_events_default and under the "default" key.
void events_defaults_store(const int* values) {
  char text[64];
  for (int i = 0; i < WINDOW_EVENT_KINDS; i++)
    window_events_default[i] = values[i] >= 0 && values[i] < EVENT_CHOICES ? values[i] : 0;
  events_text(window_events_default, text, sizeof text);
  ini_write("events", "default", text, ini_path);
}

// ---------------------------------------------------------------- link

int link_host_valid(const char* host) {
  if (!host || !*host) return 0;
  for (const char* p = host; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!isalnum(c) && c != '.' && c != '-') return 0;
  }
  return host[0] != '-' && host[0] != '.';
}

// A null channel counts as valid (no channel), and so does an empty one. A '"' would otherwise end
// the quoted -j argument of the copy command line early.
int link_channel_valid(const char* channel) {
  if (!channel) return 1;
  for (const char* p = channel; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c == 127 || c == ',' || c == '"' || c == '\'' || c == '$' || c == '%')
      return 0;
  }
  return 1;
}

int link_target_valid(const link_target* target) {
  return target && link_host_valid(target->server) && link_channel_valid(target->channel);
}

// Port 0 becomes 6667 here. For example, server "a.b", port 0 and channel "#x" give: -s "a.b:6667"
// -j "#x".
void link_copy_arguments(const link_target* target, char* out, size_t size) {
  unsigned port = target->port ? target->port : 6667;
  if (target->channel[0])
    snprintf(out, size, "-s \"%s:%u\" -j \"%s\"", target->server, port, target->channel);
  else
    snprintf(out, size, "-s \"%s:%u\"", target->server, port);
}

// An invalid target returns 0 and posts nothing. A valid one replaces any earlier pending request.
// Extra posted messages later find pending_link_set cleared and return LINK_CANCEL.
int link_dialog_request(const link_target* target) {
  if (!link_target_valid(target)) return 0;
  pending_link = *target;
  pending_link_set = 1;
  PostMessageA(main_window, WM_LINK_DIALOG, 0, 0);
  return 1;
}

int link_dialog_run(link_target* target) {
  // One request is asked at a time; one that comes meanwhile is asked after it.
  if (!pending_link_set || link_dialog_open) return LINK_CANCEL;
  // Taken before the question is shown, so a request that arrives meanwhile sets the flag again
  // and is caught below.
  pending_link_set = 0;
  shown_link = pending_link;
  if (!link_target_valid(&shown_link)) return LINK_CANCEL;
  link_dialog_open = 1;
  int choice;
  if (!server_connection.connected && !server_connection.connecting) {
    // Not connected: a request that asks first (a chat file's confirm flag) is a question.
    char format[TEXT_MAX], question[TEXT_MAX + 120];
    string_table_get(STR_LINK_CONNECT_QUESTION, format);
    snprintf(question, sizeof question, format, shown_link.server,
             static_cast<unsigned>(shown_link.port ? shown_link.port : server_default_port));
    choice = MessageBoxA(main_window, question, "Varn32", MB_YESNO | MB_ICONQUESTION) == IDYES
                 ? LINK_CHANGE_SERVER
                 : LINK_CANCEL;
  } else {
    choice = static_cast<int>(run_dialog(
        main_window, shown_link.channel[0] ? DIALOG_LINK_CHANNEL : DIALOG_LINK_SERVER,
        link_proc));
  }
  link_dialog_open = 0;
  // A request that arrived while this one was asked is posted again and asked next.
  if (pending_link_set) PostMessageA(main_window, WM_LINK_DIALOG, 0, 0);
  if (choice < 0) choice = LINK_CANCEL;
  // The caller gets the request that was asked about whatever the choice, even on cancel.
  if (target) *target = shown_link;
  if (choice == LINK_RUN_COPY) link_run_copy(&shown_link);
  return choice;
}

// ---------------------------------------------------------------- finger, numbers

void finger_dialog_run() {
  run_dialog(active_window ? active_window : main_window, DIALOG_FINGER, finger_proc);
}

// 0 means cancelled, since a valid entry is at least 1.
int goto_line_dialog_run(HWND owner) {
  number_result = 0;
  number_initial = 0;
  return run_dialog(owner, DIALOG_GOTO_LINE, number_proc) == 1 ? number_result : 0;
}

int default_level_dialog_run(HWND owner, int current) {
  number_result = 0;
  number_initial = current;
  return run_dialog(owner, DIALOG_DEFAULT_LEVEL, number_proc) == 1 ? number_result : 0;
}

// ---------------------------------------------------------------- input

int input_prompt_boxed(SIZE needed, SIZE most) { return needed.cx > most.cx || needed.cy > most.cy; }

// A negative style counts as 0. A masked reply (2) implies the reply field (1).
int input_style_normalise(int style) {
  if (style < 0) style = 0;
  if (style & 2) style |= 1;
  return style;
}

INT_PTR CALLBACK input_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      input_init(dialog);
      // FALSE because input_init has already set the focus.
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == IDOK) {
        // The reply is read only when the field was shown, and cut to size by GetDlgItemText. out
        // was emptied at the start, so any other ending leaves "".
        if ((input_style_normalise(input.style) & 1) && input.out)
          GetDlgItemTextA(dialog, INPUT_REPLY, input.out, static_cast<int>(input.size));
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == INPUT_NO) {
        EndDialog(dialog, 2);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

namespace {
// $input and $? put their questions through this dialog.
struct input_hook {
  // A static object whose constructor points identifier_input_dialog at input_dialog_run when the
  // program's statics are built.
  input_hook() { identifier_input_dialog = input_dialog_run; }
} input_hook_set;
}  // namespace

int input_dialog_run(HWND owner, const char* prompt, int style, const char* title,
                     const char* reply, char* out, size_t size) {
  if (out && size) out[0] = 0;
  input = {prompt, style, title, reply, out, size};
  INT_PTR result = run_dialog(owner, DIALOG_INPUT, input_dlgproc);
  input = {};
  return result == 1 || result == 2 ? static_cast<int>(result) : 0;
}

// ---------------------------------------------------------------- server error prompt

namespace {

constexpr int DIALOG_SERVER_ERROR = 587;
constexpr int SERVER_ERROR_TEXT = 101;
constexpr int SERVER_ERROR_OPTIONS = 102;

// The stage waiting for WM_SERVER_ERROR_PROMPT, 0 for none. Only the first failure posts the
// message; later ones update the stage and text it will show.
int pending_failure;
char pending_failure_text[TEXT_MAX];

INT_PTR CALLBACK server_error_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The server's words are shown as text.
      SetDlgItemTextA(dialog, SERVER_ERROR_TEXT, pending_failure_text);
      dialog_place(dialog, dialog_place_mode);
      SetForegroundWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: EndDialog(dialog, SERVER_PROMPT_RETRY); return TRUE;
        case SERVER_ERROR_OPTIONS: EndDialog(dialog, SERVER_PROMPT_OPTIONS); return TRUE;
        case IDCANCEL: EndDialog(dialog, SERVER_PROMPT_CANCEL); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// A failure stage becomes fixed text in single quotes. FAILURE_LOST uses the server's closing
// message, quoted, when there is one. A lost connection without a message, or any other stage,
// gives "".
void server_error_prompt_text(int stage, const char* closing, char* out, size_t size) {
  if (!out || !size) return;
  const char* text = "";
  switch (stage) {
    case FAILURE_NO_LOCAL_HOST: text = "'Unable to get local host'"; break;
    case FAILURE_LOCAL_UNRESOLVED: text = "'Unable to resolve local host'"; break;
    case FAILURE_SERVER_UNRESOLVED: text = "'Unable to resolve IRC server'"; break;
    case FAILURE_CONNECT: text = "'Unable to connect to IRC server'"; break;
    case FAILURE_LOST:
      if (closing && *closing) {
        snprintf(out, size, "'%s'", closing);
        return;
      }
      break;
  }
  str_copy(out, text, size);
}

void server_error_prompt(int stage) {
  char text[TEXT_MAX];
  server_error_prompt_text(stage, server_connection.closing_message, text, sizeof text);
  // The closing message is used once and cleared even when no prompt follows.
  server_connection.closing_message[0] = 0;
  // No prompt for FAILURE_NONE, while a retry is pending, before the main window exists, or for
  // empty text.
  if (stage == FAILURE_NONE || server_connection.retry_pending || !main_window || !text[0]) return;
  str_copy(pending_failure_text, text, sizeof pending_failure_text);
  // Shown from the frame's queue: the connection code finishes its work first.
  if (!pending_failure) PostMessageA(main_window, WM_SERVER_ERROR_PROMPT, 0, 0);
  pending_failure = stage;
}

int server_error_prompt_run() {
  int stage = pending_failure;
  pending_failure = 0;
  // The stage is cleared first. When a connection has started since the failure, nothing is shown.
  if (!stage || server_connection.connecting || server_connection.connected) return SERVER_PROMPT_CANCEL;
  MessageBeep(MB_ICONEXCLAMATION);
  INT_PTR choice = run_dialog(main_window, DIALOG_SERVER_ERROR, server_error_proc);
  // Retry reconnects only if no connection was started while the dialog was open.
  if (choice == SERVER_PROMPT_RETRY) {
    if (!server_connection.connecting && !server_connection.connected)
      server_connect_begin(nullptr, CONNECT_NEW);   // the server that failed
    return SERVER_PROMPT_RETRY;
  }
  if (choice == SERVER_PROMPT_OPTIONS) {
    PostMessageA(main_window, WM_COMMAND, CMD_OPTIONS_CONNECT, 0);
    return SERVER_PROMPT_OPTIONS;
  }
  return SERVER_PROMPT_CANCEL;
}

// ---------------------------------------------------------------- pictures as bitmap files

void* dib_from_bitmap(HBITMAP bitmap, HPALETTE palette, size_t* size) {
  if (size) *size = 0;
  BITMAP info = {};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return nullptr;
  if (info.bmWidth <= 0 || info.bmHeight <= 0 || info.bmWidth > 16384 || info.bmHeight > 16384)
    return nullptr;
  // At most 16384 * 3 + 3 bytes a row and 16384 rows: the sizes fit a size_t of 32 bits.
  size_t stride = (static_cast<size_t>(info.bmWidth) * 3 + 3) & ~static_cast<size_t>(3);
  size_t bytes = stride * static_cast<size_t>(info.bmHeight);
  if (bytes / stride != static_cast<size_t>(info.bmHeight) ||
      bytes > static_cast<size_t>(-1) - sizeof(BITMAPINFOHEADER))
    return nullptr;
  size_t total = sizeof(BITMAPINFOHEADER) + bytes;
  unsigned char* dib = static_cast<unsigned char*>(malloc(total));
  if (!dib) return nullptr;
  BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib);
  memset(header, 0, sizeof *header);
  header->biSize = sizeof *header;
  header->biWidth = info.bmWidth;
  header->biHeight = info.bmHeight;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(bytes);
  HDC dc = GetDC(nullptr);
  HPALETTE old_palette = nullptr;
  // With a palette selected and realised, a palette-based bitmap's colours map through it into the
  // RGB rows.
  if (palette) {
    old_palette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), dib + sizeof *header,
                       reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
  if (old_palette) SelectPalette(dc, old_palette, FALSE);
  ReleaseDC(nullptr, dc);
  // GetDIBits may have filled in the header again; the packed form keeps no colour table.
  header->biSize = sizeof *header;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biClrUsed = 0;
  header->biSizeImage = static_cast<DWORD>(bytes);
  // Fewer rows than the height counts as a failure and frees the buffer.
  if (rows != info.bmHeight) {
    free(dib);
    return nullptr;
  }
  if (size) *size = total;
  return dib;
}

// Writes the 14-byte file header and then the packed DIB, overwriting any existing file. bfOffBits
// skips the DIB header and its colour table, which is 54 for a dib_from_bitmap result. Any failed
// write or close deletes the partial file.
int dib_write_file(const char* path, const void* dib, size_t size) {
  if (!path || !path[0] || !dib || size < sizeof(BITMAPINFOHEADER) || size > 0x7FFFFFFF - 14)
    return 0;
  // Never a device: a port or printer could hold the writer for long, and is no file.
  if (file_is_device(path)) return 0;
  const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(dib);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;   // "BM"
  file.bfSize = static_cast<DWORD>(sizeof file + size);
  file.bfOffBits = static_cast<DWORD>(sizeof file + header->biSize +
                                      header->biClrUsed * sizeof(RGBQUAD));
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  bool ok = WriteFile(handle, &file, sizeof file, &written, nullptr) && written == sizeof file;
  const unsigned char* bytes = static_cast<const unsigned char*>(dib);
  size_t done = 0;
  while (ok && done < size) {
    // Writes at most 1 MiB per call, since WriteFile takes a DWORD count while size is a size_t.
    DWORD chunk = size - done > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size - done);
    ok = WriteFile(handle, bytes + done, chunk, &written, nullptr) && written == chunk;
    done += chunk;
  }
  if (!CloseHandle(handle)) ok = false;
  if (!ok) DeleteFileA(path);
  return ok ? 1 : 0;
}
