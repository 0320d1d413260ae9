// The Colors dialog (170): the colour of each item and the 16 palette colours. The items'
// indices are changed in place (their saved index restores them on Cancel); the palette is
// changed in a working copy that OK puts in place.
#include <windows.h>
#include <commdlg.h>
#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/help.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"

namespace {

enum { ID_ITEMS = 146, ID_RESET = 147, ID_HELP = 9 };
constexpr int HELP_COLOURS = 60;

// The preview (dialog units): the item samples in two columns, the editbox and nick list
// samples, then the palette row.
constexpr RECT PREVIEW = {7, 26, 183, 160};
constexpr RECT PALETTE_ROW = {7, 166, 243, 182};

struct dialog_state {
  RECT samples[COLOUR_ITEM_SLOTS];   // pixels; empty for items without a sample
  RECT squares[PALETTE_COLOURS];
  RECT preview;
  HFONT font;
  COLORREF custom[16];
};
dialog_state state;

RECT dialog_rect(HWND dialog, RECT units) {
  MapDialogRect(dialog, &units);
  return units;
}

int selected_slot(HWND dialog) {
  LRESULT slot = SendDlgItemMessageA(dialog, ID_ITEMS, CB_GETCURSEL, 0, 0);
  return slot == CB_ERR ? 0 : static_cast<int>(slot);
}

COLORREF work_colour(int index) {
  return colour_palette_work[((index % PALETTE_COLOURS) + PALETTE_COLOURS) % PALETTE_COLOURS];
}

// Lays out the samples: the text items over the background in two columns, then the
// editbox and nick list samples with their text colours.
void layout(HWND dialog) {
  memset(state.samples, 0, sizeof state.samples);
  state.preview = dialog_rect(dialog, PREVIEW);
  RECT row = dialog_rect(dialog, PALETTE_ROW);
  int width = (row.right - row.left) / PALETTE_COLOURS;
  for (int i = 0; i < PALETTE_COLOURS; i++)
    state.squares[i] = {row.left + i * width, row.top, row.left + (i + 1) * width - 2, row.bottom};
  int line = dialog_rect(dialog, RECT{0, 0, 0, 9}).bottom;
  int half = (state.preview.right - state.preview.left) / 2;
  int y = state.preview.top + 4, column = 0;
  for (int slot = 0; slot < COLOUR_ITEM_SLOTS && colour_item_table[slot].name[0]; slot++) {
    if (slot == COLOUR_ITEM_BACKGROUND || slot >= COLOUR_ITEM_EDITBOX) continue;
    int x = state.preview.left + 4 + column * half;
    state.samples[slot] = {x, y, x + half - 8, y + line};
    if (++column == 2) {
      column = 0;
      y += line;
    }
  }
  if (column) y += line;
  y += 4;
  int left = state.preview.left + 4, mid = state.preview.left + half;
  state.samples[COLOUR_ITEM_EDITBOX] = {left, y, mid - 4, y + line + 4};
  state.samples[COLOUR_ITEM_LISTBOX] = {mid + 4, y, state.preview.right - 4, y + line + 4};
  state.samples[COLOUR_ITEM_BACKGROUND] = state.preview;
}

void fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void paint(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  HGDIOBJ old_font = SelectObject(dc, state.font ? static_cast<HGDIOBJ>(state.font)
                                                 : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const colour_item* t = colour_item_table;
  fill(dc, state.preview, work_colour(t[COLOUR_ITEM_BACKGROUND].index));
  for (int slot = 1; slot < COLOUR_ITEM_EDITBOX && t[slot].name[0]; slot++) {
    RECT r = state.samples[slot];
    SetTextColor(dc, work_colour(t[slot].index));
    DrawTextA(dc, t[slot].name, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  struct {
    int box, text;
    const char* sample;
  } boxes[] = {{COLOUR_ITEM_EDITBOX, COLOUR_ITEM_EDITBOX_TEXT, "Editbox text"},
               {COLOUR_ITEM_LISTBOX, COLOUR_ITEM_LISTBOX_TEXT, "Listbox text"}};
  for (const auto& box : boxes) {
    RECT r = state.samples[box.box];
    fill(dc, r, work_colour(t[box.box].index));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    InflateRect(&r, -3, -1);
    SetTextColor(dc, work_colour(t[box.text].index));
    DrawTextA(dc, box.sample, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  int chosen = t[selected_slot(dialog)].index % PALETTE_COLOURS;
  for (int i = 0; i < PALETTE_COLOURS; i++) {
    colour_square_draw(dc, &state.squares[i], i, colour_palette_work[i],
                       static_cast<HBRUSH>(GetStockObject(i == chosen ? BLACK_BRUSH : GRAY_BRUSH)));
  }
  SelectObject(dc, old_font);
  EndPaint(dialog, &ps);
}

void repaint(HWND dialog) {
  RECT all = state.preview;
  UnionRect(&all, &all, &state.squares[0]);
  UnionRect(&all, &all, &state.squares[PALETTE_COLOURS - 1]);
  InvalidateRect(dialog, &all, TRUE);
}

int square_at(POINT point) {
  for (int i = 0; i < PALETTE_COLOURS; i++)
    if (PtInRect(&state.squares[i], point)) return i;
  return -1;
}

// The palette colour of a square through the system colour chooser.
void choose_square(HWND dialog, int square) {
  CHOOSECOLORA choose = {};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = dialog;
  choose.rgbResult = colour_palette_work[square];
  choose.lpCustColors = state.custom;
  choose.Flags = CC_RGBINIT | CC_ENABLEHOOK | CC_FULLOPEN;
  choose.lpfnHook = ColorHook;
  if (!ChooseColorA(&choose)) return;
  HDC screen = GetDC(nullptr);
  COLORREF mapped = screen ? GetNearestColor(screen, choose.rgbResult) : choose.rgbResult;
  if (screen) ReleaseDC(nullptr, screen);
  colour_palette_work[square] = mapped == CLR_INVALID ? choose.rgbResult : mapped;
  repaint(dialog);
}

void on_click(HWND dialog, POINT point, bool right) {
  int square = square_at(point);
  if (square >= 0) {
    if (right) {
      choose_square(dialog, square);
      return;
    }
    colour_item_table[selected_slot(dialog)].index = square;
    repaint(dialog);
    return;
  }
  if (right || !PtInRect(&state.preview, point)) return;
  int hit = COLOUR_ITEM_BACKGROUND;
  for (int slot = 1; slot < COLOUR_ITEM_SLOTS && colour_item_table[slot].name[0]; slot++)
    if (PtInRect(&state.samples[slot], point)) hit = slot;
  SendDlgItemMessageA(dialog, ID_ITEMS, CB_SETCURSEL, static_cast<WPARAM>(hit), 0);
  repaint(dialog);
}

void reset(HWND dialog) {
  colour_item saved[COLOUR_ITEM_SLOTS];
  memcpy(saved, colour_item_table, sizeof saved);
  colour_items_defaults();
  for (int slot = 0; slot < COLOUR_ITEM_SLOTS; slot++) colour_item_table[slot].saved_index = saved[slot].saved_index;
  for (int i = 0; i < PALETTE_COLOURS; i++) colour_palette_work[i] = palette_default_rgb(nullptr, i);
  repaint(dialog);
}

void finish(HWND dialog, bool ok) {
  if (ok) {
    memcpy(colour_palette, colour_palette_work, sizeof colour_palette_work);
    for (int i = PALETTE_COLOURS; i < PALETTE_SLOTS; i++) colour_palette[i] = colour_palette[0];
    colours_changed();
    colours_save();
    palette_save();
    cnick_recolour_all();
  } else {
    for (colour_item& item : colour_item_table) item.index = item.saved_index;
  }
  if (state.font) DeleteObject(state.font);
  state.font = nullptr;
  EndDialog(dialog, ok ? 1 : 0);
}

INT_PTR CALLBACK colours_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      memcpy(colour_palette_work, colour_palette, sizeof colour_palette_work);
      for (colour_item& item : colour_item_table) item.saved_index = item.index;
      for (int slot = 0; slot < COLOUR_ITEM_SLOTS && colour_item_table[slot].name[0]; slot++)
        SendDlgItemMessageA(dialog, ID_ITEMS, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(colour_item_table[slot].name));
      SendDlgItemMessageA(dialog, ID_ITEMS, CB_SETCURSEL, 0, 0);
      for (COLORREF& c : state.custom) c = RGB(255, 255, 255);
      HDC screen = GetDC(nullptr);
      int height = -MulDiv(8, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
      if (screen) ReleaseDC(nullptr, screen);
      state.font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
      layout(dialog);
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_PAINT:
      paint(dialog);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      on_click(dialog, point, message == WM_RBUTTONDOWN);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case ID_ITEMS:
          if (HIWORD(wparam) == CBN_SELCHANGE) repaint(dialog);
          return TRUE;
        case ID_RESET: reset(dialog); return TRUE;
        case IDOK: finish(dialog, true); return TRUE;
        case IDCANCEL: finish(dialog, false); return TRUE;
        case ID_HELP: {
          // The dialog's key, through the help opener, which also reports a missing file.
          char key[16];
          snprintf(key, sizeof key, "%d", HELP_COLOURS);
          help_show(key);
          return TRUE;
        }
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

UINT_PTR CALLBACK ColorHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    dialog_place(dialog, 30);
    return 1;
  }
  return 0;
}

void colours_dialog_open() {
  run_dialog(active_window ? active_window : main_window, 170, colours_dialog_proc);
}
