/*
 * Implements the /draw commands that paint into a picture window's off-screen 32-bit bitmap, along
 * with the picture cache, the bitmap's sizing and painting, the save dialog and the identifiers
 * that read pixels, measure and wrap text and report clicks. Each command runs call_begin to read
 * its switches and window, reads and checks all its arguments, then calls call_dc to select the
 * window's bitmap into one shared memory DC. It draws and marks every touched area through
 * call_changed, and ends with call_end, which queues the changed area for the screen and puts the
 * DC back as it found it. The kept DC, its saved state, the pending screen updates, the kept
 * /drawtext font and the picture cache are state shared by every command. Any code that selects a
 * window's bitmap into another DC or deletes it first takes it out of the kept DC with
 * kept_dc_bitmap_release.
 */
#include "remote/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/layout.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/file_dialog.h"
#include "dcc/small_dialogs.h"
#include "remote/remote_identifiers.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/file_access.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "script/identifier.h"
#include "ui/colours.h"
#include "ui/hotlink.h"
#include "ui/pictures.h"
#include "ui/toolbar.h"

namespace {

// String-table ids (res/strings_picture.rc, res/strings_chrome.rc).
enum {
  STR_NOT_RECOGNIZED = 210,      // "The file you selected is not a recognized format."
  STR_SAVE_PICTURE_TITLE = 3851, // "Varn Save Picture"
  STR_SAVE_ERROR = 4495,         // "* /%s: error saving '%s'"
};

constexpr int CORNER_DEFAULT = 16;   // the corner ellipse of /drawrect -d without a size

// The palette's background entry as an RGB value; it fills scrolled-out areas, new bitmaps, the
// default of /drawrot and the unpainted parts of a paint.
COLORREF background_colour() { return colour_rgb(colour_background); }

// ---------------------------------------------------------------- the common frame

// A /draw command's window and switches, and the area it changed (bitmap coordinates).
struct draw_call {
  // argv[0] is the command name that every script error of the command reports.
  char** argv;
  const char* switches;   // the switch group, "" when none
  window_rec* rec;
  int next;               // the first argument after @name
  HDC dc;                 // the memory DC holding the window's bitmap
  // The union of every area marked by call_changed, in bitmap coordinates; it means something only
  // once any_change is set.
  RECT changed;
  // False until the first non-empty marked area, which then replaces changed instead of being
  // unioned into it.
  bool any_change;
  bool light_end;         // only the colours, modes and alignment to put back
};

// Tests one letter of the command's switch group; the empty group of a command without switches
// has no letters.
bool has(const draw_call& call, char letter) { return argv_switch_has(call.switches, letter) != 0; }

// Only a name starting with "@" that belongs to a custom window flagged as a picture window and
// holding a bitmap counts; any other name, NULL included, gives NULL, which callers report as a
// window error.
window_rec* picture_window_find(const char* name) {
  if (!name || name[0] != '@') return nullptr;
  window_rec* rec = window_find_by_name(name);
  if (!rec || rec->type != WINDOW_CUSTOM || !rec->picture_window || !rec->picture) return nullptr;
  return rec;
}

// Reads the switch group and the window of a command; 0 after the script error.
int call_begin(char** argv, draw_call* call) {
  // Zeroing leaves dc NULL and any_change false, which call_end relies on when a command fails
  // before it reaches call_dc.
  memset(call, 0, sizeof *call);
  call->argv = argv;
  call->switches = "";
  int index = 1;
  if (argv[index] && argv_is_switch(argv[index])) call->switches = argv_word(argv[index++]);
  if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  call->rec = picture_window_find(argv_word(argv[index]));
  if (!call->rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  // Example: for "/drawdot -r @pic 255 1 5 5" the switch group is argv[1], the window argv[2], and
  // next is 3.
  call->next = index + 1;
  return 1;
}

// The memory DC the commands draw through, made once: under Wine making a DC costs far more
// than drawing a line of text, and so does realising a font in it (the X11 driver reads the X
// resource files at each font selection, and at each selection of a bitmap). Each command finds
// it as a new DC is: its state is saved when it is made and restored after each command;
// /drawtext puts back only what it changes and may leave its font selected for the next one (a
// stock font, or its own made font, which is taken out before it is deleted). The last
// window's bitmap stays selected between the commands that leave the state as they found it;
// a bitmap is selected into one DC at a time, so it is taken out before another DC selects it
// and before it is deleted (kept_dc_bitmap_release, also called when a window's record goes).
HDC kept_dc = nullptr;
// The SaveDC level taken when the kept DC was made and again after each full restore; RestoreDC to
// it brings the DC back to its fresh state.
int kept_dc_state = 0;
// The objects and settings of a fresh memory DC: the light end of /drawtext writes these back, and
// the release functions select the font or bitmap back from here.
struct kept_dc_defaults {
  HGDIOBJ font, bitmap;
  int background_mode, rop;
  UINT align;
  COLORREF text, background;
} kept_defaults;

// Takes a font out of the kept DC before it is deleted by selecting the DC's original font, but
// only when that font is the one selected there.
void kept_dc_font_release(HFONT font) {
  if (kept_dc && font && GetCurrentObject(kept_dc, OBJ_FONT) == font)
    SelectObject(kept_dc, kept_defaults.font);
}

// Takes a window's bitmap out of the kept DC by selecting the DC's original bitmap, but only when
// that bitmap is the one selected there.
void kept_dc_bitmap_release(HBITMAP bitmap) {
  if (kept_dc && bitmap && GetCurrentObject(kept_dc, OBJ_BITMAP) == bitmap)
    SelectObject(kept_dc, kept_defaults.bitmap);
}

// Selects the window's bitmap into the memory DC; 0 after the script error.
int call_dc(draw_call* call) {
  // Made on first use only; every later command reuses the same DC.
  if (!kept_dc) {
    kept_dc = CreateCompatibleDC(nullptr);
    if (kept_dc) {
      // Captured before anything is selected, so these are the DC's own initial objects and modes.
      kept_defaults = {GetCurrentObject(kept_dc, OBJ_FONT), GetCurrentObject(kept_dc, OBJ_BITMAP),
                       GetBkMode(kept_dc), GetROP2(kept_dc), GetTextAlign(kept_dc),
                       GetTextColor(kept_dc), GetBkColor(kept_dc)};
    }
    // A DC whose state cannot be saved cannot be brought back after a command, so it is deleted,
    // and the next command tries again from scratch.
    kept_dc_state = kept_dc ? SaveDC(kept_dc) : 0;
    if (kept_dc && !kept_dc_state) {
      DeleteDC(kept_dc);
      kept_dc = nullptr;
    }
  }
  if (!kept_dc) return script_error(nullptr, call->argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  call->dc = kept_dc;
  // The selection is skipped when the window's bitmap is still selected from the previous command.
  if (GetCurrentObject(call->dc, OBJ_BITMAP) != call->rec->picture &&
      !SelectObject(call->dc, call->rec->picture))
    return script_error(nullptr, call->argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  // Switch i draws lines and outlines with NOTXORPEN and the others with COPYPEN; it is set on
  // every command because the light end only puts the saved default back.
  SetROP2(call->dc, has(*call, 'i') ? R2_NOTXORPEN : R2_COPYPEN);
  return 1;
}

// Clips an area to 0..picture_width by 0..picture_height, ignores it if nothing remains, and
// unions it into call->changed. Example: on a 200x100 bitmap, marking -5,10 to 250,20 records 0,10
// to 200,20.
void call_changed(draw_call* call, long left, long top, long right, long bottom) {
  // Bitmap coordinates are held to the bitmap, so that the sums below cannot overflow.
  RECT area = {static_cast<LONG>(left < 0 ? 0 : left), static_cast<LONG>(top < 0 ? 0 : top),
               static_cast<LONG>(right > call->rec->picture_width ? call->rec->picture_width : right),
               static_cast<LONG>(bottom > call->rec->picture_height ? call->rec->picture_height
                                                                    : bottom)};
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (!call->any_change) call->changed = area;
  else UnionRect(&call->changed, &call->changed, &area);
  call->any_change = true;
}

// Marks the whole bitmap, for operations whose reach cannot be bounded, such as a flood fill.
void call_changed_all(draw_call* call) {
  call_changed(call, 0, 0, call->rec->picture_width, call->rec->picture_height);
}

// Copies the changed area to the screen unless "n"; marks activity with "h".
void window_show_area(window_rec* rec, HDC source, const RECT& area) {
  // A window that is hidden, minimised or has no handle gets no copy; its next paint shows the
  // bitmap anyway.
  if (!rec->hwnd || !IsWindowVisible(rec->hwnd) || IsIconic(rec->hwnd)) return;
  HDC window_dc = GetDC(rec->hwnd);
  if (!window_dc) return;
  RECT text = rec->text_rect;
  // Bitmap coordinates are moved by the text area's top-left corner and cut to the text area.
  // Example: with the text area at 4,20, a changed area 0,0 to 50,10 is copied to 4,20 to 54,30.
  RECT target = {text.left + area.left, text.top + area.top, text.left + area.right,
                 text.top + area.bottom};
  RECT shown;
  if (IntersectRect(&shown, &target, &text))
    BitBlt(window_dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
           source, shown.left - text.left, shown.top - text.top, SRCCOPY);
  ReleaseDC(rec->hwnd, window_dc);
}

// The screen follows the drawing as a text window follows its printing: the first change of
// a run is shown when a 40 ms timer of the window fires, and while changes keep coming the
// first change after 40 ms shows all that waited.
constexpr DWORD DRAW_SHOW_MS = 40;
constexpr UINT_PTR DRAW_SHOW_TIMER_ID = TIMER_PICTURE_SHOW;
// What waits to reach one window's screen, keyed by the window handle rather than by its record.
struct draw_pending {
  HWND window;
  RECT area;          // bitmap coordinates not yet on the screen
  bool any;
  bool timer;         // the window's timer runs
  DWORD since;        // the last copy, or the start of the run
};
// One entry per window handle, found by a linear search.
std::vector<draw_pending> pending_shows;

// Without make a missing window gives NULL. With make, a new entry is added after the entries of
// destroyed windows are dropped, and its run starts now.
draw_pending* pending_for(HWND window, bool make) {
  for (draw_pending& p : pending_shows)
    if (p.window == window) return &p;
  if (!make) return nullptr;
  // Windows that are gone leave their slots to the new one.
  pending_shows.erase(std::remove_if(pending_shows.begin(), pending_shows.end(),
                                     [](const draw_pending& p) { return !IsWindow(p.window); }),
                      pending_shows.end());
  // push_back and the erase above may move entries, so a pointer from an earlier call must not be
  // kept across a call with make.
  pending_shows.push_back({window, {}, false, false, GetTickCount()});
  return &pending_shows.back();
}

// Copies what waits to the screen.
void pending_show(window_rec* rec, draw_pending* p, HDC source) {
  // Clears the waiting flag and restarts the 40 ms clock before copying. With a source DC that
  // holds the bitmap (the kept DC during a command) it copies from that. Without one, as from the
  // timer, it takes the bitmap out of the kept DC and selects it into a temporary DC, since a
  // bitmap sits in one DC at a time.
  if (!p->any) return;
  p->any = false;
  p->since = GetTickCount();
  if (source) {
    window_show_area(rec, source, p->area);
    return;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  kept_dc_bitmap_release(rec->picture);
  HGDIOBJ old = SelectObject(dc, rec->picture);
  window_show_area(rec, dc, p->area);
  SelectObject(dc, old);
  DeleteDC(dc);
}

// Used as a one-shot timer: it is killed on its first firing and the entry's timer flag is
// cleared, so the next change starts a new run.
void CALLBACK show_timer(HWND window, UINT, UINT_PTR, DWORD) {
  KillTimer(window, DRAW_SHOW_TIMER_ID);
  draw_pending* p = pending_for(window, false);
  if (!p) return;
  p->timer = false;
  window_rec* rec = window_find_by_hwnd(window);
  // A window whose record or bitmap is gone has nothing to copy; its waiting area is dropped on
  // the next line.
  if (rec && rec->picture_window && rec->picture) pending_show(rec, p, nullptr);
  p->any = false;
}

// Adds an area to the window's waiting area. The first change of a run starts the timer and waits
// for it; if the timer cannot be set, the area is shown at once. While a script draws in a loop no
// messages are handled and the timer cannot fire, so the elapsed-time test below shows what
// waited. Example: changes at 0, 15 and 42 ms: the first two wait, and the third copies the union
// of all three.
void window_show_changed(window_rec* rec, HDC source, const RECT& area) {
  if (!rec->hwnd || !IsWindowVisible(rec->hwnd) || IsIconic(rec->hwnd)) return;
  draw_pending* p = pending_for(rec->hwnd, true);
  if (p->any) UnionRect(&p->area, &p->area, &area);
  else p->area = area;
  p->any = true;
  if (!p->timer) {
    p->since = GetTickCount();
    p->timer = SetTimer(rec->hwnd, DRAW_SHOW_TIMER_ID, DRAW_SHOW_MS, show_timer) != 0;
    if (!p->timer) pending_show(rec, p, source);
    return;
  }
  // The unsigned difference stays correct when GetTickCount wraps around.
  if (GetTickCount() - p->since >= DRAW_SHOW_MS) pending_show(rec, p, source);
}

// Ends every command that passed call_begin and returns result unchanged, so callers can write
// return call_end(&call, x). The changed area is queued for the screen only on success and without
// n, the kept DC is put back, and with h the switchbar marks activity.
int call_end(draw_call* call, int result) {
  if (call->dc) {
    if (result && call->any_change && !has(*call, 'n')) window_show_changed(call->rec, call->dc, call->changed);
    // The light end (plain /drawtext) writes back only the modes and colours that command changes,
    // leaving its font and the window's bitmap selected for the next command.
    if (call->light_end) {
      SetBkMode(call->dc, kept_defaults.background_mode);
      SetROP2(call->dc, kept_defaults.rop);
      SetTextAlign(call->dc, kept_defaults.align);
      SetTextColor(call->dc, kept_defaults.text);
      SetBkColor(call->dc, kept_defaults.background);
    } else {
      // Back to the state of a new DC, saved again for the next command (with no window's
      // bitmap in it, which may be deleted before the next command).
      SelectObject(call->dc, kept_defaults.bitmap);
      RestoreDC(call->dc, kept_dc_state);
      kept_dc_state = SaveDC(call->dc);
    }
    // The DC is no longer the command's; later code of the command must not draw through call->dc.
    call->dc = nullptr;
  }
  if (result && has(*call, 'h') && call->rec->hwnd) switchbar_mark_activity(call->rec->hwnd);
  return result;
}

// ---------------------------------------------------------------- arguments

int arg_error(const draw_call& call, const char* word, int parameters_missing) {
  // Chooses the error for a bad argument: parameters missing when there is no word, invalid when
  // the word is not a number, and the out-of-range error naming the word otherwise.
  if (parameters_missing || !word) return script_error(nullptr, call.argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (!is_number(argv_word(word))) return script_error(nullptr, call.argv[0], nullptr, SCRIPT_ERROR_INVALID);
  return number_range_error(call.argv[0], argv_word(word));
}

// Reads the number at argv[*index] and moves on; 0 after the script error.
int arg_number(draw_call* call, int* index, long low, long high, long* out) {
  const char* word = call->argv[*index];
  if (!word) return arg_error(*call, nullptr, 1);
  if (!draw_number_parse(argv_word(word), low, high, out)) return arg_error(*call, word, 0);
  (*index)++;
  return 1;
}

// Reads a colour and moves on: with switch r the number is an RGB value, otherwise a palette index
// (see draw_colour_parse); 0 after the script error.
int arg_colour(draw_call* call, int* index, COLORREF* out) {
  const char* word = call->argv[*index];
  if (!word) return arg_error(*call, nullptr, 1);
  if (!draw_colour_parse(argv_word(word), has(*call, 'r'), out)) return arg_error(*call, word, 0);
  (*index)++;
  return 1;
}

// A test that reads nothing and reports no error, used to decide which form of a command's
// arguments follows.
bool arg_is_number(char** argv, int index) {
  return argv[index] && is_number(argv_word(argv[index]));
}

// The words from argv[index] to the end as one text, the blanks between them kept: the blank
// that cut two words apart, and the further blanks each word keeps in front of it.
std::string rest_of_line(char** argv, int index) {
  std::string text;
  // At most 512 words are joined, counted from argv[0].
  for (int i = index; argv[i] && i < 512; i++) {
    if (i != index) text += ' ';
    text += i == index ? argv_word(argv[i]) : argv[i];
  }
  return text;
}

// ---------------------------------------------------------------- pens and brushes

struct gdi_tools {
  // A pen and brush selected into a DC together with the objects they replaced, so that
  // tools_release can select those back before deleting its own objects, because an object still
  // selected in a DC cannot be deleted.
  HDC dc;
  HPEN pen;
  HBRUSH brush;
  HGDIOBJ old_pen;
  HGDIOBJ old_brush;
};

// A NULL pen or brush selects the stock null pen or brush, so the shape gets no outline or no
// fill; stock objects are never deleted, because tools_release deletes only the handles that were
// given.
void tools_select(gdi_tools* tools, HDC dc, HPEN pen, HBRUSH brush) {
  tools->dc = dc;
  tools->pen = pen;
  tools->brush = brush;
  tools->old_pen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
  tools->old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
}

void tools_release(gdi_tools* tools) {
  SelectObject(tools->dc, tools->old_pen);
  SelectObject(tools->dc, tools->old_brush);
  if (tools->pen) DeleteObject(tools->pen);
  if (tools->brush) DeleteObject(tools->brush);
}

// With inverse the new value is the inverse of pixel XOR colour, the same result NOTXORPEN gives
// for lines. Example: pixel 0x0000FF with colour 0x0000FF gives ~0 & 0xFFFFFF = 0xFFFFFF. A point
// outside the bitmap reads CLR_INVALID and is skipped.
void pixel_set(HDC dc, int x, int y, COLORREF colour, bool inverse) {
  if (inverse) {
    COLORREF now = GetPixel(dc, x, y);
    if (now == CLR_INVALID) return;
    colour = ~(now ^ colour) & 0xFFFFFF;
  }
  SetPixelV(dc, x, y, colour);
}

// ---------------------------------------------------------------- /drawdot and its family

int draw_dots(draw_call* call) {
  // /drawdot: a colour, a size, then one or more x y pairs. A size of 1 or less (after
  // draw_pen_size) sets single pixels; larger sizes draw filled circles.
  int i = call->next;
  COLORREF colour;
  long size;
  if (!arg_colour(call, &i, &colour) || !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &size))
    return 0;
  // At least one full pair must be present; a trailing lone x fails in the loop as a missing
  // parameter.
  if (!call->argv[i] || !call->argv[i + 1]) return arg_error(*call, nullptr, 1);
  int pen = draw_pen_size(size);
  std::vector<long> points;
  while (call->argv[i]) {
    long x, y;
    if (!arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &x) ||
        !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &y))
      return 0;
    points.push_back(x);
    points.push_back(y);
  }
  // All arguments are checked before the DC is taken, so a bad word leaves the picture untouched.
  if (!call_dc(call)) return 0;
  bool inverse = has(*call, 'i');
  if (pen == 1) {
    for (size_t p = 0; p < points.size(); p += 2) {
      pixel_set(call->dc, static_cast<int>(points[p]), static_cast<int>(points[p + 1]), colour, inverse);
      call_changed(call, points[p], points[p + 1], points[p] + 1, points[p + 1] + 1);
    }
    return 1;
  }
  gdi_tools tools;
  tools_select(&tools, call->dc, CreatePen(PS_INSIDEFRAME, 1, colour), CreateSolidBrush(colour));
  for (size_t p = 0; p < points.size(); p += 2) {
    // A circle of `pen` pixels across, centred on the point.
    long left = points[p] - pen / 2, top = points[p + 1] - pen / 2;
    // Example: pen 5 at 10,10 draws inside 8,8 to 13,13.
    Ellipse(call->dc, static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + pen),
            static_cast<int>(top + pen));
    call_changed(call, left, top, left + pen, top + pen);
  }
  tools_release(&tools);
  return 1;
}

// /drawline: a colour, a size and two or more points joined in order by one polyline of the given
// pen width.
int draw_lines(draw_call* call) {
  int i = call->next;
  COLORREF colour;
  long size;
  if (!arg_colour(call, &i, &colour) || !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &size))
    return 0;
  std::vector<long> points;
  while (call->argv[i]) {
    long x, y;
    if (!arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &x) ||
        !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &y))
      return 0;
    points.push_back(x);
    points.push_back(y);
  }
  // Fewer than two points (four numbers) cannot make a line and count as missing parameters.
  if (points.size() < 4) return arg_error(*call, nullptr, 1);
  if (!call_dc(call)) return 0;
  int pen = draw_pen_size(size);
  gdi_tools tools;
  tools_select(&tools, call->dc, CreatePen(PS_SOLID, pen, colour), nullptr);
  MoveToEx(call->dc, static_cast<int>(points[0]), static_cast<int>(points[1]), nullptr);
  for (size_t p = 0; p < points.size(); p += 2) {
    if (p) LineTo(call->dc, static_cast<int>(points[p]), static_cast<int>(points[p + 1]));
    // Each point and each segment's bounding box is marked, widened by the pen on every side, so
    // thick lines and their ends reach the screen.
    call_changed(call, points[p] - pen, points[p + 1] - pen, points[p] + pen + 1, points[p + 1] + pen + 1);
    if (p) {
      long x0 = points[p - 2], y0 = points[p - 1], x1 = points[p], y1 = points[p + 1];
      call_changed(call, (x0 < x1 ? x0 : x1) - pen, (y0 < y1 ? y0 : y1) - pen,
                   (x0 > x1 ? x0 : x1) + pen + 1, (y0 > y1 ? y0 : y1) + pen + 1);
    }
  }
  tools_release(&tools);
  return 1;
}

