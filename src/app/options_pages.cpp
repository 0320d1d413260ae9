// The Options pages whose settings live above the window system: the server list and the
// Connect button, ident, the proxy, Perform, the browser and mail program, the DCC pages and
// the browse buttons. Added to the dialog at start-up.
#include "app/options_pages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/dialog.h"
#include "core/ids.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_options.h"
#include "dcc/dragdrop.h"
#include "ui/file_dialog.h"
#include "dcc/small_dialogs.h"
#include "irc/channel.h"
#include "irc/finger.h"
#include "irc/ident.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "irc/service_socket.h"
#include "remote/agent_options.h"
#include "remote/dde.h"
#include "remote/editor.h"
#include "remote/perform.h"
#include "remote/script_files.h"
#include "remote/shell.h"
#include "resource.h"
#include "ui/event_sounds.h"
#include "ui/lock.h"
#include "ui/options.h"
#include "ui/sound.h"

namespace {

// A control with this ID shows that the dialog holds the DCC folders page: pages_load,
// pages_command and pages_save call the dcc_folders_page functions only when GetDlgItem finds it.
constexpr int FOLDERS_FIRST_ID = 589;
// Used in the same way for the DCC ignore page: the dcc_ignore_page functions are called only when
// the dialog has a control with this ID.
constexpr int FSERVE_FIRST_ID = 544;

// ---- the Add/Edit Server dialog (60)

char server_item[TEXT_MAX];   // the entry edited, "" to add; the new entry on OK
// Set by connect_command before dialog 60 runs: nonzero for Edit. It chooses the title and the OK
// button's text, and makes WM_INITDIALOG split server_item into the fields.
int server_item_editing = 0;

// Caps the number of characters the user can type into the edit control with this ID.
void limit(HWND dialog, int id, int n) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(n), 0);
}

// Shares server_item with connect_command. On OK the dialog writes the new entry back into
// server_item and ends with 1. Cancel, or an edited entry that cannot be read, ends it with 0, and
// the caller then changes nothing.
INT_PTR CALLBACK server_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetWindowTextA(dialog, string_table_get(server_item_editing ? 4301 : 4302));
    if (server_item_editing) SetDlgItemTextA(dialog, IDOK, string_table_get(4303));
    limit(dialog, 130, 60);
    limit(dialog, 131, 70);
    limit(dialog, 132, 60);
    limit(dialog, 133, 60);
    limit(dialog, 134, 50);
    if (server_item_editing) {
      // description SERVER:host:ports[:password]GROUP:group
      // The ":" after the host: the one of "GROUP:" does not count.
      const char* server = strstr(server_item, "SERVER:");
      // GROUP: is searched for only after SERVER:, so a GROUP: marker inside the description does
      // not count.
      const char* group = server ? strstr(server + 7, "GROUP:") : nullptr;
      const char* colon = server ? strchr(server + 7, ':') : nullptr;
      // If the first colon after SERVER: is the one in GROUP:, the entry has no host:ports part.
      // For example "NetSERVER:irc.exGROUP:x" is refused with a beep, and the dialog closes before
      // it shows.
      if (!server || !colon || (group && colon >= group)) {
        MessageBeep(0);
        EndDialog(dialog, 0);
        return TRUE;
      }
      server_entry_parts parts;
      server_entry_split(server_item, &parts);
      SetDlgItemTextA(dialog, 130, parts.description);
      SetDlgItemTextA(dialog, 131, parts.host);
      // The stored ports text may carry ":password". It is split at its first colon:
      // "6667,7000:secret" shows "6667,7000" in the ports field and "secret" in the password
      // field.
      char ports[300];
      str_copy(ports, parts.ports, sizeof ports);
      char* password = strchr(ports, ':');
      if (password) *password++ = 0;
      SetDlgItemTextA(dialog, 132, ports);
      SetDlgItemTextA(dialog, 133, parts.group);
      SetDlgItemTextA(dialog, 134, password ? password : "");
    }
    // The fields are filled before the dialog is placed and shown.
    dialog_place(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (id != IDOK) return FALSE;
  // As large as the fields of a stored entry: an entry edited keeps what it held.
  char description[sizeof server_entry_parts::description], host[sizeof server_entry_parts::host],
      ports[sizeof server_entry_parts::ports], group[sizeof server_entry_parts::group],
      password[sizeof server_entry_parts::ports];
  // Each field is read into a buffer sized to the matching stored field, so over-long text is cut
  // to that size.
  GetDlgItemTextA(dialog, 130, description, sizeof description);
  GetDlgItemTextA(dialog, 131, host, sizeof host);
  GetDlgItemTextA(dialog, 132, ports, sizeof ports);
  GetDlgItemTextA(dialog, 133, group, sizeof group);
  GetDlgItemTextA(dialog, 134, password, sizeof password);
  // The entry's own separators may not appear inside its fields.
  for (char* field : {description, host, ports, group, password})
    for (char* p = field; *p; p++)
      if (static_cast<unsigned char>(*p) < 32) *p = ' ';
  // The host is cut at its first colon or space. A typed "irc.example.net:6667" keeps only the
  // host. A host that begins with a space or a colon becomes empty and is refused below.
  for (char* p = host; *p; p++)
    if (*p == ':' || *p == ' ') *p = 0;
  // A field holding the entry's own markers would change what the entry reads as.
  const int fields[5] = {130, 131, 132, 133, 134};
  // Kept in the same order as fields, so the field whose text holds a marker is the one that gets
  // the focus.
  char* texts[5] = {description, host, ports, group, password};
  // Only the first offending field is reported. The dialog stays open for the user to correct it.
  for (int i = 0; i < 5; i++)
    if (strstr(texts[i], "SERVER:") || strstr(texts[i], "GROUP:")) {
      MessageBeep(0);
      SetFocus(GetDlgItem(dialog, fields[i]));
      return TRUE;
    }
  // The description and the host are required. The raw text is read into 8 characters only to see
  // whether anything was typed. For the host, the cleaned text must also be non-empty.
  for (int field : {130, 131}) {
    char text[8] = "";
    GetDlgItemTextA(dialog, field, text, sizeof text);
    if (!text[0] || (field == 131 && !host[0])) {
      MessageBeep(0);
      SetFocus(GetDlgItem(dialog, field));
      return TRUE;
    }
  }
  // Another entry with this description is refused (editing may keep its own).
  server_entry_parts old;
  // An entry being edited may keep its own description in any case. Any other match refuses the
  // new text with a message and puts the focus back on the description.
  bool same = server_item_editing && server_entry_split(server_item, &old) &&
              _stricmp(old.description, description) == 0;
  if (!same && server_list_find_entry(description)) {
    MessageBoxA(dialog, string_table_get(4304), "Varn32", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, 130));
    return TRUE;
  }
  // The ports default to 6667 when left empty, and the ":" before the password is written only
  // when there is a password. Description "Home", host "irc.example.net", no ports, no password
  // and group "Main" give "HomeSERVER:irc.example.net:6667GROUP:Main". snprintf cuts the result to
  // server_item's size.
  snprintf(server_item, sizeof server_item, "%sSERVER:%s:%s%s%sGROUP:%s", description, host,
           ports[0] ? ports : "6667", password[0] ? ":" : "", password, group);
  // A result of 1 is what tells connect_command to store server_item.
  EndDialog(dialog, 1);
  return TRUE;
}

