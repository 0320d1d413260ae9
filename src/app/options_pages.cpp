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
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "dcc/dcc_options.h"
#include "dcc/file_dialog.h"
#include "irc/ident.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "remote/perform.h"
#include "remote/shell.h"
#include "resource.h"
#include "ui/options.h"

namespace {

constexpr int FOLDERS_FIRST_ID = 589;
constexpr int FSERVE_FIRST_ID = 544;

// ---- the Add/Edit Server dialog (60)

char server_item[TEXT_MAX];   // the entry edited, "" to add; the new entry on OK
int server_item_editing = 0;

void limit(HWND dialog, int id, int n) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(n), 0);
}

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
      const char* server = strstr(server_item, "SERVER:");
      const char* colon = server ? strchr(server + 7, ':') : nullptr;
      if (!server || !colon) {
        MessageBeep(0);
        EndDialog(dialog, 0);
        return TRUE;
      }
      server_entry_parts parts;
      server_entry_split(server_item, &parts);
      SetDlgItemTextA(dialog, 130, parts.description);
      SetDlgItemTextA(dialog, 131, parts.host);
      char ports[300];
      str_copy(ports, parts.ports, sizeof ports);
      char* password = strchr(ports, ':');
      if (password) *password++ = 0;
      SetDlgItemTextA(dialog, 132, ports);
      SetDlgItemTextA(dialog, 133, parts.group);
      SetDlgItemTextA(dialog, 134, password ? password : "");
    }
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
  char description[64], host[80], ports[64], group[64], password[64];
  GetDlgItemTextA(dialog, 130, description, sizeof description);
  GetDlgItemTextA(dialog, 131, host, sizeof host);
  GetDlgItemTextA(dialog, 132, ports, sizeof ports);
  GetDlgItemTextA(dialog, 133, group, sizeof group);
  GetDlgItemTextA(dialog, 134, password, sizeof password);
  // The entry's own separators may not appear inside its fields.
  for (char* field : {description, host, ports, group, password})
    for (char* p = field; *p; p++)
      if (static_cast<unsigned char>(*p) < 32) *p = ' ';
  for (char* p = host; *p; p++)
    if (*p == ':' || *p == ' ') *p = 0;
  // A field holding the entry's own markers would change what the entry reads as.
  const int fields[5] = {130, 131, 132, 133, 134};
  char* texts[5] = {description, host, ports, group, password};
  for (int i = 0; i < 5; i++)
    if (strstr(texts[i], "SERVER:") || strstr(texts[i], "GROUP:")) {
      MessageBeep(0);
      SetFocus(GetDlgItem(dialog, fields[i]));
      return TRUE;
    }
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
  bool same = server_item_editing && server_entry_split(server_item, &old) &&
              _stricmp(old.description, description) == 0;
  if (!same && server_list_find_entry(description)) {
    MessageBoxA(dialog, string_table_get(4304), "Varn32", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, 130));
    return TRUE;
  }
  snprintf(server_item, sizeof server_item, "%sSERVER:%s:%s%s%sGROUP:%s", description, host,
           ports[0] ? ports : "6667", password[0] ? ":" : "", password, group);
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
  if ((bind || address[0]) && !dotted) {
    MessageBeep(0);
    SetFocus(GetDlgItem(dialog, 103));
    return TRUE;
  }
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

void connect_lists_fill(HWND dialog) {
  server_group_combo_fill(group_combo(dialog));
  server_combo_fill(server_combo(dialog));
  server_combo_select(server_combo(dialog));
  if (SendMessageA(server_combo(dialog), CB_GETCURSEL, 0, 0) == CB_ERR)
    SendMessageA(server_combo(dialog), CB_SETCURSEL, 0, 0);
}

