/*
 * Keeps the password lock: lock_hash holds a 32-bit text_hash of the password (0 for none),
 * lock_flags holds feature bits, and lock_channels lists the allowed channels. These are read from
 * and written to two registry values. One dialog procedure, lock_proc, serves two modes chosen
 * through dialog_mode before run_dialog. MODE_ASK checks a typed password against lock_hash, while
 * MODE_PAGE checks or sets the Options page's own page_hash. The Lock page works on copies from
 * lock_page_load until lock_page_save stores them or lock_page_close drops them. restore_granted
 * is raised only around the call that restores the frame, so lock_restore_refused lets that one
 * restore through.
 */
#include "ui/lock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/registry.h"
#include "core/util.h"

unsigned long lock_hash;
int lock_flags;
line_list* lock_channels;

namespace {

constexpr int DIALOG_LOCK = 600;
constexpr int LOCK_TEXT = 130;
constexpr int LOCK_PASSWORD = 131;
constexpr int LOCK_CONFIRM_LABEL = 132;
constexpr int LOCK_CONFIRM = 133;
constexpr int STR_LOCK_OPTIONS = 4353;     // "Enter password to lock options"
constexpr int STR_UNLOCK_OPTIONS = 4354;   // "Enter password to unlock options"
constexpr int STR_LOCK_VARN = 4355;        // "Enter password to lock Varn"
constexpr int STR_PASSWORD_TITLE = 4651;   // "Varn Password"
constexpr int STR_PASSWORD_TEXT = 4652;    // "Please enter your password"
constexpr int STR_LOCKED = 26014;
constexpr int STR_NOT_LOCKED = 26015;
constexpr int STR_LOCK_BUTTON = 4351;     // "Loc&k"
constexpr int STR_UNLOCK_BUTTON = 4352;   // "Unloc&k"

// The password dialog's modes: asking for the password, or from the Lock page.
enum { MODE_ASK = 0, MODE_PAGE = 1 };
// Every caller sets this before run_dialog, because lock_proc reads it both on WM_INITDIALOG and
// on OK.
int dialog_mode;
// Compared with main_window to choose the page prompt when no password is set yet.
HWND dialog_owner_window;
// The page's own hash while it is open: set by the Lock button, stored on OK.
unsigned long page_hash;
// 1 from lock_page_load until lock_page_save or lock_page_close. lock_page_save does nothing while
// it is 0, so a second save from the same page stores nothing.
int page_open;
// The options were locked when the dialog opened and the password has not been given since:
// OK then changes nothing.
int page_locked_at_open;
// The page's copy of the allowed channels, stored on OK.
std::vector<std::string> page_channels;
// A password dialog is running: a second request meanwhile (the tray click posts one and the
// refused restore another) is not asked again.
int asking;
// The right password was given for the restore under way.
int restore_granted;

// out is emptied first so it still holds a string if GetDlgItemTextA fails or the control is
// missing.
void field_text(HWND dialog, int id, char* out, int size) {
  out[0] = 0;
  GetDlgItemTextA(dialog, id, out, size);
}

// SecureZeroMemory is used because its clearing is always carried out, even though these buffers
// are never read again; a plain memset gives no such guarantee.
void clear_secret(char* text, size_t size) { SecureZeroMemory(text, size); }

INT_PTR CALLBACK lock_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    // In ask mode the title and prompt are fixed and the confirm field stays hidden. In page mode
    // the confirm field shows only when a new password is being set (page_hash 0), and the prompt
    // reads as unlock when a hash exists.
    case WM_INITDIALOG: {
      int confirm = 0;
      if (dialog_mode == MODE_ASK) {
        SetWindowTextA(dialog, string_table_get(STR_PASSWORD_TITLE));
        SetDlgItemTextA(dialog, LOCK_TEXT, string_table_get(STR_PASSWORD_TEXT));
        dialog_place(dialog, 30);
        SetForegroundWindow(dialog);
      } else {
        int text = page_hash ? STR_UNLOCK_OPTIONS
                   : dialog_owner_window == main_window ? STR_LOCK_VARN
                                                        : STR_LOCK_OPTIONS;
        SetDlgItemTextA(dialog, LOCK_TEXT, string_table_get(text));
        confirm = page_hash == 0;
        dialog_place(dialog, dialog_place_mode);
      }
      ShowWindow(GetDlgItem(dialog, LOCK_CONFIRM_LABEL), confirm ? SW_SHOW : SW_HIDE);
      ShowWindow(GetDlgItem(dialog, LOCK_CONFIRM), confirm ? SW_SHOW : SW_HIDE);
      SendDlgItemMessageA(dialog, LOCK_PASSWORD, EM_LIMITTEXT, 200, 0);
      SendDlgItemMessageA(dialog, LOCK_CONFIRM, EM_LIMITTEXT, 200, 0);
      SetFocus(GetDlgItem(dialog, LOCK_PASSWORD));
      // Returns FALSE because focus was already set to the password field; returning TRUE would
      // let the dialog manager move it to the first control.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        char password[256], confirm[256];
        field_text(dialog, LOCK_PASSWORD, password, sizeof password);
        field_text(dialog, LOCK_CONFIRM, confirm, sizeof confirm);
        // Ask mode compares against the program's hash and page mode against the page's copy. With
        // a stored hash only the password is compared and the confirm field is ignored. With none,
        // a password of at least LOCK_PASSWORD_MIN characters typed the same twice becomes
        // page_hash. For example, "abc" twice is refused for being 3 characters long.
        unsigned long stored = dialog_mode == MODE_ASK ? lock_hash : page_hash;
        int done = 0;
        if (stored) {
          done = text_hash(password, 32) == stored;
        } else if (strlen(password) >= LOCK_PASSWORD_MIN && strcmp(password, confirm) == 0) {
          page_hash = text_hash(password, 32);
          done = 1;
        }
        // Both buffers are wiped on every outcome, before the dialog ends or asks again.
        clear_secret(password, sizeof password);
        clear_secret(confirm, sizeof confirm);
        if (done) {
          EndDialog(dialog, 1);
          return TRUE;
        }
        // A wrong or unconfirmed password clears both fields and keeps the dialog open; only
        // Cancel ends it with 0.
        SetDlgItemTextA(dialog, LOCK_PASSWORD, "");
        SetDlgItemTextA(dialog, LOCK_CONFIRM, "");
        SetFocus(GetDlgItem(dialog, LOCK_PASSWORD));
        sound_beep(0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Pairs of a page checkbox id and the lock flag it stands for. Load, state, command handling and
// save all walk this one table, so a row added here is carried through all four.
const int page_flag_controls[][2] = {
    {LOCK_PAGE_STARTUP, LOCK_ON_STARTUP}, {LOCK_PAGE_SEND, LOCK_DCC_SEND},
    {LOCK_PAGE_GET, LOCK_DCC_GET},        {LOCK_PAGE_FSERVE, LOCK_FSERVE},
    {LOCK_PAGE_CHATS, LOCK_CHATS},        {LOCK_PAGE_RUN, LOCK_RUN},
    {LOCK_PAGE_DLL, LOCK_DLL},            {LOCK_PAGE_HIDE_TRAY, LOCK_HIDE_TRAY_LIST},
    {LOCK_PAGE_LIMIT, LOCK_LIMIT_CHANNELS},
};

// With a password set the page's settings stay as they are until it is unlocked.
void page_show_state(HWND dialog) {
  // The page counts as locked whenever page_hash is nonzero. The state text and button then read
  // as locked and unlock, and every checkbox and channel control is disabled until the password is
  // given.
  int locked = page_hash != 0;
  SetDlgItemTextA(dialog, LOCK_PAGE_STATE, string_table_get(locked ? STR_LOCKED : STR_NOT_LOCKED));
  SetDlgItemTextA(dialog, LOCK_PAGE_BUTTON,
                  string_table_get(locked ? STR_UNLOCK_BUTTON : STR_LOCK_BUTTON));
  for (const auto& control : page_flag_controls)
    EnableWindow(GetDlgItem(dialog, control[0]), !locked);
  for (int id : {LOCK_PAGE_CHANNELS, LOCK_PAGE_CHANNEL_TEXT, LOCK_PAGE_CHANNEL_ADD,
                 LOCK_PAGE_CHANNEL_DELETE})
    EnableWindow(GetDlgItem(dialog, id), !locked);
}

}  // namespace

// ---------------------------------------------------------------- stored form

int lock_options_parse(const char* text, unsigned long* hash, int* flags) {
  *hash = 0;
  *flags = 0;
  // Both outputs are zeroed first, so a null, empty or non-numeric text leaves no lock. "12345,3"
  // gives hash 12345, flags 3 and result 1. "12345" still gives hash 12345 but flags 0 and result
  // 0, and lock_options_load ignores the result anyway.
  if (!text || !*text) return 0;
  const char* comma = strchr(text, ',');
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  if (end == text) return 0;
  *hash = value & 0xFFFFFFFFul;
  if (!comma) return 0;
  *flags = atoi(comma + 1);
  return 1;
}

// Empty names are skipped, and a name that would push the text past LOCK_CHANNELS_MAX (counting
// its comma) is dropped while later, shorter ones may still fit. Example: with 946 characters
// joined, a 3-character name needs 4 more (950) and is dropped, while a 2-character one brings it
// to exactly 949.
void lock_channels_join(const line_list* channels, char* out, size_t size) {
  std::string joined;
  for (const line_list* node = channels; node; node = node->next) {
    if (!node->text || !node->text[0]) continue;
    size_t added = strlen(node->text) + (joined.empty() ? 0 : 1);
    if (joined.size() + added > LOCK_CHANNELS_MAX) continue;
    if (!joined.empty()) joined += ',';
    joined += node->text;
  }
  str_copy(out, joined.c_str(), size);
}

// A piece is read after the last comma too, so an empty text is read once as an empty piece. Empty
// pieces add nothing, as in "#a,,#b" or a trailing comma. Example: "#a x,#b" gives #a and #b, and
// "" gives a null list.
line_list* lock_channels_split(const char* text) {
  line_list* list = nullptr;
  std::string all = text ? text : "";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    std::string name = all.substr(start, end - start);
    size_t blank = name.find(' ');
    if (blank != std::string::npos) name.resize(blank);
    if (!name.empty()) list = line_list_insert(list, name.c_str(), LINE_APPEND, 0);
    start = end + 1;
  }
  return list;
}

// The old channel list is freed before the new one replaces it, so loading twice does not leak it.
int lock_options_load() {
  char text[TEXT_MAX];
  reg_get_value("LockOptions", text, sizeof text);
  unsigned long hash = 0;
  int flags = 0;
  lock_options_parse(text, &hash, &flags);
  lock_hash = hash;
  lock_flags = flags;
  reg_get_value("Channels", text, sizeof text);
  line_list_free(lock_channels);
  lock_channels = lock_channels_split(text);
  // The password dialog runs only when both the start-up flag and a hash are present. Its answer
  // becomes the result, so a cancelled dialog returns 0.
  if ((lock_flags & LOCK_ON_STARTUP) && lock_hash) return lock_dialog_run(GetDesktopWindow());
  return 1;
}

// One buffer serves both values: the hash and flags text is written before the channel list
// overwrites it.
void lock_options_save() {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, "%lu,%d", lock_hash, lock_flags);
  reg_set_value("LockOptions", text);
  lock_channels_join(lock_channels, text, sizeof text);
  reg_set_value("Channels", text);
}