// ---- the Advanced dialog (708): random local ports and the address to bind to

INT_PTR CALLBACK advanced_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CheckDlgButton(dialog, 101, random_ports ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 102, bind_local_ip ? BST_CHECKED : BST_UNCHECKED);
    limit(dialog, 103, 15);
    SetDlgItemTextA(dialog, 103, local_ip_text);
    dialog_place(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (id != IDOK) return FALSE;
  char address[32] = "";
  GetDlgItemTextA(dialog, 103, address, sizeof address);
  int bind = IsDlgButtonChecked(dialog, 102) == BST_CHECKED;
  // Only a dotted address is kept: the text ends up in every bind.
  unsigned a, b, c, d;
  char rest;
  bool dotted = sscanf(address, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4 && a < 256 &&
                b < 256 && c < 256 && d < 256;
  // An empty address is accepted only when binding is off. With binding on, or with any text
  // typed, the address must be dotted. The dialog stays open with the focus on the address.
  if ((bind || address[0]) && !dotted) {
    MessageBeep(0);
    SetFocus(GetDlgItem(dialog, 103));
    return TRUE;
  }
  // Nothing is applied until the address has passed. Then all three values are set and written
  // under [ports] in the settings file.
  random_ports = IsDlgButtonChecked(dialog, 101) == BST_CHECKED;
  bind_local_ip = bind;
  str_copy(local_ip_text, address, sizeof local_ip_text);
  ini_write("ports", "random", random_ports ? "on" : "off", ini_path);
  ini_write("ports", "bind", bind_local_ip ? "on" : "off", ini_path);
  ini_write("ports", "address", local_ip_text, ini_path);
  EndDialog(dialog, 1);
  return TRUE;
}

// ---- Connect page

HWND group_combo(HWND dialog) { return GetDlgItem(dialog, IDC_OPT_SERVER_GROUP); }
HWND server_combo(HWND dialog) { return GetDlgItem(dialog, IDC_OPT_SERVER_LIST); }

// The group combo and the server combo are refilled, and the current server is selected. When
// nothing gets selected, the first row is chosen, so chosen_entry has an entry whenever the list
// has any rows.
void connect_lists_fill(HWND dialog) {
  server_group_combo_fill(group_combo(dialog));
  server_combo_fill(server_combo(dialog));
  server_combo_select(server_combo(dialog));
  if (SendMessageA(server_combo(dialog), CB_GETCURSEL, 0, 0) == CB_ERR)
    SendMessageA(server_combo(dialog), CB_SETCURSEL, 0, 0);
}

// The entry of the chosen server, or NULL.
line_list* chosen_entry(HWND dialog) {
  // The combo's rows hold entry descriptions, and the entry is looked up in the server list by
  // that text.
  char description[90] = "";
  LRESULT at = SendMessageA(server_combo(dialog), CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return nullptr;
  SendMessageA(server_combo(dialog), CB_GETLBTEXT, static_cast<WPARAM>(at),
               reinterpret_cast<LPARAM>(description));
  return server_list_find_entry(description);
}

// CB_SELECTSTRING with -1 searches the whole combo and selects the first row that begins with the
// description, ignoring case. This is used to show the entry just added or edited.
void select_description(HWND dialog, const char* entry) {
  server_entry_parts parts;
  if (!server_entry_split(entry, &parts)) return;
  SendMessageA(server_combo(dialog), CB_SELECTSTRING, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(parts.description));
}

// "Move to top of list on connect": the entry connected to becomes the first of the list.
void server_entry_to_top(const char* entry) {
  server_entry_parts parts;
  if (!server_entry_split(entry, &parts)) return;
  line_list* node = server_list_find_entry(parts.description);
  // An entry that is not found, or is already first, needs nothing done. Otherwise it is moved to
  // the front and the list is saved to its file.
  if (!node || node == server_entries) return;
  server_entries = line_list_move_to_front(server_entries, node);
  server_list_save(server_entries, server_list_file());
}

// Returns 1 for every ID that belongs to the Connect page, handled or not, and 0 otherwise, so
// that pages_command goes on to the other pages.
int connect_command(HWND dialog, int id, int notify) {
  switch (id) {
    case IDC_OPT_SERVER_GROUP:
      if (notify == CBN_SELCHANGE) {
        // The chosen group's text is copied into server_filter before the server combo is
        // refilled. The first server of the new list is then selected.
        LRESULT at = SendMessageA(group_combo(dialog), CB_GETCURSEL, 0, 0);
        if (at != CB_ERR)
          SendMessageA(group_combo(dialog), CB_GETLBTEXT, static_cast<WPARAM>(at),
                       reinterpret_cast<LPARAM>(server_filter));
        server_combo_fill(server_combo(dialog));
        SendMessageA(server_combo(dialog), CB_SETCURSEL, 0, 0);
      }
      return 1;
    // The server combo's own notifications are claimed, with nothing to do.
    case IDC_OPT_SERVER_LIST: return 1;
    case IDC_OPT_C_ADVANCED:
      // The Advanced dialog writes its settings itself on OK, so nothing follows it here.
      if (notify == BN_CLICKED) run_dialog(dialog, 708, advanced_dialog_proc);
      return 1;
    case IDC_OPT_SERVER_ADD:
    case IDC_OPT_SERVER_EDIT: {
      // Add starts from an empty server_item. Edit copies the chosen entry's text into it, and
      // with no chosen entry it beeps and stops.
      server_item_editing = id == IDC_OPT_SERVER_EDIT;
      server_item[0] = 0;
      if (server_item_editing) {
        line_list* entry = chosen_entry(dialog);
        if (!entry) {
          MessageBeep(0);
          return 1;
        }
        str_copy(server_item, entry->text, sizeof server_item);
      }
      // The entry as it was before the dialog overwrites server_item. For a rename, the old node
      // is found by this copy's description.
      char before[TEXT_MAX];
      str_copy(before, server_item, sizeof before);
      // Cancel, or an unreadable entry (result 0), leaves the list and its file untouched.
      if (run_dialog(dialog, 60, server_dialog_proc) != 1) return 1;
      if (server_item_editing) {
        // A renamed entry replaces the old one in its place.
        server_entry_parts old, now;
        server_entry_split(before, &old);
        server_entry_split(server_item, &now);
        if (_stricmp(old.description, now.description) != 0) {
          line_list* old_node = server_list_find_entry(old.description);
          // A node is made on its own for the edited text and spliced in at the old node. If no
          // node could be made, the old entry stays as it was.
          line_list* node = line_list_insert(nullptr, server_item, LINE_APPEND, 0);
          if (node) {
            server_entries = line_list_splice(server_entries, old_node, node);
            if (old_node) server_entries = line_list_remove(server_entries, old_node);
          }
        } else {
          server_combo_save(server_item);
        }
      } else {
        // A new entry, or an edited one that keeps its description, is handed to
        // server_combo_save.
        server_combo_save(server_item);
      }
      // After any stored change, the list is saved, both combos are refilled and the new text's
      // description is selected.
      server_list_save(server_entries, server_list_file());
      connect_lists_fill(dialog);
      select_description(dialog, server_item);
      return 1;
    }
    case IDC_OPT_SERVER_DELETE: {
      line_list* entry = chosen_entry(dialog);
      if (!entry) {
        MessageBeep(0);
        return 1;
      }
      // The chosen entry is removed from the list and the file is saved before the combos are
      // refilled.
      server_entries = line_list_remove(server_entries, entry);
      server_list_save(server_entries, server_list_file());
      connect_lists_fill(dialog);
      return 1;
    }
    case IDC_OPT_SERVER_SORT:
      // The order the sort leaves in the list is saved at once.
      server_list_sort(server_combo(dialog));
      server_list_save(server_entries, server_list_file());
      return 1;
    case IDC_OPT_SERVER_CONNECT: {
      // Like OK, then the frame's Connect; a connection under way or up is ended first.
      line_list* chosen = chosen_entry(dialog);
      // The entry's text is copied before OK runs, so it is still at hand after the dialog has
      // saved its pages and possibly closed.
      std::string entry = chosen && chosen->text ? chosen->text : "";
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // A dialog still there and visible means OK did not end it. Connect then goes no further.
      if (IsWindow(dialog) && GetDlgItem(dialog, IDOK) && IsWindowVisible(dialog)) return 1;
      if (option_get(OPT_MOVE_SERVER_TO_TOP) && !entry.empty()) server_entry_to_top(entry.c_str());
      // A connection under way or up is announced in the status window, with message 1507 when
      // connected and 1508 while connecting, and then dropped.
      if (server_connection.connecting || server_connection.connected) {
        window_print(status_window, string_table_get(server_connection.connected ? 1507 : 1508), 1);
        server_disconnect(nullptr);
      }
      // Connect is posted rather than sent, so it runs from the message loop after the dialog is
      // gone.
      if (main_window) PostMessageA(main_window, WM_COMMAND, CMD_CONNECT, 0);
      return 1;
    }
    case IDC_OPT_INVISIBLE_CHECK:
      // The invisible mode changes at once only while connected, with MODE on the own nick. When
      // not connected nothing is sent here.
      if (notify == BN_CLICKED && server_connection.connected) {
        char line[128];
        snprintf(line, sizeof line,
                 IsDlgButtonChecked(dialog, id) == BST_CHECKED ? "MODE %s +i\n" : "MODE %s -i\n",
                 server_own_nick());
        server_send_line(line, 0);
      }
      return 1;
  }
  return 0;
}

// ---- browse buttons

// The file or folder dialog starts where the edit's path is; with a mask ("*.exe") it starts
// in the path's folder and shows the files of the mask ("%s*.exe").
int browse(HWND dialog, int edit_id, int kind, int title_id, const char* mask = nullptr) {
  // Always returns 1, so pages_command can return its result directly. A cancelled dialog leaves
  // the edit unchanged. A chosen path of MAX_PATH characters or more is refused with a beep.
  char initial[MAX_PATH] = "";
  GetDlgItemTextA(dialog, edit_id, initial, sizeof initial);
  if (mask) {
    char folder[MAX_PATH] = "", name[MAX_PATH] = "";
    file_dialog_split(initial, folder, sizeof folder, name, sizeof name);
    snprintf(initial, sizeof initial, "%s%s", folder, mask);
  }
  if (!file_dialog_open(dialog, kind, string_table_get(title_id), 0, initial)) return 1;
  if (strlen(file_dialog_path) >= MAX_PATH) {
    MessageBeep(0);
    return 1;
  }
  SetDlgItemTextA(dialog, edit_id, file_dialog_path);
  return 1;
}

// ---- Drag Drop page: the plain and the Shift list are edited as text, one rule a line; the
// radio buttons choose the list the edit shows.

std::string dragdrop_text[2];
// 0 when the edit shows the plain list, 1 for the Shift list. The text of the list not shown waits
// in dragdrop_text.
int dragdrop_shown = 0;

// Each rule is followed by CR LF, so an empty list gives an empty text.
std::string rules_text(const line_list* list) {
  std::string text;
  for (const line_list* node = list; node; node = node->next) {
    text += node->text;
    text += "\r\n";
  }
  return text;
}

// The buffer is sized from the reported length plus the terminator. It is then cut to what was
// actually copied, in case fewer characters came back.
std::string window_text(HWND control) {
  int n = GetWindowTextLengthA(control);
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  GetWindowTextA(control, &text[0], n + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

// Both texts are taken from the live lists, and the page opens on the plain list.
void dragdrop_page_load(HWND dialog) {
  dragdrop_text[0] = rules_text(dragdrop_rules);
  dragdrop_text[1] = rules_text(dragdrop_shift_rules);
  dragdrop_shown = 0;
  CheckRadioButton(dialog, IDC_OPT_DD_NOKEY, IDC_OPT_DD_SHIFT, IDC_OPT_DD_NOKEY);
  SetDlgItemTextA(dialog, IDC_OPT_DD_LINES, dragdrop_text[0].c_str());
}

// Choosing the list already shown does nothing. Otherwise the edit's text is kept in the shown
// list's slot before the other list's text replaces it, so changes to either list survive
// switching back and forth.
void dragdrop_page_show(HWND dialog, int which) {
  if (which == dragdrop_shown) return;
  dragdrop_text[dragdrop_shown] = window_text(GetDlgItem(dialog, IDC_OPT_DD_LINES));
  dragdrop_shown = which;
  SetDlgItemTextA(dialog, IDC_OPT_DD_LINES, dragdrop_text[which].c_str());
}

// The text in the edit is taken first, since only the other list is kept in its slot. The old
// lists are freed before both are rebuilt from text.
void dragdrop_page_save(HWND dialog) {
  dragdrop_text[dragdrop_shown] = window_text(GetDlgItem(dialog, IDC_OPT_DD_LINES));
  line_list_free(dragdrop_rules);
  line_list_free(dragdrop_shift_rules);
  dragdrop_rules = options_rules_from_text(dragdrop_text[0].c_str());
  dragdrop_shift_rules = options_rules_from_text(dragdrop_text[1].c_str());
  dragdrop_save();
  dragdrop_load();   // an emptied list takes its default lines again
}

// ---- Sounds page: the sound of each event; the list shows the events in this order.

const int sound_event_ids[EVENT_SOUND_ID_COUNT] = {
    EVENT_SOUND_ID_SEND,      EVENT_SOUND_ID_DCCFAIL, EVENT_SOUND_ID_DISCONNECT,
    EVENT_SOUND_ID_FLASH,     EVENT_SOUND_ID_HIGHLIGHT, EVENT_SOUND_ID_INVITE,
    EVENT_SOUND_ID_NOTICE,    EVENT_SOUND_ID_QUERY};
// Kept parallel to sound_event_ids: row r of the list shows name r and edits the sound of ID r.
const char* const sound_event_names[EVENT_SOUND_ID_COUNT] = {
    "DCC Send", "DCC Fail", "Disconnect", "Flash", "Highlight", "Invite", "Notice", "Query/Chat"};
std::string sound_copy[EVENT_SOUND_ID_COUNT];   // by row of the list; "" none
// The two fixed rows of the combo. sound_combo_path maps them back to "" and EVENT_SOUND_BEEP.
constexpr const char* NO_SOUND = "No Sound";
constexpr const char* EVENT_BEEP = "Event Beep";

HWND sound_combo(HWND dialog) { return GetDlgItem(dialog, IDC_OPT_SND_SOUND); }

// The combo offers "No Sound", "Event Beep" and the sound files of the sound folder; a chosen
// file elsewhere is shown by its full path.
void sound_combo_show(HWND dialog, const std::string& path) {
  // The combo is rebuilt each time a row is chosen. It takes the two fixed rows, then the files
  // matching each mask in waves_dir, with folders skipped.
  HWND combo = sound_combo(dialog);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NO_SOUND));
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EVENT_BEEP));
  for (const char* mask : {"*.wav", "*.mid", "*.mp3"}) {
    std::string pattern = std::string(waves_dir) + mask;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // A path is shown by its file name only when it lies directly in waves_dir: it begins with the
  // folder, ignoring case, and has no further backslash. With waves_dir "C:\Varn\sounds\",
  // "C:\Varn\sounds\ding.wav" shows as "ding.wav", but "C:\Varn\sounds\old\ding.wav" keeps its
  // full path.
  std::string shown = path;
  size_t folder = strlen(waves_dir);
  if (!path.empty() && path.size() > folder && _strnicmp(path.c_str(), waves_dir, folder) == 0 &&
      path.find('\\', folder) == std::string::npos)
    shown = path.substr(folder);
  if (path.empty()) shown = NO_SOUND;
  if (_stricmp(path.c_str(), EVENT_SOUND_BEEP) == 0) shown = EVENT_BEEP;
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(shown.c_str()));
  // A file outside the folder, or one not found in it, is added as its own row so that it can
  // still be selected.
  if (at == CB_ERR)
    at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// The full path of the combo's choice; "" for "No Sound", EVENT_SOUND_BEEP for "Event Beep".
std::string sound_combo_path(HWND dialog) {
  HWND combo = sound_combo(dialog);
  LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return std::string();
  char item[MAX_PATH] = "";
  if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) >= MAX_PATH) return std::string();
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
  if (!strcmp(item, NO_SOUND)) return std::string();
  if (!strcmp(item, EVENT_BEEP)) return EVENT_SOUND_BEEP;
  if (strchr(item, '\\')) return item;
  return std::string(waves_dir) + item;
}

