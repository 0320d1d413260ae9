// Measuring and painting of window text: the kept metrics of the window fonts, the walk
// over a piece's characters and codes that wrapping and painting share, and the off-screen
// painting of the text area.
#include <climits>
#include <cstring>

#include "core/ids.h"
#include "core/layout.h"
#include "core/palette.h"
#include "core/stage_clock.h"
#include "core/util.h"
#include "core/window.h"
#include "core/window_text.h"

window_paint_layers_rec window_paint_layers;

namespace {

// ---------------------------------------------------------------- font metrics

// Font variants: bit 0 bold, bit 1 underline.
enum { VARIANT_BOLD = 1, VARIANT_UNDERLINE = 2, VARIANT_COUNT = 4 };

// The metrics of one font description. Entries are matched by the whole LOGFONT, so a font
// handle that is deleted and made again for the same description finds its entry.
struct font_entry {
  bool used;
  LOGFONTW key;                    // the description as the system keeps it, matched whole
  LOGFONTA logfont;
  HFONT variants[VARIANT_COUNT];   // [0] stays 0: the window's own handle is used
  HFONT plain;                     // a copy of the font for measuring double-byte pairs
  int widths[2][256];              // advance widths, plain and bold
  int average_width;
  int height;
  unsigned long last_use;
};

constexpr int FONT_CACHE_SIZE = 8;
font_entry font_cache[FONT_CACHE_SIZE];
unsigned long font_clock;
HDC measure_dc;

HFONT window_font(const window_rec* rec) {
  if (rec && rec->font) return rec->font;
  return static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
}

void entry_release(font_entry* entry) {
  for (int i = 1; i < VARIANT_COUNT; i++)
    if (entry->variants[i]) DeleteObject(entry->variants[i]);
  if (entry->plain) DeleteObject(entry->plain);
  memset(entry, 0, sizeof *entry);
}

HFONT variant_make(const LOGFONTA& base, int variant) {
  LOGFONTA logfont = base;
  // Bold turns a normal font bold and a heavy font normal, as the hotlink measurer does.
  if (variant & VARIANT_BOLD) logfont.lfWeight = base.lfWeight > FW_NORMAL ? FW_NORMAL : FW_BOLD;
  if (variant & VARIANT_UNDERLINE) logfont.lfUnderline = TRUE;
  return CreateFontIndirectA(&logfont);
}

void widths_read(HDC dc, HFONT font, int* widths, int fallback) {
  HGDIOBJ old = SelectObject(dc, font);
  if (!GetCharWidth32A(dc, 0, 255, widths))
    for (int i = 0; i < 256; i++) widths[i] = fallback;
  SelectObject(dc, old);
}

// The entry of a font, made when new. A font's description is asked for in the system's own
// form: the ANSI one costs a conversion of the face name on every call (several a printed
// line), and is made only for a new entry.
font_entry* font_entry_for(HFONT font) {
  LOGFONTW key;
  memset(&key, 0, sizeof key);
  if (!GetObjectW(font, sizeof key, &key)) {
    font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    GetObjectW(font, sizeof key, &key);
  }
  font_entry* oldest = &font_cache[0];
  for (font_entry& entry : font_cache) {
    if (entry.used && memcmp(&entry.key, &key, sizeof key) == 0) {
      entry.last_use = ++font_clock;
      return &entry;
    }
    if (!entry.used || (oldest->used && entry.last_use < oldest->last_use)) oldest = &entry;
  }
  LOGFONTA logfont;
  memset(&logfont, 0, sizeof logfont);
  GetObjectA(font, sizeof logfont, &logfont);
  if (!measure_dc) measure_dc = CreateCompatibleDC(nullptr);
  font_entry* entry = oldest;
  entry_release(entry);
  entry->used = true;
  entry->key = key;
  entry->logfont = logfont;
  entry->last_use = ++font_clock;
  TEXTMETRICA metrics;
  memset(&metrics, 0, sizeof metrics);
  HGDIOBJ old = SelectObject(measure_dc, font);
  GetTextMetricsA(measure_dc, &metrics);
  SelectObject(measure_dc, old);
  entry->average_width = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8;
  entry->height = metrics.tmHeight > 0 ? metrics.tmHeight : 16;
  widths_read(measure_dc, font, entry->widths[0], entry->average_width);
  entry->variants[VARIANT_BOLD] = variant_make(logfont, VARIANT_BOLD);
  widths_read(measure_dc, entry->variants[VARIANT_BOLD] ? entry->variants[VARIANT_BOLD] : font,
              entry->widths[1], entry->average_width);
  return entry;
}

HFONT entry_variant(font_entry* entry, HFONT base, int variant) {
  if (variant == 0) return base;
  if (!entry->variants[variant]) entry->variants[variant] = variant_make(entry->logfont, variant);
  return entry->variants[variant] ? entry->variants[variant] : base;
}

// Width of a double-byte character in the plain or bold font.
int pair_width(font_entry* entry, const char* pair, int bold) {
  if (!measure_dc) measure_dc = CreateCompatibleDC(nullptr);
  if (!entry->plain) entry->plain = CreateFontIndirectA(&entry->logfont);
  HFONT font = bold && entry->variants[VARIANT_BOLD] ? entry->variants[VARIANT_BOLD] : entry->plain;
  if (!font) return 2 * entry->average_width;
  HGDIOBJ old = SelectObject(measure_dc, font);
  SIZE size = {0, 0};
  GetTextExtentPoint32A(measure_dc, pair, 2, &size);
  SelectObject(measure_dc, old);
  return size.cx;
}

bool is_lead_byte(const char* text, int i, int length) {
  return multibyte_enabled && i + 1 < length && text[i + 1] &&
         IsDBCSLeadByte(static_cast<BYTE>(text[i]));
}

// ---------------------------------------------------------------- the walk over a piece

// A piece's drawing state starts plain in its line's colour (foreground -1); a continuation
// piece starts in the state the piece before it ended in.
void state_reset(draw_text_state* state) {
  state->bold = state->underline = state->reverse = 0;
  state->foreground = -1;
  state->background = -1;
}

// Applies the code at text[i] (when it is one) to the state; returns the bytes it takes,
// 0 when text[i] is not a code.
int code_apply(const char* text, int i, draw_text_state* state) {
  switch (static_cast<unsigned char>(text[i])) {
    case CODE_BOLD: state->bold = !state->bold; return 1;
    case CODE_PLAIN: state_reset(state); return 1;
    case CODE_REVERSE: state->reverse = !state->reverse; return 1;
    case CODE_UNDERLINE: state->underline = !state->underline; return 1;
    case CODE_COLOUR: return 1 + text_measure_codes(text + i, &state->foreground, &state->background,
                                                     -1, -1);
    default: return 0;
  }
}

// The state a piece starts in: the codes of the pieces before it in its printed line are
// applied in order.
void state_start(const line_list* node, draw_text_state* state) {
  state_reset(state);
  const line_list* first = node;
  while (window_line_continues(first)) first = first->prev;
  for (const line_list* piece = first; piece != node; piece = piece->next) {
    const char* text = piece->text ? piece->text : "";
    int length = static_cast<int>(strnlen(text, LINE_TEXT_MAX));
    for (int i = 0; i < length;) {
      int code = code_apply(text, i, state);
      i += code ? code : text_unit_length(text, i, length);
    }
  }
}

// Advance of the unit at text[i] (not a code) from x: its width, a tab stop, a pair.
int unit_advance(font_entry* entry, int tab_width, const char* text, int i, int length, int bold,
                 int x, int* bytes) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  *bytes = 1;
  if (c == CODE_TAB && tab_width > 0) return (x / tab_width + 1) * tab_width - x;
  if (is_lead_byte(text, i, length)) {
    *bytes = 2;
    return pair_width(entry, text + i, bold);
  }
  return entry->widths[bold ? 1 : 0][c];
}

