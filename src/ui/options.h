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
// Names the page the next opening shows by its row's name ("irc.catcher"); 0 when no row has
// that name.
int options_open_page(const char* name);

// The global display setting of a kind of channel event (the kinds of window_rec's
// event_display): 0 the channel window, 1 the Status window, other values hide.
int options_event_display(int kind);

// ---- the page table
// When a page's template is merged into the dialog.
enum {
  OPTIONS_MERGE_ALWAYS = 0,
  OPTIONS_MERGE_IF_PRESENT = 1,   // only when the program has the template
  OPTIONS_MERGE_WITH_AGENT = 2,   // only while options_agents_available answers 1
};
// One page of the dialog: a row of options_page_rows, in the order of the category list.
struct options_page_row {
  const char* name;          // the page's own name, "category" or "category.page"
  const char* parent;        // the category's name; NULL for a category row
  int label_id;              // string-table id of the label shown in the list
  int template_id;           // the dialog template merged for the page
  int first_id;              // the first id of the page's run of controls
  int help_key;              // the number given to help on this page
  int merge;                 // OPTIONS_MERGE_*
  const char* merge_before;  // merged ahead of the template of the row so named; NULL: in row order
};
extern const options_page_row options_page_rows[];
extern const int options_page_count;
// The row of a name, or -1.
int options_page_find(const char* name);
// The rows in the order their templates are merged (before the tests of merge); the number of
// rows. At most size are written.
int options_merge_order(int* out, int size);
// The category list's records, one for each row.
extern options_page_rec options_page_table[];
// The page shown last; kept while the program runs.
extern int options_current_page;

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
