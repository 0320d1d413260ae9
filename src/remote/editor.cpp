#include "remote/editor.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/dialog.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/layout.h"
#include "ui/file_dialog.h"
#include "dcc/script_watcher.h"
#include "dcc/small_dialogs.h"
#include "remote/popup_files.h"
#include "remote/script_files.h"
#include "resource.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/variables.h"
#include "ui/nick_colours.h"
#include "ui/paged_dialog.h"
#include "ui/popup_menu.h"
#include "ui/toolbar.h"


namespace {

// The view shown, and the file each view shows (checked against its list before use).
int editor_view = EDITOR_VIEW_REMOTE;
script_file_rec* view_files[EDITOR_VIEW_COUNT];
// The file whose text the edit control holds, and its view.
script_file_rec* shown_file;
int shown_view = -1;

// The category list: one page per view, each with its own "Editing:" label.
options_page_rec editor_pages[EDITOR_VIEW_COUNT];
int editor_page_current = -1;
const int view_label_ids[EDITOR_VIEW_COUNT] = {201, 211, 221, 231, 241};
constexpr int FILE_LABEL_ID = 310;
constexpr int STATUS_ID = 320;
// The font given to the edit control, deleted with the dialog.
HFONT text_font;
// Set while the editor changes pages itself, so the list's change is not a user's switch.
int switching;
// The popup kind the Popups view shows (-1: the kind of the popups' current file).
int popup_kind_shown = -1;
// The menu of the bar that shows the popup menu being edited (Popups view), or 0.
HMENU popup_preview;
// Set while a big text goes into the edit control (editor_fill_text), and the number of
// the fill under way.
int filling;
unsigned fill_generation;

// The File menu: its fixed items, then the files of the view.
constexpr int FILE_MENU_FIXED = 13;
constexpr int FILE_LIST_MAX = 100;
// The View menu of the Aliases view: a jump to the alias defined on line N of the text.
constexpr int ALIAS_JUMP_FIRST = 10000;
constexpr int ALIAS_JUMP_MAX = 50000;
constexpr int POPUP_KINDS_SHOWN = 5;

void menus_update();
int fill_text(script_file_rec* file);
int menu_command(int id);
void menu_init(HMENU menu);
void text_context_menu(LPARAM position);
void text_font_apply();
script_file_rec* view_next_file(int view, script_file_rec* file);

int remote_kind_of_view(int view) {
  if (view == EDITOR_VIEW_USERS) return SCRIPT_FILE_USERS;
  if (view == EDITOR_VIEW_VARIABLES) return SCRIPT_FILE_VARIABLES;
  return SCRIPT_FILE_SCRIPT;
}

int file_in_view(const script_file_rec* file, int view) {
  if (!file) return 0;
  if (view == EDITOR_VIEW_ALIASES) return alias_file_is_loaded(file);
  if (view == EDITOR_VIEW_POPUPS) {
    for (const script_file_rec* f = popup_files; f; f = f->next)
      if (f == file) return 1;
    return 0;
  }
  return script_file_is_remote(file) && file->kind == remote_kind_of_view(view);
}

// 1 when the shown file is still loaded in its view (a script may unload it meanwhile).
int shown_valid() { return shown_file && file_in_view(shown_file, shown_view); }

HWND text_control() { return editor_dialog ? GetDlgItem(editor_dialog, EDITOR_TEXT_ID) : nullptr; }

const char* file_name_of(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

void labels_update() {
  if (!editor_dialog) return;
  script_file_rec* file = shown_file;
  char text[TEXT_MAX];
  int id = view_label_ids[editor_view];
  if (!file && editor_view == EDITOR_VIEW_POPUPS && popup_kind_shown >= 0 &&
      popup_kind_shown < POPUP_KINDS_SHOWN) {
    SetDlgItemTextA(editor_dialog, id, string_table_get(IDS_EDITOR_EDITING_POPUP + popup_kind_shown));
  } else if (!file) {
    SetDlgItemTextA(editor_dialog, id, string_table_get(IDS_EDITOR_EDITING_NONE));
  } else if (editor_view == EDITOR_VIEW_USERS) {
    SetDlgItemTextA(editor_dialog, id, string_table_get(IDS_EDITOR_EDITING_USERS));
  } else if (editor_view == EDITOR_VIEW_VARIABLES) {
    SetDlgItemTextA(editor_dialog, id, string_table_get(IDS_EDITOR_EDITING_VARIABLES));
  } else if (editor_view == EDITOR_VIEW_POPUPS) {
    int kind = file->kind >= 0 && file->kind <= 4 ? file->kind : 5;
    SetDlgItemTextA(editor_dialog, id, string_table_get(IDS_EDITOR_EDITING_POPUP + kind));
  } else {
    char format[TEXT_MAX];
    string_table_get(IDS_EDITOR_EDITING, format);
    snprintf(text, sizeof text, format, string_table_get(IDS_EDITOR_VIEW_FIRST + editor_view),
             "");
    SetDlgItemTextA(editor_dialog, id, text);
  }
  if (file) {
    char format[TEXT_MAX];
    string_table_get(IDS_EDITOR_FILE, format);
    snprintf(text, sizeof text, format, file_name_of(file->path));
    SetDlgItemTextA(editor_dialog, FILE_LABEL_ID, text);
  } else {
    SetDlgItemTextA(editor_dialog, FILE_LABEL_ID, string_table_get(IDS_EDITOR_FILE_NONE));
  }
}

// Shows a view's file in the edit control (its text and its kept position).
void view_show(int view) {
  editor_view = view;
  shown_view = view;
  shown_file = editor_view_file(view);
  if (shown_file) {
    // A big text lets messages through as it goes in: the editor may have closed, or
    // another view_show have taken over.
    if (!fill_text(shown_file)) return;
    int top = shown_file->editor_top_line, selection = shown_file->editor_selection;
    editor_set_position(top, 0);
    if (HWND edit = text_control())
      SendMessageA(edit, EM_SETSEL, selection, selection);
  } else if (HWND edit = text_control()) {
    SetWindowTextA(edit, "");
  }
  EnableWindow(text_control(), shown_file != nullptr);
  if (view == EDITOR_VIEW_POPUPS && shown_file) popup_kind_shown = shown_file->kind;
  labels_update();
  editor_update_status();
  menus_update();
}

// Reads the shown text back and checks its braces: 0 (after the message) when they do not
// balance.
int view_leave() {
  script_file_rec* file = shown_file;
  if (!file || !file_in_view(file, shown_view)) return 1;
  editor_save_position(file);
  editor_read_text(file);
  int line = editor_brace_check(file->lines);
  if (!line) return 1;
  editor_set_position(line > 3 ? line - 3 : 0, 0);
  if (HWND edit = text_control()) {
    LRESULT start = SendMessageA(edit, EM_LINEINDEX, line - 1, 0);
    if (start >= 0) SendMessageA(edit, EM_SETSEL, start, start);
    SetFocus(edit);
  }
  MessageBeep(0);
  char format[TEXT_MAX], text[TEXT_MAX];
  string_table_get(IDS_EDITOR_BRACKETS, format);
  snprintf(text, sizeof text, format, line);
  MessageBoxA(editor_dialog, text, string_table_get(IDS_EDITOR_BRACKETS_TITLE),
              MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

void editor_close() {
  HWND dialog = editor_dialog;
  editor_dialog = nullptr;
  shown_file = nullptr;
  shown_view = -1;
  if (dialog) DestroyWindow(dialog);
}

// Save All: the shown text read back, then every changed file of the view written.
void editor_save_view() {
  if (shown_valid()) {
    editor_save_position(shown_file);
    editor_read_text(shown_file);
  }
  int failed = 0;
  if (shown_view == EDITOR_VIEW_ALIASES) {
    for (script_file_rec* f = alias_files; f; f = f->next)
      if (f->unsaved) {
        if (alias_file_save(f)) f->edited = 0;
        else failed = 1;
      }
  } else if (shown_view == EDITOR_VIEW_POPUPS) {
    popup_files_save_list(1);
    for (script_file_rec* f = popup_files; f; f = f->next) {
      if (f->unsaved) failed = 1;
      else f->edited = 0;
    }
  } else if (shown_view >= EDITOR_VIEW_REMOTE) {
    for (script_file_rec* f = remote_files; f; f = f->next)
      if (file_in_view(f, shown_view) && f->unsaved && !script_file_save(nullptr, f)) failed = 1;
  }
  if (failed) MessageBeep(0);
  if (editor_dialog) SetFocus(text_control());
}

// The editor's rectangle under [windows] "scripts" ("%d,%d,%d,%d,0,0,0": left, width, top,
// height).
constexpr const char* PLACEMENT_KEY = "scripts";

void placement_save() {
  RECT r;
  if (!editor_dialog || IsIconic(editor_dialog) || !GetWindowRect(editor_dialog, &r)) return;
  char text[64];
  snprintf(text, sizeof text, "%ld,%ld,%ld,%ld,0,0,0", r.left, r.right - r.left, r.top,
           r.bottom - r.top);
  ini_write("windows", PLACEMENT_KEY, text, ini_path);
}

void placement_restore(HWND dialog) {
  window_placement p;
  if (!window_placement_read(PLACEMENT_KEY, &p) || p.width <= 0 || p.height <= 0) return;
  RECT area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  window_placement_clamp(&p, &area);
  SetWindowPos(dialog, nullptr, p.left < 0 ? 0 : p.left, p.top < 0 ? 0 : p.top, p.width,
               p.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void editor_ok() {
  if (!view_leave()) return;
  if (!editor_save_changed()) MessageBeep(0);
  if (!editor_dialog) return;
  // The edited popups and scripts show at once in the toolbar and the menu bar.
  toolbar_update_remote_button();
  popup_menu_show(POPUP_MENUBAR, 0);
  placement_save();
  if (status_window)
    command_run_line(status_window, "/!.saveini", "", COMMAND_MODE_COMMAND, nullptr, nullptr);
  editor_close();
}

// The script-file watcher reloads files the editor may show: the shown text goes back into
// its file first, and afterwards the view shows the records the reload made.
void editor_reload_observer(int phase) {
  if (!editor_dialog) return;
  if (phase == SCRIPT_RELOAD_BEFORE) {
    if (shown_valid()) {
      editor_save_position(shown_file);
      editor_read_text(shown_file);
    }
    return;
  }
  for (script_file_rec*& file : view_files) file = nullptr;
  shown_file = nullptr;
  view_show(editor_view);
}

void editor_cancel() {
  editor_reload_edited();
  editor_close();
}

void editor_goto() {
  HWND edit = text_control();
  if (!edit || !shown_valid()) return;
  // The program's Goto Line prompt: the number, or 0 when cancelled.
  int line = goto_line_dialog_run(editor_dialog);
  if (line > 0 && editor_dialog) {
    int count = (int)SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    if (line > count) line = count;
    editor_set_position((int)line - 1, 0);
  }
  if (editor_dialog) SetFocus(text_control());
}

INT_PTR CALLBACK editor_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      editor_dialog = dialog;
      for (int v = 0; v < EDITOR_VIEW_COUNT; v++) {
        options_page_rec& page = editor_pages[v];
        page = {};
        str_copy(page.label, string_table_get(IDS_EDITOR_VIEW_FIRST + v), sizeof page.label);
        page.first_id = view_label_ids[v];
      }
      editor_page_current = -1;
      paged_dialog_init(dialog, editor_pages, EDITOR_VIEW_COUNT, &editor_page_current);
      paged_dialog_list_fill(dialog);
      {
        HMENU bar = language_module ? LoadMenuA(language_module, MAKEINTRESOURCEA(IDR_EDITOR_MENU))
                                    : nullptr;
        if (!bar) bar = LoadMenuA(app_instance, MAKEINTRESOURCEA(IDR_EDITOR_MENU));
        if (bar) SetMenu(dialog, bar);
        popup_preview = nullptr;
      }
      SendDlgItemMessageA(dialog, EDITOR_TEXT_ID, EM_SETLIMITTEXT, 0, 0);
      text_font_apply();
      return FALSE;
    }
    case WM_SIZE:
      editor_layout();
      return TRUE;
    case WM_DRAWITEM:
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                        paged_dialog_draw_item(dialog, reinterpret_cast<DRAWITEMSTRUCT*>(lParam)));
      return TRUE;
    case WM_MEASUREITEM:
      SetWindowLongPtrA(
          dialog, DWLP_MSGRESULT,
          paged_dialog_measure_item(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)));
      return TRUE;
    case WM_VKEYTOITEM:
      return paged_dialog_key(dialog, LOWORD(wParam));
    case WM_CHARTOITEM:
      return paged_dialog_char(dialog, LOWORD(wParam));
    case WM_VSCROLL:
      paged_dialog_scroll(dialog, wParam);
      return TRUE;
    case WM_ACTIVATE:
      paged_dialog_focus_check(dialog);
      return FALSE;
    case WM_CLOSE:
      editor_cancel();
      return TRUE;
    case WM_INITMENU:
      if ((HMENU)wParam == GetMenu(dialog)) menu_init((HMENU)wParam);
      return FALSE;
    case WM_CONTEXTMENU:
      if ((HWND)wParam == text_control()) {
        text_context_menu(lParam);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      paged_dialog_free(dialog);
      if (editor_dialog == dialog) editor_dialog = nullptr;
      if (script_reload_observer == editor_reload_observer) script_reload_observer = nullptr;
      SendDlgItemMessageA(dialog, EDITOR_TEXT_ID, WM_SETFONT, 0, FALSE);
      if (text_font) DeleteObject(text_font);
      text_font = nullptr;
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      // While a big text goes in, the editor takes no commands but Cancel (the program's
      // closing asks for it).
      if (filling && id != IDCANCEL && !(id == EDITOR_TEXT_ID && code == EN_CHANGE)) return TRUE;
      if (id == PAGED_LIST_ID && code == LBN_SELCHANGE) {
        HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
        LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
        int view = row == LB_ERR ? -1 : paged_dialog_row_index(dialog, (int)row);
        if (view < 0 || view >= EDITOR_VIEW_COUNT) return TRUE;
        if (!switching && view != shown_view && !editor_tab_switch(view)) {
          // The braces of the view left do not balance: stay on it.
          switching = 1;
          paged_dialog_set_page(list, shown_view);
          switching = 0;
          return TRUE;
        }
        paged_dialog_show_page(dialog, 1, editor_pages, &editor_page_current);
        return TRUE;
      }
      if (id == EDITOR_TEXT_ID && code == EN_CHANGE) {
        editor_update_status();
        return TRUE;
      }
      // Menus send code 0, the accelerators 1.
      if ((code == 0 || code == 1) && !lParam && menu_command(id)) return TRUE;
      switch (id) {
        case IDOK: editor_ok(); return TRUE;
        case IDCANCEL: editor_cancel(); return TRUE;
        case IDC_EDITOR_GOTO: editor_goto(); return TRUE;
        case IDC_EDITOR_FIND: editor_find_open(); return TRUE;
        case IDC_EDITOR_FIND_NEXT: editor_find_next(); return TRUE;
        case IDC_EDITOR_SAVE_ALL: editor_save_view(); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// The file after `file` in the list of a view, wrapping round to the first; NULL when the
// view has no other file.
script_file_rec* view_next_file(int view, script_file_rec* file) {
  script_file_rec* head = view == EDITOR_VIEW_ALIASES  ? alias_files
                          : view == EDITOR_VIEW_POPUPS ? popup_files
                                                       : remote_files;
  script_file_rec* first = nullptr;
  script_file_rec* after = nullptr;
  int passed = 0;
  for (script_file_rec* f = head; f; f = f->next) {
    if (!file_in_view(f, view)) continue;
    if (!first) first = f;
    if (passed && !after) after = f;
    if (f == file) passed = 1;
  }
  script_file_rec* next = after ? after : first;
  return next == file ? nullptr : next;
}

void combo_fill(HWND dialog, int id, int first_key) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageA(combo, CB_LIMITTEXT, 100, 0);
  for (int n = first_key; n < first_key + 10; n++) {
    char key[8], value[101];
    snprintf(key, sizeof key, "n%d", n);
    GetPrivateProfileStringA("findtext", key, "", value, sizeof value, ini_path);
    if (value[0] && SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)value) == CB_ERR)
      SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)value);
  }
}

