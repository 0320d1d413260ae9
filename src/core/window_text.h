// The text buffer of a window: printing, wrapping, trimming and painting of text lines.
// Four objects, each calling only those before it: text_draw.cpp measures and draws text in
// the window fonts, window_repaint.cpp gathers the repaints that printing asks for,
// window_text.cpp keeps the buffer, and window_paint.cpp paints it.
//
// A window's buffer is its record's `lines`: one text_line node (a line_list node) per
// wrapped piece, oldest first, counted in `line_count`. Node words:
//   text  the piece with its control codes (at most 949 characters)
//   w2    line id shared by the pieces of one printed line (1 to 9000, then 1 again)
//   w3    line attribute (next_line_flag of the print, never negative)
//   w4    indent: blanks that begin each continuation piece (0 to 25)
//   w5    wrap edge: the text area's right edge when the piece was wrapped (0: plain line,
//         never re-wrapped)
//   w6    average character width of the font when the piece was wrapped
//   tag   colour index of the line
//   w8    kind: LINE_KIND_PLAIN, LINE_KIND_TIMESTAMP (first piece that begins with a
//         timestamp), LINE_KIND_MARKER (the line marker)
//   w9    on a LINE_KIND_TIMESTAMP piece: the length of its timestamp and blank, kept so
//         that re-wrapping never breaks inside it
//
// Scrolling: the text area is filled from the bottom. `scroll_pos` is the index (from the
// top of the buffer, 0-based) of the piece drawn on the bottom line of the text area; the
// pieces before it are drawn above it. `scroll_range` is line_count - 1 (0 when empty); the
// window shows the end of its buffer while scroll_pos == scroll_range. A scroll command
// changes scroll_pos within 0..scroll_range and repaints (window_text_scroll_to).
#pragma once
#include <windows.h>

#include "core/line_list.h"

struct window_rec;

// Number of colours of the palette that colour numbers are taken modulo.
constexpr int COLOUR_PALETTE_SIZE = 16;
// Colour number that stands for the default colour.
constexpr int COLOUR_DEFAULT = 99;

constexpr int LINE_ID_MAX = 9000;         // line ids run 1..9000 and start again at 1
constexpr int BUFFER_SIZE_MIN = 200;      // the buffer size option is never used below this
constexpr int PRINT_INDENT_MAX = 25;      // print_indent is capped at 25 blanks
constexpr int WRAP_PIECE_MIN = 10;        // a wrapped piece holds at least 10 characters
constexpr int TAB_STOP_CHARS = 8;         // tab stops in custom windows: every 8 average widths

enum { LINE_KIND_PLAIN = 0, LINE_KIND_TIMESTAMP = 1, LINE_KIND_MARKER = 2 };
// Switchbar activity levels of a window (the record's `activity`). In rank: a highlight
// outranks a message, a message outranks an event, and a level never drops by printing.
enum { ACTIVITY_NONE = 0, ACTIVITY_MESSAGE = 1, ACTIVITY_HIGHLIGHT = 2, ACTIVITY_EVENT = 3 };
// Line spacing modes (the record's `layout_mode`).
enum { SPACING_SINGLE = 0, SPACING_DOUBLE = 1, SPACING_DEFAULT = 2, SPACING_PARAGRAPH = 3 };

// ---- print attributes: a caller sets them just before one print; every print made with
// window_add_text clears them afterwards (print_activity back to 1).
extern int next_line_flag;     // copied into w3; negative: every piece gets its own line id;
                               // positive: the average character width is not re-measured
extern int print_indent;       // indent of continuation pieces (capped at 25)
extern int print_beep;         // 1 beep when the window is not the active one; 2 only while it
                               // is minimised and beep_when_minimised is on
extern int print_highlight;    // the line may be matched against the highlight list
extern int print_timestamp;    // the line may get a timestamp
extern int print_flash;        // start the message-waiting flash of the window
extern int print_activity;     // update the window's switchbar activity (default 1)
extern int line_from_message;  // the line is a private message or notice being printed

// ---- shared values
extern int line_id_counter;      // 1..9000, advanced once per print (and per piece with a
                                 // negative next_line_flag)
extern int timestamp_global;     // [timestamp] "timestamp": windows with the default switch
                                 // get timestamps when this is on
// The Options line spacing (its option field): 1 double, 2 paragraph, else single.
extern int& line_spacing_global;
extern int beep_when_inactive;   // option: beep for print_beep 1 when the window is not active
extern int beep_when_minimised;  // option: beep for print_beep 2 while the window is minimised
extern int window_paint_deferred;  // while set, new pieces are not painted at once

