/*
 * Filters the keyboard messages of the program's thread through a hook before the focused control
 * sees them. KeyboardProc tracks releases, key repeats and AltGr, then find_target sets hook_focus
 * and hook_target, the focused control and the window record that owns it, which every handler
 * reads afterwards. key_down sends each key by kind to the Alt, control-code, navigation,
 * Ctrl-letter or function-key handling. Most actions are posted as messages, so they run after the
 * hook returns. A nonzero handler result swallows the key; zero passes it to the next hook.
 */
#include "ui/keyboard.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/child_window.h"
#include "ui/colour_popup.h"
#include "ui/completion.h"
#include "ui/paged_dialog.h"
#include "ui/switchbar.h"
#include "ui/tray.h"

// Virtual key of the last accepted key-down; any release or unaccepted flags clear it, so
// hook_same_key is 1 only for the autorepeats of a held key.
int hook_last_key;
int hook_same_key;
// Set while the right Alt is down (extended VK_MENU or VK_RMENU) and cleared at its release.
int hook_altgr_down;
// Set by an Esc key-down that the option takes; the next key-up posts its key to the target and
// clears it.
int hook_escape_pending;
// hook_focus and hook_target are refreshed by find_target before each key is handled.
HWND hook_focus;
HWND hook_target;
// Set when Enter is posted to a window's editbox; cleared when Enter is released.
int keyboard_enter_noted;

