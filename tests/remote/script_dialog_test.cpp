// Custom script dialogs: reading table lines, checking tables, /dialog, /did, /didtok, the
// DIALOG event and $dialog, $did, $didwm, $didtok.
#include "script_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include <shlobj.h>

#include "remote/script_dialog.h"

namespace {

struct line_case {
  const char* line;
  int result;
  int keyword;
  const char* text;
  int id;
  int x, y, w, h;
  unsigned long long options;
};

TEST(ScriptDialogTable, ReadsKeywordsFieldsAndOptions) {
  // N is the value expected in a position or size field the line does not fill: the title, option,
  // icon file and menu rows expect it in all four, and the size row "size -1 -1 120 80" expects it
  // in x and y.
  const int N = SCRIPT_DIALOG_NOT_GIVEN;
  // The last rows are refusals: a comment or blank line gives SDERR_EMPTY_LINE, an unknown keyword
  // gives SDERR_PREFIX with that keyword left in text, and ids 3001, 0 or "abc" give
  // SDERR_INVALID_ID with the keyword and quoted text read but id left at 0.
  const line_case cases[] = {
      {"title \"My, dialog\"", SDERR_NONE, SDK_TITLE, "My, dialog", 0, N, N, N, N, 0},
      {"size -1 -1 120 80", SDERR_NONE, SDK_SIZE, "", 0, N, N, 120, 80, 0},
      {"option pixels", SDERR_NONE, SDK_OPTION, "", 0, N, N, N, N, SDO_PIXELS},
      {"  text \"Hello\", 2, 5 6 100 10, center", SDERR_NONE, SDK_TEXT, "Hello", 2, 5, 6, 100, 10,
       SDO_CENTER},
      {"button \"OK\", 1, 10 60 40 12, OK Default", SDERR_NONE, SDK_BUTTON, "OK", 1, 10, 60, 40,
       12, SDO_OK | SDO_DEFAULT},
      {"list 3, 5 20 100 50, sort extsel hide", SDERR_NONE, SDK_LIST, "", 3, 5, 20, 100, 50,
       SDO_SORT | SDO_EXTSEL | SDO_HIDE},
      {"edit \"\", 4, 1 2 3 4, multi, return, limit 20", SDERR_NONE, SDK_EDIT, "", 4, 1, 2, 3, 4,
       SDO_MULTI | SDO_RETURN | SDO_LIMIT},
      {"check \"&Box\", 5, 1 1 50 10, 3state tab 100", SDERR_NONE, SDK_CHECK, "&Box", 5, 1, 1, 50,
       10, SDO_3STATE | SDO_TAB},
      {"icon 9, 1 1 32 32", SDERR_NONE, SDK_ICON_CONTROL, "", 9, 1, 1, 32, 32, 0},
      {"icon \"app.ico\", 2", SDERR_NONE, SDK_ICON, "app.ico", 0, N, N, N, N, 0},
      {"menu \"&File\", 50", SDERR_NONE, SDK_MENU, "&File", 50, N, N, N, N, 0},
      {"; a comment", SDERR_EMPTY_LINE, SDK_NONE, "", 0, N, N, N, N, 0},
      {"   ", SDERR_EMPTY_LINE, SDK_NONE, "", 0, N, N, N, N, 0},
      {"widget \"x\", 1, 1 1 1 1", SDERR_PREFIX, SDK_NONE, "widget", 0, N, N, N, N, 0},
      {"button \"x\", 3001, 1 1 1 1", SDERR_INVALID_ID, SDK_BUTTON, "x", 0, N, N, N, N, 0},
      {"button \"x\", 0, 1 1 1 1", SDERR_INVALID_ID, SDK_BUTTON, "x", 0, N, N, N, N, 0},
      {"button \"x\", abc, 1 1 1 1", SDERR_INVALID_ID, SDK_BUTTON, "x", 0, N, N, N, N, 0},
  };
  // The checks narrow with the result: an empty line checks nothing of the item, a refused line
  // checks only text (the unknown keyword or the quoted text), and only a line read in full checks
  // keyword, id, position, size and option bits.
  for (const line_case& c : cases) {
    // The item is not initialised here, so every result other than SDERR_EMPTY_LINE must write
    // text for the comparison below to mean anything.
    script_dialog_item item;
    EXPECT_EQ(c.result, script_dialog_line_parse(c.line, &item)) << c.line;
    if (c.result == SDERR_EMPTY_LINE) continue;
    EXPECT_STREQ(c.text, item.text) << c.line;
    if (c.result != SDERR_NONE) continue;
    EXPECT_EQ(c.keyword, item.keyword) << c.line;
    EXPECT_EQ(c.id, item.id) << c.line;
    EXPECT_EQ(c.x, item.x) << c.line;
    EXPECT_EQ(c.y, item.y) << c.line;
    EXPECT_EQ(c.w, item.w) << c.line;
    EXPECT_EQ(c.h, item.h) << c.line;
    EXPECT_EQ(c.options, item.options) << c.line;
  }
  // Options that carry a number store it in a field of its own as well as setting their bit:
  // "limit 20" and "tab 7" give limit and tab, "range 5 50" gives range_low and range_high, and a
  // menu item's third field gives parent. The same item is reused, and each check reads only the
  // fields its own line sets.
  script_dialog_item item;
  script_dialog_line_parse("edit \"\", 4, 1 2 3 4, limit 20 tab 7", &item);
  EXPECT_EQ(20, item.limit);
  EXPECT_EQ(7, item.tab);
  script_dialog_line_parse("scroll \"\", 4, 1 2 3 4, range 5 50", &item);
  EXPECT_EQ(5, item.range_low);
  EXPECT_EQ(50, item.range_high);
  script_dialog_line_parse("item \"&Open\", 51, 50", &item);
  EXPECT_EQ(50, item.parent);
}

// The reader moves the cursor past one comma-separated field per call and trims blanks around it.
// Quotes keep the comma inside "a, b" and are removed, with quoted set to 1; the blank inside "c
// d" stays. The last field "e" needs no trailing comma, and the call after it returns false.
TEST(ScriptDialogTable, FieldReaderKeepsQuotedCommas) {
  const char* cursor = " \"a, b\" , c d ,e";
  char field[64];
  int quoted = 0;
  ASSERT_TRUE(script_dialog_field_next(&cursor, field, sizeof field, &quoted));
  EXPECT_STREQ("a, b", field);
  EXPECT_EQ(1, quoted);
  ASSERT_TRUE(script_dialog_field_next(&cursor, field, sizeof field, &quoted));
  EXPECT_STREQ("c d", field);
  EXPECT_EQ(0, quoted);
  ASSERT_TRUE(script_dialog_field_next(&cursor, field, sizeof field, &quoted));
  EXPECT_STREQ("e", field);
  EXPECT_FALSE(script_dialog_field_next(&cursor, field, sizeof field, &quoted));
}

// One whole table: its lines, the code expected from the check, and the detail text naming the id
// or keyword at fault ("" where none is).
struct table_case {
  std::vector<const char*> lines;
  int result;
  const char* detail;
};

// Besides bad lines, the check refuses a table with no size line (SDERR_NO_SIZE), one with no
// button marked ok or cancel (SDERR_NO_OK_CANCEL), and an id used twice: the cancel button and the
// text both use 1, so detail is "1".
TEST(ScriptDialogTable, ChecksTheWholeTable) {
  const table_case cases[] = {
      {{"size -1 -1 100 50", "button \"OK\", 1, 1 1 10 10, ok"}, SDERR_NONE, ""},
      {{"button \"OK\", 1, 1 1 10 10, ok"}, SDERR_NO_SIZE, ""},
      {{"size -1 -1 100 50", "button \"OK\", 1, 1 1 10 10"}, SDERR_NO_OK_CANCEL, ""},
      {{"size -1 -1 100 50", "button \"OK\", 1, 1 1 10 10, cancel", "text \"a\", 1, 1 1 1 1"},
       SDERR_DUPLICATE_ID, "1"},
      {{"size -1 -1 100 50", "frob 1"}, SDERR_PREFIX, "frob"},
      {{"size -1 -1 100 50", "text \"a\", 9999, 1 1 1 1"}, SDERR_INVALID_ID, "9999"},
  };
  for (const table_case& c : cases) {
    script_dialog_item* items = nullptr;
    int count = 0;
    char detail[64];
    EXPECT_EQ(c.result, script_dialog_table_check(c.lines.data(), (int)c.lines.size(), &items,
                                                  &count, detail, sizeof detail))
        << c.lines[0];
    // detail is compared on every case, success included, so the check writes detail (empty when
    // nothing is at fault) whatever it returns.
    EXPECT_STREQ(c.detail, detail);
    // Items are handed back only on success, one per line; on any refusal count stays 0. They are
    // released with delete[] below.
    EXPECT_EQ(c.result == SDERR_NONE ? (int)c.lines.size() : 0, count);
    delete[] items;
  }
}

// The fixture loads three tables and one event: demo has one control of each kind used here,
// badicon names an icon file that does not exist, and nosize has no size line. The DIALOG event
// for dialogs named "one" appends "$devent/$did" to %log, and the tests compare log() against such
// texts. clear_log runs after loading so that loading leaves nothing in the log.
class ScriptDialogFixture : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    script({
        "dialog demo {",
        "  title \"Demo $calc(1+1)\"",
        "  size -1 -1 160 100",
        "  text \"Pick one:\", 1, 5 5 100 10",
        "  list 2, 5 18 100 40, size",
        "  edit \"start\", 3, 5 62 100 12, result",
        "  check \"&Keep\", 4, 110 5 45 10",
        "  button \"OK\", 5, 110 80 40 12, ok default",
        "  button \"Cancel\", 6, 60 80 40 12, cancel",
        "  button \"Apply\", 7, 10 80 40 12",
        "  combo 8, 110 20 45 40, drop",
        "  link \"home page\", 10, 5 90 40 10",
        "  edit \"\", 9, 110 40 45 30, multi return",
        "}",
        "dialog badicon {",
        "  size -1 -1 100 50",
        "  icon \"nothere.ico\", 0",
        "  button \"OK\", 1, 1 1 10 10, ok",
        "}",
        "dialog nosize {",
        "  button \"OK\", 1, 1 1 10 10, ok",
        "}",
        "on *:dialog:one:*:*:set %log %log $devent $+ / $+ $did",
    });
    clear_log();
  }
  void TearDown() override {
    // Closing every dialog still open keeps a window from one test out of the next.
    script_dialog_close_all();
    ScriptFixture::TearDown();
  }
  // Runs one line as a typed command in the status window; the tests treat 1 as success and 0 as
  // refusal.
  int run(const std::string& line) {
    return command_run_line(status, line.c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  }
  // Evaluates identifiers in place in a TEXT_MAX buffer, so a longer value comes back cut to that
  // size.
  std::string eval(const char* text) {
    char value[TEXT_MAX];
    str_copy(value, text, sizeof value);
    identifier_evaluate_text(status, value, sizeof value, nullptr, nullptr);
    return value;
  }
  // A control's window id is its table id plus SCRIPT_DIALOG_ID_OFFSET, so id 3 is looked up as 3
  // plus the offset. The result is null when no dialog has that name.
  HWND control(const char* name, int id) {
    script_dialog_rec* d = script_dialog_find(name);
    return d ? GetDlgItem(d->window, id + SCRIPT_DIALOG_ID_OFFSET) : nullptr;
  }
  // Sends BN_CLICKED the way a button reports a click; SendMessageA runs the dialog's handler, and
  // so its event, before returning.
  void click(const char* name, int id) {
    script_dialog_rec* d = script_dialog_find(name);
    ASSERT_TRUE(d);
    SendMessageA(d->window, WM_COMMAND, MAKEWPARAM(id + SCRIPT_DIALOG_ID_OFFSET, BN_CLICKED),
                 (LPARAM)control(name, id));
  }
};