// ---- observers of printing
// Printing tells the modules that follow printed lines (URL catching, highlight, the line
// marker, logging, the switchbar, sounds, the read loop's count) at fixed stages of each
// print, through observers that those modules register. At each stage the observers run in
// the order they were added.
enum print_stage {
  PRINT_STAGE_BEGIN = 0,    // a line is about to be printed (text: a copy of the line); an
                            // observer may change *colour and set highlighted
  PRINT_STAGE_PIECES = 1,   // its pieces are about to be added to the buffer
  PRINT_STAGE_LOG = 2,      // its first piece was added (text: the line as printed, without
                            // a timestamp); also the separator line of the Status window
  PRINT_STAGE_ADDED = 3,    // the whole line is in the buffer (once per printed line)
  PRINT_STAGE_SHOWN = 4,    // the line was painted; the print attributes are still set
  PRINT_STAGE_CLEARED = 5,  // window_clear reset the window's activity
};
struct print_event {
  int stage;          // print_stage
  HWND window;        // the window printed into
  window_rec* rec;    // its record
  const char* text;
  int* colour;        // the colour of the line (PRINT_STAGE_BEGIN may change it)
  int highlighted;    // set at PRINT_STAGE_BEGIN when the line matched the highlight list
};
typedef void (*print_observer)(print_event* event);
// Adds an observer after the others; an observer that is already there is not added again.
void print_observer_add(print_observer observer);
// Removes an observer (tests).
void print_observer_remove(print_observer observer);

// The window whose text is being marked, or 0: its buffer is not trimmed meanwhile.
extern HWND text_mark_window;

// ---- paint layers
// What is painted with a window's text belongs to the modules above, which are given their
// layer at start-up: a picture window that its owner paints whole, the background picture
// under the text, the line marker in the place of a marker line, and the marked text over
// the rest. A layer left NULL is not painted; without a background picture the background
// colour fills the text area.
struct window_paint_layers_rec {
  void (*whole)(window_rec* rec, HDC dc, const RECT* area);           // picture windows
  int (*background)(window_rec* rec, HDC dc, int width, int height);  // 1 when it painted
  void (*marker)(HWND window, HDC dc, const RECT* line);
  void (*marked_text)(HWND window, HDC dc, const RECT* area);  // the text_mark_window's
};
extern window_paint_layers_rec window_paint_layers;

// ---- printing
// Prints one line into a window; the Status window's output is framed by separator lines.
void window_print(HWND window, const char* text, int colour);
// The worker of window_print: wraps, adds, trims, logs, paints, marks activity, beeps and
// flashes, then clears the print attributes.
void window_add_text(HWND window, const char* text, int colour);
// Adds the line separator to a window unless there is none or its last line is one.
void window_pending_line_flush(HWND window, int colour);
// Appends one piece (cut to 949 characters) with the current print's line id, attribute,
// indent and character width, and trims the buffer when the window shows its end and is
// not being marked. 1, or 0 when memory ran out (nothing added).
int window_line_add(window_rec* rec, const char* piece, int wrap_edge, int colour, int kind);
// Inserts an unwrapped line: appended, or with sorted set in order of the first character
// (folded to lower case) and then of the whole text (case-insensitive, equal texts after).
// plain 0: attribute 999 with the current wrap edge and character width; plain 1: all 0.
// Each inserted line gets a line id of its own. Returns the new head of `lines` (the old
// head when memory ran out).
line_list* window_line_insert(window_rec* rec, const char* text, int sorted, int colour, int plain,
                              int indent);
// Trims the buffer to the buffer-size option (at least 200 lines) while the window shows its
// end and is not being marked (window_line_insert leaves that to its caller).
void window_buffer_trim(window_rec* rec);
// 1 when the node is a continuation piece of the printed line before it (same line id, no
// marker line between).
bool window_line_continues(const line_list* node);
// Copies the printed line that begins at `first`: its first piece and the continuation
// pieces after it, their indents skipped, cut to size - 1 characters. Returns the first node
// of the next printed line (NULL at the end).
line_list* window_logical_line(line_list* first, char* out, size_t size);
// From `first` on, the first node whose logical line (its piece and the following pieces of
// the same id, their indents skipped, at most 949 characters) equals `text`
// case-insensitively; `buffer` (TEXT_MAX bytes) receives the rebuilt lines. NULL when none.
line_list* window_line_find(line_list* first, const char* text, char* buffer);
// Wraps every logical line again for the current text area and font.
void window_rewrap(window_rec* rec);

// ---- painting
// Paints the text area (area: the part to refresh in client coordinates, NULL for the whole
// text area) through an off-screen bitmap. Called by the child window's WM_PAINT with a
// window DC.
void window_paint_text(window_rec* rec, HDC dc, const RECT* area);
// The effective line spacing of a window: SPACING_SINGLE, SPACING_DOUBLE or
// SPACING_PARAGRAPH (a default window follows line_spacing_global).
int window_line_spacing(const window_rec* rec);
// Extra pixels of a scrolled line in a spacing mode: double line height - 1, paragraph a
// third of the line height, single 0.
int window_line_spacing_extra(const window_rec* rec);
// Sets scroll_pos (clamped to 0..scroll_range), updates the scroll bar and repaints.
void window_text_scroll_to(window_rec* rec, int position);
// scroll_range from line_count; with at_end the window keeps showing its end; the scroll
// bar follows.
void window_text_scroll_sync(window_rec* rec, int at_end);
// 1 when the window shows the end of its buffer.
int window_text_at_end(const window_rec* rec);
// The next switchbar activity level of a window at `current` after a print that was
// highlighted or a message (or neither: an event).
int window_activity_next(int current, int highlighted, int message);

