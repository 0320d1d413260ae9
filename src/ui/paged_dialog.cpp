/*
 * Runs a dialog whose pages share one window and are shown one at a time. Each dialog's
 * paged_state (fonts, pens, scroll bar, the list's old window procedure and the shown page's
 * controls) hangs on a window property that every entry point looks up, so nothing works on a
 * dialog before paged_dialog_init or after paged_dialog_free. Init moves and hides every page's
 * controls once. paged_dialog_list_fill lists the visible rows with their table index as item
 * data, and show_page and select swap one page's run of controls for another's. Toggle, set_page,
 * mouse and key reopen or close categories, refill the list, and then find rows again by item data
 * because row numbers shift.
 */
#include "ui/paged_dialog.h"

#include <vector>

namespace {

// Name of the property holding the paged_state pointer; a dialog without it counts as not paged.
const char* const PROP_NAME = "VarnPagedDialog";

// One control of the shown page with the position recorded when the page was shown; place_shown
// subtracts scroll_pos from rect.top.
struct shown_control {
  HWND window;
  RECT rect;   // in dialog coordinates, before scrolling
};

// Made by paged_dialog_init and deleted by paged_dialog_free; table and current point into the
// caller's memory and are never freed here.
struct paged_state {
  options_page_rec* table = nullptr;
  int count = 0;
  int* current = nullptr;
  // Pixels per indent level; replaced by the width of "WW" in the list font, and 16 is kept when
  // that cannot be measured.
  int indent_step = 16;
  HFONT font = nullptr;
  HFONT heading_font = nullptr;
  HPEN pens[4] = {};   // button face, window, shadow, highlight
  HWND scroll = nullptr;
  WNDPROC list_proc = nullptr;
  std::vector<shown_control> shown;   // the controls of the shown page
  // For example, frame top 40 and lowest control bottom 340 give 340 - 40 + 4 = 304.
  int extent = 0;                     // how far the shown page reaches below the frame's top
  int scroll_pos = 0;
};

// Null before paged_dialog_init and after paged_dialog_free, so every caller checks it.
paged_state* state_of(HWND dialog) {
  return static_cast<paged_state*>(GetPropA(dialog, PROP_NAME));
}

void default_beep() { MessageBeep(0); }

int dialog_has_id(int id, void* context) {
  return GetDlgItem(static_cast<HWND>(context), id) != nullptr;
}

// The frame in dialog client coordinates; all zero when the dialog has no frame, which makes its
// height 0.
RECT frame_rect(HWND dialog) {
  RECT r = {0, 0, 0, 0};
  HWND frame = GetDlgItem(dialog, PAGED_FRAME_ID);
  if (frame) {
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

// Room at the top of the frame for the heading.
int heading_height(paged_state* s) {
  // Measured on the screen DC with the heading font, or the stock GUI font when that font was not
  // made; 4 pixels of padding are added.
  TEXTMETRICA tm = {};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, s->heading_font ? s->heading_font : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight + 4;
}

// Every recorded control moves up by scroll_pos. The whole dialog is erased and redrawn so that
// nothing is left at the old positions.
void place_shown(HWND dialog, paged_state* s) {
  for (const shown_control& c : s->shown)
    SetWindowPos(c.window, nullptr, c.rect.left, c.rect.top - s->scroll_pos, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(dialog, nullptr, TRUE);
}

// The bar shows only when the page reaches past the frame. The range is 0..extent with a page of
// the frame height, so extent 400 in a 250-pixel frame lets the thumb travel 150.
void update_scroll(HWND dialog, paged_state* s) {
  if (!s->scroll) return;
  RECT frame = frame_rect(dialog);
  int height = frame.bottom - frame.top;
  if (s->extent > height) {
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, s->extent, 0, 0, 0};
    si.nPage = static_cast<UINT>(height);
    si.nPos = s->scroll_pos;
    SetScrollInfo(s->scroll, SB_CTL, &si, TRUE);
    ShowWindow(s->scroll, SW_SHOWNA);
  } else {
    // The controls are placed at rect.top - scroll_pos, so a page that fits must not keep an old
    // offset.
    s->scroll_pos = 0;
    ShowWindow(s->scroll, SW_HIDE);
  }
}

// Declared ahead because list_subclass uses it before its definition.
int is_category(const options_page_rec& row);

LRESULT CALLBACK list_subclass(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(list);
  paged_state* s = state_of(dialog);
  WNDPROC old = s ? s->list_proc : nullptr;
  if (message == WM_LBUTTONDOWN && s) {
    // The click comes in the list's client coordinates as signed shorts and is mapped to dialog
    // coordinates, which paged_dialog_mouse expects.
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MapWindowPoints(list, dialog, &p, 1);
    // A category opened or closed by the click has been selected where its row now is: the
    // rows moved, so the list must not select whatever came under the pointer.
    if (paged_dialog_mouse(dialog, message, p)) return 0;
  }
  if (message == WM_GETDLGCODE && s && wParam == VK_RETURN) {
    // Enter on a category row opens or closes it (paged_dialog_key): the list takes the key
    // there, so that the dialog does not press its default button.
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    int index = row == LB_ERR ? -1 : paged_dialog_row_index(dialog, static_cast<int>(row));
    LRESULT code = old ? CallWindowProcA(old, list, message, wParam, lParam)
                       : DefWindowProcA(list, message, wParam, lParam);
    // Only category rows claim Enter; on page rows the dialog keeps its default button.
    if (index >= 0 && index < s->count && is_category(s->table[index]))
      code |= DLGC_WANTMESSAGE;
    return code;
  }
  // Messages the subclass does not take go to the list's own procedure, or to DefWindowProc once
  // the state is gone.
  return old ? CallWindowProcA(old, list, message, wParam, lParam)
             : DefWindowProcA(list, message, wParam, lParam);
}

int is_category(const options_page_rec& row) {
  return row.state == PAGE_EXPANDED || row.state == PAGE_COLLAPSED;
}

}  // namespace

// A replaceable pointer, so show_page's beep can be caught.
void (*paged_dialog_beep)() = default_beep;

// Counts ids upward from first_id until has_id fails: with 300..305 present and 306 missing, the
// result is 6. An absent page (first_id 0) gives 0.
int paged_dialog_run(int first_id, int (*has_id)(int id, void* context), void* context) {
  if (first_id <= 0 || !has_id) return 0;
  int n = 0;
  while (n < PAGED_RUN_MAX && has_id(first_id + n, context)) n++;
  return n;
}

void paged_dialog_init_gdi(HWND dialog) {
  paged_state* s = state_of(dialog);
  // Runs once per dialog: a font already made means the resources exist.
  if (!s || s->font) return;
  HDC dc = GetDC(dialog);
  // Negative height asks for an 8-point character height at screen DPI: at 96 dpi, -MulDiv(8, 96,
  // 72) = -11.
  int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(dialog, dc);
  s->font = CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  // Weight 600 makes the heading font heavier than the list font (400); either may come back null,
  // and the drawing code falls back to the stock GUI font.
  s->heading_font = CreateFontA(height, 0, 0, 0, 600, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                "MS Sans Serif");
  const int colours[4] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  // Pens in the order of the pens field, which the frame drawing indexes through outer_light.
  for (int i = 0; i < 4; i++) s->pens[i] = CreatePen(PS_SOLID, 1, GetSysColor(colours[i]));
}

int paged_dialog_init(HWND dialog, options_page_rec* table, int count, int* current) {
  // Bad arguments return 0 without touching the dialog.
  if (!dialog || !table || count <= 0 || !current) return 0;
  // Freeing first keeps a second init from leaking the old state or subclassing the list twice.
  paged_dialog_free(dialog);
  paged_state* s = new paged_state;
  s->table = table;
  s->count = count;
  s->current = current;
  // The property is set before paged_dialog_init_gdi, which finds the state through it.
  SetPropA(dialog, PROP_NAME, s);
  paged_dialog_init_gdi(dialog);

  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  if (list) {
    if (s->font) SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {16, 0};
    GetTextExtentPoint32A(dc, "WW", 2, &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    s->indent_step = size.cx > 0 ? size.cx : 16;
    // The old procedure is kept so list_subclass can forward to it and paged_dialog_free can put
    // it back.
    s->list_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_subclass)));
  }

