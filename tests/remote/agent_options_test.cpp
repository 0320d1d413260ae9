// The Options dialog's Agents page: the page and its dialogs work on copies of the agent's
// settings, which only the page's save copies back and writes; the speech dialog's limits on
// OK; the lexicon dialog's Add, Delete and double click.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog.h"
#include "core/settings.h"
#include "core/window_fixture.h"
#include "remote/agent.h"
#include "remote/agent_options.h"
#include "resource.h"
#include "ui/options.h"

namespace {

// The page is created as a plain dialog with this procedure, which only accepts WM_INITDIALOG; the
// page functions then fill and read its controls.
INT_PTR CALLBACK host_proc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Creates the dialog modeless from the program's resources, so the test can set controls and send
// commands without a modal loop; the caller destroys it.
HWND make(int id, DLGPROC proc, HWND owner = nullptr) {
  return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, proc, 0);
}

// The control's text, up to 999 characters.
std::string text_of(HWND dialog, int id) {
  char text[1000] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The list box's rows from top to bottom, read one by one with LB_GETTEXT.
std::vector<std::string> list_rows(HWND dialog, int id) {
  std::vector<std::string> rows;
  int count = static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; i++) {
    char text[1000] = "";
    SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// Walks the list from its head, so the vector keeps the stored order of the entries.
std::vector<std::string> lexicon_of(const line_list* list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.push_back(list->text);
  return out;
}

// Sends the WM_COMMAND that a button click or a list notification would send, so the dialog
// procedure runs as it does for the user; a click by default.
void command(HWND dialog, int id, int notify = BN_CLICKED) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notify), 0);
}

// Each test starts from known agent settings and a two-entry lexicon, and gets the program's
// settings back afterwards.
class AgentPage : public IniFixture {
 protected:
  agent_settings_rec saved_;

  void SetUp() override {
    IniFixture::SetUp();
    // The whole record is copied before it is changed, and TearDown assigns it back only after
    // freeing the lexicons this test built.
    saved_ = agent_settings;
    agent_settings_rec& s = agent_settings;
    const int enable[3] = {1, 0, 1};
    const int options[5] = {0, 1, 0, 40, 1};
    // The thirteen speech values include the speed 150, pitch 60 and volume 100 that the checks
    // below expect to see in the dialogs.
    const int speech[13] = {150, 60, 100, 1, 180, 10, 50, 1, 1, 1, 0, 50, 1};
    memcpy(s.enable, enable, sizeof enable);
    memcpy(s.options, options, sizeof options);
    memcpy(s.speech, speech, sizeof speech);
    for (int& v : s.channel) v = 1;
    for (int& v : s.priv) v = 1;
    for (int& v : s.other) v = 1;
    str_copy(s.char_file, "bob.acs", sizeof s.char_file);
    // The list is set to null before the inserts, so it starts empty instead of growing the saved
    // record's list, which TearDown would then free.
    s.lexicon = nullptr;
    s.lexicon = line_list_insert(s.lexicon, "lol,laughing out loud", LINE_APPEND, 0);
    s.lexicon = line_list_insert(s.lexicon, "brb,be right back", LINE_APPEND, 0);
    // Cleared so that TearDown frees only a lexicon that agent_page_load built during the test.
    agent_page_copy.lexicon = nullptr;
  }
  void TearDown() override {
    // Both lists are freed before the saved record is assigned back, since that assignment
    // overwrites their pointers.
    line_list_free(agent_settings.lexicon);
    line_list_free(agent_page_copy.lexicon);
    agent_page_copy.lexicon = nullptr;
    agent_settings = saved_;
    IniFixture::TearDown();
  }
};