// Gives -1 when no event is selected or the selection lies outside the table, and callers then
// change nothing.
int sound_row(HWND dialog) {
  LRESULT row = SendDlgItemMessageA(dialog, IDC_OPT_SND_EVENTS, LB_GETCURSEL, 0, 0);
  return row >= 0 && row < EVENT_SOUND_ID_COUNT ? static_cast<int>(row) : -1;
}

// Each event's sound is copied into sound_copy by row. The page edits only these copies until OK.
void sounds_page_load(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_OPT_SND_EVENTS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int row = 0; row < EVENT_SOUND_ID_COUNT; row++) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sound_event_names[row]));
    sound_copy[row] = event_sound_for(sound_event_ids[row], nullptr);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  sound_combo_show(dialog, sound_copy[0]);
}

// The three MCI aliases are closed first, so a sound still open from an earlier test does not hold
// its device.
void sounds_page_test(HWND dialog) {
  for (const char* alias : {"varnwav", "varnmid", "varnmp3"}) {
    char command[32];
    snprintf(command, sizeof command, "close %s", alias);
    sound_mci_command(command, nullptr);
  }
  char item[MAX_PATH] = "";
  LRESULT at = SendMessageA(sound_combo(dialog), CB_GETCURSEL, 0, 0);
  if (at != CB_ERR && SendMessageA(sound_combo(dialog), CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < MAX_PATH)
    SendMessageA(sound_combo(dialog), CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
  // Event Beep is tested through main_timer_start with the beep-count option, not played as a
  // file.
  if (!strcmp(item, EVENT_BEEP)) {
    main_timer_start(option_get(OPT_BEEP_COUNT));
    return;
  }
  std::string path = sound_combo_path(dialog);
  // "No Sound" gives an empty path and does nothing. A file that cannot be played beeps.
  if (!path.empty() && !play_sound_file(path.c_str(), 0)) MessageBeep(0);
}

// The selected row is read before the switch. Choosing a sound or browsing changes only that row's
// copy.
int sounds_page_command(HWND dialog, int id, int notify) {
  int row = sound_row(dialog);
  switch (id) {
    case IDC_OPT_SND_EVENTS:
      if (notify == LBN_SELCHANGE && row >= 0) sound_combo_show(dialog, sound_copy[row]);
      return 1;
    case IDC_OPT_SND_SOUND:
      if (notify == CBN_SELCHANGE && row >= 0) sound_copy[row] = sound_combo_path(dialog);
      return 1;
    case IDC_OPT_SND_BROWSE:
      if (notify == BN_CLICKED && row >= 0 &&
          file_dialog_open(dialog, FILE_DIALOG_SOUND, string_table_get(4339), 0, waves_dir) &&
          strlen(file_dialog_path) < MAX_PATH) {
        sound_copy[row] = file_dialog_path;
        sound_combo_show(dialog, sound_copy[row]);
      }
      return 1;
    case IDC_OPT_SND_TEST:
      if (notify == BN_CLICKED) sounds_page_test(dialog);
      return 1;
  }
  return 0;
}

// Each row's copy is stored under its event ID, and the sounds are then saved together.
void sounds_page_save() {
  for (int row = 0; row < EVENT_SOUND_ID_COUNT; row++)
    event_sound_set(sound_event_ids[row], sound_copy[row].c_str());
  event_sounds_save();
}

// ---- Requests page: the wave, MIDI and MP3 folders, each chosen with the (...) button.

struct sound_folder_row {
  // label is the row's text in the list, key is the entry name under [dirs], folder is the live
  // buffer the setting is kept in, and title_id is the string for the folder dialog's title.
  const char* label;
  const char* key;    // [dirs]
  char* folder;
  int title_id;
};
// The row order is the list's order, and a list index is used directly as an index here.
const sound_folder_row sound_folder_rows[] = {
    {"Wave", "waves", waves_dir, 4334},
    {"Midi", "midis", midis_dir, 4335},
    {"Mp3", "mp3s", mp3s_dir, 4368},
};
// Must equal the number of rows in sound_folder_rows.
constexpr int SOUND_FOLDER_ROWS = 3;
// The folders as edited on the page, written to the live buffers only on OK.
std::string sound_folder_copy[SOUND_FOLDER_ROWS];

void sound_folders_show(HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, IDC_OPT_RQ_FOLDERS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // The list scrolls sideways as far as its widest row reaches, so that a long folder can be
  // read whole.
  HDC dc = GetDC(list);
  // Rows are measured with the list's own font. The old font is put back before the device context
  // is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (int row = 0; row < SOUND_FOLDER_ROWS; row++) {
    std::string item = std::string(sound_folder_rows[row].label) + ": " + sound_folder_copy[row];
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, item.c_str(), static_cast<int>(item.size()), &size);
    if (size.cx > widest) widest = size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // The scroll width is the widest row plus 8 pixels.
  SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void sound_folders_load(HWND dialog) {
  for (int row = 0; row < SOUND_FOLDER_ROWS; row++)
    sound_folder_copy[row] = sound_folder_rows[row].folder;
  sound_folders_show(dialog, 0);
}

// The row comes from the list's selection. With none, or one outside the table, it beeps.
void sound_folders_browse(HWND dialog) {
  LRESULT row = SendDlgItemMessageA(dialog, IDC_OPT_RQ_FOLDERS, LB_GETCURSEL, 0, 0);
  if (row < 0 || row >= SOUND_FOLDER_ROWS) {
    sound_beep(0);
    return;
  }
  const sound_folder_row& r = sound_folder_rows[row];
  char initial[MAX_PATH];
  str_copy(initial, sound_folder_copy[row].c_str(), sizeof initial);
  if (!file_dialog_open(dialog, FILE_DIALOG_FOLDER, string_table_get(r.title_id), 0, initial))
    return;
  std::string chosen = file_dialog_path;
  // A trailing backslash is added so that file names can be joined directly to the folder:
  // "C:\Sounds" becomes "C:\Sounds\". The length check comes after this, so the stored folder fits
  // in MAX_PATH.
  if (!chosen.empty() && chosen.back() != '\\') chosen += '\\';
  if (chosen.size() >= MAX_PATH) {
    sound_beep(0);
    return;
  }
  sound_folder_copy[row] = chosen;
  sound_folders_show(dialog, static_cast<int>(row));
}

// A folder that no longer exists keeps the setting it had.
void sound_folders_save() {
  for (int row = 0; row < SOUND_FOLDER_ROWS; row++) {
    const sound_folder_row& r = sound_folder_rows[row];
    const std::string& folder = sound_folder_copy[row];
    if (folder.empty() || folder.size() >= MAX_PATH || !file_exists(folder.c_str(), FILE_FOLDER))
      continue;
    // The folder is copied into the live buffer, and written to the settings file after
    // path_strip_program_dir.
    str_copy(r.folder, folder.c_str(), MAX_PATH);
    ini_write("dirs", r.key, path_strip_program_dir(r.folder), ini_path);
  }
}

// ---- DCC page: what an automatic get does with a file that exists.

const int exists_radios[3] = {IDC_OPT_DCC_EXISTS_ASK, IDC_OPT_DCC_EXISTS_RESUME,
                              IDC_OPT_DCC_EXISTS_OVERWRITE};

// exists_radios is indexed by the action value. A stored value outside 0 to 2 shows as Ask (0).
void dcc_exists_load(HWND dialog) {
  int action = dcc_settings.exists_action >= 0 && dcc_settings.exists_action <= 2
                   ? dcc_settings.exists_action
                   : 0;
  CheckRadioButton(dialog, IDC_OPT_DCC_EXISTS_ASK, IDC_OPT_DCC_EXISTS_OVERWRITE, exists_radios[action]);
}

// The last checked radio wins, as for the other radio groups of the dialog.
void dcc_exists_save(HWND dialog) {
  // Nothing is saved when no radio is checked or the action is unchanged.
  int chosen = -1;
  for (int action = 0; action < 3; action++)
    if (IsDlgButtonChecked(dialog, exists_radios[action]) == BST_CHECKED) chosen = action;
  if (chosen < 0 || chosen == dcc_settings.exists_action) return;
  dcc_settings.exists_action = chosen;
  dcc_settings_save();
}

// ---- Options (IRC) page: skipping the MOTD is confirmed first.
void skip_motd_clicked(HWND dialog) {
  // Unchecking needs no question. Checking shows a warning made from three strings, and any answer
  // but Yes unchecks the box again.
  if (IsDlgButtonChecked(dialog, IDC_OPT_IO_SKIP_MOTD) != BST_CHECKED) return;
  std::string warning = string_table_get(4340);
  warning += string_table_get(4341);
  warning += string_table_get(4342);
  if (MessageBoxA(dialog, warning.c_str(), "Varn32", MB_YESNO | MB_ICONWARNING) != IDYES)
    CheckDlgButton(dialog, IDC_OPT_IO_SKIP_MOTD, BST_UNCHECKED);
}

// ---- Servers page: the DDE server and the finger file

void dde_page_load(HWND dialog) {
  CheckDlgButton(dialog, IDC_OPT_SV_DDE_ON, dde_server_status ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_SV_DDE_CHECK, dde_check_name ? BST_CHECKED : BST_UNCHECKED);
  // The name is capped at one less than its buffer, leaving room for the terminator.
  limit(dialog, IDC_OPT_SV_DDE_NAME, sizeof dde_service_name - 1);
  SetDlgItemTextA(dialog, IDC_OPT_SV_DDE_NAME, dde_service_name);
  limit(dialog, IDC_OPT_SV_DDE_DELAY, 5);
  SetDlgItemInt(dialog, IDC_OPT_SV_DDE_DELAY, dde_queue_delay_ms(), FALSE);
}

}  // namespace

// A negative delay leaves the delay option unchanged. Any other delay is clamped to 10 to 60000
// ms: 5 becomes 10 and 90000 becomes 60000. dde_server_set is called only when the name or the
// on/off state changes, and it gets nullptr when the name cannot be used. The result is 1 when it
// is not called. The settings are saved in every case.
int options_dde_apply(int on, int check_name, const char* name, int delay_ms) {
  dde_check_name = check_name ? 1 : 0;
  if (delay_ms >= 0) option_set(OPT_DDE_DELAY, delay_ms > 60000 ? 60000 : delay_ms < 10 ? 10 : delay_ms);
  // An empty or unusable name (not one word of printable characters) keeps the one in use.
  bool usable = name && name[0] && strlen(name) < sizeof dde_service_name;
  // A usable name is shorter than the buffer and holds no space, control character, comma or DEL.
  for (const char* p = usable ? name : ""; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c == ',' || c == 127) usable = false;
  }
  bool renamed = usable && strcmp(name, dde_service_name) != 0;
  // The server starts, stops or moves to the new name at once.
  int result = 1;
  if (renamed || (on ? 1 : 0) != dde_server_status) result = dde_server_set(on, usable ? name : nullptr);
  dde_settings_save();
  return result;
}

