/*
 * Keeps the URL list: entries "m:descriptionURL:address" in urls, written to the [urls] section of
 * an ini file and shown in the URL list window as tab-separated lines "
 * m\tdescription\tURL:address". catch_urls scans printed lines for web and mail addresses and adds
 * new ones with the marker '?'. The window's pop-up menu and url_list_command add, edit, copy,
 * delete, find, open and send entries, and each change goes to both urls and the list box, matched
 * by address. open_url quotes an address and hands it to the browser's DDE service, the shell or
 * the browser program. The flags catching, catch_suspended and url_list_writing stop catch_urls
 * while it runs, while lines are sent and while the list is written.
 */
#include "ui/url_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/browser.h"
#include "core/dialog.h"
#include "core/ini_cache.h"
#include "core/ids.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/file_dialog.h"
#include "ui/clicks.h"
#include "ui/colours.h"
#include "ui/options.h"
#include "ui/hotlink.h"
#include "ui/mouse_strings.h"
#include "ui/popup_menu.h"
#include "ui/toolbar.h"
#include "ui/window.h"

// The entries, each "m:descriptionURL:address" with m the marker character. entry_append reads the
// head's prev as the tail to tell whether an append took place.
line_list* urls;

namespace {

// The window's name, which window_create receives and which also starts its title "URL List
// [file]".
constexpr const char* URL_WINDOW_NAME = "URL List";
// Separates the description from the address in entries and box lines; the address is everything
// after it.
constexpr const char* URL_MARK = "URL:";

// Ids of the window's commands.
enum {
  // The send ids 1320 to 1399 give the "Send to" submenu room for at most 80 windows;
  // url_list_command accepts any id from URL_ADD to URL_SEND_LAST.
  URL_ADD = 1300, URL_EDIT = 1301, URL_COPY = 1302, URL_DELETE = 1303, URL_FIND = 1304,
  URL_VIEW = 1305, URL_LOAD = 1306, URL_SAVE_AS = 1307, URL_OPTIONS = 1308,
  URL_NEW_BROWSER = 1309, URL_CURRENT_BROWSER = 1310,
  URL_SEND_FIRST = 1320, URL_SEND_LAST = 1399,
};

// Set for the length of a catch_urls run, so a call made meanwhile returns 0 at once.
int catching;            // catch_urls runs
// Raised by command_send around its sends and then restored to its saved value, so catch_urls
// skips the lines it puts out.
int catch_suspended;     // "Send to" sends its lines
// Raised by list_write, so catch_urls adds nothing to urls while the list is copied out.
int url_list_writing;    // the list is being written
// The window's pop-up menu; url_list_menu_show destroys the old one and builds a new one each time
// it runs.
HMENU url_menu;
// Window names, not handles: when an item is chosen, command_send finds the window again by its
// name and beeps when it is gone.
std::vector<std::string> send_targets;   // the windows of the "Send to" submenu, by id

// Prefixes of the catcher, in scanning order; the last one finds mail addresses.
const char* const prefixes[] = {"http://", "https://", "ftp://", "www.", "ftp.", "@"};
// Index of "@" in prefixes. Its matches grow in both directions with mail_char; the others grow
// only forward with address_char.
constexpr int PREFIX_MAIL = 5;

// Only lower-case letters count, since catch_urls tests its lower-cased copy of the line.
bool mail_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Printable ASCII without blanks, stopping at ')', '>' and ']' so an address in brackets ends
// before the closing mark. Other trailing marks are trimmed afterwards in catch_urls.
bool address_char(char c) { return c >= '!' && c <= '~' && c != ')' && c != '>' && c != ']'; }

// The first URL-list window in window_list that has a handle, or null.
window_rec* url_window() {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_URL_LIST && rec->hwnd) return rec;
  return nullptr;
}

HWND url_box() {
  window_rec* rec = url_window();
  return rec ? rec->listbox : nullptr;
}

// The parts of an entry ("m:descURL:address") or of a list-box line (" m\tdesc\tURL:address").
struct url_parts {
  // '?' is the marker that new entries get from url_list_add and command_add. url_list_save can
  // drop entries with it, and url_list_insert_position sorts them apart.
  char marker = '?';
  std::string description;
  std::string address;
};

url_parts entry_parts(const char* entry) {
  url_parts parts;
  // A null or empty entry gives the defaults: marker '?', no description and no address.
  if (!entry || !entry[0]) return parts;
  // A blank marker is lost when the file is read back: the entry then begins with ":".
  parts.marker = entry[0] == ':' ? ' ' : entry[0];
  const char* start = entry[0] == ':' ? entry + 1 : entry[1] == ':' ? entry + 2 : entry + 1;
  // The description ends at the first "URL:". Without one, the whole rest is the description and
  // the address stays empty.
  const char* mark = strstr(start, URL_MARK);
  parts.description.assign(start, mark ? static_cast<size_t>(mark - start) : strlen(start));
  if (mark) parts.address = mark + strlen(URL_MARK);
  return parts;
}

url_parts line_parts(const std::string& line) {
  url_parts parts;
  if (line.size() > 1) parts.marker = line[1];
  size_t first = line.find('\t');
  size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
  if (first != std::string::npos)
    parts.description = line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                            : second - first - 1);
  // The search for "URL:" starts at the second tab, so a description may itself hold "URL:". With
  // no second tab, the search starts at the line's beginning.
  size_t mark = line.find(URL_MARK, second == std::string::npos ? 0 : second);
  if (mark != std::string::npos) parts.address = line.substr(mark + strlen(URL_MARK));
  return parts;
}

std::string entry_text(const url_parts& parts) {
  // Both texts are cut by snprintf to fit TEXT_MAX.
  char text[TEXT_MAX];
  snprintf(text, sizeof text, "%c:%sURL:%s", parts.marker, parts.description.c_str(),
           parts.address.c_str());
  return text;
}