INT_PTR CALLBACK find_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    combo_fill(dialog, 130, 0);
    combo_fill(dialog, 131, 10);
    SetDlgItemTextA(dialog, 130, editor_find_what);
    SetDlgItemTextA(dialog, 131, editor_replace_with);
    CheckDlgButton(dialog, 132, editor_find_ask ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 136, editor_find_files ? BST_CHECKED : BST_UNCHECKED);
    dialog_place(dialog, 30);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (id != IDOK && id != 133 && id != 134) return FALSE;
  char what[101] = "";
  GetDlgItemTextA(dialog, 130, what, sizeof what);
  if (!what[0]) {
    MessageBeep(0);
    return TRUE;
  }
  str_copy(editor_find_what, what, sizeof editor_find_what);
  GetDlgItemTextA(dialog, 131, editor_replace_with, sizeof editor_replace_with);
  editor_find_ask = IsDlgButtonChecked(dialog, 132) == BST_CHECKED;
  editor_find_files = IsDlgButtonChecked(dialog, 136) == BST_CHECKED;
  editor_find_history_save(dialog);
  EndDialog(dialog, id);
  return TRUE;
}

INT_PTR CALLBACK replace_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    char format[TEXT_MAX], text[TEXT_MAX];
    string_table_get(IDS_EDITOR_REPLACE_ASK, format);
    snprintf(text, sizeof text, format, reinterpret_cast<const char*>(lParam));
    SetDlgItemTextA(dialog, 100, text);
    dialog_place(dialog, 30);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    int id = LOWORD(wParam);
    if (id == IDYES || id == IDNO || id == 101 || id == IDCANCEL) {
      EndDialog(dialog, id);
      return TRUE;
    }
  }
  return FALSE;
}