TEST_F(ScriptDialogFixture, OpensTheTableWithItsControlsAndRaisesInit) {
  // The title "Demo $calc(1+1)" is evaluated when the dialog opens, giving "Demo 2". ok_id is 5
  // because button 5 carries the ok option.
  ASSERT_EQ(1, run("/dialog -m one demo"));
  script_dialog_rec* d = script_dialog_find("one");
  ASSERT_TRUE(d);
  char text[100];
  GetWindowTextA(d->window, text, sizeof text);
  EXPECT_STREQ("Demo 2", text);
  GetWindowTextA(control("one", 1), text, sizeof text);
  EXPECT_STREQ("Pick one:", text);
  GetWindowTextA(control("one", 3), text, sizeof text);
  EXPECT_STREQ("start", text);
  EXPECT_EQ(d->ok_id, 5);
  // A link shows its text underlined only while the mouse is over it.
  HWND link = control("one", 10);
  GetWindowTextA(link, text, sizeof text);
  EXPECT_STREQ("home page", text);
  auto underlined = [&] {
    LOGFONTA lf = {};
    GetObjectA((HFONT)SendMessageA(link, WM_GETFONT, 0, 0), sizeof lf, &lf);
    return lf.lfUnderline != 0;
  };
  EXPECT_FALSE(underlined());
  // Opening raises init with id 0, the only event logged until now.
  EXPECT_EQ("init/0", log());
  SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(underlined());
  SendMessageA(link, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(underlined());
  // $dialog(0) is the number of open dialogs and $dialog(1) the first name. .result is 3, the edit
  // field marked result, and .modal is $false for a dialog opened with -m.
  EXPECT_EQ("1", eval("$dialog(0)"));
  EXPECT_EQ("one", eval("$dialog(1)"));
  EXPECT_EQ("demo", eval("$dialog(one).table"));
  EXPECT_EQ("5", eval("$dialog(one).ok"));
  EXPECT_EQ("6", eval("$dialog(one).cancel"));
  EXPECT_EQ("3", eval("$dialog(one).result"));
  EXPECT_EQ("$false", eval("$dialog(one).modal"));
}

TEST_F(ScriptDialogFixture, RefusesNamesInUseMissingTablesAndTablesWithoutSize) {
  ASSERT_EQ(1, run("/dialog -m one demo"));
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"/dialog -m one demo", "* /dialog: 'one' name in use"},
      {"/dialog -m two nothere", "* /dialog: 'nothere' no such table"},
      {"/dialog -m 42 demo", "* /dialog: '42' invalid name"},
      {"/dialog -m three nosize", "* $dialog: 'three' invalid table, no size specified, in 'nosize'"},
      {"/dialog -x four", "* /dialog: 'four' invalid name"},
      {"/dialog -m five badicon", "* $dialog: 'five' error loading icon 'nothere.ico', in 'badicon'"},
      {"/did -a nobody 2 x", "* /did: 'nobody' invalid name"},
      {"/did -a one 99 x", "* /did: 'one' invalid id '99'"},
  };
  // script_error_print takes a lambda with no capture, so the printed text reaches the local
  // string through the static pointer sink. find() == 0 requires the message to open what was
  // printed.
  for (const auto& c : cases) {
    error_text[0] = 0;
    std::string printed;
    auto saved = script_error_print;
    static std::string* sink;
    sink = &printed;
    script_error_print = [](HWND, const char* text, int) { *sink += text; };
    run(c.line);
    script_error_print = saved;
    EXPECT_EQ(0u, printed.find(c.error)) << c.line << " printed " << printed;
  }
  // Every refused open leaves no dialog behind; only "one" is still counted.
  EXPECT_EQ("1", eval("$dialog(0)"));
}