std::string line_text(const url_parts& parts) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, " %c\t%s\tURL:%s", parts.marker, parts.description.c_str(),
           parts.address.c_str());
  return text;
}

// The columns of the window's box, as tab stops in average character widths: the marker,
// then the descriptions (as wide as the longest shown, up to URL_DESCRIPTION_WIDTH
// characters), then "URL:" and the address.
constexpr int URL_MARKER_STOP = 4;
constexpr int URL_DESCRIPTION_WIDTH = 40;

void tab_stops_set(window_rec* rec, int description_stop) {
  // Stop 0 ends the marker column and stop 1 ends the description column. The rest follow every 8
  // characters; for example, description_stop 16 gives 24, 32 and so on.
  rec->tab_stops[0] = URL_MARKER_STOP;
  rec->tab_stops[1] = description_stop;
  for (int i = 2; i < WINDOW_TAB_STOPS; i++) rec->tab_stops[i] = description_stop + (i - 1) * 8;
}

// Widens the description column for a line's description.
void tab_stops_fit(const std::string& line) {
  window_rec* rec = url_window();
  if (!rec) return;
  // Example: a description of 10 characters needs 4 + 2 + 10 = 16. One of 70 characters counts as
  // 40 and needs 46.
  size_t length = line_parts(line).description.size();
  int needed = URL_MARKER_STOP + 2 +
               static_cast<int>(length < URL_DESCRIPTION_WIDTH ? length : URL_DESCRIPTION_WIDTH);
  // The column only widens here. url_list_fill resets it to URL_MARKER_STOP + 2 before a refill,
  // so it can shrink again then.
  if (rec->tab_stops[0] == URL_MARKER_STOP && rec->tab_stops[1] >= needed) return;
  tab_stops_set(rec, needed);
  // The whole box is repainted because the columns of every line move.
  if (rec->listbox) InvalidateRect(rec->listbox, nullptr, TRUE);
}

// Adds a line to the window's box at url_list_insert_position (or first / last as given).
void box_insert(HWND box, const std::string& line, int position) {
  // The column is widened before the insert, so the new line is drawn in the right place.
  tab_stops_fit(line);
  // A negative position adds the line with LB_ADDSTRING, at the end unless the box sorts.
  // Otherwise LB_INSERTSTRING puts it at that index.
  LRESULT index = position < 0
                      ? SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()))
                      : SendMessageA(box, LB_INSERTSTRING, static_cast<WPARAM>(position),
                                     reinterpret_cast<LPARAM>(line.c_str()));
  // Each line carries colour_listbox_text as its item data; a failed insert (negative index) gets
  // none.
  if (index >= 0) SendMessageA(box, LB_SETITEMDATA, static_cast<WPARAM>(index), colour_listbox_text);
}

// The box line of an address, or -1.
int box_find(HWND box, const char* address) {
  LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
  // Compares only the address part, without regard to case; the first match wins.
  for (int i = 0; i < count; i++)
    if (!_stricmp(line_parts(listbox_line_text(box, i)).address.c_str(), address)) return i;
  return -1;
}

// The selected lines of the box, top first.
std::vector<int> box_selection(HWND box) {
  std::vector<int> rows;
  // A single-selection box answers LB_GETSELCOUNT with LB_ERR, so the result is then empty.
  LRESULT count = box ? SendMessageA(box, LB_GETSELCOUNT, 0, 0) : 0;
  if (count <= 0) return rows;
  rows.resize(static_cast<size_t>(count));
  LRESULT got = SendMessageA(box, LB_GETSELITEMS, static_cast<WPARAM>(count),
                             reinterpret_cast<LPARAM>(rows.data()));
  // Shrinks to the count actually returned; an error gives an empty list.
  rows.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return rows;
}

void entry_append(const url_parts& parts) {
  // The old tail is taken before the insert. line_list_insert returns the head, and a head whose
  // prev is no longer this tail shows that the entry was appended.
  line_list* tail = urls ? urls->prev : nullptr;
  line_list* head = line_list_insert(urls, entry_text(parts).c_str(), LINE_APPEND, 0);
  if (head && head->prev != tail) {
    urls = head;
    return;
  }
  // On failure urls keeps its old head, and the error goes to the status window when there is one.
  if (status_window) script_report_error(status_window, nullptr, "URL", SCRIPT_ERROR_ALLOCATION);
}

void entry_remove(const char* address) {
  line_list* entry = url_list_find(address, 1);
  if (entry) urls = line_list_remove(urls, entry);
}

// The path of the URL file.
std::string urls_path() { return path_absolute(urls_file); }

void list_write(const char* path) {
  // catch_urls returns 0 while this is set. The texts are copied into a vector for
  // url_list_file_write, and null texts are left out.
  url_list_writing = 1;
  std::vector<std::string> entries;
  for (line_list* node = urls; node; node = node->next)
    if (node->text) entries.push_back(node->text);
  url_list_file_write(path, entries);
  url_list_writing = 0;
}

// Declared ahead for command_delete; defined after the dialogs.
int confirm(HWND owner, int text_id);

// ---- the Add / Edit URL dialog (70)

enum { URL_FIELD_ADDRESS = 100, URL_FIELD_DESCRIPTION = 101, URL_FIELD_MARKER = 102,
       URL_FIELD_GET_ACTIVE = 103 };

struct url_dialog_state {
  // Set when more than one row is edited. The address field, the description field and the
  // get-active button are disabled, and only the marker is read back.
  int multiple;        // several entries: only the marker changes
  // 0 keeps the caption of the dialog template.
  int caption;         // string id of the caption, 0 for the template's
  url_parts parts;     // in: the fields; out: what the user chose
} url_dialog;