TEST_F(AgentPage, ThePageShowsTheSettingsAndItsSaveWritesWhatTheDialogsChanged) {
  // An older key n5 written beforehand shows whether the save removes lexicon keys past the new
  // list.
  ini_set("lexicon", "n5", "old,entry");
  HWND page = make(IDD_AGENT_PAGE, host_proc);
  ASSERT_NE(page, nullptr);
  // The page's controls are one run of ids from its first one.
  for (int id = 639; id <= IDC_OPT_PAGE_80_LAST; id++) EXPECT_NE(GetDlgItem(page, id), nullptr) << id;
  EXPECT_EQ(GetDlgItem(page, IDC_OPT_PAGE_80_LAST + 1), nullptr);
  // agent_page_load sets the controls from agent_settings and makes agent_page_copy, which the
  // dialogs below edit.
  agent_page_load(page);
  // Ten size choices; options[3] = 40 shows as "40%".
  EXPECT_EQ(SendDlgItemMessageA(page, IDC_OPT_AG_SIZE, CB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(text_of(page, IDC_OPT_AG_SIZE), "40%");
  const int checks[7] = {IDC_OPT_AG_BALLOONS, IDC_OPT_AG_IDLE,     IDC_OPT_AG_SOUNDS,
                         IDC_OPT_AG_AUTO_HIDE, IDC_OPT_AG_CHANNELS, IDC_OPT_AG_PRIVATE,
                         IDC_OPT_AG_OTHER};
  // The expected checks follow the fixture's values: balloons, idle, sounds and auto hide come
  // from options[0], [1], [2] and [4] (0, 1, 0, 1), and channels, private and other come from
  // enable (1, 0, 1).
  const UINT shown[7] = {0, 1, 0, 1, 1, 0, 1};
  for (int i = 0; i < 7; i++) EXPECT_EQ(IsDlgButtonChecked(page, checks[i]), shown[i]) << checks[i];

  // The speech dialog shows the copy, and its OK changes only the copy.
  HWND speech = make(IDD_AGENT_SPEECH, agent_speech_dialog_proc, page);
  ASSERT_NE(speech, nullptr);
  EXPECT_EQ(text_of(speech, IDC_AGENT_SPEED), "150");
  EXPECT_EQ(text_of(speech, IDC_AGENT_VOLUME), "100%");
  EXPECT_EQ(text_of(speech, IDC_AGENT_MOST_QUEUED), "50");
  // 21 speeds and 25 pitches in the drop-down lists; the edit field can still hold any number,
  // which OK then checks.
  EXPECT_EQ(SendDlgItemMessageA(speech, IDC_AGENT_SPEED, CB_GETCOUNT, 0, 0), 21);
  EXPECT_EQ(SendDlgItemMessageA(speech, IDC_AGENT_PITCH, CB_GETCOUNT, 0, 0), 25);
  SetDlgItemTextA(speech, IDC_AGENT_SPEED, "170");
  SendDlgItemMessageA(speech, IDC_AGENT_VOLUME, CB_SETCURSEL, 7, 0);   // 80%
  CheckDlgButton(speech, IDC_AGENT_LOWER_MESSAGES, BST_UNCHECKED);
  CheckDlgButton(speech, IDC_AGENT_SKIP_NONTEXT, BST_CHECKED);
  // OK copies the dialog's values into agent_page_copy only; agent_settings keeps 150 until the
  // page is saved.
  command(speech, IDOK);
  DestroyWindow(speech);
  EXPECT_EQ(agent_page_copy.speech[AGENT_SPEED], 170);
  EXPECT_EQ(agent_page_copy.speech[AGENT_VOLUME], 80);
  EXPECT_EQ(agent_settings.speech[AGENT_SPEED], 150);

  // The events dialog: channel kicks and away status off.
  HWND events = make(IDD_AGENT_EVENTS, agent_events_dialog_proc, page);
  ASSERT_NE(events, nullptr);
  // Every event starts checked because the fixture sets all channel, private and other flags to 1.
  EXPECT_EQ(IsDlgButtonChecked(events, IDC_AGENT_CHANNEL_FIRST + 4), static_cast<UINT>(BST_CHECKED));
  CheckDlgButton(events, IDC_AGENT_CHANNEL_FIRST + 4, BST_UNCHECKED);
  CheckDlgButton(events, IDC_AGENT_OTHER_FIRST + 6, BST_UNCHECKED);
  CheckDlgButton(events, IDC_AGENT_PRIVATE_FIRST + 1, BST_UNCHECKED);
  command(events, IDOK);
  DestroyWindow(events);
  // The events dialog's OK also changes only the copy, so agent_settings.channel[4] is still 1.
  EXPECT_EQ(agent_settings.channel[4], 1);

  // The lexicon dialog: one entry deleted, one added.
  HWND lexicon = make(IDD_AGENT_LEXICON, agent_lexicon_dialog_proc, page);
  ASSERT_NE(lexicon, nullptr);
  // Each entry shows with its comma turned into a tab, read from the copy.
  EXPECT_EQ(list_rows(lexicon, IDC_AGENT_LEX_LIST),
            (std::vector<std::string>{"lol\tlaughing out loud", "brb\tbe right back"}));
  SendDlgItemMessageA(lexicon, IDC_AGENT_LEX_LIST, LB_SETCURSEL, 0, 0);
  // Row 0, "lol", is selected, so Delete removes it.
  command(lexicon, IDC_AGENT_LEX_DELETE);
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WORD, "afk");
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WITH, "away from keys");
  command(lexicon, IDC_AGENT_LEX_ADD);
  command(lexicon, IDOK);
  DestroyWindow(lexicon);
  // The dialog's OK wrote only the copy, so agent_settings still has its two original entries.
  EXPECT_EQ(lexicon_of(agent_settings.lexicon).size(), 2u);

  // The page itself.
  SendDlgItemMessageA(page, IDC_OPT_AG_SIZE, CB_SETCURSEL, 6, 0);   // 70%
  CheckDlgButton(page, IDC_OPT_AG_BALLOONS, BST_CHECKED);
  CheckDlgButton(page, IDC_OPT_AG_AUTO_HIDE, BST_UNCHECKED);
  CheckDlgButton(page, IDC_OPT_AG_PRIVATE, BST_CHECKED);
  CheckDlgButton(page, IDC_OPT_AG_OTHER, BST_UNCHECKED);
  // The save reads the page's controls and the dialogs' copy back into agent_settings and writes
  // them to the ini.
  agent_page_save(page);
  DestroyWindow(page);

  const agent_settings_rec& s = agent_settings;
  EXPECT_EQ(s.speech[AGENT_SPEED], 170);
  EXPECT_EQ(s.channel[4], 0);
  EXPECT_EQ(s.options[3], 70);
  EXPECT_EQ(lexicon_of(s.lexicon),
            (std::vector<std::string>{"brb,be right back", "afk,away from keys"}));
  // No character file in the folder: the setting stays.
  EXPECT_STREQ(s.char_file, "bob.acs");
  // enable is written as channels, private, other: channels stays 1, private is now checked and
  // other unchecked.
  EXPECT_EQ(ini_get("agent", "enable"), "1,1,0");
  EXPECT_EQ(ini_get("agent", "char"), "bob.acs");
  // Balloons is now 1, idle and sounds keep 1 and 0, size is 70 and auto hide is the last 0.
  EXPECT_EQ(ini_get("agent", "options"), "1,1,0,70,0");
  // Speed 170 and volume 80 replace 150 and 100, and the tenth and eleventh values swap from 1,0
  // to 0,1 because lower messages was unchecked and skip non-text checked.
  EXPECT_EQ(ini_get("agent", "speech"), "170,60,80,1,180,10,50,1,1,0,1,50,1");
  // The three unchecked events show as 0 at channel index 4, private index 1 and other index 6.
  EXPECT_EQ(ini_get("agent", "channel"), "1,1,1,1,0,1,1,1,1");
  EXPECT_EQ(ini_get("agent", "private"), "1,0,1,1");
  EXPECT_EQ(ini_get("agent", "other"), "1,1,1,1,1,1,0");
  // Lexicon keys are numbered from n0 in list order, and an empty n2 shows the list ends after
  // two.
  EXPECT_EQ(ini_get("lexicon", "n0"), "brb,be right back");
  EXPECT_EQ(ini_get("lexicon", "n1"), "afk,away from keys");
  EXPECT_EQ(ini_get("lexicon", "n2"), "");
  EXPECT_EQ(ini_get("lexicon", "n5"), "");   // the old lexicon is replaced

  // What was written is what the next start reads.
  line_list_free(agent_settings.lexicon);
  agent_settings.lexicon = nullptr;
  agent_settings_rec written = agent_settings;
  agent_load_settings();
  EXPECT_EQ(memcmp(written.speech, agent_settings.speech, sizeof written.speech), 0);
  EXPECT_EQ(memcmp(written.options, agent_settings.options, sizeof written.options), 0);
  // The reload finds two entries, so the old n5 was not picked up.
  EXPECT_EQ(lexicon_of(agent_settings.lexicon).size(), 2u);
}

