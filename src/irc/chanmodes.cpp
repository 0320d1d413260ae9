/*
 * Shows a channel's topic, simple modes, limit, key and its ban, except and invite lists in a
 * modeless dialog, and sends the MODE and TOPIC lines that its changes need. Opening takes two
 * passes: chanmodes_open first asks the server for each list, chanmodes_list_add collects the
 * replies into `lists`, and chanmodes_request_end counts the requests down and posts
 * WM_CHANMODES_OPEN with the channel window. A later chanmodes_open for that same channel copies
 * `lists` into `shown` and creates or refreshes the dialog. Apply, Remove and Edit send lines
 * built by the chanmodes_*_lines functions, and Remove and Edit also change `shown` locally.
 */
#include "irc/chanmodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/ids.h"
#include "core/line_list.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/duration.h"
#include "irc/ial.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/colours.h"
#include "resource.h"

namespace {

// Indexed by list kind, which is the radio button's offset from IDC_MODES_BANS (0 bans, 1 excepts,
// 2 invites); it holds the mode letter sent in MODE lines for that list.
const char KIND_LETTERS[] = "beI";
const char* const LIST_CAPTIONS[] = {"Bans &List:", "Excepts &List:", "Invites &List:"};
// Parallel to MODE_BOXES: the i-th check box stands for the i-th letter, and the loops over both
// run six times.
const char SIMPLE_MODES[] = "ntimps";
const int MODE_BOXES[] = {IDC_MODES_N, IDC_MODES_T, IDC_MODES_I, IDC_MODES_M, IDC_MODES_P, IDC_MODES_S};

// One list entry from a reply; `when` of 0 or less means no date, and chanmodes_entry_line then
// prints none.
struct list_entry {
  std::string mask, setter;
  time_t when;
};

HWND dialog_window;              // channel_modes_window (modeless)
HWND dialog_channel;             // the channel window the dialog shows
int shown_list;                  // channel_modes_list
// A copy of `lists` made when the dialog opens; Remove and Edit change it, so it can drift from
// what the server holds until the lists are asked for again.
std::vector<list_entry> shown[3];   // the lists as the dialog shows them
HWND requested_channel;          // the channel whose lists were asked for
// MODE queries sent for requested_channel that have not yet had their end reply.
int requests_pending;
int lists_ready;                 // every list of requested_channel has come: the dialog opens
std::vector<list_entry> lists[3];   // the entries of the replies

// Null for a null handle or a window that is not a channel; callers use it to check that a stored
// channel window still exists.
window_rec* channel_record(HWND window) {
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  return rec && rec->type == WINDOW_CHANNEL ? rec : nullptr;
}

// Bans are always assumed; excepts and invites count only when chanmode_in_class reports their
// letter in class 0.
bool server_has_list(int kind) {
  return kind == CHANMODES_BANS || chanmode_in_class(KIND_LETTERS[kind], 0);
}

// The simple mode letters, limit and key the channel has now.
chanmodes_values channel_values(const window_rec* rec) {
  // Takes the mode letters up to the first blank of channel_text1, skipping a leading '+'. For
  // example "+ntkl" gives modes "nt" with limit_on and key_on set; the limit and key values come
  // from the record's own fields, not from this text.
  chanmodes_values values;
  values.topic = rec->topic;
  const char* text = rec->channel_text1;
  if (*text == '+') text++;
  std::string letters(text, strcspn(text, " "));
  for (char c : letters)
    if (strchr(SIMPLE_MODES, c)) values.modes += c;
  values.limit_on = letters.find('l') != std::string::npos;
  values.limit = rec->channel_limit;
  values.key_on = letters.find('k') != std::string::npos;
  values.key = rec->channel_text2;
  return values;
}

// Text longer than TEXT_MAX - 1 characters is cut.
std::string item_text(HWND dialog, int id) {
  char text[TEXT_MAX];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void fill_list(HWND dialog) {
  HWND box = GetDlgItem(dialog, IDC_MODES_LIST);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  window_rec* rec = channel_record(dialog_channel);
  for (const list_entry& e : shown[shown_list]) {
    // Only bans carry an auto-unban timer, so only they look up the seconds left for each mask.
    int left = rec && shown_list == CHANMODES_BANS ? unban_timer_get(rec->name, e.mask.c_str()) : 0;
    std::string line = chanmodes_entry_line(e.mask.c_str(), e.setter.c_str(), e.when, left);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SetDlgItemTextA(dialog, IDC_MODES_LIST_CAPTION, LIST_CAPTIONS[shown_list]);
  CheckRadioButton(dialog, IDC_MODES_BANS, IDC_MODES_INVITES, IDC_MODES_BANS + shown_list);
}

// Does nothing when the channel window has gone.
void fill_dialog(HWND dialog) {
  window_rec* rec = channel_record(dialog_channel);
  if (!rec) return;
  char title[TEXT_MAX];
  snprintf(title, sizeof title, "Channel Modes %s", rec->name);
  SetWindowTextA(dialog, title);
  chanmodes_values values = channel_values(rec);
  HWND topic = GetDlgItem(dialog, IDC_MODES_TOPIC);
  SendMessageA(topic, CB_RESETCONTENT, 0, 0);
  for (line_list* node = rec->nicks_aux; node; node = node->next)
    if (node->text) SendMessageA(topic, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
  SetWindowTextA(topic, values.topic.c_str());
  for (int i = 0; i < 6; i++)
    CheckDlgButton(dialog, MODE_BOXES[i], values.modes.find(SIMPLE_MODES[i]) != std::string::npos);
  CheckDlgButton(dialog, IDC_MODES_LIMIT_ON, values.limit_on ? BST_CHECKED : 0);
  if (values.limit_on) SetDlgItemInt(dialog, IDC_MODES_LIMIT, static_cast<UINT>(values.limit), FALSE);
  else SetDlgItemTextA(dialog, IDC_MODES_LIMIT, "");
  CheckDlgButton(dialog, IDC_MODES_KEY_ON, values.key_on ? BST_CHECKED : 0);
  SetDlgItemTextA(dialog, IDC_MODES_KEY, values.key.c_str());
  // Starts at 1 because the bans button is always usable.
  for (int kind = 1; kind < 3; kind++)
    EnableWindow(GetDlgItem(dialog, IDC_MODES_BANS + kind), server_has_list(kind));
  fill_list(dialog);
}

void send_lines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) server_send_line(line.c_str(), 0);
}

// Builds `after` from the controls and sends only its difference from the channel's current
// values. An empty or unreadable limit reads as 0, and chanmodes_apply_lines never sets a limit of
// 0.
void apply(HWND dialog) {
  window_rec* rec = channel_record(dialog_channel);
  if (!rec) {
    sound_beep(0);
    return;
  }
  chanmodes_values after;
  after.topic = item_text(dialog, IDC_MODES_TOPIC);
  for (int i = 0; i < 6; i++)
    if (IsDlgButtonChecked(dialog, MODE_BOXES[i]) == BST_CHECKED) after.modes += SIMPLE_MODES[i];
  after.limit_on = IsDlgButtonChecked(dialog, IDC_MODES_LIMIT_ON) == BST_CHECKED;
  after.limit = static_cast<int>(GetDlgItemInt(dialog, IDC_MODES_LIMIT, nullptr, FALSE));
  after.key_on = IsDlgButtonChecked(dialog, IDC_MODES_KEY_ON) == BST_CHECKED;
  after.key = item_text(dialog, IDC_MODES_KEY);
  send_lines(chanmodes_apply_lines(rec->name, channel_values(rec), after));
}

// The rows of the shown list that are selected, top first.
std::vector<size_t> selected_rows(HWND dialog) {
  HWND box = GetDlgItem(dialog, IDC_MODES_LIST);
  std::vector<size_t> rows;
  LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
  // Bounded by both the box's count and the shown list's size, so a row never indexes past the
  // vector.
  for (LRESULT i = 0; i < count && i < static_cast<LRESULT>(shown[shown_list].size()); i++)
    if (SendMessageA(box, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
      rows.push_back(static_cast<size_t>(i));
  return rows;
}

void remove_selected(HWND dialog) {
  window_rec* rec = channel_record(dialog_channel);
  std::vector<size_t> rows = selected_rows(dialog);
  std::vector<std::string> masks;
  for (size_t row : rows) masks.push_back(shown[shown_list][row].mask);
  if (!rec || masks.empty()) {
    sound_beep(0);
    return;
  }
  // How many masks go on one MODE line.
  int batch = chanmodes_batch_size(server_features.modes_given, server_features.modes_per_line,
                                   network_name);
  send_lines(chanmodes_remove_lines(rec->name, shown_list, masks, batch));
  // The list shows what is left once the server has done it.
  for (size_t i = rows.size(); i-- > 0;) shown[shown_list].erase(shown[shown_list].begin() + rows[i]);
  fill_list(dialog);
}

// The mask in the edit dialog: in, the entry's; out, the one typed.
std::string edited_mask;

// Modal dialog that reads and writes edited_mask. OK trims the blanks at both ends and refuses an
// empty mask or one holding any character up to a blank; it then beeps and keeps the dialog open.
INT_PTR CALLBACK edit_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      dialog_place(dialog, dialog_place_mode);
      SendDlgItemMessageA(dialog, IDC_MODES_EDIT_MASK, EM_LIMITTEXT, 400, 0);
      SetDlgItemTextA(dialog, IDC_MODES_EDIT_MASK, edited_mask.c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        std::string mask = item_text(dialog, IDC_MODES_EDIT_MASK);
        size_t start = mask.find_first_not_of(' ');
        mask = start == std::string::npos ? "" : mask.substr(start);
        while (!mask.empty() && mask.back() == ' ') mask.pop_back();
        // A mask is one word: a blank or a control character would change the line sent.
        bool usable = !mask.empty();
        for (unsigned char c : mask)
          if (c <= ' ') usable = false;
        if (!usable) {
          sound_beep(0);
          SetFocus(GetDlgItem(dialog, IDC_MODES_EDIT_MASK));
          return TRUE;
        }
        edited_mask = mask;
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

// "Edit": one selected entry is replaced by the mask typed for it.
void edit_selected(HWND dialog) {
  std::vector<size_t> rows = selected_rows(dialog);
  if (!channel_record(dialog_channel) || rows.size() != 1) {
    sound_beep(0);
    return;
  }
  int kind = shown_list;
  size_t row = rows[0];
  std::string old_mask = shown[kind][row].mask;
  edited_mask = old_mask;
  if (run_dialog(dialog, IDD_CHANNEL_MODES_EDIT, edit_proc) != IDOK || edited_mask == old_mask)
    return;
  // The dialog or its channel may have gone while the edit dialog was open.
  window_rec* rec = channel_record(dialog_channel);
  // The row is checked again against the saved kind and mask, because run_dialog only returns when
  // the edit dialog closes.
  if (!rec || !dialog_window || kind != shown_list || row >= shown[kind].size() ||
      shown[kind][row].mask != old_mask) {
    sound_beep(0);
    return;
  }
  // Sends "MODE #c -b+b old new" for a ban, so one line swaps the mask.
  send_lines({chanmodes_edit_line(rec->name, kind, old_mask.c_str(), edited_mask.c_str())});
  shown[kind][row].mask = edited_mask;
  // Refills through dialog_window, which the check above has just found still open.
  fill_list(dialog_window);
}

// WM_INITDIALOG stores dialog_window before fill_dialog runs. OK applies and then closes, while
// Cancel closes without sending anything. WM_DESTROY clears the dialog state so that
// chanmodes_dialog returns null and the shown lists are freed.
INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      dialog_window = dialog;
      dialog_place(dialog, dialog_place_mode);
      // One tab stop, in dialog template units, separates the mask column from the setter.
      int tabs[1] = {140};
      SendDlgItemMessageA(dialog, IDC_MODES_LIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs));
      fill_dialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_MODES_BANS:
        case IDC_MODES_EXCEPTS:
        case IDC_MODES_INVITES:
          shown_list = LOWORD(wparam) - IDC_MODES_BANS;
          fill_list(dialog);
          return TRUE;
        case IDC_MODES_REMOVE:
          remove_selected(dialog);
          return TRUE;
        case IDC_MODES_EDIT:
          edit_selected(dialog);
          return TRUE;
        case IDC_MODES_APPLY:
          apply(dialog);
          return TRUE;
        case IDOK:
          apply(dialog);
          DestroyWindow(dialog);
          return TRUE;
        case IDCANCEL:
          DestroyWindow(dialog);
          return TRUE;
      }
      break;
    case WM_DESTROY:
      dialog_window = nullptr;
      dialog_channel = nullptr;
      for (std::vector<list_entry>& list : shown) list.clear();
      break;
  }
  return FALSE;
}

// Days ending in 11, 12 or 13 take "th": 21 gives "21st", 12 gives "12th", 22 gives "22nd".
std::string ordinal_day(int day) {
  const char* suffix = "th";
  if (day % 100 < 11 || day % 100 > 13) {
    if (day % 10 == 1) suffix = "st";
    else if (day % 10 == 2) suffix = "nd";
    else if (day % 10 == 3) suffix = "rd";
  }
  return std::to_string(day) + suffix;
}

}  // namespace