// The address of the browser's page from a window title "Netscape - [address]".
BOOL CALLBACK browser_title_find(HWND window, LPARAM out) {
  char title[TEXT_MAX];
  if (!GetWindowTextA(window, title, sizeof title)) return TRUE;
  const char* lead = "Netscape - [";
  if (strncmp(title, lead, strlen(lead))) return TRUE;
  const char* start = title + strlen(lead);
  const char* end = strchr(start, ']');
  if (!end || end == start) return TRUE;
  reinterpret_cast<std::string*>(out)->assign(start, static_cast<size_t>(end - start));
  // FALSE ends EnumWindows at the first match. An empty bracket or a missing ']' lets the search
  // go on.
  return FALSE;
}

INT_PTR CALLBACK url_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      if (url_dialog.caption) SetWindowTextA(dialog, string_table_get(url_dialog.caption));
      // The address and description fields are limited to LINE_TEXT_MAX - 20 characters each, and
      // the marker field to one.
      SendDlgItemMessageA(dialog, URL_FIELD_ADDRESS, EM_LIMITTEXT, LINE_TEXT_MAX - 20, 0);
      SendDlgItemMessageA(dialog, URL_FIELD_DESCRIPTION, EM_LIMITTEXT, LINE_TEXT_MAX - 20, 0);
      SendDlgItemMessageA(dialog, URL_FIELD_MARKER, EM_LIMITTEXT, 1, 0);
      char marker[2] = {url_dialog.parts.marker, 0};
      SetDlgItemTextA(dialog, URL_FIELD_MARKER, marker);
      // With several entries, both text fields show STR_URL_MULTIPLE and are greyed, because only
      // the marker applies to all of them.
      if (url_dialog.multiple) {
        char text[TEXT_MAX];
        string_table_get(STR_URL_MULTIPLE, text);
        SetDlgItemTextA(dialog, URL_FIELD_ADDRESS, text);
        SetDlgItemTextA(dialog, URL_FIELD_DESCRIPTION, text);
        EnableWindow(GetDlgItem(dialog, URL_FIELD_ADDRESS), FALSE);
        EnableWindow(GetDlgItem(dialog, URL_FIELD_DESCRIPTION), FALSE);
        EnableWindow(GetDlgItem(dialog, URL_FIELD_GET_ACTIVE), FALSE);
      } else {
        SetDlgItemTextA(dialog, URL_FIELD_ADDRESS, url_dialog.parts.address.c_str());
        SetDlgItemTextA(dialog, URL_FIELD_DESCRIPTION, url_dialog.parts.description.c_str());
      }
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case URL_FIELD_GET_ACTIVE: {
          // The browser tells its page over DDE; otherwise its window title may.
          std::string address, title;
          // The DDE answer fills both the address and the title. Only when it fails are the window
          // titles searched, and they give no title.
          if (!browser_dde_current_page(&address, &title))
            EnumWindows(browser_title_find, reinterpret_cast<LPARAM>(&address));
          // When nothing is found, the dialog beeps and the fields stay as they were.
          if (address.empty()) {
            sound_beep(0);
            return TRUE;
          }
          SetDlgItemTextA(dialog, URL_FIELD_ADDRESS, address.c_str());
          if (!title.empty()) SetDlgItemTextA(dialog, URL_FIELD_DESCRIPTION, title.c_str());
          return TRUE;
        }
        case IDOK: {
          char text[TEXT_MAX];
          // A buffer of 2 reads just the marker character; an empty field becomes a blank marker.
          GetDlgItemTextA(dialog, URL_FIELD_MARKER, text, 2);
          url_dialog.parts.marker = text[0] ? text[0] : ' ';
          if (!url_dialog.multiple) {
            GetDlgItemTextA(dialog, URL_FIELD_ADDRESS, text, sizeof text);
            // Tabs and line breaks are removed because box lines separate their columns with tabs
            // and the file keeps each entry on one line.
            str_remove_chars(text, "\r\n\t");
            // An empty address keeps the dialog open, with the focus on the address field.
            if (!text[0]) {
              sound_beep(0);
              SetFocus(GetDlgItem(dialog, URL_FIELD_ADDRESS));
              return TRUE;
            }
            url_dialog.parts.address = text;
            GetDlgItemTextA(dialog, URL_FIELD_DESCRIPTION, text, sizeof text);
            str_remove_chars(text, "\r\n\t");
            url_dialog.parts.description = text;
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- the Find URL dialog (430) and the question (160)

enum { URL_FIND_TEXT = 100, CONFIRM_TEXT = 100 };
// The last search text, shown again the next time the Find dialog opens.
std::string find_text;
// The string id of the question, set by confirm just before the dialog runs and read by
// confirm_proc.
int confirm_text_id;

INT_PTR CALLBACK url_find_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The field takes TEXT_MAX characters, and the buffer at IDOK has one more place for the
      // terminator.
      SendDlgItemMessageA(dialog, URL_FIND_TEXT, EM_LIMITTEXT, TEXT_MAX, 0);
      SetDlgItemTextA(dialog, URL_FIND_TEXT, find_text.c_str());
      dialog_place(dialog, 30);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        char text[TEXT_MAX + 1];
        GetDlgItemTextA(dialog, URL_FIND_TEXT, text, sizeof text);
        find_text = text;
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

INT_PTR CALLBACK confirm_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, CONFIRM_TEXT, string_table_get(confirm_text_id));
      dialog_place(dialog, 30);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDYES || LOWORD(wparam) == IDNO || LOWORD(wparam) == IDCANCEL) {
        // Cancel counts as No, so confirm is true only for IDYES.
        EndDialog(dialog, LOWORD(wparam) == IDYES ? IDYES : IDNO);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int confirm(HWND owner, int text_id) {
  confirm_text_id = text_id;
  return run_dialog(owner, 160, confirm_proc) == IDYES;
}

// ---- the commands

void command_add(HWND window) {
  // Fresh state: not multiple, the template's caption, empty fields and marker '?'.
  url_dialog = url_dialog_state();
  url_dialog.parts.marker = '?';
  if (run_dialog(window, 70, url_dialog_proc) != IDOK) return;
  // An address already in the list, with the same text in any case, is dropped without a message.
  if (url_list_find(url_dialog.parts.address.c_str(), 1)) return;
  entry_append(url_dialog.parts);
  HWND box = url_box();
  if (box) {
    std::string line = line_text(url_dialog.parts);
    // The entry is always stored; a box line is added only while the window is open, at its sorted
    // place.
    box_insert(box, line, url_list_insert_position(line.c_str()));
  }
}

void command_edit(HWND window, HWND box, const std::vector<int>& rows) {
  // The parts of the rows are read before anything changes, because deleting box lines moves the
  // indexes of the lines below.
  std::vector<url_parts> chosen;
  for (int row : rows) chosen.push_back(line_parts(listbox_line_text(box, row)));
  url_dialog = url_dialog_state();
  url_dialog.multiple = chosen.size() > 1;
  url_dialog.caption = url_dialog.multiple ? STR_URL_CHANGE_MARKER_TITLE : STR_URL_EDIT_TITLE;
  // The dialog starts from the first selected row; url_list_command has already made sure rows is
  // not empty.
  url_dialog.parts = chosen[0];
  if (run_dialog(window, 70, url_dialog_proc) != IDOK) return;
  for (url_parts& parts : chosen) {
    // Each entry is removed from urls and from the box by its old address, then appended again. An
    // edited entry therefore moves to the end of urls and to its sorted place in the box.
    entry_remove(parts.address.c_str());
    int line = box_find(box, parts.address.c_str());
    if (line >= 0) SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    parts.marker = url_dialog.parts.marker;
    if (!url_dialog.multiple) {
      parts.address = url_dialog.parts.address;
      parts.description = url_dialog.parts.description;
    }
    entry_append(parts);
    std::string text = line_text(parts);
    box_insert(box, text, url_list_insert_position(text.c_str()));
  }
}

void command_copy(HWND box, const std::vector<int>& rows) {
  std::string text;
  for (int row : rows) {
    std::string address = line_parts(listbox_line_text(box, row)).address;
    // Each further address costs its length plus 2 for "\r\n". The copying stops before the text
    // would pass LINE_TEXT_MAX, so later rows are left out whole.
    size_t grown = text.size() + (text.empty() ? 0 : 2) + address.size();
    if (grown > static_cast<size_t>(LINE_TEXT_MAX)) break;
    if (!text.empty()) text += "\r\n";
    text += address;
  }
  clipboard_set_text(text.c_str(), 0);
}

void command_delete(HWND window, HWND box, const std::vector<int>& rows) {
  if (!confirm(window, STR_URL_DELETE_QUESTION)) return;
  std::vector<std::string> addresses;
  // Addresses are collected first: deleting a line moves the rows after it, so each line is looked
  // up again by its address.
  for (int row : rows) addresses.push_back(line_parts(listbox_line_text(box, row)).address);
  for (const std::string& address : addresses) {
    entry_remove(address.c_str());
    int line = box_find(box, address.c_str());
    if (line >= 0) SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
  }
  // The caret is clamped to the last line and that line is selected; for example, caret 5 in a box
  // of 5 lines becomes 4. An empty box gives -1, and nothing is selected.
  LRESULT caret = SendMessageA(box, LB_GETCARETINDEX, 0, 0);
  LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
  if (caret >= count) caret = count - 1;
  if (caret >= 0) SendMessageA(box, LB_SETSEL, TRUE, caret);
}

}  // namespace