// ---- clearing
// Clears a window: activity reset; a custom window's list box with all 0 (the /clear -l
// form); a picture window is repainted; otherwise the buffer is freed and, with repaint,
// the text area repainted.
void window_clear(HWND window, int all, int repaint);

// ---- measuring
// Measures the colour code at `code` (which points at the colour character 3): up to two
// digits of foreground, then, when a comma and a digit follow, up to two digits of
// background. 99 gives the default colour, any other number is taken modulo the palette
// size. With no digit both colours become the defaults; without a background part the
// background is left as it is. Either out pointer may be NULL.
// Returns the number of characters of the code after the colour character (0 to 5).
int text_measure_codes(const char* code, int* foreground, int* background,
                       int default_foreground, int default_background);
// Measuring in a window's font exactly as painting places the characters: codes take no
// width, bold text is measured in the bold font, a tab in a custom window goes to the next
// tab stop, a double-byte character (multi-byte text on) is measured whole.
struct text_measure {
  void* font;       // the kept metrics of the window's font
  int tab_width;    // custom windows: pixels between tab stops; 0 elsewhere
  int bold;         // the text begins in bold (a continuation of a bold run); 0 by default
};
// char_width: the average character width the tab stops follow (0: the font's own).
void text_measure_begin(const window_rec* rec, int char_width, text_measure* measure);
// The index of the first character of text[0..length) whose right edge reaches `limit`
// from x = 0; length when every character stays left of it.
int text_measure_fit(const text_measure* measure, const char* text, int length, int limit);
// The width in pixels of text[0..length) drawn from x = 0.
int text_measure_width(const text_measure* measure, const char* text, int length);
// The same for any font: the kept metrics of `font`, tabs every tab_width pixels (0: a tab
// is a character).
void text_measure_begin_font(HFONT font, int tab_width, text_measure* measure);
// The line height of a font (its cell height), from the kept metrics.
int text_font_line_height(HFONT font);

// ---- the control-code renderer
// One renderer draws the text windows' pieces and the text of picture windows: it walks the
// text once and draws each run of characters with equal attributes with ExtTextOut, the
// codes bold (2), colour (3), plain (15), reverse (22) and underline (31) changing the state
// of the characters after them. Widths come from the kept font metrics, so a text drawn is
// exactly as wide as text_measure_width says.
//
// The state of the characters: colours are palette indexes, -1 the style's default.
struct draw_text_state {
  int bold, underline, reverse;
  int foreground;
  int background;
};
// Starts a state plain, in the default colours.
void draw_text_state_reset(draw_text_state* state);
// Applies the codes of text[0..length) to the state, as drawing it would leave it.
void draw_text_state_advance(draw_text_state* state, const char* text, int length);
// How a line is drawn.
struct draw_text_style {
  COLORREF foreground;  // the default text colour
  COLORREF background;  // the default background: painted when `opaque`; always the text
                        // colour of a reversed run that has no background of its own
  int opaque;           // 0: runs without a background of their own leave the area as it is
  int tab_width;        // pixels between tab stops; 0: a tab is drawn as a character
  int line_height;      // the height of a painted background cell
  const RECT* clip;     // NULL, or the rectangle the drawing is clipped to
};
// What is selected into the device context, so that unchanged settings are not set again.
// Begin with {dc, the font selected, CLR_INVALID, CLR_INVALID}; the context must have
// SetBkMode TRANSPARENT and text alignment TA_LEFT | TA_TOP.
struct draw_text_context {
  HDC dc;
  HFONT font;
  COLORREF text_colour;
  COLORREF back_colour;
};
// Draws text[0..length) from x (left) and y (top) in `font` (bold and underline variants are
// made from it and kept); the state is used and left as the text ends. Returns the x after
// the text. The caller selects its own font back when done.
int draw_control_code_line(draw_text_context* context, HFONT font, int x, int y, const char* text,
                           int length, const draw_text_style* style, draw_text_state* state);

// The number of bytes of the unit that starts at text[i]: a colour code with its digits, a
// double-byte character, or one byte.
int text_unit_length(const char* text, int i, int length);
// Width in pixels of `length` characters of a piece of the window drawn from x = 0.
int window_text_width(const window_rec* rec, const char* text, int length);
// The average character width and the line height of the window's font.
int window_font_average_width(const window_rec* rec);
int window_font_line_height(const window_rec* rec);
// Shows the `count` newest pieces: the text area is invalidated and painted whole by the next
// WM_PAINT, or at once when it has waited for that longer than a frame's time while lines
// keep coming (window_paint_deferred only invalidates).
void window_paint_new_pieces(window_rec* rec, int count);
// Nonzero while the window's text area waits to be painted whole.
int window_paint_waiting(HWND window);
// The whole text area was painted: the window no longer waits.
void window_paint_done(HWND window);
// Invalidates the whole text area for the next WM_PAINT; new pieces are not painted into
// it meanwhile.
void window_text_repaint(window_rec* rec);
// Frees the fonts and the off-screen bitmap kept for measuring and painting.
void window_text_release();
// Frees the kept fonts and their metrics (window_text_release does this too).
void text_fonts_release();