void history_write(HWND dialog, int id, int first_key, const char* current) {
  HWND combo = GetDlgItem(dialog, id);
  int n = first_key;
  auto put = [&](const char* value) {
    char key[8];
    snprintf(key, sizeof key, "n%d", n++);
    ini_write("findtext", key, value, ini_path);
  };
  if (current[0]) put(current);
  int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count && n < first_key + 10; i++) {
    char value[TEXT_MAX] = "";
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) >= 101) continue;
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)value);
    if (!value[0] || !_stricmp(value, current)) continue;
    put(value);
  }
  for (; n < first_key + 10; n++) {
    char key[8];
    snprintf(key, sizeof key, "n%d", n);
    WritePrivateProfileStringA("findtext", key, nullptr, ini_path);
  }
}

void alias_files_reload_edited() {
  // alias_file_load replaces the record: collect the paths first.
  char paths[64][MAX_PATH];
  int count = 0;
  for (script_file_rec* f = alias_files; f && count < 64; f = f->next)
    if (f->edited) str_copy(paths[count++], f->path, MAX_PATH);
  for (int i = 0; i < count; i++) alias_file_load(paths[i]);
}


// ---- the menus

// Paths are kept lower-cased in ASCII, as the file lists keep them.
void ascii_lower(char* text) {
  for (; *text; text++)
    if (*text >= 'A' && *text <= 'Z') *text = (char)(*text + 32);
}

script_file_rec* view_list_head(int view) {
  return view == EDITOR_VIEW_ALIASES  ? alias_files
         : view == EDITOR_VIEW_POPUPS ? popup_files
                                      : remote_files;
}

// The files of a view in list order (at most `max`).
int view_files_list(int view, script_file_rec** out, int max) {
  int n = 0;
  for (script_file_rec* f = view_list_head(view); f && n < max; f = f->next)
    if (file_in_view(f, view)) out[n++] = f;
  return n;
}

// Makes a file the one its view shows and marks it editor current in its list.
void view_file_set(int view, script_file_rec* file) {
  view_files[view] = file;
  if (!file) return;
  for (script_file_rec* f = view_list_head(view); f; f = f->next)
    if (file_in_view(f, view)) f->editor_current = f == file;
  if (view == EDITOR_VIEW_POPUPS) popup_kind_shown = file->kind;
}

// Reads the shown text back into its file and keeps its position (no brace check: the
// text stays in the view).
void shown_read_back() {
  if (!shown_valid()) return;
  editor_save_position(shown_file);
  editor_read_text(shown_file);
}

// The text of a popup kind's label without its "Editing: " lead.
const char* popup_kind_name(int kind, char* out, size_t size) {
  char lead[TEXT_MAX];
  string_table_get(IDS_EDITOR_EDITING_POPUP + 5, lead);
  const char* label = string_table_get(IDS_EDITOR_EDITING_POPUP + kind);
  size_t n = strlen(lead);
  str_copy(out, strncmp(label, lead, n) ? label : label + n, size);
  return out;
}

// The popup kind the Popups view works on.
int popup_kind_current() {
  if (popup_kind_shown >= 0 && popup_kind_shown < POPUP_KINDS_SHOWN) return popup_kind_shown;
  return 0;
}

// The alias a line of an alias file defines (the first word, without a leading "/"), when
// the line starts a definition: not inside a block, not empty and not a comment.
int alias_line_name(const char* text, int depth, char* out, size_t size) {
  if (depth > 0) return 0;
  while (*text == ' ' || *text == '\t') text++;
  if (*text == '/') text++;
  if (!*text || *text == ';') return 0;
  size_t n = 0;
  while (text[n] && text[n] != ' ' && n + 1 < size) n++;
  memcpy(out, text, n);
  out[n] = 0;
  return n > 0;
}

// The Aliases view's View menu: one submenu per first letter of the aliases of the shown
// file, each item jumping to the alias's line.
void alias_menu_fill(HMENU view_menu) {
  if (!shown_valid()) return;
  HMENU letters[27] = {};
  int index = 0, depth = 0;
  for (const line_list* l = shown_file->lines; l && index < ALIAS_JUMP_MAX; l = l->next, index++) {
    const char* text = l->text ? l->text : "";
    char name[64];
    if (alias_line_name(text, depth, name, sizeof name)) {
      int c = tolower((unsigned char)name[0]);
      int slot = c >= 'a' && c <= 'z' ? c - 'a' + 1 : 0;
      if (!letters[slot]) letters[slot] = CreatePopupMenu();
      if (letters[slot]) AppendMenuA(letters[slot], MF_STRING, ALIAS_JUMP_FIRST + index, name);
    }
    for (const char* p = text; *p; p++) {
      if (*p == '{') depth++;
      else if (*p == '}' && depth > 0) depth--;
    }
  }
  for (int slot = 0; slot < 27; slot++) {
    if (!letters[slot]) continue;
    char title[4] = {slot ? (char)('A' + slot - 1) : '#', 0};
    AppendMenuA(view_menu, MF_POPUP | MF_STRING, (UINT_PTR)letters[slot], title);
  }
}

// The menu after View in the Popups view: the popup menu being edited, built from its
// current lines as it will appear.
void popup_preview_update(HMENU bar) {
  if (popup_preview) {
    for (int i = GetMenuItemCount(bar) - 1; i >= 0; i--)
      if (GetSubMenu(bar, i) == popup_preview) DeleteMenu(bar, (UINT)i, MF_BYPOSITION);
    popup_preview = nullptr;
  }
  if (editor_view != EDITOR_VIEW_POPUPS) return;
  HMENU built = nullptr;
  if (shown_valid() && shown_file->lines)
    built = popup_menu_from_lines(shown_file->lines, status_window, "", 0);
  if (!built) built = CreatePopupMenu();
  if (!built) return;
  char title[TEXT_MAX];
  popup_kind_name(popup_kind_current(), title, sizeof title);
  if (InsertMenuA(bar, 3, MF_BYPOSITION | MF_POPUP | MF_STRING, (UINT_PTR)built, title))
    popup_preview = built;
  else
    DestroyMenu(built);
}