// ---------------------------------------------------------------- lines

int chanmodes_batch_size(int modes_given, int modes_per_line, const char* network) {
  // The server's own count wins when it gave one above 0. Otherwise a default is chosen by network
  // name, compared without regard to case, and 3 is the fallback.
  if (modes_given && modes_per_line > 0) return modes_per_line;
  if (network && !_stricmp(network, "efnet")) return 4;
  if (network && (!_stricmp(network, "undernet") || !_stricmp(network, "dalnet") ||
                  !_stricmp(network, "starchat")))
    return 6;
  return 3;
}

// Returns no lines for a kind outside 0..2 or a batch under 1, and skips masks that are empty or
// hold a blank. Bans a, b, c, d with batch 3 give "MODE #c -bbb a b c\n" and "MODE #c -b d\n".
std::vector<std::string> chanmodes_remove_lines(const char* channel, int kind,
                                                const std::vector<std::string>& masks, int batch) {
  std::vector<std::string> lines;
  if (kind < 0 || kind > 2 || batch < 1) return lines;
  std::string letters, parameters;
  int in_line = 0;
  auto flush = [&] {
    if (!in_line) return;
    lines.push_back(std::string("MODE ") + channel + " -" + letters + " " + parameters + "\n");
    letters.clear();
    parameters.clear();
    in_line = 0;
  };
  for (const std::string& mask : masks) {
    if (mask.empty() || mask.find(' ') != std::string::npos) continue;
    letters += KIND_LETTERS[kind];
    parameters += (parameters.empty() ? "" : " ") + mask;
    if (++in_line >= batch) flush();
  }
  flush();
  return lines;
}

