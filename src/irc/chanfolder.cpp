/*
 * Keeps a list of saved channels in the "chanfolder" section of the settings file, as keys n0, n1,
 * … that hold comma-separated entries: channel, quoted description, key, network, auto-join flag
 * and minimise flag. chanfolder_entry_from and chanfolder_entry_text convert between that text and
 * chanfolder_entry. chanfolder_read first migrates the older "channels" section, and it and
 * chanfolder_save always load or rewrite the whole list. chanfolder_join_lines turns the auto-join
 * entries for the current network into JOIN lines. The folder dialog edits its own copy, `shown`,
 * through the add dialog and the shared `edited` entry, and saves after each change.
 */
#include "irc/chanfolder.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/channel.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/server_list.h"
#include "ui/list_windows.h"
#include "resource.h"
#include "ui/window.h"

namespace {

constexpr char SECTION[] = "chanfolder";
constexpr size_t JOIN_LINE_MAX = 400;   // a collected JOIN line is sent before it grows past this
// Set while the folder dialog exists, so chanfolder_open can bring it forward instead of opening a
// second one.
HWND folder_dialog;

// A channel or key that goes into a JOIN line: no blank, comma or control character.
bool safe_word(const std::string& word) {
  // Words longer than 200 characters are refused too. Bytes above 127 pass, since the check only
  // refuses blanks, control characters and commas.
  if (word.empty() || word.size() > 200) return false;
  for (unsigned char c : word)
    if (c <= ' ' || c == ',') return false;
  return true;
}

// Field values longer than TEXT_MAX are cut to fit.
std::string field(const char* entry, int position) {
  char out[TEXT_MAX];
  chanfolder_parse_entry(entry, position, out, sizeof out);
  return out;
}

// An empty or "All" network matches every connection. A named one must equal, ignoring case,
// either the network name or the server group, and a null or empty name never matches.
bool network_matches(const std::string& wanted, const char* network, const char* group) {
  if (wanted.empty() || !_stricmp(wanted.c_str(), "All")) return true;
  if (network && *network && !_stricmp(wanted.c_str(), network)) return true;
  return group && *group && !_stricmp(wanted.c_str(), group);
}

// A channel counts as open only when its record has a window.
int channel_is_open(const char* channel) {
  window_rec* rec = channel_find(channel);
  return rec && rec->hwnd ? 1 : 0;
}

}  // namespace

