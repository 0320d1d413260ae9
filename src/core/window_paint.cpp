// Painting of a window's text area: its pieces drawn from the bottom up through an
// off-screen bitmap, between the paint layers of the modules above.
#include <cstring>

#include "core/layout.h"
#include "core/palette.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"

window_paint_layers_rec window_paint_layers;

namespace {

HFONT window_font(const window_rec* rec) {
  if (rec && rec->font) return rec->font;
  return static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
}

// ---------------------------------------------------------------- off-screen bitmap

HDC off_dc;
HBITMAP off_bitmap;
HGDIOBJ off_old;
int off_width, off_height;

HDC offscreen_get(HDC target, int width, int height) {
  if (off_dc && width <= off_width && height <= off_height) return off_dc;
  if (off_dc) {
    SelectObject(off_dc, off_old);
    DeleteObject(off_bitmap);
    DeleteDC(off_dc);
    off_dc = nullptr;
  }
  int w = width > off_width ? width : off_width;
  int h = height > off_height ? height : off_height;
  off_dc = CreateCompatibleDC(target);
  if (!off_dc) return nullptr;
  off_bitmap = CreateCompatibleBitmap(target, w, h);
  if (!off_bitmap) {
    DeleteDC(off_dc);
    off_dc = nullptr;
    return nullptr;
  }
  off_old = SelectObject(off_dc, off_bitmap);
  off_width = w;
  off_height = h;
  return off_dc;
}

void fill(HDC dc, const RECT& area, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

// ---------------------------------------------------------------- drawing pieces

// The state a piece starts in: a continuation piece goes on in the state the pieces before
// it in its printed line ended in.
void state_start(const line_list* node, draw_text_state* state) {
  draw_text_state_reset(state);
  const line_list* first = node;
  while (window_line_continues(first)) first = first->prev;
  for (const line_list* piece = first; piece != node; piece = piece->next) {
    const char* text = piece->text ? piece->text : "";
    draw_text_state_advance(state, text, static_cast<int>(strnlen(text, LINE_TEXT_MAX)));
  }
}

// Draws one piece with its left edge at x and its top at y.
void piece_draw(draw_text_context* context, const window_rec* rec, HFONT base,
                const line_list* node, int x, int y, int line_height) {
  const char* text = node->text ? node->text : "";
  int length = static_cast<int>(strnlen(text, LINE_TEXT_MAX));
  text_measure measure;
  text_measure_begin(rec, static_cast<int>(node->w6), &measure);
  draw_text_style style = {colour_rgb(static_cast<int>(node->tag)), colour_rgb(colour_background), 0,
                           measure.tab_width, line_height, nullptr};
  draw_text_state state;
  state_start(node, &state);
  draw_control_code_line(context, base, x, y, text, length, &style, &state);
}

bool first_of_logical_line(const line_list* node) {
  return !node->prev || !node->prev->next || node->prev->w2 != node->w2;
}

// The node at an index (clamped to the buffer), walked from the nearer end of the list.
line_list* node_at(const window_rec* rec, int index) {
  if (!rec->lines || rec->line_count <= 0) return nullptr;
  if (index < 0) index = 0;
  if (index >= rec->line_count) index = rec->line_count - 1;
  line_list* node;
  if (index >= rec->line_count / 2) {
    node = rec->lines->prev;
    for (int i = rec->line_count - 1; i > index && node != rec->lines; i--) node = node->prev;
  } else {
    node = rec->lines;
    for (int i = 0; i < index && node->next; i++) node = node->next;
  }
  return node;
}

int slot_height(const window_rec* rec, const line_list* node, int spacing, int line_height) {
  (void)rec;
  if (spacing == SPACING_DOUBLE) return 2 * line_height - 1;
  if (spacing == SPACING_PARAGRAPH && first_of_logical_line(node))
    return line_height + line_height / 3;
  return line_height;
}

// Draws the pieces from `bottom` upwards into dc, the bottom piece ending at `bottom_y`,
// until the top of a slot reaches top_y. Returns the number of pieces drawn.
int pieces_draw(HDC dc, const window_rec* rec, line_list* bottom, int bottom_y, int top_y,
                int width) {
  HFONT base = window_font(rec);
  int line_height = window_font_line_height(rec);
  int spacing = window_line_spacing(rec);
  HGDIOBJ old = SelectObject(dc, base);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  draw_text_context context = {dc, base, CLR_INVALID, CLR_INVALID};
  int drawn = 0;
  for (line_list* node = bottom; node && bottom_y > top_y; drawn++) {
    int slot = slot_height(rec, node, spacing, line_height);
    int y = bottom_y - line_height;
    if (node->w8 == LINE_KIND_MARKER) {
      RECT line = {0, y, width, y + line_height};
      if (window_paint_layers.marker) window_paint_layers.marker(rec->hwnd, dc, &line);
      // The marker may leave other settings selected.
      SelectObject(dc, base);
      SetBkMode(dc, TRANSPARENT);
      SetTextAlign(dc, TA_LEFT | TA_TOP);
      context = {dc, base, CLR_INVALID, CLR_INVALID};
    } else {
      piece_draw(&context, rec, base, node, 0, y, line_height);
    }
    bottom_y -= slot;
    if (node == rec->lines) break;
    node = node->prev;
  }
  SelectObject(dc, old);
  return drawn;
}

bool text_area(window_rec* rec, RECT* out) {
  RECT area = rec->text_rect;
  if (area.left == -1 && rec->hwnd) window_text_rect(rec->hwnd, &area, 0);
  *out = area;
  return area.right > area.left && area.bottom > area.top;
}

// The text area needs a re-wrap when the newest wrapped piece was wrapped for another edge.
bool rewrap_needed(const window_rec* rec, const RECT& area) {
  int looked = 0;
  for (const line_list* node = rec->lines ? rec->lines->prev : nullptr; node && looked < 64;
       looked++) {
    if (node->w5 != 0 && node->w8 != LINE_KIND_MARKER) return node->w5 != area.right;
    if (node == rec->lines) break;
    node = node->prev;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- painting

void window_paint_text(window_rec* rec, HDC dc, const RECT* area) {
  if (!rec || !dc || rec->type == WINDOW_DCC) return;
  if (rec->picture_window) {
    if (window_paint_layers.whole) window_paint_layers.whole(rec, dc, area);
    return;
  }
  RECT text;
  if (!text_area(rec, &text)) return;
  if (rec->lines && rewrap_needed(rec, text)) {
    int at_end = window_text_at_end(rec);
    window_rewrap(rec);
    window_text_scroll_sync(rec, at_end);
  }
  RECT paint = text;
  if (area && !IntersectRect(&paint, &text, area)) return;
  if (EqualRect(&paint, &text) && window_paint_waiting(rec->hwnd)) {
    window_paint_done(rec->hwnd);
    // The scroll bar was left alone while the repaint waited.
    window_text_scroll_sync(rec, window_text_at_end(rec));
  }
  int width = text.right - text.left;
  int height = text.bottom - text.top;
  HDC off = offscreen_get(dc, width, height);
  if (!off) return;
  RECT whole = {0, 0, width, height};
  if (!window_paint_layers.background || !window_paint_layers.background(rec, off, width, height))
    fill(off, whole, colour_rgb(colour_background));
  pieces_draw(off, rec, node_at(rec, rec->scroll_pos), height, 0, width);
  if (text_mark_window && text_mark_window == rec->hwnd && window_paint_layers.marked_text)
    window_paint_layers.marked_text(rec->hwnd, off, &whole);
  BitBlt(dc, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, off,
         paint.left - text.left, paint.top - text.top, SRCCOPY);
}

void window_text_release() {
  text_fonts_release();
  if (off_dc) {
    SelectObject(off_dc, off_old);
    DeleteObject(off_bitmap);
    DeleteDC(off_dc);
  }
  off_dc = nullptr;
  off_bitmap = nullptr;
  off_width = off_height = 0;
}