  // Each page's run of controls is moved by the row's offsets into the frame and hidden; only a
  // selected page is shown later.
  for (int i = 0; i < count; i++) {
    table[i].dialog = dialog;
    int n = paged_dialog_run(table[i].first_id, dialog_has_id, dialog);
    for (int k = 0; k < n; k++) {
      HWND control = GetDlgItem(dialog, table[i].first_id + k);
      RECT r;
      GetWindowRect(control, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(control, nullptr, r.left + table[i].offset_x, r.top + table[i].offset_y, 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(control, SW_HIDE);
    }
  }

  HWND frame = GetDlgItem(dialog, PAGED_FRAME_ID);
  if (frame) {
    // The frame goes to the bottom of the z-order so the page controls laid over it draw on top.
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT r = frame_rect(dialog);
    int width = GetSystemMetrics(SM_CXVSCROLL);
    // Created without WS_VISIBLE, just inside the frame's right edge; update_scroll shows it when
    // a page is too tall.
    s->scroll = CreateWindowExA(0, "Scrollbar", "", WS_CHILD | SBS_VERT, r.right - width - 2,
                                r.top + 2, width, r.bottom - r.top - 4, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(PAGED_SCROLL_ID)),
                                nullptr, nullptr);
  }
  return 1;
}

void paged_dialog_free(HWND dialog) {
  paged_state* s = state_of(dialog);
  if (!s) return;
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  // The procedure is restored before the state is deleted, because list_subclass reads
  // s->list_proc.
  if (list && s->list_proc)
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->list_proc));
  // The list drops its font before the font object is deleted.
  if (list) SendMessageA(list, WM_SETFONT, 0, FALSE);
  if (s->scroll && IsWindow(s->scroll)) DestroyWindow(s->scroll);
  if (s->font) DeleteObject(s->font);
  if (s->heading_font) DeleteObject(s->heading_font);
  for (HPEN pen : s->pens)
    if (pen) DeleteObject(pen);
  RemovePropA(dialog, PROP_NAME);
  delete s;
}