namespace {

// A delay that cannot be read is passed as -1, which keeps the option. Values above 60000 are
// capped before the cast, so the conversion to int never turns negative.
void dde_page_save(HWND dialog) {
  char name[TEXT_MAX] = "";
  GetDlgItemTextA(dialog, IDC_OPT_SV_DDE_NAME, name, sizeof name);
  BOOL ok = FALSE;
  UINT delay = GetDlgItemInt(dialog, IDC_OPT_SV_DDE_DELAY, &ok, FALSE);
  options_dde_apply(IsDlgButtonChecked(dialog, IDC_OPT_SV_DDE_ON) == BST_CHECKED,
                    IsDlgButtonChecked(dialog, IDC_OPT_SV_DDE_CHECK) == BST_CHECKED, name,
                    ok ? static_cast<int>(delay > 60000 ? 60000 : delay) : -1);
}

// Edit file: the finger file in the system's text editor. Notepad is named rather than the
// file handed to the shell, so a file name that is a program is never run.
void finger_file_edit(HWND dialog) {
  // The typed name is made a full path. It is refused with a beep when the run lock is on, the
  // field is empty, the path is too long, or it holds a quote, because the path is passed inside
  // quotes.
  char typed[MAX_PATH] = "", path[MAX_PATH] = "";
  GetDlgItemTextA(dialog, IDC_OPT_SV_FINGER_FILE, typed, sizeof typed);
  DWORD n = typed[0] ? GetFullPathNameA(typed, sizeof path, path, nullptr) : 0;
  if (lock_disabled(LOCK_RUN) || n == 0 || n >= sizeof path || strchr(path, '"')) {
    MessageBeep(0);
    return;
  }
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    // A new finger file starts empty, so the editor opens it without asking.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      MessageBeep(0);
      return;
    }
    CloseHandle(file);
  }
  char parameters[MAX_PATH + 3];
  snprintf(parameters, sizeof parameters, "\"%s\"", path);
  // Critical-error boxes are held back during the launch, and the previous mode is restored
  // afterwards.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HINSTANCE started = ShellExecuteA(dialog, "open", "notepad.exe", parameters, program_folder, SW_SHOWNORMAL);
  SetErrorMode(old_mode);
  // ShellExecuteA returns a value of 32 or less when it fails.
  if (reinterpret_cast<INT_PTR>(started) <= 32) MessageBeep(0);
}