std::string url_send_text(int flags, const std::string& description, const std::string& address) {
  switch (flags & 3) {
    case 3:
      return !description.empty() && description != address ? description + " " + address
                                                             : address;
    case 2: return description;
    case 1: return address;
    default: return std::string();
  }
}

namespace {

void command_send(HWND box, const std::vector<int>& rows, const std::string& target) {
  // The window is looked up by name, since it may have closed since the menu was built.
  window_rec* rec = window_find_by_name(target.c_str());
  if (!rec || !rec->hwnd) {
    sound_beep(0);
    return;
  }
  int flags = option_get(OPT_URL_SEND_FLAGS);
  if (!(flags & 3)) {
    sound_beep(0);   // neither the address nor the description is to be sent
    return;
  }
  int saved = catch_suspended;
  // The flag is restored to its saved value afterwards, not cleared.
  catch_suspended = 1;
  for (int row : rows) {
    url_parts parts = line_parts(listbox_line_text(box, row));
    std::string text = url_send_text(flags, parts.description, parts.address);
    // The handle is checked before each line, because the window may go away while lines are sent.
    // Empty texts are skipped.
    if (text.empty() || !IsWindow(rec->hwnd)) continue;
    // Sent as text, never run as a command or evaluated.
    script_run_line(rec->hwnd, text.c_str(), nullptr, COMMAND_MODE_TEXT);
  }
  catch_suspended = saved;
}

void command_load(HWND window) {
  // The current list is first written to its file, '?' entries included, before the list is read
  // from the chosen file.
  url_list_save(0);
  char title[TEXT_MAX];
  string_table_get(STR_URL_LOAD_TITLE, title);
  if (!file_dialog_open(window, FILE_DIALOG_OPEN, title, 0, urls_path().c_str())) return;
  // urls_file takes the chosen path in the form path_strip_program_dir gives; urls_path makes it
  // absolute again.
  str_copy(urls_file, path_strip_program_dir(file_dialog_path), sizeof urls_file);
  urls = ini_read_list("urls", "n", urls, urls_path().c_str(), INI_LIST_URLS);
  url_list_fill("");
}

void command_save_as(HWND window) {
  char title[TEXT_MAX];
  string_table_get(STR_URL_SAVE_TITLE, title);
  if (!file_dialog_open(window, FILE_DIALOG_SAVE, title, 0, urls_path().c_str())) return;
  str_copy(urls_file, path_strip_program_dir(file_dialog_path), sizeof urls_file);
  // This runs only after urls_file holds the new name, so list_write writes to that path and the
  // title shows it.
  list_write(urls_path().c_str());
  url_list_title_update();
}

}  // namespace