// Switch c gives a one-pixel pen that sets every other pixel, falling back to PS_DOT if
// ExtCreatePen fails; otherwise an inside-frame pen of the given width keeps the outline within
// the shape's bounds.
HPEN outline_pen(int size, COLORREF colour, bool dotted) {
  if (dotted) {
    LOGBRUSH brush = {BS_SOLID, colour, 0};
    HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
    if (pen) return pen;
    return CreatePen(PS_DOT, 1, colour);
  }
  return CreatePen(PS_INSIDEFRAME, size, colour);
}

// /drawrect: a colour, a size, then rectangles as x y w h; f fills them, e draws ellipses in them,
// and d rounds their corners.
int draw_rects(draw_call* call) {
  int i = call->next;
  COLORREF colour;
  long size;
  if (!arg_colour(call, &i, &colour) || !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &size))
    return 0;
  std::vector<long> numbers;
  while (call->argv[i]) {
    long n;
    if (!arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &n)) return 0;
    numbers.push_back(n);
  }
  bool rounded = has(*call, 'd');
  // With "d" every rectangle takes its corner size when the numbers come in sixes.
  size_t group = rounded && !numbers.empty() && numbers.size() % 6 == 0 ? 6 : 4;
  // Example with d: 12 numbers make two rounded rectangles with their own corner sizes, and 8
  // numbers make two with 16x16 corners; 10 numbers fit neither grouping and are a parameter
  // error.
  if (numbers.empty() || numbers.size() % group) return arg_error(*call, nullptr, 1);
  if (!call_dc(call)) return 0;
  int pen = draw_pen_size(size);
  bool filled = has(*call, 'f'), ellipse = has(*call, 'e'), dotted = has(*call, 'c');
  gdi_tools tools;
  tools_select(&tools, call->dc, outline_pen(pen, colour, dotted),
               filled ? CreateSolidBrush(colour) : nullptr);
  for (size_t r = 0; r < numbers.size(); r += group) {
    long x = numbers[r], y = numbers[r + 1], w = numbers[r + 2], h = numbers[r + 3];
    // The marked area is one pixel wider and taller than x+w, y+h, to cover the edge the outline
    // may reach.
    call_changed(call, x, y, x + w + 1, y + h + 1);
    // A 0x0 rectangle sets a single pixel, honouring i.
    if (w == 0 && h == 0) {
      pixel_set(call->dc, static_cast<int>(x), static_cast<int>(y), colour, has(*call, 'i'));
      continue;
    }
    int left = static_cast<int>(x), top = static_cast<int>(y);
    int right = static_cast<int>(x + w), bottom = static_cast<int>(y + h);
    if (ellipse) {
      Ellipse(call->dc, left, top, right, bottom);
    } else if (rounded) {
      // With a group of six the fifth and sixth numbers are the corner ellipse's width and height.
      long cw = group == 6 ? numbers[r + 4] : CORNER_DEFAULT;
      long ch = group == 6 ? numbers[r + 5] : CORNER_DEFAULT;
      RoundRect(call->dc, left, top, right, bottom, static_cast<int>(cw), static_cast<int>(ch));
    } else {
      Rectangle(call->dc, left, top, right, bottom);
    }
  }
  tools_release(&tools);
  return 1;
}