// ---------------------------------------------------------------- checks

int lock_password_matches(const char* password) {
  // With no hash set no password matches; a null password is hashed as an empty text.
  return lock_hash && text_hash(password ? password : "", 32) == lock_hash;
}

// With no password there is nothing to ask, so the result is 1. lock_proc ends with 1 only on a
// right password, and Cancel gives 0.
int lock_dialog_run(HWND owner) {
  if (!lock_hash) return 1;
  // asking stays 1 for the whole modal run, so a nested request during it returns 0 at once.
  if (asking) return 0;
  asking = 1;
  dialog_mode = MODE_ASK;
  dialog_owner_window = owner;
  int right = run_dialog(owner, DIALOG_LOCK, lock_proc) == 1;
  asking = 0;
  return right;
}

// A frame that is null or no longer a window is ignored, and only a minimised frame is restored.
void lock_restore(HWND frame, HWND owner) {
  if (!frame || !IsWindow(frame)) return;
  if (!lock_dialog_run(owner ? owner : frame)) return;
  // The grant lasts only during ShowWindow, so the restore query raised by that call passes and
  // any later one is refused again.
  restore_granted = 1;
  if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
  restore_granted = 0;
}

// A null show still returns 1 once the password is right; the grant then covers nothing.
int lock_restore_run(HWND owner, void (*show)()) {
  if (!lock_dialog_run(owner)) return 0;
  restore_granted = 1;
  if (show) show();
  restore_granted = 0;
  return 1;
}