// Fields are numbered from 1, and leading blanks are skipped. A quoted field runs to the next
// quote, and anything after that quote up to the comma is dropped; an unclosed quote takes the
// rest of the entry. An unquoted field runs to the next comma with trailing blanks trimmed. For
// example, in `#a,"hi, there",key`, field 2 is `hi, there` and field 3 is `key`. A position past
// the last field leaves out empty.
void chanfolder_parse_entry(const char* entry, int position, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  if (!entry) return;
  const char* p = entry;
  for (int number = 1;; number++) {
    while (*p == ' ') p++;
    std::string value;
    if (*p == '"') {
      const char* close = strchr(p + 1, '"');
      if (close) {
        value.assign(p + 1, close);
        p = close + 1;
      } else {
        value = p + 1;
        p += strlen(p);
      }
      while (*p && *p != ',') p++;
    } else {
      const char* end = strchr(p, ',');
      if (!end) end = p + strlen(p);
      value.assign(p, end);
      p = end;
      while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    if (number == position) {
      str_copy(out, value.c_str(), size);
      return;
    }
    if (*p != ',') return;
    p++;
  }
}

chanfolder_entry chanfolder_entry_from(const char* text) {
  chanfolder_entry entry;
  entry.channel = field(text, 1);
  entry.description = field(text, 2);
  entry.key = field(text, 3);
  entry.network = field(text, 4);
  // A flag is set only when its field is exactly "1".
  entry.auto_join = field(text, 5) == "1";
  entry.minimise = field(text, 6) == "1";
  return entry;
}

std::string chanfolder_entry_text(const chanfolder_entry& entry) {
  std::string description = entry.description;
  // A double quote would end the quoted field early when parsed, so it becomes a single quote.
  for (char& c : description)
    if (c == '"') c = '\'';
  std::string text = entry.channel + ",\"" + description + "\"," + entry.key + "," +
                     entry.network + "," + (entry.auto_join ? "1" : "") + "," +
                     (entry.minimise ? "1" : "");
  while (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

std::string chanfolder_channel_name(const char* name) {
  std::string channel = name ? name : "";
  while (!channel.empty() && channel[0] == ' ') channel.erase(0, 1);
  while (!channel.empty() && channel.back() == ' ') channel.pop_back();
  if (channel.empty()) return channel;
  // For example, " foo " becomes "#foo". A name that is empty after trimming stays empty.
  if (!is_channel_name(channel.c_str())) channel = "#" + channel;
  return channel;
}

void chanfolder_migrate() {
  char value[TEXT_MAX];
  GetPrivateProfileStringA(SECTION, "n0", "", value, sizeof value, ini_path);
  // Migration runs only when the new section is still empty and the old "channels" section has at
  // least an n0.
  if (value[0]) return;
  GetPrivateProfileStringA("channels", "n0", "", value, sizeof value, ini_path);
  if (!value[0]) return;
  std::vector<std::string> list;
  for (int i = 0;; i++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA("channels", key, "", value, sizeof value, ini_path);
    if (!value[0]) break;
    std::string entry = value;
    // An old entry may separate its description by a blank: "#chan "description"".
    size_t quote = entry.find(" \"");
    if (entry.find(',') == std::string::npos && quote != std::string::npos)
      entry[quote] = ',';
    list.push_back(entry);
  }
  chanfolder_save(list);
  // A null key removes the whole old section, so the migration does not run again.
  WritePrivateProfileStringA("channels", nullptr, nullptr, ini_path);
}

std::vector<std::string> chanfolder_read() {
  chanfolder_migrate();
  std::vector<std::string> list;
  char value[TEXT_MAX];
  for (int i = 0;; i++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA(SECTION, key, "", value, sizeof value, ini_path);
    // The list ends at the first key that is missing or empty, so a gap in the numbering hides
    // every later entry.
    if (!value[0]) break;
    list.push_back(value);
  }
  return list;
}

void chanfolder_save(const std::vector<std::string>& list) {
  char key[16];
  int n = 0;
  for (const std::string& entry : list) {
    // Empty entries are skipped, so the saved keys stay numbered without gaps.
    if (entry.empty()) continue;
    snprintf(key, sizeof key, "n%d", n++);
    WritePrivateProfileStringA(SECTION, key, entry.c_str(), ini_path);
  }
  // Keys beyond the new count go.
  for (int i = n;; i++) {
    char value[8];
    snprintf(key, sizeof key, "n%d", i);
    // The 8-byte buffer only tests whether the key exists. The loop stops at the first key that is
    // missing or empty.
    if (!GetPrivateProfileStringA(SECTION, key, "", value, sizeof value, ini_path)) break;
    WritePrivateProfileStringA(SECTION, key, nullptr, ini_path);
  }
}

void chanfolder_add(const char* channel, const char* description) {
  chanfolder_entry entry;
  entry.channel = chanfolder_channel_name(channel);
  if (entry.channel.empty()) return;
  entry.description = description ? description : "";
  for (char& c : entry.description)
    if (c == ',' || static_cast<unsigned char>(c) < ' ') c = ' ';
  std::vector<std::string> list = chanfolder_read();
  // The entry is appended even when the channel is already in the list.
  list.push_back(chanfolder_entry_text(entry));
  chanfolder_save(list);
}

// Each keyed channel gets its own JOIN line; one whose key is not a safe word gets no line.
// Keyless channels are joined by commas into shared lines. Channels that are unsafe or already
// open are skipped. Minimised channels are listed in minimised when it is given.
std::vector<std::string> chanfolder_join_lines(const std::vector<std::string>& entries,
                                               const char* network, const char* group,
                                               int (*is_open)(const char* channel),
                                               std::vector<std::string>* minimised) {
  std::vector<std::string> lines;
  std::string collected;
  for (const std::string& text : entries) {
    chanfolder_entry entry = chanfolder_entry_from(text.c_str());
    if (!entry.auto_join || !network_matches(entry.network, network, group)) continue;
    std::string channel = chanfolder_channel_name(entry.channel.c_str());
    if (!safe_word(channel)) continue;
    if (is_open && is_open(channel.c_str())) continue;
    if (entry.minimise && minimised) minimised->push_back(channel);
    if (!entry.key.empty()) {
      if (safe_word(entry.key)) lines.push_back("JOIN " + channel + " " + entry.key + "\n");
      continue;
    }
    // A shared line is sent before adding a channel would take it past JOIN_LINE_MAX. For example,
    // 398 collected characters plus a comma and "#ab" makes 402, so the 398 are flushed first.
    if (!collected.empty() && collected.size() + 1 + channel.size() > JOIN_LINE_MAX) {
      lines.push_back("JOIN " + collected + "\n");
      collected.clear();
    }
    if (!collected.empty()) collected += ",";
    collected += channel;
  }
  if (!collected.empty()) lines.push_back("JOIN " + collected + "\n");
  return lines;
}

void chanfolder_join_all(HWND) {
  std::vector<std::string> minimised;
  std::vector<std::string> lines = chanfolder_join_lines(chanfolder_read(), network_name,
                                                         server_group, channel_is_open,
                                                         &minimised);
  // Channels to open minimised are registered through the join-pending hook, when one is set,
  // before any JOIN is sent.
  if (list_hooks.join_pending_add)
    for (const std::string& channel : minimised) list_hooks.join_pending_add(channel.c_str(), 1);
  for (const std::string& line : lines) server_send_line(line.c_str(), 0);
}

int chanfolder_popup_on_connect() {
  // Any nonzero "popup" value counts as on.
  return GetPrivateProfileIntA(SECTION, "popup", 0, ini_path) ? 1 : 0;
}

// ---------------------------------------------------------------- the dialogs

namespace {

// Shared between folder_proc and add_proc: filled before the add dialog runs, and read back after
// it ends with IDOK.
chanfolder_entry edited;

void network_combo_fill(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All"));
  // The groups of the server list: "GROUP:" at the end of the [servers] entries.
  char value[TEXT_MAX];
  // Reads at most 2000 server entries and stops at the first empty one. The group is the text
  // after "GROUP:", found ignoring case, up to the end of the entry. Groups already in the list
  // are not added again.
  for (int i = 0; i < 2000; i++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA("servers", key, "", value, sizeof value, server_list_file());
    if (!value[0]) break;
    const char* group = str_find_nocase(value, "GROUP:");
    if (!group || !group[6]) continue;
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(group + 6)) == CB_ERR)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group + 6));
  }
}

