/*
 * Runs the DCC questions and option pages: the get, chat and file-exists prompts, the chat nick
 * prompt, the two warnings, the folder-rules page with its rule editor, the ignore and fileserver
 * page, and the DCC options and server pages. The dialog procedures get their input and hand back
 * results through file-scope variables. The caller sets these just before run_dialog and clears or
 * restores them after, so only one question of each kind can be open at once. The pages edit
 * working copies (page_rules, page_masks) that load fills from the live lists and save writes back
 * and stores in the ini file. The rule editor's OK saves at once.
 */
#include "dcc/dcc_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/dialog_countdown.h"
#include "core/settings.h"
#include "core/util.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_folders.h"
#include "dcc/dcc_server.h"
#include "ui/file_dialog.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "resource.h"
#include "ui/folder_picker.h"

// Most recent nick first, with no case-insensitive duplicates and at most DCC_NICK_HISTORY_MAX
// entries.
line_list* dcc_nick_history;

namespace {

constexpr int STR_NA = 5001;                  // "n/a"
constexpr int STR_AUTOGET_TITLE = 26003;
constexpr int STR_AUTOGET_TEXT = 26004;
constexpr int STR_FSERVE_WARNING = 26005;
// The three ignore choices are consecutive string ids from this one, so a combo index equals the
// stored mode and 0 means off.
constexpr int STR_IGNORE_DISABLED = 26006;    // then "Ignore all except", "Ignore only"

// Dialogs and their controls.
constexpr int DIALOG_GET = 9101;
constexpr int DIALOG_CHAT = 9102;
constexpr int DIALOG_CHAT_NICK = 9103;
constexpr int DIALOG_FILE_WARNING = 9104;
constexpr int DIALOG_FSERVE_WARNING = 9105;
constexpr int DIALOG_FOLDER_RULE = 9106;
constexpr int DIALOG_EXISTS = 9107;
constexpr int EXISTS_RESUME = 108;
constexpr int EXISTS_OVERWRITE = 109;
constexpr int EXISTS_RENAME = 110;
constexpr int ASK_NICK = 101;
constexpr int ASK_FILE = 102;       // the chat's address
constexpr int ASK_SIZE = 103;
constexpr int ASK_MINIMISE = 104;
constexpr int ASK_SAVE_AS = 105;
constexpr int ASK_BROWSE = 106;
constexpr int ASK_IGNORE = 107;
constexpr int NICK_COMBO = 101;
constexpr int NICK_DELETE = 102;
constexpr int WARN_TEXT = 100;
constexpr int WARN_ALWAYS = 101;
constexpr int RULE_MASKS = 101;
constexpr int RULE_FOLDER = 102;
constexpr int RULE_FOLDER_BROWSE = 103;
constexpr int RULE_BY_NICK = 104;
constexpr int RULE_APPLICATION = 105;
constexpr int RULE_APPLICATION_BROWSE = 106;
constexpr int RULE_COMMAND = 107;

// Trims spaces only, not tabs; null gives "". "  a b " becomes "a b".
std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Text longer than TEXT_MAX - 1 is cut.
std::string item_text(HWND dialog, int id) {
  char text[TEXT_MAX] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// ---- the get and chat request dialogs

dcc_get_rec* asked_get;
dcc_chat_rec* asked_chat;
HWND asked_chat_dialog;   // the dialog open about asked_chat
// The DCC Get dialog asks for another name: the Save As field holds only the folder.
int ask_without_name;
// The file-exists question: the size of the file there and whether it may be resumed.
unsigned long long exists_size;
// Set by dcc_get_exists_ask before the dialog runs; read only by dcc_exists_dlgproc.
int exists_resumable;

// A dialog_timeout of zero or less falls back to 60 seconds.
void countdown_start(int slot, HWND dialog) {
  dialog_countdowns[slot].seconds = dcc_settings.dialog_timeout > 0 ? dcc_settings.dialog_timeout : 60;
  dialog_countdowns[slot].dialog = dialog;
}

// Clears the dialog handle as well, so the countdown no longer points at a dialog that has ended.
void countdown_stop(int slot) {
  dialog_countdowns[slot].seconds = 0;
  dialog_countdowns[slot].dialog = nullptr;
}

void get_dialog_init(HWND dialog) {
  dcc_get_rec* rec = asked_get;
  char text[TEXT_MAX];
  snprintf(text, sizeof text, "%s (%s)", rec->nick, rec->address);
  SetDlgItemTextA(dialog, ASK_NICK, text);
  SetDlgItemTextA(dialog, ASK_FILE, rec->file);
  // A size of 0 shows the "n/a" string instead of "0".
  if (rec->size)
    dcc_size_short(rec->size, text, sizeof text);
  else
    str_copy(text, string_table_get(STR_NA), sizeof text);
  SetDlgItemTextA(dialog, ASK_SIZE, text);
  CheckDlgButton(dialog, ASK_MINIMISE,
                 option_get(OPT_DCC_SEND_MINIMISE) ? BST_CHECKED : BST_UNCHECKED);
  // The rule's application or command stays that of the offered name, whatever name the
  // file is saved under.
  dcc_get_keep_action(rec);
  char folder[MAX_PATH * 2] = "";
  // The record's own folder is kept only when both folder and file name are set; otherwise the
  // folder comes from the rules.
  if (rec->folder[0] && rec->file[0]) {
    str_copy(folder, rec->folder, sizeof folder);
  } else {
    int option = 0;
    char rule_folder[MAX_PATH] = "";
    dcc_folder_for_file(rec->file, rule_folder, DCC_FOLDER_OF_FILE, &option);
    str_copy(folder, rule_folder, sizeof folder);
    // EXTOPT 1 appends a per-sender subfolder built from the cleaned nick, ending in a backslash.
    if (option == 1) {
      char nick_folder[100];
      dcc_nick_folder_clean(rec->nick, nick_folder, sizeof nick_folder);
      size_t length = strlen(folder);
      snprintf(folder + length, sizeof folder - length, "%s\\", nick_folder);
    }
  }
  char path[MAX_PATH * 2];
  // When ask_without_name is set, the field holds only the folder, so OK beeps until a name is
  // typed.
  dcc_get_target_path(folder, ask_without_name ? "" : rec->file, path, sizeof path);
  HWND save_as = GetDlgItem(dialog, ASK_SAVE_AS);
  // The edit limit of MAX_PATH - 1 keeps the typed path within a Windows path length.
  SendMessageA(save_as, CB_LIMITTEXT, MAX_PATH - 1, 0);
  SetWindowTextA(save_as, path);
  // Places the caret at the end, after the file name.
  SendMessageA(save_as, CB_SETEDITSEL, 0, MAKELPARAM(strlen(path), strlen(path)));
  SetFocus(save_as);
}

// "?": the file chooser on the folder of the path; a chosen name replaces the path.
void get_dialog_browse(HWND dialog) {
  std::string path = item_text(dialog, ASK_SAVE_AS);
  char folder[MAX_PATH], name[MAX_PATH], initial[MAX_PATH * 2];
  file_dialog_split(path.c_str(), folder, sizeof folder, name, sizeof name);
  snprintf(initial, sizeof initial, "%s*.*", folder);
  if (file_dialog_open(dialog, FILE_DIALOG_SAVE, nullptr, 0, initial))
    SetDlgItemTextA(dialog, ASK_SAVE_AS, file_dialog_path);
}

// Stops the countdown before ending, so the timer does not act on a closed dialog.
INT_PTR get_dialog_end(HWND dialog, int result) {
  countdown_stop(DIALOG_COUNTDOWN_GET);
  EndDialog(dialog, result);
  return TRUE;
}

// The exists question has no countdown, so it only ends the dialog.
INT_PTR exists_end(HWND dialog, int result) {
  EndDialog(dialog, result);
  return TRUE;
}

INT_PTR CALLBACK chat_ask_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The chat may have been dropped before the dialog showed; the dialog then ends as a cancel.
      if (!dcc_chat_is_valid(asked_chat)) {
        EndDialog(dialog, DCC_ASK_CANCEL);
        return TRUE;
      }
      // Remembered so dcc_chat_ask_withdraw can close the dialog from outside.
      asked_chat_dialog = dialog;
      SetDlgItemTextA(dialog, ASK_NICK, asked_chat->nick);
      SetDlgItemTextA(dialog, ASK_FILE, asked_chat->address);
      dialog_place(dialog, dialog_place_mode);
      countdown_start(DIALOG_COUNTDOWN_CHAT, dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      // Any other control gives -1, which leaves the message unhandled.
      int result = id == IDOK ? DCC_ASK_ACCEPT : id == ASK_IGNORE ? DCC_ASK_IGNORE
                   : id == IDCANCEL ? DCC_ASK_CANCEL : -1;
      if (result < 0) return FALSE;
      countdown_stop(DIALOG_COUNTDOWN_CHAT);
      EndDialog(dialog, result);
      return TRUE;
    }
  }
  return FALSE;
}