std::string chanmodes_edit_line(const char* channel, int kind, const char* old_mask,
                                const char* new_mask) {
  // A kind out of range falls back to the letter at index 0.
  char letter = KIND_LETTERS[kind < 0 || kind > 2 ? 0 : kind];
  return std::string("MODE ") + channel + " -" + letter + "+" + letter + " " + old_mask + " " +
         new_mask + "\n";
}

// Returns up to three lines: TOPIC when the topic changed (even to empty), one MODE line for the
// simple letters, and one for the limit and key. Before "nts", after "ni" gives "MODE #c +i-ts",
// with the letters in SIMPLE_MODES order.
std::vector<std::string> chanmodes_apply_lines(const char* channel, const chanmodes_values& before,
                                               const chanmodes_values& after) {
  std::vector<std::string> lines;
  std::string name = channel;
  if (after.topic != before.topic) lines.push_back("TOPIC " + name + " :" + after.topic + "\n");
  std::string plus, minus;
  for (const char* p = SIMPLE_MODES; *p; p++) {
    bool had = before.modes.find(*p) != std::string::npos;
    bool wants = after.modes.find(*p) != std::string::npos;
    if (wants && !had) plus += *p;
    if (!wants && had) minus += *p;
  }
  if (!plus.empty() || !minus.empty())
    lines.push_back("MODE " + name + " " + (plus.empty() ? "" : "+" + plus) +
                    (minus.empty() ? "" : "-" + minus) + "\n");
  // The limit and the key with their parameters in one further line.
  std::string set_letters, set_parameters, clear_letters, clear_parameters;
  // A limit is sent only when it is above 0 and is either newly on or changed. Turning it off
  // sends "-l" with no parameter, and a limit left on at 0 sends nothing.
  if (after.limit_on && after.limit > 0 && (!before.limit_on || after.limit != before.limit)) {
    set_letters += "l";
    set_parameters += " " + std::to_string(after.limit);
  } else if (!after.limit_on && before.limit_on) {
    clear_letters += "l";
  }
  // Only the key's first word is sent. When the old key is unknown, "*" stands in its place as the
  // parameter of "-k".
  std::string key = after.key.substr(0, after.key.find(' '));
  std::string old_key = before.key.empty() ? "*" : before.key;
  if (after.key_on && !key.empty()) {
    if (!before.key_on) {
      set_letters += "k";
      set_parameters += " " + key;
    } else if (key != before.key) {
      // The old key goes first: a server keeps a key that is set again over it.
      clear_letters += "k";
      clear_parameters += " " + old_key;
      set_letters += "k";
      set_parameters += " " + key;
    }
  } else if (!after.key_on && before.key_on) {
    clear_letters += "k";
    clear_parameters += " " + old_key;
  }
  if (!set_letters.empty() || !clear_letters.empty()) {
    std::string line = "MODE " + name + " ";
    if (!clear_letters.empty()) line += "-" + clear_letters;
    if (!set_letters.empty()) line += "+" + set_letters;
    // The clearing letters come before the setting letters, and the parameters follow in the same
    // order: before key "old", after "new" gives "MODE #c -k+k old new".
    lines.push_back(line + clear_parameters + set_parameters + "\n");
  }
  return lines;
}

