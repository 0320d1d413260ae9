// The nick list box of channel windows, its splitter, and the monitor work area.
//
// A channel's members are the nodes of its window_rec::nicks, kept in display order: the
// members with a prefix symbol first, highest rank first, then by nick without regard to
// case. Node words of a member:
//   text  the row: the top prefix symbol (when there is one) and the nick
//   w2    the rank mask of every symbol the member holds (server_features ranks)
//   w3 w4 w5 w6 w8  the order index (a balanced tree threaded through the nodes, so that a
//         member is placed in logarithmic time): left, right, parent, subtree size, priority
//   w9    where the nick begins in text (0 or 1)
// nick_hash indexes the nodes by the bare nick; nick_count counts them; the list box rows
// are the node texts in the same order.
#pragma once
#include <windows.h>
#include <cstdint>

#include "core/line_list.h"

struct window_rec;

// The list's width when neither the channel nor the user chose one.
constexpr int NICKLIST_DEFAULT_WIDTH = 100;
// A nick of this length or longer is refused.
constexpr int NICKLIST_NICK_MAX = 100;
// The most members a channel's list holds; further members are refused.
constexpr int NICKLIST_MEMBERS_MAX = 100000;

// Adds, removes, renames or re-sorts one member, in `nicks`, `nick_hash` and the list box.
// nick: the member's nick (bare). new_nick: its nick afterwards (the same nick to add or
// re-sort; NULL to remove). mode: its rank mask afterwards. Keeps the list box's view: the
// selection of the row, its top row, and the row under a held mouse button. Returns the
// member's node, NULL when it was removed or the change was refused.
line_list* nick_listbox_update(window_rec* rec, const char* nick, const char* new_nick,
                               uint32_t mode);
// The member node of a bare nick (any case), or NULL.
line_list* nicklist_find(const window_rec* rec, const char* nick);
// The bare nick of a member node.
const char* nicklist_nick_of(const line_list* node);
// The list box row of a member node (its place in the list), -1 when not a member.
int nicklist_index_of(const window_rec* rec, const line_list* node);
// Empties the member list, its index and its list box.
void nicklist_clear(window_rec* rec);
// Holds (on 1) or releases (on 0) the drawing of a channel's list box around a burst of
// changes, such as a NAMES reply: the rows are drawn once at the end.
void nicklist_batch(window_rec* rec, int on);

// Reads [nicklist] for a channel window (side and width); others get the default width.
void nicklist_load(window_rec* rec);
// Writes the window's side and width to [nicklist] under the channel's name.
void nicklist_save(const window_rec* rec);
// The nick list dialog for a channel window; other windows beep.
void nicklist_position_set(HWND window);
// The mouse over the boundary between the text and the nick list of a channel window:
// WM_SETCURSOR and WM_MOUSEMOVE set the sizing cursor near the boundary, WM_LBUTTONDOWN
// there tracks the drag and sets the new width. point: client coordinates. 1 when handled.
int splitter_track_nicklist(HWND window, UINT message, POINT point);
// The new width of a list dropped at x (client coordinates) in a client area of width
// client_width: the distance to the far edge (to the near edge for a left-side list) less
// the scroll bar width and 3 pixels; at least 1.
int splitter_width_at(int side, int x, int client_width, int scrollbar_width);