// The restore is refused only while a password exists and no grant is in progress.
int lock_restore_refused() {
  if (!lock_hash || restore_granted) return 0;
  return 1;
}

int lock_program_locked() { return lock_hash != 0; }

int lock_disabled(int flag) { return (lock_flags & flag) != 0; }

// Unlike lock_disabled, which looks at the flag alone, hiding the tray list also needs a password
// to be set.
int lock_tray_list_hidden() { return lock_hash && (lock_flags & LOCK_HIDE_TRAY_LIST); }

// Without the limit flag, or for a null or empty name, nothing is refused. Otherwise any name not
// in lock_channels is refused; names are compared without case. Example: with #Help allowed,
// "#help" passes and "#other" is refused.
int lock_channel_refused(const char* channel) {
  if (!(lock_flags & LOCK_LIMIT_CHANNELS) || !channel || !*channel) return 0;
  for (const line_list* node = lock_channels; node; node = node->next)
    if (node->text && _stricmp(node->text, channel) == 0) return 0;
  return 1;
}

// Example: "@t=1 :me JOIN #a,#b key" skips the tags and the sender, reads "#a,#b" up to the next
// blank and checks both names. One refused name refuses the whole line (0), and keys after the
// list are not looked at.
int lock_check_join(const char* line) {
  if (!(lock_flags & LOCK_LIMIT_CHANNELS) || !line) return 1;
  while (*line == ' ') line++;
  // A line may begin with message tags ("@a=b JOIN #c") and name its sender before the
  // command (":nick JOIN #c"); the server reads the command after them all the same.
  if (*line == '@') {
    line += strcspn(line, " ");
    while (*line == ' ') line++;
  }
  if (*line == ':') {
    line += strcspn(line, " ");
    while (*line == ' ') line++;
  }
  // Any other command, or a bare "JOIN" with no blank after it, passes (1).
  if (_strnicmp(line, "JOIN ", 5) != 0) return 1;
  line += 5;
  while (*line == ' ') line++;
  size_t length = strcspn(line, " \r\n");
  std::string list(line, length);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    if (!name.empty() && lock_channel_refused(name.c_str())) return 0;
    start = end + 1;
  }
  return 1;
}

