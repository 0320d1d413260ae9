// The Options dialog's Agents page and its speech, events and lexicon dialogs.
#pragma once
#include <windows.h>

#include <cstddef>

#include "core/line_list.h"

// What the page works on while the dialog is open: copies of the speech, event and lexicon
// settings, made when the page is loaded and copied back only by the page's save (OK).
struct agent_page_copy_rec {
  int speech[13];
  int channel[9];
  int priv[4];
  int other[7];
  line_list* lexicon;   // "word,replacement"
};
extern agent_page_copy_rec agent_page_copy;

// Adds the page's hooks to the Options dialog and lets the dialog merge the page while the
// agent server is available (start-up).
void agent_options_register();

// The page's hooks; each does nothing when the page is not in the dialog.
void agent_page_load(HWND dialog);
int agent_page_command(HWND dialog, int id, int notify);
void agent_page_save(HWND dialog);

// The dialogs the page's buttons open; OK puts what they show into the page's copies.
INT_PTR CALLBACK agent_speech_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK agent_events_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK agent_lexicon_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The lexicon dialog's entry of the two box texts, "word<tab>replacement": each text cut at
// its first comma, blanks trimmed. 0 (out empty) when no word is left.
int agent_lexicon_entry(const char* word, const char* with, char* out, size_t size);
