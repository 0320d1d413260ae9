// The Options dialog's Agents page: the character, its size and switches, which kinds of IRC
// events are spoken, and the speech, events and lexicon dialogs. Everything the dialogs change
// goes into copies first; only the page's save (the dialog's OK) copies them back and writes
// the settings. Characters already loaded keep what they were loaded with.
#include "remote/agent_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/dialog.h"
#include "core/util.h"
#include "remote/agent.h"
#include "resource.h"
#include "ui/options.h"

// The page's working copies: agent_page_load fills them from agent_settings, the three dialogs
// read and change them, and agent_page_save copies them back, so closing the Options dialog
// without saving leaves the settings as they were.
agent_page_copy_rec agent_page_copy;

namespace {

// Caps how many character files agent_page_load lists; the loop also stops at the first number the
// folder has no file for.
constexpr int MOST_CHARACTERS = 49;
constexpr int LEXICON_BOX_MAX = 400;   // each half of an entry, so that an entry fits a line

void check(HWND dialog, int id, int on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
int checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Appends in order, so the copy keeps the lexicon's order, which matters because
// agent_lexicon_apply runs the entries in that order; NULL gives NULL.
line_list* list_copy(const line_list* from) {
  line_list* to = nullptr;
  for (const line_list* n = from; n; n = n->next) to = line_list_insert(to, n->text, LINE_APPEND, 0);
  return to;
}

void combo_add(HWND dialog, int id, const char* text) {
  SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Fills a list with from..to in steps of 10, as "%d" or "%d%%".
void combo_fill(HWND dialog, int id, int from, int to, bool percent) {
  for (int v = from; v <= to; v += 10) {
    char text[16];
    snprintf(text, sizeof text, percent ? "%d%%" : "%d", v);
    combo_add(dialog, id, text);
  }
}

// The number at the start of an editable list's text ("80%" gives 80); 0 when none.
int combo_number(HWND dialog, int id) {
  char text[32] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  // atoi stops at the first non-digit, so "80%" gives 80, and text with no leading number gives 0,
  // which the callers' range checks turn into a default.
  return atoi(text);
}

void combo_show_number(HWND dialog, int id, int value, bool percent) {
  char text[16];
  snprintf(text, sizeof text, percent ? "%d%%" : "%d", value);
  SetDlgItemTextA(dialog, id, text);
}

// Returns the value when it lies in low..high (both included) and the fallback otherwise, e.g.
// within_or(300, 10, 250, 150) gives 150; unlike clamp it never moves the value to the nearest
// bound.
int within_or(int value, int low, int high, int other) {
  return value < low || value > high ? other : value;
}
// clamp(2, 5, 25) gives 5 and clamp(40, 5, 25) gives 25.
int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Trims only spaces, not tabs; an all-space text becomes empty.
void trim(std::string* text) {
  size_t start = text->find_first_not_of(' ');
  if (start == std::string::npos) {
    text->clear();
    return;
  }
  size_t end = text->find_last_not_of(' ');
  *text = text->substr(start, end - start + 1);
}

std::string box_text(HWND dialog, int id) {
  char text[TEXT_MAX] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::string list_item(HWND list, int at) {
  // LB_GETTEXTLEN gives the length without the terminator, so one byte more is allocated; an
  // invalid index gives an empty string.
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
  if (n == LB_ERR || n < 0) return "";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&text[0]));
  // Cuts the string at its terminator so its size is the text's length.
  text.resize(strlen(text.c_str()));
  return text;
}

// ---- the lexicon dialog's entries: "word<tab>replacement" in the list, "word,replacement"
// in the settings.

line_list* lexicon_from_list(HWND list) {
  // Turns each "word<tab>replacement" item back into "word,replacement"; items with no tab or an
  // empty word are skipped, and so are entries longer than LINE_TEXT_MAX, so only entries a line
  // can carry are returned.
  line_list* lexicon = nullptr;
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; i++) {
    std::string entry = list_item(list, i);
    size_t tab = entry.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    // Only the first tab becomes a comma; the word half never holds a comma, whether it came from
    // a stored entry (split at its first comma) or from agent_lexicon_entry.
    entry[tab] = ',';
    if (entry.size() > LINE_TEXT_MAX) continue;
    lexicon = line_list_insert(lexicon, entry.c_str(), LINE_APPEND, 0);
  }
  return lexicon;
}

// When no word is left after cutting and trimming, or the entry does not fit the buffer, the add
// beeps and leaves both boxes as they are.
void lexicon_add(HWND dialog) {
  char entry[TEXT_MAX];
  if (!agent_lexicon_entry(box_text(dialog, IDC_AGENT_LEX_WORD).c_str(),
                           box_text(dialog, IDC_AGENT_LEX_WITH).c_str(), entry, sizeof entry)) {
    sound_beep(0);
    return;
  }
  HWND list = GetDlgItem(dialog, IDC_AGENT_LEX_LIST);
  // Example: for "cat<tab>kitty" the key is "cat<tab>", which matches an item whose word is "cat"
  // (any case) but not one whose word is "catalog".
  size_t key = static_cast<size_t>(strchr(entry, '\t') - entry) + 1;   // the word and its tab
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // At most one earlier item of the same word is removed before the new one goes in, so adding a
  // word again replaces its entry.
  for (int i = 0; i < count; i++)
    if (_strnicmp(list_item(list, i).c_str(), entry, key) == 0) {
      SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
      break;
    }
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SetDlgItemTextA(dialog, IDC_AGENT_LEX_WORD, "");
  SetDlgItemTextA(dialog, IDC_AGENT_LEX_WITH, "");
}

// Double-click handler: splits the selected item at its tab and puts both halves back in the
// boxes, where an add replaces the item.
void lexicon_pick(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_AGENT_LEX_LIST);
  LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return;
  std::string entry = list_item(list, static_cast<int>(at));
  size_t tab = entry.find('\t');
  if (tab == std::string::npos) return;
  SetDlgItemTextA(dialog, IDC_AGENT_LEX_WORD, entry.substr(0, tab).c_str());
  SetDlgItemTextA(dialog, IDC_AGENT_LEX_WITH, entry.substr(tab + 1).c_str());
}