// A picture file named by a script: looked up in the program folder when it has no folder.
void picture_path(const char* name, char* out, size_t size) {
  char unquoted[MAX_PATH];
  str_copy(unquoted, name, sizeof unquoted);
  str_unquote(unquoted);
  // Quotes are removed first; a name containing a backslash, slash or colon is taken as given.
  if (strpbrk(unquoted, "\\/:")) str_copy(out, unquoted, size);
  else str_copy(out, path_absolute(unquoted), size);
}

// A missing file reports a no-file error with the path; a file that exists but did not load
// reports the not-recognised text.
int picture_load_error(const draw_call& call, const char* path) {
  if (!file_exists(path, FILE_PLAIN))
    return script_error(nullptr, call.argv[0], path, SCRIPT_ERROR_NO_FILE);
  return script_error(nullptr, string_table_get(STR_NOT_RECOGNIZED), nullptr, SCRIPT_ERROR_TEXT);
}

// /drawfill: a fill colour, a border colour, x y, and optionally a picture file used as the brush
// pattern. Without s the fill spreads until it meets the border colour; with s it spreads over the
// pixels that have that colour.
int draw_fill(draw_call* call) {
  int i = call->next;
  COLORREF colour, border;
  long x, y;
  if (!arg_colour(call, &i, &colour) || !arg_colour(call, &i, &border) ||
      !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &x) ||
      !arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &y))
    return 0;
  HBRUSH brush = nullptr;
  if (call->argv[i]) {
    // A picture as the pattern of the fill.
    char path[MAX_PATH];
    picture_path(rest_of_line(call->argv, i).c_str(), path, sizeof path);
    int width = 0, height = 0;
    HBITMAP pattern = picture_load(path, call->rec->hwnd, &width, &height);
    if (!pattern) return picture_load_error(*call, path);
    brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
  } else {
    brush = CreateSolidBrush(colour);
  }
  if (!brush) return script_error(nullptr, call->argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  if (!call_dc(call)) {
    DeleteObject(brush);
    return 0;
  }
  gdi_tools tools;
  tools_select(&tools, call->dc, nullptr, brush);
  // A start point outside the bitmap fills nothing but still succeeds. Since a fill can reach
  // anywhere, a successful fill marks the whole bitmap.
  if (x >= 0 && y >= 0 && x < call->rec->picture_width && y < call->rec->picture_height &&
      ExtFloodFill(call->dc, static_cast<int>(x), static_cast<int>(y), border,
                   has(*call, 's') ? FLOODFILLSURFACE : FLOODFILLBORDER))
    call_changed_all(call);
  tools_release(&tools);
  return 1;
}