// ---- the chat nick dialog

char* chat_nick_out;
// The size of chat_nick_out, including its terminator.
size_t chat_nick_size;

INT_PTR CALLBACK chat_nick_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  HWND combo = GetDlgItem(dialog, NICK_COMBO);
  switch (message) {
    case WM_INITDIALOG:
      // 99 characters plus the terminator fit the 100-byte buffer read on OK.
      SendMessageA(combo, CB_LIMITTEXT, 99, 0);
      for (line_list* node = dcc_nick_history; node; node = node->next)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
      // The most recent nick is offered first.
      if (dcc_nick_history) SetWindowTextA(combo, dcc_nick_history->text);
      dialog_place(dialog, dialog_place_mode);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          char text[100] = "";
          GetWindowTextA(combo, text, sizeof text);
          size_t length = strlen(text);
          while (length && text[length - 1] == ' ') text[--length] = 0;
          const char* nick = text;
          while (*nick == ' ') nick++;
          // A nick of spaces only beeps and keeps the dialog open.
          if (!*nick) {
            sound_beep(0);
            SetFocus(combo);
            return TRUE;
          }
          // The nick is stored and moved to the front of the history before the dialog closes.
          str_copy(chat_nick_out, nick, chat_nick_size);
          dcc_nick_history_push(nick);
          dcc_nicks_save();
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case NICK_DELETE: {
          // Deletes the selected list entry, or failing that the typed text.
          LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
          char text[TEXT_MAX] = "";
          if (selected != CB_ERR)
            SendMessageA(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
          else
            GetWindowTextA(combo, text, sizeof text);
          // Text not in the history beeps and changes nothing.
          if (!dcc_nick_history_remove(text)) {
            sound_beep(0);
            return TRUE;
          }
          dcc_nicks_save();
          // CB_FINDSTRINGEXACT ignores case, like the history removal above it.
          LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text));
          if (at != CB_ERR) SendMessageA(combo, CB_DELETESTRING, at, 0);
          SetWindowTextA(combo, "");
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}

// ---- the warnings

const char* fserve_warning_nick;
// Both pointers are valid only while fserve_warn_dialog runs and are cleared after it.
const char* fserve_warning_folder;

INT_PTR warn_common(HWND dialog, UINT message, WPARAM wparam, const char* section_key) {
  switch (message) {
    case WM_INITDIALOG:
      // The "always warn" box starts checked each time.
      CheckDlgButton(dialog, WARN_ALWAYS, BST_CHECKED);
      dialog_place(dialog, dialog_place_mode);
      SetForegroundWindow(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      int always = IsDlgButtonChecked(dialog, WARN_ALWAYS) == BST_CHECKED;
      // Unchecking it and pressing OK or Cancel turns that warning off and stores "off", so it is
      // not shown again.
      if (!always) {
        // Any key other than "dcc" is taken as the fserve warning.
        if (strcmp(section_key, "dcc") == 0) warn_dcc = 0;
        else warn_fserve = 0;
        ini_write("warn", section_key, "off", ini_path);
      }
      EndDialog(dialog, id == IDOK ? 1 : 0);
      return TRUE;
    }
  }
  return FALSE;
}

// ---- the pages

std::vector<std::string> page_rules;