TEST_F(ScriptDialogFixture, DidChangesControlsAndDidReadsThemBack) {
  ASSERT_EQ(1, run("/dialog -m one demo"));
  clear_log();
  ASSERT_EQ(1, run("/did -a one 2 alpha"));
  EXPECT_EQ("1", eval("$did(one,2).lines"));
  run("/did -a one 2 beta");
  run("/did -i one 2 1 first");
  run("/did -o one 2 3 gamma");
  EXPECT_EQ("3", eval("$did(one,2).lines"));
  EXPECT_EQ("first", eval("$did(one,2,1)"));
  EXPECT_EQ("gamma", eval("$did(one,2,3).text"));
  run("/did -c one 2 2");
  EXPECT_EQ("2", eval("$did(one,2).sel"));
  EXPECT_EQ("alpha", eval("$did(one,2).seltext"));
  EXPECT_EQ("1", eval("$did(one,2,2).state"));
  // $didwm gives the line number of the first line matching the wildcard (3 for g*) and 0 when
  // none matches.
  EXPECT_EQ("3", eval("$didwm(one,2,g*)"));
  EXPECT_EQ("0", eval("$didwm(one,2,zz*)"));
  // With 32 the lines are joined by blanks; without a character, by commas.
  EXPECT_EQ("first alpha gamma", eval("$didtok(one,2,32)"));
  run("/did -d one 2 1");
  EXPECT_EQ("alpha,gamma", eval("$didtok(one,2)"));
  run("/didtok one 2 44 x,,y");
  EXPECT_EQ("4", eval("$did(one,2).lines"));
  run("/did -r one 2");
  EXPECT_EQ("0", eval("$did(one,2).lines"));

  run("/did -c one 4");
  EXPECT_EQ("1", eval("$did(one,4).state"));
  run("/did -u one 4");
  EXPECT_EQ("0", eval("$did(one,4).state"));
  run("/did -b one 4");
  EXPECT_EQ("$false", eval("$did(one,4).enabled"));
  run("/did -h one 1");
  EXPECT_EQ("$false", eval("$did(one,1).visible"));
  run("/did one 3 new text");
  EXPECT_EQ("new text", eval("$did(one,3)"));
  // .len is the length of the text just set: "new text" has 8 characters.
  EXPECT_EQ("8", eval("$did(one,3).len"));
  // The program's own changes raise no events.
  EXPECT_EQ("", log());

  error_text[0] = 0;
  // 3001 is past the ids a table accepts, so $did fails and error_text opens with the parameter
  // error.
  eval("$did(one,3001)");
  EXPECT_EQ(0u, std::string(error_text).find("* Invalid parameters"));
}