void menus_update() {
  if (!editor_dialog) return;
  HMENU bar = GetMenu(editor_dialog);
  if (!bar) return;
  int view = editor_view;
  int has_file = shown_valid();
  HMENU file_menu = GetSubMenu(bar, 0);
  if (file_menu) {
    while (GetMenuItemCount(file_menu) > FILE_MENU_FIXED)
      DeleteMenu(file_menu, FILE_MENU_FIXED, MF_BYPOSITION);
    script_file_rec* files[FILE_LIST_MAX];
    int count = view_files_list(view, files, FILE_LIST_MAX);
    for (int i = 0; i < count; i++) {
      char text[MAX_PATH + 16];
      snprintf(text, sizeof text, "&%d %s", i + 1, file_name_of(files[i]->path));
      AppendMenuA(file_menu, MF_STRING | (files[i] == shown_file ? MF_CHECKED : 0),
                  IDM_EDITOR_FILE_FIRST + i, text);
    }
    if (!count)
      AppendMenuA(file_menu, MF_STRING | MF_GRAYED, IDM_EDITOR_FILE_FIRST,
                  string_table_get(IDS_EDITOR_FILE_EMPTY));
    auto enable = [&](int id, int on) {
      EnableMenuItem(file_menu, (UINT)id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    int unloadable = view == EDITOR_VIEW_ALIASES || view == EDITOR_VIEW_REMOTE ||
                     view == EDITOR_VIEW_POPUPS;
    enable(IDM_EDITOR_UNLOAD, has_file && unloadable);
    enable(IDM_EDITOR_SAVE, has_file);
    enable(IDM_EDITOR_SAVE_AS, has_file);
    enable(IDM_EDITOR_ORDER, view == EDITOR_VIEW_ALIASES || view == EDITOR_VIEW_REMOTE);
  }
  HMENU view_menu = GetSubMenu(bar, 2);
  if (view_menu) {
    while (GetMenuItemCount(view_menu) > 0) DeleteMenu(view_menu, 0, MF_BYPOSITION);
    if (view == EDITOR_VIEW_POPUPS) {
      int current = popup_kind_current();
      for (int kind = 0; kind < POPUP_KINDS_SHOWN; kind++) {
        char name[TEXT_MAX];
        AppendMenuA(view_menu, MF_STRING | (kind == current ? MF_CHECKED : 0),
                    IDM_EDITOR_POPUP_KIND + kind, popup_kind_name(kind, name, sizeof name));
      }
    } else if (view == EDITOR_VIEW_ALIASES) {
      alias_menu_fill(view_menu);
    }
    EnableMenuItem(bar, 2, MF_BYPOSITION | (GetMenuItemCount(view_menu) > 0 ? MF_ENABLED : MF_GRAYED));
  }
  popup_preview_update(bar);
  DrawMenuBar(editor_dialog);
}

// The menu bar is opening: the menus follow the text as it now stands.
void menu_init(HMENU) {
  shown_read_back();
  menus_update();
}

// The edit menu's commands on the text.
int edit_command(int id) {
  HWND edit = text_control();
  if (!edit) return 0;
  switch (id) {
    case IDM_EDITOR_UNDO: SendMessageA(edit, EM_UNDO, 0, 0); break;
    case IDM_EDITOR_CUT: SendMessageA(edit, WM_CUT, 0, 0); break;
    case IDM_EDITOR_COPY: SendMessageA(edit, WM_COPY, 0, 0); break;
    case IDM_EDITOR_PASTE: SendMessageA(edit, WM_PASTE, 0, 0); break;
    case IDM_EDITOR_DELETE: SendMessageA(edit, WM_CLEAR, 0, 0); break;
    case IDM_EDITOR_SELECT_ALL: SendMessageA(edit, EM_SETSEL, 0, -1); break;
    default: return 0;
  }
  SetFocus(edit);
  return 1;
}

void text_context_menu(LPARAM position) {
  HWND edit = text_control();
  HMENU menu = CreatePopupMenu();
  if (!menu || !edit) return;
  for (int i = 0; i < 6; i++) {
    if (i == 1 || i == 5) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_EDITOR_UNDO + i, string_table_get(IDS_EDITOR_MENU_UNDO + i));
  }
  POINT point = {(short)LOWORD(position), (short)HIWORD(position)};
  if (position == (LPARAM)-1) {
    point = {0, 0};
    ClientToScreen(edit, &point);
  }
  int id = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                          point.x, point.y, 0, editor_dialog, nullptr);
  DestroyMenu(menu);
  if (id) edit_command(id);
}

// The title of a file dialog of the view: base is the Load or Save string of scripts.
const char* file_title(int base, int view, char* out) {
  int offset = view == EDITOR_VIEW_ALIASES     ? 1
               : view == EDITOR_VIEW_USERS     ? 2
               : view == EDITOR_VIEW_VARIABLES ? 3
               : view == EDITOR_VIEW_POPUPS    ? 5 + popup_kind_current()
                                               : 0;
  return string_table_get(base + offset, out);
}

// 1 when a path is loaded as a file other than `except`. The popup kinds keep their own
// sections of one file, so for a popup file the other popup files do not count.
int path_loaded_elsewhere(const char* path, const script_file_rec* except) {
  int popup = except && file_in_view(except, EDITOR_VIEW_POPUPS);
  script_file_rec* heads[3] = {alias_files, popup ? nullptr : popup_files, remote_files};
  for (script_file_rec* head : heads)
    for (script_file_rec* f = head; f; f = f->next)
      if (f != except && !_stricmp(f->path, path)) return 1;
  return 0;
}

// Loads a file into the shown view (Load and New) and shows it.
void view_load(const char* path) {
  int view = editor_view;
  shown_read_back();
  script_file_rec* file = nullptr;
  if (view == EDITOR_VIEW_ALIASES) {
    file = alias_file_load(path);
    if (file) alias_files_save_list(0);
  } else if (view == EDITOR_VIEW_POPUPS) {
    file = popup_file_load(path, popup_kind_current());
    if (file) popup_files_save_list(0);
  } else {
    int kind = remote_kind_of_view(view);
    int again = kind == SCRIPT_FILE_SCRIPT && script_file_find(path, SCRIPT_FILE_SCRIPT) != nullptr;
    file = script_file_load(path, kind, 0);
    if (file) {
      script_files_save_list(0);
      if (kind != SCRIPT_FILE_SCRIPT || again)
        file->init_state = 0;
      else if (main_window)
        PostMessageA(main_window, WM_FRAME_SCRIPTS_LOADED, 0, 0);
      if (kind == SCRIPT_FILE_USERS) cnick_recolour_all();
    }
  }
  if (!file) {
    MessageBeep(0);
    menus_update();
    return;
  }
  // The load may have replaced the record the view showed.
  shown_file = nullptr;
  view_file_set(view, file);
  view_show(view);
  if (editor_dialog) SetFocus(text_control());
}

void command_load() {
  char title[TEXT_MAX], initial[MAX_PATH];
  file_title(IDS_EDITOR_LOAD_SCRIPT, editor_view, title);
  snprintf(initial, sizeof initial, "%s*.ini", program_folder);
  if (!file_dialog_open(editor_dialog, FILE_DIALOG_OPEN, title, 0, initial) || !editor_dialog)
    return;
  char path[MAX_PATH];
  if (strlen(file_dialog_path) >= sizeof path || strchr(file_dialog_path, '\t')) {
    MessageBeep(0);
    return;
  }
  str_copy(path, file_dialog_path, sizeof path);
  if (!file_exists(path, FILE_PLAIN)) {
    MessageBeep(0);
    return;
  }
  view_load(path);
}

// A new empty file of the view, named in the program folder by the first free number.
void command_new() {
  const char* base = editor_view == EDITOR_VIEW_ALIASES  ? "alias"
                     : editor_view == EDITOR_VIEW_POPUPS ? "popup"
                                                         : "script";
  int numbered = editor_view == EDITOR_VIEW_ALIASES || editor_view == EDITOR_VIEW_POPUPS;
  char path[MAX_PATH] = "";
  for (int n = numbered ? 1 : 0; n < 10000; n++) {
    int length = n ? snprintf(path, sizeof path, "%s%s%s%d%s", program_folder, "", base, n, ".ini")
                   : snprintf(path, sizeof path, "%s%s%s%s", program_folder, "", base, ".ini");
    if (length <= 0 || (size_t)length >= sizeof path) break;
    char lower[MAX_PATH];
    str_copy(lower, path, sizeof lower);
    ascii_lower(lower);
    if (file_exists(path, FILE_PLAIN) || path_loaded_elsewhere(lower, nullptr)) {
      path[0] = 0;
      continue;
    }
    break;
  }
  if (!path[0]) {
    MessageBeep(0);
    return;
  }
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    MessageBeep(0);
    return;
  }
  CloseHandle(h);
  view_load(path);
}

