#include "ui/nicklist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/ini_cache.h"
#include "core/layout.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/colours.h"
#include "ui/window.h"

namespace {

// ---------------------------------------------------------------- the order index
// A treap threaded through the member nodes: an in-order walk gives the list order, each
// node knows its subtree size (so a node's row is found on the way up), and random
// priorities keep it balanced. The root is found by climbing from any node.

line_list* left_of(const line_list* n) { return reinterpret_cast<line_list*>(n->w3); }
line_list* right_of(const line_list* n) { return reinterpret_cast<line_list*>(n->w4); }
line_list* parent_of(const line_list* n) { return reinterpret_cast<line_list*>(n->w5); }
void set_left(line_list* n, line_list* c) { n->w3 = reinterpret_cast<intptr_t>(c); }
void set_right(line_list* n, line_list* c) { n->w4 = reinterpret_cast<intptr_t>(c); }
void set_parent(line_list* n, line_list* p) { n->w5 = reinterpret_cast<intptr_t>(p); }
intptr_t size_of(const line_list* n) { return n ? n->w6 : 0; }
void size_fix(line_list* n) { n->w6 = 1 + size_of(left_of(n)) + size_of(right_of(n)); }

uint32_t priority_next() {
  static uint32_t state = 2463534242u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state | 1;
}

line_list* root_of(const window_rec* rec) {
  line_list* n = rec->nicks;
  if (!n) return nullptr;
  while (parent_of(n)) n = parent_of(n);
  return n;
}

// Puts `child` where `old` hung below `parent` (or nowhere: the root).
void replace_child(line_list* parent, line_list* old, line_list* child) {
  if (child) set_parent(child, parent);
  if (!parent) return;
  if (left_of(parent) == old)
    set_left(parent, child);
  else
    set_right(parent, child);
}

// Lifts n above its parent.
void rotate_up(line_list* n) {
  line_list* p = parent_of(n);
  line_list* g = parent_of(p);
  if (left_of(p) == n) {
    line_list* moved = right_of(n);
    set_left(p, moved);
    if (moved) set_parent(moved, p);
    set_right(n, p);
  } else {
    line_list* moved = left_of(n);
    set_right(p, moved);
    if (moved) set_parent(moved, p);
    set_left(n, p);
  }
  set_parent(p, n);
  replace_child(g, p, n);
  if (!g) set_parent(n, nullptr);
  size_fix(p);
  size_fix(n);
}

int ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int nick_compare(const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = ascii_lower(static_cast<unsigned char>(*a));
    int cb = ascii_lower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!*a) break;
  }
  return 0;
}

// The highest rank bit of a mask (the rank of the symbol shown).
uint32_t top_rank(uint32_t mask) {
  uint32_t top = 0;
  while (mask) {
    top = mask & (~mask + 1);  // lowest bit
    mask &= mask - 1;
  }
  return top;
}

// The order of a member (rank, nick) against a node: negative when it goes first.
int member_compare(uint32_t rank, const char* nick, const line_list* node) {
  uint32_t a = top_rank(rank), b = top_rank(static_cast<uint32_t>(node->w2));
  if (a != b) return a > b ? -1 : 1;
  const char* other = nicklist_nick_of(node);
  int order = nick_compare(nick, other);
  return order ? order : strcmp(nick, other);
}

// Links a detached node into `nicks` before `before` (at the tail when NULL).
void list_link_before(window_rec* rec, line_list* before, line_list* node) {
  line_list* head = rec->nicks;
  node->next = nullptr;
  if (!head) {
    node->prev = node;
    rec->nicks = node;
  } else if (!before) {
    line_list* tail = head->prev;
    tail->next = node;
    node->prev = tail;
    head->prev = node;
  } else if (before == head) {
    node->next = head;
    node->prev = head->prev;
    head->prev = node;
    rec->nicks = node;
  } else {
    node->prev = before->prev;
    node->next = before;
    before->prev->next = node;
    before->prev = node;
  }
}

