/*
 * Runs modal dialogs from the language module or the program's resources, copies a dialog
 * template's controls into another window through a hidden dialog, and places dialogs over a
 * reference window or at the cursor, inside the monitor's work area. run_dialog_param sets
 * dialog_owner for the dialog's lifetime, and dialog_place falls back to it as the reference. The
 * template copy uses a CBT hook and file-level state (copy_target, copy_done, created_scroll) that
 * hold only during one dialog_copy_template call. The placement helpers take metrics and
 * rectangles as arguments and work out positions without touching windows.
 */
#include "core/dialog.h"
#include "core/dialog_countdown.h"

#include <cstring>
#include <vector>

#include "core/app.h"
#include "core/layout.h"
#include "core/util.h"

HWND dialog_owner;
int dialog_place_mode;
void (*dialog_palettes_realise)();
// Globals, so both countdown slots start with zero seconds and no dialog.
tick_dialog_countdown dialog_countdowns[TICK_DIALOG_COUNTDOWNS];

namespace {

int message_box(HWND owner, const char* text, const char* title, UINT type) {
  return MessageBoxA(owner, text, title, type);
}

constexpr int ABOUT_DIALOG = 10;

}  // namespace

// A pointer so that it can be replaced; by default it calls MessageBoxA.
int (*dialog_message_box)(HWND owner, const char* text, const char* title, UINT type) = message_box;

INT_PTR run_dialog(HWND owner, int id, DLGPROC procedure) {
  return run_dialog_param(owner, id, procedure, 0);
}

