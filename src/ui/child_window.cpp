/*
 * Handles the messages of the program's text windows, whether MDI children or desktop windows, and
 * of their editboxes. mdi_child_proc hands each message to a helper: painting and erasing through
 * window_paint_text and the background picture, owner-drawn list rows with inline control codes,
 * scrolling through window_scroll_apply, activation through window_focus_activate, and keys
 * arriving as WM_CHILD_KEY through window_key_command. The helpers look the window_rec up again by
 * handle after calls that run events or scripts, since these can destroy the window. The editbox
 * subclass keeps the box's previous procedure in a window property, shows the first line of a
 * pasted block, and turns the mouse wheel into scroll messages posted to the parent.
 */
#include "ui/child_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/ids.h"
#include "core/layout.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/background.h"
#include "ui/clicks.h"
#include "ui/colour_popup.h"
#include "ui/colours.h"
#include "ui/completion.h"
#include "ui/find_text.h"
#include "ui/hotlink.h"
#include "ui/marker.h"
#include "ui/mouse.h"
#include "ui/msgflash.h"
#include "ui/nick_colours.h"
#include "ui/nicklist.h"
#include "ui/switchbar.h"
#include "ui/text_mark.h"
#include "ui/toolbar.h"
#include "ui/window.h"

// Each flag is a reference into option_values, with row id / 100 and column id % 100, so a change
// of the option is seen here at once; arrangement_post posts the matching command for any value
// other than 1.
int& window_tile_flag = option_values[OPT_VIEW_TILE / 100][OPT_VIEW_TILE % 100];
int& window_cascade_flag = option_values[OPT_VIEW_CASCADE / 100][OPT_VIEW_CASCADE % 100];
int& window_arrange_flag = option_values[OPT_VIEW_ARRANGE / 100][OPT_VIEW_ARRANGE % 100];

// When set, window_focus_activate skips UpdateWindow and counts the window as shown even while it
// is still hidden.
int window_focus_paint_later;
// The last window and shown state reported through WM_CHILD_ACTIVE; -1 never equals a real state
// (0 or 1), so the first report always goes out.
HWND last_active_reported;
int last_active_shown = -1;
// Number of WM_CHILD_MAXIMISED messages posted and not yet handled.
int maximise_pending;
int find_dialog_open;
// Key code, its character and the repeat bit of the KEYDOWN or KEYUP event being raised; all three
// are 0 outside key_event.
int key_event_code;
int key_event_char;
int key_event_repeat;
editbox_hooks_rec editbox_hooks;
// Optional callback that window_focus_activate runs once active_window is set; NULL means none.
void (*child_window_activated)();

// Arrangement commands posted to the frame and not yet handled (bits of arrangement_bit):
// a burst of windows opening or closing arranges the frame once, not once per window.
static int arrangement_posted;

// Gives each of the three arrangement commands its own bit in arrangement_posted; any other
// command gives 0.
static int arrangement_bit(int command) {
  return command == CMD_ARRANGE ? 1 : command == CMD_TILE ? 2 : command == CMD_CASCADE ? 4 : 0;
}

// Called when the frame has handled a command, so the next opening or closing of a window may post
// it again.
void arrangement_done(int command) { arrangement_posted &= ~arrangement_bit(command); }

