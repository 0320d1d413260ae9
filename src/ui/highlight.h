// Highlight: a list of entries, each a set of words with a colour, a sound and a flash, kept in
// [highlight]. Lines printed with the highlight print option are matched against it.
#pragma once
#include <windows.h>
#include <cstddef>

#include "core/line_list.h"

// Word kinds (the tag of a word node).
enum { HIGHLIGHT_PLAIN = 0, HIGHLIGHT_WILDCARD = 1, HIGHLIGHT_EVALUATED = 2 };
// What an entry is matched on.
enum { HIGHLIGHT_MESSAGE = 0, HIGHLIGHT_NICK_AND_MESSAGE = 1, HIGHLIGHT_NICK = 2 };

constexpr int HIGHLIGHT_SOUND_SIZE = 260;
constexpr int HIGHLIGHT_MESSAGE_MAX = 90;
constexpr int HIGHLIGHT_TIMES_MAX = 30000;

// One highlight entry (the matcher's result).
struct highlight_entry {
  line_list* words;          // the match words; each node's tag is the word kind
  int colour;                // 0 none; k (1-16) the palette colour k-1
  int flash;                 // 1: start the message-waiting flash of the window
  int match_on;              // HIGHLIGHT_MESSAGE, _NICK_AND_MESSAGE or _NICK
  int sound_kind;            // 0 none, 1 beep, 2 sound file
  int flash_sound_times;     // how often the flash sounds; 0 none
  char sound[HIGHLIGHT_SOUND_SIZE];
  char flash_message[HIGHLIGHT_MESSAGE_MAX + 1];
  highlight_entry* next;
};

// The entries in list order.
extern highlight_entry* highlight_entries;
// "Enable highlighting" (the option, read by highlight_load).
extern int highlight_enabled;

// Appends an entry from its stored line ("colour,flash,match,times,sound,message,words..." or
// the older "colour,flash,match,sound,message,words..."). A line without words adds nothing.
void highlight_add(const char* line);
// Reads [highlight] at start-up, after moving the older single [text] "highlight" setting.
void highlight_load();
// Rewrites [highlight] from the list.
void highlight_save();
// The stored line of an entry.
void highlight_entry_text(const highlight_entry* entry, char* out, size_t size);
// Frees the highlight list.
void highlight_clear();

// The first entry that matches the line (whole: the whole line whatever the entry's match
// on), or NULL.
highlight_entry* highlight_match(HWND window, const char* text, int whole);
// Starts the message-waiting flash of a window for a matched entry, with the entry's flash
// message as the frame title and its flash sound given that many times.
void highlight_flash(HWND window, const highlight_entry* entry);

// The sender's nick of the message line being printed (set with line_from_message), or NULL.
extern const char* highlight_nick;

// The Add/Edit Highlight dialog (530). The item text is "" for Add, or for Edit the words, a
// tab and "colour,flash,match,times,sound,message"; on OK it holds the new item and 1 is
// returned.
int highlight_dialog_run(HWND owner, char* item, size_t size);
// What the dialog's controls hold, for the item text it gives back.
struct highlight_fields {
  const char* words;         // as typed, separated by commas
  int colour;                // selection of the colour list, 0-16
  int flash;                 // the "Flash message" check
  int match_on;              // selection of "Match on", 0-2
  const char* flash_times;   // the text of "Play flash sound" ("--" or a number)
  const char* sound_shown;   // the sound button's text: "No Sound", "Beep" or a file name
  const char* sound_folder;  // the folder of the file name
  const char* message;       // the flash message
};
// The item text of the dialog's fields: the words lower-cased, a tab, and
// "colour,flash,match,times,sound,message" (times 0-30000; the sound and the message cut at
// their first comma).
void highlight_item_build(const highlight_fields* fields, char* out, size_t size);
// The item text of an entry for the Options page and the dialog.
void highlight_item_text(const highlight_entry* entry, char* out, size_t size);
// The stored line of an item text ("words<tab>colour,flash,match,times,sound,message" becomes
// "colour,flash,match,times,sound,message,words"); "" for an item without a tab or words.
void highlight_line_from_item(const char* item, char* out, size_t size);