// The OK button's sclick is logged before the dialog ends, so its event still runs while the
// dialog exists; afterwards the name is no longer found.
TEST_F(ScriptDialogFixture, ClicksRaiseDialogAndOkEndsTheDialogAfterItsEvent) {
  ASSERT_EQ(1, run("/dialog -m one demo"));
  clear_log();
  click("one", 4);
  EXPECT_EQ("sclick/4", log());
  clear_log();
  click("one", 5);
  EXPECT_EQ("sclick/5", log());
  EXPECT_FALSE(script_dialog_find("one"));
}

// The mouse over a control raises DIALOG with the control's id: moves, the left button coming
// up, the right button and dropped files on every control; left clicks from the mouse only
// on the controls whose class sends no click of its own (an edit field here).
TEST_F(ScriptDialogFixture, TheMouseOverAControlRaisesItsEvents) {
  ASSERT_EQ(1, run("/dialog -m one demo"));
  // A drop of one file, as the shell hands it over.
  auto drop = []() {
    const char name[] = "c:\\dropped.txt";
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof name + 1);
    DROPFILES* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), name, sizeof name);
    GlobalUnlock(memory);
    return reinterpret_cast<WPARAM>(memory);
  };
  struct mouse_case {
    int id;
    UINT message;
    const char* logged;
  } cases[] = {
      {3, WM_MOUSEMOVE, "mouse/3"},   {3, WM_LBUTTONDOWN, "sclick/3"},
      {3, WM_LBUTTONDBLCLK, "dclick/3"}, {3, WM_LBUTTONUP, "uclick/3"},
      {3, WM_RBUTTONDOWN, "rclick/3"}, {3, WM_DROPFILES, "drop/3"},
      {2, WM_MOUSEMOVE, "mouse/2"},   {2, WM_RBUTTONDOWN, "rclick/2"},
      {4, WM_LBUTTONUP, "uclick/4"},  {1, WM_DROPFILES, "drop/1"},
  };
  // Each message goes straight to the control's own window. Edit field 3 turns the left button
  // going down into sclick or dclick, while check box 4 logs only uclick.
  for (const mouse_case& c : cases) {
    clear_log();
    HWND target = control("one", c.id);
    ASSERT_TRUE(target);
    // Only WM_DROPFILES carries a handle in wParam; the other messages pass 0.
    WPARAM w = c.message == WM_DROPFILES ? drop() : 0;
    SendMessageA(target, c.message, w, MAKELPARAM(2, 2));
    EXPECT_EQ(c.logged, log()) << c.id << " " << c.message;
  }
  // A check box sends its own click: the mouse adds none.
  clear_log();
  SendMessageA(control("one", 4), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ("", log());
}