// Deletes the selected item, beeping when none is selected.
void lexicon_delete(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_AGENT_LEX_LIST);
  LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) {
    sound_beep(0);
    return;
  }
  SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
}

// Speaks the test text through the first character (the default one is loaded and shown
// when none is), cleaned as other users' text is, with the entries the dialog shows as the
// lexicon and the page's lower-case switch.
void lexicon_test(HWND dialog) {
  char text[TEXT_MAX];
  GetDlgItemTextA(dialog, IDC_AGENT_LEX_TEST_TEXT, text, sizeof text);
  if (!text[0]) {
    sound_beep(0);
    return;
  }
  // With no character loaded the test loads and shows one the way event speech does; a failed
  // connect or load leaves agent_characters empty, and the check below beeps.
  if (!agent_characters) {
    char file[MAX_PATH + 1];
    agent_default_file(file, sizeof file);
    agent_character_rec* rec = agent_connect() ? agent_load_character("varn", file) : nullptr;
    if (rec) agent_show(rec);
  }
  agent_character_rec* rec = agent_characters;
  if (!rec) {
    sound_beep(0);
    return;
  }
  // Order of the steps: tags stripped, '|' turned into blanks, codes stripped, then the lexicon,
  // then lower case.
  agent_tags_strip(text);
  for (char* p = text; *p; p++)
    if (*p == '|') *p = ' ';
  text_strip_codes(text, 31);
  // A temporary lexicon from the list's current items, freed right after use, so entries can be
  // tried before OK without touching the page's copy.
  line_list* lexicon = lexicon_from_list(GetDlgItem(dialog, IDC_AGENT_LEX_LIST));
  agent_lexicon_apply(text, sizeof text, lexicon);
  line_list_free(lexicon);
  if (agent_page_copy.speech[AGENT_LOWER_MESSAGES]) CharLowerA(text);
  agent_speak(rec, AGENT_SPEAK, text, nullptr);
}

}  // namespace

// Example: word " brb, x" and with "be right back" give "brb<tab>be right back". The size check
// counts the tab and the terminator, so an entry that does not fit returns 0 instead of being cut.
int agent_lexicon_entry(const char* word, const char* with, char* out, size_t size) {
  if (size) out[0] = 0;
  std::string w = word ? word : "", r = with ? with : "";
  w = w.substr(0, w.find(','));
  r = r.substr(0, r.find(','));
  trim(&w);
  trim(&r);
  // An empty replacement is accepted; applied, such an entry deletes the word.
  if (w.empty() || w.size() + r.size() + 2 > size) return 0;
  snprintf(out, size, "%s\t%s", w.c_str(), r.c_str());
  return 1;
}

// ---------------------------------------------------------------- the dialogs