// /drawreplace: every pixel of one colour, within an area (the whole bitmap, or x y w h), becomes
// another colour.
int draw_replace(draw_call* call) {
  int i = call->next;
  COLORREF from, to;
  if (!arg_colour(call, &i, &from) || !arg_colour(call, &i, &to)) return 0;
  long area[4] = {0, 0, call->rec->picture_width, call->rec->picture_height};
  if (call->argv[i]) {
    for (long& n : area)
      if (!arg_number(call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &n)) return 0;
  }
  // The area is clipped to the bitmap. Example: 190 -10 50 50 on a 200x100 bitmap gives 190,0 to
  // 200,40.
  long left = area[0] < 0 ? 0 : area[0], top = area[1] < 0 ? 0 : area[1];
  long right = area[0] + area[2], bottom = area[1] + area[3];
  if (right > call->rec->picture_width) right = call->rec->picture_width;
  if (bottom > call->rec->picture_height) bottom = call->rec->picture_height;
  if (!call_dc(call)) return 0;
  // An empty area still succeeds; the DC was already taken, so call_end puts it back.
  if (right <= left || bottom <= top) return 1;
  // The area's pixels as 32-bit values: exactly the pixels of the first colour change.
  int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A top-down 32-bit DIB section (negative height) so that rows start at the top and each pixel
  // is one DWORD.
  HBITMAP section = CreateDIBSection(call->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC section_dc = section ? CreateCompatibleDC(call->dc) : nullptr;
  if (!section || !section_dc || !bits) {
    if (section_dc) DeleteDC(section_dc);
    if (section) DeleteObject(section);
    return script_error(nullptr, call->argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  }
  HGDIOBJ old = SelectObject(section_dc, section);
  BitBlt(section_dc, 0, 0, width, height, call->dc, static_cast<int>(left), static_cast<int>(top), SRCCOPY);
  // GdiFlush makes the copy finish before the CPU reads the section's bits.
  GdiFlush();
  // DIB pixels are blue, green, red: the COLORREF with red and blue swapped.
  auto dib_value = [](COLORREF c) -> DWORD {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  };
  DWORD match = dib_value(from), value = dib_value(to);
  DWORD* pixel = static_cast<DWORD*>(bits);
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The test ignores the top byte; a replaced pixel gets it as zero.
  for (size_t p = 0; p < count; p++)
    if ((pixel[p] & 0xFFFFFF) == match) pixel[p] = value;
  BitBlt(call->dc, static_cast<int>(left), static_cast<int>(top), width, height, section_dc, 0, 0, SRCCOPY);
  SelectObject(section_dc, old);
  DeleteDC(section_dc);
  DeleteObject(section);
  call_changed(call, left, top, right, bottom);
  return 1;
}

// ---------------------------------------------------------------- /drawtext

HFONT text_font;            // the last font made for /drawtext, kept for the next one
// The face, size and bold of text_font; the face is compared case-insensitively.
char text_font_face[64];
int text_font_size, text_font_bold;

// Returns the kept font when face, size and bold all match; otherwise it makes a new one and only
// then takes the old one out of the kept DC and deletes it. A failed creation returns NULL and
// keeps the old font.
HFONT text_font_get(const char* face, int size, int bold) {
  if (text_font && text_font_size == size && text_font_bold == bold && !_stricmp(text_font_face, face))
    return text_font;
  HFONT font = draw_font_create(face, size, bold);
  if (!font) return nullptr;
  if (text_font) {
    kept_dc_font_release(text_font);
    DeleteObject(text_font);
  }
  text_font = font;
  str_copy(text_font_face, face, sizeof text_font_face);
  text_font_size = size;
  text_font_bold = bold;
  return font;
}

}  // namespace

// /drawtext: a colour, a background colour with b, an optional font name and size, x y, w h with
// c, and the text. With p the text's control codes are drawn through draw_control_code_line;
// without p it is drawn plainly with ExtTextOut.
int cmd_drawtext(char** argv, char*, char*) {
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  int i = call.next;
  COLORREF colour, back = 0;
  bool opaque = has(call, 'b');
  if (!arg_colour(&call, &i, &colour)) return 0;
  if (opaque && !arg_colour(&call, &i, &back)) return 0;
  HFONT font = nullptr;
  bool bold = has(call, 'o');
  if (!argv[i]) return arg_error(call, nullptr, 1);
  // A word that is not a number starts a font name; a number means no font was given and it is x.
  if (!arg_is_number(argv, i)) {
    // A font name (quoted when it holds blanks) and a size.
    char face[LINE_TEXT_MAX + 1];
    int last = argv_quoted_token(argv, i, face, sizeof face, 0);
    if (last < 0) return arg_error(call, nullptr, 1);
    str_unquote(face);
    // The leading blanks that argv_word skips are removed from the face.
    memmove(face, argv_word(face), strlen(argv_word(face)) + 1);
    i = last + 1;
    long size;
    if (!arg_number(&call, &i, 1, DRAW_FONT_SIZE_MAX, &size)) return 0;
    // Faces of 32 characters or more are refused: LF_FACESIZE is 32 bytes including the
    // terminator.
    if (strlen(face) >= 32) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    font = text_font_get(face, static_cast<int>(size), bold);
  } else if (bold) {
    // With o and no font given, a bold font is made from the window's face at its size, or 10
    // points when that size is unset.
    LOGFONTA logfont = {};
    HFONT own = call.rec->font ? call.rec->font : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    GetObjectA(own, sizeof logfont, &logfont);
    int points = call.rec->font_size > 0 ? call.rec->font_size : 10;
    font = text_font_get(logfont.lfFaceName, points, 1);
  } else {
    // Otherwise the window's own font, or the stock fixed font, is used as it is.
    font = call.rec->font ? call.rec->font : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
  }
  if (!font) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  long x, y, w = 0, h = 0;
  if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &x) ||
      !arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &y))
    return 0;
  bool clipped = has(call, 'c');
  if (clipped && (!arg_number(&call, &i, 0, DRAW_COORD_MAX, &w) || !arg_number(&call, &i, 0, DRAW_COORD_MAX, &h)))
    return 0;
  if (!argv[i]) return arg_error(call, nullptr, 1);
  std::string text = rest_of_line(argv, i);
  if (!call_dc(&call)) return 0;
  HDC dc = call.dc;
  // The font may be selected already, left by the /drawtext before.
  if (GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  int height = text_font_line_height(font);
  RECT clip = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w),
               static_cast<LONG>(y + h)};
  // At most LINE_TEXT_MAX characters are measured and drawn.
  int length = static_cast<int>(text.size() > static_cast<size_t>(LINE_TEXT_MAX) ? LINE_TEXT_MAX : text.size());
  long right;
  if (has(call, 'p')) {
    draw_text_context context = {dc, font, CLR_INVALID, CLR_INVALID};
    draw_text_style style = {colour, opaque ? back : background_colour(), opaque ? 1 : 0, 0, height,
                             clipped ? &clip : nullptr};
    draw_text_state state;
    draw_text_state_reset(&state);
    right = draw_control_code_line(&context, font, static_cast<int>(x), static_cast<int>(y),
                                   text.c_str(), length, &style, &state);
  } else {
    SetTextColor(dc, colour);
    UINT options = clipped ? ETO_CLIPPED : 0;
    if (opaque) {
      SetBkColor(dc, back);
      SetBkMode(dc, OPAQUE);
    }
    SIZE extent = {};
    GetTextExtentPoint32A(dc, text.c_str(), length, &extent);
    ExtTextOutA(dc, static_cast<int>(x), static_cast<int>(y), options, clipped ? &clip : nullptr,
                text.c_str(), static_cast<UINT>(length), nullptr);
    right = x + extent.cx;
    // The marked height is the larger of the font's line height and the measured height.
    if (extent.cy > height) height = extent.cy;
  }
  // Only the plain path uses the light end, since it changed only colours, modes and alignment;
  // the p path ends with the full restore.
  if (!has(call, 'p')) {
    call.light_end = true;
    // A window's font is deleted by others: it is never left selected.
    if (font != text_font && font != GetStockObject(SYSTEM_FIXED_FONT))
      SelectObject(dc, kept_defaults.font);
  }
  // Example: unclipped text at 10,5 that measures 60 pixels with a 14-pixel line marks 10,5 to
  // 84,19.
  if (clipped) call_changed(&call, x, y, x + w, y + h);
  else call_changed(&call, x, y, right + height, y + height);   // italic overhangs included
  return call_end(&call, 1);
}