TEST_F(ScriptDialogFixture, AMouseEventThatClosesTheDialogLeavesNothingBehind) {
  // The second script file "b.vrn" adds an event that closes the dialog from inside the
  // right-click handling. The check is that the control window is destroyed too and that the
  // return path through the control does not fail.
  script({"on *:dialog:one:rclick:3:dialog -x $dname"}, "b.vrn");
  ASSERT_EQ(1, run("/dialog -m one demo"));
  HWND edit = control("one", 3);
  SendMessageA(edit, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(2, 2));
  EXPECT_FALSE(script_dialog_find("one"));
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(ScriptDialogFixture, AButtonWhoseEventClosesItsDialogTouchesNothingAfterwards) {
  // Apply (7) closes the dialog in its own event; a button that both closes in its event and
  // is an ok button must not reach the freed record either.
  script({
      "dialog closer {",
      "  size -1 -1 100 50",
      "  button \"OK\", 1, 1 1 40 12, ok",
      "}",
      "on *:dialog:closer:sclick:1:dialog -x closer",
      "on *:dialog:one:sclick:7:dialog -x $dname",
  }, "b.vrn");
  // Apply has no ok option but closes its dialog in its event. The closer dialog's OK does both,
  // so after its event the ok handling must not reach the closed record.
  ASSERT_EQ(1, run("/dialog -m one demo"));
  click("one", 7);
  EXPECT_FALSE(script_dialog_find("one"));
  ASSERT_EQ(1, run("/dialog -m closer"));
  click("closer", 1);
  EXPECT_FALSE(script_dialog_find("closer"));
  EXPECT_EQ("0", eval("$dialog(0)"));
}

TEST_F(ScriptDialogFixture, ModalDialogReturnsTheResultText) {
  script({
      "on *:dialog:modal:init:0:did -a modal 2 one | did modal 3 chosen | dialog -k modal",
  }, "b.vrn");
  // The init event fills the list, writes "chosen" into edit 3 (the result control) and closes
  // with -k. The modal $dialog then returns that text, and no dialog stays open.
  EXPECT_EQ("chosen", eval("$dialog(modal, demo)"));
  EXPECT_FALSE(script_dialog_find("modal"));
  EXPECT_EQ("0", eval("$dialog(0)"));
}

TEST_F(ScriptDialogFixture, ModalDialogIsRefusedInsideAnEvent) {
  // The event asks for a modal dialog while handling a click; $dialog refuses with a printed error
  // and "inner" is never opened.
  script({"on *:dialog:one:sclick:4:set %log $dialog(inner, demo)"}, "b.vrn");
  ASSERT_EQ(1, run("/dialog -m one demo"));
  std::string printed;
  static std::string* sink;
  sink = &printed;
  auto saved = script_error_print;
  script_error_print = [](HWND, const char* text, int) { *sink += text; };
  click("one", 4);
  script_error_print = saved;
  EXPECT_NE(std::string::npos, printed.find("* $dialog: can't use in an event")) << printed;
  EXPECT_FALSE(script_dialog_find("inner"));
}

TEST_F(ScriptDialogFixture, FilterReadsAndFillsDialogControls) {
  ASSERT_EQ(1, run("/dialog -m one demo"));
  run("/didtok one 2 44 apple,banana,avocado");
  // -io reads one control and writes another; a* keeps apple and avocado out of the three lines.
  ASSERT_EQ(1, run("/filter -io one 2 one 8 a*"));
  EXPECT_EQ("apple,avocado", eval("$didtok(one,8)"));
  // The lines of a multi-line edit field; "c" clears the list first.
  run("/did -a one 9 pear");
  run("/did -a one 9 plum");
  run("/did -a one 9 fig");
  EXPECT_EQ("3", eval("$did(one,9).lines"));
  ASSERT_EQ(1, run("/filter -ioc one 9 one 2 p*"));
  EXPECT_EQ("pear,plum", eval("$didtok(one,2)"));
  ASSERT_EQ(1, run("/filter -ion one 9 one 8 *g"));
  EXPECT_EQ("apple,avocado,3 fig", eval("$didtok(one,8)"));
  // An edit field takes the lines after its own, one a line.
  ASSERT_EQ(1, run("/filter -io one 2 one 9 *"));
  // Filtering list 2 (pear, plum) into edit 9 adds them after its 3 lines: 5 lines, with fig at 3
  // and plum at 5.
  EXPECT_EQ("5 fig plum", eval("$did(one,9).lines $did(one,9,3) $did(one,9,5)"));

  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"/filter -io nobody 2 one 8 *", "* /filter: invalid window"},
      {"/filter -io one 2 one 77 *", "* /filter: invalid window"},
      {"/filter -io one 4000 one 8 *", "* /filter: invalid parameters"},
  };
  for (const auto& c : refused) {
    std::string printed;
    static std::string* sink;
    sink = &printed;
    auto saved = script_error_print;
    script_error_print = [](HWND, const char* text, int) { *sink += text; };
    EXPECT_EQ(0, run(c.line)) << c.line;
    script_error_print = saved;
    EXPECT_EQ(0u, printed.find(c.error)) << c.line << " printed " << printed;
  }
}