// Two ways of leaving without saving: a cancelled dialog, and the page destroyed without
// agent_page_save.
TEST_F(AgentPage, WithoutTheSaveNothingChangesAndCancelledDialogsKeepTheCopy) {
  HWND page = make(IDD_AGENT_PAGE, host_proc);
  ASSERT_NE(page, nullptr);
  agent_page_load(page);
  // A dialog cancelled leaves the copy as it was.
  HWND speech = make(IDD_AGENT_SPEECH, agent_speech_dialog_proc, page);
  SetDlgItemTextA(speech, IDC_AGENT_SPEED, "200");
  // Cancel leaves the copy's speed at 150.
  command(speech, IDCANCEL);
  DestroyWindow(speech);
  EXPECT_EQ(agent_page_copy.speech[AGENT_SPEED], 150);
  HWND lexicon = make(IDD_AGENT_LEXICON, agent_lexicon_dialog_proc, page);
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WORD, "gg");
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WITH, "good game");
  command(lexicon, IDC_AGENT_LEX_ADD);
  // Add changed only the dialog's own list; after Cancel the copy still has two entries.
  command(lexicon, IDCANCEL);
  DestroyWindow(lexicon);
  EXPECT_EQ(lexicon_of(agent_page_copy.lexicon).size(), 2u);
  // Dialogs confirmed, page changed, but the Options dialog cancelled: the page is not saved.
  speech = make(IDD_AGENT_SPEECH, agent_speech_dialog_proc, page);
  SetDlgItemTextA(speech, IDC_AGENT_SPEED, "200");
  command(speech, IDOK);
  DestroyWindow(speech);
  HWND events = make(IDD_AGENT_EVENTS, agent_events_dialog_proc, page);
  CheckDlgButton(events, IDC_AGENT_CHANNEL_FIRST, BST_UNCHECKED);
  command(events, IDOK);
  DestroyWindow(events);
  CheckDlgButton(page, IDC_OPT_AG_CHANNELS, BST_UNCHECKED);
  // Destroying the page does not save, so agent_settings keeps every value while the copy holds
  // the confirmed 200.
  DestroyWindow(page);
  EXPECT_EQ(agent_page_copy.speech[AGENT_SPEED], 200);
  EXPECT_EQ(agent_settings.speech[AGENT_SPEED], 150);
  EXPECT_EQ(agent_settings.channel[0], 1);
  EXPECT_EQ(agent_settings.enable[0], 1);
  EXPECT_EQ(lexicon_of(agent_settings.lexicon).size(), 2u);
  // Nothing was written, so the ini keys read as empty.
  EXPECT_EQ(ini_get("agent", "speech"), "");
  EXPECT_EQ(ini_get("lexicon", "n0"), "");
  // The next opening starts again from the settings.
  page = make(IDD_AGENT_PAGE, host_proc);
  // Loading again rebuilds the copy from agent_settings, dropping the 200 and the unchecked
  // channel event.
  agent_page_load(page);
  EXPECT_EQ(agent_page_copy.speech[AGENT_SPEED], 150);
  EXPECT_EQ(agent_page_copy.channel[0], 1);
  DestroyWindow(page);
}