namespace {

// Name of the window property that holds the editbox's previous procedure while
// editbox_subclass_proc is installed.
constexpr const char* EDITBOX_PROC_PROPERTY = "VarnEditboxProc";
// Text length at which every further change of the editbox beeps.
constexpr int EDITBOX_BEEP_LENGTH = 450;
// Size of each topic buffer in channels_list_compare.
constexpr int CHANNELS_LIST_TEXT_SIZE = TEXT_MAX + 1;

// The window whose editbox owns the Tab cycling of the "/msg" nick history.
HWND msg_cycle_owner;


// Child windows of the MDI client use the MDI default handling; desktop windows the plain
// one.
bool is_mdi_child(HWND window) {
  // A window counts as an MDI child only with WS_CHILD and mdi_client as its parent; any other
  // window, or any window while mdi_client is NULL, gets DefWindowProc.
  return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && mdi_client &&
         GetParent(window) == mdi_client;
}

// Every message not fully handled ends here, so MDI children keep the activation, maximising and
// system-menu behaviour that DefMDIChildProc gives them.
LRESULT default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (is_mdi_child(window)) return DefMDIChildProcA(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

// The window's own shown state (a child of a hidden frame is still shown).
bool window_is_shown(HWND window) {
  return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

POINT point_of(LPARAM lparam) {
  // The coordinates pass through short so that positions left of or above the client area keep
  // their negative sign.
  POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  return point;
}

// A control's window rectangle in the client coordinates of its parent window.
RECT control_rect(HWND window, HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  // The rectangle's two corners are mapped as two POINTs from screen coordinates (NULL) into the
  // window's client coordinates.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The editbox text holds a line break: a pasted block, or Enter in a rich editbox.
bool editbox_has_line_break(HWND editbox) {
  int length = GetWindowTextLengthA(editbox);
  if (length <= 0) return false;
  // The buffer holds the whole text plus its terminator; either CR or LF counts as a break.
  std::vector<char> text(static_cast<size_t>(length) + 1);
  GetWindowTextA(editbox, text.data(), length + 1);
  return strchr(text.data(), '\n') || strchr(text.data(), '\r');
}

void palette_realise(const window_rec* rec) {
  if (!rec->palette || !rec->hwnd) return;
  HDC dc = GetDC(rec->hwnd);
  // The palette is selected as foreground (FALSE) and realised, then the previous palette goes
  // back as background before the DC is released.
  HPALETTE old = SelectPalette(dc, rec->palette, FALSE);
  RealizePalette(dc);
  if (old) SelectPalette(dc, old, TRUE);
  ReleaseDC(rec->hwnd, dc);
}

// Restores the event window after an event, unless it was destroyed meanwhile.
void event_window_restore(HWND saved) {
  // IsWindow guards against an event handler that closed the saved window: event_window then
  // becomes NULL rather than a dead handle.
  event_window = saved && !IsWindow(saved) ? nullptr : saved;
}

void arrangement_post_once(int command) {
  int bit = arrangement_bit(command);
  // A command already posted and not yet handled isn't posted again; the bit is set only when
  // PostMessage succeeded, so a failed post is tried again the next time.
  if (arrangement_posted & bit) return;
  if (PostMessageA(main_window, WM_COMMAND, static_cast<WPARAM>(command), 0))
    arrangement_posted |= bit;
}

// WM_SHOWWINDOW and WM_DESTROY: the automatic arrangement of the frame. Arranging the icons
// restores a minimised frame, which only the user's own command should do: a window opened
// while the frame is minimised (the Status window of a frame that starts minimised, a query
// from outside) leaves it minimised.
void arrangement_post() {
  if (!main_window) return;
  // Tiling wins over cascading: cascade is posted only when the tile flag is 1.
  if (window_arrange_flag != 1 && !IsIconic(main_window)) arrangement_post_once(CMD_ARRANGE);
  if (window_tile_flag != 1)
    arrangement_post_once(CMD_TILE);
  else if (window_cascade_flag != 1)
    arrangement_post_once(CMD_CASCADE);
}

// KEYDOWN and KEYUP of a window.
void key_event(HWND window, WPARAM key, LPARAM flags, int up) {
  HWND saved = event_window;
  event_window = window;
  key_event_code = static_cast<int>(key);
  // The low word of MapVirtualKey's result is the character; the mask drops the high bit that
  // marks a dead key.
  key_event_char = static_cast<int>(MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_CHAR) & 0xFFFF);
  // Bit 30 of the key flags is the previous key state, so 1 marks an auto-repeated key.
  key_event_repeat = static_cast<int>((static_cast<unsigned long long>(flags) >> 30) & 1);
  // The halt flag is cleared before raising, so each key event starts with no halt set.
  event_halt_flag = 0;
  if (up)
    window_event_raise(nullptr, "KEYUP", EVENT_KEYUP, 0);
  else
    window_event_raise(nullptr, "KEYDOWN", EVENT_KEYDOWN, 0);
  // After event_window is restored, the three key values go back to 0, so nothing outside this
  // event reads a stale key.
  event_window_restore(saved);
  key_event_code = 0;
  key_event_char = 0;
  key_event_repeat = 0;
}

// WM_CHILD_ACTIVE: the activation report and the ACTIVE event.
void active_event(HWND window) {
  app_activation_update(1, 1);
  HWND saved = event_window;
  event_window = window;
  window_event_raise(nullptr, "ACTIVE", EVENT_ACTIVE, 0);
  event_window_restore(saved);
}

// The text of a list box row (at most TEXT_MAX - 1 characters); "" when there is none.
std::string listbox_text(HWND listbox, int index) {
  // LB_ERR or an empty row gives ""; the buffer is sized from LB_GETTEXTLEN plus the terminator.
  LRESULT length = SendMessageA(listbox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length <= 0) return std::string();
  std::vector<char> text(static_cast<size_t>(length) + 1);
  LRESULT got = SendMessageA(listbox, LB_GETTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(text.data()));
  if (got == LB_ERR) return std::string();
  text[static_cast<size_t>(length)] = 0;
  std::string result(text.data());
  if (result.size() >= TEXT_MAX) result.resize(TEXT_MAX - 1);
  return result;
}

bool is_prefix_symbol(char c) {
  // The NUL check is needed because strchr finds the terminator of prefix_symbols when c is 0,
  // which would count as a symbol.
  return c && strchr(server_features.prefix_symbols, c) != nullptr;
}

// The selected nicks of a channel's nick list, without their prefix symbols, joined by
// blanks; cut so that the whole stays within one line.
std::string selected_nicks(const window_rec* rec) {
  std::string nicks;
  if (!rec->listbox) return nicks;
  LRESULT count = SendMessageA(rec->listbox, LB_GETSELCOUNT, 0, 0);
  if (count == LB_ERR || count <= 0) return nicks;
  std::vector<int> items(static_cast<size_t>(count));
  // The second call returns how many indices it wrote, and that count bounds the loop below.
  count = SendMessageA(rec->listbox, LB_GETSELITEMS, static_cast<WPARAM>(count),
                       reinterpret_cast<LPARAM>(items.data()));
  for (int i = 0; i < count; i++) {
    std::string nick = listbox_text(rec->listbox, items[static_cast<size_t>(i)]);
    // Leading prefix symbols are stripped, so "@+nick" gives "nick" when @ and + are among the
    // server's symbols; a row made only of symbols is skipped.
    size_t start = 0;
    while (start < nick.size() && is_prefix_symbol(nick[start])) start++;
    nick.erase(0, start);
    if (nick.empty()) continue;
    // The loop stops at the first nick that would push the joined text, with its blank, past
    // LINE_TEXT_MAX - 20 characters, so no later nick is added even when it is shorter.
    if (nicks.size() + 1 + nick.size() > static_cast<size_t>(LINE_TEXT_MAX) - 20) break;
    if (!nicks.empty()) nicks += ' ';
    nicks += nick;
  }
  return nicks;
}

// ---- owner-drawn rows

struct draw_fonts {
  HFONT base;
  HFONT bold;
  HFONT underline;
  HFONT bold_underline;
};

// Creates each bold and underline variant of the base font at most once per draw_coded_text call
// and keeps it in its slot; if the base font can't be read or the variant can't be made, the base
// font is used.
HFONT font_variant(draw_fonts* fonts, bool bold, bool underline) {
  if (!bold && !underline) return fonts->base;
  HFONT* slot = bold && underline ? &fonts->bold_underline : bold ? &fonts->bold : &fonts->underline;
  if (!*slot) {
    LOGFONTA font = {};
    if (GetObjectA(fonts->base, sizeof font, &font) == 0) return fonts->base;
    if (bold) font.lfWeight = FW_BOLD;
    if (underline) font.lfUnderline = TRUE;
    *slot = CreateFontIndirectA(&font);
    if (!*slot) return fonts->base;
  }
  return *slot;
}

// Draws a row's text with its control codes (bold, colour, plain, reverse, underline) from
// the left of the rectangle; `foreground` and `background` are the row's own colours. A tab
// moves on to the next of the window's tab stops (WINDOW_TAB_STOPS of them, in average
// character widths; NULL for a stop every 8 characters).
void draw_coded_text(HDC dc, const RECT& rect, const char* text, COLORREF foreground,
                     COLORREF background, const int* tab_stops) {
  draw_fonts fonts = {static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)), nullptr, nullptr,
                      nullptr};
  // A font is selected only when it changes: selecting one costs the display driver a look
  // at its settings every time, and most rows are drawn in the font already selected.
  HFONT selected = fonts.base;
  bool bold = false, underline = false, reverse = false;
  int fg = -1, bg = -1;   // -1: the row's own colour
  // Text starts 2 pixels in from the left edge, and tab columns are measured from there too.
  int x = rect.left + 2;
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  // Tab stops are counted in average character widths; a font that reports a width of 0 uses 8
  // pixels.
  const int unit = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8;
  const char* p = text;
  // The loop ends at the end of the text or once the pen is past the right edge; the clipping
  // below cuts a run that straddles that edge.
  while (*p && x < rect.right) {
    // A run is the stretch of plain characters up to the next control code or tab.
    const char* run = p;
    while (*p && *p != CODE_BOLD && *p != CODE_COLOUR && *p != CODE_PLAIN &&
           *p != CODE_REVERSE && *p != CODE_UNDERLINE && *p != '\t')
      p++;
    if (p > run) {
      COLORREF text_colour = fg >= 0 ? colour_rgb(fg) : foreground;
      COLORREF back_colour = bg >= 0 ? colour_rgb(bg) : background;
      if (reverse) std::swap(text_colour, back_colour);
      HFONT font = font_variant(&fonts, bold, underline);
      if (font != selected) {
        SelectObject(dc, font);
        selected = font;
      }
      SetTextColor(dc, text_colour);
      SetBkColor(dc, back_colour);
      // The background is painted only under an explicit background colour or reverse; otherwise
      // the row's filled background shows through.
      SetBkMode(dc, bg >= 0 || reverse ? OPAQUE : TRANSPARENT);
      int length = static_cast<int>(p - run);
      SIZE size = {};
      GetTextExtentPoint32A(dc, run, length, &size);
      RECT clip = rect;
      // ETO_CLIPPED with the row rectangle keeps a long run from spilling into the next row.
      ExtTextOutA(dc, x, rect.top, ETO_CLIPPED, &clip, run, static_cast<UINT>(length), nullptr);
      x += size.cx;
    }
    if (!*p) break;
    switch (*p) {
      case '\t': {
        // The first stop right of the text so far; past the last one, every 8 characters.
        int column = x - (rect.left + 2);
        int stop = -1;
        // With a unit of 7 and stops 10 and 20, text ending at column 80 passes 70 and goes to
        // 140; at column 150, past both stops, it goes to (150 / 56 + 1) * 56 = 168.
        for (int i = 0; tab_stops && i < WINDOW_TAB_STOPS && stop < 0; i++)
          if (tab_stops[i] * unit > column) stop = tab_stops[i] * unit;
        if (stop < 0) stop = (column / (8 * unit) + 1) * 8 * unit;
        x = rect.left + 2 + stop;
        p++;
        break;
      }
      case CODE_BOLD: bold = !bold; p++; break;
      case CODE_UNDERLINE: underline = !underline; p++; break;
      case CODE_REVERSE: reverse = !reverse; p++; break;
      case CODE_PLAIN:
        bold = underline = reverse = false;
        fg = bg = -1;
        p++;
        break;
      case CODE_COLOUR: {
        int new_fg = fg, new_bg = bg;
        // text_measure_codes reads the colour numbers after the code and returns how many
        // characters they take; a bare colour code (0 used) puts both colours back to the row's
        // own, and the pointer skips the code and its digits.
        int used = text_measure_codes(p, &new_fg, &new_bg, -1, -1);
        fg = used ? new_fg : -1;
        bg = used ? new_bg : -1;
        p += 1 + used;
        break;
      }
    }
  }
  // The base font goes back into the DC before the variants are deleted, since a font still
  // selected into a DC must not be deleted.
  if (selected != fonts.base) SelectObject(dc, fonts.base);
  if (fonts.bold) DeleteObject(fonts.bold);
  if (fonts.underline) DeleteObject(fonts.underline);
  if (fonts.bold_underline) DeleteObject(fonts.bold_underline);
}

LRESULT draw_item(HWND window, DRAWITEMSTRUCT* item) {
  // Only list box rows are drawn here; other control types go to the default procedure.
  if (!item || item->CtlType != ODT_LISTBOX) return default_proc(window, WM_DRAWITEM, 0, 0);
  HDC dc = item->hDC;
  RECT rect = item->rcItem;
  COLORREF foreground = colour_rgb(colour_listbox_text);
  COLORREF background = colour_rgb(colour_listbox);
  // A nick colour for the row, when cnick_listbox_colour gives one (0 or more), replaces the
  // list's text colour.
  int nick_colour = cnick_listbox_colour(window, static_cast<int>(item->itemID));
  if (nick_colour >= 0) foreground = colour_rgb(nick_colour);
  window_rec* rec = window_find_by_hwnd(window);
  // The Links List keeps the colour of each line's depth as the line's data.
  if (rec && rec->type == WINDOW_LINKS && item->itemID != static_cast<UINT>(-1))
    foreground = colour_rgb(static_cast<int>(item->itemData % 16));
  // A selected row swaps its text and background colours, and draw_coded_text gets the swapped
  // pair as the row's own colours.
  if (item->itemState & ODS_SELECTED) std::swap(foreground, background);
  // An itemID of -1 means an empty list box that only draws its focus rectangle, so the row gets
  // no fill and no text.
  if (item->itemID != static_cast<UINT>(-1)) {
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    std::string text = listbox_text(item->hwndItem, static_cast<int>(item->itemID));
    draw_coded_text(dc, rect, text.c_str(), foreground, background,
                    rec ? rec->tab_stops : nullptr);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &rect);
  return TRUE;
}

// ---- the messages of the table

LRESULT on_command(HWND window, WPARAM wparam, LPARAM lparam) {
  int id = LOWORD(wparam);
  int code = HIWORD(wparam);
  window_rec* rec = window_find_by_hwnd(window);
  // Commands 119 to 121 go to the window kind's command handler, if the kind has one.
  if (id >= 119 && id <= 121) {
    if (window_kind_of(rec).command) window_kind_of(rec).command(window, id);
  } else if (id == WINDOW_LISTBOX_ID) {
    if (rec) {
      // rec->list_focus follows LBN_SETFOCUS and LBN_KILLFOCUS of the list box.
      if (code == LBN_DBLCLK) clicks_listbox_dblclick(rec, code);
      else if (code == LBN_SETFOCUS) rec->list_focus = 1;
      else if (code == LBN_KILLFOCUS) rec->list_focus = 0;
    }
  } else if (id == WINDOW_EDITBOX_ID) {
    // The program's own changes of the text (completion, history) are not the user's.
    if (code == EN_CHANGE && rec && rec->editbox && !editbox_text_setting) {
      msg_cycle_reset();
      // Every change at or past EDITBOX_BEEP_LENGTH characters beeps.
      if (GetWindowTextLengthA(rec->editbox) >= EDITBOX_BEEP_LENGTH) sound_beep(0);
      bool multi_line = (GetWindowLongA(rec->editbox, GWL_STYLE) & ES_MULTILINE) != 0;
      // A box that keeps several lines is sent by Enter only. A plain box sends a pasted
      // block at once; a rich editbox shows it until Enter (a line break while Enter is
      // down).
      bool sent = rec->rich_editbox ? GetKeyState(VK_RETURN) < 0 : multi_line;
      // When a multi-line hook claims the window, the text stays in the box; otherwise text
      // holding a line break is sent at once through the enter hook, with 0 as its second
      // argument.
      if (sent && !(editbox_hooks.is_multiline && editbox_hooks.is_multiline(window)) && editbox_has_line_break(rec->editbox))
        if (editbox_hooks.enter) editbox_hooks.enter(window, 0);
    }
  } else {
    // Any other id is reposted as a system command, so it reaches the WM_SYSCOMMAND handling after
    // this message has returned.
    PostMessageA(window, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
  }
  // A handler above may have destroyed the window, and then the default procedure is not called
  // for the dead handle.
  if (!IsWindow(window)) return 0;
  return default_proc(window, WM_COMMAND, wparam, lparam);
}

void on_parent_notify(HWND window, WPARAM wparam, LPARAM lparam) {
  // Only right-button presses on child controls matter here; lparam holds the point in this
  // window's client coordinates.
  if (LOWORD(wparam) != WM_RBUTTONDOWN) return;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  POINT point = point_of(lparam);
  // A right click on the editbox only gives it the focus.
  if (rec->editbox) {
    RECT rect = control_rect(window, rec->editbox);
    if (PtInRect(&rect, point)) {
      if (GetFocus() != rec->editbox) SetFocus(rec->editbox);
      return;
    }
  }
  if (rec->listbox && window_is_shown(rec->listbox)) {
    RECT rect = control_rect(window, rec->listbox);
    LONG style = GetWindowLongA(rec->listbox, GWL_STYLE);
    // The scroll bars are cut off the list box rectangle, so only a right click on the rows is
    // reposted to the window as WM_RBUTTONDOWN.
    if (style & WS_VSCROLL) rect.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) rect.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    if (PtInRect(&rect, point)) PostMessageA(window, WM_RBUTTONDOWN, 0, lparam);
  }
}

void on_paint(HWND window) {
  PAINTSTRUCT paint;
  // The update region is validated at once; the text is then painted through a fresh DC, so the
  // painting is not clipped to the invalid area.
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  HDC dc = GetDC(window);
  window_paint_text(rec, dc, nullptr);
  ReleaseDC(window, dc);
}

LRESULT on_erase(HWND window, WPARAM wparam, LPARAM lparam) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return default_proc(window, WM_ERASEBKGND, wparam, lparam);
  // With a background picture, erasing is skipped, because the text painting draws the picture as
  // its background.
  if (rec->background) return 1;
  HBRUSH brush = CreateSolidBrush(colour_rgb(colour_background));
  // Only the text area is filled; the editbox and the list box paint their own areas.
  FillRect(reinterpret_cast<HDC>(wparam), &rec->text_rect, brush);
  DeleteObject(brush);
  return 1;
}