// ---------------------------------------------------------------- the Lock page

namespace {

// Refills the listbox from page_channels and selects the `select` row, clamped to the last row. A
// value of -1, or an empty list, selects nothing. Example: deleting row 4 of 5 reselects row 3,
// the new last row.
void page_channels_show(HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, LOCK_PAGE_CHANNELS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& name : page_channels)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  if (select >= static_cast<int>(page_channels.size())) select = static_cast<int>(page_channels.size()) - 1;
  if (select >= 0) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Add: the channel typed beside the list, one word without commas.
void page_channel_add(HWND dialog) {
  // Blanks at both ends are trimmed. A name still holding a comma, blank or tab is refused,
  // because the comma-joined stored text would split or cut it on the next load.
  char typed[TEXT_MAX] = "";
  GetDlgItemTextA(dialog, LOCK_PAGE_CHANNEL_TEXT, typed, sizeof typed);
  std::string name = typed;
  size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty() || name.find_first_of(", \t") != std::string::npos) {
    sound_beep(0);
    return;
  }
  // A name already in the list (compared without case) is only selected, so the copy never holds
  // duplicates. The typed text is cleared in either case.
  for (size_t i = 0; i < page_channels.size(); i++)
    if (_stricmp(page_channels[i].c_str(), name.c_str()) == 0) {
      page_channels_show(dialog, static_cast<int>(i));
      SetDlgItemTextA(dialog, LOCK_PAGE_CHANNEL_TEXT, "");
      return;
    }
  page_channels.push_back(name);
  page_channels_show(dialog, static_cast<int>(page_channels.size()) - 1);
  SetDlgItemTextA(dialog, LOCK_PAGE_CHANNEL_TEXT, "");
}