// The rows show two rules on OK. Speed, pitch, fast speed, volume and the non-text percent fall
// back to 150, 150, 150, 100 and 50 when out of range or empty, so speed accepts 10 and 250 but
// not 5 or 251. The threshold and the queue limit are clamped instead: 2 and empty give 5, 26
// gives 25, 4 gives 5 and 999 gives 250. A trailing "%" is accepted, so "30%" gives 30.
TEST_F(AgentPage, TheSpeechDialogKeepsItsNumbersWithinTheirLimitsOnOk) {
  struct row {
    int id;
    const char* text;
    int field;
    int expect;
  } rows[] = {
      {IDC_AGENT_SPEED, "5", AGENT_SPEED, 150},          {IDC_AGENT_SPEED, "250", AGENT_SPEED, 250},
      {IDC_AGENT_SPEED, "251", AGENT_SPEED, 150},        {IDC_AGENT_SPEED, "10", AGENT_SPEED, 10},
      {IDC_AGENT_SPEED, "", AGENT_SPEED, 150},           {IDC_AGENT_PITCH, "300", AGENT_PITCH, 150},
      {IDC_AGENT_PITCH, "90", AGENT_PITCH, 90},          {IDC_AGENT_FAST_SPEED, "9", AGENT_FAST_SPEED, 150},
      {IDC_AGENT_VOLUME, "5%", AGENT_VOLUME, 100},       {IDC_AGENT_VOLUME, "101", AGENT_VOLUME, 100},
      {IDC_AGENT_VOLUME, "30%", AGENT_VOLUME, 30},       {IDC_AGENT_THRESHOLD, "2", AGENT_THRESHOLD, 5},
      {IDC_AGENT_THRESHOLD, "26", AGENT_THRESHOLD, 25},  {IDC_AGENT_THRESHOLD, "12", AGENT_THRESHOLD, 12},
      {IDC_AGENT_THRESHOLD, "", AGENT_THRESHOLD, 5},     {IDC_AGENT_MOST_QUEUED, "4", AGENT_MOST_QUEUED, 5},
      {IDC_AGENT_MOST_QUEUED, "999", AGENT_MOST_QUEUED, 250},
      {IDC_AGENT_NONTEXT_PERCENT, "0", AGENT_NONTEXT_PERCENT, 50},
      {IDC_AGENT_NONTEXT_PERCENT, "110%", AGENT_NONTEXT_PERCENT, 50},
      {IDC_AGENT_NONTEXT_PERCENT, "20%", AGENT_NONTEXT_PERCENT, 20},
  };
  HWND page = make(IDD_AGENT_PAGE, host_proc);
  agent_page_load(page);
  // Each row opens a fresh dialog, which reads the copy as the row before left it.
  for (const row& r : rows) {
    HWND speech = make(IDD_AGENT_SPEECH, agent_speech_dialog_proc, page);
    ASSERT_NE(speech, nullptr);
    SetDlgItemTextA(speech, r.id, r.text);
    command(speech, IDOK);
    DestroyWindow(speech);
    EXPECT_EQ(agent_page_copy.speech[r.field], r.expect) << r.id << " " << r.text;
  }
  DestroyWindow(page);
}