INT_PTR run_dialog_param(HWND owner, int id, DLGPROC procedure, LPARAM param) {
  dialog_owner = owner;
  INT_PTR result = -1;
  // The about box (10) always comes from the program. For other dialogs the language module is
  // tried first, and a -1 result there (no template, or a failure) falls back to the program's own
  // template.
  if (id != ABOUT_DIALOG && language_module)
    result = DialogBoxParamA(language_module, MAKEINTRESOURCEA(id), owner, procedure, param);
  if (result == -1) {
    result = DialogBoxParamA(app_instance, MAKEINTRESOURCEA(id), owner, procedure, param);
    if (result == -1) {
      char text[TEXT_MAX];
      char title[TEXT_MAX];
      // The error box is shown only when both attempts failed; its text and title come from the
      // string table.
      string_table_get(1901, text);
      string_table_get(1902, title);
      dialog_message_box(owner, text, title, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    }
  }
  // Runs after every dialog, including a failed one; dialog_owner is then cleared so that later
  // placements no longer use it.
  if (dialog_palettes_realise) dialog_palettes_realise();
  dialog_owner = nullptr;
  return result;
}

int edit_class_kind(const char* class_name) {
  if (!class_name) return 0;
  if (_stricmp(class_name, "edit") == 0) return 1;
  // "edit" must match whole, case ignored, while any class beginning with "richedit" counts as
  // rich edit; for example "RichEdit20A" gives 2.
  if (_strnicmp(class_name, "richedit", 8) == 0) return 2;
  return 0;
}

// ---------------------------------------------------------------- template copy

namespace {

HWND copy_target;
int copy_done;

// The scroll bars each control of the hidden dialog was created with: a list box drops them
// from its style while it has nothing to scroll, and its copy must get them back.
struct created_scroll_rec {
  HWND window;
  DWORD bars;
};
// Filled by the hook while the hidden dialog is being created, and cleared before and after, so no
// entry outlives one copy.
std::vector<created_scroll_rec> created_scroll;

// The CBT hook sees each window created on this thread before it exists, with wparam as its
// handle. It records the scroll bars from the creation style before a list box can drop them.
LRESULT CALLBACK note_created(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lparam)->lpcs;
    DWORD bars = static_cast<DWORD>(cs->style) & (WS_VSCROLL | WS_HSCROLL);
    if (bars) created_scroll.push_back({reinterpret_cast<HWND>(wparam), bars});
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void copy_controls(HWND dialog) {
  // The copies take the target's font: the template's own dies with the hidden dialog.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(copy_target, WM_GETFONT, 0, 0));
  if (!font) font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Without riched32.dll loaded, rich-edit controls are copied as plain edit fields.
  bool rich_loaded = GetModuleHandleA("riched32.dll") != nullptr;
  for (HWND control = GetWindow(dialog, GW_CHILD); control;
       control = GetWindow(control, GW_HWNDNEXT)) {
    char class_name[64];
    if (!GetClassNameA(control, class_name, sizeof class_name)) continue;
    int length = GetWindowTextLengthA(control);
    char text[TEXT_MAX] = "";
    // A text longer than the buffer is not read, and the copy gets an empty text.
    if (length < static_cast<int>(sizeof text)) GetWindowTextA(control, text, sizeof text);
    DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    for (const created_scroll_rec& c : created_scroll)
      if (c.window == control) style |= c.bars;
    DWORD ex_style = static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE));
    int id = GetDlgCtrlID(control);
    RECT r;
    GetWindowRect(control, &r);
    // Turns screen coordinates into the hidden dialog's client coordinates, which are then used as
    // positions in the target's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    int height = r.bottom - r.top;
    int full_height = 0;   // a combo box's height with its dropped list
    if (_stricmp(class_name, "combobox") == 0) {
      COMBOBOXINFO info = {};
      info.cbSize = sizeof info;
      RECT list = {0, 0, 0, 0};
      if (GetComboBoxInfo(control, &info) && info.hwndList) GetWindowRect(info.hwndList, &list);
      // The copy is created tall enough for the dropped list, for example 24 + 100 = 124 for a
      // 24-pixel field with a 100-pixel list.
      if (list.bottom > list.top) full_height = height + (list.bottom - list.top);
      height = full_height > height ? full_height : height;
    } else if (_stricmp(class_name, "listbox") == 0) {
      // Keeps the list box at its exact height instead of rounding it to whole items.
      style |= LBS_NOINTEGRALHEIGHT;
    }
    const char* make_class = class_name;
    int kind = edit_class_kind(class_name);
    if (kind == 2 && !rich_loaded) make_class = "edit";
    // Edit fields are created empty and get their text after the font is set (below); only texts
    // that fit the buffer are copied.
    if (kind == 1 || kind == 2) text[0] = 0;
    HWND copy = CreateWindowExA(ex_style, make_class, text, style, r.left, r.top, r.right - r.left,
                                height, copy_target,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app_instance,
                                nullptr);
    if (copy && font) SendMessageA(copy, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // A combo box takes its list's height from a resize to its full height (the font may
    // have set it otherwise).
    if (copy && full_height > 0)
      SetWindowPos(copy, nullptr, 0, 0, r.right - r.left, full_height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (copy && (kind == 1 || kind == 2) && length > 0 && length < static_cast<int>(sizeof text)) {
      GetWindowTextA(control, text, sizeof text);
      SetWindowTextA(copy, text);
    }
  }
}

INT_PTR CALLBACK copy_dialog_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Clearing WS_VISIBLE keeps the hidden dialog from ever showing. copy_done records that the
    // copy ran, and returning FALSE leaves the focus unset.
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~WS_VISIBLE);
    copy_controls(dialog);
    copy_done = 1;
    return FALSE;
  }
  return FALSE;
}

}  // namespace

int dialog_copy_template(HWND target, int id) {
  if (!target) return 0;
  copy_target = target;
  copy_done = 0;
  HWND hidden = nullptr;
  created_scroll.clear();
  // The hook is limited to this thread and must be set before the dialog is created, so that it
  // sees each control as it is made.
  HHOOK hook = SetWindowsHookExA(WH_CBT, note_created, nullptr, GetCurrentThreadId());
  // Type 5 is the dialog resource type: the language module is used only when it holds this
  // template, otherwise the program's template is used.
  if (language_module && FindResourceA(language_module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)))
    hidden = CreateDialogParamA(language_module, MAKEINTRESOURCEA(id), nullptr, copy_dialog_proc, 0);
  if (!hidden)
    hidden = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(id), nullptr, copy_dialog_proc, 0);
  if (hook) UnhookWindowsHookEx(hook);
  created_scroll.clear();
  if (hidden) DestroyWindow(hidden);
  copy_target = nullptr;
  // 1 only when the hidden dialog was created and its WM_INITDIALOG copy ran.
  return hidden && copy_done ? 1 : 0;
}

// ---------------------------------------------------------------- placement

void dialog_cascade_offsets_from(int cx_frame, int cx_size, int cy_frame, int cy_caption,
                                 int cy_menu, int* dx, int* dy) {
  *dx = 2 * cx_frame + cx_size + cx_frame / 2 + 1;
  *dy = cy_frame + cy_caption + cy_menu + cy_frame + cy_frame / 2 + 1;
}