LRESULT on_icon_erase(HWND window, WPARAM wparam) {
  HDC dc = reinterpret_cast<HDC>(wparam);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
  window_rec* rec = window_find_by_hwnd(window);
  // A minimised window with activity gets its frame highlighted over the workspace colour.
  if (window_icon_marked(rec)) window_frame_highlight(rec, dc);
  return 1;
}

LRESULT on_colour(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  window_rec* rec = window_find_by_hwnd(window);
  HDC dc = reinterpret_cast<HDC>(wparam);
  // DCC windows colour their edit and static controls in the bar colours, while their list boxes
  // take the list colours below.
  if (rec && rec->type == WINDOW_DCC && message != WM_CTLCOLORLISTBOX && colour_brush_face) {
    SetTextColor(dc, colour_rgb_button_text);
    SetBkColor(dc, colour_rgb_bar);
    return reinterpret_cast<LRESULT>(colour_brush_face);
  }
  if (message == WM_CTLCOLOREDIT && colour_brush_editbox) {
    SetTextColor(dc, colour_rgb(colour_editbox_text));
    SetBkColor(dc, colour_rgb(colour_editbox));
    return reinterpret_cast<LRESULT>(colour_brush_editbox);
  }
  if (message == WM_CTLCOLORLISTBOX && colour_brush_listbox) {
    SetTextColor(dc, colour_rgb(colour_listbox_text));
    SetBkColor(dc, colour_rgb(colour_listbox));
    return reinterpret_cast<LRESULT>(colour_brush_listbox);
  }
  return default_proc(window, message, wparam, lparam);
}

