// The Options dialog.
#pragma once
#include <windows.h>

#include <cstddef>

#include "ui/paged_dialog.h"

// Set before frame command 103: the dialog opens on its connect page.
extern int options_connect_page;
// Opens the dialog; placement is the dialog placement mode.
void options_dialog_open(int placement);
// 1 while the dialog is open.
int options_dialog_is_open();
// Names the page the next opening shows (the label of its row, "Catcher"); 0 when no page
// has that label.
int options_open_page(const char* label);

// The global display setting of a kind of channel event (the kinds of window_rec's
// event_display): 0 the channel window, 1 the Status window, other values hide.
int options_event_display(int kind);

// ---- the page table
constexpr int OPTIONS_PAGE_COUNT = 30;
extern options_page_rec options_page_table[OPTIONS_PAGE_COUNT];
// The page shown last; kept while the program runs.
extern int options_current_page;

// The templates merged into the dialog, in order, with the table row of each.
struct options_template_rec {
  int template_id;
  int row;
};
extern const options_template_rec options_templates[];
extern const int options_template_count;

// Mode 1 fills the table and the list at opening; mode 2 flips the category row `row`.
void options_tree_build(HWND dialog, int mode, int row = -1);
// Every setting into its control, and back.
void options_pages_load(HWND dialog);
void options_pages_save(HWND dialog);

// Pages whose settings live above the window system (the server list, ident, the proxy,
// Perform, DCC, the browser) are served by hooks that their owners add at start-up.
struct options_page_hooks {
  void (*load)(HWND dialog);
  // 1 when the command was the hook's.
  int (*command)(HWND dialog, int id, int notify);
  // Called on OK before anything is saved; 0 keeps the dialog open.
  int (*check)(HWND dialog);
  void (*save)(HWND dialog);
};
void options_hooks_add(const options_page_hooks* hooks);
void options_hooks_clear();
// Whether the Agents page is merged into the dialog: set at start-up by the agent's side to
// answer whether the agent server is available; while unset the page is left out.
extern int (*options_agents_available)();

// The ident user ID made from the identity when the user left it empty: the first word of
// the e-mail address before "@", else of the nickname, else of the full name; at most 10
// characters, then only letters, digits, ".", "_" and "-" kept.
void options_ident_userid(const char* email, const char* nick, const char* full_name,
                          char* out, size_t size);