// Each text is cut at its first comma and trimmed, and the word and the replacement are joined
// with a tab. The result is 0 with an empty out when no word is left, as for ",word", while an
// empty replacement still gives 1 and "word\t".
TEST(AgentLexiconEntry, BothTextsAreCutAtTheirFirstCommaAndTrimmed) {
  struct row {
    const char* word;
    const char* with;
    int ok;
    const char* out;
  } rows[] = {
      {"lol", "laughing out loud", 1, "lol\tlaughing out loud"},
      {"  brb  ", "  be right back ", 1, "brb\tbe right back"},
      {"a,b", "c, d", 1, "a\tc"},
      {"word ,x", "", 1, "word\t"},
      {"", "text", 0, ""},
      {"   ", "text", 0, ""},
      {",word", "text", 0, ""},
  };
  for (const row& r : rows) {
    char out[999];
    // out is written even when the result is 0, as the empty expected strings show.
    EXPECT_EQ(agent_lexicon_entry(r.word, r.with, out, sizeof out), r.ok) << r.word;
    EXPECT_STREQ(out, r.out) << r.word;
  }
}

TEST_F(AgentPage, LexiconAddReplacesTheSameWordDeleteNeedsASelectionDoubleClickCopies) {
  HWND page = make(IDD_AGENT_PAGE, host_proc);
  agent_page_load(page);
  HWND lexicon = make(IDD_AGENT_LEXICON, agent_lexicon_dialog_proc, page);
  ASSERT_NE(lexicon, nullptr);
  // Adding a word already there (in any case) replaces its entry; both boxes are cleared.
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WORD, " LOL ");
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WITH, "ha ha, ha");
  command(lexicon, IDC_AGENT_LEX_ADD);
  EXPECT_EQ(list_rows(lexicon, IDC_AGENT_LEX_LIST),
            (std::vector<std::string>{"brb\tbe right back", "LOL\tha ha"}));
  EXPECT_EQ(text_of(lexicon, IDC_AGENT_LEX_WORD), "");
  EXPECT_EQ(text_of(lexicon, IDC_AGENT_LEX_WITH), "");
  // A word that is not another's whole word is a new entry.
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WORD, "br");
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WITH, "bread");
  command(lexicon, IDC_AGENT_LEX_ADD);
  EXPECT_EQ(list_rows(lexicon, IDC_AGENT_LEX_LIST).size(), 3u);
  // No word: nothing is added and the boxes keep their texts.
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WORD, " , x");
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_WITH, "kept");
  command(lexicon, IDC_AGENT_LEX_ADD);
  EXPECT_EQ(list_rows(lexicon, IDC_AGENT_LEX_LIST).size(), 3u);
  EXPECT_EQ(text_of(lexicon, IDC_AGENT_LEX_WITH), "kept");
  // Delete without a selection removes nothing.
  SendDlgItemMessageA(lexicon, IDC_AGENT_LEX_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  command(lexicon, IDC_AGENT_LEX_DELETE);
  EXPECT_EQ(list_rows(lexicon, IDC_AGENT_LEX_LIST).size(), 3u);
  // A double click copies the entry's two halves into the boxes.
  SendDlgItemMessageA(lexicon, IDC_AGENT_LEX_LIST, LB_SETCURSEL, 1, 0);
  // A double click on row 1, "LOL\tha ha", splits the row at its tab into the two boxes; the row
  // stays selected, so the Delete after it removes that row.
  command(lexicon, IDC_AGENT_LEX_LIST, LBN_DBLCLK);
  EXPECT_EQ(text_of(lexicon, IDC_AGENT_LEX_WORD), "LOL");
  EXPECT_EQ(text_of(lexicon, IDC_AGENT_LEX_WITH), "ha ha");
  command(lexicon, IDC_AGENT_LEX_DELETE);
  EXPECT_EQ(list_rows(lexicon, IDC_AGENT_LEX_LIST),
            (std::vector<std::string>{"brb\tbe right back", "br\tbread"}));
  // Test without an agent server: no character can speak it; nothing is loaded.
  SetDlgItemTextA(lexicon, IDC_AGENT_LEX_TEST_TEXT, "hello");
  // Test is pressed only when no agent characters are loaded, and pressing it must not load any.
  if (!agent_characters) {
    command(lexicon, IDC_AGENT_LEX_TEST);
    EXPECT_EQ(agent_characters, nullptr);
  }
  // OK writes the dialog's rows back to the copy, with each tab turned back into a comma.
  command(lexicon, IDOK);
  DestroyWindow(lexicon);
  EXPECT_EQ(lexicon_of(agent_page_copy.lexicon),
            (std::vector<std::string>{"brb,be right back", "br,bread"}));
  DestroyWindow(page);
}