LRESULT on_compare_item(HWND window, WPARAM wparam, LPARAM lparam) {
  window_rec* rec = window_find_by_hwnd(window);
  COMPAREITEMSTRUCT* compare = reinterpret_cast<COMPAREITEMSTRUCT*>(lparam);
  // Only kinds with a compare function sort their own rows; the result is folded to -1, 0 or 1 as
  // WM_COMPAREITEM expects, and a NULL text compares as "".
  if (!rec || !window_kind_of(rec).compare || !compare)
    return default_proc(window, WM_COMPAREITEM, wparam, lparam);
  // The rows' item data are their texts.
  const char* a = reinterpret_cast<const char*>(compare->itemData1);
  const char* b = reinterpret_cast<const char*>(compare->itemData2);
  int order = window_kind_of(rec).compare(a ? a : "", b ? b : "");
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

LRESULT on_char_to_item(HWND window, WPARAM wparam, LPARAM lparam) {
  // Letters match without regard to case; any other character, or a missing list box, goes to the
  // default handling.
  int letter = LOWORD(wparam);
  HWND listbox = reinterpret_cast<HWND>(lparam);
  if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
  if (letter < 'a' || letter > 'z' || !listbox)
    return default_proc(window, WM_CHARTOITEM, wparam, lparam);
  int current = static_cast<int>(SendMessageA(listbox, LB_GETCARETINDEX, 0, 0));
  int found = listbox_type_ahead(listbox, letter, current);
  // Returning -2 tells the list box the key is handled and no selection moves; -1 would start its
  // own search.
  if (found < 0) return -2;
  // The row found becomes the one selected row. A list box that selects several rows would
  // otherwise take the returned index as a caret move: it selects nothing, or everything
  // from its anchor to the row.
  if (GetWindowLongA(listbox, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
    // LB_SETSEL with index -1 clears every row; the found row is then selected and becomes both
    // anchor and caret.
    SendMessageA(listbox, LB_SETSEL, FALSE, -1);
    SendMessageA(listbox, LB_SETSEL, TRUE, found);
    SendMessageA(listbox, LB_SETANCHORINDEX, static_cast<WPARAM>(found), 0);
    SendMessageA(listbox, LB_SETCARETINDEX, static_cast<WPARAM>(found), FALSE);
    return -2;
  }
  // In a single-selection list box, the returned index makes the list box select that row itself.
  return found;
}

void on_mouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  POINT point = point_of(lparam);
  // Custom windows hand mouse messages in the text area to scripts first; the record is looked up
  // again because a handler may have closed the window.
  if (rec->type == WINDOW_CUSTOM && PtInRect(&rec->text_rect, point)) {
    mouse_text_event(window, message, lparam);
    if (!(rec = window_find_by_hwnd(window))) return;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
      // The nick list splitter takes a press on it before anything else does.
      if (splitter_track_nicklist(window, message, point)) return;
      if (rec->editbox) {
        RECT rect = control_rect(window, rec->editbox);
        if (PtInRect(&rect, point)) {
          SetFocus(rec->editbox);
          return;
        }
      }
      // A press in the text area starts a marking from that point.
      if (PtInRect(&rec->text_rect, point)) text_mark_track(window, point, 0);
      break;
    case WM_MOUSEMOVE:
      // While a marking drag runs in this window, moves extend it; otherwise they update the hot
      // link under the cursor.
      if (text_mark_window == window && (wparam & MK_LBUTTON)) {
        text_mark_track(window, point, 1);
      } else {
        hotlink_mouse(window, lparam, 0);
        hotlink_set_cursor(0);
      }
      break;
    case WM_LBUTTONUP:
      // Releasing the button copies the marked text and ends the marking.
      if (text_mark_window == window) {
        text_mark_copy();
        text_mark_end();
      }
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- pieces

int window_icon_marked(const window_rec* rec) {
  // Any activity level (message, highlight, event) marks the icon.
  return rec && rec->activity != 0 ? 1 : 0;
}

// Turns a wheel delta into a scroll code and a repeat count, where a count of 0 means no
// scrolling. A delta beyond 1000 either way counts as one notch, and a delta between -119 and 119
// scrolls nothing. A negative delta scrolls down. A double notch scrolls no further than a single
// one: -240 with 3 lines gives SB_LINEDOWN, count 3.
void wheel_scroll_plan(int delta, int lines_setting, int* code, int* count) {
  *code = SB_LINEDOWN;
  *count = 0;
  if (delta > 1000) delta = 120;
  if (delta < -1000) delta = -120;
  if (delta == 0) return;
  // As unsigned, a negative setting such as WHEEL_PAGESCROLL passed as -1 becomes huge and so
  // lands in the page case; only 0 falls below 1 and becomes 3 lines.
  unsigned int lines = static_cast<unsigned int>(lines_setting);
  bool page = false;
  if (lines < 1) lines = 3;
  // A setting above 100 scrolls one page per notch instead of lines.
  if (lines > 100) {
    lines = 1;
    page = true;
  }
  if (delta <= -120) {
    *code = page ? SB_PAGEDOWN : SB_LINEDOWN;
    *count = static_cast<int>(lines);
  } else if (delta >= 120) {
    *code = page ? SB_PAGEUP : SB_LINEUP;
    *count = static_cast<int>(lines);
  }
}

// Height of one text line plus the window's extra spacing; never below 1, so callers can divide by
// it.
int window_scroll_line_height(const window_rec* rec) {
  if (!rec) return 1;
  int height = rec->line_height + window_line_spacing_extra(rec);
  return height > 0 ? height : 1;
}

// List rows are one pixel shorter than the line height; only the four list kinds below add the
// extra spacing. Never below 1.
int window_list_item_height(const window_rec* rec) {
  if (!rec) return 1;
  int height = rec->line_height - 1;
  switch (rec->type) {
    case WINDOW_CHANNELS_LIST:
    case WINDOW_URL_LIST:
    case WINDOW_NOTIFY:
    case WINDOW_LINKS:
      height += window_line_spacing_extra(rec);
      break;
    default:
      break;
  }
  return height > 0 ? height : 1;
}

// Rows hold fields separated by tabs: the number after the first tab is the user count and the
// text after the second tab is the topic. Sort key 1 orders by user count, largest first, with
// ties broken by the whole row without regard to case; key 2 orders by topic; any other key by the
// whole row.
int channels_list_compare(const char* a, const char* b, int sort_key) {
  if (sort_key == 1) {
    const char* tab_a = strchr(a, '\t');
    const char* tab_b = strchr(b, '\t');
    // A row without a tab counts as 0 users, so "#a\t12" sorts before "#b\t5".
    long users_a = tab_a ? strtol(tab_a + 1, nullptr, 10) : 0;
    long users_b = tab_b ? strtol(tab_b + 1, nullptr, 10) : 0;
    if (users_a != users_b) return users_a > users_b ? -1 : 1;
    return _stricmp(a, b);
  }
  if (sort_key == 2) {
    char topic[2][CHANNELS_LIST_TEXT_SIZE];
    const char* rows[2] = {a, b};
    for (int i = 0; i < 2; i++) {
      topic[i][0] = 0;
      const char* tab = strchr(rows[i], '\t');
      if (tab) tab = strchr(tab + 1, '\t');
      if (!tab) continue;
      const char* start = tab + 1;
      while (*start == ' ') start++;
      str_copy(topic[i], start, sizeof topic[i]);
      text_strip_codes(topic[i], 15);
      size_t skip = strspn(topic[i], " ");
      if (skip) memmove(topic[i], topic[i] + skip, strlen(topic[i] + skip) + 1);
    }
    bool empty_a = topic[0][0] == 0, empty_b = topic[1][0] == 0;
    // Rows with an empty or missing topic sort after every row that has one.
    if (empty_a != empty_b) return empty_a ? 1 : -1;
    return _stricmp(topic[0], topic[1]);
  }
  return _stricmp(a, b);
}

// Searches from the row after `current`, wrapping around, and returns the first row whose first
// character matches the letter without regard to case; -1 for an empty list or no match. An
// out-of-range `current` starts at row 0. With 5 rows and current 3, rows 4, 0, 1, 2 and 3 are
// checked in that order, so the current row is found last.
int listbox_type_ahead(HWND listbox, int letter, int current) {
  if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
  LRESULT count = SendMessageA(listbox, LB_GETCOUNT, 0, 0);
  if (count == LB_ERR || count <= 0) return -1;
  if (current < 0 || current >= count) current = -1;
  for (int step = 1; step <= count; step++) {
    int index = static_cast<int>((current + step) % count);
    std::string text = listbox_text(listbox, index);
    int first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    if (first >= 'A' && first <= 'Z') first += 'a' - 'A';
    if (first == letter) return index;
  }
  return -1;
}

void window_scroll_command(HWND window, int code) {
  window_rec* rec = window_find_by_hwnd(window);
  // Scrolling goes through WM_VSCROLL with the scroll bar as lparam, the same path a click on the
  // scroll bar takes.
  SendMessageA(window, WM_VSCROLL, static_cast<WPARAM>(code),
               reinterpret_cast<LPARAM>(rec ? rec->scrollbar : nullptr));
}

// scroll_pos is the line drawn at the bottom of the text area; the buffer shows its end
// while it is the last line. The top of the buffer puts the first line at the top of the
// text area, and scrolling up stops there.
void window_scroll_apply(HWND window, int code, int position) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  int last = rec->line_count > 0 ? rec->line_count - 1 : 0;
  // page is the number of whole lines that fit in the text area, at least 1.
  int page = (rec->text_rect.bottom - rec->text_rect.top) / window_scroll_line_height(rec);
  if (page < 1) page = 1;
  // lowest is the smallest scroll_pos, reached when the first line sits at the top: a 10-line page
  // over 50 lines gives lowest 9 and last 49, and a buffer shorter than a page gives lowest equal
  // to last, so it doesn't scroll.
  int lowest = page - 1 < last ? page - 1 : last;
  int pos = rec->scroll_pos;
  switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    // SB_TOP goes to lowest, not 0, so the first line stands at the top of the area.
    case SB_TOP: pos = lowest; break;
    case SB_BOTTOM: pos = last; break;
    default: return;
  }
  if (pos < lowest) pos = lowest;
  if (pos > last) pos = last;
  if (pos == rec->scroll_pos) {
    // A line or a page past either end of the text.
    if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_PAGEUP || code == SB_PAGEDOWN)
      sound_beep(0);
    return;
  }
  window_text_scroll_to(rec, pos);
}