// The finger server starts or stops at once when "Enable finger server" changed; its
// "Show finger requests" holds from the next request.
void finger_page_apply() {
  // The enabled flag is compared before and after the service options are re-read, so only a
  // change starts or closes the finger server.
  int was = finger_server_enabled;
  service_options_load();
  if (finger_server_enabled == was) return;
  if (finger_server_enabled)
    finger_server_listen();
  else
    finger_server_close(0);
}

// ---- the hooks

char nick_at_open[TEXT_MAX];   // the Nickname field as the dialog found it

// The nickname as found is kept so that pages_save sends NICK only when it changed. The server
// list is loaded from its file on first use. Each page after the fixed ones is loaded only when
// the dialog has one of its controls.
void pages_load(HWND dialog) {
  str_copy(nick_at_open, identity_nick, sizeof nick_at_open);
  CheckDlgButton(dialog, IDC_OPT_GEN_SCRIPT_WARNING, script_warning ? BST_CHECKED : BST_UNCHECKED);
  if (!server_entries) server_entries = server_list_load(server_list_file());
  if (group_combo(dialog)) connect_lists_fill(dialog);
  SetDlgItemInt(dialog, IDC_OPT_C_PORT, server_default_port, FALSE);
  // Ident
  CheckDlgButton(dialog, IDC_OPT_IDENT_ON, ident_settings.active ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageA(dialog, IDC_OPT_IDENT_USERID, EM_LIMITTEXT, IDENT_USERID_MAX - 1, 0);
  SendDlgItemMessageA(dialog, IDC_OPT_IDENT_SYSTEM, EM_LIMITTEXT, IDENT_SYSTEM_MAX, 0);
  SetDlgItemTextA(dialog, IDC_OPT_IDENT_USERID, ident_settings.userid);
  SetDlgItemTextA(dialog, IDC_OPT_IDENT_SYSTEM, ident_settings.system);
  SetDlgItemInt(dialog, IDC_OPT_IDENT_PORT, ident_settings.port, FALSE);
  CheckDlgButton(dialog, IDC_OPT_IDENT_SHOW_CHECK, ident_settings.show_requests ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_IDENT_CONNECTING,
                 ident_settings.only_while_connecting ? BST_CHECKED : BST_UNCHECKED);
  // Firewall
  CheckDlgButton(dialog, IDC_OPT_FW_ON, firewall_enabled ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, IDC_OPT_FW_SOCKS4, IDC_OPT_FW_PROXY,
                   firewall_method == FIREWALL_SOCKS5 ? IDC_OPT_FW_SOCKS5
                   : firewall_method == FIREWALL_HTTP ? IDC_OPT_FW_PROXY
                                                      : IDC_OPT_FW_SOCKS4);
  SendDlgItemMessageA(dialog, IDC_OPT_FW_HOST, EM_LIMITTEXT, sizeof firewall_settings.hostname - 1, 0);
  SendDlgItemMessageA(dialog, IDC_OPT_FW_USERID, EM_LIMITTEXT, sizeof firewall_settings.userid - 1, 0);
  SendDlgItemMessageA(dialog, IDC_OPT_FW_PASSWORD, EM_LIMITTEXT, sizeof firewall_settings.password - 1, 0);
  SetDlgItemTextA(dialog, IDC_OPT_FW_HOST, firewall_settings.hostname);
  SetDlgItemTextA(dialog, IDC_OPT_FW_USERID, firewall_settings.userid);
  SetDlgItemTextA(dialog, IDC_OPT_FW_PASSWORD, firewall_settings.password);
  // A port of 0 is shown as 1080.
  SetDlgItemInt(dialog, IDC_OPT_FW_PORT, static_cast<UINT>(firewall_settings.port ? firewall_settings.port : 1080), FALSE);
  CheckDlgButton(dialog, IDC_OPT_FW_DCCS, firewall_settings.dccs ? BST_CHECKED : BST_UNCHECKED);
  // Perform: one command a line.
  std::string lines;
  for (const line_list* node = perform_list; node; node = node->next) {
    lines += node->text;
    lines += "\r\n";
  }
  SetDlgItemTextA(dialog, IDC_OPT_PERFORM_TEXT, lines.c_str());
  // Catcher: a browser or mail program that names no file is replaced by the shell's.
  if (_stricmp(browser_path, "unknown") != 0) browser_default_command();
  mail_program_default(mail_program_path);
  SetDlgItemTextA(dialog, IDC_OPT_CA_BROWSER, browser_path);
  SetDlgItemTextA(dialog, IDC_OPT_CA_EMAILER, mail_program_path);
  SendDlgItemMessageA(dialog, IDC_OPT_CA_BROWSER, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SendDlgItemMessageA(dialog, IDC_OPT_CA_EMAILER, EM_LIMITTEXT, MAX_PATH - 1, 0);
  if (GetDlgItem(dialog, FOLDERS_FIRST_ID)) dcc_folders_page_load(dialog);
  if (GetDlgItem(dialog, FSERVE_FIRST_ID)) dcc_ignore_page_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_DD_LINES)) dragdrop_page_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_SND_EVENTS)) sounds_page_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_RQ_FOLDERS)) sound_folders_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_DCC_EXISTS_ASK)) dcc_exists_load(dialog);
  dcc_options_pages_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_SV_DDE_ON)) dde_page_load(dialog);
}