void folders_list_fill(HWND dialog) {
  HWND list = GetDlgItem(dialog, DCC_FOLDERS_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int stops[1] = {150};
  SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
  // The list scrolls sideways as far as its widest row reaches, so that a long folder can be
  // read whole. The tab stop is in quarters of the font's average character width.
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, letters, 52, &size);
  // Average character width from the 52 letters, rounded: cx = 364 gives (14 + 1) / 2 = 7 px, so
  // the tab stop is 150 × 7 / 4 = 262 px.
  int tab = MulDiv(stops[0], (size.cx / 26 + 1) / 2, 4);
  int widest = 0;
  for (const std::string& rule : page_rules) {
    char line[TEXT_MAX * 2];
    dcc_folder_rule_display(rule.c_str(), line, sizeof line);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    DWORD extent = GetTabbedTextExtentA(dc, line, static_cast<int>(strlen(line)), 1, &tab);
    widest = std::max(widest, static_cast<int>(LOWORD(extent)));
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // Adds 8 px so the widest row is not clipped at its right edge.
  SendMessageA(list, LB_SETHORIZONTALEXTENT, widest + 8, 0);
}

// The rule being edited by the rule dialog.
dcc_folder_rule_fields editing_rule;
// When set, the masks field is locked and the masks are forced back to "default" after OK.
int editing_default;

void browse_into(HWND dialog, int id, int kind, const char* title) {
  std::string current = item_text(dialog, id);
  // Starts from the field's current text; a cancelled chooser leaves the field unchanged.
  if (file_dialog_open(dialog, kind, title, 0, current.c_str()))
    SetDlgItemTextA(dialog, id, file_dialog_path);
}

INT_PTR CALLBACK folder_rule_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, RULE_MASKS, editing_rule.masks);
      // The default rule's masks cannot be edited.
      if (editing_default) EnableWindow(GetDlgItem(dialog, RULE_MASKS), FALSE);
      SetDlgItemTextA(dialog, RULE_FOLDER, editing_rule.folder);
      CheckDlgButton(dialog, RULE_BY_NICK, editing_rule.by_nick ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextA(dialog, RULE_APPLICATION, editing_rule.application);
      SetDlgItemTextA(dialog, RULE_COMMAND, editing_rule.command);
      dialog_place(dialog, dialog_place_mode);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case RULE_FOLDER_BROWSE:
          browse_into(dialog, RULE_FOLDER, FILE_DIALOG_FOLDER, "DCC Get Folder");
          return TRUE;
        case RULE_APPLICATION_BROWSE:
          browse_into(dialog, RULE_APPLICATION, FILE_DIALOG_OPEN, nullptr);
          return TRUE;
        case IDOK: {
          dcc_folder_rule_fields fields = {};
          str_copy(fields.masks, trimmed(item_text(dialog, RULE_MASKS).c_str()).c_str(),
                   sizeof fields.masks);
          str_copy(fields.folder, trimmed(item_text(dialog, RULE_FOLDER).c_str()).c_str(),
                   sizeof fields.folder);
          str_copy(fields.application,
                   trimmed(item_text(dialog, RULE_APPLICATION).c_str()).c_str(),
                   sizeof fields.application);
          str_copy(fields.command, trimmed(item_text(dialog, RULE_COMMAND).c_str()).c_str(),
                   sizeof fields.command);
          fields.by_nick = IsDlgButtonChecked(dialog, RULE_BY_NICK) == BST_CHECKED;
          // A rule needs its masks and its folder.
          if (!fields.masks[0] || !fields.folder[0]) {
            sound_beep(0);
            SetFocus(GetDlgItem(dialog, fields.masks[0] ? RULE_FOLDER : RULE_MASKS));
            return TRUE;
          }
          // The folder is stored ending in a separator, so a file name can be appended directly.
          folder_path_end_with_slash(fields.folder, sizeof fields.folder);
          // editing_rule changes only on OK; Cancel leaves it as it was loaded.
          editing_rule = fields;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int rule_is_default(const std::string& rule) {
  char masks[TEXT_MAX];
  dcc_folder_rule_part(rule.c_str(), "", masks, sizeof masks);
  // Trims both ends before comparing, ignoring case.
  return _stricmp(trimmed(masks).c_str(), "default") == 0;
}

void folders_edit(HWND dialog, int index) {
  editing_rule = {};
  editing_default = 0;
  if (index >= 0) {
    dcc_folder_rule_split(page_rules[static_cast<size_t>(index)].c_str(), &editing_rule);
    editing_default = rule_is_default(page_rules[static_cast<size_t>(index)]);
  } else {
    // A new rule starts with the default rule's folder.
    dcc_folder_for_file("", editing_rule.folder, DCC_FOLDER_DEFAULT, nullptr);
  }
  if (run_dialog(dialog, DIALOG_FOLDER_RULE, folder_rule_proc) != 1) return;
  if (editing_default) str_copy(editing_rule.masks, "default", sizeof editing_rule.masks);
  char text[TEXT_MAX * 3];
  dcc_folder_rule_build(&editing_rule, text, sizeof text);
  if (index >= 0)
    page_rules[static_cast<size_t>(index)] = text;
  else if (!page_rules.empty() && rule_is_default(page_rules.back()))
    page_rules.insert(page_rules.end() - 1, text);   // the default rule stays last
  else
    page_rules.push_back(text);
  folders_list_fill(dialog);
  // The rule dialog's OK stores the rules at once, whatever becomes of the Options dialog.
  dcc_folders_page_save(dialog);
}

// Working copy of the ignored file masks, without empty entries.
std::vector<std::string> page_masks;

void masks_list_fill(HWND dialog) {
  HWND list = GetDlgItem(dialog, DCC_IGNORE_MASKS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& mask : page_masks)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mask.c_str()));
}

void number_into(HWND dialog, int id, int value) {
  char text[20];
  snprintf(text, sizeof text, "%d", value);
  SetDlgItemTextA(dialog, id, text);
}

int number_from(HWND dialog, int id, int fallback) {
  std::string text = trimmed(item_text(dialog, id).c_str());
  if (text.empty()) return fallback;
  // Text that is not a number reads as 0 through atoi.
  return atoi(text.c_str());
}

}  // namespace

// ---------------------------------------------------------------- the nick history

void dcc_nicks_load() {
  line_list_free(dcc_nick_history);
  dcc_nick_history = ini_read_list("dccnicks", "n", nullptr, ini_path, INI_LIST_PLAIN);
}