// agent_options_register sets the hook that tells whether the Agents page is available; the old
// hook is saved and put back so other tests see it unchanged.
TEST(AgentOptionsRegister, ThePageIsMergedWhenTheServerIsAvailable) {
  int (*saved)() = options_agents_available;
  options_agents_available = nullptr;
  agent_options_register();
  EXPECT_EQ(options_agents_available, &agent_is_installed);
  options_hooks_clear();
  options_agents_available = saved;
}

}  // namespace

namespace {

// The width the text of a static control takes as it is drawn (in the control's font, or
// the device context's own when that font is gone), without its "&".
int text_width(HWND control) {
  // The '&' marks are dropped because a static control draws them as an underline, not as text.
  char text[256] = "", shown[256] = "";
  GetWindowTextA(control, text, sizeof text);
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof shown; p++)
    if (*p != '&') shown[n++] = *p;
  shown[n] = 0;
  HDC dc = GetDC(control);
  // The control's own font is selected so the measured width matches what the control draws.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, 0, 0};
  // DT_CALCRECT measures without drawing, so r.right is the text's width from 0.
  DrawTextA(dc, shown, -1, &r, DT_CALCRECT | DT_SINGLELINE);
  // The old font is put back before the device context is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return r.right;
}

// The page's template is copied into another dialog, as the Options dialog does, and each label
// must be at least as wide as its text.
TEST(AgentPageLooks, ItsLabelsShowTheirWholeTextInTheOptionsDialog) {
  // Another dialog takes the page's controls into itself, as the Options dialog does.
  HWND host = make(IDD_AGENT_SPEECH, host_proc);
  ASSERT_NE(host, nullptr);
  // dialog_copy_template returns 1 when it added the page's controls to the host.
  ASSERT_EQ(1, dialog_copy_template(host, IDD_AGENT_PAGE));
  for (int id : {IDC_OPT_AG_CHAR_LABEL, IDC_OPT_AG_SIZE_LABEL}) {
    HWND label = GetDlgItem(host, id);
    ASSERT_NE(label, nullptr) << id;
    RECT client;
    GetClientRect(label, &client);
    EXPECT_LE(text_width(label), client.right) << id;
  }
  DestroyWindow(host);
}

}  // namespace
