#include "core/window_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/app.h"
#include "core/palette.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/stage_clock.h"
#include "core/util.h"
#include "core/window_rec.h"


// ---------------------------------------------------------------- print attributes

int next_line_flag;
int print_indent;
int print_beep;
int print_highlight;
int print_timestamp;
int print_flash;
int print_activity = 1;
int line_from_message;

int line_id_counter = 1;
int timestamp_global;
int beep_when_inactive;
int beep_when_minimised;
HWND text_mark_window;

namespace {

// Line attribute of the lines window_line_insert adds unwrapped.
constexpr int INSERT_ATTRIBUTE = 999;
// Work buffer of one piece: the 999-byte line and, for a continuation, its indent.
constexpr int WORK_SIZE = TEXT_MAX + PRINT_INDENT_MAX + 2;

// 1 while a print runs: a print made from inside it is dropped.
int printing;
// Prints that showed the end of their window, for the full repaint of every third one.

// Words that window_line_add gives the nodes of the current print.
int current_attribute;
int current_indent;
int current_char_width;
// Pieces appended since the start of the current print.
int pieces_added;

int fold(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool equal_nocase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

int compare_nocase(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    int ca = fold(static_cast<unsigned char>(*a)), cb = fold(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return (*a != 0) - (*b != 0);
}

void line_id_advance() {
  if (++line_id_counter > LINE_ID_MAX) line_id_counter = 1;
}

void attributes_clear() {
  next_line_flag = 0;
  print_indent = 0;
  print_beep = 0;
  print_highlight = 0;
  print_timestamp = 0;
  print_flash = 0;
  print_activity = 1;
  line_from_message = 0;
}

bool is_marked(const window_rec* rec) { return text_mark_window && text_mark_window == rec->hwnd; }

// A text is the separator line when it equals the separator as a line holds it: a
// separator longer than a line is kept cut, and that cut line is the separator then.
bool is_separator(const char* text) {
  size_t length = strnlen(line_separator, LINE_TEXT_MAX);
  if (!text || strlen(text) != length) return false;
  for (size_t i = 0; i < length; i++)
    if (fold(static_cast<unsigned char>(text[i])) != fold(static_cast<unsigned char>(line_separator[i])))
      return false;
  return true;
}

bool last_line_is_separator(const window_rec* rec) {
  return rec->lines && rec->lines->prev && is_separator(rec->lines->prev->text);
}

RECT text_area_of(window_rec* rec) {
  RECT area = rec->text_rect;
  if (area.left == -1 && rec->hwnd) window_text_rect(rec->hwnd, &area, 0);
  if (area.left == -1) area.left = area.top = area.right = area.bottom = 0;
  return area;
}

// Sets every word of a piece's node.
line_list* node_words(line_list* node, intptr_t id, intptr_t attribute, intptr_t indent,
                      intptr_t edge, intptr_t char_width, intptr_t kind) {
  node->w2 = id;
  node->w3 = attribute;
  node->w4 = indent;
  node->w5 = edge;
  node->w6 = char_width;
  node->w8 = kind;
  return node;
}

// A node with every word of a piece set; NULL when memory runs out.
line_list* node_new(const char* text, intptr_t id, intptr_t attribute, intptr_t indent,
                    intptr_t edge, intptr_t char_width, intptr_t colour, intptr_t kind) {
  line_list* node = line_list_insert(nullptr, text, LINE_APPEND, colour);
  if (!node) return nullptr;
  return node_words(node, id, attribute, indent, edge, char_width, kind);
}

void buffer_trim(window_rec* rec) {
  int size = option_get(OPT_BUFFER_SIZE);
  if (size < BUFFER_SIZE_MIN) {
    size = BUFFER_SIZE_MIN;
    option_set(OPT_BUFFER_SIZE, size);
  }
  while (rec->line_count > size && rec->lines) {
    line_list* victim = rec->lines;
    // The marker line on top stays there: the line after it goes instead.
    if (victim->w8 == LINE_KIND_MARKER && victim->next) victim = victim->next;
    rec->lines = line_list_remove(rec->lines, victim);
    rec->line_count--;
  }
  if (!rec->lines) rec->line_count = 0;
}

// A full buffer that shows its end gives the node of the line that leaves its top (the one
// buffer_trim would free once the piece is added) to the new piece: NULL when the buffer is
// not full or memory ran out (that line is then gone, as the trim would have made it).
line_list* oldest_node_take(window_rec* rec, const char* text, intptr_t colour) {
  int size = option_get(OPT_BUFFER_SIZE);
  if (size < BUFFER_SIZE_MIN || rec->line_count < size || rec->line_count < 3 || !rec->lines)
    return nullptr;
  line_list* head = rec->lines;
  line_list* node = head;
  if (node->w8 == LINE_KIND_MARKER && node->next) node = node->next;
  // Out of the list (the head's prev is the tail; the tail's next is NULL).
  if (node == head) {
    rec->lines = head->next;
    rec->lines->prev = head->prev;
  } else {
    head->next = node->next;
    if (node->next) node->next->prev = head;
    else head->prev = head;
  }
  rec->line_count--;
  // The new text goes in the old text's block when it fits (what is left of it is zero
  // again, as a new block is), else in a new block.
  size_t length = strnlen(text, LINE_TEXT_MAX);
  size_t old = node->text ? strlen(node->text) : 0;
  if (node->text && length <= old) {
    memcpy(node->text, text, length);
    memset(node->text + length, 0, old - length + 1);
  } else {
    char* copy = static_cast<char*>(line_list_alloc(length + 10, 1));
    if (!copy) {
      node->next = nullptr;
      node->prev = node;
      line_list_free(node);
      return nullptr;
    }
    memcpy(copy, text, length);
    free(node->text);
    node->text = copy;
  }
  free(node->text2);
  char* kept = node->text;
  memset(node, 0, sizeof *node);
  node->text = kept;
  node->tag = colour;
  node->prev = node;   // a list of its own, as line_list_insert makes it
  return node;
}

// The scroll numbers after lines were added or removed (the scroll bar is not touched).
void scroll_numbers(window_rec* rec, int at_end) {
  rec->scroll_range = rec->line_count > 0 ? rec->line_count - 1 : 0;
  if (at_end || rec->scroll_pos > rec->scroll_range) rec->scroll_pos = rec->scroll_range;
  if (rec->scroll_pos < 0) rec->scroll_pos = 0;
}

// A byte that is a unit of its own: neither a colour code nor, under a double-byte code page,
// a lead byte (lead bytes are 0x81 and up). Saves the call to text_unit_length for most bytes.
inline bool plain_byte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u != CODE_COLOUR && (u < 0x80 || !multibyte_enabled);
}

// The length of the next piece of work[0..length): the characters left of the wrap width,
// at least 10, never fewer than `floor` (the timestamp of a first piece, the indent of a
// continuation), never more than a node holds, never inside a colour code or a double-byte
// character; then ended after a blank found in the last quarter, when there is one.
int piece_length(const text_measure* measure, const char* work, int length, int width, int floor) {
  int fit = text_measure_fit(measure, work, length, width);
  if (fit >= length && length <= LINE_TEXT_MAX) return length;
  int cut = fit;
  if (cut < WRAP_PIECE_MIN) cut = WRAP_PIECE_MIN;
  if (cut < floor) cut = floor;
  if (cut > LINE_TEXT_MAX) cut = LINE_TEXT_MAX;
  if (cut >= length) return length;
  // Move the cut to the end of the unit it falls in (or back to its start at the limit).
  for (int i = 0; i < cut;) {
    int unit = plain_byte(work[i]) ? 1 : text_unit_length(work, i, length);
    if (unit < 1) unit = 1;
    if (i + unit > cut) {
      cut = i + unit <= LINE_TEXT_MAX ? i + unit : (i > floor ? i : i + unit);
      break;
    }
    i += unit;
  }
  if (cut >= length) return length;
  int low = cut - cut / 4;
  if (low < floor) low = floor;
  int from = (work[cut] == ' ' && cut < LINE_TEXT_MAX) ? cut : cut - 1;
  for (int j = from; j >= low; j--)
    if (work[j] == ' ') return j + 1;
  return cut;
}

// The bold state after line[0..position): bold toggles it, plain ends it.
int bold_at(const char* line, int position) {
  int bold = 0;
  for (int i = 0; i < position;) {
    if (line[i] == CODE_BOLD) bold = !bold;
    else if (line[i] == CODE_PLAIN) bold = 0;
    int unit = plain_byte(line[i]) ? 1 : text_unit_length(line, i, position);
    i += unit > 0 ? unit : 1;
  }
  return bold;
}

// Wraps one logical line (its first `stamp` bytes a timestamp and its blank) for the
// window's current width and hands each piece to `add` (work text, its indent, first
// piece). Returns the number of pieces handed on.
template <typename Add>
int line_wrap(window_rec* rec, const char* line, int line_length, int stamp, int indent,
              int char_width, Add add) {
  RECT area = text_area_of(rec);
  int width = area.right - area.left;
  text_measure measure;
  text_measure_begin(rec, char_width, &measure);
  if (stamp > line_length) stamp = line_length;
  int pieces = 0;
  int position = 0;
  bool first = true;
  char work[WORK_SIZE];
  while (position < line_length) {
    const char* rest = line + position;
    int rest_length = line_length - position;
    int blanks = first ? 0 : indent;
    int length = 0;
    // A continuation is measured in the bold state the line is in where it begins.
    measure.bold = first ? 0 : bold_at(line, position);
    for (;;) {
      int used = 0;
      if (!first) {
        memset(work, ' ', static_cast<size_t>(blanks));
        used = blanks;
      }
      // A piece never holds more than a node does: what the work text cannot take waits
      // for the next piece.
      int copied = rest_length < WORK_SIZE - 1 - used ? rest_length : WORK_SIZE - 1 - used;
      memcpy(work + used, rest, static_cast<size_t>(copied));
      used += copied;
      work[used] = 0;
      length = piece_length(&measure, work, used, width, first ? stamp : blanks);
      // A continuation whose indent leaves no room gives up one blank and tries again.
      if (first || length > blanks || blanks == 0) break;
      blanks--;
    }
    work[length] = 0;
    add(work, blanks, first);
    pieces++;
    position += first ? length : length - blanks;
    first = false;
  }
  return pieces;
}

// The observers of printing, in the order they were added.
constexpr int PRINT_OBSERVERS_MAX = 16;
print_observer print_observers[PRINT_OBSERVERS_MAX];
int print_observer_count;

// Tells every observer of a stage of a print; returns the event's highlighted.
int print_notify(int stage, HWND window, window_rec* rec, const char* text, int* colour) {
  print_event event = {stage, window, rec, text, colour, 0};
  for (int i = 0; i < print_observer_count; i++) print_observers[i](&event);
  return event.highlighted;
}

}  // namespace

// ---------------------------------------------------------------- observers

void print_observer_add(print_observer observer) {
  if (!observer) return;
  for (int i = 0; i < print_observer_count; i++)
    if (print_observers[i] == observer) return;
  if (print_observer_count < PRINT_OBSERVERS_MAX) print_observers[print_observer_count++] = observer;
}

void print_observer_remove(print_observer observer) {
  for (int i = 0; i < print_observer_count; i++) {
    if (print_observers[i] != observer) continue;
    for (int j = i + 1; j < print_observer_count; j++) print_observers[j - 1] = print_observers[j];
    print_observer_count--;
    return;
  }
}

// ---------------------------------------------------------------- scroll state

int window_text_at_end(const window_rec* rec) {
  return rec && rec->scroll_pos >= rec->scroll_range;
}

void window_text_scroll_sync(window_rec* rec, int at_end) {
  if (!rec) return;
  scroll_numbers(rec, at_end);
  if (!rec->scrollbar) return;
  // Only a changed range or position is set, and the bar is redrawn with the next paint
  // rather than at once: printing into a full buffer leaves both as they are. While the text
  // shows its end and waits for its repaint, the bar is set when that repaint is made.
  if (at_end && rec->hwnd && window_paint_waiting(rec->hwnd)) return;
  SCROLLINFO info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_POS;
  if (GetScrollInfo(rec->scrollbar, SB_CTL, &info) && info.nMin == 0 &&
      info.nMax == rec->scroll_range && info.nPos == rec->scroll_pos)
    return;
  info.fMask = SIF_RANGE | SIF_POS;
  info.nMin = 0;
  info.nMax = rec->scroll_range;
  info.nPos = rec->scroll_pos;
  SetScrollInfo(rec->scrollbar, SB_CTL, &info, FALSE);
  InvalidateRect(rec->scrollbar, nullptr, FALSE);
}

void window_text_scroll_to(window_rec* rec, int position) {
  if (!rec) return;
  rec->scroll_range = rec->line_count > 0 ? rec->line_count - 1 : 0;
  if (position > rec->scroll_range) position = rec->scroll_range;
  if (position < 0) position = 0;
  if (position == rec->scroll_pos) return;
  rec->scroll_pos = position;
  window_text_scroll_sync(rec, 0);
  if (rec->hwnd) {
    RECT area = text_area_of(rec);
    InvalidateRect(rec->hwnd, &area, FALSE);
  }
}

int window_activity_next(int current, int highlighted, int message) {
  // Rank of each level: none < event < message < highlight.
  auto rank = [](int level) {
    switch (level) {
      case ACTIVITY_EVENT: return 1;
      case ACTIVITY_MESSAGE: return 2;
      case ACTIVITY_HIGHLIGHT: return 3;
      default: return 0;
    }
  };
  int level = highlighted ? ACTIVITY_HIGHLIGHT : message ? ACTIVITY_MESSAGE : ACTIVITY_EVENT;
  return rank(level) > rank(current) ? level : current;
}

// ---------------------------------------------------------------- the buffer

int window_line_add(window_rec* rec, const char* piece, int wrap_edge, int colour, int kind) {
  if (!rec) return 0;
  int indent = printing ? current_indent : 0;
  int attribute = printing ? current_attribute : 0;
  int char_width = printing ? current_char_width : rec->char_width;
  int at_end = window_text_at_end(rec);
  line_list* node = at_end && !is_marked(rec) ? oldest_node_take(rec, piece ? piece : "", colour)
                                              : nullptr;
  if (node)
    node_words(node, line_id_counter, attribute, indent, wrap_edge, char_width, kind);
  else
    node = node_new(piece ? piece : "", line_id_counter, attribute, indent, wrap_edge,
                    char_width, colour, kind);
  if (!node) return 0;
  if (!rec->lines) {
    rec->lines = node;
    rec->line_count = 1;
  } else {
    rec->lines = line_list_splice(rec->lines, nullptr, node);
    rec->line_count++;
  }
  pieces_added++;
  if (at_end && !is_marked(rec)) buffer_trim(rec);
  scroll_numbers(rec, at_end);
  return 1;
}

line_list* window_line_insert(window_rec* rec, const char* text, int sorted, int colour, int plain,
                              int indent) {
  if (!rec) return nullptr;
  line_id_advance();
  RECT area = text_area_of(rec);
  line_list* node = node_new(text ? text : "", line_id_counter, plain ? 0 : INSERT_ATTRIBUTE,
                             indent < 0 ? 0 : indent, plain ? 0 : area.right,
                             plain ? 0 : rec->char_width, colour, LINE_KIND_PLAIN);
  if (!node) return rec->lines;
  int at_end = window_text_at_end(rec);
  if (!rec->lines) {
    rec->lines = node;
    rec->line_count = 1;
  } else {
    line_list* before = nullptr;
    if (sorted) {
      int key = fold(static_cast<unsigned char>(node->text[0]));
      for (line_list* at = rec->lines; at; at = at->next) {
        const char* t = at->text ? at->text : "";
        int k = fold(static_cast<unsigned char>(t[0]));
        if (k < key) continue;
        if (k > key || compare_nocase(node->text, t) < 0) {
          before = at;
          break;
        }
      }
    }
    rec->lines = line_list_splice(rec->lines, before, node);
    rec->line_count++;
  }
  window_text_scroll_sync(rec, at_end);
  return rec->lines;
}

void window_buffer_trim(window_rec* rec) {
  if (rec && window_text_at_end(rec) && !is_marked(rec)) {
    buffer_trim(rec);
    scroll_numbers(rec, 1);
  }
}

bool window_line_continues(const line_list* node) {
  const line_list* prev = node ? node->prev : nullptr;
  if (!prev || !prev->next) return false;   // the head: its prev is the tail
  return prev->w2 == node->w2 && node->w8 != LINE_KIND_MARKER && prev->w8 != LINE_KIND_MARKER;
}

line_list* window_logical_line(line_list* first, char* out, size_t size) {
  if (!out || size == 0) return nullptr;
  out[0] = 0;
  if (!first) return nullptr;
  size_t length = strnlen(first->text ? first->text : "", size - 1);
  memcpy(out, first->text ? first->text : "", length);
  line_list* next = first->next;
  for (; next && window_line_continues(next); next = next->next) {
    const char* piece = next->text ? next->text : "";
    for (intptr_t skip = 0; skip < next->w4 && *piece == ' '; skip++) piece++;
    size_t add = strlen(piece);
    if (length + add > size - 1) add = size - 1 - length;
    memcpy(out + length, piece, add);
    length += add;
  }
  out[length] = 0;
  return next;
}

line_list* window_line_find(line_list* first, const char* text, char* buffer) {
  char local[TEXT_MAX];
  if (!buffer) buffer = local;
  if (!text) return nullptr;
  for (line_list* node = first; node;) {
    line_list* next = window_logical_line(node, buffer, LINE_TEXT_MAX + 1);
    if (equal_nocase(buffer, text)) return node;
    node = next;
  }
  return nullptr;
}

void window_rewrap(window_rec* rec) {
  if (!rec || !rec->lines) return;
  int at_end = window_text_at_end(rec);
  RECT area = text_area_of(rec);
  int char_width = window_font_average_width(rec);
  if (char_width > 0) rec->char_width = char_width;

  line_list* old = rec->lines;
  line_list* fresh = nullptr;
  int count = 0;
  int old_index = 0;
  int bottom = -1;   // the new index of the line shown at the bottom
  char line[2 * TEXT_MAX];
  while (old) {
    line_list* node = old;
    old = old->next;
    if (old) old->prev = node->prev;   // keep the rest a list while taking nodes off
    node->next = nullptr;
    bool whole = node->w8 == LINE_KIND_MARKER || node->w5 == 0;
    if (whole) {
      // The marker line and unwrapped lines keep their place as they are.
      node->prev = node;
      fresh = line_list_splice(fresh, nullptr, node);
      if (old_index == rec->scroll_pos) bottom = count;
      count++;
      old_index++;
      continue;
    }
    // Rebuild the logical line from this piece and the following ones of its id.
    size_t length = strnlen(node->text ? node->text : "", LINE_TEXT_MAX);
    memcpy(line, node->text ? node->text : "", length);
    int group = 1;
    while (old && old->w2 == node->w2 && old->w8 != LINE_KIND_MARKER && old->w5 != 0) {
      line_list* piece_node = old;
      old = old->next;
      if (old) old->prev = piece_node->prev;
      const char* piece = piece_node->text ? piece_node->text : "";
      for (intptr_t skip = 0; skip < piece_node->w4 && *piece == ' '; skip++) piece++;
      size_t add = strlen(piece);
      if (length + add > sizeof line - 1) add = sizeof line - 1 - length;
      memcpy(line + length, piece, add);
      length += add;
      piece_node->next = nullptr;
      piece_node->prev = piece_node;
      line_list_free(piece_node);
      group++;
    }
    line[length] = 0;
    int stamp = node->w8 == LINE_KIND_TIMESTAMP ? static_cast<int>(node->w9) : 0;
    int indent = static_cast<int>(node->w4);
    if (indent < 0 || indent > PRINT_INDENT_MAX) indent = 0;
    intptr_t id = node->w2, attribute = node->w3, colour = node->tag;
    intptr_t kind = node->w8 == LINE_KIND_TIMESTAMP ? LINE_KIND_TIMESTAMP : LINE_KIND_PLAIN;
    node->prev = node;
    line_list_free(node);
    line_wrap(rec, line, static_cast<int>(length), stamp, indent, char_width,
              [&](const char* piece, int blanks, bool first) {
                line_list* made = node_new(piece, id, attribute, first ? indent : blanks,
                                           area.right, char_width, colour,
                                           first ? kind : intptr_t{LINE_KIND_PLAIN});
                if (!made) return;
                if (first && kind == LINE_KIND_TIMESTAMP) made->w9 = stamp;
                fresh = line_list_splice(fresh, nullptr, made);
                count++;
              });
    if (rec->scroll_pos >= old_index && rec->scroll_pos < old_index + group) bottom = count - 1;
    old_index += group;
  }
  rec->lines = fresh;
  rec->line_count = count;
  if (!at_end && bottom >= 0) rec->scroll_pos = bottom;
  window_text_scroll_sync(rec, at_end);
}

// ---------------------------------------------------------------- printing

void window_pending_line_flush(HWND window, int colour) {
  if (printing || !line_separator[0]) return;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || last_line_is_separator(rec)) return;
  line_id_advance();
  print_notify(PRINT_STAGE_PIECES, window, rec, line_separator, &colour);
  int at_end = window_text_at_end(rec);
  RECT area = text_area_of(rec);
  printing = 1;
  current_attribute = 0;
  current_indent = 0;
  current_char_width = rec->char_width;
  pieces_added = 0;
  window_line_add(rec, line_separator, area.right, colour, LINE_KIND_PLAIN);
  int added = pieces_added;
  printing = 0;
  if (at_end && !is_marked(rec)) window_paint_new_pieces(rec, added);
  window_text_scroll_sync(rec, at_end);
  print_notify(PRINT_STAGE_LOG, window, rec, line_separator, &colour);
}