// ---------------------------------------------------------------- activation

void window_focus_activate(HWND window) {
  // Focus moving to a different window restarts the /msg nick Tab cycle.
  if (msg_cycle_owner != window) {
    msg_cycle_reset();
    msg_cycle_owner = window;
  }
  // Activation closes an unpinned colour popup and ends any marking in progress.
  if (!colour_popup_pinned) colour_popup_close();
  if (text_mark_window) text_mark_end();

  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  msgflash_stop(window);
  help_context = 10;
  active_window = window;
  if (child_window_activated) child_window_activated();

  // Background palettes: the window's own, else the first shown child that has one.
  const window_rec* source = rec->background ? rec : nullptr;
  for (window_rec* other = window_list; !source && other; other = other->next)
    if (other->background && other->hwnd && window_is_shown(other->hwnd) && !IsIconic(other->hwnd))
      source = other;
  if (source) palette_realise(source);
  background_main_palette_realise();
  // With a picture, the whole client area is invalidated without erasing, so the text painting
  // redraws it after the palettes were realised.
  if (rec->background) InvalidateRect(window, nullptr, FALSE);
  if (!window_focus_paint_later) UpdateWindow(window);
  // The record is looked up again, because the activation callback or the repaint may have removed
  // it.
  rec = window_find_by_hwnd(window);
  if (!rec) return;

  // The user sees the window now: its activity is cleared, and the line marker moves on the
  // next departure.
  rec->activity = 0;
  marker_window_seen(window);
  if (rec->type == WINDOW_NOTIFY) toolbar_update_notify_button();
  if (rec->type == WINDOW_URL_LIST) toolbar_update_urls_button();

  window_focus_control(window);

  // With the switchbar shown, a maximised window posts WM_CHILD_MAXIMISED and counts it in
  // maximise_pending, and the handler of that message refreshes the bar again.
  if (switchbar_is_shown()) {
    if (IsZoomed(window)) {
      maximise_pending++;
      PostMessageA(window, WM_CHILD_MAXIMISED, 0, 0);
    }
    switchbar_refresh(nullptr);
  }

  if (remote_enabled()) {
    // A window that window_create activates is shown right after, as it is.
    int shown = IsIconic(window) || !(window_is_shown(window) || window_focus_paint_later) ? 0 : 1;
    // WM_CHILD_ACTIVE, and with it the ACTIVE event, is posted only when the window or its shown
    // state differs from the last report.
    if (window != last_active_reported || shown != last_active_shown) {
      last_active_reported = window;
      last_active_shown = shown;
      PostMessageA(window, WM_CHILD_ACTIVE, 0, 0);
    }
  }
}