std::string item_text(HWND dialog, int id) {
  char text[TEXT_MAX];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

INT_PTR CALLBACK add_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      dialog_place(dialog, dialog_place_mode);
      SetDlgItemTextA(dialog, IDC_FOLDER_ADD_CHANNEL, edited.channel.c_str());
      SetDlgItemTextA(dialog, IDC_FOLDER_ADD_KEY, edited.key.c_str());
      SetDlgItemTextA(dialog, IDC_FOLDER_ADD_DESCRIPTION, edited.description.c_str());
      HWND combo = GetDlgItem(dialog, IDC_FOLDER_ADD_NETWORK);
      network_combo_fill(combo);
      SetWindowTextA(combo, edited.network.empty() ? "All" : edited.network.c_str());
      CheckDlgButton(dialog, IDC_FOLDER_ADD_AUTOJOIN, edited.auto_join ? BST_CHECKED : 0);
      CheckDlgButton(dialog, IDC_FOLDER_ADD_MINIMISE, edited.minimise ? BST_CHECKED : 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        std::string channel = chanfolder_channel_name(item_text(dialog, IDC_FOLDER_ADD_CHANNEL).c_str());
        // A channel name that is empty or holds a comma, blank or tab beeps and keeps the dialog
        // open.
        if (channel.empty() || channel.find_first_of(", \t") != std::string::npos) {
          sound_beep(0);
          return TRUE;
        }
        edited.channel = channel;
        edited.key = item_text(dialog, IDC_FOLDER_ADD_KEY);
        edited.description = item_text(dialog, IDC_FOLDER_ADD_DESCRIPTION);
        edited.network = item_text(dialog, IDC_FOLDER_ADD_NETWORK);
        // Commas, blanks and quotes in the key and network become underscores, so they cannot
        // split or quote the saved entry.
        for (std::string* text : {&edited.key, &edited.network})
          for (char& c : *text)
            if (c == ',' || c == ' ' || c == '"') c = '_';
        // "All" is stored as an empty network, which network_matches treats as every network.
        if (!_stricmp(edited.network.c_str(), "All")) edited.network.clear();
        edited.auto_join = IsDlgButtonChecked(dialog, IDC_FOLDER_ADD_AUTOJOIN) == BST_CHECKED;
        edited.minimise = IsDlgButtonChecked(dialog, IDC_FOLDER_ADD_MINIMISE) == BST_CHECKED;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// The folder dialog's copy of the saved list. folder_selection uses a list box row index directly
// as an index into it.
std::vector<std::string> shown;

void folder_fill(HWND dialog) {
  HWND box = GetDlgItem(dialog, IDC_FOLDER_LIST);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& text : shown) {
    chanfolder_entry entry = chanfolder_entry_from(text.c_str());
    // The description follows a tab, lined up by the 80-unit tab stop set in WM_INITDIALOG.
    std::string line = entry.channel + "\t" + entry.description;
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}

int folder_selection(HWND dialog) {
  LRESULT index = SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_GETCURSEL, 0, 0);
  // Returns -1 when no row is selected or the row lies outside shown.
  if (index == LB_ERR || index < 0 || index >= static_cast<LRESULT>(shown.size())) return -1;
  return static_cast<int>(index);
}

// Choosing an entry puts its channel in the name box: what the box shows is what Join joins.
void folder_selection_show(HWND dialog) {
  int index = folder_selection(dialog);
  if (index < 0) return;
  SetDlgItemTextA(dialog, IDC_FOLDER_NAME, chanfolder_entry_from(shown[index].c_str()).channel.c_str());
}

void folder_join(HWND dialog) {
  std::string typed = item_text(dialog, IDC_FOLDER_NAME);
  std::string key;
  int index = folder_selection(dialog);
  if (index >= 0) {
    // The selected entry's key goes with its channel.
    chanfolder_entry entry = chanfolder_entry_from(shown[index].c_str());
    // The name box takes precedence, and the selected entry's channel is used only when the box is
    // empty. The key goes along only when both names give the same channel. For example, typing
    // "chat" with "#chat" selected sends "#chat" with its key.
    if (typed.empty()) typed = entry.channel;
    if (chanfolder_channel_name(typed.c_str()) == chanfolder_channel_name(entry.channel.c_str()))
      key = entry.key;
  }
  std::string channel = chanfolder_channel_name(typed.c_str());
  // Nothing is sent, and a beep sounds, for an unsafe channel or key or when no server is
  // connected.
  if (!safe_word(channel) || (!key.empty() && !safe_word(key)) || !window_server_connected(0)) {
    sound_beep(0);
    return;
  }
  std::string line = "JOIN " + channel + (key.empty() ? "" : " " + key) + "\n";
  server_send_line(line.c_str(), 0);
}

INT_PTR CALLBACK folder_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      folder_dialog = dialog;
      dialog_place(dialog, dialog_place_mode);
      shown = chanfolder_read();
      int tabs[1] = {80};
      SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs));
      folder_fill(dialog);
      CheckDlgButton(dialog, IDC_FOLDER_POPUP, chanfolder_popup_on_connect() ? BST_CHECKED : 0);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      // The selection is read once here for every command below.
      int index = folder_selection(dialog);
      switch (id) {
        case IDC_FOLDER_JOIN:
          folder_join(dialog);
          return TRUE;
        case IDC_FOLDER_LIST:
          if (HIWORD(wparam) == LBN_SELCHANGE) folder_selection_show(dialog);
          if (HIWORD(wparam) == LBN_DBLCLK) {
            folder_selection_show(dialog);
            folder_join(dialog);
          }
          return TRUE;
        // Asks the server for the channel's names, using the name box or else the selected entry's
        // channel.
        case IDC_FOLDER_NAMES: {
          std::string channel = item_text(dialog, IDC_FOLDER_NAME);
          if (channel.empty() && index >= 0)
            channel = chanfolder_entry_from(shown[index].c_str()).channel;
          channel = chanfolder_channel_name(channel.c_str());
          if (!safe_word(channel) || !window_server_connected(0)) {
            sound_beep(0);
            return TRUE;
          }
          server_send_line(("NAMES " + channel + "\n").c_str(), 0);
          return TRUE;
        }
        case IDC_FOLDER_ADD:
        case IDC_FOLDER_EDIT:
          if (id == IDC_FOLDER_EDIT && index < 0) {
            sound_beep(0);
            return TRUE;
          }
          // Edit starts from the selected entry, and Add starts from an empty entry with the name
          // box's text as its channel. Only an OK from the add dialog changes the list, which is
          // then saved and shown again.
          edited = id == IDC_FOLDER_EDIT ? chanfolder_entry_from(shown[index].c_str())
                                         : chanfolder_entry();
          if (id == IDC_FOLDER_ADD) edited.channel = item_text(dialog, IDC_FOLDER_NAME);
          if (run_dialog(dialog, IDD_FOLDER_ADD, add_proc) == IDOK) {
            if (id == IDC_FOLDER_EDIT) shown[index] = chanfolder_entry_text(edited);
            else shown.push_back(chanfolder_entry_text(edited));
            chanfolder_save(shown);
            folder_fill(dialog);
          }
          return TRUE;
        case IDC_FOLDER_DELETE:
          if (index < 0) {
            sound_beep(0);
            return TRUE;
          }
          // The entry is removed and the whole list is saved again, so the keys are renumbered.
          shown.erase(shown.begin() + index);
          chanfolder_save(shown);
          folder_fill(dialog);
          return TRUE;
        case IDC_FOLDER_POPUP:
          // The popup checkbox is saved as soon as it is clicked, not when the dialog closes.
          WritePrivateProfileStringA(SECTION, "popup",
                                     IsDlgButtonChecked(dialog, IDC_FOLDER_POPUP) == BST_CHECKED ? "1" : "0",
                                     ini_path);
          return TRUE;
        case IDCANCEL:
        case IDOK:
          EndDialog(dialog, id);
          return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      // Cleared so that a later chanfolder_open opens a new dialog.
      folder_dialog = nullptr;
      break;
  }
  return FALSE;
}

}  // namespace

void chanfolder_open() {
  if (folder_dialog) {
    SetForegroundWindow(folder_dialog);
    return;
  }
  run_dialog(main_window, IDD_FOLDER, folder_proc);
}