void window_print(HWND window, const char* text, int colour) {
  if (printing) return;
  if (!text || !*text) {
    attributes_clear();
    return;
  }
  if (window && window == status_window) {
    window_pending_line_flush(window, colour_info);
    window_add_text(window, text, colour);
    window_pending_line_flush(window, colour_info);
    return;
  }
  window_add_text(window, text, colour);
}

void window_add_text(HWND window, const char* text, int colour) {
  if (printing) return;
  if (!text || !*text) {
    attributes_clear();
    return;
  }
  STAGE_TIME(STAGE_PRINT);
  // The line's length is taken once here; the copies below are made with it.
  char body[LINE_TEXT_MAX + 1];
  size_t body_length = strlen(text);
  if (body_length > static_cast<size_t>(LINE_TEXT_MAX)) body_length = LINE_TEXT_MAX;
  memcpy(body, text, body_length);
  body[body_length] = 0;

  window_rec* rec = window_find_by_hwnd(window);
  if (rec && (rec->type == WINDOW_DCC || rec->type == WINDOW_CHANNELS_LIST ||
              rec->type == WINDOW_URL_LIST || rec->type == WINDOW_NOTIFY ||
              rec->type == WINDOW_LINKS))
    rec = window_find_by_hwnd(status_window);
  if (!rec || (line_separator[0] && is_separator(body) && last_line_is_separator(rec))) {
    attributes_clear();
    return;
  }
  HWND target = rec->hwnd;
  printing = 1;

  // URL catching and highlight: the observers see a copy of the line.
  char copy[LINE_TEXT_MAX + 1];
  memcpy(copy, body, body_length + 1);
  STAGE_SPAN(begin_clock, STAGE_PRINT_BEGIN);
  int highlighted = print_notify(PRINT_STAGE_BEGIN, target, rec, copy, &colour);
  STAGE_STOP(begin_clock);
  STAGE_SPAN(wrap_clock, STAGE_WRAP);

  int indent = print_indent < 0 ? 0 : print_indent > PRINT_INDENT_MAX ? PRINT_INDENT_MAX : print_indent;
  if (next_line_flag <= 0) {
    int average = window_font_average_width(rec);
    if (average > 0) rec->char_width = average;
  }
  int at_end = window_text_at_end(rec);
  line_id_advance();

  // The whole line: the timestamp and a blank first when the window takes timestamps. It
  // has room for the longest timestamp and the longest text together, so that a long
  // timestamp takes nothing from the text.
  char line[TEXT_MAX + LINE_TEXT_MAX + 2];
  int stamp = 0;
  bool stamped = print_timestamp && (rec->timestamp == TIMESTAMP_ON ||
                                     (rec->timestamp == TIMESTAMP_DEFAULT && timestamp_global));
  if (stamped) {
    timestamp_text(line, TEXT_MAX - 1);
    stamp = static_cast<int>(strlen(line));
    line[stamp++] = ' ';
    line[stamp] = 0;
  }
  size_t room = sizeof line - 1 - static_cast<size_t>(stamp);
  size_t taken = body_length < room ? body_length : room;
  memcpy(line + stamp, body, taken);
  line[static_cast<size_t>(stamp) + taken] = 0;
  int line_length = stamp + static_cast<int>(taken);
  if (stamp > line_length) stamp = line_length;

  current_attribute = next_line_flag > 0 ? next_line_flag : 0;
  current_char_width = rec->char_width;
  pieces_added = 0;
  RECT area = text_area_of(rec);
  current_indent = 0;
  print_notify(PRINT_STAGE_PIECES, target, rec, body, &colour);
  line_wrap(rec, line, line_length, stamp, indent, rec->char_width,
            [&](const char* piece, int blanks, bool first) {
              current_indent = first ? indent : blanks;
              int kind = first && stamp > 0 ? LINE_KIND_TIMESTAMP : LINE_KIND_PLAIN;
              if (window_line_add(rec, piece, area.right, colour, kind) && kind == LINE_KIND_TIMESTAMP)
                rec->lines->prev->w9 = stamp;
              if (first) print_notify(PRINT_STAGE_LOG, target, rec, body, &colour);
              if (next_line_flag < 0) line_id_advance();
            });
  int added = pieces_added;
  STAGE_STOP(wrap_clock);
  // A wrapped line counts once.
  print_notify(PRINT_STAGE_ADDED, target, rec, body, &colour);

  window_text_scroll_sync(rec, at_end);
  if (at_end && !is_marked(rec)) window_paint_new_pieces(rec, added);

  // The switchbar activity, the beep and the message-waiting flash.
  print_event shown = {PRINT_STAGE_SHOWN, target, rec, body, &colour, highlighted};
  STAGE_TIME(STAGE_PRINT_SHOWN);
  for (int i = 0; i < print_observer_count; i++) print_observers[i](&shown);
  printing = 0;
  attributes_clear();
}

// ---------------------------------------------------------------- clearing

void window_clear(HWND window, int all, int repaint) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  rec->activity = ACTIVITY_NONE;
  print_notify(PRINT_STAGE_CLEARED, window, rec, "", nullptr);
  if (rec->type == WINDOW_CUSTOM && rec->listbox && !all) {
    SendMessageA(rec->listbox, LB_RESETCONTENT, 0, 0);
    return;
  }
  if (rec->type == WINDOW_CUSTOM && !rec->scrollbar) {
    // A picture window: its picture is drawn again.
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  line_list_free(rec->lines);
  rec->lines = nullptr;
  rec->line_count = 0;
  rec->scroll_pos = 0;
  window_text_scroll_sync(rec, 1);
  if (repaint) {
    RECT area = text_area_of(rec);
    InvalidateRect(window, &area, FALSE);
    UpdateWindow(window);
  }
}