// Pages are tried in a fixed order, and the first to claim the ID wins. The result is 1 when some
// page handled it and 0 when none did.
int pages_command(HWND dialog, int id, int notify) {
  if (connect_command(dialog, id, notify)) return 1;
  if ((id == IDC_OPT_DD_NOKEY || id == IDC_OPT_DD_SHIFT) && notify == BN_CLICKED) {
    // Passes 1 for the Shift list and 0 for the plain one, matching dragdrop_shown.
    dragdrop_page_show(dialog, id == IDC_OPT_DD_SHIFT);
    return 1;
  }
  if (GetDlgItem(dialog, IDC_OPT_SND_EVENTS) && sounds_page_command(dialog, id, notify)) return 1;
  if (notify == BN_CLICKED) {
    switch (id) {
      case IDC_OPT_LOG_FOLDER_BROWSE: return browse(dialog, IDC_OPT_LOG_FOLDER, FILE_DIALOG_FOLDER, 4333);
      case IDC_OPT_CA_BROWSER_BROWSE:
        return browse(dialog, IDC_OPT_CA_BROWSER, FILE_DIALOG_OPEN, 4336, "*.exe");
      case IDC_OPT_CA_EMAILER_BROWSE:
        return browse(dialog, IDC_OPT_CA_EMAILER, FILE_DIALOG_OPEN, 4369, "*.exe");
      case IDC_OPT_TR_BROWSE: return browse(dialog, IDC_OPT_TR_ICON, FILE_DIALOG_OPEN, 4337, "*.ico");
      case IDC_OPT_SV_FINGER_BROWSE: return browse(dialog, IDC_OPT_SV_FINGER_FILE, FILE_DIALOG_OPEN, 4338);
      case IDC_OPT_IRC_EVENTS: events_defaults_dialog_run(dialog); return 1;
      case IDC_OPT_IO_SKIP_MOTD: skip_motd_clicked(dialog); return 1;
      case IDC_OPT_RQ_BROWSE: sound_folders_browse(dialog); return 1;
      case IDC_OPT_SV_FINGER_EDIT: finger_file_edit(dialog); return 1;
    }
  }
  // Double-clicking a folder row acts like its browse button.
  if (id == IDC_OPT_RQ_FOLDERS && notify == LBN_DBLCLK) {
    sound_folders_browse(dialog);
    return 1;
  }
  if (GetDlgItem(dialog, FOLDERS_FIRST_ID) && dcc_folders_page_command(dialog, id, notify)) return 1;
  if (GetDlgItem(dialog, FSERVE_FIRST_ID) && dcc_ignore_page_command(dialog, id, notify)) return 1;
  if (dcc_options_pages_command(dialog, id, notify)) return 1;
  return 0;
}