namespace {

// ---------------------------------------------------------------- copies

// Copies src (sx sy sw sh of source) to dx dy dw dh of target: stretched when the sizes
// differ, the key colour left out when `transparent`, MERGEPAINT in place of SRCCOPY with
// `inverse`.
void blit(HDC target, long dx, long dy, long dw, long dh, HDC source, HBITMAP source_bitmap, long sx,
          long sy, long sw, long sh, bool transparent, COLORREF key, bool inverse) {
  // Any size of zero or less draws nothing.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // A transparent copy of a source area larger than DRAW_AREA_MAX pixels draws nothing.
  if (transparent) {
    // The transparent copy makes a mask of the source area.
    if (static_cast<long long>(sw) * sh > DRAW_AREA_MAX) return;
    bitmap_draw_transparent(target, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw),
                            static_cast<int>(dh), source_bitmap, static_cast<int>(sx),
                            static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh), key);
    return;
  }
  DWORD rop = inverse ? MERGEPAINT : SRCCOPY;
  if (dw == sw && dh == sh) {
    BitBlt(target, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw), static_cast<int>(dh),
           source, static_cast<int>(sx), static_cast<int>(sy), rop);
  } else {
    // COLORONCOLOR drops the rows and columns a shrink removes instead of blending them, so the
    // colours stay exact.
    SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw),
               static_cast<int>(dh), source, static_cast<int>(sx), static_cast<int>(sy),
               static_cast<int>(sw), static_cast<int>(sh), rop);
  }
}

// ---------------------------------------------------------------- the picture cache

struct draw_cache_entry {
  // Looked up by the lower-case path, so differently cased spellings of one path share an entry.
  std::string name;   // lower case
  HBITMAP bitmap;
  int width, height;
};
// Entries own their bitmaps: each removal deletes the bitmap with it.
std::vector<draw_cache_entry> draw_cache;

std::string lower(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

// Example: "C:\Pics\A.BMP" and "c:\pics\a.bmp" find the same entry.
draw_cache_entry* cache_find(const char* name) {
  std::string key = lower(name);
  for (draw_cache_entry& entry : draw_cache)
    if (entry.name == key) return &entry;
  return nullptr;
}

}  // namespace

int draw_cache_contains(const char* name) { return cache_find(name) != nullptr; }

// Deletes the first matching entry's bitmap and removes it; a name that is not cached is ignored.
void draw_cache_free(const char* name) {
  std::string key = lower(name);
  for (size_t i = 0; i < draw_cache.size(); i++)
    if (draw_cache[i].name == key) {
      DeleteObject(draw_cache[i].bitmap);
      draw_cache.erase(draw_cache.begin() + static_cast<long>(i));
      return;
    }
}

int draw_cache_count() { return static_cast<int>(draw_cache.size()); }

// Also deletes the kept /drawtext font after taking it out of the kept DC; the kept DC itself
// stays.
void picture_cache_free_all() {
  for (draw_cache_entry& entry : draw_cache) DeleteObject(entry.bitmap);
  draw_cache.clear();
  if (text_font) {
    kept_dc_font_release(text_font);
    DeleteObject(text_font);
  }
  text_font = nullptr;
}

// ---------------------------------------------------------------- the dispatcher of the family

int cmd_drawdot(char** argv, int code) {
  // Codes 1 to 5 choose dots, lines, rectangles, fill and replace; any other code is an invalid
  // parameter. call_end runs on every path after call_begin, so a failure after call_dc still puts
  // the DC back.
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  int result = 0;
  switch (code) {
    case 1: result = draw_dots(&call); break;
    case 2: result = draw_lines(&call); break;
    case 3: result = draw_rects(&call); break;
    case 4: result = draw_fill(&call); break;
    case 5: result = draw_replace(&call); break;
    default: result = script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID); break;
  }
  return call_end(&call, result);
}

// /drawscroll: dx dy and an optional area x y w h (the whole bitmap by default) whose picture
// moves by dx,dy within that area.
int cmd_drawscroll(char** argv) {
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  int i = call.next;
  long dx, dy;
  if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &dx) ||
      !arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &dy))
    return 0;
  long area[4] = {0, 0, call.rec->picture_width, call.rec->picture_height};
  if (argv[i])
    for (long& n : area)
      if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &n)) return 0;
  RECT bitmap = {0, 0, call.rec->picture_width, call.rec->picture_height};
  // Negative widths and heights count as zero, so such an area is empty and the command succeeds
  // without drawing.
  RECT given = {static_cast<LONG>(area[0]), static_cast<LONG>(area[1]),
                static_cast<LONG>(area[0] + (area[2] > 0 ? area[2] : 0)),
                static_cast<LONG>(area[1] + (area[3] > 0 ? area[3] : 0))};
  RECT scroll;
  if (!call_dc(&call)) return 0;
  if (!IntersectRect(&scroll, &given, &bitmap)) return call_end(&call, 1);
  RECT moved = scroll;
  OffsetRect(&moved, static_cast<int>(dx), static_cast<int>(dy));
  RECT kept;
  bool any = IntersectRect(&kept, &moved, &scroll) != 0;
  // The copy reads from and writes to the same DC; kept is the part of the moved area still inside
  // the original area. Example: area 0,0 to 100,100 moved by 10,0 keeps 10,0 to 100,100, copied
  // from 0,0.
  if (any)
    BitBlt(call.dc, kept.left, kept.top, kept.right - kept.left, kept.bottom - kept.top, call.dc,
           kept.left - static_cast<int>(dx), kept.top - static_cast<int>(dy), SRCCOPY);
  // The part of the area the picture left gets the background colour.
  HRGN uncovered = CreateRectRgnIndirect(&scroll);
  if (uncovered) {
    if (any) {
      HRGN covered = CreateRectRgnIndirect(&kept);
      if (covered) {
        CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
        DeleteObject(covered);
      }
    }
    HBRUSH brush = CreateSolidBrush(background_colour());
    if (brush) {
      FillRgn(call.dc, uncovered, brush);
      DeleteObject(brush);
    }
    DeleteObject(uncovered);
  }
  // The whole scroll area is marked, since every pixel in it either moved or was cleared.
  call_changed(&call, scroll.left, scroll.top, scroll.right, scroll.bottom);
  return call_end(&call, 1);
}

int cmd_drawcopy(char** argv) {
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  int i = call.next;
  bool transparent = has(call, 't');
  COLORREF key = 0;
  if (transparent && !arg_colour(&call, &i, &key)) return 0;
  long source[4];
  for (long& n : source)
    if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &n)) return 0;
  if (!argv[i]) return arg_error(call, nullptr, 1);
  window_rec* target = picture_window_find(argv_word(argv[i]));
  if (!target) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  i++;
  // /drawcopy: a key colour with t, a source area x y w h of this window, a target picture window,
  // and x y with optional w h; when no w h follow, the target size is the source size.
  long place[4] = {0, 0, source[2], source[3]};
  if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &place[0]) ||
      !arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &place[1]))
    return 0;
  if (argv[i] && (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &place[2]) ||
                  !arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &place[3])))
    return 0;
  if (!call_dc(&call)) return 0;
  // The target is drawn on; the source is read. Within one window they share the DC.
  draw_call out = call;
  out.rec = target;
  out.any_change = false;
  out.dc = call.dc;
  HGDIOBJ old_target = nullptr;
  // A different target window gets a temporary DC for its bitmap; the kept DC holds the source's
  // bitmap.
  if (target != call.rec) {
    out.dc = CreateCompatibleDC(nullptr);
    if (!out.dc) return call_end(&call, script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY));
    old_target = SelectObject(out.dc, target->picture);
  }
  if (transparent) {
    // The transparent copy selects its source into a DC of its own, and a bitmap is selected
    // into one DC at a time: it reads a copy of the source picture.
    int width = call.rec->picture_width, height = call.rec->picture_height;
    HBITMAP copy = CreateCompatibleBitmap(call.dc, width, height);
    HDC copy_dc = copy ? CreateCompatibleDC(call.dc) : nullptr;
    if (copy_dc) {
      HGDIOBJ old = SelectObject(copy_dc, copy);
      BitBlt(copy_dc, 0, 0, width, height, call.dc, 0, 0, SRCCOPY);
      SelectObject(copy_dc, old);
      DeleteDC(copy_dc);
      blit(out.dc, place[0], place[1], place[2], place[3], nullptr, copy, source[0], source[1],
           source[2], source[3], true, key, false);
    }
    if (copy) DeleteObject(copy);
  } else {
    blit(out.dc, place[0], place[1], place[2], place[3], call.dc, call.rec->picture, source[0],
         source[1], source[2], source[3], false, key, has(call, 'i'));
  }
  // The target's change is copied to its screen right away through window_show_area, not through
  // the timed path, reading from out.dc, which holds the target's bitmap.
  call_changed(&out, place[0], place[1], place[0] + place[2], place[1] + place[3]);
  if (out.any_change && !has(call, 'n')) window_show_area(target, out.dc, out.changed);
  if (target != call.rec) {
    SelectObject(out.dc, old_target);
    DeleteDC(out.dc);
  }
  // Switch h marks activity for the target window here; call_end marks the source window as well.
  if (has(call, 'h') && target->hwnd) switchbar_mark_activity(target->hwnd);
  return call_end(&call, 1);
}

