/*
 * Marks a span of a window's text with the mouse and turns it into clipboard text. One marking
 * exists at a time, held in shared state: text_mark_window, the start and end places and a
 * dragging flag. text_mark_track starts the marking on a press and moves its end on drags, asking
 * for repaints. text_mark_draw then inverts the marked part of each visible piece during painting,
 * text_mark_copy converts the span with text_mark_span, and text_mark_end clears everything.
 * Client points become buffer places through visible_pieces, which walks the displayed pieces
 * upward from the scroll position in the same way the painter stacks them.
 */
#include "ui/text_mark.h"

#include <cstdio>
#include <cstring>

#include "core/layout.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"

namespace {

// Set by a mode-0 track and cleared only by text_mark_end; mode-1 moves are ignored while it is 0.
int mark_dragging;
// Where the press landed; mark_end follows the pointer. The two can be in either order, so readers
// sort them with point_before.
text_mark_point mark_start = {-1, -1};
text_mark_point mark_end = {-1, -1};

// A piece starts a new displayed line when it has no previous piece, the previous node's next link
// is null, or the previous piece has a different w2 value; paragraph spacing adds room only to
// such pieces.
bool first_of_line(const line_list* node) {
  return !node->prev || !node->prev->next || node->prev->w2 != node->w2;
}

// The height of a piece's slot, as the painter lays the lines out from the bottom.
int slot_height(const window_rec* rec, const line_list* node, int line_height) {
  // With a line height of 15, a double-spaced slot is 29 pixels. With paragraph spacing, the first
  // piece of a line gets 15 + 5 = 20 and the other pieces 15.
  switch (window_line_spacing(rec)) {
    case SPACING_DOUBLE: return 2 * line_height - 1;
    case SPACING_PARAGRAPH: return first_of_line(node) ? line_height + line_height / 3 : line_height;
    default: return line_height;
  }
}

// Follows next links from the head, so the cost grows with the index; an index past the end gives
// null.
line_list* node_at(const window_rec* rec, int index) {
  line_list* node = rec->lines;
  for (int i = 0; node && i < index; i++) node = node->next;
  return node;
}

RECT text_area(const window_rec* rec) {
  RECT area = rec->text_rect;
  // A text_rect whose left is -1 has not been set yet, so the rectangle is asked of the window
  // itself.
  if (area.left == -1 && rec->hwnd) window_text_rect(rec->hwnd, &area, 0);
  return area;
}

int piece_length(const line_list* node) {
  // A null text counts as empty, and the length is capped at LINE_TEXT_MAX bytes.
  return static_cast<int>(strnlen(node->text ? node->text : "", LINE_TEXT_MAX));
}

// Visits the displayed pieces from the bottom of the text area up: (node, index, top of the
// slot, y of the text) until the callback returns false or the top is passed.
template <typename Visit>
void visible_pieces(const window_rec* rec, int height, Visit visit) {
  if (!rec->lines || rec->line_count <= 0) return;
  // The bottom slot holds the piece at scroll_pos, clamped to the last piece: scroll_pos 12 in a
  // 10-piece buffer starts at piece 9.
  int index = rec->scroll_pos < rec->line_count ? rec->scroll_pos : rec->line_count - 1;
  line_list* node = node_at(rec, index);
  int line_height = window_font_line_height(rec);
  int bottom = height;
  // Slots are stacked upward. The loop stops once a slot reaches the top (bottom <= 0) or the head
  // piece was visited, so a partly shown top piece is still visited.
  for (; node && bottom > 0; index--) {
    int top = bottom - slot_height(rec, node, line_height);
    // The text y is the slot's bottom minus one line height, so any extra spacing of a slot lies
    // above its text.
    if (!visit(node, index, top, bottom - line_height)) return;
    bottom = top;
    if (node == rec->lines) break;
    node = node->prev;
  }
}

// The pixel width of the first offset bytes of a piece, measured with the piece's w6 value passed
// to text_measure_begin.
int offset_width(const window_rec* rec, const line_list* node, int offset) {
  text_measure measure;
  text_measure_begin(rec, static_cast<int>(node->w6), &measure);
  return text_measure_width(&measure, node->text ? node->text : "", offset);
}

bool point_unset(text_mark_point p) { return p.line < 0 || p.offset < 0; }

bool point_before(text_mark_point a, text_mark_point b) {
  return a.line < b.line || (a.line == b.line && a.offset < b.offset);
}

// Formatting of text while it is scanned.
struct format_state {
  int bold, underline, reverse;
  int foreground, background;  // -1 none
  bool plain() const {
    return !bold && !underline && !reverse && foreground < 0 && background < 0;
  }
};

// Returns how many bytes a formatting code at text[i] spans and applies it to state, or 0 for an
// ordinary byte. A colour code spans its own byte plus whatever text_measure_codes reports it read
// after it.
int format_apply(const char* text, int i, format_state* state) {
  switch (static_cast<unsigned char>(text[i])) {
    case CODE_BOLD: state->bold = !state->bold; return 1;
    case CODE_UNDERLINE: state->underline = !state->underline; return 1;
    case CODE_REVERSE: state->reverse = !state->reverse; return 1;
    case CODE_PLAIN: *state = {0, 0, 0, -1, -1}; return 1;
    case CODE_COLOUR:
      return 1 + text_measure_codes(text + i, &state->foreground, &state->background, -1, -1);
    default: return 0;
  }
}

void repaint(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  RECT area = text_area(rec);
  // Only the text area is invalidated, without erasing; the next paint redraws it and
  // text_mark_draw lays the current marking over it.
  InvalidateRect(window, &area, FALSE);
}

}  // namespace