// ---------------------------------------------------------------- keys

int editbox_alias_lookup(HWND window, int key, int ctrl, int shift) {
  // Only F1 to F12 run an alias, named F<n>, cF<n> or sF<n>, with Shift taking precedence over
  // Ctrl; Ctrl+F5 looks up "cF5 ". Returns 1 when the alias ran and 0 otherwise, which makes
  // window_key_command beep.
  if (key < VK_F1 || key > VK_F12) return 0;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  char name[16];
  snprintf(name, sizeof name, shift ? "sF%d " : ctrl ? "cF%d " : "F%d ", key - VK_F1 + 1);
  if (!script_alias_exists(name)) return 0;
  std::string parameters;
  if (rec->type == WINDOW_CHANNEL)
    parameters = selected_nicks(rec);
  else if (rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE)
    parameters = rec->name;
  // The parameters are outside text: they reach the alias as $1- and are not evaluated.
  char line[32];
  // The line becomes e.g. "sF3 $1-"; channel windows pass their selected nicks, private queries
  // their own name, and other windows nothing.
  snprintf(line, sizeof line, "%s$1-", name);
  HWND focus = GetFocus();
  script_run_line(window, line, parameters.c_str(), COMMAND_MODE_COMMAND);
  // Focus that the alias moved goes back to the control that had it, if that control still exists.
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
  return 1;
}

void window_key_command(HWND window, int key, int ctrl, int shift) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  switch (key) {
    case VK_TAB:
      editbox_complete(window);
      break;
    case VK_RETURN:
      // Enter sends through the enter hook with 1 as its second argument, where the change handler
      // passes 0.
      if (editbox_hooks.enter) editbox_hooks.enter(window, 1);
      break;
    case VK_ESCAPE:
      // The keyboard hook sends Esc only when the option "Esc minimises" is on.
      if (IsWindow(window) && !IsIconic(window) && window_is_shown(window))
        PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case VK_PRIOR:
      window_scroll_command(window, ctrl ? SB_LINEUP : SB_PAGEUP);
      break;
    case VK_NEXT:
      window_scroll_command(window, ctrl ? SB_LINEDOWN : SB_PAGEDOWN);
      break;
    case VK_HOME:
      window_scroll_command(window, SB_TOP);
      break;
    case VK_END:
      window_scroll_command(window, SB_BOTTOM);
      break;
    case VK_UP:
      // Up stores the current text in the history before stepping back.
      input_history_keep(window);
      input_history_prev(window);
      break;
    case VK_DOWN:
      input_history_next(window);
      break;
    case VK_INSERT:
      // Insert sends the multi-line text of a plain editbox; a rich editbox leaves that to Enter.
      if (rec->editbox && !rec->rich_editbox && editbox_has_line_break(rec->editbox))
        if (editbox_hooks.enter) editbox_hooks.enter(window, 1);
      break;
    case 'F':
      // 'F' opens the find dialog unless it is already open or the window is a custom window
      // without an editbox.
      if ((rec->type == WINDOW_CUSTOM && !rec->editbox) || find_dialog_open) break;
      find_text_open(window);
      break;
    default:
      // Any other F-key without an alias beeps; other keys do nothing.
      if (key >= VK_F1 && key <= VK_F12 && !editbox_alias_lookup(window, key, ctrl, shift))
        sound_beep(0);
      break;
  }
}