namespace {

// The pixels of an area of a memory DC's bitmap as 32-bit values (blue, green, red) in a DIB
// section selected into a DC of its own.
struct pixel_area {
  HDC dc;
  HBITMAP section;
  HGDIOBJ old;
  DWORD* bits;
  int width, height;
};

// On failure every field is zero and nothing needs freeing; on success pixel_area_free must
// follow, to take the section out of its DC and delete both.
bool pixel_area_read(HDC source, const RECT& area, pixel_area* out) {
  memset(out, 0, sizeof *out);
  out->width = area.right - area.left;
  out->height = area.bottom - area.top;
  if (out->width <= 0 || out->height <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = out->width;
  info.bmiHeader.biHeight = -out->height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  out->section = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  out->dc = out->section ? CreateCompatibleDC(source) : nullptr;
  if (!out->section || !out->dc || !bits) {
    if (out->dc) DeleteDC(out->dc);
    if (out->section) DeleteObject(out->section);
    memset(out, 0, sizeof *out);
    return false;
  }
  out->bits = static_cast<DWORD*>(bits);
  out->old = SelectObject(out->dc, out->section);
  BitBlt(out->dc, 0, 0, out->width, out->height, source, area.left, area.top, SRCCOPY);
  GdiFlush();
  return true;
}

void pixel_area_free(pixel_area* area) {
  if (area->dc) {
    SelectObject(area->dc, area->old);
    DeleteDC(area->dc);
  }
  if (area->section) DeleteObject(area->section);
  memset(area, 0, sizeof *area);
}

// A COLORREF is 0x00BBGGRR while a 32-bit DIB pixel is 0x00RRGGBB. Example: red, COLORREF
// 0x0000FF, becomes 0xFF0000.
DWORD dib_value(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace

// /drawrot: a background RGB number with b, an angle in degrees, and an optional area (the whole
// bitmap by default). The area is filled with the background and its turned picture is drawn back.
// With f it is scaled to fit inside the area, with c it is centred at full size, and with neither
// its box starts at the area's top-left.
int cmd_drawrot(char** argv) {
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  int i = call.next;
  COLORREF back = background_colour();
  if (has(call, 'b')) {
    long value;
    if (!arg_number(&call, &i, 0, 0xFFFFFF, &value)) return 0;
    back = static_cast<COLORREF>(value);
  }
  long angle;
  if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &angle)) return 0;
  long given[4] = {0, 0, call.rec->picture_width, call.rec->picture_height};
  if (argv[i])
    for (long& n : given)
      if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &n)) return 0;
  if (!call_dc(&call)) return 0;
  RECT bitmap = {0, 0, call.rec->picture_width, call.rec->picture_height};
  RECT wanted = {static_cast<LONG>(given[0]), static_cast<LONG>(given[1]),
                 static_cast<LONG>(given[0] + (given[2] > 0 ? given[2] : 0)),
                 static_cast<LONG>(given[1] + (given[3] > 0 ? given[3] : 0))};
  RECT area;
  if (!IntersectRect(&area, &wanted, &bitmap)) return call_end(&call, 1);
  pixel_area source;
  if (!pixel_area_read(call.dc, area, &source))
    return call_end(&call, script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY));
  // The turned area's bounding box, and where (and at what scale) it is drawn.
  angle %= 360;
  double radians = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
  double c = cos(radians), s = sin(radians);
  // Multiples of 90 take exact sines and cosines, so quarter turns map pixels without rounding
  // drift. Example: 450 becomes 90, giving c 0 and s 1.
  if (angle % 90 == 0) {
    c = static_cast<double>(angle % 180 == 0 ? (angle % 360 == 0 ? 1 : -1) : 0);
    s = static_cast<double>(angle == 90 || angle == -270 ? 1 : angle == 270 || angle == -90 ? -1 : 0);
  }
  double w = source.width, h = source.height;
  // Example: a 100x50 area turned 90 degrees has a 50x100 box; with f the scale is the smaller of
  // 100/50 and 50/100, 0.5, so the box is drawn 25x50 with left moved by 37.5 and top unchanged.
  double turned_w = fabs(w * c) + fabs(h * s), turned_h = fabs(w * s) + fabs(h * c);
  double scale = 1.0, left = area.left, top = area.top;
  if (has(call, 'f')) {
    scale = w / turned_w < h / turned_h ? w / turned_w : h / turned_h;
    left += (w - turned_w * scale) / 2;
    top += (h - turned_h * scale) / 2;
  } else if (has(call, 'c')) {
    left += (w - turned_w) / 2;
    top += (h - turned_h) / 2;
  }
  // Only the pixels inside the bitmap are worked out: the area and the drawn box within it.
  RECT drawn = {static_cast<LONG>(floor(left)), static_cast<LONG>(floor(top)),
                static_cast<LONG>(ceil(left + turned_w * scale)), static_cast<LONG>(ceil(top + turned_h * scale))};
  RECT box;
  // The pixels worked on are the area together with the drawn box, clipped to the bitmap, since an
  // unscaled turn can reach past the area.
  UnionRect(&box, &drawn, &area);
  IntersectRect(&box, &box, &bitmap);
  pixel_area target;
  if (!pixel_area_read(call.dc, box, &target)) {
    pixel_area_free(&source);
    return call_end(&call, script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY));
  }
  DWORD fill = dib_value(back);
  // The area is cleared to the background first, so whatever the turned picture does not cover
  // shows it.
  for (int y = area.top; y < area.bottom; y++)
    for (int x = area.left; x < area.right; x++)
      target.bits[static_cast<size_t>(y - box.top) * target.width + (x - box.left)] = fill;
  RECT inside;
  if (IntersectRect(&inside, &drawn, &box)) {
    for (int y = inside.top; y < inside.bottom; y++) {
      for (int x = inside.left; x < inside.right; x++) {
        // The pixel's centre in the turned box, turned back into the area.
        double u = (x + 0.5 - left) / scale - turned_w / 2, v = (y + 0.5 - top) / scale - turned_h / 2;
        // Pixels of the drawn box outside the turned box keep what target holds: the background
        // inside the area, the old picture outside it.
        if (u < -turned_w / 2 || u >= turned_w / 2 || v < -turned_h / 2 || v >= turned_h / 2) continue;
        // Turns (u, v) back by the angle and moves it to the source's centre; truncation picks the
        // nearest pixel to the upper left, and points that fall outside the source get the
        // background.
        double sx = c * u + s * v + w / 2, sy = -s * u + c * v + h / 2;
        DWORD value = fill;
        if (sx >= 0 && sy >= 0 && sx < w && sy < h)
          value = source.bits[static_cast<size_t>(sy) * source.width + static_cast<size_t>(sx)];
        target.bits[static_cast<size_t>(y - box.top) * target.width + (x - box.left)] = value;
      }
    }
  }
  // The box is written back in one copy.
  BitBlt(call.dc, box.left, box.top, target.width, target.height, target.dc, 0, 0, SRCCOPY);
  pixel_area_free(&target);
  pixel_area_free(&source);
  call_changed(&call, box.left, box.top, box.right, box.bottom);
  return call_end(&call, 1);
}

// /drawpic: a key colour with t, x y, w h with s, an optional part x y w h of the picture, and a
// file name.
int cmd_drawpic(char** argv, char*) {
  // "/drawpic -c" alone empties the cache.
  if (argv[1] && argv_is_switch(argv[1]) && !argv[2] && argv_switch_has(argv_word(argv[1]), 'c')) {
    // Only the cached bitmaps are freed here; the kept /drawtext font stays.
    for (draw_cache_entry& entry : draw_cache) DeleteObject(entry.bitmap);
    draw_cache.clear();
    return 1;
  }
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  int i = call.next;
  bool transparent = has(call, 't');
  COLORREF key = 0;
  if (transparent && !arg_colour(&call, &i, &key)) return 0;
  long x, y, w = -1, h = -1;
  if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &x) ||
      !arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &y))
    return 0;
  bool scaled = has(call, 's');
  if (scaled && (!arg_number(&call, &i, 0, DRAW_COORD_MAX, &w) || !arg_number(&call, &i, 0, DRAW_COORD_MAX, &h)))
    return 0;
  long part[4] = {0, 0, -1, -1};
  bool has_part = false;
  // Four numbers count as a part only when a fifth word follows to be the file name, so a file
  // name made of digits after x y is still read as a name.
  if (arg_is_number(argv, i) && argv[i + 1] && argv[i + 2] && argv[i + 3] && argv[i + 4]) {
    for (long& n : part)
      if (!arg_number(&call, &i, -DRAW_COORD_MAX, DRAW_COORD_MAX, &n)) return 0;
    has_part = true;
  }
  if (!argv[i]) return arg_error(call, nullptr, 1);
  char path[MAX_PATH];
  picture_path(rest_of_line(argv, i).c_str(), path, sizeof path);
  HBITMAP picture = nullptr;
  int pw = 0, ph = 0;
  bool cached = has(call, 'c');
  // A path already in the cache is used whether or not c is given; c only adds a newly loaded
  // picture to it.
  draw_cache_entry* entry = cache_find(path);
  if (entry) {
    picture = entry->bitmap;
    pw = entry->width;
    ph = entry->height;
  } else {
    picture = picture_load(path, call.rec->hwnd, &pw, &ph);
    if (!picture) return picture_load_error(call, path);
    if (cached) {
      draw_cache.push_back({lower(path), picture, pw, ph});
      entry = &draw_cache.back();
    }
  }
  if (!has_part) {
    part[2] = pw;
    part[3] = ph;
  }
  // Without s the drawn size is the part's own size, so nothing stretches.
  if (!scaled) {
    w = part[2];
    h = part[3];
  } else if (has(call, 'l') && part[2] > 0 && part[3] > 0 && w > 0 && h > 0) {
    // "l": the picture keeps its proportions inside w x h, centred.
    long long fit_w = w, fit_h = static_cast<long long>(w) * part[3] / part[2];
    // Example: a 200x100 part fitted into 50x50 becomes 50x25, moved down by 12 to centre it.
    if (fit_h > h) {
      fit_h = h;
      fit_w = static_cast<long long>(h) * part[2] / part[3];
    }
    x += (w - static_cast<long>(fit_w)) / 2;
    y += (h - static_cast<long>(fit_h)) / 2;
    w = static_cast<long>(fit_w);
    h = static_cast<long>(fit_h);
  }
  int result = call_dc(&call);
  if (result) {
    // The transparent path passes the bitmap itself to bitmap_draw_transparent instead of a DC.
    if (transparent) {
      blit(call.dc, x, y, w, h, nullptr, picture, part[0], part[1], part[2], part[3], true, key, false);
    } else {
      HDC source = CreateCompatibleDC(call.dc);
      if (source) {
        HGDIOBJ old = SelectObject(source, picture);
        blit(call.dc, x, y, w, h, source, picture, part[0], part[1], part[2], part[3], false, key,
             has(call, 'i'));
        SelectObject(source, old);
        DeleteDC(source);
      }
    }
    call_changed(&call, x, y, x + w, y + h);
  }
  // A picture that is not cached is deleted after drawing, whether the drawing succeeded or
  // failed.
  if (!entry) DeleteObject(picture);
  return call_end(&call, result);
}