int tab_width_of(const window_rec* rec, int char_width, font_entry* entry) {
  if (!rec || rec->type != WINDOW_CUSTOM) return 0;
  int average = char_width > 0 ? char_width : entry->average_width;
  return TAB_STOP_CHARS * (average > 0 ? average : 8);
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

// ---------------------------------------------------------------- the control-code renderer

void context_font(draw_text_context* context, HFONT font) {
  if (context->font == font) return;
  SelectObject(context->dc, font);
  context->font = font;
}

void context_text_colour(draw_text_context* context, COLORREF colour) {
  if (context->text_colour == colour) return;
  SetTextColor(context->dc, colour);
  context->text_colour = colour;
}

// Draws text[0..length) in runs of equal attributes from x at y; returns the x after it.
int line_draw(draw_text_context* context, font_entry* entry, HFONT base, int x, int y,
              const char* text, int length, const draw_text_style* style,
              draw_text_state* state_io) {
  HDC dc = context->dc;
  draw_text_state state = *state_io;
  char run[LINE_TEXT_MAX + 2];
  INT dx[LINE_TEXT_MAX + 2];
  int run_length = 0, run_x = x, pen = x;
  draw_text_state run_state = state;

  auto flush = [&]() {
    if (run_length == 0) return;
    int variant = (run_state.bold ? VARIANT_BOLD : 0) | (run_state.underline ? VARIANT_UNDERLINE : 0);
    context_font(context, entry_variant(entry, base, variant));
    COLORREF text_colour = run_state.foreground >= 0 ? colour_rgb(run_state.foreground) : style->foreground;
    COLORREF back_colour = run_state.background >= 0 ? colour_rgb(run_state.background) : style->background;
    bool opaque = run_state.background >= 0 || style->opaque;
    if (run_state.reverse) {
      COLORREF swapped = back_colour;
      back_colour = text_colour;
      text_colour = swapped;
      opaque = true;
    }
    RECT cell = {run_x, y, pen, y + style->line_height};
    if (!opaque && !run_state.underline) {
      // Blanks on the area's own background draw nothing.
      int i = 0;
      while (i < run_length && run[i] == ' ') i++;
      if (i == run_length) {
        run_length = 0;
        return;
      }
    }
    context_text_colour(context, text_colour);
    if (opaque) {
      if (context->back_colour != back_colour) SetBkColor(dc, back_colour);
      context->back_colour = back_colour;
      UINT options = ETO_OPAQUE;
      if (style->clip) {
        IntersectRect(&cell, &cell, style->clip);
        options |= ETO_CLIPPED;
      }
      ExtTextOutA(dc, run_x, y, options, &cell, run, static_cast<UINT>(run_length), dx);
    } else if (style->clip) {
      ExtTextOutA(dc, run_x, y, ETO_CLIPPED, style->clip, run, static_cast<UINT>(run_length), dx);
    } else {
      ExtTextOutA(dc, run_x, y, 0, nullptr, run, static_cast<UINT>(run_length), dx);
    }
    run_length = 0;
  };

  for (int i = 0; i < length;) {
    draw_text_state before = state;
    int code = code_apply(text, i, &state);
    if (code) {
      if (memcmp(&before, &state, sizeof state) != 0) flush();
      i += code;
      continue;
    }
    int bytes = 1;
    int advance = unit_advance(entry, style->tab_width, text, i, length, state.bold, pen - x, &bytes);
    if (static_cast<unsigned char>(text[i]) == CODE_TAB && style->tab_width > 0) {
      flush();
      pen += advance;
      i += 1;
      continue;
    }
    if (run_length == 0) {
      run_x = pen;
      run_state = state;
    }
    for (int b = 0; b < bytes; b++) {
      run[run_length] = text[i + b];
      dx[run_length] = b == 0 ? advance : 0;
      run_length++;
    }
    pen += advance;
    i += bytes;
  }
  flush();
  *state_io = state;
  return pen;
}

// ---------------------------------------------------------------- drawing pieces

// Draws one piece with its left edge at x and its top at y.
void piece_draw(draw_text_context* context, const window_rec* rec, font_entry* entry, HFONT base,
                const line_list* node, int x, int y, int line_height) {
  const char* text = node->text ? node->text : "";
  int length = static_cast<int>(strnlen(text, LINE_TEXT_MAX));
  draw_text_style style = {colour_rgb(static_cast<int>(node->tag)), colour_rgb(colour_background), 0,
                           tab_width_of(rec, static_cast<int>(node->w6), entry), line_height,
                           nullptr};
  draw_text_state state;
  state_start(node, &state);
  line_draw(context, entry, base, x, y, text, length, &style, &state);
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
  font_entry* entry = font_entry_for(base);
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
      piece_draw(&context, rec, entry, base, node, 0, y, line_height);
    }
    bottom_y -= slot;
    if (node == rec->lines) break;
    node = node->prev;
  }
  SelectObject(dc, old);
  return drawn;
}