void command_unload() {
  int view = editor_view;
  if (!shown_valid()) {
    MessageBeep(0);
    return;
  }
  script_file_rec* file = shown_file;
  script_file_rec* next = view_next_file(view, file);
  // The text goes with the file.
  shown_file = nullptr;
  if (view == EDITOR_VIEW_ALIASES) {
    alias_file_unload(file);
    alias_files_save_list(0);
  } else if (view == EDITOR_VIEW_POPUPS) {
    popup_file_unload(file->kind);
    popup_files_save_list(0);
  } else if (view == EDITOR_VIEW_REMOTE) {
    if (remote_enabled() && file->unload_state == 0) {
      file->unload_state = 1;
      HWND saved = event_window;
      event_window = status_window;
      event_trigger(nullptr, "UNLOAD", EVENT_CODE_UNLOAD, 0);
      event_window = saved;
    }
    // The UNLOAD lines may have unloaded the file, or closed the editor.
    if (script_file_is_remote(file)) script_file_unload(file);
    script_files_save_list(0);
  } else {
    shown_file = file;
    MessageBeep(0);
    return;
  }
  if (!editor_dialog) return;
  if (!file_in_view(next, view)) next = nullptr;
  view_files[view] = nullptr;
  if (next) view_file_set(view, next);
  view_show(view);
}

// Writes the shown file, under `path` when given. 1 written.
int shown_write(const char* path) {
  script_file_rec* file = shown_file;
  int view = shown_view;
  int written;
  if (view == EDITOR_VIEW_ALIASES) {
    if (path) {
      str_copy(file->path, path, sizeof file->path);
      ascii_lower(file->path);
    }
    written = alias_file_save(file);
  } else if (view == EDITOR_VIEW_POPUPS) {
    written = popup_file_save(path, file->kind);
  } else {
    written = script_file_save(path, file);
  }
  if (written) file->edited = 0;
  return written;
}

void command_save() {
  if (!shown_valid()) {
    MessageBeep(0);
    return;
  }
  shown_read_back();
  if (!shown_valid() || !shown_write(nullptr)) MessageBeep(0);
  if (editor_dialog) SetFocus(text_control());
}

void command_save_as() {
  if (!shown_valid()) {
    MessageBeep(0);
    return;
  }
  shown_read_back();
  char title[TEXT_MAX], initial[MAX_PATH];
  file_title(IDS_EDITOR_SAVE_SCRIPT, editor_view, title);
  snprintf(initial, sizeof initial, "%s*.ini", program_folder);
  if (!file_dialog_open(editor_dialog, FILE_DIALOG_SAVE, title, 0, initial) || !editor_dialog ||
      !shown_valid())
    return;
  char path[MAX_PATH], lower[MAX_PATH];
  if (strlen(file_dialog_path) >= sizeof path || !file_dialog_path[0]) {
    MessageBeep(0);
    return;
  }
  str_copy(path, file_dialog_path, sizeof path);
  str_copy(lower, path, sizeof lower);
  ascii_lower(lower);
  char format[TEXT_MAX], text[TEXT_MAX + MAX_PATH];
  if (path_loaded_elsewhere(lower, shown_file)) {
    string_table_get(IDS_EDITOR_IN_USE, format);
    snprintf(text, sizeof text, format, path);
    MessageBoxA(editor_dialog, text, string_table_get(IDS_EDITOR_SAVE_FILE), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (_stricmp(lower, shown_file->path) && file_exists(path, FILE_PLAIN)) {
    string_table_get(IDS_EDITOR_OVERWRITE, format);
    snprintf(text, sizeof text, format, path);
    if (MessageBoxA(editor_dialog, text, string_table_get(IDS_EDITOR_SAVE_FILE),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    if (!editor_dialog || !shown_valid()) return;
  }
  if (!shown_write(path)) MessageBeep(0);
  if (!editor_dialog) return;
  labels_update();
  menus_update();
  SetFocus(text_control());
}

// ---- the order of the alias files or of the script files

struct order_state {
  int remote;                 // 1: the script files of the remote list; 0: the alias files
  script_file_rec* shown[FILE_LIST_MAX];
  int count;
};

int order_collect(order_state* s) {
  s->count = 0;
  script_file_rec* head = s->remote ? remote_files : alias_files;
  for (script_file_rec* f = head; f && s->count < FILE_LIST_MAX; f = f->next)
    if (!s->remote || f->kind == SCRIPT_FILE_SCRIPT) s->shown[s->count++] = f;
  return s->count;
}

void order_fill(HWND dialog, order_state* s, int select) {
  HWND list = GetDlgItem(dialog, 100);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  order_collect(s);
  for (int i = 0; i < s->count; i++)
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)file_name_of(s->shown[i]->path));
  if (select >= 0) SendMessageA(list, LB_SETCURSEL, select, 0);
}

// Swaps two files of a list in place and relinks the list; the indexes follow.
void order_swap(order_state* s, script_file_rec* a, script_file_rec* b) {
  script_file_rec** head = s->remote ? &remote_files : &alias_files;
  int count = 0;
  for (script_file_rec* f = *head; f; f = f->next) count++;
  script_file_rec** all = (script_file_rec**)malloc(sizeof(script_file_rec*) * (size_t)(count ? count : 1));
  if (!all) {
    MessageBeep(0);
    return;
  }
  int i = 0;
  for (script_file_rec* f = *head; f; f = f->next) all[i++] = f;
  for (i = 0; i < count; i++) {
    if (all[i] == a) all[i] = b;
    else if (all[i] == b) all[i] = a;
  }
  for (i = 0; i < count; i++) all[i]->next = i + 1 < count ? all[i + 1] : nullptr;
  *head = count ? all[0] : nullptr;
  free(all);
  if (s->remote) {
    script_lists_generation++;
    event_index_build();
    alias_index_build();
    script_files_save_list(0);
  } else {
    alias_index_build();
    alias_files_save_list(0);
  }
}

INT_PTR CALLBACK order_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  order_state* s = (order_state*)GetWindowLongPtrA(dialog, DWLP_USER);
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    order_fill(dialog, (order_state*)lParam, -1);
    return TRUE;
  }
  if (message != WM_COMMAND || !s) return FALSE;
  int id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, id);
    return TRUE;
  }
  if (id != 101 && id != 102) return FALSE;
  LRESULT row = SendDlgItemMessageA(dialog, 100, LB_GETCURSEL, 0, 0);
  order_collect(s);
  int to = (int)row + (id == 101 ? -1 : 1);
  if (row == LB_ERR || row >= s->count || to < 0 || to >= s->count) {
    MessageBeep(0);
    return TRUE;
  }
  order_swap(s, s->shown[row], s->shown[to]);
  order_fill(dialog, s, to);
  return TRUE;
}

void command_order() {
  if (editor_view != EDITOR_VIEW_ALIASES && editor_view != EDITOR_VIEW_REMOTE) {
    MessageBeep(0);
    return;
  }
  order_state state = {};
  state.remote = editor_view == EDITOR_VIEW_REMOTE;
  run_dialog_param(editor_dialog, IDD_EDITOR_ORDER, order_proc, (LPARAM)&state);
  if (!editor_dialog) return;
  menus_update();
  SetFocus(text_control());
}

// ---- the font of the text

void text_font_apply() {
  if (!editor_dialog) return;
  char value[TEXT_MAX];
  GetPrivateProfileStringA("fonts", "fscripts", "Courier New,12", value, sizeof value, ini_path);
  editor_font_rec font;
  editor_font_parse(value, &font);
  HFONT made = CreateFontA(-font.height, 0, 0, 0, font.weight, 0, 0, 0, (BYTE)font.charset,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, font.name);
  if (!made) return;
  SendDlgItemMessageA(editor_dialog, EDITOR_TEXT_ID, WM_SETFONT, (WPARAM)made, TRUE);
  if (text_font) DeleteObject(text_font);
  text_font = made;
}

void command_font() {
  char value[TEXT_MAX];
  GetPrivateProfileStringA("fonts", "fscripts", "Courier New,12", value, sizeof value, ini_path);
  editor_font_rec font;
  editor_font_parse(value, &font);
  LOGFONTA lf = {};
  lf.lfHeight = -font.height;
  lf.lfWeight = font.weight;
  lf.lfCharSet = (BYTE)font.charset;
  str_copy(lf.lfFaceName, font.name, sizeof lf.lfFaceName);
  CHOOSEFONTA choose = {};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = editor_dialog;
  choose.lpLogFont = &lf;
  choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontA(&choose) || !editor_dialog) return;
  editor_font_rec chosen = {};
  str_copy(chosen.name, lf.lfFaceName, sizeof chosen.name);
  chosen.height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  chosen.weight = lf.lfWeight ? (int)lf.lfWeight : 400;
  chosen.charset = lf.lfCharSet;
  editor_font_format(&chosen, value, sizeof value);
  ini_write("fonts", "fscripts", value, ini_path);
  text_font_apply();
  SetFocus(text_control());
}

