// The lists of user masks with optional channels that auto-op, auto-voice and protect are
// built on. An entry text is the address mask, then optionally a comma and a comma-separated
// list of channels, all in lower case ("nick!*@*.net,#a,#b"); an entry without channels
// applies to every channel. Each list has an on/off switch (an options field) and is kept
// in its section of the configuration file as "n0", "n1", ...
#pragma once
#include <windows.h>

#include <cstddef>

#include "core/line_list.h"
#include "script/identifier.h"

struct mask_list_kind {
  line_list** list;          // the list head
  int option;                // the options field of its on/off switch
  const char* section;       // its section of the configuration file
  int text_updated_channels; // string ids of its messages (0: the list has none)
  int text_updated;
  int text_added;
  int text_removed;
  int text_missing;
  int plain_nicks;           // a mask without "!" and "@" is compared with the nick
};

// Modes of mask_list_command.
enum { MASK_LIST_TOGGLE = 0, MASK_LIST_ADD = 1, MASK_LIST_REMOVE = 2 };

// Writes the list to its section.
void mask_list_save(const mask_list_kind& kind);
// The first entry whose mask matches the address ("nick!user@host", or a bare nick), or
// NULL. An empty address gives NULL.
line_list* mask_list_find(const mask_list_kind& kind, const char* address);
// The entry found for the address when it has no channels, when no channel is given, or
// when one of its channels is the channel (any case); NULL otherwise.
line_list* mask_list_match(const mask_list_kind& kind, const char* address, const char* channel);
// The new text of an entry (out, TEXT_MAX bytes) from the existing entry (or NULL), the mask
// and the channels given ("#a,#b"; NULL, "" or "#" for none): add 1 merges the channels,
// add 0 takes them out. Lower case; channels beyond the buffer are left out.
const char* mask_list_entry_update(const line_list* entry, const char* mask,
                                   const char* channels, int add, char* out);
// The command's back end: adds, removes or toggles the entry of an address (a nick becomes
// "nick!*@*") for the channels; the entry changed is the first whose mask matches the
// address's mask (mask_list_find), and its new text carries the address's mask; prints the outcome into the window when show is set. Adding
// switches the list on. Every nick list is recoloured afterwards.
void mask_list_command(const mask_list_kind& kind, HWND window, int mode, const char* address,
                       const char* channels, int show);
// 1 when the list is switched on.
int mask_list_enabled(const mask_list_kind& kind);
// Switches the list on or off.
void mask_list_enable(const mask_list_kind& kind, int on);

// $aop(N|address[,#channel]) and its kin: a number gives the N-th entry's mask (0 their
// number), an address the mask of the entry that matches it (for the channel when given);
// .type gives the entry's channels.
int mask_list_identifier(const mask_list_kind& kind, ID_HANDLER_ARGS);

// Prints a report of the user lists into the window of the command (the Status window when
// that window takes no printed lines or is gone), in "Info text".
void user_lists_print(HWND window, const char* text);

// Replaces the text of a node in place (the new node takes the old one's place in the
// list). The new head; the old head unchanged when memory ran out.
line_list* line_text_replace(line_list* head, line_list* node, const char* text);