// Windows whose text area must be drawn again whole. A print does not paint: it notes the
// window with the time, and the area is invalidated and painted when a timer of
// PAINT_INTERVAL_MS fires or, while lines keep coming and the queue is never idle enough for
// timers, by the first print after that time. A flood of lines is painted at that rate
// instead of once per line. `invalid` is set once the area was invalidated for WM_PAINT.
constexpr int PENDING_SLOTS = 64;
constexpr DWORD PAINT_INTERVAL_MS = 40;
constexpr UINT_PTR PAINT_TIMER_ID = TIMER_WINDOW_PAINT;
struct pending_entry {
  HWND window;
  DWORD since;
  int invalid;
};
pending_entry repaint_pending[PENDING_SLOTS];

pending_entry* pending_find(HWND window) {
  for (pending_entry& pending : repaint_pending)
    if (pending.window == window) return &pending;
  return nullptr;
}

pending_entry* pending_add(HWND window, int invalid) {
  for (pending_entry& pending : repaint_pending)
    if (!pending.window || !IsWindow(pending.window)) {
      pending = {window, GetTickCount(), invalid};
      return &pending;
    }
  return nullptr;
}

void pending_clear(HWND window) {
  for (pending_entry& pending : repaint_pending)
    if (pending.window == window) {
      if (!pending.invalid) KillTimer(window, PAINT_TIMER_ID);
      pending.window = nullptr;
    }
}

