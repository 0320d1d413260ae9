// Nick colours: an ordered list of rules, each a colour and the conditions a user must meet
// (a nick or address mask, channel modes, user levels, other user lists). The first rule a
// user meets decides the colour of the nick in message lines and in channel nick lists.
#pragma once
#include <windows.h>
#include <cstddef>

constexpr int CNICK_TEXT_MAX = 90;    // mask, modes and levels
constexpr int CNICK_NO_COLOUR = 99;

// Where a colour applies (the rule's method); the places asked for.
enum { CNICK_METHOD_BOTH = 0, CNICK_METHOD_MESSAGES = 1, CNICK_METHOD_LIST = 2 };
enum { CNICK_PLACE_MESSAGE = 1, CNICK_PLACE_LIST = 2 };
// List bits.
enum { CNICK_IGNORE = 1, CNICK_OP = 2, CNICK_VOICE = 4, CNICK_PROTECT = 8, CNICK_NOTIFY = 16 };

struct cnick_rec {
  char mask[100];        // "" any nick
  char first;            // the mask's first character in lower case
  char modes[100];       // the mode prefix characters the user must hold
  char levels[100];      // user levels, separated by blanks
  int colour;            // 0-15, or 99 for none
  int method;            // CNICK_METHOD_*
  int any_mode;
  int no_mode;
  int lists;             // CNICK_* bits
  cnick_rec* next;
};

// The rules in order.
extern cnick_rec* cnick_list;

// The lists a rule may ask about, answered by their owners (set at start-up in app/hooks.cpp);
// a list whose answer is unset holds nobody. address is "nick!user@host"; channel is the
// channel's name, NULL outside a channel.
struct nick_sources_rec {
  int (*address_of)(const char* nick, char* out, size_t size);  // 1 when known
  int (*ignored)(const char* address, const char* channel);
  int (*auto_op)(const char* address, const char* channel);
  int (*auto_voice)(const char* address, const char* channel);
  int (*protected_user)(const char* address, const char* channel);
  int (*notify_listed)(const char* nick);
  const char* (*notify_online)(const char* nick);  // the listed nick when on IRC, else NULL
};
extern nick_sources_rec nick_sources;

// Reads [cnicks] at start-up.
void cnick_load();
// Rewrites [cnicks] from the list.
void cnick_save();
void cnick_free_all();
// Unlinks and frees one rule.
void cnick_remove(cnick_rec* rule);
// Fills a rule from its stored text ("mask,colour,modes,levels,anymode,nomode,lists,method");
// 1 when the rule is valid.
int cnick_parse_entry(const char* text, cnick_rec* rule);
// The stored text of a rule.
void cnick_entry_text(const cnick_rec* rule, char* out, size_t size);
// 1 when the rule names at least one condition.
int cnick_valid(const cnick_rec* rule);
// The one-line description of a rule for list boxes.
void cnick_describe(const cnick_rec* rule, char* out, size_t size);

// The colour of the first rule that the user meets in a channel window (NULL or another
// window: no channel conditions) and that applies to the place (CNICK_PLACE_*), or -1.
int cnick_colour_for(HWND window, const char* nick, int place);
// The position (from 1) of the first rule the user meets, whatever its place; 0 for none.
int cnick_position_for(HWND window, const char* nick);
// The colour a channel's nick list row is drawn in, or -1 for the list's own colour.
int cnick_listbox_colour(HWND window, int row);
// The colour index a channel's nick list shows a nick in: its rule's, else "Listbox text".
int cnick_nicklist_colour(HWND window, const char* nick);

// Gives every nick of every channel's nick list the colour its rules now give.
void cnick_recolour_all();
// Re-colours one nick in every channel nick list where it appears.
void cnick_match(const char* nick);
// Re-colours one user in every channel nick list where it appears: a "nick!user@host" text
// (or a bare nick) is cut at "!".
void cnick_match_for_user(const char* address);

// The Add Nick dialog (656) with a rule text (empty for a new rule): on OK the text holds the
// new rule and 1 is returned.
int cnick_dialog_run(HWND owner, char* text, size_t size);

// The rule at a position (from 1), or NULL.
cnick_rec* cnick_at(long position);
// The rule whose mask is the text (case aside), or NULL.
cnick_rec* cnick_by_mask(const char* mask);
// Adds a rule at the end of the list.
void cnick_append(cnick_rec* rule);
// Copies at most CNICK_TEXT_MAX characters of a field (length of them at most), cut at its
// first blank when asked. A mask or a modes text (cut_at_blank) also ends at its first comma:
// the stored form separates the fields with commas, so the rule kept is the rule read back.
void cnick_field_copy(char* out, const char* text, size_t length, bool cut_at_blank);
// Sets the rule's first character from its mask.
void cnick_first_set(cnick_rec* rule);

// The text a message line shows for a nick in a window (a buffer the next call overwrites).
const char* nick_coloured_text(HWND window, const char* nick);