namespace {

// A nonzero return from the hook procedure keeps the key from the window.
constexpr LRESULT SWALLOW = 1;
// A key taken while Alt was down never reached the window: the window would take the
// release of Alt for Alt pressed alone and open the menu bar, so that release is taken too.
int alt_chord_taken;
// Control id that in_editor_text requires of the editor's text control.
constexpr int EDITOR_TEXT_ID = 300;

// Bits of the key message's lParam.
constexpr unsigned EXTENDED_BIT = 1u << 24;
constexpr unsigned ALT_BIT = 1u << 29;
constexpr unsigned UP_BIT = 1u << 31;

// Frame commands of the Alt letters.
struct alt_letter {
  char letter;
  int command;
};
// Scanned in order by alt_key; letters are upper case because letter virtual keys equal their
// upper-case characters.
constexpr alt_letter ALT_LETTERS[] = {
    {'A', 107}, {'B', 116}, {'C', 118}, {'E', 102}, {'G', 112}, {'I', 113},
    {'J', 105}, {'K', 115}, {'L', 106}, {'N', 121}, {'O', 103}, {'P', 108},
    {'R', 109}, {'S', 117}, {'U', 120}, {'V', 114}, {'Z', 125},
};

// Control codes of Ctrl+B, Ctrl+K, Ctrl+O, Ctrl+R and Ctrl+U.
int control_code_of(int key) {
  // Any other key gives 0, which key_down takes as no control code.
  switch (key) {
    case 'B': return CODE_BOLD;
    case 'K': return CODE_COLOUR;
    case 'O': return CODE_PLAIN;
    case 'R': return CODE_REVERSE;
    case 'U': return CODE_UNDERLINE;
    default: return 0;
  }
}

// GetKeyState returns a negative value when the key's high bit, "down", is set.
bool down(int key) { return GetKeyState(key) < 0; }

// The window acts on WM_CHILD_KEY later, after the hook has returned.
void post_key(HWND window, int key) { PostMessageA(window, WM_CHILD_KEY, static_cast<WPARAM>(key), 0); }

// post_frame and post_editor do nothing while their window does not exist.
void post_frame(int command) {
  if (main_window) PostMessageA(main_window, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void post_editor(int command) {
  if (editor_dialog) PostMessageA(editor_dialog, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

bool in_editor_text(HWND focus) {
  return editor_dialog && focus && GetParent(focus) == editor_dialog &&
         GetDlgCtrlID(focus) == EDITOR_TEXT_ID;
}

bool in_editor(HWND focus) {
  return editor_dialog && focus && (focus == editor_dialog || IsChild(editor_dialog, focus));
}

window_rec* target_record() { return hook_target ? window_find_by_hwnd(hook_target) : nullptr; }

// Ctrl+Tab and Ctrl+Shift+Tab in a dialog with a category list: the next or the previous
// row's page. False when the focus is in no such dialog.
bool category_list_step(bool fresh, bool back) {
  // The dialog is the focus's root window; it needs a PAGED_LIST_ID control and must be paged.
  HWND dialog = hook_focus ? GetAncestor(hook_focus, GA_ROOT) : nullptr;
  HWND list = dialog ? GetDlgItem(dialog, PAGED_LIST_ID) : nullptr;
  if (!list || !paged_dialog_is_paged(dialog)) return false;
  // An autorepeat is swallowed but does not step, so a held Ctrl+Tab moves one page only.
  if (!fresh) return true;
  int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (rows <= 0) return true;
  LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  int row = selected == LB_ERR ? -1 : static_cast<int>(selected);
  // Back from row 0 or from no selection goes to the last row, capped at 50: 60 rows gives 50, 5
  // rows gives 4. Forward past the end, or from no selection (-1), gives row 0.
  if (back)
    row = row <= 0 ? (rows - 1 < 50 ? rows - 1 : 50) : row - 1;
  else
    row = row + 1 >= rows ? 0 : row + 1;
  // A negative page index leaves the page as it is, but the key is still swallowed.
  int index = paged_dialog_row_index(dialog, row);
  if (index >= 0) paged_dialog_set_page(list, index);
  return true;
}

// Both tests need the focus on the control itself, not only inside its window.
bool in_editbox(const window_rec* rec) { return rec && rec->editbox && hook_focus == rec->editbox; }
bool in_listbox(const window_rec* rec) { return rec && rec->listbox && hook_focus == rec->listbox; }

bool is_chat_kind(const window_rec* rec) { return rec->type == WINDOW_QUERY; }
bool is_channel_kind(const window_rec* rec) { return rec->type == WINDOW_CHANNEL; }

// Ctrl+J, N, W and Q: the next window of a kind after the active one, wrapping.
void activate_next(bool (*kind)(const window_rec*)) {
  // The first loop walks from after the active window to the end, the second from the head up to
  // the active one, so the active window is never chosen; with no active record the first loop
  // covers the whole list.
  window_rec* current = window_find_by_hwnd(active_window);
  window_rec* found = nullptr;
  for (window_rec* rec = current ? current->next : window_list; rec && !found; rec = rec->next)
    if (rec->hwnd && kind(rec)) found = rec;
  for (window_rec* rec = window_list; rec && rec != current && !found; rec = rec->next)
    if (rec->hwnd && kind(rec)) found = rec;
  if (!found) {
    input_beep(0);
    return;
  }
  // A minimised window is restored before it is activated; MDI children are activated through the
  // client.
  if (IsIconic(found->hwnd)) ShowWindow(found->hwnd, SW_RESTORE);
  if (mdi_client && window_is_mdi_child(found->hwnd))
    SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(found->hwnd), 0);
  else
    SetForegroundWindow(found->hwnd);
}

// Alt+1 to Alt+9: the window of that number along the window list (only those with a
// switchbar button while the switchbar is shown).
void alt_digit(int number) {
  bool bar = switchbar_is_shown() != 0;
  window_rec* chosen = nullptr;
  int count = 0;
  // Counts only records with a window (and a button while the switchbar is shown), so Alt+3 picks
  // the third counted.
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->hwnd || (bar && !rec->switchbar_button)) continue;
    if (++count == number) {
      chosen = rec;
      break;
    }
  }
  if (!chosen) return;
  HWND window = chosen->hwnd;
  // Pressing the digit of the window that already has the keyboard minimises it.
  if (window == hook_target && IsWindowVisible(window) && !IsIconic(window)) {
    ShowWindow(window, SW_MINIMIZE);
    return;
  }
  // A frame hidden in the tray comes back as its icon brings it back.
  if (main_window && tray_frame_hidden()) main_window_restore_from_tray(0);
  if (main_window && !IsWindowVisible(main_window)) ShowWindow(main_window, SW_RESTORE);
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  BringWindowToTop(window);
  if (mdi_client && window_is_mdi_child(window))
    SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  // The MDI child is activated and the frame still brought to the foreground.
  SetForegroundWindow(window);
  switchbar_refresh(nullptr);
}

// Alt+Enter in an editbox is always swallowed; Enter is posted only when the enter hook answers 1
// to mode 2.
LRESULT alt_key(int key, bool fresh) {
  window_rec* rec = target_record();
  if (key == VK_RETURN) {
    if (!in_editbox(rec)) return 0;
    if (editbox_hooks.enter && editbox_hooks.enter(hook_target, 2) == 1) post_key(hook_target, VK_RETURN);
    return SWALLOW;
  }
  // Right Alt is AltGr on many layouts: its characters are never taken as shortcuts.
  if (hook_altgr_down || !fresh || down(VK_CONTROL)) return 0;
  if (key >= '1' && key <= '9') {
    // In the editor Alt+1 to Alt+9 post commands 500 to 508.
    if (in_editor(hook_focus))
      post_editor(500 + key - '1');
    else
      alt_digit(key - '0');
    return SWALLOW;
  }
  if (key == '0') {
    main_window_restore_from_tray(1);
    return SWALLOW;
  }
  // The letter shortcuts need the frame visible and not minimised.
  if (!main_window || !IsWindowVisible(main_window) || IsIconic(main_window)) return 0;
  for (const alt_letter& entry : ALT_LETTERS) {
    if (entry.letter != key) continue;
    post_frame(entry.command);
    return SWALLOW;
  }
  return 0;
}

// The help file sits in program_folder; a zero help_context opens its contents page.
void help_open() {
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%svarn.hlp", program_folder);
  if (help_context == 0)
    WinHelpA(main_window, path, HELP_CONTENTS, 0);
  else
    WinHelpA(main_window, path, HELP_CONTEXT, static_cast<ULONG_PTR>(help_context));
}

bool alias_exists(const char* name) { return script_alias_exists(name) != 0; }

LRESULT function_key(int key, bool fresh, bool ctrl, bool shift) {
  // F1 gives 1 and F12 gives 12.
  int number = key - VK_F1 + 1;
  // Without an alias named "F1 " (or "sF1 "), Shift+F1 calls help_show and F1 opens help only on a
  // fresh press; a held key is swallowed too.
  if (key == VK_F1 && !ctrl) {
    const char* name = shift ? "sF1 " : "F1 ";
    if (!alias_exists(name)) {
      if (shift)
        help_show("");
      else if (fresh)
        help_open();
      return SWALLOW;
    }
  }
  if (key == VK_F4 && ctrl && hook_target) {
    PostMessageA(hook_target, WM_CLOSE, 0, 0);
    return SWALLOW;
  }
  if (!hook_target) return 0;
  char name[16];
  // Shift wins over Ctrl: Shift+Ctrl+F5 gives "sF5 ", Ctrl+F5 gives "cF5 ". The key reaches the
  // window only when that alias exists, otherwise it passes on.
  snprintf(name, sizeof name, shift ? "sF%d " : ctrl ? "cF%d " : "F%d ", number);
  if (!alias_exists(name)) return 0;
  post_key(hook_target, key);
  return SWALLOW;
}

LRESULT key_down(int key, unsigned flags) {
  // Fresh means the key is not an autorepeat.
  bool fresh = hook_same_key == 0;
  bool ctrl = down(VK_CONTROL);
  bool shift = down(VK_SHIFT);
  window_rec* rec = target_record();

  // A key pressed while Alt is down is handled entirely by alt_key.
  if (flags & ALT_BIT) return alt_key(key, fresh);

  // Ctrl with Alt down is not taken, since that pair types AltGr characters.
  int code = ctrl && !down(VK_MENU) ? control_code_of(key) : 0;
  if (code) {
    // Each press inserts its code once; the repeats of a held key do nothing.
    if (fresh && editbox_hooks.insert_code) editbox_hooks.insert_code(code);
    return SWALLOW;
  }

  switch (key) {
    case VK_RETURN:
      if (in_listbox(rec)) {
        if (fresh)
          PostMessageA(hook_target, WM_COMMAND, MAKEWPARAM(WINDOW_LISTBOX_ID, LBN_DBLCLK),
                       reinterpret_cast<LPARAM>(rec->listbox));
        return SWALLOW;
      }
      if (!in_editbox(rec)) return 0;
      // The editbox line is sent by the window, once for each press; the key itself never
      // reaches the editbox (a rich editbox would take it without telling).
      if (fresh) {
        keyboard_enter_noted = 1;
        post_key(hook_target, VK_RETURN);
      }
      return SWALLOW;
    case VK_TAB:
      if (ctrl && category_list_step(fresh, shift)) return SWALLOW;
      if (!rec) return 0;
      if (ctrl) {
        // Ctrl+Tab in a channel moves between editbox and nick list; elsewhere it goes to the next
        // child of the window, wrapping to its first child.
        if (rec->type == WINDOW_CHANNEL && rec->editbox && rec->listbox) {
          SetFocus(hook_focus == rec->editbox ? rec->listbox : rec->editbox);
          return SWALLOW;
        }
        HWND next = GetNextWindow(hook_focus, GW_HWNDNEXT);
        if (!next || GetParent(next) != hook_target) next = GetWindow(hook_target, GW_CHILD);
        if (next && next != hook_focus) SetFocus(next);
        return SWALLOW;
      }
      if (!in_editbox(rec)) return 0;
      post_key(hook_target, VK_TAB);
      return SWALLOW;
    case VK_ESCAPE:
      // The option means "Esc minimises the window"; the window acts at the key-up.
      if (!rec || option_get(OPT_ESC_MINIMISES) != 1) return 0;
      hook_escape_pending = 1;
      return SWALLOW;
    case VK_SPACE:
      // Space in the list of any window other than a channel, custom or status window posts a
      // right button press at position 0.
      if (in_listbox(rec) && rec->type != WINDOW_CHANNEL && rec->type != WINDOW_CUSTOM &&
          rec->type != WINDOW_STATUS) {
        if (fresh) PostMessageA(hook_target, WM_RBUTTONDOWN, 0, 0);
        return SWALLOW;
      }
      return 0;
    case VK_PRIOR:
    case VK_NEXT:
      // Shift+PgUp and Shift+PgDn, and keys in a list, keep their default handling.
      if (!rec || shift || in_listbox(rec)) return 0;
      post_key(hook_target, key);
      return SWALLOW;
    case VK_HOME:
    case VK_END:
      if (!rec || !ctrl || shift || in_listbox(rec)) return 0;
      post_key(hook_target, key);
      return SWALLOW;
    case VK_UP:
    case VK_DOWN:
      // In a multiline editbox, Up and Down reach the window only with Ctrl.
      if (!in_editbox(rec) || (editbox_hooks.is_multiline && editbox_hooks.is_multiline(hook_target) && !ctrl)) return 0;
      post_key(hook_target, key);
      return SWALLOW;
    case VK_INSERT:
      if (shift && !ctrl && in_editor_text(hook_focus)) {
        PostMessageA(hook_focus, WM_PASTE, 0, 0);
        return SWALLOW;
      }
      if (in_editbox(rec) && ctrl) {
        if (shift) {
          PostMessageA(rec->editbox, WM_PASTE, 0, 0);
          return SWALLOW;
        }
        // The editbox still copies with Ctrl+Insert; a block in it is sent afterwards.
        post_key(hook_target, VK_INSERT);
        return 0;
      }
      // Insert and Delete in a URL list's list post frame commands, once for each press.
      if (in_listbox(rec) && rec->type == WINDOW_URL_LIST) {
        if (fresh) post_frame(1300);
        return SWALLOW;
      }
      return 0;
    case VK_DELETE:
      if (in_listbox(rec) && rec->type == WINDOW_URL_LIST) {
        if (fresh) post_frame(1303);
        return SWALLOW;
      }
      return 0;
    default:
      break;
  }

  if (ctrl && key >= 'A' && key <= 'Z') {
    switch (key) {
      case 'V':
        if (in_editor_text(hook_focus)) {
          PostMessageA(hook_focus, WM_PASTE, 0, 0);
          return SWALLOW;
        }
        if (!in_editbox(rec)) return 0;
        if (shift) {
          PostMessageA(rec->editbox, WM_PASTE, 0, 0);
          return SWALLOW;
        }
        // The paste itself is the editbox's own: the key goes on, so that a plain paste is
        // never lost, and a block that the paste leaves behind is sent.
        post_key(hook_target, VK_INSERT);
        return 0;
      case 'D':
        if (!rec) return 0;
        // Ctrl+D calls msg_history_remove with the target window and a null second argument.
        msg_history_remove(hook_target, nullptr);
        return SWALLOW;
      case 'F':
        if (in_editor(hook_focus)) {
          post_editor(424);
          return SWALLOW;
        }
        if (!rec) return 0;
        if (rec->type == WINDOW_LINKS || rec->type == WINDOW_CHANNELS_LIST)
          post_frame(106);
        else if (rec->type == WINDOW_URL_LIST)
          post_frame(1304);
        else
          post_key(hook_target, 'F');
        return SWALLOW;
      case 'G':
        if (!in_editor(hook_focus)) return 0;
        post_editor(423);
        return SWALLOW;
      case 'H':
        if (!in_editor(hook_focus)) return 0;
        post_editor(306);
        return SWALLOW;
      case 'L':
        if (in_editor(hook_focus) || !rec) return 0;
        window_scroll_command(hook_target, SB_PAGEUP);
        return SWALLOW;
      case 'J':
      // Ctrl+J, N and W all step to the next channel; these steps also repeat while the key is
      // held.
      case 'N':
      case 'W':
        activate_next(is_channel_kind);
        return SWALLOW;
      case 'Q':
        activate_next(is_chat_kind);
        return SWALLOW;
      default:
        return 0;
    }
  }

  // Function keys come last, after Ctrl+F4 and Ctrl letters have had their turn.
  if (key >= VK_F1 && key <= VK_F12) return function_key(key, fresh, ctrl, shift);
  return 0;
}

bool flags_accepted(unsigned flags) {
  // The top byte of lParam holds the extended bit (0x01), 0x08, the Alt bit (0x20) and the
  // already-down bit (0x40). Only the listed mixes are handled, so Alt with extended or repeat
  // (0x21, 0x60) passes through untouched.
  switch (flags >> 24) {
    case 0x00: case 0x01: case 0x08: case 0x09: case 0x20:
    case 0x28: case 0x40: case 0x41: case 0x48: case 0x49:
      return true;
    default:
      return false;
  }
}

void find_target() {
  hook_focus = GetFocus();
  hook_target = keyboard_window_of(hook_focus);
}

}  // namespace

// Focus on the MDI client maps to the status window; a record's window maps to itself; a child
// maps to its record parent, or to the status window when it belongs to the MDI client.
HWND keyboard_window_of(HWND control) {
  if (!control) return nullptr;
  if (mdi_client && control == mdi_client) return status_window;
  if (window_find_by_hwnd(control)) return control;
  HWND parent = GetParent(control);
  if (parent && window_find_by_hwnd(parent)) return parent;
  if (mdi_client && parent == mdi_client) return status_window;
  return nullptr;
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM key, LPARAM lparam) {
  // Peeked messages (HC_NOREMOVE) and keys while the mouse is captured are never handled.
  if (code < 0 || code == HC_NOREMOVE || GetCapture())
    return CallNextHookEx(keyboard_hook, code, key, lparam);
  unsigned flags = static_cast<unsigned>(lparam);
  int vk = static_cast<int>(key);
  bool remote = remote_enabled() != 0;

  if (flags & UP_BIT) {
    if (vk == VK_MENU && (flags & EXTENDED_BIT)) hook_altgr_down = 0;
    if (vk == VK_RMENU) hook_altgr_down = 0;
    if (vk == VK_RETURN) keyboard_enter_noted = 0;
    // Only a pending Esc or remote mode needs the target at a release; remote mode forwards
    // key-ups to custom windows.
    if (hook_escape_pending || remote) {
      find_target();
      window_rec* rec = target_record();
      if (hook_escape_pending && rec) post_key(hook_target, vk);
      if (remote && rec && rec->type == WINDOW_CUSTOM)
        PostMessageA(hook_target, WM_CHILD_KEYUP, key, lparam);
    }
    hook_same_key = 0;
    hook_last_key = 0;
    hook_escape_pending = 0;
    // The release of Alt after a swallowed Alt chord is swallowed as well.
    if (vk == VK_MENU && alt_chord_taken) {
      alt_chord_taken = 0;
      return SWALLOW;
    }
    return CallNextHookEx(keyboard_hook, code, key, lparam);
  }

  // AltGr presses are noted but never handled or counted as repeats.
  if ((vk == VK_MENU && (flags & EXTENDED_BIT)) || vk == VK_RMENU) {
    hook_altgr_down = 1;
    return CallNextHookEx(keyboard_hook, code, key, lparam);
  }
  if (!flags_accepted(flags)) {
    hook_same_key = 0;
    hook_last_key = 0;
    return CallNextHookEx(keyboard_hook, code, key, lparam);
  }
  hook_same_key = vk == hook_last_key ? 1 : 0;
  hook_last_key = vk;

  // A key the colour popup does not keep closes it; an Esc that closes it is used up.
  if (colour_popup && !colour_popup_keeps_key(vk, down(VK_CONTROL))) {
    colour_popup_close();
    if (vk == VK_ESCAPE) return SWALLOW;
  }

  find_target();
  window_rec* rec = target_record();
  if (remote && rec && rec->type == WINDOW_CUSTOM)
    PostMessageA(hook_target, WM_CHILD_KEYDOWN, key, lparam);
  // Any key other than Shift, Ctrl or Alt typed into an editbox calls away_cancel.
  if (in_editbox(rec) && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && editbox_hooks.away_cancel)
    editbox_hooks.away_cancel();

  // Each fresh Alt press clears the chord mark; only a swallowed key with the Alt bit sets it
  // again.
  if (vk == VK_MENU) alt_chord_taken = 0;
  if (key_down(vk, flags)) {
    if (flags & ALT_BIT) alt_chord_taken = 1;
    return SWALLOW;
  }
  return CallNextHookEx(keyboard_hook, code, key, lparam);
}