void paint_now(window_rec* rec) {
  STAGE_TIME(STAGE_PAINT);
  window_text_repaint(rec);
  UpdateWindow(rec->hwnd);
}

void CALLBACK paint_timer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  window_rec* rec = window_find_by_hwnd(window);
  if (rec && pending_find(window)) paint_now(rec);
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

// ---------------------------------------------------------------- measuring

void text_measure_begin(const window_rec* rec, int char_width, text_measure* measure) {
  font_entry* entry = font_entry_for(window_font(rec));
  measure->font = entry;
  measure->tab_width = tab_width_of(rec, char_width, entry);
  measure->bold = 0;
}

void text_measure_begin_font(HFONT font, int tab_width, text_measure* measure) {
  measure->font = font_entry_for(font);
  measure->tab_width = tab_width;
  measure->bold = 0;
}

int text_font_line_height(HFONT font) { return font_entry_for(font)->height; }

void draw_text_state_reset(draw_text_state* state) { state_reset(state); }

int draw_control_code_line(draw_text_context* context, HFONT font, int x, int y, const char* text,
                           int length, const draw_text_style* style, draw_text_state* state) {
  if (!context || !context->dc || !text || !style || !state) return x;
  return line_draw(context, font_entry_for(font), font, x, y, text, length, style, state);
}

int text_unit_length(const char* text, int i, int length) {
  if (i >= length) return 0;
  if (text[i] == CODE_COLOUR) {
    int n = 1 + text_measure_codes(text + i, nullptr, nullptr, 0, 0);
    return i + n > length ? length - i : n;
  }
  return is_lead_byte(text, i, length) ? 2 : 1;
}

// Walks the text as painting does; stops before the first character that would reach
// `limit`. Returns the index reached, the width in `width`.
static int measure_walk(const text_measure* measure, const char* text, int length, int limit,
                        int* width) {
  font_entry* entry = static_cast<font_entry*>(measure->font);
  int x = 0, bold = measure->bold;
  int i = 0;
  while (i < length) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == CODE_BOLD) { bold = !bold; i++; continue; }
    if (c == CODE_PLAIN) { bold = 0; i++; continue; }
    if (c == CODE_REVERSE || c == CODE_UNDERLINE) { i++; continue; }
    if (c == CODE_COLOUR) { i += 1 + text_measure_codes(text + i, nullptr, nullptr, 0, 0); continue; }
    int bytes = 1;
    // A plain character below 0x80 is one byte of its own width in any code page.
    int advance = c < 0x80 && c != CODE_TAB
                      ? entry->widths[bold ? 1 : 0][c]
                      : unit_advance(entry, measure->tab_width, text, i, length, bold, x, &bytes);
    if (advance > 0 && x + advance >= limit) break;
    x += advance;
    i += bytes;
  }
  *width = x;
  return i < length ? i : length;
}