// Every page that is present is written back from its controls. Shared state such as the channel
// titles and the editor desktop is then refreshed.
void pages_save(HWND dialog) {
  char text[TEXT_MAX];
  // The question before a loaded script's LOAD and START commands.
  if (GetDlgItem(dialog, IDC_OPT_GEN_SCRIPT_WARNING)) {
    script_warning = IsDlgButtonChecked(dialog, IDC_OPT_GEN_SCRIPT_WARNING) == BST_CHECKED;
    ini_write("warn", "script", script_warning ? "on" : "off", ini_path);
  }
  // The chosen server becomes the identity's server.
  line_list* entry = chosen_entry(dialog);
  // The chosen server's entry text becomes identity_server and is parsed there. With no server
  // chosen, the identity's server is unchanged.
  if (entry) {
    str_copy(identity_server, entry->text, sizeof identity_server);
    server_entry_parse(identity_server);
  }
  BOOL ok = FALSE;
  UINT port = GetDlgItemInt(dialog, IDC_OPT_C_PORT, &ok, FALSE);
  // Only ports 1 to 65535 are taken. Any other entry, or text that is not a number, keeps the old
  // port.
  if (ok && port > 0 && port < 65536) server_default_port = static_cast<unsigned short>(port);
  // Compared with the snapshot from pages_load, so a nick field left alone sends nothing while
  // connected.
  options_nick_apply(nick_at_open);
  // Ident: an empty user ID is made from the identity.
  ident_settings.active = IsDlgButtonChecked(dialog, IDC_OPT_IDENT_ON) == BST_CHECKED;
  GetDlgItemTextA(dialog, IDC_OPT_IDENT_USERID, text, sizeof text);
  // Only the first word counts, after leading spaces: "  joe smith" gives "joe".
  char* word = text;
  while (*word == ' ') word++;
  word[strcspn(word, " ")] = 0;
  if (!*word)
    options_ident_userid(identity_email, identity_nick, identity_full_name, ident_settings.userid,
                         sizeof ident_settings.userid);
  else
    str_copy(ident_settings.userid, word, sizeof ident_settings.userid);
  GetDlgItemTextA(dialog, IDC_OPT_IDENT_SYSTEM, text, sizeof text);
  str_copy(ident_settings.system, text, sizeof ident_settings.system);
  port = GetDlgItemInt(dialog, IDC_OPT_IDENT_PORT, &ok, FALSE);
  // The ident port follows the same 1 to 65535 rule as the default server port.
  if (ok && port > 0 && port < 65536) ident_settings.port = static_cast<unsigned short>(port);
  ident_settings.show_requests = IsDlgButtonChecked(dialog, IDC_OPT_IDENT_SHOW_CHECK) == BST_CHECKED;
  ident_settings.only_while_connecting = IsDlgButtonChecked(dialog, IDC_OPT_IDENT_CONNECTING) == BST_CHECKED;
  option_set(OPT_IDENT_SHOW, ident_settings.show_requests);
  option_set(OPT_IDENT_ONLY_CONNECTING, ident_settings.only_while_connecting);
  identd_save_settings();
  // Firewall
  firewall_enabled = IsDlgButtonChecked(dialog, IDC_OPT_FW_ON) == BST_CHECKED;
  firewall_method = IsDlgButtonChecked(dialog, IDC_OPT_FW_SOCKS5) == BST_CHECKED ? FIREWALL_SOCKS5
                    : IsDlgButtonChecked(dialog, IDC_OPT_FW_PROXY) == BST_CHECKED ? FIREWALL_HTTP
                                                                                 : FIREWALL_SOCKS4;
  GetDlgItemTextA(dialog, IDC_OPT_FW_HOST, text, sizeof text);
  str_copy(firewall_settings.hostname, text, sizeof firewall_settings.hostname);
  GetDlgItemTextA(dialog, IDC_OPT_FW_USERID, text, sizeof text);
  str_copy(firewall_settings.userid, text, sizeof firewall_settings.userid);
  GetDlgItemTextA(dialog, IDC_OPT_FW_PASSWORD, text, sizeof text);
  str_copy(firewall_settings.password, text, sizeof firewall_settings.password);
  port = GetDlgItemInt(dialog, IDC_OPT_FW_PORT, &ok, FALSE);
  if (ok && port > 0 && port < 65536) firewall_settings.port = static_cast<int>(port);
  firewall_settings.dccs = IsDlgButtonChecked(dialog, IDC_OPT_FW_DCCS) == BST_CHECKED;
  firewall_save_settings();
  // Perform
  HWND edit = GetDlgItem(dialog, IDC_OPT_PERFORM_TEXT);
  if (edit) {
    line_list_free(perform_list);
    perform_list = nullptr;
    int count = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
      char line[TEXT_MAX];
      *reinterpret_cast<WORD*>(line) = static_cast<WORD>(sizeof line - 1);
      LRESULT n = SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
      line[n > 0 && n < static_cast<LRESULT>(sizeof line) ? n : 0] = 0;
      // The stored list is read back up to its first empty entry: a line that would be
      // stored empty (blanks and control codes only) is left out, so that none after it
      // is lost.
      char stored[TEXT_MAX];
      str_copy(stored, line, sizeof stored);
      // The stripped copy is only tested. The line stored is the one typed, codes and all.
      text_strip_codes(stored, 31);
      if (!stored[strspn(stored, " ")]) continue;
      perform_list = line_list_insert(perform_list, line, LINE_APPEND, 0);
    }
    // The perform list is saved with its enabled flag taken from the option.
    perform_enabled = option_get(OPT_PERFORM);
    perform_save();
  }
  // Catcher
  GetDlgItemTextA(dialog, IDC_OPT_CA_BROWSER, text, sizeof text);
  str_copy(browser_path, text, sizeof browser_path);
  GetDlgItemTextA(dialog, IDC_OPT_CA_EMAILER, text, sizeof text);
  str_copy(mail_program_path, text, sizeof mail_program_path);
  if (_stricmp(browser_path, "unknown") != 0) browser_default_command();
  mail_program_default(mail_program_path);
  // Like pages_load, each page is saved only when the dialog holds one of its controls.
  if (GetDlgItem(dialog, FOLDERS_FIRST_ID)) dcc_folders_page_save(dialog);
  if (GetDlgItem(dialog, FSERVE_FIRST_ID)) dcc_ignore_page_save(dialog);
  if (GetDlgItem(dialog, IDC_OPT_DD_LINES)) dragdrop_page_save(dialog);
  if (GetDlgItem(dialog, IDC_OPT_SND_EVENTS)) sounds_page_save();
  if (GetDlgItem(dialog, IDC_OPT_RQ_FOLDERS)) sound_folders_save();
  if (GetDlgItem(dialog, IDC_OPT_DCC_EXISTS_ASK)) dcc_exists_save(dialog);
  dcc_options_pages_save(dialog);
  // The channel titles show the key, or not, at once.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL) channel_update_title(rec);
  if (GetDlgItem(dialog, IDC_OPT_SV_DDE_ON)) dde_page_save(dialog);
  // Checked after the DDE page, and only when the finger page's Enable control exists.
  if (GetDlgItem(dialog, IDC_OPT_SV_FINGER_ON)) finger_page_apply();
  editor_desktop_apply();
}

}  // namespace