void list_unlink(window_rec* rec, line_list* node) {
  line_list* head = rec->nicks;
  if (node == head) {
    line_list* rest = head->next;
    if (rest) rest->prev = head->prev;
    rec->nicks = rest;
  } else {
    node->prev->next = node->next;
    if (node->next)
      node->next->prev = node->prev;
    else
      head->prev = node->prev;
  }
  node->next = node->prev = nullptr;
}

// Files a detached node (w2 and text set) into the tree and the list; returns its row.
int order_insert(window_rec* rec, line_list* node) {
  const char* nick = nicklist_nick_of(node);
  uint32_t rank = static_cast<uint32_t>(node->w2);
  set_left(node, nullptr);
  set_right(node, nullptr);
  set_parent(node, nullptr);
  node->w6 = 1;
  node->w8 = static_cast<intptr_t>(priority_next());
  line_list* at = root_of(rec);
  line_list* parent = nullptr;
  line_list* successor = nullptr;
  int go_left = 0;
  intptr_t index = 0;
  while (at) {
    parent = at;
    at->w6++;
    if (member_compare(rank, nick, at) < 0) {
      successor = at;
      go_left = 1;
      at = left_of(at);
    } else {
      index += size_of(left_of(at)) + 1;
      go_left = 0;
      at = right_of(at);
    }
  }
  set_parent(node, parent);
  if (parent) {
    if (go_left)
      set_left(parent, node);
    else
      set_right(parent, node);
  }
  while (parent_of(node) &&
         static_cast<uint32_t>(parent_of(node)->w8) < static_cast<uint32_t>(node->w8))
    rotate_up(node);
  list_link_before(rec, successor, node);
  return static_cast<int>(index);
}

// Takes a node out of the tree and the list (the node is kept).
void order_remove(window_rec* rec, line_list* node) {
  // Rotate it down to a leaf, always lifting the child of higher priority.
  for (;;) {
    line_list* l = left_of(node);
    line_list* r = right_of(node);
    if (!l && !r) break;
    line_list* lift = !l ? r : !r ? l
                      : static_cast<uint32_t>(l->w8) > static_cast<uint32_t>(r->w8) ? l : r;
    rotate_up(lift);
  }
  line_list* parent = parent_of(node);
  replace_child(parent, node, nullptr);
  for (line_list* p = parent; p; p = parent_of(p)) p->w6--;
  set_parent(node, nullptr);
  list_unlink(rec, node);
}

bool nick_acceptable(const char* nick) {
  if (!nick || !*nick) return false;
  return strnlen(nick, NICKLIST_NICK_MAX) < static_cast<size_t>(NICKLIST_NICK_MAX);
}

// Sets a node's row text: the top symbol of the mask and the nick. false when memory ran out.
bool node_text_set(line_list* node, const char* nick, uint32_t mode) {
  int symbol = mode ? top_symbol(mode) : 0;
  size_t length = strlen(nick);
  char* text = static_cast<char*>(line_list_alloc(length + 10, 1));
  if (!text) return false;
  size_t at = 0;
  if (symbol) text[at++] = static_cast<char>(symbol);
  memcpy(text + at, nick, length);
  free(node->text);
  node->text = text;
  node->w2 = static_cast<intptr_t>(mode);
  node->w9 = static_cast<intptr_t>(at);
  return true;
}

// The list box's view around one change.
struct listbox_view {
  HWND box;
  int top;
  int hot;       // the row under a held left button, -1 when none
  int selected;  // the changed row was selected
  int redraw;    // redrawing was switched off (the list box is visible)
};

// The list box whose drawing is held for a burst of changes (nicklist_batch), or NULL.
HWND batch_box;