// Uses the live system metrics.
void dialog_cascade_offsets(int* dx, int* dy) {
  dialog_cascade_offsets_from(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXSIZE),
                              GetSystemMetrics(SM_CYFRAME), GetSystemMetrics(SM_CYCAPTION),
                              GetSystemMetrics(SM_CYMENU), dx, dy);
}

// Overflow on the right or bottom is corrected first, and a left or top correction then overrides
// it. Example: in an area 0..800, a rect 700..1000 moves to 500..800, while a rect -100..900 ends
// at 0..1000 with its left edge inside.
void rect_keep_inside(RECT* rect, const RECT* area) {
  int dx = 0, dy = 0;
  if (rect->right > area->right) dx = area->right - rect->right;
  if (rect->left + dx < area->left) dx = area->left - rect->left;
  if (rect->bottom > area->bottom) dy = area->bottom - rect->bottom;
  if (rect->top + dy < area->top) dy = area->top - rect->top;
  OffsetRect(rect, dx, dy);
}

int dialog_mode_uses_active_child(int mode) {
  // The mode numbers are taken as they stand from the callers.
  return mode == 16 || mode == 17 || mode == 30 || mode == 3 || mode == 18;
}

int dialog_mode_may_use_cursor(int mode) { return mode == 7 || (mode >= 18 && mode <= 24); }

void dialog_place_rect(const RECT* dialog, const RECT* reference, int mode, int at_cursor,
                       POINT cursor, int dx, int dy, const RECT* work, RECT* out) {
  int width = dialog->right - dialog->left;
  int height = dialog->bottom - dialog->top;
  int left, top;
  // Example of centring: a 400-wide reference at left 100 with a 200-wide dialog gives left = 100
  // + (400 - 200) / 2 = 200.
  if (at_cursor) {
    left = cursor.x;
    top = cursor.y;
  } else if (mode == 4 || mode == 5 || mode == 30) {
    left = reference->left + dx;
    top = reference->top + dy;
  } else {
    left = reference->left + ((reference->right - reference->left) - width) / 2;
    top = reference->top + ((reference->bottom - reference->top) - height) / 2;
  }
  *out = {left, top, left + width, top + height};
  rect_keep_inside(out, work);
}

void dialog_place(HWND dialog, int mode) {
  if (!dialog) return;
  // The reference is the parent, else dialog_owner, else the owner window. Modes that use the
  // active child replace it with the active child when that is visible and not minimised, else
  // with the frame.
  HWND reference = GetParent(dialog);
  if (!reference) reference = dialog_owner;
  if (!reference) reference = GetWindow(dialog, GW_OWNER);
  if (dialog_mode_uses_active_child(mode)) {
    if (active_window && IsWindow(active_window) && IsWindowVisible(active_window) &&
        !IsIconic(active_window))
      reference = active_window;
    else
      reference = main_window;
  }
  RECT dialog_rect;
  GetWindowRect(dialog, &dialog_rect);
  RECT reference_rect;
  // With no usable reference window, the work area of the dialog's monitor is used as the
  // reference.
  if (!reference || !GetWindowRect(reference, &reference_rect))
    monitor_work_area(dialog, nullptr, &reference_rect, 0);
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  // When the frame is hidden, the modes that may use the cursor place the dialog there even
  // without placement option 3.
  bool frame_in_tray = main_window && !IsWindowVisible(main_window);
  int at_cursor = dialog_mode_may_use_cursor(mode) && (dialog_place_mode == 3 || frame_in_tray);
  RECT work;
  // The work area comes from the cursor's monitor when placing at the cursor, else from the
  // reference's monitor, else from the dialog's.
  if (at_cursor)
    monitor_work_area(nullptr, &cursor, &work, 0);
  else if (reference)
    monitor_work_area(reference, nullptr, &work, 0);
  else
    monitor_work_area(dialog, nullptr, &work, 0);
  int dx, dy;
  dialog_cascade_offsets(&dx, &dy);
  RECT placed;
  dialog_place_rect(&dialog_rect, &reference_rect, mode, at_cursor, cursor, dx, dy, &work, &placed);
  // Moves the dialog without resizing or activating it.
  SetWindowPos(dialog, nullptr, placed.left, placed.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int help_context;