// Gives "mask<TAB>setter", then " Mar 3rd 4:05pm" when `when` is above 0 and localtime succeeds.
// The clock is 12-hour, so hour 0 shows as 12am and hour 13 as 1pm. The auto-unban text is added
// only for a positive number of seconds.
std::string chanmodes_entry_line(const char* mask, const char* setter, time_t when,
                                 int seconds_left) {
  std::string line = std::string(mask ? mask : "") + "\t" + (setter ? setter : "");
  if (when > 0) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm* t = localtime(&when);
    if (t) {
      int hour = t->tm_hour % 12;
      char text[64];
      snprintf(text, sizeof text, " %s %s %d:%02d%s", months[t->tm_mon % 12],
               ordinal_day(t->tm_mday).c_str(), hour ? hour : 12, t->tm_min,
               t->tm_hour < 12 ? "am" : "pm");
      line += text;
    }
  }
  if (seconds_left > 0)
    line += std::string(" [Auto-unban in ") + format_duration(nullptr, seconds_left, DURATION_WORDS) + "]";
  return line;
}

// ---------------------------------------------------------------- requests

void chanmodes_request_list(int kind) {
  window_rec* rec = channel_record(requested_channel);
  if (!rec || kind < 0 || kind > 2) return;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "MODE %s +%c\n", rec->name, KIND_LETTERS[kind]);
  server_send_line(line, 0);
  requests_pending++;
}