text_mark_point text_mark_point_at(const window_rec* rec, POINT point) {
  text_mark_point found = {-1, -1};
  if (!rec || !rec->lines) return found;
  RECT area = text_area(rec);
  int y = point.y - area.top;
  const line_list* hit = nullptr;
  visible_pieces(rec, area.bottom - area.top, [&](const line_list* node, int index, int top, int) {
    // Below the bottom line counts as the bottom line; above the top one as the top one.
    hit = node;
    found.line = index;
    // Returning true while y lies above this slot's top keeps the walk going upward, so the last
    // candidate is the first slot, from the bottom, whose top is at or above the point.
    return y < top;
  });
  if (!hit) return found;
  const char* text = hit->text ? hit->text : "";
  int length = piece_length(hit);
  int x = point.x - area.left;
  // A point at or left of the area's left edge is offset 0 without any measuring.
  if (x <= 0) {
    found.offset = 0;
    return found;
  }
  text_measure measure;
  text_measure_begin(rec, static_cast<int>(hit->w6), &measure);
  int i = text_measure_fit(&measure, text, length, x);
  if (i < length) {
    // The nearer edge of the character under the point.
    int left = text_measure_width(&measure, text, i);
    int unit = text_unit_length(text, i, length);
    int right = text_measure_width(&measure, text, i + unit);
    // With left 40, right 48 and x 45, the point is 5 from the left edge and 3 from the right, so
    // the offset moves to i + unit; at x 43 it stays at i. Advancing by the unit's length keeps
    // the offset on a character boundary.
    if (x - left > right - x) i += unit;
  }
  found.offset = i;
  return found;
}

