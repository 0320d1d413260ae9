// Hotlinks and activity marking.
//
// Hotlinks: the word under the pointer in a text window is a link when a script's HOTLINK
// event says so, or when it is a channel name, a web or mail address, or the nick of someone
// the user deals with. Over a link the pointer is a hand; a double-click opens it (joins the
// channel, opens the address, runs the nick's double-click command) and a right-click shows
// its menu. Activity marking sets a window's switchbar activity level and frames a
// minimised window whose contents changed.
#pragma once
#include <windows.h>

#include <cstddef>

struct window_rec;
struct line_list;

// Sets or restores the pointer shape; with reset, forgets the hotlink. 1 when it changed.
int hotlink_set_cursor(int reset);

// The window whose text shows a hotlink under the pointer, or 0.
extern HWND hotlink_window;
// Links found by the last test; above 0 while the pointer is over a link.
extern int hotlink_hits;
// While HOTLINK is raised: the whole line of text under the pointer ($hotline); "" else.
extern const char* hotlink_event_line;
// Cuts the HOTLINK event's line into its message words (the server parser's tokenizer, set at
// start-up); unset, no HOTLINK event is raised.
struct irc_message;
extern int (*hotlink_tokenize)(irc_message* message, const char* line);
// The option "hotlinks without Shift" (the inverse of "Hotlinks only when shift key is
// pressed"), a field of the [options] store.
extern int& hotlinks_always;

// Actions of hotlink_mouse.
enum { HOTLINK_MOVE = 0, HOTLINK_DOUBLE_CLICK = 1, HOTLINK_RIGHT_CLICK = 2, HOTLINK_SELECT = 3 };
// The word under the pointer (client position: x low, y high word): action 0 a move, 1 a
// double-click, 2 a right-click, 3 a nick-selecting click. 1 when it was a link (and the
// action was carried out).
int hotlink_mouse(HWND window, LPARAM position, int action);
// The index of the character of a piece under x (client coordinates) when the piece is drawn
// from `left`, measured as the painter draws it; -1 past its end.
int hotlink_char_at(const window_rec* rec, const line_list* piece, int left, int x);
// Fills the nick forms from the word under the pointer.
void hotlink_nick_forms();

// Frames a minimised window in the colour of its activity level (dc NULL: its own DC).
void window_frame_highlight(window_rec* rec, HDC dc);
// Repeats the activity frame of every minimised window that has a level.
void window_frame_draw();
// Marks a window's activity: level 1 when it had none and is not the active window; a
// minimised window gets its frame and the switchbar button is drawn again.
void switchbar_mark_activity(HWND window);

// The commands of the channel and address menus of a link; 1 when the id was theirs.
int hotlink_menu_command(HWND window, int kind, int id);

// ---- pieces, exposed for their tests
// The word around text[index] (bounded by blanks and tabs) without its control codes, into
// out; 0 when the character is a blank or the word is empty.
int hotlink_word_in(const char* text, int index, char* out, size_t size);
// The channel a word names (member prefixes skipped, cut at ",", one closing bracket or
// punctuation mark dropped) into out; 0 when it names none or names `own_name`.
int hotlink_channel_of(const char* word, const char* own_name, char* out, size_t size);
// Address kinds of a word.
enum { HOTLINK_NO_ADDRESS = 0, HOTLINK_WEB = 1, HOTLINK_MAIL = 2 };
// The address a word holds (one enclosing bracket or quote trimmed) into out: a web address,
// or a mail address when shift is set. HOTLINK_NO_ADDRESS when it is none.
int hotlink_address_of(const char* word, int shift, char* out, size_t size);
// The nick forms of a word: four lower-cased texts of up to 99 characters, "" for a form
// that is not made or equals the one before it.
void hotlink_nick_forms_of(const char* word, char forms[4][100]);
// The text colour index of an activity level's frame, -1 for none.
int activity_frame_colour(int level);