// /loadbuf -o fills a list or combo box of a dialog from a file; /savebuf -o writes one out.
TEST_F(ScriptDialogFixture, BufferCommandsFillAndSaveDialogLists) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id in the name keeps runs in separate processes from sharing the file.
  std::string in = std::string(temp) + "varn_loadbuf_" + std::to_string(GetCurrentProcessId()) + ".txt";
  std::string out = in + ".out";
  FILE* f = fopen(in.c_str(), "wb");
  ASSERT_TRUE(f);
  // Both line endings, CRLF and a bare LF, split lines, and the \x02 bold codes around banana are
  // dropped on loading.
  fputs("apple\r\n\x02" "banana\x02\ncherry\n", f);   // bold codes are stripped
  fclose(f);
  ASSERT_EQ(1, run("/dialog -m one demo"));
  run("/didtok one 2 44 fig");
  // -o appends after the existing "fig" rather than replacing it.
  ASSERT_EQ(1, run("/loadbuf -o one 2 " + in));
  EXPECT_EQ("fig,apple,banana,cherry", eval("$didtok(one,2)"));
  // -r empties combo 8 first, and the leading count 2 limits the load, so 2 lines end up in it.
  ASSERT_EQ(1, run("/loadbuf 2 -orp one 8 " + in));
  EXPECT_EQ("2", eval("$did(one,8).lines"));
  ASSERT_EQ(1, run("/savebuf -o one 2 " + out));
  std::string saved;
  f = fopen(out.c_str(), "rb");
  ASSERT_TRUE(f);
  char chunk[256];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) saved.append(chunk, got);
  fclose(f);
  // /savebuf writes CRLF after every line, the last included.
  EXPECT_EQ("fig\r\napple\r\nbanana\r\ncherry\r\n", saved);

  const struct {
    std::string line;
    const char* error;
  } refused[] = {
      {"/loadbuf -o nobody 2 " + in, "* /loadbuf: invalid window"},
      {"/loadbuf -o one 9 " + in, "* /loadbuf: invalid window"},   // an edit field takes no items
      {"/loadbuf -o one 2", "* /loadbuf: insufficient parameters"},
      {"/savebuf -o one 77 " + out, "* /savebuf: invalid window"},
  };
  for (const auto& c : refused) {
    std::string printed;
    static std::string* sink;
    sink = &printed;
    auto saved_print = script_error_print;
    script_error_print = [](HWND, const char* text, int) { *sink += text; };
    EXPECT_EQ(0, run(c.line)) << c.line;
    script_error_print = saved_print;
    EXPECT_EQ(0u, printed.find(c.error)) << c.line << " printed " << printed;
  }
  DeleteFileA(in.c_str());
  DeleteFileA(out.c_str());
}

TEST_F(ScriptDialogFixture, TabPagesShowOnlyTheirOwnControls) {
  script({
      "dialog tabs {",
      "  size -1 -1 160 100",
      "  tab \"One\", 2, 2 2 150 70",
      "  tab \"Three\", 3",
      "  text \"on one\", 10, 10 20 50 10, tab 2",
      "  text \"on three\", 11, 10 20 50 10, tab 3",
      "  button \"OK\", 1, 1 80 40 12, ok",
      "}",
  }, "b.vrn");
  ASSERT_EQ(1, run("/dialog -m t tabs"));
  // The first tab page is shown on opening, so only control 10 ("tab 2") is visible. /did -f on
  // tab 3 switches pages, which hides 10, shows 11 and changes $dialog(t).tab to 3.
  EXPECT_TRUE(IsWindowVisible(control("t", 10)));
  EXPECT_FALSE(IsWindowVisible(control("t", 11)));
  EXPECT_EQ("2", eval("$dialog(t).tab"));
  run("/did -f t 3");
  EXPECT_FALSE(IsWindowVisible(control("t", 10)));
  EXPECT_TRUE(IsWindowVisible(control("t", 11)));
  EXPECT_EQ("3", eval("$dialog(t).tab"));
}

}  // namespace