// Returns 0 while an earlier request is still pending for a channel that still exists. Otherwise
// it resets the lists and asks for every list the server has; bans always count, so at least one
// query goes out.
int chanmodes_request_all(HWND channel_window) {
  window_rec* rec = channel_record(channel_window);
  if (!rec) return 0;
  if (requests_pending && channel_record(requested_channel)) return 0;
  requested_channel = channel_window;
  requests_pending = 0;
  lists_ready = 0;
  for (std::vector<list_entry>& list : lists) list.clear();
  for (int kind = 0; kind < 3; kind++)
    if (server_has_list(kind)) chanmodes_request_list(kind);
  return 1;
}

void chanmodes_list_add(HWND channel_window, int kind, const char* mask, const char* setter,
                        time_t when) {
  // Replies for any other channel are dropped, and each list holds at most 2000 entries; a null
  // setter becomes empty.
  if (channel_window != requested_channel || kind < 0 || kind > 2 || !mask) return;
  if (lists[kind].size() >= 2000) return;
  lists[kind].push_back({mask, setter ? setter : "", when});
}

void chanmodes_request_end(HWND channel_window) {
  // End replies beyond the pending count are ignored.
  if (!channel_window || channel_window != requested_channel || requests_pending <= 0) return;
  // The last end reply marks the lists ready and posts WM_CHANMODES_OPEN with the channel window
  // in the lparam.
  if (--requests_pending == 0) {
    lists_ready = 1;
    if (main_window)
      PostMessageA(main_window, WM_CHANMODES_OPEN, 0, reinterpret_cast<LPARAM>(channel_window));
  }
}

// ---------------------------------------------------------------- the dialog

void chanmodes_open(HWND channel_window) {
  if (!channel_record(channel_window)) return;
  if (channel_window != requested_channel || !lists_ready) {
    // The lists are asked for each time the dialog is opened; it opens when they have come.
    if (!chanmodes_request_all(channel_window)) sound_beep(0);
    return;
  }
  // Cleared here so that the next opening asks the server again.
  lists_ready = 0;
  dialog_channel = channel_window;
  for (int kind = 0; kind < 3; kind++) shown[kind] = lists[kind];
  // An open dialog is reused and refilled, even for another channel.
  if (dialog_window) {
    fill_dialog(dialog_window);
    SetForegroundWindow(dialog_window);
    return;
  }
  shown_list = CHANMODES_BANS;
  HWND dialog = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(IDD_CHANNEL_MODES), main_window,
                                   dialog_proc, 0);
  if (!dialog) {
    sound_beep(0);
    return;
  }
  ShowWindow(dialog, SW_SHOW);
}

HWND chanmodes_dialog() { return dialog_window; }

// Forgets a pending request for the window, so its late replies fail the requested_channel checks
// and are dropped, and closes the dialog if it shows that channel.
void chanmodes_close_for(HWND channel_window) {
  if (requested_channel == channel_window) {
    requested_channel = nullptr;
    requests_pending = 0;
    lists_ready = 0;
  }
  if (dialog_window && dialog_channel == channel_window) DestroyWindow(dialog_window);
}