void dcc_nicks_save() {
  // Clears the section first so removed nicks do not remain under old keys.
  WritePrivateProfileSectionA("dccnicks", "", ini_path);
  ini_write_list("dccnicks", "n", dcc_nick_history, ini_path);
}

void dcc_nick_history_push(const char* nick) {
  std::string text = trimmed(nick);
  if (text.empty()) return;
  // Removing first turns a repeated nick into a move to the front rather than a duplicate.
  dcc_nick_history_remove(text.c_str());
  dcc_nick_history = line_list_prepend(dcc_nick_history, text.c_str(), 0, 0);
  // The oldest entries drop off the end until the cap holds.
  while (line_list_count(dcc_nick_history) > DCC_NICK_HISTORY_MAX)
    dcc_nick_history = line_list_drop_last(dcc_nick_history);
}

int dcc_nick_history_remove(const char* nick) {
  std::string text = trimmed(nick);
  for (line_list* node = dcc_nick_history; node; node = node->next) {
    // Case-insensitive; only the first match is removed, which is enough because push keeps
    // entries unique.
    if (node->text && _stricmp(node->text, text.c_str()) == 0) {
      dcc_nick_history = line_list_remove(dcc_nick_history, node);
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- the request dialogs

void dcc_get_target_path(const char* folder, const char* file, char* out, size_t size) {
  // Plain concatenation, so the folder must already end in a separator; null parts count as empty.
  snprintf(out, size, "%s%s", folder ? folder : "", file ? file : "");
}

INT_PTR CALLBACK dcc_get_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (!dcc_get_is_valid(asked_get)) {
        EndDialog(dialog, DCC_ASK_CANCEL);
        return TRUE;
      }
      get_dialog_init(dialog);
      dialog_place(dialog, dialog_place_mode);
      countdown_start(DIALOG_COUNTDOWN_GET, dialog);
      // FALSE keeps the focus that get_dialog_init put on the path field.
      return FALSE;   // the focus is on the path
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case ASK_BROWSE:
          get_dialog_browse(dialog);
          return TRUE;
        case IDOK: {
          // Checked again because the transfer may have gone while the dialog was open.
          if (!dcc_get_is_valid(asked_get)) return get_dialog_end(dialog, DCC_ASK_CANCEL);
          std::string path = trimmed(item_text(dialog, ASK_SAVE_AS).c_str());
          char folder[MAX_PATH], name[MAX_PATH];
          file_dialog_split(path.c_str(), folder, sizeof folder, name, sizeof name);
          // A path ending in a separator has no name part and is refused.
          if (!name[0]) {
            sound_beep(0);
            SetFocus(GetDlgItem(dialog, ASK_SAVE_AS));
            return TRUE;
          }
          dcc_get_set_filename(asked_get, path.c_str());
          // 2 means minimise was chosen and 1 means it was not, so both differ from 0.
          asked_get->minimise_chosen =
              IsDlgButtonChecked(dialog, ASK_MINIMISE) == BST_CHECKED ? 2 : 1;
          return get_dialog_end(dialog, DCC_ASK_ACCEPT);
        }
        case ASK_IGNORE:
          return get_dialog_end(dialog, DCC_ASK_IGNORE);
        case IDCANCEL:
          return get_dialog_end(dialog, DCC_ASK_CANCEL);
      }
      return FALSE;
  }
  return FALSE;
}

int dcc_get_ask(dcc_get_rec* rec) {
  if (!dcc_get_is_valid(rec)) return DCC_ASK_CANCEL;
  asked_get = rec;
  INT_PTR result = run_dialog(main_window, DIALOG_GET, dcc_get_dlgproc);
  // Stopped again here because a dialog that ended during WM_INITDIALOG never went through
  // get_dialog_end.
  countdown_stop(DIALOG_COUNTDOWN_GET);
  asked_get = nullptr;
  // Anything other than accept or ignore, including a failed dialog, counts as cancel.
  return result == DCC_ASK_ACCEPT || result == DCC_ASK_IGNORE ? static_cast<int>(result)
                                                              : DCC_ASK_CANCEL;
}

int dcc_get_ask_name(dcc_get_rec* rec) {
  ask_without_name = 1;
  int result = dcc_get_ask(rec);
  ask_without_name = 0;
  return result;
}

INT_PTR CALLBACK dcc_exists_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // A record that has gone away answers Rename.
      if (!dcc_get_is_valid(asked_get)) return exists_end(dialog, DCC_EXISTS_RENAME);
      char text[TEXT_MAX];
      snprintf(text, sizeof text, "%s (%s)", asked_get->nick, asked_get->address);
      SetDlgItemTextA(dialog, ASK_NICK, text);
      SetDlgItemTextA(dialog, ASK_FILE, asked_get->file);
      dcc_size_short(exists_size, text, sizeof text);
      SetDlgItemTextA(dialog, ASK_SIZE, text);
      // A file larger than the offer cannot be resumed.
      if (!exists_resumable) {
        ShowWindow(GetDlgItem(dialog, EXISTS_RESUME), SW_HIDE);
        EnableWindow(GetDlgItem(dialog, EXISTS_RESUME), FALSE);
      }
      dialog_place(dialog, dialog_place_mode);
      SetForegroundWindow(dialog);
      return TRUE;   // Enter presses Rename, the default button
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case EXISTS_RESUME:
          // Resume answers only when allowed, even if the hidden button is reached some other way.
          if (exists_resumable) return exists_end(dialog, DCC_EXISTS_RESUME);
          return TRUE;
        case EXISTS_OVERWRITE:
          return exists_end(dialog, DCC_EXISTS_OVERWRITE);
        case EXISTS_RENAME:
        // Enter and Escape both mean Rename.
        case IDOK:
        case IDCANCEL:
          return exists_end(dialog, DCC_EXISTS_RENAME);
      }
      return FALSE;
  }
  return FALSE;
}