void view_save(const window_rec* rec, int old_row, listbox_view* view) {
  view->box = rec->listbox;
  view->top = 0;
  view->hot = -1;
  view->selected = 0;
  view->redraw = 0;
  if (!view->box) return;
  if (view->box == batch_box) {
    // The rows are rebuilt at the end of the burst (nicklist_batch): none is touched now.
    view->box = nullptr;
    return;
  }
  if (old_row >= 0) view->selected = SendMessageA(view->box, LB_GETSEL, old_row, 0) > 0;
  view->top = static_cast<int>(SendMessageA(view->box, LB_GETTOPINDEX, 0, 0));
  if (old_row >= 0 && rec->hwnd && rec->hwnd == active_window && GetKeyState(VK_LBUTTON) < 0) {
    POINT point;
    RECT client;
    if (GetCursorPos(&point) && ScreenToClient(view->box, &point) &&
        GetClientRect(view->box, &client) && PtInRect(&client, point)) {
      LRESULT item = SendMessageA(view->box, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
      if (HIWORD(item) == 0) view->hot = LOWORD(item);
    }
  }
  if (IsWindowVisible(view->box)) {
    view->redraw = 1;
    SendMessageA(view->box, WM_SETREDRAW, FALSE, 0);
  }
}

void view_restore(const listbox_view* view, int old_row, int new_row) {
  if (!view->box) return;
  int top = view->top;
  if (view->hot >= 0 && view->hot == old_row && new_row >= 0) {
    // Keep the held row under the pointer.
    top = new_row - (view->hot - view->top);
    if (top < 0) top = 0;
  }
  SendMessageA(view->box, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  if (!view->redraw) return;
  SendMessageA(view->box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view->box, nullptr, TRUE);
}

// Switches a list box's drawing back on after a burst of rows. Switched on in sight, the
// list box sets its scroll bar there and then, and the bar is drawn at once: twice when it
// appears (shown, then set), each drawing several requests to Wine's server. So a shown
// list box leaves sight for the switch, without any drawing, and showing it again draws its
// frame and bar once and leaves the rows to the next paint. A list box with the focus or the
// mouse stays in sight (hiding it would take them from it).
void listbox_redraw_on(HWND box) {
  const bool hide = (GetWindowLongA(box, GWL_STYLE) & WS_VISIBLE) && GetFocus() != box &&
                    GetCapture() != box;
  const UINT still = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (hide) SetWindowPos(box, nullptr, 0, 0, 0, 0, still | SWP_NOREDRAW | SWP_HIDEWINDOW);
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  if (hide)
    SetWindowPos(box, nullptr, 0, 0, 0, 0, still | SWP_SHOWWINDOW);
  else
    InvalidateRect(box, nullptr, TRUE);
}

}  // namespace

// ---------------------------------------------------------------- members

void nicklist_batch(window_rec* rec, int on) {
  if (!rec || !rec->listbox) return;
  if (on) {
    if (batch_box && batch_box != rec->listbox) {
      SendMessageA(batch_box, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(batch_box, nullptr, TRUE);
    }
    batch_box = rec->listbox;
    SendMessageA(batch_box, WM_SETREDRAW, FALSE, 0);
    return;
  }
  if (batch_box != rec->listbox) return;
  batch_box = nullptr;
  // Appending the rows in order costs one pass; inserting each at its place would move
  // every row after it. The rows go in as wide text, converted here as the list box would
  // convert them (from the ANSI code page), which spares it a conversion and a copy a row.
  HWND box = rec->listbox;
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  size_t bytes = 0;
  for (const line_list* node = rec->nicks; node; node = node->next)
    bytes += (node->text ? strlen(node->text) + 1 : 1) * sizeof(WCHAR);
  SendMessageA(box, LB_INITSTORAGE, static_cast<WPARAM>(rec->nick_count),
               static_cast<LPARAM>(bytes));
  WCHAR row[2 * NICKLIST_NICK_MAX];
  for (const line_list* node = rec->nicks; node; node = node->next) {
    if (!MultiByteToWideChar(CP_ACP, 0, node->text ? node->text : "", -1, row,
                             static_cast<int>(sizeof row / sizeof *row)))
      row[0] = 0;
    SendMessageW(box, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(row));
  }
  listbox_redraw_on(box);
}

const char* nicklist_nick_of(const line_list* node) {
  if (!node || !node->text) return "";
  size_t skip = node->w9 == 1 && node->text[0] ? 1 : 0;
  return node->text + skip;
}

line_list* nicklist_find(const window_rec* rec, const char* nick) {
  if (!rec || !nick_acceptable(nick) || !rec->nick_hash.buckets) return nullptr;
  return static_cast<line_list*>(hash_item_get(nick, nullptr, &rec->nick_hash));
}

int nicklist_index_of(const window_rec* rec, const line_list* node) {
  if (!rec || !node) return -1;
  intptr_t index = size_of(left_of(node));
  const line_list* n = node;
  for (; parent_of(n); n = parent_of(n)) {
    const line_list* p = parent_of(n);
    if (right_of(p) == n) index += size_of(left_of(p)) + 1;
  }
  // A member of another window's list leads to another root.
  return n == root_of(rec) ? static_cast<int>(index) : -1;
}

line_list* nick_listbox_update(window_rec* rec, const char* nick, const char* new_nick,
                               uint32_t mode) {
  if (!rec || rec->type != WINDOW_CHANNEL || !nick_acceptable(nick)) return nullptr;
  if (new_nick && !nick_acceptable(new_nick)) return nullptr;
  if (!rec->nick_hash.buckets && !hash_index_init(&rec->nick_hash, 101)) return nullptr;

  line_list* node = nicklist_find(rec, nick);
  if (!node && !new_nick) return nullptr;
  if (!node && rec->nick_count >= NICKLIST_MEMBERS_MAX) return nullptr;
  if (node && new_nick && _stricmp(nick, new_nick) != 0 && nicklist_find(rec, new_nick))
    return nullptr;  // the new nick is another member's

  // A new member's node is made before anything changes, so that running out of memory
  // leaves the list as it was.
  line_list* fresh = nullptr;
  if (!node) {
    fresh = static_cast<line_list*>(line_list_alloc(1, sizeof(line_list)));
    if (!fresh) return nullptr;
    if (!node_text_set(fresh, new_nick, mode)) {
      free(fresh);
      return nullptr;
    }
  }

  int old_row = node ? nicklist_index_of(rec, node) : -1;
  listbox_view view;
  view_save(rec, old_row, &view);

  if (node) {
    if (view.box && old_row >= 0) SendMessageA(view.box, LB_DELETESTRING, old_row, 0);
    order_remove(rec, node);
    char old_nick[NICKLIST_NICK_MAX];
    str_copy(old_nick, nicklist_nick_of(node), sizeof old_nick);
    hash_item_delete(old_nick, &rec->nick_hash);
    if (!new_nick || !node_text_set(node, new_nick, mode)) {
      free(node->text);
      free(node->text2);
      free(node);
      rec->nick_count--;
      view_restore(&view, old_row, -1);
      return nullptr;
    }
  } else {
    node = fresh;
    rec->nick_count++;
  }

  int row = order_insert(rec, node);
  if (!hash_item_set(nicklist_nick_of(node), node, 0, &rec->nick_hash)) {
    order_remove(rec, node);
    free(node->text);
    free(node->text2);
    free(node);
    rec->nick_count--;
    view_restore(&view, old_row, -1);
    return nullptr;
  }
  hash_index_fit(&rec->nick_hash, rec->nick_count);
  if (view.box) {
    SendMessageA(view.box, LB_INSERTSTRING, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(node->text));
    if (view.selected) SendMessageA(view.box, LB_SETSEL, TRUE, row);
  }
  view_restore(&view, old_row, row);
  return node;
}

void nicklist_clear(window_rec* rec) {
  if (!rec) return;
  line_list_free(rec->nicks);
  rec->nicks = nullptr;
  hash_table_clear(&rec->nick_hash, 0);
  rec->nick_count = 0;
  if (rec->listbox && rec->type == WINDOW_CHANNEL)
    SendMessageA(rec->listbox, LB_RESETCONTENT, 0, 0);
}

// ---------------------------------------------------------------- side and width

namespace {

const char* side_word(int side) {
  return side == NICKLIST_LEFT ? "left" : side == NICKLIST_OFF ? "off" : "right";
}

// Shows and enables, or hides and disables, the list box after its side changed, and lays
// the window out again.
void nicklist_apply(window_rec* rec) {
  if (rec->listbox) {
    int shown = rec->nicklist_side != NICKLIST_OFF;
    ShowWindow(rec->listbox, shown ? SW_SHOWNA : SW_HIDE);
    EnableWindow(rec->listbox, shown);
  }
  if (rec->hwnd) window_layout(rec->hwnd, LAYOUT_PARTS_CHANGED);
}

}  // namespace

void nicklist_load(window_rec* rec) {
  if (!rec) return;
  rec->nicklist_width = NICKLIST_DEFAULT_WIDTH;
  if (rec->type != WINDOW_CHANNEL || !rec->name[0]) return;
  char key[WINDOW_NAME_SIZE];
  ini_key_safe(key, sizeof key, rec->name);
  char value[64];
  ini_get("nicklist", key, "", value, sizeof value);
  if (!value[0]) return;
  char* comma = strchr(value, ',');
  if (comma) {
    *comma = 0;
    long width = strtol(comma + 1, nullptr, 10);
    if (width > 0 && width <= 10000) rec->nicklist_width = static_cast<int>(width);
  }
  str_trim_right(value);
  if (!_stricmp(value, "left"))
    rec->nicklist_side = NICKLIST_LEFT;
  else if (!_stricmp(value, "off"))
    rec->nicklist_side = NICKLIST_OFF;
  else if (!_stricmp(value, "right"))
    rec->nicklist_side = NICKLIST_RIGHT;
}

void nicklist_save(const window_rec* rec) {
  if (!rec || rec->type != WINDOW_CHANNEL || !rec->name[0]) return;
  char key[WINDOW_NAME_SIZE];
  ini_key_safe(key, sizeof key, rec->name);
  char value[64];
  snprintf(value, sizeof value, "%s,%d", side_word(rec->nicklist_side), rec->nicklist_width);
  ini_write("nicklist", key, value, ini_path);
}

namespace {

// Dialog 650: the side as three radio buttons and the width.
constexpr int NICKLIST_DIALOG = 650;
constexpr int ID_RIGHT = 101;
constexpr int ID_LEFT = 102;
constexpr int ID_OFF = 103;
constexpr int ID_WIDTH = 104;

window_rec* dialog_channel;

INT_PTR CALLBACK nicklist_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  window_rec* rec = window_rec_valid(dialog_channel) ? dialog_channel : nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      dialog_place(dialog, 0);
      if (!rec) return TRUE;
      int side = rec->nicklist_side;
      CheckRadioButton(dialog, ID_RIGHT, ID_OFF,
                       side == NICKLIST_LEFT ? ID_LEFT : side == NICKLIST_OFF ? ID_OFF : ID_RIGHT);
      SetDlgItemInt(dialog, ID_WIDTH, static_cast<UINT>(rec->nicklist_width), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        if (rec) {
          rec->nicklist_side = IsDlgButtonChecked(dialog, ID_LEFT) == BST_CHECKED  ? NICKLIST_LEFT
                               : IsDlgButtonChecked(dialog, ID_OFF) == BST_CHECKED ? NICKLIST_OFF
                                                                                   : NICKLIST_RIGHT;
          BOOL ok = FALSE;
          UINT width = GetDlgItemInt(dialog, ID_WIDTH, &ok, FALSE);
          if (ok && width > 0 && width <= 10000) rec->nicklist_width = static_cast<int>(width);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void nicklist_position_set(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || rec->type != WINDOW_CHANNEL) {
    sound_beep(0);
    return;
  }
  dialog_channel = rec;
  INT_PTR result = run_dialog(window, NICKLIST_DIALOG, nicklist_dialog_proc);
  dialog_channel = nullptr;
  if (result != IDOK || !window_rec_valid(rec)) return;
  nicklist_save(rec);
  nicklist_apply(rec);
}

// ---------------------------------------------------------------- splitter

int splitter_width_at(int side, int x, int client_width, int scrollbar_width) {
  int distance = side == NICKLIST_LEFT ? x : client_width - x;
  int width = distance - scrollbar_width - 3;
  return width < 1 ? 1 : width;
}

namespace {

// The boundary's x in client coordinates, -1 when the window has no shown nick list.
int splitter_edge(const window_rec* rec) {
  if (!rec || rec->type != WINDOW_CHANNEL || !rec->listbox || !rec->nicklist_shown ||
      rec->nicklist_side == NICKLIST_OFF || !IsWindowVisible(rec->listbox))
    return -1;
  RECT box;
  GetWindowRect(rec->listbox, &box);
  MapWindowPoints(nullptr, rec->hwnd, reinterpret_cast<POINT*>(&box), 2);
  if (rec->nicklist_side == NICKLIST_LEFT) return box.right;
  // A right-side list: the text's scroll bar sits between the text and the list.
  if (rec->scrollbar && IsWindowVisible(rec->scrollbar)) {
    RECT bar;
    GetWindowRect(rec->scrollbar, &bar);
    MapWindowPoints(nullptr, rec->hwnd, reinterpret_cast<POINT*>(&bar), 2);
    return bar.left;
  }
  return box.left;
}

bool near_edge(const window_rec* rec, POINT point) {
  int edge = splitter_edge(rec);
  if (edge < 0 || rec->hwnd != active_window) return false;
  if (point.y < rec->text_rect.top || point.y > rec->text_rect.bottom) return false;
  return point.x >= edge - 5 && point.x <= edge + 5;
}

void drag_line(HDC dc, int x, int top, int bottom) {
  int old_mode = SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, colour_rgb_bar_line);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, x - 1, top, x + 2, bottom);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  SetROP2(dc, old_mode);
}

}  // namespace

int splitter_track_nicklist(HWND window, UINT message, POINT point) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !near_edge(rec, point)) return 0;
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  if (message != WM_LBUTTONDOWN) return 1;

  RECT client;
  GetClientRect(window, &client);
  RECT clip = client;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&clip), 2);
  SetCapture(window);
  ClipCursor(&clip);
  int top = rec->text_rect.top, bottom = rec->text_rect.bottom;
  HDC dc = GetDC(window);
  int x = point.x;
  drag_line(dc, x, top, bottom);
  int cancelled = 0;
  MSG msg;
  while (GetCapture() == window) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      cancelled = 1;
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      int next = static_cast<short>(LOWORD(msg.lParam));
      if (msg.hwnd != window) {
        POINT p = {next, static_cast<short>(HIWORD(msg.lParam))};
        MapWindowPoints(msg.hwnd, window, &p, 1);
        next = p.x;
      }
      if (next != x) {
        drag_line(dc, x, top, bottom);
        x = next;
        drag_line(dc, x, top, bottom);
      }
    } else if (msg.message == WM_LBUTTONUP) {
      break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      cancelled = 1;
      break;
    } else if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)) {
      // taken by the drag
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  drag_line(dc, x, top, bottom);
  ReleaseDC(window, dc);
  if (GetCapture() == window) ReleaseCapture();
  ClipCursor(nullptr);
  if (cancelled || !window_rec_valid(rec)) return 1;
  rec->nicklist_width = splitter_width_at(rec->nicklist_side, x, client.right,
                                          GetSystemMetrics(SM_CXVSCROLL));
  nicklist_save(rec);
  window_layout(window, LAYOUT_PARTS_CHANGED);
  return 1;
}