void paged_dialog_list_fill(HWND dialog) {
  paged_state* s = state_of(dialog);
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  if (!s || !list) return;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // collapsed follows the most recent row without PAGE_UNDER. For rows A (collapsed), A.x (under),
  // B (0), the list shows A and B.
  int collapsed = 0;
  int selected = -1;
  for (int i = 0; i < s->count; i++) {
    const options_page_rec& row = s->table[i];
    if (row.state & PAGE_UNDER) {
      if (collapsed) continue;
    } else {
      collapsed = row.state == PAGE_COLLAPSED;
    }
    // An absent row still set collapsed above, so its pages stay hidden while it is collapsed.
    if (row.first_id <= 0) continue;   // absent page
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.label));
    if (at < 0) continue;
    // The table index is the item data, so any row maps back to its page whatever its position.
    SendMessageA(list, LB_SETITEMDATA, at, i);
    if (i == *s->current) selected = static_cast<int>(at);
  }
  // When the current page is hidden under a collapsed category, selected stays -1 and the
  // selection is cleared.
  SendMessageA(list, LB_SETCURSEL, selected, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

int paged_dialog_row_index(HWND dialog, int row) {
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  if (!list || row < 0) return -1;
  LRESULT data = SendMessageA(list, LB_GETITEMDATA, row, 0);
  // An invalid row gives LB_ERR and so -1.
  return data == LB_ERR ? -1 : static_cast<int>(data);
}

int paged_dialog_is_paged(HWND dialog) { return dialog && state_of(dialog) ? 1 : 0; }

void paged_dialog_toggle(HWND dialog, int index) {
  paged_state* s = state_of(dialog);
  if (!s || index < 0 || index >= s->count || !is_category(s->table[index])) return;
  s->table[index].state = s->table[index].state == PAGE_COLLAPSED ? PAGE_EXPANDED : PAGE_COLLAPSED;
  // A page hidden by the collapse stays the current page; its category's row is selected.
  paged_dialog_list_fill(dialog);
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  // No selection after the refill means the current page was just hidden; its category's row is
  // selected instead.
  if (list && SendMessageA(list, LB_GETCURSEL, 0, 0) == LB_ERR) {
    int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int r = 0; r < rows; r++)
      if (paged_dialog_row_index(dialog, r) == index) SendMessageA(list, LB_SETCURSEL, r, 0);
  }
}