std::string text_mark_span(const window_rec* rec, text_mark_point from, text_mark_point to,
                           int keep_codes) {
  std::string out;
  if (!rec || !rec->lines || point_unset(from) || point_unset(to)) return out;
  // After the swap, from is the earlier place, so the loop below can run downward.
  if (point_before(to, from)) std::swap(from, to);
  if (from.line == to.line && from.offset == to.offset) return out;
  out.reserve(612);
  format_state state = {0, 0, 0, -1, -1};
  const line_list* node = node_at(rec, from.line);
  intptr_t previous_id = 0;
  // Pieces are read top-down from from.line through to.line; a list shorter than to.line just ends
  // the text early.
  for (int index = from.line; node && index <= to.line; index++, node = node->next) {
    const char* text = node->text ? node->text : "";
    int length = piece_length(node);
    // Only the first piece starts at from.offset and only the last ends at to.offset; the next two
    // lines clamp both to the piece's length.
    int begin = index == from.line ? from.offset : 0;
    int end = index == to.line ? to.offset : length;
    if (begin > length) begin = length;
    if (end > length) end = length;
    // A piece with the same w2 as the one before it is joined directly; any other piece after the
    // first starts a new "\r\n" line.
    bool continuation = index > from.line && node->w2 == previous_id;
    if (index > from.line && !continuation) out += "\r\n";
    previous_id = node->w2;
    // A continuation piece starts with its indent blanks: they are not part of the line.
    if (continuation && begin == 0)
      for (intptr_t skip = 0; skip < node->w4 && begin < end && text[begin] == ' '; skip++) begin++;
    // Formatting is rebuilt for each piece by scanning its bytes before begin; nothing is carried
    // over from earlier pieces.
    state = {0, 0, 0, -1, -1};
    for (int i = 0; i < begin;) {
      int code = format_apply(text, i, &state);
      i += code ? code : 1;
    }
    std::string part(text + begin, static_cast<size_t>(end > begin ? end - begin : 0));
    if (keep_codes) {
      std::string prefix;
      if (state.bold) prefix += static_cast<char>(CODE_BOLD);
      if (state.underline) prefix += static_cast<char>(CODE_UNDERLINE);
      if (state.reverse) prefix += static_cast<char>(CODE_REVERSE);
      if (state.foreground >= 0) {
        // When the part begins with a digit, the colour is written with two digits so that digit
        // is not read as part of the number. Foreground 4 before "5 items" becomes the colour
        // code, "04", then "5 items", where "%d" would run together as "45".
        bool digit = !part.empty() && part[0] >= '0' && part[0] <= '9';
        char colour[16];
        if (state.background >= 0)
          std::snprintf(colour, sizeof colour, digit ? "%c%d,%02d" : "%c%d,%d", CODE_COLOUR,
                        state.foreground, state.background);
        else
          std::snprintf(colour, sizeof colour, digit ? "%c%02d" : "%c%d", CODE_COLOUR, state.foreground);
        prefix += colour;
      }
      // The part's own codes are scanned so that state ends as the formatting at the part's end;
      // only the last piece's state decides the closing code.
      for (int i = begin; i < end;) {
        int code = format_apply(text, i, &state);
        i += code ? code : 1;
      }
      out += prefix;
      out += part;
    } else {
      char buffer[LINE_TEXT_MAX + 1];
      str_copy(buffer, part.c_str(), sizeof buffer);
      // Without codes, the part goes through a line-sized buffer and all four kinds of formatting
      // are stripped.
      text_strip_codes(buffer, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
      out += buffer;
    }
  }
  if (keep_codes && out.size() > 1 && !state.plain()) out += static_cast<char>(CODE_PLAIN);
  return out;
}

void text_mark_track(HWND window, POINT point, int mode) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  text_mark_point at = text_mark_point_at(rec, point);
  // On a press, a marking in another window is ended first. A press where no place is found starts
  // nothing.
  if (mode == 0) {
    if (text_mark_window && text_mark_window != window) text_mark_end();
    if (point_unset(at)) return;
    text_mark_window = window;
    mark_dragging = 1;
    mark_start = mark_end = at;
    // The capture keeps drags outside the window arriving here as moves.
    SetCapture(window);
    return;
  }
  if (text_mark_window != window || !mark_dragging || point_unset(at)) return;
  // Same place as before: no repaint is needed.
  if (at.line == mark_end.line && at.offset == mark_end.offset) return;
  mark_end = at;
  repaint(window);
}

void text_mark_copy() {
  if (!text_mark_window) return;
  window_rec* rec = window_find_by_hwnd(text_mark_window);
  if (!rec || !rec->lines) return;
  // GetKeyState sets the high bit, making the value negative, while Ctrl is down.
  bool keep = GetKeyState(VK_CONTROL) < 0;
  std::string text = text_mark_span(rec, mark_start, mark_end, keep ? 1 : 0);
  // An empty span leaves the clipboard unchanged.
  if (!text.empty()) clipboard_set_text(text.c_str(), 0);
}

void text_mark_end() {
  HWND window = text_mark_window;
  // The state is cleared before the repaint request, so the coming paint finds no marking and the
  // inverted span disappears.
  text_mark_window = nullptr;
  mark_dragging = 0;
  mark_start = mark_end = {-1, -1};
  if (!window) return;
  if (IsWindow(window)) repaint(window);
  if (GetCapture() == window) ReleaseCapture();
}

void text_mark_draw(HWND window, HDC dc, const RECT* area) {
  if (window != text_mark_window || point_unset(mark_start) || point_unset(mark_end)) return;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !area) return;
  text_mark_point from = mark_start, to = mark_end;
  if (point_before(to, from)) std::swap(from, to);
  int line_height = window_font_line_height(rec);
  visible_pieces(rec, area->bottom - area->top, [&](const line_list* node, int index, int, int y) {
    // Pieces arrive bottom-up, so the first piece above from.line ends the walk, while pieces
    // below to.line are skipped and the walk goes on.
    if (index < from.line) return false;
    if (index > to.line) return true;
    int length = piece_length(node);
    // Only the first line starts after from.offset and only the last stops at to.offset; lines in
    // between invert their full text width.
    int left = index == from.line ? offset_width(rec, node, from.offset < length ? from.offset : length) : 0;
    int right = offset_width(rec, node, index == to.line && to.offset < length ? to.offset : length);
    // DSTINVERT flips the painted pixels, and flipping twice restores them. A zero-width span
    // draws nothing.
    if (right > left) PatBlt(dc, area->left + left, area->top + y, right - left, line_height, DSTINVERT);
    return true;
  });
}