// ---- help

void command_help(int id) {
  static const int contexts[] = {340, 330, 710, 840, 350, 360, 700, 10};
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%svarn.hlp", program_folder);
  if (id == IDM_EDITOR_HELP_INDEX)
    WinHelpA(editor_dialog, path, HELP_PARTIALKEY, (ULONG_PTR) "");
  else
    WinHelpA(editor_dialog, path, HELP_CONTEXT, (ULONG_PTR)contexts[id - IDM_EDITOR_HELP_ALIASES]);
}

// A command of the menu bar, the text's menu or the accelerators. 1 when it was one.
int menu_command(int id) {
  if (edit_command(id)) return 1;
  if (id >= IDM_EDITOR_FILE_FIRST && id < IDM_EDITOR_FILE_FIRST + FILE_LIST_MAX) {
    int view = editor_view;
    script_file_rec* files[FILE_LIST_MAX];
    int count = view_files_list(view, files, FILE_LIST_MAX);
    int n = id - IDM_EDITOR_FILE_FIRST;
    if (n >= count) {
      MessageBeep(0);
      return 1;
    }
    if (files[n] != shown_file) {
      shown_read_back();
      view_file_set(view, files[n]);
      view_show(view);
    }
    SetFocus(text_control());
    return 1;
  }
  if (id >= IDM_EDITOR_POPUP_KIND && id < IDM_EDITOR_POPUP_KIND + POPUP_KINDS_SHOWN) {
    if (editor_view != EDITOR_VIEW_POPUPS) return 1;
    shown_read_back();
    popup_kind_shown = id - IDM_EDITOR_POPUP_KIND;
    script_file_rec* file = popup_file_of_kind(popup_kind_shown);
    view_file_set(EDITOR_VIEW_POPUPS, file);
    view_show(EDITOR_VIEW_POPUPS);
    return 1;
  }
  if (id >= ALIAS_JUMP_FIRST && id < ALIAS_JUMP_FIRST + ALIAS_JUMP_MAX) {
    if (editor_view == EDITOR_VIEW_ALIASES && shown_valid()) {
      editor_set_position(id - ALIAS_JUMP_FIRST, 0);
      SetFocus(text_control());
    }
    return 1;
  }
  if (id >= POPUP_ID_FIRST && id < ALIAS_JUMP_FIRST) return 1;  // an item of the preview
  if (id >= IDM_EDITOR_HELP_ALIASES && id <= IDM_EDITOR_HELP_INDEX) {
    command_help(id);
    return 1;
  }
  switch (id) {
    case IDM_EDITOR_NEW: command_new(); return 1;
    case IDM_EDITOR_LOAD: command_load(); return 1;
    case IDM_EDITOR_UNLOAD: command_unload(); return 1;
    case IDM_EDITOR_SAVE: command_save(); return 1;
    case IDM_EDITOR_SAVE_AS: command_save_as(); return 1;
    case IDM_EDITOR_ORDER: command_order(); return 1;
    case IDM_EDITOR_FONT: command_font(); return 1;
    default: return 0;
  }
}

}  // namespace

script_file_rec* editor_view_file(int view) {
  if (view < 0 || view >= EDITOR_VIEW_COUNT) return nullptr;
  if (file_in_view(view_files[view], view)) return view_files[view];
  script_file_rec* file = nullptr;
  if (view == EDITOR_VIEW_ALIASES) {
    file = alias_file_current();
  } else if (view == EDITOR_VIEW_POPUPS) {
    file = popups_current();
  } else {
    int kind = remote_kind_of_view(view);
    for (script_file_rec* f = remote_files; f && !file; f = f->next)
      if (f->kind == kind && f->editor_current) file = f;
    if (!file) file = script_file_first_of_kind(kind);
  }
  view_files[view] = file;
  return file;
}

void editor_open(int view) {
  if (view < 0 || view >= EDITOR_VIEW_COUNT) view = EDITOR_VIEW_REMOTE;
  if (!editor_dialog) {
    HWND dialog = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(IDD_EDITOR),
                                     option_get(OPT_EDITOR_DESKTOP) ? nullptr : main_window,
                                     editor_proc, 0);
    if (!dialog) {
      MessageBeep(0);
      return;
    }
    editor_dialog = dialog;
    script_reload_observer = editor_reload_observer;
    editor_desktop_apply();
    placement_restore(dialog);
    editor_layout();
    // Shown before its text goes in: a big file fills in blocks with the editor in view (and
    // the program answering), where it used to stay hidden until the whole text was in.
    ShowWindow(dialog, SW_SHOW);
    view_show(view);
    if (editor_dialog != dialog) return;   // closed while its text went in
    switching = 1;
    paged_dialog_set_page(GetDlgItem(dialog, PAGED_LIST_ID), view);
    switching = 0;
    editor_layout();
  } else if (view != shown_view) {
    if (editor_tab_switch(view)) {
      switching = 1;
      paged_dialog_set_page(GetDlgItem(editor_dialog, PAGED_LIST_ID), view);
      switching = 0;
    }
  }
  SetActiveWindow(editor_dialog);
  SetFocus(text_control());
}

void editor_desktop_apply() {
  if (!editor_dialog) return;
  int desktop = option_get(OPT_EDITOR_DESKTOP) != 0;
  HWND owner = desktop ? nullptr : main_window;
  LONG_PTR style = GetWindowLongPtrA(editor_dialog, GWL_EXSTYLE);
  LONG_PTR wanted = desktop ? style | WS_EX_APPWINDOW : style & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW);
  if (reinterpret_cast<HWND>(GetWindowLongPtrA(editor_dialog, GWLP_HWNDPARENT)) == owner &&
      wanted == style)
    return;
  // The taskbar notices a changed owner or application style only when the window shows
  // again.
  bool shown = IsWindowVisible(editor_dialog) != 0;
  if (shown) ShowWindow(editor_dialog, SW_HIDE);
  SetWindowLongPtrA(editor_dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  SetWindowLongPtrA(editor_dialog, GWL_EXSTYLE, wanted);
  if (shown) ShowWindow(editor_dialog, SW_SHOW);
}

void editor_open_file(script_file_rec* file) {
  int view = EDITOR_VIEW_REMOTE;
  for (int v = 0; v < EDITOR_VIEW_COUNT; v++)
    if (file_in_view(file, v)) view = v;
  if (!file_in_view(file, view)) {
    editor_open(view);
    return;
  }
  if (editor_dialog && shown_view == view && shown_file != file) {
    shown_read_back();
    view_file_set(view, file);
    view_show(view);
  } else if (!editor_dialog || shown_view != view) {
    view_file_set(view, file);
  }
  editor_open(view);
}

int editor_variables_page_open() {
  return editor_dialog && shown_view == EDITOR_VIEW_VARIABLES;
}

int editor_tab_switch(int view) {
  if (!view_leave()) return 0;
  view_show(view);
  return 1;
}

namespace {

// A text larger than a block goes into the control a block at a time, the waiting window
// messages let through between blocks, so that the program keeps answering while a big file
// is shown. Meanwhile the editor takes no input and its text is not read back (it is not
// whole yet); a newer fill, or the editor's closing, ends an older one.
constexpr size_t FILL_BLOCK = 256 * 1024;
constexpr int FILL_PUMP_MAX = 500;   // messages let through at one time

// Dispatches the waiting window messages up to the next server notification (the server's
// lines are read by the main loop once the text is in).
void fill_messages_let_through() {
  MSG message;
  for (int n = 0; n < FILL_PUMP_MAX && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); n++) {
    if (message.message == WM_QUIT || message.message == WM_SERVER_SOCKET) break;
    if (!PeekMessageA(&message, message.hwnd, message.message, message.message, PM_REMOVE)) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Puts a text into the control in blocks cut after a line end. 0 when a newer fill or the
// editor's closing ended it.
int fill_in_blocks(HWND edit, char* text, size_t length) {
  unsigned generation = ++fill_generation;
  HWND dialog = editor_dialog;
  filling++;
  EnableWindow(dialog, FALSE);
  SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
  SetWindowTextA(edit, "");
  int whole = 1;
  for (size_t at = 0; at < length;) {
    size_t n = length - at < FILL_BLOCK ? length - at : FILL_BLOCK;
    if (at + n < length) {
      size_t cut = n;
      while (cut > 0 && text[at + cut - 1] != '\n') cut--;
      if (cut > 0) n = cut;
    }
    char kept = text[at + n];
    text[at + n] = 0;
    int end = GetWindowTextLengthA(edit);
    SendMessageA(edit, EM_SETSEL, end, end);
    SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)(text + at));
    text[at + n] = kept;
    at += n;
    if (at < length) fill_messages_let_through();
    if (editor_dialog != dialog || !IsWindow(edit) || generation != fill_generation) {
      whole = 0;
      break;
    }
  }
  filling--;
  if (IsWindow(edit)) {
    SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(edit, nullptr, TRUE);
  }
  if (IsWindow(dialog) && !filling) EnableWindow(dialog, TRUE);
  return whole;
}

}  // namespace