// ---------------------------------------------------------------- entries and addresses

const char* url_entry_address(const char* entry) {
  // Never null: a null entry or one without "URL:" gives "".
  const char* mark = entry ? strstr(entry, URL_MARK) : nullptr;
  return mark ? mark + strlen(URL_MARK) : "";
}

int url_is_mail_address(const char* address) {
  if (!address || !strchr(address, '@')) return 0;
  static const char* const web[] = {"http://", "https://", "www.", "ftp://", "ftp."};
  for (const char* lead : web)
    if (!_strnicmp(address, lead, strlen(lead))) return 0;
  return 1;
}

void url_parameter_quote(const char* address, char* out, size_t size) {
  // Below 3 places there is no room for two quotes and a terminator, so out is only emptied when
  // it has any room.
  if (!out || size < 3) {
    if (out && size) out[0] = 0;
    return;
  }
  size_t n = 0;
  out[n++] = '"';
  const char* p = address ? address : "";
  for (; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Control characters, the blank, DEL and both quote marks are written as %XX (for example, a
    // blank becomes %20), so no character of the address can end the quoted parameter early.
    bool encode = c <= ' ' || c == 0x7F || c == '"' || c == '\'';
    size_t need = encode ? 3 : 1;
    // strspn skips the run of backslashes from this point. When nothing follows the run, this
    // backslash belongs to the final run and is doubled: "C:\dir\" ends in "\\", so the usual
    // command-line rules do not read the closing quote as escaped.
    if (c == '\\' && !p[strspn(p, "\\")]) need = 2;   // a trailing backslash is doubled
    // Each character is written whole or not at all, and 2 places stay free for the closing quote
    // and the terminator. A long address is therefore cut between characters, never inside a %XX.
    if (n + need + 2 > size) break;
    if (encode) {
      snprintf(out + n, 4, "%%%02X", c);
    } else {
      out[n] = static_cast<char>(c);
      if (need == 2) out[n + 1] = '\\';
    }
    n += need;
  }
  out[n++] = '"';
  out[n] = 0;
}

// ---------------------------------------------------------------- catching

namespace {
// The first place of `word` in `text`, as strstr finds it, by a scan for its first character:
// every printed line is searched for each prefix, and most lines hold none.
char* find_word(char* text, const char* word) {
  const char first = word[0];
  const size_t rest = strlen(word + 1);
  // Gives the same result as strstr: only positions holding the word's first character have the
  // rest of the word compared.
  for (char* p = text; *p; p++)
    if (*p == first && strncmp(p + 1, word + 1, rest) == 0) return p;
  return nullptr;
}

// Whether the text holds "://", "www." or "ftp." (in any case) or "@": every address the
// catcher takes holds one of them, and most printed lines hold none.
bool may_hold_address(const char* text) {
  for (const char* p = text; *p; p++) {
    switch (*p) {
      case '@': return true;
      case ':':
        if (p[1] == '/' && p[2] == '/') return true;
        break;
      case '.':
        if (p - text >= 3 && (_strnicmp(p - 3, "www", 3) == 0 || _strnicmp(p - 3, "ftp", 3) == 0))
          return true;
        break;
      default: break;
    }
  }
  return false;
}
}  // namespace

int catch_urls(const char* text, char* first_out, int mode, int open_flag) {
  // first_out is emptied first, so it holds "" whenever no address is handed back.
  if (first_out) first_out[0] = 0;
  // A null text, a run already going, a send from command_send or a list being written returns 0
  // at once.
  if (!text || catching || catch_suspended || url_list_writing) return 0;
  if (!may_hold_address(text)) return 0;
  char copy[LINE_TEXT_MAX + 1];
  // The copy, cut at LINE_TEXT_MAX, is lower-cased for the prefix and mail_char tests and blanked
  // where addresses are taken. Addresses are copied from the original text at the same offsets, so
  // they keep their case.
  str_copy(copy, text, sizeof copy);
  for (char* p = copy; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  // Mail addresses are looked for only when the option is on, the line comes from a message and
  // the lower-cased line holds "mail".
  int mail = option_get(OPT_URL_CATCH_MAIL) && line_from_message && strstr(copy, "mail");
  // first..last selects the prefixes. Web catching on gives 0..4, mail adds 5, and mail alone
  // gives 5..5. With both off the range is 5..4, and the call returns 0.
  int first = option_get(OPT_URL_CATCH) ? 0 : PREFIX_MAIL;
  int last = mail ? PREFIX_MAIL : PREFIX_MAIL - 1;
  if (first > last) return 0;
  catching = 1;
  int found = 0;
  size_t length = strlen(copy);
  for (int prefix = first; prefix <= last; prefix++) {
    // Each hit is blanked in the copy before the next search, even when it is rejected. The same
    // place is never found twice, so the loop ends.
    for (char* hit = find_word(copy, prefixes[prefix]); hit; hit = find_word(copy, prefixes[prefix])) {
      size_t start = static_cast<size_t>(hit - copy);
      size_t end;
      bool fits;
      if (prefix == PREFIX_MAIL) {
        while (start > 0 && (mail_char(copy[start - 1]) || copy[start - 1] == CODE_COLOUR)) start--;
        end = static_cast<size_t>(hit - copy) + 1;
        while (end < length && mail_char(copy[end])) end++;
        if (copy[end - 1] == '.') end--;
        fits = end - start > 5 && end - start <= 100;
      } else {
        end = start + strlen(prefixes[prefix]);
        while (end < length && address_char(copy[end])) end++;
        // A mark that ends the sentence is not part of the address (as for a hotlink).
        if (strchr(">)]}.,\"'", copy[end - 1])) end--;
        fits = end - start <= 200 && end - start > strlen(prefixes[prefix]) + 3;
      }
      memset(copy + start, ' ', end - start);
      if (!fits) continue;
      char address[TEXT_MAX];
      memcpy(address, text + start, end - start);
      address[end - start] = 0;
      // Formatting codes are taken out of the copied address, which can shorten it or empty it.
      text_strip_codes(address, 15);
      // A mail match whose text before '@' was only colour codes begins with '@' once they are
      // stripped, and is dropped without being counted.
      if (prefix == PREFIX_MAIL && address[0] == '@') continue;
      if (!address[0]) continue;
      found++;
      // Mode 1 with first_out only counts the addresses and hands back the first one; nothing is
      // added or opened.
      if (mode == 1 && first_out) {
        if (found == 1) str_copy(first_out, address, TEXT_MAX);
        continue;
      }
      if (!url_list_find(address, 0)) url_list_add(address);
      // Only the run's first address is opened, and only when it is a web address in a message
      // line and open_flag is set. Mode 1 asks open_url for a new browser window without
      // activating it.
      if (open_flag && prefix != PREFIX_MAIL && found == 1 && line_from_message) open_url(address, 1);
    }
  }
  catching = 0;
  return found;
}

// ---------------------------------------------------------------- the list

namespace {

// The name of a section header line ("[name]", blanks around allowed); false for another line.
bool section_header(const std::string& line, std::string* name) {
  // Leading blanks and tabs are allowed, and text after ']' is ignored; for example, "  [URLs] x"
  // gives "URLs".
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] != '[') return false;
  size_t end = line.find(']', start);
  if (end == std::string::npos) return false;
  *name = line.substr(start + 1, end - start - 1);
  return true;
}

}  // namespace