void paged_dialog_select(HWND dialog, int show, options_page_rec* table, int index) {
  paged_state* s = state_of(dialog);
  // Bounds are checked against the state's count only when there is a state.
  if (!table || index < 0) return;
  if (s && index >= s->count) return;
  int first = table[index].first_id;
  int n = paged_dialog_run(first, dialog_has_id, dialog);
  if (s && show) {
    // Positions are recorded where the controls stand now, and scrolling restarts at the top.
    s->shown.clear();
    s->scroll_pos = 0;
    RECT frame = frame_rect(dialog);
    int bottom = frame.top;
    for (int k = 0; k < n; k++) {
      HWND control = GetDlgItem(dialog, first + k);
      shown_control c;
      c.window = control;
      GetWindowRect(control, &c.rect);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c.rect), 2);
      s->shown.push_back(c);
      if (c.rect.bottom > bottom) bottom = static_cast<int>(c.rect.bottom);
    }
    s->extent = bottom - frame.top + 4;
    update_scroll(dialog, s);
  }
  // Shows or hides the whole run; shown controls go to their recorded place less scroll_pos.
  for (int k = 0; k < n; k++) {
    HWND control = GetDlgItem(dialog, first + k);
    if (show && s) {
      const shown_control& c = s->shown[static_cast<size_t>(k)];
      SetWindowPos(control, nullptr, c.rect.left, c.rect.top - s->scroll_pos, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
    if (show) {
      char class_name[32] = "";
      GetClassNameA(control, class_name, sizeof class_name);
      // Setting an empty selection at 0 keeps a shown edit from displaying its text all selected.
      if (_stricmp(class_name, "edit") == 0) SendMessageA(control, EM_SETSEL, 0, 0);
    }
  }
  // Forgetting the hidden page's controls stops later scrolling from moving them.
  if (s && !show) {
    s->shown.clear();
    if (s->scroll) ShowWindow(s->scroll, SW_HIDE);
  }
  HWND frame = GetDlgItem(dialog, PAGED_FRAME_ID);
  if (frame) InvalidateRect(frame, nullptr, TRUE);
}

// The second argument is not used. Reselecting the same page shows it again, which puts the scroll
// back to 0.
void paged_dialog_show_page(HWND dialog, int, options_page_rec* table, int* current) {
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  LRESULT row = list ? SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  int index = row == LB_ERR ? -1 : paged_dialog_row_index(dialog, static_cast<int>(row));
  if (index < 0 || !table || !current) {
    paged_dialog_beep();
    return;
  }
  // The old page is hidden first, and *current changes before the new page is shown, because the
  // frame's heading is drawn from *s->current.
  if (*current >= 0 && *current != index) paged_dialog_select(dialog, 0, table, *current);
  *current = index;
  paged_dialog_select(dialog, 1, table, index);
  InvalidateRect(dialog, nullptr, TRUE);
}

void paged_dialog_set_page(HWND list, int index) {
  if (!list) return;
  HWND dialog = GetParent(list);
  // Focus moves to the list only when the dialog is active, so no other window loses it.
  if (GetActiveWindow() == dialog) SetFocus(list);
  // A collapsed category is opened first, so that the rows of its pages show under it.
  paged_state* state = state_of(dialog);
  if (state && index >= 0 && index < state->count && state->table[index].state == PAGE_COLLAPSED)
    paged_dialog_toggle(dialog, index);
  // Finds the list row that holds index; none while the page is hidden or absent.
  int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  int row = -1;
  for (int r = 0; r < rows; r++)
    if (paged_dialog_row_index(dialog, r) == index) row = r;
  if (row < 0) {
    // Under a collapsed category: open it first.
    paged_state* s = state_of(dialog);
    if (s && index >= 0 && index < s->count) {
      for (int k = index - 1; k >= 0; k--)
        if (is_category(s->table[k])) {
          if (s->table[k].state == PAGE_COLLAPSED) paged_dialog_toggle(dialog, k);
          break;
        }
      rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
      for (int r = 0; r < rows; r++)
        if (paged_dialog_row_index(dialog, r) == index) row = r;
    }
  }
  // With row still -1 (an absent page) the selection is cleared, and the notification below makes
  // show_page beep.
  SendMessageA(list, LB_SETCURSEL, row, 0);
  // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent as a click would send it.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(PAGED_LIST_ID, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

int paged_dialog_mouse(HWND dialog, UINT message, POINT point) {
  paged_state* s = state_of(dialog);
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  if (!s || !list || message != WM_LBUTTONDOWN) return 0;
  RECT r;
  GetWindowRect(list, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  if (!PtInRect(&r, point)) return 0;
  POINT in_list = point;
  MapWindowPoints(dialog, list, &in_list, 1);
  LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(in_list.x, in_list.y));
  // A nonzero high word means the point lies outside the rows; the list handles the click itself.
  if (HIWORD(hit)) return 0;   // below the last row
  int index = paged_dialog_row_index(dialog, LOWORD(hit));
  int toggled = 0;
  // Clicks on page rows return 0 and leave selection to the list.
  if (index >= 0 && is_category(s->table[index])) {
    paged_dialog_toggle(dialog, index);
    // The category's row after the list was filled again: it becomes the selection.
    LRESULT rows = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < rows; row++) {
      if (paged_dialog_row_index(dialog, row) != index) continue;
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(PAGED_LIST_ID, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
      toggled = 1;
      break;
    }
  }
  if (GetActiveWindow() == dialog) SetFocus(list);
  return toggled;
}

// Returns WM_VKEYTOITEM codes: -2 when the key was used, -1 to leave it to the list.
int paged_dialog_key(HWND dialog, int key) {
  paged_state* s = state_of(dialog);
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  if (!s || !list) return -1;
  LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  int index = row == LB_ERR ? -1 : paged_dialog_row_index(dialog, static_cast<int>(row));
  if (index >= 0 && index < s->count && key == VK_LEFT && (s->table[index].state & PAGE_UNDER)) {
    // Left on a row under a category goes up to the category's row.
    for (int k = index - 1; k >= 0; k--)
      if (is_category(s->table[k])) {
        paged_dialog_set_page(list, k);
        return -2;
      }
    return -1;
  }
  if (index < 0 || !is_category(s->table[index])) return -1;
  bool collapsed = s->table[index].state == PAGE_COLLAPSED;
  // Space and Enter always flip; Right or + only opens a collapsed row; Left or - only closes an
  // expanded one. Right on an expanded category gives -1.
  bool flip = key == VK_SPACE || key == VK_RETURN || (collapsed && (key == VK_RIGHT || key == VK_ADD)) ||
              (!collapsed && (key == VK_LEFT || key == VK_SUBTRACT));
  if (!flip) return -1;
  paged_dialog_toggle(dialog, index);
  return -2;
}

int paged_dialog_char(HWND, int ch) { return ch == ' ' || ch == '\r' ? -2 : -1; }

int paged_dialog_focus_check(HWND dialog) {
  paged_state* s = state_of(dialog);
  HWND list = GetDlgItem(dialog, PAGED_LIST_ID);
  if (!s || !list) return 0;
  LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  int index = row == LB_ERR ? -1 : paged_dialog_row_index(dialog, static_cast<int>(row));
  // Nothing is done when the selection already shows the current page.
  if (index == *s->current) return 0;
  int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // When the current page's row is not listed (under a collapsed category), the loop finds nothing
  // and 0 is returned.
  for (int r = 0; r < rows; r++)
    if (paged_dialog_row_index(dialog, r) == *s->current) {
      SendMessageA(list, LB_SETCURSEL, r, 0);
      SendMessageA(list, LB_SETCARETINDEX, r, FALSE);
      // The keys go to the list, on the shown page's row.
      SetFocus(list);
      return 1;
    }
  return 0;
}

void paged_dialog_scroll(HWND dialog, WPARAM wParam) {
  paged_state* s = state_of(dialog);
  if (!s || !s->scroll) return;
  // A line is 10 pixels and a page is the frame height.
  RECT frame = frame_rect(dialog);
  int page = frame.bottom - frame.top;
  // With extent 400 and a 250-pixel frame, limit is 150: PAGEDOWN from 0 gives 250, which is
  // clamped to 150.
  int limit = s->extent - page;
  if (limit < 0) limit = 0;
  int pos = s->scroll_pos;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= 10; break;
    case SB_LINEDOWN: pos += 10; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The thumb position comes from the 16-bit high word of wParam.
    case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = limit; break;
    // Other codes, such as SB_ENDSCROLL, change nothing.
    default: return;
  }
  if (pos > limit) pos = limit;
  if (pos < 0) pos = 0;
  if (pos == s->scroll_pos) return;
  s->scroll_pos = pos;
  SetScrollPos(s->scroll, SB_CTL, pos, TRUE);
  place_shown(dialog, s);
}

int paged_dialog_scroll_shown(HWND dialog) {
  paged_state* s = state_of(dialog);
  // Reads the WS_VISIBLE style bit, so the answer does not depend on whether the dialog itself is
  // visible.
  return s && s->scroll && (GetWindowLongA(s->scroll, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
}

int paged_dialog_measure_item(HWND dialog, MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlID != PAGED_LIST_ID) return 0;
  paged_state* s = state_of(dialog);
  TEXTMETRICA tm = {};
  HDC dc = GetDC(dialog);
  // Without a state, which is the case when the list is measured before paged_dialog_init, the
  // stock GUI font is measured.
  HGDIOBJ old = SelectObject(dc, s && s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // The row height is the font height plus 2 pixels.
  item->itemHeight = static_cast<UINT>(tm.tmHeight + 2);
  return 1;
}

int paged_dialog_draw_item(HWND dialog, const DRAWITEMSTRUCT* item) {
  paged_state* s = state_of(dialog);
  if (!item || !s) return 0;
  HDC dc = item->hDC;
  if (item->CtlID == PAGED_LIST_ID) {
    // An empty list asks for a focus item with itemID -1; nothing is drawn, but the message counts
    // as handled.
    if (item->itemID == static_cast<UINT>(-1)) return 1;
    int index = static_cast<int>(item->itemData);
    if (index < 0 || index >= s->count) return 1;
    const options_page_rec& row = s->table[index];
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    HBRUSH back = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(dc, &item->rcItem, back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
    RECT text = item->rcItem;
    // The row is indented by 2 + indent * indent_step pixels.
    text.left += 2 + row.indent * s->indent_step;
    if (is_category(row)) {
      // A small box with "+" while collapsed, "-" while expanded.
      int h = item->rcItem.bottom - item->rcItem.top;
      // For a row height of 15 the box is 9 pixels, centred with 3 pixels above; it is never
      // smaller than 5.
      int size = h - 6 > 5 ? h - 6 : 5;
      int x = text.left, y = item->rcItem.top + (h - size) / 2;
      HGDIOBJ old_pen = SelectObject(dc, GetStockObject(selected ? WHITE_PEN : BLACK_PEN));
      HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, x, y, x + size, y + size);
      MoveToEx(dc, x + 2, y + size / 2, nullptr);
      LineTo(dc, x + size - 2, y + size / 2);
      // The horizontal stroke is always drawn; this vertical one turns it into "+" while
      // collapsed.
      if (row.state == PAGE_COLLAPSED) {
        MoveToEx(dc, x + size / 2, y + 2, nullptr);
        LineTo(dc, x + size / 2, y + size - 2);
      }
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      text.left += size + 4;
    }
    DrawTextA(dc, row.label, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    if ((item->itemState & ODS_FOCUS) && selected) DrawFocusRect(dc, &item->rcItem);
    return 1;
  }
  if (item->CtlID == PAGED_FRAME_ID) {
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // Sunken edge, two lines deep: the outer line shadow on the top and left and highlight
    // on the bottom and right, the inner one button face on the top and left and the window
    // colour on the bottom and right.
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Row 0 is the outer line, drawn with shadow (2) on the top and left and highlight (3) on the
    // bottom and right; row 1 is the inner line, drawn with button face (0) and window (1).
    const int outer_light[2][2] = {{2, 3}, {0, 1}};   // pens: top-left, bottom-right
    for (int line = 0; line < 2; line++) {
      RECT e = r;
      InflateRect(&e, -line, -line);
      // Stops when the frame is too small to hold a line.
      if (e.right - e.left < 2 || e.bottom - e.top < 2) break;
      HPEN top_left = s->pens[outer_light[line][0]];
      HPEN bottom_right = s->pens[outer_light[line][1]];
      SelectObject(dc, top_left ? top_left : GetStockObject(BLACK_PEN));
      // Each line is drawn from the bottom-left corner up and across in the top-left pen, then
      // down and back along the bottom in the bottom-right pen.
      MoveToEx(dc, e.left, e.bottom - 1, nullptr);
      LineTo(dc, e.left, e.top);
      LineTo(dc, e.right - 1, e.top);
      SelectObject(dc, bottom_right ? bottom_right : GetStockObject(WHITE_PEN));
      LineTo(dc, e.right - 1, e.bottom - 1);
      LineTo(dc, e.left, e.bottom - 1);
    }
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, old_pen);
    int current = s->current ? *s->current : -1;
    if (current >= 0 && current < s->count) {
      char heading[64];
      // A label of up to 51 characters plus six blanks and the terminator fits in 64 bytes.
      wsprintfA(heading, "   %s   ", s->table[current].label);
      HGDIOBJ old = SelectObject(dc, s->heading_font ? s->heading_font : GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      RECT text = r;
      text.bottom = text.top + heading_height(s);
      // The heading sits in a band heading_height tall, nudged 3 pixels right and 2 down.
      OffsetRect(&text, 3, 2);
      DrawTextA(dc, heading, -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
    }
    return 1;
  }
  // Items of other controls return 0, leaving them to the dialog procedure.
  return 0;
}