// ---------------------------------------------------------------- the procedure

LRESULT CALLBACK mdi_child_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      // The record being created gets its handle at the first message, so handlers during creation
      // can find it by handle.
      if (window_create_pending && !window_create_pending->hwnd) window_create_pending->hwnd = window;
      break;
    case WM_GETTEXT:
      if (windows_version_flag != 1) window_frame_draw();
      break;
    case WM_SIZE:
      window_layout(window, static_cast<int>(wparam));
      break;
    case WM_ACTIVATE:
      app_activation_update(LOWORD(wparam), 0);
      // A timer on the main window follows every activation change.
      if (main_window) SetTimer(main_window, TIMER_ACTIVATION, 50, nullptr);
      break;
    case WM_SETFOCUS:
      window_focus_activate(window);
      break;
    case WM_MOUSEACTIVATE:
      // A click on an inactive window activates it before the click reaches the default handling.
      if (window != active_window) {
        BringWindowToTop(window);
        window_focus_activate(window);
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && reinterpret_cast<HWND>(wparam) == window) {
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(window, &point);
        if (splitter_track_nicklist(window, WM_SETCURSOR, point)) return 1;
      }
      if (hotlink_window && hotlink_window == window && hotlink_set_cursor(0)) return 1;
      break;
    case WM_SHOWWINDOW:
      // An lparam of 0 means ShowWindow itself changed the window, not a parent minimising or
      // restoring, and only then is the frame arranged.
      if (lparam == 0) arrangement_post();
      break;
    case WM_DESTROY:
      arrangement_post();
      break;
    case WM_GETMINMAXINFO: {
      // The default limits come first. A channel with a shown nick list then gets a minimum width
      // of two frame borders, the nick list, a scroll bar and one pixel when the list is on the
      // left: frame 4, list 100 and scroll bar 17 give 8 + 1 + 100 + 17 = 126.
      LRESULT result = default_proc(window, message, wparam, lparam);
      window_rec* rec = window_find_by_hwnd(window);
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lparam);
      if (rec && info && rec->type == WINDOW_CHANNEL && rec->listbox && rec->nicklist_shown &&
          rec->nicklist_side != NICKLIST_OFF) {
        info->ptMinTrackSize.x = 2 * GetSystemMetrics(SM_CXFRAME) +
                                 (rec->nicklist_side == NICKLIST_LEFT ? 1 : 0) +
                                 rec->nicklist_width + GetSystemMetrics(SM_CXVSCROLL);
      }
      return result;
    }
    case WM_PAINT:
      // Returns 0 without the default procedure, because on_paint validates the update region
      // itself.
      on_paint(window);
      return 0;
    case WM_ERASEBKGND:
      return on_erase(window, wparam, lparam);
    case WM_ICONERASEBKGND:
      return on_icon_erase(window, wparam);
    case WM_VSCROLL: {
      int code = LOWORD(wparam);
      int position = static_cast<short>(HIWORD(wparam));
      window_rec* rec = window_find_by_hwnd(window);
      if (rec && rec->scrollbar && reinterpret_cast<HWND>(lparam) == rec->scrollbar &&
          (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)) {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        // During a thumb drag the 32-bit track position replaces the 16-bit one in wparam, so
        // buffers longer than 32767 lines still scroll to the right place.
        if (GetScrollInfo(rec->scrollbar, SB_CTL, &info)) position = info.nTrackPos;
      }
      window_scroll_apply(window, code, position);
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return on_colour(window, message, wparam, lparam);
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      window_rec* rec = window_find_by_hwnd(window);
      // Only owner-drawn list rows of a window whose line height is known are measured here; other
      // items keep the default size.
      if (item && item->CtlType == ODT_LISTBOX && rec && rec->line_height > 0) {
        item->itemHeight = static_cast<UINT>(window_list_item_height(rec));
        return TRUE;
      }
      break;
    }
    case WM_COMPAREITEM:
      return on_compare_item(window, wparam, lparam);
    case WM_DRAWITEM:
      return draw_item(window, reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
    case WM_CHARTOITEM:
      return on_char_to_item(window, wparam, lparam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      on_mouse(window, message, wparam, lparam);
      break;
    case WM_LBUTTONDBLCLK: {
      window_rec* rec = window_find_by_hwnd(window);
      if (rec) clicks_window_dblclick(rec, lparam);
      break;
    }
    case WM_RBUTTONDOWN:
      // A right click in the window never reaches the default procedure.
      clicks_text_mouse(window, lparam);
      return 0;
    case WM_NCRBUTTONDOWN:
      if (clicks_titlebar_menu(window, static_cast<LRESULT>(wparam))) return 0;
      break;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) == window && clicks_titlebar_context(window, lparam)) return 0;
      break;
    case WM_PARENTNOTIFY:
      on_parent_notify(window, wparam, lparam);
      break;
    case WM_COMMAND:
      return on_command(window, wparam, lparam);
    case WM_SYSCOMMAND: {
      int id = static_cast<int>(wparam);
      // System commands 150 to 191 are the window's own menu items, including the background
      // styles at BACKGROUND_MENU_FIRST + style, and go to window_sysmenu_command.
      if (id >= 150 && id <= 191) {
        window_sysmenu_command(window, id);
        return 0;
      }
      // The low four bits of a system command are reserved, so the masked value is compared;
      // window_minimise_hidden may take the minimising over.
      if ((id & 0xFFF0) == SC_MINIMIZE && window_minimise_hidden(window)) return 0;
      break;
    }
    case WM_CLOSE:
      // window_close decides whether the window may close. An MDI child then goes on to
      // DefMDIChildProc, which destroys it; a refusal returns 0 and keeps the window.
      if (window_close(window)) {
        if (is_mdi_child(window)) break;   // DefMDIChildProc destroys it
        DestroyWindow(window);
      }
      return 0;
    case WM_NCDESTROY:
      // A dying window's report and its ownership of the Tab cycle are cleared, so no later window
      // is compared against the dead handle.
      if (last_active_reported == window) {
        last_active_reported = nullptr;
        last_active_shown = -1;
      }
      if (msg_cycle_owner == window) msg_cycle_owner = nullptr;
      window_on_destroy(window);
      break;
    case WM_DROPFILES:
      // The kind's owner takes the files and ends the drop; a kind with none ends it here.
      if (window_kind_of(window_find_by_hwnd(window)).dropped)
        window_kind_of(window_find_by_hwnd(window)).dropped(window, reinterpret_cast<HDROP>(wparam));
      else
        DragFinish(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_CHILD_KEY:
      window_key_command(window, static_cast<int>(wparam), GetKeyState(VK_CONTROL) < 0,
                         GetKeyState(VK_SHIFT) < 0);
      return 0;
    case WM_CHILD_MAXIMISED:
      // Each handled post lowers the count; once it falls to 1 or below, it is reset to 0 and the
      // switchbar is refreshed. With 3 posts pending, the first leaves 2 and skips the refresh,
      // and the second refreshes.
      maximise_pending--;
      if (maximise_pending <= 1) {
        maximise_pending = 0;
        switchbar_refresh(nullptr);
      }
      return 0;
    case WM_CHILD_KEYDOWN:
    case WM_CHILD_KEYUP:
      key_event(window, wparam, lparam, message == WM_CHILD_KEYUP);
      return 0;
    case WM_CHILD_ACTIVE:
      active_event(window);
      return 0;
    case WM_FRAME_RUN_COMMAND:
    case WM_FRAME_EVALUATE:
      return shared_memory_command(window, message, wparam);
    default:
      break;
  }
  return default_proc(window, message, wparam, lparam);
}