int url_list_file_write(const char* path, const std::vector<std::string>& entries) {
  if (!path || !*path) return 0;
  // What the profile functions still hold for the file goes into it first.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
  ini_cache_forget();
  // The section as it will stand: numbered without gaps (an empty entry would end the list
  // when it is read back), each value on one line without control codes.
  std::string section = "[urls]\r\n";
  // Numbers run n0, n1 and so on over the entries kept, so a skipped empty entry leaves no gap.
  int number = 0;
  for (const std::string& entry : entries) {
    char text[TEXT_MAX];
    str_copy(text, entry.c_str(), sizeof text);
    // Codes are stripped and line breaks blanked so each entry fits on one ini line; an entry left
    // empty is skipped.
    text_strip_codes(text, 31);
    for (char* p = text; *p; p++)
      if (*p == '\r' || *p == '\n') *p = ' ';
    if (!text[0]) continue;
    char key[24];
    snprintf(key, sizeof key, "n%d=", number++);
    section += key;
    section += text;
    section += "\r\n";
  }
  // The file's other sections stay as they are; the list takes the place of the old one.
  std::string out;
  bool placed = false, skipping = false;
  if (FILE* in = fopen(path, "rb")) {
    std::string line;
    int c;
    // take handles one line. It drops a trailing '\r'. A [urls] header, in any case, starts
    // skipping and, the first time, puts the new section in its place; any other header ends
    // skipping. Kept lines are written back with "\r\n".
    auto take = [&](bool last) {
      // The final call adds a last line that had no line break, but not an empty one.
      if (last && line.empty()) return;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string name;
      if (section_header(line, &name)) {
        // Every [urls] section is left out, so a file that held two of them ends with only the new
        // one.
        skipping = _stricmp(name.c_str(), "urls") == 0;
        if (skipping && !placed) {
          out += section;
          placed = true;
        }
      }
      if (!skipping) out += line + "\r\n";
      line.clear();
    };
    while ((c = fgetc(in)) != EOF) {
      if (c == '\n') take(false);
      else line += static_cast<char>(c);
    }
    take(true);
    fclose(in);
  }
  // With no file, or no [urls] section in it, the section goes at the end.
  if (!placed) out += section;
  // A new file beside the old one takes its place only once it is whole: a program killed
  // meanwhile leaves the old list as it was.
  std::string fresh = std::string(path) + ".new";
  FILE* file = fopen(fresh.c_str(), "wb");
  if (!file) return 0;
  bool written = fwrite(out.data(), 1, out.size(), file) == out.size();
  // Each step is checked, so a full disk or a failed close keeps the old file as it was.
  written = fflush(file) == 0 && written;
  written = fclose(file) == 0 && written;
  // MOVEFILE_WRITE_THROUGH makes the move return only once it has reached the disk.
  if (!written || !MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(fresh.c_str());
    return 0;
  }
  return 1;
}

void url_list_add(const char* address) {
  // Null and empty addresses are ignored. Duplicates are not checked here; catch_urls does that
  // before calling.
  if (!address || !address[0]) return;
  // A new entry has the marker '?' and no description.
  url_parts parts;
  parts.address = address;
  entry_append(parts);
  window_rec* rec = url_window();
  if (!rec || !rec->listbox) return;
  // The new line goes to the top when marked entries are kept there, and to the end otherwise, not
  // to a sorted place.
  box_insert(rec->listbox, line_text(parts), option_get(OPT_URL_MARKED_TOP) ? 0 : -1);
  // A hidden or minimised window gets an activity mark on the switchbar. A visible window that is
  // not active updates the toolbar's URL button instead.
  if (IsIconic(rec->hwnd) || !IsWindowVisible(rec->hwnd))
    switchbar_mark_activity(rec->hwnd);
  else if (rec->hwnd != active_window)
    toolbar_update_urls_button();
}

line_list* url_list_find(const char* address, int exact) {
  if (!address || !address[0]) return nullptr;
  for (line_list* entry = urls; entry; entry = entry->next) {
    const char* own = url_entry_address(entry->text);
    if (!_stricmp(own, address)) return entry;
    if (exact) continue;
    const char* scheme = strstr(own, "://");
    if (scheme && !_stricmp(scheme + 3, address)) return entry;
  }
  return nullptr;
}