// The entry of the chosen server, or NULL.
line_list* chosen_entry(HWND dialog) {
  char description[90] = "";
  LRESULT at = SendMessageA(server_combo(dialog), CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return nullptr;
  SendMessageA(server_combo(dialog), CB_GETLBTEXT, static_cast<WPARAM>(at),
               reinterpret_cast<LPARAM>(description));
  return server_list_find_entry(description);
}

void select_description(HWND dialog, const char* entry) {
  server_entry_parts parts;
  if (!server_entry_split(entry, &parts)) return;
  SendMessageA(server_combo(dialog), CB_SELECTSTRING, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(parts.description));
}

int connect_command(HWND dialog, int id, int notify) {
  switch (id) {
    case IDC_OPT_SERVER_GROUP:
      if (notify == CBN_SELCHANGE) {
        LRESULT at = SendMessageA(group_combo(dialog), CB_GETCURSEL, 0, 0);
        if (at != CB_ERR)
          SendMessageA(group_combo(dialog), CB_GETLBTEXT, static_cast<WPARAM>(at),
                       reinterpret_cast<LPARAM>(server_filter));
        server_combo_fill(server_combo(dialog));
        SendMessageA(server_combo(dialog), CB_SETCURSEL, 0, 0);
      }
      return 1;
    case IDC_OPT_SERVER_LIST: return 1;
    case IDC_OPT_C_ADVANCED:
      if (notify == BN_CLICKED) run_dialog(dialog, 708, advanced_dialog_proc);
      return 1;
    case IDC_OPT_SERVER_ADD:
    case IDC_OPT_SERVER_EDIT: {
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
      char before[TEXT_MAX];
      str_copy(before, server_item, sizeof before);
      if (run_dialog(dialog, 60, server_dialog_proc) != 1) return 1;
      if (server_item_editing) {
        // A renamed entry replaces the old one in its place.
        server_entry_parts old, now;
        server_entry_split(before, &old);
        server_entry_split(server_item, &now);
        if (_stricmp(old.description, now.description) != 0) {
          line_list* old_node = server_list_find_entry(old.description);
          line_list* node = line_list_insert(nullptr, server_item, LINE_APPEND, 0);
          if (node) {
            server_entries = line_list_splice(server_entries, old_node, node);
            if (old_node) server_entries = line_list_remove(server_entries, old_node);
          }
        } else {
          server_combo_save(server_item);
        }
      } else {
        server_combo_save(server_item);
      }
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
      server_entries = line_list_remove(server_entries, entry);
      server_list_save(server_entries, server_list_file());
      connect_lists_fill(dialog);
      return 1;
    }
    case IDC_OPT_SERVER_SORT:
      server_list_sort(server_combo(dialog));
      server_list_save(server_entries, server_list_file());
      return 1;
    case IDC_OPT_SERVER_CONNECT:
      // Like OK, then the frame's Connect; a connection under way or up is ended first.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      if (IsWindow(dialog) && GetDlgItem(dialog, IDOK) && IsWindowVisible(dialog)) return 1;
      if (server_connection.connecting || server_connection.connected) {
        window_print(status_window, string_table_get(server_connection.connected ? 1507 : 1508), 1);
        server_disconnect(nullptr);
      }
      if (main_window) PostMessageA(main_window, WM_COMMAND, CMD_CONNECT, 0);
      return 1;
    case IDC_OPT_INVISIBLE_CHECK:
      if (notify == BN_CLICKED && server_connection.connected) {
        char line[128];
        snprintf(line, sizeof line,
                 IsDlgButtonChecked(dialog, id) == BST_CHECKED ? "MODE %s +i\n" : "MODE %s -i\n",
                 server_connection.nick[0]);
        server_send_line(line, 0);
      }
      return 1;
  }
  return 0;
}

// ---- browse buttons

int browse(HWND dialog, int edit_id, int kind, int title_id) {
  char initial[MAX_PATH] = "";
  GetDlgItemTextA(dialog, edit_id, initial, sizeof initial);
  if (!file_dialog_open(dialog, kind, string_table_get(title_id), 0, initial)) return 1;
  SetDlgItemTextA(dialog, edit_id, file_dialog_path);
  return 1;
}

// ---- the hooks

void pages_load(HWND dialog) {
  if (!server_entries) server_entries = server_list_load(server_list_file());
  if (group_combo(dialog)) connect_lists_fill(dialog);
  SetDlgItemInt(dialog, IDC_OPT_C_PORT, server_default_port, FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_C_PORT), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_C_ADVANCED), TRUE);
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
  SetDlgItemInt(dialog, IDC_OPT_FW_PORT, static_cast<UINT>(firewall_settings.port ? firewall_settings.port : 1080), FALSE);
  CheckDlgButton(dialog, IDC_OPT_FW_DCCS, firewall_settings.dccs ? BST_CHECKED : BST_UNCHECKED);
  // Perform: one command a line.
  std::string lines;
  for (const line_list* node = perform_list; node; node = node->next) {
    lines += node->text;
    lines += "\r\n";
  }
  SetDlgItemTextA(dialog, IDC_OPT_PERFORM_TEXT, lines.c_str());
  // Catcher
  SetDlgItemTextA(dialog, IDC_OPT_CA_BROWSER, browser_path);
  SetDlgItemTextA(dialog, IDC_OPT_CA_EMAILER, mail_program_path);
  SendDlgItemMessageA(dialog, IDC_OPT_CA_BROWSER, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SendDlgItemMessageA(dialog, IDC_OPT_CA_EMAILER, EM_LIMITTEXT, MAX_PATH - 1, 0);
  if (GetDlgItem(dialog, FOLDERS_FIRST_ID)) dcc_folders_page_load(dialog);
  if (GetDlgItem(dialog, FSERVE_FIRST_ID)) dcc_ignore_page_load(dialog);
}