INT_PTR CALLBACK agent_speech_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Pairs of check box id and index into the speech copy, used both to show and to read the six
  // switches.
  const int checks[6][2] = {{IDC_AGENT_INCREASE, AGENT_INCREASE},
                            {IDC_AGENT_LOWER_NICKS, AGENT_LOWER_NICKS},
                            {IDC_AGENT_LOWER_CHANNELS, AGENT_LOWER_CHANNELS},
                            {IDC_AGENT_LOWER_MESSAGES, AGENT_LOWER_MESSAGES},
                            {IDC_AGENT_SKIP_NONTEXT, AGENT_SKIP_NONTEXT},
                            {IDC_AGENT_CHANNEL_CHANGED, AGENT_CHANNEL_CHANGED}};
  int* s = agent_page_copy.speech;
  if (message == WM_INITDIALOG) {
    // The lists offer steps of 10 but stay editable; OK takes any number in range, so a typed 155
    // is kept.
    combo_fill(dialog, IDC_AGENT_SPEED, 50, 250, false);
    combo_fill(dialog, IDC_AGENT_FAST_SPEED, 50, 250, false);
    combo_fill(dialog, IDC_AGENT_PITCH, 10, 250, false);
    combo_fill(dialog, IDC_AGENT_VOLUME, 10, 100, true);
    combo_fill(dialog, IDC_AGENT_NONTEXT_PERCENT, 10, 100, true);
    combo_show_number(dialog, IDC_AGENT_SPEED, s[AGENT_SPEED], false);
    combo_show_number(dialog, IDC_AGENT_FAST_SPEED, s[AGENT_FAST_SPEED], false);
    combo_show_number(dialog, IDC_AGENT_PITCH, s[AGENT_PITCH], false);
    combo_show_number(dialog, IDC_AGENT_VOLUME, s[AGENT_VOLUME], true);
    combo_show_number(dialog, IDC_AGENT_NONTEXT_PERCENT, s[AGENT_NONTEXT_PERCENT], true);
    // Four digits keep typed numbers small; the clamps on OK bound them further.
    for (int id : {IDC_AGENT_THRESHOLD, IDC_AGENT_MOST_QUEUED})
      SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 4, 0);
    SetDlgItemInt(dialog, IDC_AGENT_THRESHOLD, static_cast<UINT>(s[AGENT_THRESHOLD]), FALSE);
    SetDlgItemInt(dialog, IDC_AGENT_MOST_QUEUED, static_cast<UINT>(s[AGENT_MOST_QUEUED]), FALSE);
    for (const auto& c : checks) check(dialog, c[0], s[c[1]]);
    dialog_place(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // Cancel leaves the page's copy as it was; only the OK branch below writes it.
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK) return FALSE;
  // Unreadable or out-of-range values fall back to fixed defaults (150 for speed, fast speed and
  // pitch, 100 for volume, 50 for the non-text share) instead of the nearest bound; speeds from 10
  // are accepted although the lists start at 50.
  s[AGENT_SPEED] = within_or(combo_number(dialog, IDC_AGENT_SPEED), 10, 250, 150);
  s[AGENT_FAST_SPEED] = within_or(combo_number(dialog, IDC_AGENT_FAST_SPEED), 10, 250, 150);
  s[AGENT_PITCH] = within_or(combo_number(dialog, IDC_AGENT_PITCH), 10, 250, 150);
  s[AGENT_VOLUME] = within_or(combo_number(dialog, IDC_AGENT_VOLUME), 10, 100, 100);
  s[AGENT_NONTEXT_PERCENT] = within_or(combo_number(dialog, IDC_AGENT_NONTEXT_PERCENT), 10, 100, 50);
  // An empty or non-numeric box reads as 0 and is raised to 5; the threshold stays within 5..25
  // and the most queued within 5..250.
  s[AGENT_THRESHOLD] =
      clamp(static_cast<int>(GetDlgItemInt(dialog, IDC_AGENT_THRESHOLD, nullptr, FALSE)), 5, 25);
  s[AGENT_MOST_QUEUED] =
      clamp(static_cast<int>(GetDlgItemInt(dialog, IDC_AGENT_MOST_QUEUED, nullptr, FALSE)), 5, 250);
  for (const auto& c : checks) s[c[1]] = checked(dialog, c[0]);
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK agent_events_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // One group per array of the events copy: its check boxes have consecutive ids from first_id,
  // one per field, and count matches the array sizes 9, 4 and 7 of agent_page_copy_rec.
  struct group {
    int first_id;
    int* fields;
    int count;
  };
  const group groups[3] = {{IDC_AGENT_CHANNEL_FIRST, agent_page_copy.channel, 9},
                           {IDC_AGENT_PRIVATE_FIRST, agent_page_copy.priv, 4},
                           {IDC_AGENT_OTHER_FIRST, agent_page_copy.other, 7}};
  if (message == WM_INITDIALOG) {
    for (const group& g : groups)
      for (int i = 0; i < g.count; i++) check(dialog, g.first_id + i, g.fields[i]);
    dialog_place(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK) return FALSE;
  for (const group& g : groups)
    for (int i = 0; i < g.count; i++) g.fields[i] = checked(dialog, g.first_id + i);
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK agent_lexicon_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    HWND list = GetDlgItem(dialog, IDC_AGENT_LEX_LIST);
    // The stored comma becomes a tab for the list; stored entries with no comma are not shown, and
    // since OK rebuilds the lexicon from the list, they are dropped then.
    for (const line_list* n = agent_page_copy.lexicon; n; n = n->next) {
      std::string entry = n->text;
      size_t comma = entry.find(',');
      if (comma == std::string::npos) continue;
      entry[comma] = '\t';
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    SendDlgItemMessageA(dialog, IDC_AGENT_LEX_WORD, EM_LIMITTEXT, LEXICON_BOX_MAX, 0);
    SendDlgItemMessageA(dialog, IDC_AGENT_LEX_WITH, EM_LIMITTEXT, LEXICON_BOX_MAX, 0);
    SendDlgItemMessageA(dialog, IDC_AGENT_LEX_TEST_TEXT, EM_LIMITTEXT, LINE_TEXT_MAX, 0);
    dialog_place(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam), notify = HIWORD(wParam);
  switch (id) {
    case IDC_AGENT_LEX_LIST:
      // Only a double-click picks an entry; other list notifications are taken without action.
      if (notify == LBN_DBLCLK) lexicon_pick(dialog);
      return TRUE;
    case IDC_AGENT_LEX_ADD: lexicon_add(dialog); return TRUE;
    case IDC_AGENT_LEX_DELETE: lexicon_delete(dialog); return TRUE;
    case IDC_AGENT_LEX_TEST: lexicon_test(dialog); return TRUE;
    // The page's copy is replaced by the list's items; agent_settings changes only when the page
    // is saved.
    case IDOK:
      line_list_free(agent_page_copy.lexicon);
      agent_page_copy.lexicon = lexicon_from_list(GetDlgItem(dialog, IDC_AGENT_LEX_LIST));
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- the page

void agent_page_load(HWND dialog) {
  if (!GetDlgItem(dialog, IDC_OPT_AG_CHAR)) return;
  const agent_settings_rec& s = agent_settings;
  agent_page_copy_rec& c = agent_page_copy;
  // The working copies are refreshed on every load; the old copy lexicon is freed first so that a
  // second load does not leave it behind.
  memcpy(c.speech, s.speech, sizeof c.speech);
  memcpy(c.channel, s.channel, sizeof c.channel);
  memcpy(c.priv, s.priv, sizeof c.priv);
  memcpy(c.other, s.other, sizeof c.other);
  line_list_free(c.lexicon);
  c.lexicon = list_copy(s.lexicon);

  // The characters folder's files; with no character set the first one is chosen.
  SendDlgItemMessageA(dialog, IDC_OPT_AG_CHAR, CB_RESETCONTENT, 0, 0);
  for (int i = 1; i <= MOST_CHARACTERS; i++) {
    char file[MAX_PATH + 1];
    // agent_chars_file counts from 1 and returns 0 past the last file, which ends the list.
    if (!agent_chars_file(i, file, sizeof file, nullptr)) break;
    combo_add(dialog, IDC_OPT_AG_CHAR, file);
  }
  // With no "char" setting index 0, the first file, is selected. A set file missing from the list
  // makes CB_FINDSTRINGEXACT return CB_ERR (-1), and CB_SETCURSEL with -1 clears the selection, so
  // saving then keeps the stored file.
  LRESULT at = 0;
  if (s.char_file[0])
    at = SendDlgItemMessageA(dialog, IDC_OPT_AG_CHAR, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(s.char_file));
  SendDlgItemMessageA(dialog, IDC_OPT_AG_CHAR, CB_SETCURSEL, static_cast<WPARAM>(at), 0);

  SendDlgItemMessageA(dialog, IDC_OPT_AG_SIZE, CB_RESETCONTENT, 0, 0);
  combo_fill(dialog, IDC_OPT_AG_SIZE, 10, 100, true);
  // The list holds 10%..100% in steps of 10, so the index is size / 10 - 1 (80 gives 7); a size in
  // range but not a multiple of 10 selects nothing.
  int size = s.options[3];
  SendDlgItemMessageA(dialog, IDC_OPT_AG_SIZE, CB_SETCURSEL,
                      size >= 10 && size <= 100 && size % 10 == 0 ? static_cast<WPARAM>(size / 10 - 1)
                                                                  : static_cast<WPARAM>(-1),
                      0);
  check(dialog, IDC_OPT_AG_BALLOONS, s.options[0]);
  check(dialog, IDC_OPT_AG_IDLE, s.options[1]);
  check(dialog, IDC_OPT_AG_SOUNDS, s.options[2]);
  check(dialog, IDC_OPT_AG_AUTO_HIDE, s.options[4]);
  check(dialog, IDC_OPT_AG_CHANNELS, s.enable[0]);
  check(dialog, IDC_OPT_AG_PRIVATE, s.enable[1]);
  check(dialog, IDC_OPT_AG_OTHER, s.enable[2]);
}

int agent_page_command(HWND dialog, int id, int notify) {
  // Only button clicks on this page are handled; 0 leaves everything else to the Options dialog.
  if (!GetDlgItem(dialog, IDC_OPT_AG_CHAR) || notify != BN_CLICKED) return 0;
  switch (id) {
    // The dialogs' results are not looked at: their OK has already written the page's copy.
    case IDC_OPT_AG_SPEECH: run_dialog(dialog, IDD_AGENT_SPEECH, agent_speech_dialog_proc); return 1;
    case IDC_OPT_AG_EVENTS: run_dialog(dialog, IDD_AGENT_EVENTS, agent_events_dialog_proc); return 1;
    case IDC_OPT_AG_LEXICON: run_dialog(dialog, IDD_AGENT_LEXICON, agent_lexicon_dialog_proc); return 1;
  }
  return 0;
}

void agent_page_save(HWND dialog) {
  if (!GetDlgItem(dialog, IDC_OPT_AG_CHAR)) return;
  agent_settings_rec& s = agent_settings;
  // No selection keeps the stored file.
  LRESULT at = SendDlgItemMessageA(dialog, IDC_OPT_AG_CHAR, CB_GETCURSEL, 0, 0);
  if (at != CB_ERR) {
    char file[MAX_PATH + 1] = "";
    // Text that would not fit the buffer is not fetched, so file stays empty and the setting is
    // unchanged.
    if (SendDlgItemMessageA(dialog, IDC_OPT_AG_CHAR, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) <
        static_cast<LRESULT>(sizeof file))
      SendDlgItemMessageA(dialog, IDC_OPT_AG_CHAR, CB_GETLBTEXT, static_cast<WPARAM>(at),
                          reinterpret_cast<LPARAM>(file));
    if (file[0]) str_copy(s.char_file, file, sizeof s.char_file);   // cut to 90 characters
  }
  at = SendDlgItemMessageA(dialog, IDC_OPT_AG_SIZE, CB_GETCURSEL, 0, 0);
  // The index goes back to a per cent (7 gives 80); no selection keeps the stored size, and
  // anything outside 10..100 becomes 100.
  int size = at == CB_ERR ? s.options[3] : static_cast<int>(at + 1) * 10;
  s.options[3] = within_or(size, 10, 100, 100);
  s.options[0] = checked(dialog, IDC_OPT_AG_BALLOONS);
  s.options[1] = checked(dialog, IDC_OPT_AG_IDLE);
  s.options[2] = checked(dialog, IDC_OPT_AG_SOUNDS);
  s.options[4] = checked(dialog, IDC_OPT_AG_AUTO_HIDE);
  s.enable[0] = checked(dialog, IDC_OPT_AG_CHANNELS);
  s.enable[1] = checked(dialog, IDC_OPT_AG_PRIVATE);
  s.enable[2] = checked(dialog, IDC_OPT_AG_OTHER);
  const agent_page_copy_rec& c = agent_page_copy;
  memcpy(s.speech, c.speech, sizeof s.speech);
  memcpy(s.channel, c.channel, sizeof s.channel);
  memcpy(s.priv, c.priv, sizeof s.priv);
  memcpy(s.other, c.other, sizeof s.other);
  line_list_free(s.lexicon);
  // The copy is duplicated rather than moved, so the working copy stays valid if the page is saved
  // again.
  s.lexicon = list_copy(c.lexicon);
  // Characters already loaded do not take up the new settings.
  agent_settings_write();
}

void agent_options_register() {
  // Static, so the address given to options_hooks_add stays valid for the whole run; this page has
  // no third hook.
  static const options_page_hooks hooks = {agent_page_load, agent_page_command, nullptr,
                                           agent_page_save};
  options_hooks_add(&hooks);
  options_agents_available = agent_is_installed;
}