void page_channel_delete(HWND dialog) {
  // With no selection LB_GETCURSEL gives a negative value; that and any row past the copy beep.
  // After an erase the same row is selected again, which is now the following name.
  LRESULT at = SendDlgItemMessageA(dialog, LOCK_PAGE_CHANNELS, LB_GETCURSEL, 0, 0);
  if (at < 0 || at >= static_cast<LRESULT>(page_channels.size())) {
    sound_beep(0);
    return;
  }
  page_channels.erase(page_channels.begin() + at);
  page_channels_show(dialog, static_cast<int>(at));
}

}  // namespace

// Copies the live lock into the page state, skipping empty channel names. From here on the page
// edits only these copies until lock_page_save.
void lock_page_load(HWND dialog) {
  page_hash = lock_hash;
  page_open = 1;
  page_locked_at_open = lock_hash != 0;
  for (const auto& control : page_flag_controls)
    CheckDlgButton(dialog, control[0], (lock_flags & control[1]) ? BST_CHECKED : BST_UNCHECKED);
  page_channels.clear();
  for (const line_list* node = lock_channels; node; node = node->next)
    if (node->text && node->text[0]) page_channels.push_back(node->text);
  SendDlgItemMessageA(dialog, LOCK_PAGE_CHANNEL_TEXT, EM_LIMITTEXT, 200, 0);
  page_channels_show(dialog, -1);
  page_show_state(dialog);
}

// Every control of the page reports 1 so the caller treats it as handled. Notifications other than
// BN_CLICKED from the buttons are swallowed without action.
int lock_page_command(HWND dialog, int id, int notify) {
  if (id == LOCK_PAGE_BUTTON) {
    if (notify != BN_CLICKED) return 1;
    // The password dialog belongs to the Options dialog, which waits for it.
    dialog_mode = MODE_PAGE;
    dialog_owner_window = dialog;
    unsigned long before = page_hash;
    // If the page had a hash before, the right password was given, so the page unlocks and a later
    // OK will store no password. If it had none, lock_proc has already put the new hash into
    // page_hash. Cancel changes nothing.
    if (run_dialog(dialog, DIALOG_LOCK, lock_proc) == 1) {
      // The right password unlocks; a new one locks.
      if (before) {
        page_hash = 0;
        page_locked_at_open = 0;
      }
    }
    page_show_state(dialog);
    return 1;
  }
  if (id == LOCK_PAGE_CHANNEL_ADD) {
    if (notify == BN_CLICKED) page_channel_add(dialog);
    return 1;
  }
  if (id == LOCK_PAGE_CHANNEL_DELETE) {
    if (notify == BN_CLICKED) page_channel_delete(dialog);
    return 1;
  }
  for (const auto& control : page_flag_controls)
    if (control[0] == id) return 1;
  return id == LOCK_PAGE_CHANNELS || id == LOCK_PAGE_CHANNEL_TEXT;
}

// Locked at open and not unlocked since; unlocking clears both page_hash and page_locked_at_open,
// which ends the block.
int lock_page_blocks_save() { return page_open && page_locked_at_open && page_hash != 0; }

// Runs at most once per open page. When the page was locked at open and still is, nothing is
// stored. Otherwise the flags are rebuilt from the checkboxes, page_hash becomes the lock's hash
// and the channel list is rebuilt from the copy before both values are written.
void lock_page_save(HWND dialog) {
  if (!page_open) return;
  page_open = 0;
  if (page_locked_at_open && page_hash) return;   // locked: nothing changes
  int flags = 0;
  for (const auto& control : page_flag_controls)
    if (IsDlgButtonChecked(dialog, control[0]) == BST_CHECKED) flags |= control[1];
  lock_hash = page_hash;
  lock_flags = flags;
  line_list_free(lock_channels);
  lock_channels = nullptr;
  for (const std::string& name : page_channels)
    lock_channels = line_list_insert(lock_channels, name.c_str(), LINE_APPEND, 0);
  lock_options_save();
}

// The live lock is not touched, and page_hash is left as it is until the next lock_page_load
// overwrites it.
void lock_page_close() {
  page_open = 0;
  page_locked_at_open = 0;
  page_channels.clear();
}
