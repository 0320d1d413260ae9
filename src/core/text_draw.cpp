// Measuring and drawing of text in the window fonts: the kept metrics of the fonts, the walk
// over a piece's characters and codes that wrapping and painting share, the control-code
// renderer and the line spacing of a window.
#include <climits>
#include <cstring>

#include "core/palette.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"

int& line_spacing_global = option_values[OPT_LINE_SPACING / 100][OPT_LINE_SPACING % 100];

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

void draw_text_state_advance(draw_text_state* state, const char* text, int length) {
  for (int i = 0; i < length;) {
    int code = code_apply(text, i, state);
    i += code ? code : text_unit_length(text, i, length);
  }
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

void text_fonts_release() {
  for (font_entry& entry : font_cache)
    if (entry.used) entry_release(&entry);
  if (measure_dc) DeleteDC(measure_dc);
  measure_dc = nullptr;
}