// /drawsave: writes the window's bitmap to a file as a DIB; the name may be quoted, and
// draw_save_path adds .bmp and the program folder as needed.
int cmd_drawsave(char** argv) {
  draw_call call;
  if (!call_begin(argv, &call)) return 0;
  if (!argv[call.next]) return arg_error(call, nullptr, 1);
  std::string name = rest_of_line(argv, call.next);
  char unquoted[LINE_TEXT_MAX + 1];
  str_copy(unquoted, name.c_str(), sizeof unquoted);
  str_unquote(unquoted);
  char path[MAX_PATH];
  char shown[LINE_TEXT_MAX + 1];
  // The error names the text as typed, or the built path once there is one.
  str_copy(shown, unquoted, sizeof shown);
  int saved = 0;
  if (draw_save_path(unquoted, path, sizeof path)) {
    // A device ("COM1", "aux.log") is no file: writing there could wait on it for long.
    if (script_file_refused("/drawsave", path)) return 0;
    str_copy(shown, path, sizeof shown);
    size_t size = 0;
    void* dib = dib_from_bitmap(call.rec->picture, nullptr, &size);
    if (dib) {
      saved = dib_write_file(path, dib, size);
      free(dib);
    }
  }
  if (!saved) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_SAVE_ERROR), "drawsave", shown);
    return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
  }
  return 1;
}

// ---------------------------------------------------------------- the window

void draw_window_bitmap_release(HBITMAP picture) { kept_dc_bitmap_release(picture); }

// Sizes the window's bitmap to its text area within draw_bitmap_size's limits. An unchanged size
// does nothing. Otherwise a new bitmap is filled with the background and the old picture copied to
// its top-left, so a larger window keeps its drawing and a smaller one cuts it off. If the new
// bitmap or its DC cannot be made, the old bitmap stays.
void draw_window_bitmap_create(window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  RECT text;
  window_text_rect(rec->hwnd, &text, 0);
  int width, height;
  draw_bitmap_size(text.right - text.left, text.bottom - text.top, &width, &height);
  if (rec->picture && width == rec->picture_width && height == rec->picture_height) return;
  // A 32-bit section of the program's own memory: the drawing happens here, without a round
  // trip to the display for each dot, and only the changed areas travel to the screen.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return;   // the old picture stays
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(background_colour());
  if (brush) {
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  if (rec->picture) {
    // The old bitmap is taken out of the kept DC before another DC selects it and before it is
    // deleted.
    kept_dc_bitmap_release(rec->picture);
    HDC old_dc = CreateCompatibleDC(nullptr);
    if (old_dc) {
      HGDIOBJ old_old = SelectObject(old_dc, rec->picture);
      BitBlt(dc, 0, 0, rec->picture_width, rec->picture_height, old_dc, 0, 0, SRCCOPY);
      SelectObject(old_dc, old_old);
      DeleteDC(old_dc);
    }
    DeleteObject(rec->picture);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  rec->picture = bitmap;
  rec->picture_width = width;
  rec->picture_height = height;
}

// Paints a window's text area, or only its part inside area, from the bitmap; whatever the bitmap
// does not cover gets the background colour.
void draw_window_paint(window_rec* rec, HDC dc, const RECT* area) {
  if (!rec || !dc) return;
  if (draw_pending* p = pending_for(rec->hwnd, false)) {
    // A paint of the whole text area shows everything that waited.
    RECT text_area;
    window_text_rect(rec->hwnd, &text_area, 0);
    RECT both;
    // A NULL area counts as the whole window.
    if (!area || (IntersectRect(&both, area, &text_area) && EqualRect(&both, &text_area)))
      p->any = false;
  }
  RECT text;
  window_text_rect(rec->hwnd, &text, 0);
  RECT paint = text;
  if (area && !IntersectRect(&paint, &text, area)) return;
  RECT picture = {text.left, text.top, text.left + rec->picture_width, text.top + rec->picture_height};
  // Starts as the whole paint area; the copied part is cut out of it, leaving the part to fill
  // with the background.
  HRGN outside = CreateRectRgnIndirect(&paint);
  if (rec->picture) {
    kept_dc_bitmap_release(rec->picture);
    HDC source = CreateCompatibleDC(dc);
    if (source) {
      HGDIOBJ old = SelectObject(source, rec->picture);
      RECT shown;
      if (IntersectRect(&shown, &picture, &paint)) {
        BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, source,
               shown.left - text.left, shown.top - text.top, SRCCOPY);
        HRGN inside = CreateRectRgnIndirect(&shown);
        if (inside && outside) CombineRgn(outside, outside, inside, RGN_DIFF);
        if (inside) DeleteObject(inside);
      }
      SelectObject(source, old);
      DeleteDC(source);
    }
  }
  if (outside) {
    HBRUSH brush = CreateSolidBrush(background_colour());
    if (brush) {
      FillRgn(dc, outside, brush);
      DeleteObject(brush);
    }
    DeleteObject(outside);
  }
}

// Offers a save dialog starting at the window's name plus ".bmp" in the program folder, then
// writes the bitmap there; a window that is not a picture window, a bad name or a failed write
// beeps, and cancelling does nothing.
void picture_save_dialog(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->picture_window || !rec->picture) {
    sound_beep(0);
    return;
  }
  kept_dc_bitmap_release(rec->picture);
  char initial[MAX_PATH];
  snprintf(initial, sizeof initial, "%s%s.bmp", path_absolute(""), rec->name);
  if (!file_dialog_open(window, FILE_DIALOG_SAVE, string_table_get(STR_SAVE_PICTURE_TITLE), 0, initial)) return;
  char path[MAX_PATH];
  size_t size = 0;
  void* dib = nullptr;
  if (!draw_save_path(file_dialog_path, path, sizeof path) ||
      !(dib = dib_from_bitmap(rec->picture, nullptr, &size)) || !dib_write_file(path, dib, size))
    sound_beep(0);
  free(dib);
}

// ---------------------------------------------------------------- arguments (tested)

int draw_number_parse(const char* word, long low, long high, long* out) {
  // Accepts only numbers within low..high; *out is written only on success.
  long long value = 0;
  if (!word || !number_in_range(word, low, high, 1, &value)) return 0;
  *out = static_cast<long>(value);
  return 1;
}

// With rgb a number from 0 to 4294967295 keeps its low 24 bits as the colour (0x12345678 gives
// 0x345678); otherwise the absolute value modulo PALETTE_COLOURS picks a palette entry, so
// negative numbers are allowed.
int draw_colour_parse(const char* word, int rgb, COLORREF* out) {
  long long value = 0;
  if (!word || !number_in_range(word, rgb ? 0 : -2147483647LL, 4294967295LL, 1, &value)) return 0;
  if (rgb) {
    *out = static_cast<COLORREF>(value & 0xFFFFFF);
  } else {
    long long index = value < 0 ? -value : value;
    *out = colour_rgb(static_cast<int>(index % PALETTE_COLOURS));
  }
  return 1;
}

// Sizes below 1 give 1, and sizes above DRAW_PEN_MAX give DRAW_PEN_MAX.
int draw_pen_size(long size) {
  if (size < 1) return 1;
  if (size > DRAW_PEN_MAX) return DRAW_PEN_MAX;
  return static_cast<int>(size);
}

// Each side is held to 1..DRAW_SIDE_MAX, then the height is cut so that width times height stays
// within DRAW_AREA_MAX.
void draw_bitmap_size(long width, long height, int* out_width, int* out_height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (width > DRAW_SIDE_MAX) width = DRAW_SIDE_MAX;
  if (height > DRAW_SIDE_MAX) height = DRAW_SIDE_MAX;
  if (static_cast<long long>(width) * height > DRAW_AREA_MAX) height = static_cast<long>(DRAW_AREA_MAX / width);
  *out_width = static_cast<int>(width);
  *out_height = static_cast<int>(height);
}