// Exported and used by pages_save with the nickname as the dialog found it. It leaves the server
// state ready for the next connection, or sends NICK on the live one.
void options_nick_apply(const char* nick_before) {
  server_connection_rec& c = server_connection;
  if (!server_is_connected(2)) {
    // The next connection registers with them.
    str_copy(c.nick[0], identity_nick, sizeof c.nick[0]);
    str_copy(c.nick[1], identity_alt_nick, sizeof c.nick[1]);
    // Index 0 makes the next registration start with the main nick.
    c.nick_index = 0;
    return;
  }
  // Connected: the nick in use changes when the server accepts it, as for /nick; the
  // alternative is kept for the next connection unless it is the nick in use.
  if ((c.nick_index & 1) == 0) str_copy(c.nick[1], identity_alt_nick, sizeof c.nick[1]);
  // Only the first word is a nick.
  const char* word = identity_nick;
  while (*word == ' ') word++;
  // The nick is cut at its first space, CR or LF: "  Bob x" gives "Bob".
  char nick[sizeof c.nick[0]];
  str_copy(nick, word, sizeof nick);
  nick[strcspn(nick, " \r\n")] = 0;
  // Nothing is sent when no nick word remains, or when the nick field is exactly as it was when
  // the dialog opened. A null nick_before always sends.
  if (!nick[0] || (nick_before && strcmp(nick_before, identity_nick) == 0)) return;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "NICK %s\n", nick);
  server_send_line(line, 0);
}

// Lines split at any run of CR and LF and are trimmed of spaces and tabs at both ends: "
// *.txt:cmd  " becomes "*.txt:cmd". Blank lines, "*.txt:" and ":cmd" are dropped, as are lines of
// TEXT_MAX characters or more. A null or empty text gives an empty list.
line_list* options_rules_from_text(const char* text) {
  line_list* list = nullptr;
  if (!text) return list;
  while (*text) {
    size_t n = strcspn(text, "\r\n");
    std::string line(text, n);
    text += n;
    while (*text == '\r' || *text == '\n') text++;
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // A rule is a mask, a colon and a command; a line without the mask or the command is dropped.
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos || colon + 1 >= line.size()) continue;
    if (line.size() >= TEXT_MAX) continue;
    list = line_list_insert(list, line.c_str(), LINE_APPEND, 0);
  }
  return list;
}

void options_pages_register() {
  // The hooks are static, so the pointer handed over stays valid after this returns. The third
  // hook is left empty.
  static const options_page_hooks hooks = {pages_load, pages_command, nullptr, pages_save};
  options_hooks_add(&hooks);
  agent_options_register();
}
