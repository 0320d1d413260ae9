// The script editor: one modeless dialog that edits every loaded alias, popup and remote
// file, one file at a time, in five views chosen from a category list.
#pragma once
#include "core/app.h"
#include <windows.h>

struct script_file_rec;
struct line_list;

// The views, in the order of the category list.
enum {
  EDITOR_VIEW_ALIASES = 0,
  EDITOR_VIEW_POPUPS = 1,
  EDITOR_VIEW_REMOTE = 2,
  EDITOR_VIEW_USERS = 3,
  EDITOR_VIEW_VARIABLES = 4,
  EDITOR_VIEW_COUNT = 5,
};
// The edit control of the editor's text.
constexpr int EDITOR_TEXT_ID = 300;

// The editor dialog is editor_dialog (core/app.h), 0 when it is not open.
// Opens the editor on a view (EDITOR_VIEW_*), or activates the open editor on that view.
void editor_open(int view);
// Makes the open editor a desktop window of its own (no owner, a taskbar button) while
// "Editor dialog" of the Windows page is on, else a window owned by the frame, which stays
// above it and is minimised with it.
void editor_desktop_apply();
// Opens the editor on the view of a loaded file (alias, popup or remote) with that file
// shown; the remote view when the file is not loaded.
void editor_open_file(script_file_rec* file);
// 1 while the editor shows the variables view.
int editor_variables_page_open();

// The file a view shows, or NULL when the view has none.
script_file_rec* editor_view_file(int view);
// Puts the file's lines into the edit control joined with CR LF.
void editor_fill_text(script_file_rec* file);
// Reads the edit control back into the file (editor_store_text). 0 when the text changed.
int editor_read_text(script_file_rec* file);
// Keeps the first visible line and the selection of the edit control in the file.
void editor_save_position(script_file_rec* file);
// Scrolls until the line (0-based) is the first visible one and puts the caret at `column`.
void editor_set_position(int line, int column);
void editor_update_status();
// Places the child controls in the dialog's client area.
void editor_layout();
// Leaves the view shown for another: reads its text back and checks its braces. 0 when
// the braces of the view left do not balance (the editor then stays on it).
int editor_tab_switch(int view);

// The lines of a text, cut at CR LF (or a lone LF), each cut at the longest line text; NULL
// for an empty text. *failed (when given) becomes 1 when memory ran out (the result is then
// NULL).
line_list* editor_text_to_lines(const char* text, int* failed = nullptr);
// The lines joined with CR LF (malloc'd; "" for none); NULL when out of memory.
char* editor_lines_to_text(const line_list* lines);
// 1 when both lists hold the same texts in the same order.
int editor_lines_same(const line_list* a, const line_list* b);
// Stores an edited text into a file of a view: when it differs from the file's lines they
// are replaced, the unsaved and edited flags set and the file parsed again with the indexes
// of its kind rebuilt. 0 when the text changed, 1 when it was the same.
int editor_store_text(script_file_rec* file, int view, const char* text);
// 0 when "{" and "}" balance over the lines; else the 1-based line where the imbalance
// starts: the line of a "}" without its "{", or the line that opened the first block left
// open at the end.
int editor_brace_check(const line_list* lines);
// Writes every changed alias, popup and remote file. 1 when all were written.
int editor_save_changed();
// Re-reads from disk every alias, popup and remote file whose edited flag is set.
void editor_reload_edited();

// Find and replace in the files of the shown view. The texts (up to 100 characters each)
// and the two switches are kept between uses; the histories are kept in [findtext] ("n0" to
// "n9" find texts, "n10" to "n19" replace texts).
extern char editor_find_what[101];
extern char editor_replace_with[101];
extern int editor_find_ask;    // ask before each replacement
extern int editor_find_files;  // go on through the other files of the view
// Opens the Find dialog and runs the search or replacement it asks for.
void editor_find_open();
// Searches the shown text from the end of the selection for editor_find_what (case
// ignored), going on through the view's other files when editor_find_files is set; with
// replace 1 every match is replaced (asking first when editor_find_ask is set and `ask` is
// 1). An empty find text opens the Find dialog. The number of matches found.
int editor_find_run(int replace, int ask);
// Find Next: the search under way goes on (finding, or replacing as the Find dialog chose);
// after it came back to the file it began in, a new search begins in the shown file.
void editor_find_next();
// Writes the Find dialog's two histories to [findtext].
void editor_find_history_save(HWND dialog);
// The offset of the first case-insensitive match of `what` in `text` at or after `from`,
// or -1.
int editor_find_in(const char* text, int from, const char* what);

// The font of the editor's text, kept in the settings under [fonts] "fscripts" as
// "name,size,charset": a size above 100 carries the weight in its hundreds (412: weight 400
// at height 12); a size of 0 or less gives 412; a value without a comma gives
// "Courier New" at 412; the charset is 1 when absent.
struct editor_font_rec {
  char name[LF_FACESIZE];
  int height;
  int weight;
  int charset;
};
void editor_font_parse(const char* value, editor_font_rec* out);
// The settings value of a font ("%s,%d,%d": name, weight plus height, charset).
void editor_font_format(const editor_font_rec* font, char* out, size_t size);