namespace {

// editor_fill_text; 0 when a big text did not go in whole (the editor closed meanwhile, or a
// newer fill took over).
int fill_text(script_file_rec* file) {
  HWND edit = text_control();
  if (!edit || !file) return 0;
  char* text = editor_lines_to_text(file->lines);
  if (!text) {
    MessageBeep(0);
    return 1;
  }
  size_t wanted = strlen(text);
  int whole = 1;
  if (wanted <= FILL_BLOCK) {
    ++fill_generation;
    SetWindowTextA(edit, text);
  } else {
    whole = fill_in_blocks(edit, text, wanted);
  }
  free(text);
  if (whole && (size_t)GetWindowTextLengthA(edit) < wanted) {
    char message[TEXT_MAX * 2];
    snprintf(message, sizeof message, "%s%s%s\n%s%s", string_table_get(IDS_EDITOR_TOO_LONG),
             string_table_get(IDS_EDITOR_TOO_LONG_FILE), file_name_of(file->path),
             string_table_get(IDS_EDITOR_TOO_LONG_THIS),
             string_table_get(IDS_EDITOR_TOO_LONG_CANCEL));
    MessageBoxA(editor_dialog, message, string_table_get(IDS_EDITOR_TITLE),
                MB_OK | MB_ICONEXCLAMATION);
  }
  return whole;
}

}  // namespace

void editor_fill_text(script_file_rec* file) { fill_text(file); }

int editor_read_text(script_file_rec* file) {
  HWND edit = text_control();
  if (!edit || !file || file != shown_file || !shown_valid() || filling) return 1;
  int length = GetWindowTextLengthA(edit);
  char* text = (char*)malloc((size_t)length + 1);
  if (!text) return 1;
  GetWindowTextA(edit, text, length + 1);
  int result = editor_store_text(file, shown_view, text);
  free(text);
  return result;
}

void editor_save_position(script_file_rec* file) {
  HWND edit = text_control();
  if (!edit || !file || filling) return;
  file->editor_top_line = (int)SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  file->editor_selection = (int)start;
}

void editor_set_position(int line, int column) {
  HWND edit = text_control();
  if (!edit) return;
  int count = (int)SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
  if (line >= count) line = count - 1;
  if (line < 0) line = 0;
  for (int step = 0; step < 1000; step++) {
    int top = (int)SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (top == line) break;
    SendMessageA(edit, EM_LINESCROLL, 0, line - top);
    if ((int)SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0) == top) break;  // at the end
  }
  LRESULT start = SendMessageA(edit, EM_LINEINDEX, line, 0);
  if (start < 0) return;
  LRESULT length = SendMessageA(edit, EM_LINELENGTH, start, 0);
  if (column > length) column = (int)length;
  SendMessageA(edit, EM_SETSEL, start + column, start + column);
  editor_update_status();
}

void editor_update_status() {
  HWND edit = text_control();
  if (!edit) return;
  int count = (int)SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  int line = (int)SendMessageA(edit, EM_LINEFROMCHAR, end, 0) + 1;
  int size = GetWindowTextLengthA(edit);
  char text[96];
  snprintf(text, sizeof text, "%d/%d lines (%0.1fk)", line, count, size / 1024.0);
  SetDlgItemTextA(editor_dialog, STATUS_ID, text);
}