int url_list_insert_position(const char* line) {
  HWND box = url_box();
  if (!box || !line) return -1;
  int count = static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0));
  int top = option_get(OPT_URL_MARKED_TOP);
  // line[1] is the marker behind the leading blank. '?' lines go as a group to the top (0) or to
  // the end (count).
  if (line[0] && line[1] == '?') return top ? 0 : count;
  for (int i = 0; i < count; i++) {
    std::string other = listbox_line_text(box, i);
    // With marked lines on top, those lines are passed over, so the other lines sort among
    // themselves below them.
    if (top && other.size() > 1 && other[1] == '?') continue;
    // The whole line is compared without regard to case, marker first. For example, " b\t..." goes
    // before the first line that sorts after it, such as " c\t...".
    if (_stricmp(other.c_str(), line) > 0) return i;
  }
  // -1 means the line belongs after all others; box_insert then adds it at the end.
  return -1;
}

void url_list_fill(const char* filter) {
  HWND box = url_box();
  if (!box) return;
  // The wait cursor shows during the refill, and the former cursor comes back at the end.
  HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  // The description column starts narrow again, and box_insert widens it for the lines that are
  // shown.
  tab_stops_set(url_window(), URL_MARKER_STOP + 2);
  for (line_list* entry = urls; entry; entry = entry->next) {
    if (!entry->text) continue;
    // The filter is searched for anywhere in the stored entry text, marker and description
    // included. A null or empty filter shows every entry.
    if (filter && filter[0] && !str_find_nocase(entry->text, filter)) continue;
    std::string line = line_text(entry_parts(entry->text));
    box_insert(box, line, url_list_insert_position(line.c_str()));
  }
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
  url_list_title_update();
  SetCursor(saved);
}

void url_list_title_update() {
  window_rec* rec = url_window();
  if (!rec) return;
  char title[TEXT_MAX];
  snprintf(title, sizeof title, "%s [%s]", URL_WINDOW_NAME, urls_file);
  SetWindowTextA(rec->hwnd, title);
}

void url_list_window_show() {
  window_rec* rec = url_window();
  if (rec) {
    // An existing window is restored and activated, or a new one is created. Either way the box is
    // refilled in full.
    if (IsIconic(rec->hwnd)) ShowWindow(rec->hwnd, SW_RESTORE);
    window_activate(rec->hwnd, active_window);
  } else if (!window_create(URL_WINDOW_NAME, WINDOW_URL_LIST, 0, 0)) {
    return;
  }
  url_list_fill("");
  toolbar_update_urls_button();
}

void url_list_save(int exiting) {
  if (exiting && option_get(OPT_URL_DELETE_MARKED)) {
    // The "?" entries go as nodes: an emptied one would leave a gap in the numbering.
    for (line_list* entry = urls; entry;) {
      line_list* next = entry->next;
      // next is taken first, because line_list_remove may free entry.
      if (entry->text && entry->text[0] == '?') urls = line_list_remove(urls, entry);
      entry = next;
    }
  }
  // The file is written on every call, whether or not anything changed.
  list_write(urls_path().c_str());
}

void url_track_toggle(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  rec->track_urls = rec->track_urls ? 0 : 1;
  window_sysmenu_check(rec);
}

// ---------------------------------------------------------------- opening

int open_url(const char* address, int mode) {
  if (!address || !address[0]) return 0;
  char parameter[TEXT_MAX + 32];
  // The address becomes one quoted parameter with blanks and quotes encoded; it is cut to fit
  // TEXT_MAX + 32.
  url_parameter_quote(address, parameter, sizeof parameter);
  if (mode == 2) {
    // The shell opens the address itself: the quoted form without its quotes.
    std::string target(parameter + 1, strlen(parameter) - 2);
    UINT saved = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(main_window, "open", target.c_str(), nullptr, program_folder, SW_SHOWNORMAL));
    SetErrorMode(saved);
    return result > 32;
  }
  // While a browser is known, the hook may look up the default browser first.
  if (_stricmp(browser_path, "unknown") && browser_hooks.find_default) browser_hooks.find_default();
  // A browser with a DDE service takes the address there, unless the options want both a new
  // window and its activation, which starting the browser gives.
  int new_window_option = option_get(OPT_URL_NEW_BROWSER);
  int activate_option = option_get(OPT_URL_ACTIVATE_BROWSER);
  // DDE is tried unless both options are on. Mode 1 forces a new window without activation;
  // otherwise the two options decide. A DDE success ends the call.
  if (!(new_window_option && activate_option) &&
      browser_dde_open(std::string(parameter + 1, strlen(parameter) - 2).c_str(), new_window_option || mode == 1,
                       activate_option && mode != 1))
    return 1;
  // With no known browser, browser_path becomes "unknown", the options open at the catcher page,
  // and the call returns 0.
  if (!browser_path[0] || !_stricmp(browser_path, "unknown")) {
    str_copy(browser_path, "unknown", sizeof browser_path);
    options_open_page("irc.catcher");
    if (main_window) PostMessageA(main_window, WM_COMMAND, CMD_OPTIONS, 0);
    return 0;
  }
  INT_PTR result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(main_window, "open", browser_path, parameter, program_folder, SW_SHOWNORMAL));
  // A failed start marks the browser unknown, so the next call goes to the options instead.
  if (result < 32) {
    str_copy(browser_path, "unknown", sizeof browser_path);
    sound_beep(0);
    return 0;
  }
  return 1;
}

void url_view(const char* address) {
  if (!address || !address[0]) {
    sound_beep(0);
    return;
  }
  if (url_is_mail_address(address)) {
    // A mail address goes to the mail hook when one is set; otherwise nothing happens.
    if (browser_hooks.mail_open) browser_hooks.mail_open(address);
  } else {
    open_url(address, 0);
  }
}