int dcc_get_exists_ask(dcc_get_rec* rec, unsigned long long existing, int resumable) {
  if (!dcc_get_is_valid(rec)) return DCC_EXISTS_RENAME;
  // The previous asked_get is restored afterwards, so an earlier question's record survives this
  // one.
  dcc_get_rec* saved = asked_get;
  asked_get = rec;
  exists_size = existing;
  exists_resumable = resumable;
  INT_PTR result = run_dialog(main_window, DIALOG_EXISTS, dcc_exists_dlgproc);
  asked_get = saved;
  // Resume is turned into Rename when it is not allowed, whatever the dialog returned.
  if (result == DCC_EXISTS_RESUME && !resumable) result = DCC_EXISTS_RENAME;
  return result == DCC_EXISTS_RESUME || result == DCC_EXISTS_OVERWRITE ? static_cast<int>(result)
                                                                      : DCC_EXISTS_RENAME;
}

int dcc_chat_ask(dcc_chat_rec* rec) {
  if (!dcc_chat_is_valid(rec)) return DCC_ASK_CANCEL;
  asked_chat = rec;
  INT_PTR result = run_dialog(main_window, DIALOG_CHAT, chat_ask_proc);
  countdown_stop(DIALOG_COUNTDOWN_CHAT);
  asked_chat = nullptr;
  asked_chat_dialog = nullptr;
  return result == DCC_ASK_ACCEPT || result == DCC_ASK_IGNORE ? static_cast<int>(result)
                                                              : DCC_ASK_CANCEL;
}

void dcc_chat_ask_withdraw(const dcc_chat_rec* rec) {
  // Acts only when this record is the one being asked and its dialog window still exists.
  if (!rec || rec != asked_chat || !asked_chat_dialog || !IsWindow(asked_chat_dialog)) return;
  countdown_stop(DIALOG_COUNTDOWN_CHAT);
  EndDialog(asked_chat_dialog, DCC_ASK_CANCEL);
}

int dcc_chat_nick_dialog(HWND owner, char* out, size_t size) {
  // A zero size returns 0 without writing to out.
  if (!size) return 0;
  out[0] = 0;
  chat_nick_out = out;
  chat_nick_size = size;
  // Succeeds only on OK with a non-empty nick.
  return run_dialog(owner, DIALOG_CHAT_NICK, chat_nick_proc) == 1 && out[0];
}

INT_PTR CALLBACK dcc_warn_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  return warn_common(dialog, message, wparam, "dcc");
}

INT_PTR CALLBACK fserve_warn_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    char text[TEXT_MAX * 2];
    // The string-table text is used as a format taking the nick and then the folder; missing
    // values print as "".
    snprintf(text, sizeof text, string_table_get(STR_FSERVE_WARNING),
             fserve_warning_nick ? fserve_warning_nick : "",
             fserve_warning_folder ? fserve_warning_folder : "");
    SetDlgItemTextA(dialog, WARN_TEXT, text);
  }
  return warn_common(dialog, message, wparam, "fserve");
}

int dcc_warn_dialog(HWND owner) {
  // With the warning turned off, the answer is yes without asking.
  if (!warn_dcc) return 1;
  return run_dialog(owner, DIALOG_FILE_WARNING, dcc_warn_dlgproc) == 1;
}

int fserve_warn_dialog(HWND owner, const char* nick, const char* folder) {
  if (!warn_fserve) return 1;
  fserve_warning_nick = nick;
  fserve_warning_folder = folder;
  int result = run_dialog(owner, DIALOG_FSERVE_WARNING, fserve_warn_dlgproc) == 1;
  fserve_warning_nick = fserve_warning_folder = nullptr;
  return result;
}