void editor_layout() {
  if (!editor_dialog) return;
  HWND edit = text_control();
  if (!edit) return;
  RECT client, r;
  GetClientRect(editor_dialog, &client);
  GetWindowRect(edit, &r);
  MapWindowPoints(nullptr, editor_dialog, reinterpret_cast<POINT*>(&r), 2);
  int margin = r.top > 4 ? 4 : r.top;
  int width = client.right - r.left - margin, height = client.bottom - r.top - margin;
  if (width > 20 && height > 20)
    SetWindowPos(edit, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The buttons keep to the lower left corner.
  const int ids[2] = {IDCANCEL, IDOK};
  int bottom = client.bottom - margin;
  for (int id : ids) {
    HWND button = GetDlgItem(editor_dialog, id);
    if (!button) continue;
    GetWindowRect(button, &r);
    MapWindowPoints(nullptr, editor_dialog, reinterpret_cast<POINT*>(&r), 2);
    int h = r.bottom - r.top;
    SetWindowPos(button, nullptr, r.left, bottom - h, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bottom -= h + margin;
  }
  InvalidateRect(editor_dialog, nullptr, TRUE);
}

line_list* editor_text_to_lines(const char* text, int* failed) {
  if (failed) *failed = 0;
  line_list* head = nullptr;
  if (!text || !*text) return nullptr;
  char line[LINE_TEXT_MAX + 1];
  const char* p = text;
  for (;;) {
    const char* end = p;
    while (*end && *end != '\n' && !(end[0] == '\r' && end[1] == '\n')) end++;
    size_t n = (size_t)(end - p);
    if (n > LINE_TEXT_MAX) n = LINE_TEXT_MAX;
    memcpy(line, p, n);
    line[n] = 0;
    line_list* next = line_list_insert(head, line, LINE_APPEND, 0);
    if (!next) {
      line_list_free(head);
      if (failed) *failed = 1;
      return nullptr;
    }
    head = next;
    if (!*end) break;
    p = end + (*end == '\r' ? 2 : 1);
  }
  return head;
}

char* editor_lines_to_text(const line_list* lines) {
  size_t size = 1;
  for (const line_list* l = lines; l; l = l->next) size += strlen(l->text ? l->text : "") + 2;
  char* text = (char*)malloc(size);
  if (!text) return nullptr;
  char* out = text;
  for (const line_list* l = lines; l; l = l->next) {
    if (l != lines) {
      *out++ = '\r';
      *out++ = '\n';
    }
    size_t n = strlen(l->text ? l->text : "");
    memcpy(out, l->text ? l->text : "", n);
    out += n;
  }
  *out = 0;
  return text;
}

int editor_lines_same(const line_list* a, const line_list* b) {
  for (; a && b; a = a->next, b = b->next)
    if (strcmp(a->text ? a->text : "", b->text ? b->text : "")) return 0;
  return !a && !b;
}

int editor_store_text(script_file_rec* file, int view, const char* text) {
  if (!file) return 1;
  int failed = 0;
  line_list* lines = editor_text_to_lines(text, &failed);
  if (failed) {
    // Out of memory: the loaded lines stay as they were.
    MessageBeep(0);
    return 1;
  }
  if (editor_lines_same(lines, file->lines)) {
    line_list_free(lines);
    return 1;
  }
  line_list_free(file->lines);
  file->lines = lines;
  file->unsaved = 1;
  file->edited = 1;
  if (view == EDITOR_VIEW_ALIASES) {
    alias_file_parse(file);
    alias_index_build();
  } else if (view >= EDITOR_VIEW_REMOTE) {
    if (file->kind == SCRIPT_FILE_VARIABLES) script_variables_parse(file);
    if (file->kind == SCRIPT_FILE_SCRIPT) script_lines_classify(file);
    script_lists_generation++;
    var_index_build();
    alias_index_build();
    event_index_build();
  }
  return 0;
}

int editor_brace_check(const line_list* lines) {
  int depth = 0, opened_at = 0, number = 0;
  for (const line_list* l = lines; l; l = l->next) {
    number++;
    for (const char* p = l->text ? l->text : ""; *p; p++) {
      if (*p == '{') {
        if (depth == 0) opened_at = number;
        depth++;
      } else if (*p == '}') {
        if (depth == 0) return number;
        depth--;
      }
    }
  }
  return depth ? opened_at : 0;
}

int editor_save_changed() {
  int all = 1;
  for (script_file_rec* f = alias_files; f; f = f->next)
    if (f->unsaved && !alias_file_save(f)) all = 0;
  alias_files_save_list(1);
  popup_files_save_list(1);
  script_files_save_list(1);
  for (script_file_rec* f = alias_files; f; f = f->next)
    if (f->unsaved) all = 0;
  for (script_file_rec* f = popup_files; f; f = f->next)
    if (f->unsaved) all = 0;
  for (script_file_rec* f = remote_files; f; f = f->next)
    if (f->unsaved) all = 0;
  for (script_file_rec* f = alias_files; f; f = f->next) f->edited = 0;
  for (script_file_rec* f = popup_files; f; f = f->next) f->edited = 0;
  for (script_file_rec* f = remote_files; f; f = f->next) f->edited = 0;
  return all;
}

void editor_reload_edited() {
  alias_files_reload_edited();
  popup_files_reload_edited();
  script_files_reload_edited();
}

char editor_find_what[101];
char editor_replace_with[101];
int editor_find_ask = 1;
int editor_find_files;

int editor_find_in(const char* text, int from, const char* what) {
  if (!text || !what || !*what || from < 0) return -1;
  size_t length = strlen(text), n = strlen(what);
  if ((size_t)from > length) return -1;
  for (size_t i = (size_t)from; i + n <= length; i++) {
    size_t k = 0;
    while (k < n && tolower((unsigned char)text[i + k]) == tolower((unsigned char)what[k])) k++;
    if (k == n) return (int)i;
  }
  return -1;
}

void editor_find_history_save(HWND dialog) {
  char text[101] = "";
  GetDlgItemTextA(dialog, 130, text, sizeof text);
  history_write(dialog, 130, 0, text);
  text[0] = 0;
  GetDlgItemTextA(dialog, 131, text, sizeof text);
  history_write(dialog, 131, 10, text);
}

namespace {

// The search Find Next goes on with: the file and view it began in (none: the next run
// begins a new search in the shown file), and whether it replaces, asking first.
script_file_rec* search_start;
int search_view = -1;
int search_replace;
int search_ask;
// Set for the run of Replace All: every occurrence from the start of the text.
int search_from_start;

}  // namespace

void editor_find_open() {
  if (!editor_dialog) return;
  INT_PTR choice = run_dialog(editor_dialog, IDD_EDITOR_FIND, find_proc);
  if (!editor_dialog) return;
  if (choice != IDOK && choice != 133 && choice != 134) {
    SetFocus(text_control());
    return;
  }
  search_start = nullptr;
  search_replace = choice != IDOK;
  search_ask = choice == 133;
  search_from_start = choice == 134;
  editor_find_run(search_replace, search_ask);
  search_from_start = 0;
}

void editor_find_next() { editor_find_run(search_replace, search_ask); }

namespace {

// Replaces every match at or after `from` in the text the edit control holds (`text`) with
// one edit of the control: the range from the first match to the end of the last is
// replaced by its new text. The number of matches replaced.
int replace_rest(HWND edit, const char* text, int from) {
  size_t length = strlen(editor_find_what);
  int first = -1;
  size_t end = 0;
  int count = 0;
  std::string replaced;
  for (int at = editor_find_in(text, from, editor_find_what); at >= 0;
       at = editor_find_in(text, (int)end, editor_find_what)) {
    if (first < 0) first = at;
    else replaced.append(text + end, (size_t)at - end);
    replaced += editor_replace_with;
    end = (size_t)at + length;
    count++;
  }
  if (!count) return 0;
  SendMessageA(edit, EM_SETSEL, first, (LPARAM)end);
  SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)replaced.c_str());
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  // The control is drawn again whole once the text is in.
  InvalidateRect(edit, nullptr, TRUE);
  return count;
}

// The text of the edit control (malloc'd), or NULL.
char* edit_text(HWND edit) {
  int size = GetWindowTextLengthA(edit);
  char* text = (char*)malloc((size_t)size + 1);
  if (text) GetWindowTextA(edit, text, size + 1);
  return text;
}

}  // namespace

int editor_find_run(int replace, int ask) {
  HWND edit = text_control();
  if (!edit || !shown_valid()) {
    MessageBeep(0);
    return 0;
  }
  if (!editor_find_what[0]) {
    PostMessageA(editor_dialog, WM_COMMAND, IDC_EDITOR_FIND, 0);
    return 0;
  }
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int view = shown_view;
  // A new search begins in the shown file; one under way stops when it comes back to the
  // file it began in.
  if (!search_start || search_view != view || !file_in_view(search_start, view)) {
    search_start = shown_file;
    search_view = view;
  }
  int found = 0, all = !(ask && editor_find_ask);
  int length = (int)strlen(editor_find_what);
  DWORD selection_start = 0, selection_end = 0;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&selection_start, (LPARAM)&selection_end);
  int from = search_from_start ? 0 : (int)selection_end;
  int wrapped = 0;
  for (;;) {
    char* text = edit_text(edit);
    if (!text) break;
    int at = editor_find_in(text, from, editor_find_what);
    if (at >= 0 && replace && all) {
      // Everything left in this text is replaced in one edit.
      found += replace_rest(edit, text, at);
    } else if (at >= 0) {
      char match[101];
      str_copy(match, text + at, (size_t)length + 1 < sizeof match ? (size_t)length + 1 : sizeof match);
      free(text);
      found++;
      SendMessageA(edit, EM_SETSEL, at, at + length);
      SendMessageA(edit, EM_SCROLLCARET, 0, 0);
      if (!replace) break;
      INT_PTR answer = run_dialog_param(editor_dialog, IDD_EDITOR_REPLACE, replace_proc,
                                        reinterpret_cast<LPARAM>(match));
      if (!editor_dialog || answer == IDCANCEL || answer <= 0) break;
      if (answer == 101) {
        // This one and all the rest: the text is searched again from this match.
        all = 1;
        found--;
        from = at;
      } else if (answer == IDYES) {
        SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)editor_replace_with);
        InvalidateRect(edit, nullptr, TRUE);
        from = at + (int)strlen(editor_replace_with);
      } else {
        from = at + length;
      }
      continue;
    }
    free(text);
    if (!editor_find_files || !shown_valid()) break;
    script_file_rec* next = view_next_file(view, shown_file);
    if (!next || next == search_start) {
      wrapped = 1;
      break;
    }
    editor_save_position(shown_file);
    editor_read_text(shown_file);
    view_files[view] = next;
    view_show(view);
    from = 0;
  }
  // Back where it began: the next Find Next begins a new search.
  if (wrapped) search_start = nullptr;
  if (!found) MessageBeep(0);
  SetCursor(cursor);
  if (editor_dialog) SetFocus(edit);
  return found;
}

void editor_font_parse(const char* value, editor_font_rec* out) {
  str_copy(out->name, "Courier New", sizeof out->name);
  out->height = 12;
  out->weight = 400;
  out->charset = 1;
  const char* comma = value ? strchr(value, ',') : nullptr;
  if (!comma) return;
  size_t n = (size_t)(comma - value);
  if (n >= sizeof out->name) n = sizeof out->name - 1;
  if (n) {
    memcpy(out->name, value, n);
    out->name[n] = 0;
  }
  long size = strtol(comma + 1, nullptr, 10);
  if (size <= 0 || size > 100000) size = 412;
  if (size > 100) {
    out->weight = (int)(size / 100) * 100;
    out->height = (int)(size % 100);
  } else {
    out->weight = 400;
    out->height = (int)size;
  }
  if (out->height <= 0) out->height = 12;
  const char* second = strchr(comma + 1, ',');
  if (second) {
    long charset = strtol(second + 1, nullptr, 10);
    out->charset = charset >= 0 && charset <= 255 ? (int)charset : 1;
  }
}

void editor_font_format(const editor_font_rec* font, char* out, size_t size) {
  int weight = font->weight > 0 && font->weight <= 1000 ? font->weight / 100 * 100 : 400;
  int height = font->height > 0 && font->height < 100 ? font->height : 12;
  snprintf(out, size, "%s,%d,%d", font->name, weight + height, font->charset);
}