// ---------------------------------------------------------------- the window's commands

void url_list_menu_show(HWND window) {
  popup_menu_destroy();
  // The previous menu is destroyed first; if a new one cannot be created, the code only beeps.
  if (url_menu) DestroyMenu(url_menu);
  url_menu = CreatePopupMenu();
  if (!url_menu) {
    sound_beep(0);
    return;
  }
  HMENU send = CreatePopupMenu();
  send_targets.clear();
  // Status, channel, query and custom windows that have handles become targets, in window_list
  // order, until the ids run out at 1399. When the submenu cannot be created, no targets are
  // listed and no submenu is added.
  for (window_rec* rec = window_list; rec && send; rec = rec->next) {
    if (!rec->hwnd || (rec->type != WINDOW_STATUS && rec->type != WINDOW_CHANNEL &&
                       rec->type != WINDOW_QUERY && rec->type != WINDOW_CUSTOM))
      continue;
    // The id is 1320 plus the target's index in send_targets; url_list_command reverses this.
    int id = URL_SEND_FIRST + static_cast<int>(send_targets.size());
    if (id > URL_SEND_LAST) break;
    send_targets.push_back(rec->name);
    AppendMenuA(send, MF_STRING, static_cast<UINT_PTR>(id), rec->name);
  }
  int new_browser = option_get(OPT_URL_NEW_BROWSER);
  auto item = [](HMENU menu, int id, int text, UINT flags = 0) {
    AppendMenuA(menu, MF_STRING | flags, static_cast<UINT_PTR>(id), string_table_get(text));
  };
  // The two browser items work as a pair, and OPT_URL_NEW_BROWSER decides which one is checked.
  item(url_menu, URL_NEW_BROWSER, STR_URL_MENU_NEW_BROWSER, new_browser ? MF_CHECKED : 0);
  item(url_menu, URL_CURRENT_BROWSER, STR_URL_MENU_CURRENT_BROWSER, new_browser ? 0 : MF_CHECKED);
  AppendMenuA(url_menu, MF_SEPARATOR, 0, nullptr);
  item(url_menu, URL_ADD, STR_URL_MENU_ADD);
  item(url_menu, URL_EDIT, STR_URL_MENU_EDIT);
  item(url_menu, URL_COPY, STR_URL_MENU_COPY);
  item(url_menu, URL_DELETE, STR_URL_MENU_DELETE);
  AppendMenuA(url_menu, MF_SEPARATOR, 0, nullptr);
  item(url_menu, URL_FIND, STR_URL_MENU_FIND);
  item(url_menu, URL_VIEW, STR_URL_MENU_VIEW);
  if (send)
    AppendMenuA(url_menu, MF_POPUP | (send_targets.empty() ? MF_GRAYED : 0),
                reinterpret_cast<UINT_PTR>(send), string_table_get(STR_URL_MENU_SEND));
  AppendMenuA(url_menu, MF_SEPARATOR, 0, nullptr);
  item(url_menu, URL_LOAD, STR_URL_MENU_LOAD);
  item(url_menu, URL_SAVE_AS, STR_URL_MENU_SAVE_AS);
  AppendMenuA(url_menu, MF_SEPARATOR, 0, nullptr);
  item(url_menu, URL_OPTIONS, STR_URL_MENU_OPTIONS);
  popup_menu_kind = POPUP_URL_LIST;
  popup_menu_window = window;
  popup_menu_track(window, url_menu);
}

void url_list_double_click(HWND window) {
  // A double click edits or opens the selection, depending on the option.
  url_list_command(window, option_get(OPT_URL_DOUBLE_CLICK_EDITS) ? URL_EDIT : URL_VIEW);
}

int url_list_command(HWND window, int id) {
  // Ids outside 1300..1399, and windows that are not a URL list, give 0, meaning not handled.
  if (id < URL_ADD || id > URL_SEND_LAST) return 0;
  window_rec* rec = window_find_by_hwnd(window);
  HWND box = rec && rec->type == WINDOW_URL_LIST ? rec->listbox : nullptr;
  if (!box) return 0;
  std::vector<int> rows = box_selection(box);
  bool needs_selection = id == URL_EDIT || id == URL_COPY || id == URL_DELETE ||
                         id == URL_VIEW || id >= URL_SEND_FIRST;
  // Commands that act on rows beep when nothing is selected, but still return 1, since the id was
  // handled.
  if (needs_selection && rows.empty()) {
    sound_beep(0);
    return 1;
  }
  switch (id) {
    case URL_NEW_BROWSER:
    case URL_CURRENT_BROWSER:
      option_set(OPT_URL_NEW_BROWSER, id == URL_NEW_BROWSER);
      break;
    case URL_ADD: command_add(window); break;
    case URL_EDIT: command_edit(window, box, rows); break;
    case URL_COPY: command_copy(box, rows); break;
    case URL_DELETE: command_delete(window, box, rows); break;
    case URL_FIND:
      if (run_dialog(window, 430, url_find_proc) == IDOK) url_list_fill(find_text.c_str());
      break;
    // Only the first selected row is opened.
    case URL_VIEW: url_view(line_parts(listbox_line_text(box, rows[0])).address.c_str()); break;
    case URL_LOAD: command_load(window); break;
    case URL_SAVE_AS: command_save_as(window); break;
    case URL_OPTIONS:
      options_open_page("irc.catcher");
      if (main_window) PostMessageA(main_window, WM_COMMAND, CMD_OPTIONS, 0);
      break;
    default: {
      // The remaining ids are the send range. Ids 1311 to 1319, and ids past the listed targets,
      // give 0.
      size_t index = static_cast<size_t>(id - URL_SEND_FIRST);
      if (id < URL_SEND_FIRST || index >= send_targets.size()) return 0;
      command_send(box, rows, send_targets[index]);
      break;
    }
  }
  return 1;
}