int pages_command(HWND dialog, int id, int notify) {
  if (connect_command(dialog, id, notify)) return 1;
  if (notify == BN_CLICKED) {
    switch (id) {
      case IDC_OPT_LOG_FOLDER_BROWSE: return browse(dialog, IDC_OPT_LOG_FOLDER, FILE_DIALOG_FOLDER, 4333);
      case IDC_OPT_CA_BROWSER_BROWSE: return browse(dialog, IDC_OPT_CA_BROWSER, FILE_DIALOG_OPEN, 4336);
      case IDC_OPT_CA_EMAILER_BROWSE: return browse(dialog, IDC_OPT_CA_EMAILER, FILE_DIALOG_OPEN, 4369);
      case IDC_OPT_TR_BROWSE: return browse(dialog, IDC_OPT_TR_ICON, FILE_DIALOG_OPEN, 4337);
      case IDC_OPT_SV_FINGER_BROWSE: return browse(dialog, IDC_OPT_SV_FINGER_FILE, FILE_DIALOG_OPEN, 4338);
    }
  }
  if (GetDlgItem(dialog, FOLDERS_FIRST_ID) && dcc_folders_page_command(dialog, id, notify)) return 1;
  if (GetDlgItem(dialog, FSERVE_FIRST_ID) && dcc_ignore_page_command(dialog, id, notify)) return 1;
  return 0;
}

void pages_save(HWND dialog) {
  char text[TEXT_MAX];
  // The chosen server becomes the identity's server.
  line_list* entry = chosen_entry(dialog);
  if (entry) {
    str_copy(identity_server, entry->text, sizeof identity_server);
    server_entry_parse(identity_server);
  }
  BOOL ok = FALSE;
  UINT port = GetDlgItemInt(dialog, IDC_OPT_C_PORT, &ok, FALSE);
  if (ok && port > 0 && port < 65536) server_default_port = static_cast<unsigned short>(port);
  str_copy(server_connection.nick[0], identity_nick, sizeof server_connection.nick[0]);
  str_copy(server_connection.nick[1], identity_alt_nick, sizeof server_connection.nick[1]);
  // Ident: an empty user ID is made from the identity.
  ident_settings.active = IsDlgButtonChecked(dialog, IDC_OPT_IDENT_ON) == BST_CHECKED;
  GetDlgItemTextA(dialog, IDC_OPT_IDENT_USERID, text, sizeof text);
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
      if (!line[0]) continue;
      perform_list = line_list_insert(perform_list, line, LINE_APPEND, 0);
    }
    perform_enabled = option_get(OPT_PERFORM);
    perform_save();
  }
  // Catcher
  GetDlgItemTextA(dialog, IDC_OPT_CA_BROWSER, text, sizeof text);
  str_copy(browser_path, text, sizeof browser_path);
  GetDlgItemTextA(dialog, IDC_OPT_CA_EMAILER, text, sizeof text);
  str_copy(mail_program_path, text, sizeof mail_program_path);
  if (GetDlgItem(dialog, FOLDERS_FIRST_ID)) dcc_folders_page_save(dialog);
  if (GetDlgItem(dialog, FSERVE_FIRST_ID)) dcc_ignore_page_save(dialog);
}

}  // namespace

void options_pages_register() {
  static const options_page_hooks hooks = {pages_load, pages_command, nullptr, pages_save};
  options_hooks_add(&hooks);
}