int text_measure_fit(const text_measure* measure, const char* text, int length, int limit) {
  int width;
  return measure_walk(measure, text, length, limit, &width);
}

int text_measure_width(const text_measure* measure, const char* text, int length) {
  int width;
  measure_walk(measure, text, length, INT_MAX, &width);
  return width;
}

int window_text_width(const window_rec* rec, const char* text, int length) {
  text_measure measure;
  text_measure_begin(rec, rec ? rec->char_width : 0, &measure);
  return text_measure_width(&measure, text, length);
}

int window_font_average_width(const window_rec* rec) {
  return font_entry_for(window_font(rec))->average_width;
}

int window_font_line_height(const window_rec* rec) {
  if (rec && rec->line_height > 0) return rec->line_height;
  return font_entry_for(window_font(rec))->height;
}

// ---------------------------------------------------------------- spacing

int window_line_spacing(const window_rec* rec) {
  int mode = rec ? rec->layout_mode : SPACING_DEFAULT;
  if (mode == SPACING_SINGLE || mode == SPACING_DOUBLE || mode == SPACING_PARAGRAPH) return mode;
  if (line_spacing_global == 1) return SPACING_DOUBLE;
  if (line_spacing_global == 2) return SPACING_PARAGRAPH;
  return SPACING_SINGLE;
}

int window_line_spacing_extra(const window_rec* rec) {
  int line_height = window_font_line_height(rec);
  switch (window_line_spacing(rec)) {
    case SPACING_DOUBLE: return line_height - 1;
    case SPACING_PARAGRAPH: return line_height / 3;
    default: return 0;
  }
}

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
  if (EqualRect(&paint, &text) && pending_find(rec->hwnd)) {
    pending_clear(rec->hwnd);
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

int window_paint_waiting(HWND window) { return pending_find(window) != nullptr; }

void window_paint_new_pieces(window_rec* rec, int count) {
  if (!rec || !rec->hwnd || count <= 0 || !rec->lines || rec->type == WINDOW_DCC) return;
  pending_entry* entry = pending_find(rec->hwnd);
  // While a paint waits and its 40 ms have not passed, a print changes nothing here: this is
  // known without asking the window system (two calls a printed line in a flood).
  if (entry && (window_paint_deferred || GetTickCount() - entry->since < PAINT_INTERVAL_MS)) return;
  if (!IsWindowVisible(rec->hwnd) || IsIconic(rec->hwnd)) return;
  if (!entry) {
    // The first print of a run: painted when the timer fires.
    entry = pending_add(rec->hwnd, 0);
    if (!entry || !SetTimer(rec->hwnd, PAINT_TIMER_ID, PAINT_INTERVAL_MS, paint_timer))
      window_text_repaint(rec);
    return;
  }
  paint_now(rec);
}

void window_text_repaint(window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  pending_entry* entry = pending_find(rec->hwnd);
  // A window waiting for WM_PAINT is invalid already.
  if (entry && entry->invalid) return;
  RECT text;
  if (!text_area(rec, &text)) return;
  InvalidateRect(rec->hwnd, &text, FALSE);
  if (entry) {
    KillTimer(rec->hwnd, PAINT_TIMER_ID);
    entry->invalid = 1;
  } else {
    pending_add(rec->hwnd, 1);
  }
}

void window_text_release() {
  for (font_entry& entry : font_cache)
    if (entry.used) entry_release(&entry);
  if (measure_dc) DeleteDC(measure_dc);
  measure_dc = nullptr;
  if (off_dc) {
    SelectObject(off_dc, off_old);
    DeleteObject(off_bitmap);
    DeleteDC(off_dc);
  }
  off_dc = nullptr;
  off_bitmap = nullptr;
  off_width = off_height = 0;
}