// ---------------------------------------------------------------- the editbox

namespace {

// The messages by which a paste reaches an editbox: WM_PASTE, Ctrl+V, Shift+Insert and the
// character Ctrl+V makes.
bool is_paste(UINT message, WPARAM wparam) {
  if (message == WM_PASTE) return true;
  if (message == WM_CHAR) return wparam == 0x16;
  if (message != WM_KEYDOWN) return false;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  return (wparam == 'V' && ctrl) || (wparam == VK_INSERT && shift);
}

// A block pasted into a one-line editbox waits there for Enter. The box shows it as a
// one-line box shows a paste: its first line in view, the caret at that line's end.
void editbox_show_first_line(HWND editbox) {
  window_rec* rec = window_find_by_hwnd(GetParent(editbox));
  // Only the window's own editbox is handled, and not when bit 0 of editbox_options is set; text
  // without a line break is left as it is.
  if (!rec || rec->editbox != editbox || (rec->editbox_options & 1)) return;
  int length = GetWindowTextLengthA(editbox);
  if (length <= 0) return;
  std::vector<char> text(static_cast<size_t>(length) + 1);
  GetWindowTextA(editbox, text.data(), length + 1);
  size_t first = strcspn(text.data(), "\r\n");
  if (!text[first]) return;
  // The caret goes to the end of the first line, the box scrolls to its top, and the caret is
  // brought into view.
  SendMessageA(editbox, EM_SETSEL, first, static_cast<LPARAM>(first));
  SendMessageA(editbox, WM_VSCROLL, SB_TOP, 0);
  SendMessageA(editbox, EM_SCROLLCARET, 0, 0);
}

}  // namespace

LRESULT CALLBACK editbox_subclass_proc(HWND editbox, UINT message, WPARAM wparam, LPARAM lparam) {
  // own is the editbox's previous procedure, stored by editbox_subclass.
  WNDPROC own = reinterpret_cast<WNDPROC>(GetPropA(editbox, EDITBOX_PROC_PROPERTY));
  // A paste runs through the previous procedure first; the view then moves to the first line,
  // unless the paste destroyed the box.
  if (own && is_paste(message, wparam)) {
    LRESULT result = CallWindowProcA(own, editbox, message, wparam, lparam);
    if (IsWindow(editbox)) editbox_show_first_line(editbox);
    return result;
  }
  // Wheel messages, the standard one and the registered wheel_message, never scroll the editbox:
  // they become WM_VSCROLL posts to the parent window, one per line or page as wheel_scroll_plan
  // counts them.
  if (message == WM_MOUSEWHEEL || (wheel_message && message == wheel_message)) {
    // The registered message carries its delta in wparam itself, while WM_MOUSEWHEEL carries it in
    // the high word.
    int delta = message == WM_MOUSEWHEEL ? static_cast<short>(HIWORD(wparam))
                                         : static_cast<int>(static_cast<INT_PTR>(wparam));
    UINT lines = 3;
    if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    int code = 0, count = 0;
    wheel_scroll_plan(delta, static_cast<int>(lines), &code, &count);
    HWND window = GetParent(editbox);
    window_rec* rec = window_find_by_hwnd(window);
    for (int i = 0; rec && i < count; i++)
      PostMessageA(window, WM_VSCROLL, static_cast<WPARAM>(code),
                   reinterpret_cast<LPARAM>(rec->scrollbar));
    return 0;
  }
  // At WM_NCDESTROY the previous procedure and the property are put back before the final call, so
  // nothing of the subclass stays on the dead handle.
  if (message == WM_NCDESTROY && own) {
    SetWindowLongPtrA(editbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropA(editbox, EDITBOX_PROC_PROPERTY);
  }
  // Without a stored procedure, the default window procedure handles the message.
  if (!own) return DefWindowProcA(editbox, message, wparam, lparam);
  return CallWindowProcA(own, editbox, message, wparam, lparam);
}

// Returns the procedure the editbox had before, or NULL for no editbox. A second call on a box
// already subclassed returns the stored previous procedure and doesn't chain editbox_subclass_proc
// to itself.
WNDPROC editbox_subclass(HWND editbox) {
  if (!editbox) return nullptr;
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editbox, GWLP_WNDPROC));
  if (own == editbox_subclass_proc)
    return reinterpret_cast<WNDPROC>(GetPropA(editbox, EDITBOX_PROC_PROPERTY));
  SetPropA(editbox, EDITBOX_PROC_PROPERTY, reinterpret_cast<HANDLE>(own));
  SetWindowLongPtrA(editbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editbox_subclass_proc));
  return own;
}

// The previous procedure goes back only while this subclass is still the installed one; if another
// procedure has replaced it, that one stays and only the property is removed.
void editbox_unsubclass(HWND editbox) {
  WNDPROC own = reinterpret_cast<WNDPROC>(GetPropA(editbox, EDITBOX_PROC_PROPERTY));
  if (!own) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editbox, GWLP_WNDPROC)) == editbox_subclass_proc)
    SetWindowLongPtrA(editbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
  RemovePropA(editbox, EDITBOX_PROC_PROPERTY);
}