// Builds the file path for /drawsave and the save dialog. An empty name, or one ending in a
// separator, fails; a file part without a dot gets ".bmp". A name with no drive and no leading
// separator is prefixed with path_absolute(""), and a result of MAX_PATH or more, or too long for
// out, fails. Example: "pics\one" becomes that prefix plus "pics\one.bmp".
int draw_save_path(const char* name, char* out, size_t size) {
  if (!name || !out || size == 0) return 0;
  out[0] = 0;
  size_t length = strlen(name);
  if (length == 0 || name[length - 1] == '\\' || name[length - 1] == '/') return 0;
  // The file part starts after the last backslash, slash or colon.
  const char* file = name;
  for (const char* p = name; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
  if (!file[0]) return 0;
  std::string path = name;
  if (!strchr(file, '.')) path += ".bmp";
  // A name without a drive or a leading separator is taken in the program folder.
  bool rooted = name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
  if (!rooted) path = std::string(path_absolute("")) + path;
  if (path.size() >= MAX_PATH || path.size() >= size) return 0;
  str_copy(out, path.c_str(), size);
  return 1;
}

// ---------------------------------------------------------------- measuring

HFONT draw_font_create(const char* face, int size, int bold) {
  // Points become a pixel height through the screen's vertical DPI, or 96 without a screen DC, and
  // the height is negative so it sets the character height. Example: 10 points at 96 DPI gives
  // -13.
  if (!face || size < 1 || size > DRAW_FONT_SIZE_MAX || strlen(face) >= LF_FACESIZE) return nullptr;
  HDC screen = GetDC(nullptr);
  int pixels = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  int height = -MulDiv(size, pixels, 72);
  return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                     face);
}

// The pixel width of up to LINE_TEXT_MAX characters of text, with height set to the font's line
// height; -1 when the font cannot be made.
int draw_measure_text(const char* face, int size, int bold, const char* text, int flag, int* height) {
  (void)flag;
  HFONT font = draw_font_create(face, size, bold);
  if (!font) return -1;
  text_measure measure;
  text_measure_begin_font(font, 0, &measure);
  int length = static_cast<int>(strnlen(text ? text : "", LINE_TEXT_MAX));
  int width = text_measure_width(&measure, text ? text : "", length);
  if (height) *height = text_font_line_height(font);
  DeleteObject(font);
  return width;
}

// Breaks text into lines no wider than width pixels and returns how many there are; line n
// (counting from 1) goes to out without its trailing blanks, and the blanks that start each line
// are skipped. Example: if each character is 10 pixels wide and width is 50, "aa bb cc" gives "aa
// bb" and "cc", two lines.
int draw_wrap_text(const char* face, int size, int bold, const char* text, int width, int n,
                   char* out, size_t out_size) {
  if (out && out_size) out[0] = 0;
  HFONT font = draw_font_create(face, size, bold);
  if (!font) return -1;
  text_measure measure;
  text_measure_begin_font(font, 0, &measure);
  if (!text) text = "";
  int length = static_cast<int>(strnlen(text, LINE_TEXT_MAX));
  auto fits = [&](int from, int to) { return text_measure_width(&measure, text + from, to - from) <= width; };
  int lines = 0, at = 0;
  while (at < length && text[at] == ' ') at++;
  while (at < length) {
    // The longest run of whole words that fits; else as many characters as fit (one at
    // least, so that every line takes something).
    int end = -1;
    // Tries each blank after at, and the end of the text, as a line end; the last one where the
    // run still fits is kept.
    for (int i = at + 1; i <= length; i++) {
      if (i < length && text[i] != ' ') continue;
      if (!fits(at, i)) break;
      end = i;
    }
    // A word too long for a line on its own is cut after the last character that fits.
    if (end < 0) {
      end = at + 1;
      while (end < length && text[end] != ' ' && fits(at, end + 1)) end++;
    }
    lines++;
    if (lines == n && out && out_size) {
      int stop = end;
      while (stop > at && text[stop - 1] == ' ') stop--;
      size_t count = static_cast<size_t>(stop - at) < out_size - 1 ? static_cast<size_t>(stop - at) : out_size - 1;
      memcpy(out, text + at, count);
      out[count] = 0;
    }
    at = end;
    while (at < length && text[at] == ' ') at++;
  }
  DeleteObject(font);
  return lines;
}

// ---------------------------------------------------------------- identifiers

// $getdot(@window,x,y): the colour of one pixel of a picture window ("%lu").
int id_getdot(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 3, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = picture_window_find(identifier_param_text(word, 1));
  long x, y;
  if (!rec || !draw_number_parse(identifier_param_text(word, 2), -DRAW_COORD_MAX, DRAW_COORD_MAX, &x) ||
      !draw_number_parse(identifier_param_text(word, 3), -DRAW_COORD_MAX, DRAW_COORD_MAX, &y))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return identifier_error(IDERR_MEMORY, word->text);
  // The bitmap is taken out of the kept DC before this DC selects it.
  kept_dc_bitmap_release(rec->picture);
  HGDIOBJ old = SelectObject(dc, rec->picture);
  // A point outside the bitmap gives CLR_INVALID, which is returned as its number.
  COLORREF colour = GetPixel(dc, static_cast<int>(x), static_cast<int>(y));
  SelectObject(dc, old);
  DeleteDC(dc);
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lu", static_cast<unsigned long>(colour));
  return id_finish(first, word, 2);
}

// $width(text,font,size[,B[,flag]]) and $height(text,font,size): pixels.
int id_width(ID_HANDLER_ARGS) {
  (void)run;
  // The name, with or without its "$", picks $height or $width; one handler serves both.
  const char* name = word->text + (word->text[0] == '$');
  bool height_of = _strnicmp(name, "height", 6) == 0;
  int r = id_params_step(window, first, word, work_a, work_b, 5, 3, height_of ? 3 : 5);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  long size = 0;
  if (!draw_number_parse(identifier_param_text(word, 3), 1, DRAW_FONT_SIZE_MAX, &size))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  // Bold only when the fourth parameter reads exactly 1.
  int bold = word->w2 >= 4 && id_read_long(identifier_param_text(word, 4)) == 1;
  int flag = word->w2 >= 5 ? static_cast<int>(id_read_long(identifier_param_text(word, 5))) : 0;
  int height = 0;
  int width = draw_measure_text(identifier_param_text(word, 2), static_cast<int>(size), bold,
                                identifier_param_text(word, 1), flag, &height);
  if (width < 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", height_of ? height : width);
  return id_finish(first, word, 2);
}

// $wrap(text,font,size,width,[B,]N): the N-th line of the text broken at `width` pixels;
// N = 0 the number of lines.
int id_wrap(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 6, 5, 6);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  long size = 0, width = 0;
  // With six parameters the fifth is the bold flag and the sixth is N; with five, N is the fifth.
  int six = word->w2 >= 6;
  if (!draw_number_parse(identifier_param_text(word, 3), 1, DRAW_FONT_SIZE_MAX, &size) ||
      !draw_number_parse(identifier_param_text(word, 4), 1, DRAW_COORD_MAX, &width))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  int bold = six && id_read_long(identifier_param_text(word, 5)) == 1;
  long n = id_read_long(identifier_param_text(word, six ? 6 : 5));
  if (n < 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  char line[IDENTIFIER_VALUE_MAX + 1];
  // N is held to 100000; the count of lines covers the whole text whatever N is.
  int count = draw_wrap_text(identifier_param_text(word, 2), static_cast<int>(size), bold,
                             identifier_param_text(word, 1), static_cast<int>(width),
                             static_cast<int>(n > 100000 ? 100000 : n), line, sizeof line);
  if (count < 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  if (n == 0)
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", count);
  else
    str_copy(result, line, IDENTIFIER_VALUE_MAX + 1);
  return id_finish(first, word, 2);
}

// $click(@window,N): the N-th click recorded in a picture window, "x y" (.x, .y: one of
// them); N = 0 their number.
int id_click(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = picture_window_find(identifier_param_text(word, 1));
  long n = id_read_long(identifier_param_text(word, 2));
  if (!rec || n < 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  if (n == 0) {
    long count = 0;
    // Each list entry is one recorded click.
    for (line_list* l = rec->click_list; l; l = l->next) count++;
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", count);
    return id_finish(first, word, 2);
  }
  line_list* at = rec->click_list;
  // Walks to the N-th entry; an N past the end leaves the result empty without an error.
  for (long i = 1; at && i < n; i++) at = at->next;
  if (at && at->text) {
    const char* property = identifier_property(word);
    const char* blank = strchr(at->text, ' ');
    // Entries are "x y": .x gives the text before the first blank and .y the text after it; an
    // entry without a blank, or any other property, gives the whole entry.
    if (property && !_stricmp(property, "x") && blank)
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%.*s", static_cast<int>(blank - at->text), at->text);
    else if (property && !_stricmp(property, "y") && blank)
      str_copy(result, blank + 1, IDENTIFIER_VALUE_MAX + 1);
    else
      str_copy(result, at->text, IDENTIFIER_VALUE_MAX + 1);
  }
  return id_finish(first, word, 2);
}
