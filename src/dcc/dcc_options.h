// DCC options pages and dialogs: the get and chat requests, the warnings, the chat nick,
// the DCC nick history and the Options pages Folders and Fserve.
#pragma once
#include <windows.h>
#include <cstddef>

#include "core/line_list.h"

struct dcc_get_rec;
struct dcc_chat_rec;

// ---- the DCC nick history ([dccnicks] "n0", "n1" ..., most recent first)
extern line_list* dcc_nick_history;
constexpr int DCC_NICK_HISTORY_MAX = 20;
// Reads the DCC nick history ([dccnicks]) at start-up.
void dcc_nicks_load();
void dcc_nicks_save();
// Puts a nick first (an equal one, case ignored, moves up); the history keeps at most
// DCC_NICK_HISTORY_MAX nicks. Empty nicks are not kept.
void dcc_nick_history_push(const char* nick);
// Removes a nick (case ignored); 1 when it was there.
int dcc_nick_history_remove(const char* nick);

// ---- the request dialogs
// Results of the get and chat request dialogs.
enum { DCC_ASK_CANCEL = 0, DCC_ASK_ACCEPT = 1, DCC_ASK_IGNORE = 2 };
// The DCC Get dialog for an offered file. On Accept the path chosen under "Save As:" is
// stored into the get (dcc_get_set_filename). The one-second tick cancels it after the
// DCC dialog time-out. 0 at once when the get is gone.
int dcc_get_ask(dcc_get_rec* rec);
// The DCC Chat request dialog for an offered chat (same results and time-out).
int dcc_chat_ask(dcc_chat_rec* rec);
// Closes the DCC Chat request dialog when it is open about rec, as Cancel does.
void dcc_chat_ask_withdraw(const dcc_chat_rec* rec);
INT_PTR CALLBACK dcc_get_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The DCC Get dialog once more for a get whose name was given up: the Save As field holds
// only the folder, for another name. The results of dcc_get_ask.
int dcc_get_ask_name(dcc_get_rec* rec);
// The file-exists question for a get whose file is there already, `existing` bytes long:
// "Resume" (shown only when `resumable`), "Overwrite" or "Rename", the default; closing the
// dialog counts as Rename.
enum { DCC_EXISTS_RESUME = 1, DCC_EXISTS_OVERWRITE = 2, DCC_EXISTS_RENAME = 3 };
int dcc_get_exists_ask(dcc_get_rec* rec, unsigned long long existing, int resumable);
INT_PTR CALLBACK dcc_exists_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The chat nick dialog: 1 with the chosen nick in out (also first in the history).
int dcc_chat_nick_dialog(HWND owner, char* out, size_t size);
// "Varn File Warning": 1 to go on. Shown only while [warn] dcc is on (else 1 at once);
// clearing its box writes "off".
int dcc_warn_dialog(HWND owner);
// "Varn FileServer Warning" naming the nick and the folder a session will expose.
int fserve_warn_dialog(HWND owner, const char* nick, const char* folder);
INT_PTR CALLBACK dcc_warn_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK fserve_warn_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// "Varn Auto-Get Warning", asked when the send request policy is switched to auto-get:
// 1 for Yes; with No the caller keeps the previous policy.
int dcc_autoget_warning(HWND owner);
// The full target path of the Save As field: folder and file.
void dcc_get_target_path(const char* folder, const char* file, char* out, size_t size);

// ---- the folder rules dialog ("Varn DCC Get Folder")
struct dcc_folder_rule_fields {
  char masks[LINE_TEXT_MAX + 1];
  char folder[MAX_PATH];
  char application[MAX_PATH];
  char command[LINE_TEXT_MAX + 1];
  int by_nick;   // EXTOPT:1
};
// The rule text of the fields: the masks, then "EXTDIR:", "EXTAPP:", "EXTCOM:" and
// "EXTOPT:1" for the parts that are not empty.
void dcc_folder_rule_build(const dcc_folder_rule_fields* fields, char* out, size_t size);
// The fields of a rule text.
void dcc_folder_rule_split(const char* rule, dcc_folder_rule_fields* out);
// The list line of a rule: its masks, a tab, its folder.
void dcc_folder_rule_display(const char* rule, char* out, size_t size);

// The Options dialog's DCC pages: Folders with the DCC file-type ignore (template 470, controls
// from 589) and the file-server page (template 490, controls from 544). Each puts its settings into the
// page's controls, handles a command of one of its controls (1 when handled) and reads them
// back on OK.
enum {
  DCC_FOLDERS_PAGE_TEMPLATE = 470,
  DCC_FOLDERS_LIST = 589,
  DCC_FOLDERS_ADD = 590,
  DCC_FOLDERS_EDIT = 591,
  DCC_FOLDERS_DELETE = 592,
  DCC_IGNORE_PAGE_TEMPLATE = 490,
  DCC_IGNORE_MODE = 595,
  DCC_IGNORE_MASKS = 596,
  DCC_IGNORE_MASK_TEXT = 597,
  DCC_IGNORE_ADD = 598,
  DCC_IGNORE_DELETE = 599,
  DCC_IGNORE_BACK = 600,           // "Turn ignore back on in"
  DCC_IGNORE_BACK_MINUTES = 601,   // ... this many minutes
  DCC_FSERVE_MAX = 546,
  DCC_FSERVE_MAX_GETS = 548,
  DCC_FSERVE_TOTAL_CPS = 550,
  DCC_FSERVE_ROOT = 552,
  DCC_FSERVE_ROOT_BROWSE = 553,
  DCC_FSERVE_WELCOME = 555,
  DCC_FSERVE_WELCOME_BROWSE = 556,
  DCC_FSERVE_WARNING = 557,
};
void dcc_folders_page_load(HWND dialog);
int dcc_folders_page_command(HWND dialog, int id, int notify);
void dcc_folders_page_save(HWND dialog);
void dcc_ignore_page_load(HWND dialog);
int dcc_ignore_page_command(HWND dialog, int id, int notify);
void dcc_ignore_page_save(HWND dialog);

// "Turn ignore back on in N mins": fields of the options line n2, the switch and the minutes.
constexpr int OPT_DCC_IGNORE_BACK = 2 * 100 + 5;
constexpr int OPT_DCC_IGNORE_BACK_MINUTES = 2 * 100 + 6;
// The minutes offered, and taken when none is set.
constexpr int DCC_IGNORE_BACK_DEFAULT = 5;
// A step of the one-second tick: while the switch is on, a DCC file-type ignore that was
// turned off (on the page, by /dcc ignore off or the menu) is turned back on once it has been
// off for the minutes set.
void dcc_ignore_back_tick();

// The Options dialog's pages DCC > Options (template 260: completion beeps and windows, the
// time-outs, the port range, the most remotely requested sends, the file warning) and
// DCC > Server (template 750: the DCC Server switch, port, kinds and host lookup), and the
// auto-get choice of the DCC page (240), which asks first. Each works on the pages that the
// dialog holds; the command returns 1 when it handled the control.
void dcc_options_pages_load(HWND dialog);
int dcc_options_pages_command(HWND dialog, int id, int notify);
void dcc_options_pages_save(HWND dialog);
