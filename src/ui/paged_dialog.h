// Paged dialogs: one dialog holds the controls of every page and shows one page at a time
// inside its page frame, chosen from an owner-drawn category list.
//
// The dialog has a list box PAGED_LIST_ID (owner-drawn fixed, LBS_NOTIFY,
// LBS_WANTKEYBOARDINPUT) and a static PAGED_FRAME_ID (owner-drawn, WS_CLIPSIBLINGS) that the
// pages are laid into. A page's controls are the run of consecutive ids that begins at its
// first id. The dialog procedure hands these messages on:
//   WM_DRAWITEM, WM_MEASUREITEM  -> paged_dialog_draw_item / paged_dialog_measure_item
//   WM_COMMAND from the list with LBN_SELCHANGE -> paged_dialog_show_page
//   WM_VKEYTOITEM                -> paged_dialog_key (its result is the message's result,
//                                   returned by the dialog procedure itself)
//   WM_CHARTOITEM                -> paged_dialog_char (likewise)
//   WM_VSCROLL                   -> paged_dialog_scroll
//   WM_ACTIVATE                  -> paged_dialog_focus_check
//   WM_DESTROY                   -> paged_dialog_free
#pragma once
#include <windows.h>

constexpr int PAGED_LIST_ID = 104;
constexpr int PAGED_FRAME_ID = 105;
constexpr int PAGED_SCROLL_ID = 106;
// A page's run of controls never reaches past its first id plus this.
constexpr int PAGED_RUN_MAX = 100;

// Row states.
enum { PAGE_EXPANDED = 4, PAGE_COLLAPSED = 8, PAGE_UNDER = 0x10 };

// One page of a paged dialog. A row with PAGE_UNDER belongs to the nearest category row
// (PAGE_EXPANDED or PAGE_COLLAPSED) above it; a row with state 0 is a page of its own.
struct options_page_rec {
  char label[52];
  HWND dialog;
  int first_id;   // 0: the page is absent (its row is kept but never listed)
  int offset_x;   // added to the page's control positions when laid into the frame
  int offset_y;
  int indent;     // indentation step of the row in the list
  int state;
  int help_key;
};

// Length of the run of ids that begins at first_id: consecutive ids for which has_id says
// yes, at most PAGED_RUN_MAX.
int paged_dialog_run(int first_id, int (*has_id)(int id, void* context), void* context);

// Lays out a paged dialog: the list's font and indent step, every page's controls moved by
// its offsets and hidden, the scroll bar of the frame created. The table and the current
// index stay the caller's and must outlive the dialog. 1 on success.
int paged_dialog_init(HWND dialog, options_page_rec* table, int count, int* current);
// Frees what paged_dialog_init made (also the drawing resources).
void paged_dialog_free(HWND dialog);
// Makes the fonts and pens once per dialog (paged_dialog_init calls it).
void paged_dialog_init_gdi(HWND dialog);

// Fills the list with the rows to show: every page not under a collapsed category; the row
// of the current page is selected.
void paged_dialog_list_fill(HWND dialog);
// Flips a category row between collapsed and expanded and fills the list again.
void paged_dialog_toggle(HWND dialog, int index);
// The table index of a list row, -1 for none.
int paged_dialog_row_index(HWND dialog, int row);
// 1 when the dialog is a paged dialog (its category list was laid out by paged_dialog_init).
int paged_dialog_is_paged(HWND dialog);

// Shows the page selected in the list (beeps and changes nothing when none is selected).
void paged_dialog_show_page(HWND dialog, int show, options_page_rec* table, int* current);
// Shows or hides one page's run of controls.
void paged_dialog_select(HWND dialog, int show, options_page_rec* table, int index);
// Selects the row of a table index and changes page as a click would.
void paged_dialog_set_page(HWND list, int index);

// Mouse and keys of the list; paged_dialog_mouse returns 1 when the click opened or closed a
// category (whose row it then selected), paged_dialog_key the WM_VKEYTOITEM result.
int paged_dialog_mouse(HWND dialog, UINT message, POINT point);
int paged_dialog_key(HWND dialog, int key);
// The WM_CHARTOITEM result for a character typed in the list: -2 for a blank or Enter (its
// key went to paged_dialog_key), else -1, so that the list moves to the row that begins with
// it. A dialog procedure that left the message unanswered would send the list to row 0.
int paged_dialog_char(HWND dialog, int ch);
// After the dialog was activated: a list whose selection left the shown page's row gets it
// back, with the caret and the focus (1; the dialog then keeps the focus where it is put).
int paged_dialog_focus_check(HWND dialog);
void paged_dialog_scroll(HWND dialog, WPARAM wParam);
int paged_dialog_draw_item(HWND dialog, const DRAWITEMSTRUCT* item);
int paged_dialog_measure_item(HWND dialog, MEASUREITEMSTRUCT* item);

// 1 when the page's scroll bar is shown.
int paged_dialog_scroll_shown(HWND dialog);
// The beep of an impossible request; tests replace it.
extern void (*paged_dialog_beep)();