int dcc_autoget_warning(HWND owner) {
  char title[TEXT_MAX];
  string_table_get(STR_AUTOGET_TITLE, title);
  // MB_DEFBUTTON2 makes No the default, so Enter declines auto-get.
  return MessageBoxA(owner, string_table_get(STR_AUTOGET_TEXT), title,
                     MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

// ---------------------------------------------------------------- folder rules

void dcc_folder_rule_build(const dcc_folder_rule_fields* fields, char* out, size_t size) {
  // Builds masks, EXTDIR, EXTAPP, EXTCOM, then EXTOPT:1, leaving out empty parts. Masks "*.mp3",
  // folder "c:\\m\\" and by_nick give "*.mp3EXTDIR:c:\\m\\EXTOPT:1".
  std::string text = trimmed(fields->masks);
  if (fields->folder[0]) text += std::string("EXTDIR:") + fields->folder;
  if (fields->application[0]) text += std::string("EXTAPP:") + fields->application;
  if (fields->command[0]) text += std::string("EXTCOM:") + fields->command;
  if (fields->by_nick) text += "EXTOPT:1";
  str_copy(out, text.c_str(), size);
}

void dcc_folder_rule_split(const char* rule, dcc_folder_rule_fields* out) {
  *out = {};
  char option[40];
  dcc_folder_rule_part(rule, "", out->masks, sizeof out->masks);
  str_copy(out->masks, trimmed(out->masks).c_str(), sizeof out->masks);
  dcc_folder_rule_part(rule, "EXTDIR:", out->folder, sizeof out->folder);
  dcc_folder_rule_part(rule, "EXTAPP:", out->application, sizeof out->application);
  dcc_folder_rule_part(rule, "EXTCOM:", out->command, sizeof out->command);
  dcc_folder_rule_part(rule, "EXTOPT:", option, sizeof option);
  // Only an option of exactly 1 means a folder per nick.
  out->by_nick = atoi(option) == 1;
}

void dcc_folder_rule_display(const char* rule, char* out, size_t size) {
  dcc_folder_rule_fields fields;
  dcc_folder_rule_split(rule, &fields);
  // Masks and folder separated by a tab, which lines them up with the list's tab stop.
  snprintf(out, size, "%s\t%s", fields.masks, fields.folder);
}

// ---------------------------------------------------------------- the Folders page

void dcc_folders_page_load(HWND dialog) {
  page_rules.clear();
  for (line_list* node = dcc_folder_rules; node; node = node->next)
    if (node->text) page_rules.push_back(node->text);
  folders_list_fill(dialog);
}

int dcc_folders_page_command(HWND dialog, int id, int notify) {
  int index = static_cast<int>(SendDlgItemMessageA(dialog, DCC_FOLDERS_LIST, LB_GETCURSEL, 0, 0));
  // No selection, or one outside the working copy, becomes -1.
  if (index < 0 || index >= static_cast<int>(page_rules.size())) index = -1;
  switch (id) {
    case DCC_FOLDERS_ADD:
      folders_edit(dialog, -1);
      return 1;
    case DCC_FOLDERS_EDIT:
      if (index < 0) sound_beep(0);
      else folders_edit(dialog, index);
      return 1;
    case DCC_FOLDERS_DELETE:
      // The default rule stays.
      if (index < 0 || rule_is_default(page_rules[static_cast<size_t>(index)])) {
        sound_beep(0);
        return 1;
      }
      // A deletion reaches the live rules only when the page is saved.
      page_rules.erase(page_rules.begin() + index);
      folders_list_fill(dialog);
      return 1;
    case DCC_FOLDERS_LIST:
      if (notify == LBN_DBLCLK && index >= 0) folders_edit(dialog, index);
      return 1;
  }
  return 0;
}

void dcc_folders_page_save(HWND) {
  std::vector<const char*> lines;
  for (const std::string& rule : page_rules) lines.push_back(rule.c_str());
  dcc_folder_rules_set(lines.data(), static_cast<int>(lines.size()));
  dcc_folder_rules_save();
}

// ---------------------------------------------------------------- the Fserve page

namespace {

// Choices offered in the "back on after" combo, in minutes.
const int ignore_back_minutes[] = {1, 2, 5, 10, 15, 30, 60};

int ignore_back_setting() {
  int minutes = option_get(OPT_DCC_IGNORE_BACK_MINUTES);
  // A stored value of zero or less falls back to DCC_IGNORE_BACK_DEFAULT.
  return minutes > 0 ? minutes : DCC_IGNORE_BACK_DEFAULT;
}

// Counts one per call of dcc_ignore_back_tick while the ignore is off.
int ignore_off_seconds;   // how long the ignore has been off

}  // namespace

void dcc_ignore_back_tick() {
  // With the feature off, or the ignore already on, the count starts over.
  if (!option_get(OPT_DCC_IGNORE_BACK) || dcc_settings.ignore_on) {
    ignore_off_seconds = 0;
    return;
  }
  // Each call counts as one second: with 5 minutes the 300th call turns the ignore back on.
  if (++ignore_off_seconds < ignore_back_setting() * 60) return;
  ignore_off_seconds = 0;
  dcc_settings.ignore_on = 1;
  // A mode other than 1 or 2 becomes 2 when the ignore is switched back on.
  if (dcc_settings.ignore_mode != 1 && dcc_settings.ignore_mode != 2) dcc_settings.ignore_mode = 2;
  dcc_settings_save();
}

void dcc_ignore_page_load(HWND dialog) {
  // Pages without the minutes combo skip this part entirely.
  if (HWND minutes = GetDlgItem(dialog, DCC_IGNORE_BACK_MINUTES)) {
    CheckDlgButton(dialog, DCC_IGNORE_BACK,
                   option_get(OPT_DCC_IGNORE_BACK) ? BST_CHECKED : BST_UNCHECKED);
    SendMessageA(minutes, CB_RESETCONTENT, 0, 0);
    int chosen = 0;
    for (int m : ignore_back_minutes) {
      char text[16];
      snprintf(text, sizeof text, "%d", m);
      LRESULT at = SendMessageA(minutes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // A setting not among the choices leaves the first entry selected.
      if (m == ignore_back_setting()) chosen = static_cast<int>(at);
    }
    SendMessageA(minutes, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  }
  HWND mode = GetDlgItem(dialog, DCC_IGNORE_MODE);
  SendMessageA(mode, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 3; i++)
    SendMessageA(mode, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(string_table_get(STR_IGNORE_DISABLED + i)));
  // Off shows index 0; mode 1 shows 1; any other mode shows 2.
  int selected = dcc_settings.ignore_on ? (dcc_settings.ignore_mode == 1 ? 1 : 2) : 0;
  SendMessageA(mode, CB_SETCURSEL, selected, 0);
  page_masks.clear();
  for (line_list* node = ignored_files; node; node = node->next)
    if (node->text && node->text[0]) page_masks.push_back(node->text);
  masks_list_fill(dialog);
  number_into(dialog, DCC_FSERVE_MAX, dcc_settings.max_fileservers);
  number_into(dialog, DCC_FSERVE_MAX_GETS, dcc_settings.max_gets_per_user);
  number_into(dialog, DCC_FSERVE_TOTAL_CPS, dcc_settings.total_max_cps);
  SetDlgItemTextA(dialog, DCC_FSERVE_ROOT, fserve_home_dir);
  SetDlgItemTextA(dialog, DCC_FSERVE_WELCOME, fserve_welcome_file);
  CheckDlgButton(dialog, DCC_FSERVE_WARNING, warn_fserve ? BST_CHECKED : BST_UNCHECKED);
}

int dcc_ignore_page_command(HWND dialog, int id, int) {
  switch (id) {
    case DCC_IGNORE_ADD: {
      std::string mask = trimmed(item_text(dialog, DCC_IGNORE_MASK_TEXT).c_str());
      // A mask is one word: commas separate the stored list.
      if (mask.empty() || mask.find(',') != std::string::npos ||
          mask.find(' ') != std::string::npos) {
        sound_beep(0);
        return 1;
      }
      for (const std::string& have : page_masks)
        if (_stricmp(have.c_str(), mask.c_str()) == 0) return 1;
      page_masks.push_back(mask);
      masks_list_fill(dialog);
      SetDlgItemTextA(dialog, DCC_IGNORE_MASK_TEXT, "");
      return 1;
    }
    case DCC_IGNORE_DELETE: {
      int index = static_cast<int>(SendDlgItemMessageA(dialog, DCC_IGNORE_MASKS, LB_GETCURSEL, 0, 0));
      if (index < 0 || index >= static_cast<int>(page_masks.size())) {
        sound_beep(0);
        return 1;
      }
      page_masks.erase(page_masks.begin() + index);
      masks_list_fill(dialog);
      return 1;
    }
    case DCC_FSERVE_ROOT_BROWSE:
      browse_into(dialog, DCC_FSERVE_ROOT, FILE_DIALOG_FOLDER, "Root folder");
      return 1;
    case DCC_FSERVE_WELCOME_BROWSE: {
      char folder[MAX_PATH], name[MAX_PATH], initial[MAX_PATH * 2];
      file_dialog_split(item_text(dialog, DCC_FSERVE_WELCOME).c_str(), folder, sizeof folder,
                        name, sizeof name);
      snprintf(initial, sizeof initial, "%s*.txt", folder);
      if (file_dialog_open(dialog, FILE_DIALOG_OPEN, nullptr, 0, initial))
        SetDlgItemTextA(dialog, DCC_FSERVE_WELCOME, file_dialog_path);
      return 1;
    }
    // Claimed with no action here; their values are read only when the page is saved.
    case DCC_IGNORE_MODE:
    case DCC_IGNORE_MASKS:
    case DCC_IGNORE_MASK_TEXT:
    case DCC_IGNORE_BACK:
    case DCC_IGNORE_BACK_MINUTES:
    case DCC_FSERVE_MAX:
    case DCC_FSERVE_MAX_GETS:
    case DCC_FSERVE_TOTAL_CPS:
    case DCC_FSERVE_ROOT:
    case DCC_FSERVE_WELCOME:
    case DCC_FSERVE_WARNING:
      return 1;
  }
  return 0;
}

void dcc_ignore_page_save(HWND dialog) {
  if (HWND minutes = GetDlgItem(dialog, DCC_IGNORE_BACK_MINUTES)) {
    option_set(OPT_DCC_IGNORE_BACK, IsDlgButtonChecked(dialog, DCC_IGNORE_BACK) == BST_CHECKED);
    LRESULT at = SendMessageA(minutes, CB_GETCURSEL, 0, 0);
    // Writes the minutes only when a valid entry is selected.
    if (at >= 0 && at < static_cast<LRESULT>(sizeof ignore_back_minutes / sizeof ignore_back_minutes[0]))
      option_set(OPT_DCC_IGNORE_BACK_MINUTES, ignore_back_minutes[at]);
  }
  int mode = static_cast<int>(SendDlgItemMessageA(dialog, DCC_IGNORE_MODE, CB_GETCURSEL, 0, 0));
  dcc_settings.ignore_on = mode == 1 || mode == 2;
  // While the ignore is off, the previous mode is kept for when it is turned on again.
  if (dcc_settings.ignore_on) dcc_settings.ignore_mode = mode;
  line_list_free(ignored_files);
  ignored_files = nullptr;
  std::string joined;
  for (const std::string& mask : page_masks) {
    ignored_files = line_list_insert(ignored_files, mask.c_str(), LINE_APPEND, 0);
    // A mask that would make the stored line reach TEXT_MAX is left out of that line but stays in
    // the live list.
    if (joined.size() + mask.size() + 1 >= TEXT_MAX) continue;
    if (!joined.empty()) joined += ',';
    joined += mask;
  }
  ini_write("text", "ignore", joined.c_str(), ini_path);
  int fileservers = number_from(dialog, DCC_FSERVE_MAX, dcc_settings.max_fileservers);
  // A negative count is stored as 0; an empty field keeps the current value.
  dcc_settings.max_fileservers = fileservers < 0 ? 0 : fileservers;
  int gets = number_from(dialog, DCC_FSERVE_MAX_GETS, dcc_settings.max_gets_per_user);
  dcc_settings.max_gets_per_user = gets < 0 ? 0 : gets;
  int cps = number_from(dialog, DCC_FSERVE_TOTAL_CPS, dcc_settings.total_max_cps);
  // Zero or less is stored as 0; values from 1 to 127 are raised to 128, e.g. 100 becomes 128.
  dcc_settings.total_max_cps = cps <= 0 ? 0 : cps < 128 ? 128 : cps;
  dcc_settings_save();
  str_copy(fserve_home_dir, trimmed(item_text(dialog, DCC_FSERVE_ROOT).c_str()).c_str(),
           sizeof fserve_home_dir);
  // Only a non-empty root folder gets a trailing separator.
  if (fserve_home_dir[0]) folder_path_end_with_slash(fserve_home_dir, sizeof fserve_home_dir);
  str_copy(fserve_welcome_file, trimmed(item_text(dialog, DCC_FSERVE_WELCOME).c_str()).c_str(),
           sizeof fserve_welcome_file);
  ini_write("fileserver", "homedir", fserve_home_dir, ini_path);
  ini_write("fileserver", "welcome", fserve_welcome_file, ini_path);
  warn_fserve = IsDlgButtonChecked(dialog, DCC_FSERVE_WARNING) == BST_CHECKED;
  ini_write("warn", "fserve", warn_fserve ? "on" : "off", ini_path);
}

// ---------------------------------------------------------------- DCC > Options and Server

namespace {

// The send request policy the DCC page shows, so that a switch to auto-get knows what it
// goes back to when the user says No; -1 while no DCC page is open.
int shown_send_policy = -1;

// The fields of the DCC settings that the Options page shows.
struct dcc_setting_row {
  int id;
  // Member pointer, so one loop loads and saves every listed field of dcc_settings.
  int dcc_settings_rec::*value;
};

const dcc_setting_row option_checks[] = {
    {IDC_OPT_DO_BEEP_SEND, &dcc_settings_rec::beep_send},
    {IDC_OPT_DO_BEEP_GET, &dcc_settings_rec::beep_get},
    {IDC_OPT_DO_BEEP_CHAT, &dcc_settings_rec::beep_chat},
    {IDC_OPT_DO_CLOSE_SEND, &dcc_settings_rec::close_send},
    {IDC_OPT_DO_CLOSE_GET, &dcc_settings_rec::close_get},
    {IDC_OPT_DO_CLOSE_CHAT, &dcc_settings_rec::close_chat},
};

const dcc_setting_row option_numbers[] = {
    {IDC_OPT_DO_TO_DIALOG, &dcc_settings_rec::dialog_timeout},
    {IDC_OPT_DO_TO_TRANSFER, &dcc_settings_rec::transfer_timeout},
    {IDC_OPT_DO_TO_FSERVE, &dcc_settings_rec::fserve_timeout},
    {IDC_OPT_DO_PORT_FIRST, &dcc_settings_rec::port_first},
    {IDC_OPT_DO_PORT_LAST, &dcc_settings_rec::port_last},
    {IDC_OPT_DO_MAX_SENDS, &dcc_settings_rec::max_remote_sends},
};

// The DCC Server page's switches.
struct dcc_check_row {
  int id;
  // Points straight at the global switch that the page loads and saves.
  int* value;
};

const dcc_check_row server_checks[] = {
    {IDC_OPT_DS_ON, &dcc_server_enabled},         {IDC_OPT_DS_SEND, &dcc_server_options.send},
    {IDC_OPT_DS_CHAT, &dcc_server_options.chat},  {IDC_OPT_DS_FSERVE, &dcc_server_options.fserve},
    {IDC_OPT_DS_DNS, &dcc_server_options.lookup},
};

void check_into(HWND dialog, int id, int value) {
  CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
}

int checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// A number field: what it holds, or `fallback` when it is empty or no number.
int number_field(HWND dialog, int id, int fallback) {
  BOOL ok = FALSE;
  UINT value = GetDlgItemInt(dialog, id, &ok, FALSE);
  // A failed parse, or a value over 1000000000, gives the fallback, which keeps the cast to int in
  // range.
  return ok && value <= 1000000000u ? static_cast<int>(value) : fallback;
}

void send_policy_show(HWND dialog, int policy) {
  const int radios[3] = {IDC_OPT_DCC_SEND_ASK, IDC_OPT_DCC_SEND_AUTO, IDC_OPT_DCC_SEND_IGNORE};
  for (int i = 0; i < 3; i++) CheckDlgButton(dialog, radios[i], i == policy ? BST_CHECKED : BST_UNCHECKED);
}

void options_page_load(HWND dialog) {
  for (const dcc_setting_row& row : option_checks) check_into(dialog, row.id, dcc_settings.*row.value);
  for (const dcc_setting_row& row : option_numbers) {
    // The edit limit of 5 digits matches a port number's width.
    SendDlgItemMessageA(dialog, row.id, EM_LIMITTEXT, 5, 0);
    SetDlgItemInt(dialog, row.id, static_cast<UINT>(dcc_settings.*row.value), FALSE);
  }
  CheckDlgButton(dialog, IDC_OPT_DO_WARNING, warn_dcc ? BST_CHECKED : BST_UNCHECKED);
}

// The fields go through the reader of the stored line, so that they are held to the same
// limits as a value written by hand.
void options_page_save(HWND dialog) {
  // Starts from the current settings so fields the page does not show pass through unchanged.
  dcc_settings_rec edited = dcc_settings;
  for (const dcc_setting_row& row : option_checks) edited.*row.value = checked(dialog, row.id);
  for (const dcc_setting_row& row : option_numbers)
    edited.*row.value = number_field(dialog, row.id, dcc_settings.*row.value);
  char text[TEXT_MAX];
  dcc_settings_format(&edited, text, sizeof text);
  dcc_settings_parse(text, &dcc_settings);
  // The global port range follows the values as parsed, not as typed.
  dcc_port_first = dcc_settings.port_first;
  dcc_port_last = dcc_settings.port_last;
  dcc_settings_save();
  warn_dcc = checked(dialog, IDC_OPT_DO_WARNING);
  ini_write("warn", "dcc", warn_dcc ? "on" : "off", ini_path);
}

void server_page_load(HWND dialog) {
  for (const dcc_check_row& row : server_checks) check_into(dialog, row.id, *row.value);
  SendDlgItemMessageA(dialog, IDC_OPT_DS_PORT, EM_LIMITTEXT, 5, 0);
  SetDlgItemInt(dialog, IDC_OPT_DS_PORT, static_cast<UINT>(dcc_server_options.port), FALSE);
}

// The listener follows at once: it opens, closes or moves to the new port.
void server_page_save(HWND dialog) {
  int was_enabled = dcc_server_enabled;
  int old_port = dcc_server_options.port;
  for (const dcc_check_row& row : server_checks) *row.value = checked(dialog, row.id);
  int port = number_field(dialog, IDC_OPT_DS_PORT, old_port);
  // A port outside 1–65535 keeps the old one.
  if (port >= 1 && port <= 65535) dcc_server_options.port = port;
  // Restarts the listener when it is switched on or off, when its port changes while on, or when
  // it should be listening but is not.
  if (dcc_server_enabled != was_enabled || (dcc_server_enabled && old_port != dcc_server_options.port) ||
      (dcc_server_enabled && !dcc_server_listening())) {
    dcc_server_listen(dcc_server_enabled);
    // A listener that failed to open turns the setting off before it is saved.
    if (dcc_server_enabled && !dcc_server_listening()) dcc_server_enabled = 0;
  }
  dcc_server_settings_save();
}

}  // namespace

void dcc_options_pages_load(HWND dialog) {
  // Each page is loaded only when its controls exist in this dialog.
  if (GetDlgItem(dialog, IDC_OPT_DO_BEEP_SEND)) options_page_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_DS_ON)) server_page_load(dialog);
  // -1 when the page with the send-policy radios is not shown, which makes
  // dcc_options_pages_command ignore clicks.
  shown_send_policy = GetDlgItem(dialog, IDC_OPT_DCC_SEND_AUTO) ? option_get(OPT_DCC_SEND_REQUEST) : -1;
}

int dcc_options_pages_command(HWND dialog, int id, int notify) {
  // Only button clicks count, and only while the send-policy page is open.
  if (notify != BN_CLICKED || shown_send_policy < 0) return 0;
  int chosen = id == IDC_OPT_DCC_SEND_ASK ? 0 : id == IDC_OPT_DCC_SEND_AUTO ? 1
               : id == IDC_OPT_DCC_SEND_IGNORE ? 2 : -1;
  if (chosen < 0) return 0;
  // Switching to auto-get asks first; No keeps the policy shown before.
  if (chosen == 1 && shown_send_policy != 1 && !dcc_autoget_warning(dialog)) chosen = shown_send_policy;
  shown_send_policy = chosen;
  send_policy_show(dialog, chosen);
  return 1;
}

void dcc_options_pages_save(HWND dialog) {
  if (GetDlgItem(dialog, IDC_OPT_DO_BEEP_SEND)) options_page_save(dialog);
  if (GetDlgItem(dialog, IDC_OPT_DS_ON)) server_page_save(dialog);
  // Closes the send-policy tracking until the page is loaded again.
  shown_send_policy = -1;
}
