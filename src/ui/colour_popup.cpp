/*
 * Shows a small dialog of palette squares beside an edit field and inserts the number of the
 * clicked square at that field's caret. colour_popup and colour_popup_target record the single
 * open popup and its field. colour_popup_open creates and places the popup, colour_popup_close
 * clears both globals before destroying it, and the dialog procedure also clears them when the
 * popup is destroyed some other way. The popup never takes activation, so the field keeps its
 * caret while squares are clicked.
 */
#include "ui/colour_popup.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "ui/colours.h"

HWND colour_popup;
HWND colour_popup_target;
int colour_popup_pinned;

namespace {

constexpr int POPUP_TEMPLATE = 180;
constexpr int ID_AREA = 106;
constexpr int MARGIN = 3;
constexpr int COLUMNS = 8;
constexpr int ROWS = 2;

// True for an edit control that is the edit part of a combo box; such a field is placed and owned
// through the combo box.
bool in_combo(HWND field) {
  HWND parent = GetParent(field);
  char name[32] = "";
  if (parent) GetClassNameA(parent, name, sizeof name);
  return _stricmp(name, "combobox") == 0;
}

// The squares fill control ID_AREA of the template, in client coordinates, when that control
// exists; otherwise they fill the whole client area.
RECT area_rect(HWND dialog) {
  RECT area = {};
  HWND control = GetDlgItem(dialog, ID_AREA);
  if (control) {
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  } else {
    GetClientRect(dialog, &area);
  }
  return area;
}

void paint(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  if (IsWindow(dialog) && IsWindowVisible(dialog)) {
    RECT area = area_rect(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    // Worked: a 160 by 40 area gives 20 by 20 cells; index 9 sits at column 1, row 1, 20 pixels
    // right of and below the area's corner, and each cell ends one pixel short of the next, which
    // leaves a gap.
    int width = (area.right - area.left) / COLUMNS, height = (area.bottom - area.top) / ROWS;
    for (int i = 0; i < PALETTE_COLOURS; i++) {
      RECT cell = {area.left + (i % COLUMNS) * width, area.top + (i / COLUMNS) * height, 0, 0};
      cell.right = cell.left + width - 1;
      cell.bottom = cell.top + height - 1;
      colour_square_draw(dc, &cell, i, colour_palette[i], static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    SelectObject(dc, old);
  }
  EndPaint(dialog, &ps);
}

// Inserts the number at the caret of the field and puts the caret after it.
void insert_number(int index) {
  HWND field = colour_popup_target;
  if (!field || !IsWindow(field)) return;
  char number[8];
  snprintf(number, sizeof number, "%d", index);
  DWORD start = 0, end = 0;
  SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The selection collapses to its start, so the number is inserted and any selected text stays.
  SendMessageA(field, EM_SETSEL, start, static_cast<LPARAM>(start));
  SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(number));
  DWORD after = start + static_cast<DWORD>(strlen(number));
  // Worked: with a selection from 5 to 8 and index 12, "12" is inserted at 5 and the caret ends at
  // 7.
  SendMessageA(field, EM_SETSEL, after, static_cast<LPARAM>(after));
}

}  // namespace

int colour_popup_index_at(const RECT* area, POINT point) {
  if (!area || !PtInRect(area, point)) return -1;
  int width = (area->right - area->left) / COLUMNS, height = (area->bottom - area->top) / ROWS;
  // An area smaller than 8 by 2 pixels has no cells.
  if (width <= 0 || height <= 0) return -1;
  int column = (point.x - area->left) / width, row = (point.y - area->top) / height;
  // Points in the leftover strip right of or below the last whole cell fall outside the grid and
  // give -1.
  if (column >= COLUMNS || row >= ROWS) return -1;
  return row * COLUMNS + column;
}

int colour_popup_keeps_key(int key, int ctrl) {
  if (key >= '0' && key <= '9') return 1;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return 1;
  if (key == VK_OEM_COMMA) return 1;
  if (key == 'K' && ctrl) return 1;
  return key == VK_CONTROL || key == VK_SHIFT || key == VK_LCONTROL || key == VK_RCONTROL ||
         key == VK_LSHIFT || key == VK_RSHIFT;
}

INT_PTR CALLBACK colour_popup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Returning FALSE means the dialog sets no focus of its own.
      return FALSE;
    case WM_PAINT:
      paint(dialog);
      return TRUE;
    case WM_LBUTTONDOWN: {
      POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      RECT area = area_rect(dialog);
      int index = colour_popup_index_at(&area, point);
      if (index >= 0) insert_number(index);
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      // A dialog procedure returns a message's value through DWLP_MSGRESULT; MA_NOACTIVATE lets a
      // click reach the squares without activating the popup, so the edit field keeps focus.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, MA_NOACTIVATE);
      return TRUE;
    case WM_SHOWWINDOW:
      // Hiding the current popup closes it, and posting makes the close run after the hide;
      // colour_popup_close clears colour_popup first, so its own hide posts nothing.
      if (!wparam && dialog == colour_popup) PostMessageA(dialog, WM_CLOSE, 0, 0);
      return FALSE;
    case WM_DESTROY:
      // A popup destroyed by its owner or by the system still clears the globals, so no stale
      // handle remains.
      if (dialog == colour_popup) {
        colour_popup = nullptr;
        colour_popup_target = nullptr;
      }
      return FALSE;
    case WM_CLOSE:
      if (dialog == colour_popup) colour_popup_close();
      else DestroyWindow(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

void colour_popup_place(HWND popup, HWND field) {
  if (!popup || !field) return;
  HWND anchor = in_combo(field) ? GetParent(field) : field;
  HWND parent = GetParent(anchor);
  if (!parent) return;
  RECT area, box, size;
  GetClientRect(parent, &area);
  MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
  GetWindowRect(anchor, &box);
  GetWindowRect(popup, &size);
  int width = size.right - size.left, height = size.bottom - size.top;
  InflateRect(&area, -MARGIN, -MARGIN);
  // Above the field, at its left; below it when there is no room above.
  int x = box.left, y = box.top - height - MARGIN;
  // Worked: a field whose top is at 100 and a 40-pixel popup give y 57; if the area starts at 70,
  // the popup moves to 3 pixels under the field and is then clamped into the area.
  if (y < area.top) y = box.bottom + MARGIN;
  if (y + height > area.bottom) y = area.bottom - height;
  if (y < area.top) y = area.top;
  if (x + width > area.right) x = area.right - width;
  if (x < area.left) x = area.left;
  MoveWindow(popup, x, y, width, height, TRUE);
}

void colour_popup_open(HWND field) {
  colour_popup_close();
  if (!field || !IsWindow(field)) return;
  HWND anchor = in_combo(field) ? GetParent(field) : field;
  HWND owner = GetParent(anchor);
  // The popup is pinned only while it is created and shown, and the flag is also cleared when
  // creation fails.
  colour_popup_pinned = 1;
  HWND popup = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(POPUP_TEMPLATE), owner,
                                  colour_popup_dlgproc, 0);
  if (!popup) {
    colour_popup_pinned = 0;
    return;
  }
  colour_popup = popup;
  colour_popup_target = field;
  colour_popup_place(popup, field);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  colour_popup_pinned = 0;
}

void colour_popup_close() {
  HWND popup = colour_popup;
  if (!popup) return;
  // The globals are cleared before the hide, so the WM_SHOWWINDOW and WM_DESTROY that follow see
  // another handle and do nothing more.
  colour_popup = nullptr;
  colour_popup_target = nullptr;
  if (IsWindow(popup)) {
    ShowWindow(popup, SW_HIDE);
    DestroyWindow(popup);
  }
}
