// Window records, creation and closing of the MDI child windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "ui/colours.h"
#include "ui/window.h"

// ---------------------------------------------------------------- records

using WindowRecTest = RecordFixture;

TEST_F(WindowRecTest, NewRecordHasItsInitialValues) {
  // With argument 0 the new record is not linked into window_list, as the null list checked below
  // shows; the tests that pass 1 see the record appended.
  window_rec* rec = window_rec_new(0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->hwnd, nullptr);
  // The log handle and all four edges of text_rect start at -1, not at 0, so a check against zero
  // would miss an unset rectangle.
  EXPECT_EQ(rec->log_handle, -1);
  EXPECT_EQ(rec->text_rect.left, -1);
  EXPECT_EQ(rec->text_rect.top, -1);
  EXPECT_EQ(rec->text_rect.right, -1);
  EXPECT_EQ(rec->text_rect.bottom, -1);
  EXPECT_EQ(rec->timestamp, TIMESTAMP_DEFAULT);
  EXPECT_EQ(rec->layout_mode, 2);
  EXPECT_EQ(rec->agent_speak, 2);
  EXPECT_EQ(rec->marker_state[2], 1);
  EXPECT_STREQ(rec->font_name, "FixedSys");
  // Stop i is (i + 1) * 8, giving 8, 16, 24 and so on; for the last stop to be 400 as well,
  // WINDOW_TAB_STOPS must be 50, since 50 * 8 = 400.
  for (int i = 0; i < WINDOW_TAB_STOPS; i++) EXPECT_EQ(rec->tab_stops[i], (i + 1) * 8);
  EXPECT_EQ(rec->tab_stops[WINDOW_TAB_STOPS - 1], 400);
  EXPECT_EQ(rec->lines, nullptr);
  EXPECT_EQ(rec->closing, 0);
  // Not appended: not in the list.
  EXPECT_EQ(window_list, nullptr);
  // window_rec_valid answers 0 here because the record was never linked, even though it is
  // allocated and filled in.
  EXPECT_EQ(window_rec_valid(rec), 0);
  window_rec_free(rec);
}

TEST_F(WindowRecTest, AppendedRecordsKeepTheirOrder) {
  // Each window_rec_new(1) appends at the tail, so the first record made stays the head and the
  // links follow the order of the calls.
  window_rec* a = window_rec_new(1);
  window_rec* b = window_rec_new(1);
  window_rec* c = window_rec_new(1);
  EXPECT_EQ(window_list, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, nullptr);
}

TEST_F(WindowRecTest, FailedAllocationGivesNull) {
  // With the fixture's allocation failure switched on, window_rec_new must give null and must not
  // have linked anything into window_list.
  window_fixture::fail_allocations() = 1;
  EXPECT_EQ(window_rec_new(1), nullptr);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowRecTest, LongNamesAreCutTo250AndDots) {
  // Each case gives a name length, the expected last characters and the expected stored length; up
  // to 250 characters the name is kept whole, and beyond that it becomes 250 characters plus
  // "...", so 251, 260 and 900 all give 253.
  struct Case {
    size_t length;
    std::string expected_tail;
    size_t expected_length;
  } cases[] = {
      {0, "", 0},
      {249, "x", 249},
      {250, "x", 250},
      {251, "x...", 253},
      {260, "x...", 253},
      {900, "x...", 253},
  };
  window_rec* rec = window_rec_new(0);
  for (const Case& c : cases) {
    std::string name(c.length, 'x');
    // The same record is renamed for every case, so each call has to replace the previous name
    // completely rather than extend it.
    window_name_set(rec, name.c_str());
    EXPECT_EQ(strlen(rec->name), c.expected_length) << c.length;
    // The empty case is skipped here because it has no tail to compare.
    if (c.expected_length) {
      EXPECT_EQ(std::string(rec->name).substr(c.expected_length - c.expected_tail.size()),
                c.expected_tail);
    }
  }
  // A null name is stored as an empty string, never as a null pointer, so readers of rec->name can
  // always treat it as a string.
  window_name_set(rec, nullptr);
  EXPECT_STREQ(rec->name, "");
  window_rec_free(rec);
}

TEST_F(WindowRecTest, FindByNameIgnoresCaseAndEmptyNames) {
  // `empty` is never named, so its name stays empty; the lookup of "" below must still not return
  // it.
  window_rec* empty = window_rec_new(1);
  window_rec* chan = window_rec_new(1);
  window_name_set(chan, "#Varn");
  window_rec* query = window_rec_new(1);
  window_name_set(query, "SomeNick");
  // Both lower and upper case forms of "#Varn" find the same record, so names compare without
  // regard to case.
  EXPECT_EQ(window_find_by_name("#varn"), chan);
  EXPECT_EQ(window_find_by_name("#VARN"), chan);
  EXPECT_EQ(window_find_by_name("somenick"), query);
  EXPECT_EQ(window_find_by_name("#other"), nullptr);
  EXPECT_EQ(window_find_by_name(""), nullptr);   // even though `empty` has an empty name
  EXPECT_EQ(window_find_by_name(nullptr), nullptr);
  (void)empty;
}

TEST_F(WindowRecTest, FindByHandle) {
  window_rec* a = window_rec_new(1);
  window_rec* b = window_rec_new(1);
  // The handles are made-up values that never belong to real windows; the lookup works on them, so
  // it compares the handle values only.
  a->hwnd = reinterpret_cast<HWND>(0x1234);
  b->hwnd = reinterpret_cast<HWND>(0x5678);
  EXPECT_EQ(window_find_by_hwnd(reinterpret_cast<HWND>(0x5678)), b);
  EXPECT_EQ(window_find_by_hwnd(reinterpret_cast<HWND>(0x9999)), nullptr);
  EXPECT_EQ(window_find_by_hwnd(nullptr), nullptr);
  // Both handles are cleared before the test ends so no record is left holding a made-up handle.
  a->hwnd = b->hwnd = nullptr;
}

TEST_F(WindowRecTest, FreeUnlinksFromAnyPlace) {
  window_rec* r[4];
  // Four records are appended, so window_list runs r[0], r[1], r[2], r[3].
  for (auto& rec : r) rec = window_rec_new(1);
  for (auto* rec : r) EXPECT_EQ(window_rec_valid(rec), 1);
  window_rec_free(r[1]);   // middle
  EXPECT_EQ(window_list, r[0]);
  EXPECT_EQ(r[0]->next, r[2]);
  window_rec_free(r[0]);   // head
  EXPECT_EQ(window_list, r[2]);
  window_rec_free(r[3]);   // tail
  EXPECT_EQ(r[2]->next, nullptr);
  // After the middle, head and tail frees, r[2] is the only record left, at once the head and the
  // tail, and it is still valid.
  EXPECT_EQ(window_rec_valid(r[2]), 1);
  EXPECT_EQ(window_rec_valid(nullptr), 0);
}

TEST_F(WindowRecTest, FreeReleasesTheListsOfTheRecord) {
  window_rec* rec = window_rec_new(1);
  // Each list is started from null with one appended line; the record holds all four lists and the
  // heap block below, and the test frees none of them itself, leaving them to window_rec_free.
  rec->lines = line_list_insert(nullptr, "a line", LINE_APPEND, 0);
  rec->input_history = line_list_insert(nullptr, "typed", LINE_APPEND, 0);
  rec->nicks = line_list_insert(nullptr, "nick", LINE_APPEND, 0);
  rec->ban_list = line_list_insert(nullptr, "*!*@*", LINE_APPEND, 0);
  rec->background_file = static_cast<char*>(malloc(10));
  window_rec_free(rec);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowRecTest, SwitchKeysByKind) {
  // type and subtype choose a fixed key for the fixed kinds, name is used for named windows, and
  // section selects the rules; for example "[#a=b" becomes "_#a_b" because "[" and "=" are each
  // replaced by "_", while a name equal to a fixed key of that section, compared without case,
  // yields an empty key.
  struct Case {
    int type, subtype;
    const char* name;
    int section;
    const char* key;
  } cases[] = {
      {WINDOW_STATUS, 0, "Status Window", SWITCH_KEY_ONTOP, "ostatus"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Message Window", SWITCH_KEY_ONTOP, "omessage"},
      {WINDOW_DCC, DCC_SEND, "Send x", SWITCH_KEY_ONTOP, "odccs"},
      {WINDOW_DCC, DCC_GET, "Get x", SWITCH_KEY_ONTOP, "odccg"},
      {WINDOW_CHANNELS_LIST, 0, "Channels List", SWITCH_KEY_ONTOP, "olist"},
      {WINDOW_FINGER, 0, "Finger Window", SWITCH_KEY_ONTOP, "ofinger"},
      {WINDOW_URL_LIST, 0, "URL List", SWITCH_KEY_ONTOP, "ourl"},
      {WINDOW_NOTIFY, 0, "Notify List", SWITCH_KEY_ONTOP, "onotify"},
      {WINDOW_LINKS, 0, "Links List", SWITCH_KEY_ONTOP, "olinks"},
      {WINDOW_CHANNEL, 0, "#chan", SWITCH_KEY_ONTOP, "#chan"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Nick", SWITCH_KEY_ONTOP, "Nick"},
      {WINDOW_STATUS, 0, "Status Window", SWITCH_KEY_TIMESTAMP, "ostatus"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Message Window", SWITCH_KEY_TIMESTAMP, "omessage"},
      {WINDOW_CHANNEL, 0, "#chan", SWITCH_KEY_TIMESTAMP, "#chan"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Message Window", SWITCH_KEY_DISPLAY, "wmessage"},
      {WINDOW_STATUS, 0, "Status Window", SWITCH_KEY_DISPLAY, "Status Window"},
      // Names from outside never make a key that starts a section or holds "=".
      {WINDOW_CHANNEL, 0, "[#a=b", SWITCH_KEY_ONTOP, "_#a_b"},
      {WINDOW_QUERY, QUERY_PRIVATE, ";nick", SWITCH_KEY_DISPLAY, "_nick"},
      // Nor a [timestamp] key of the global switch or of a fixed window.
      {WINDOW_QUERY, QUERY_PRIVATE, "TimeStamp", SWITCH_KEY_TIMESTAMP, ""},
      {WINDOW_QUERY, QUERY_PRIVATE, "ostatus", SWITCH_KEY_TIMESTAMP, ""},
      {WINDOW_QUERY, QUERY_PRIVATE, "timestamp", SWITCH_KEY_ONTOP, "timestamp"},
      // Nor the key of a fixed kind in the other sections.
      {WINDOW_QUERY, QUERY_PRIVATE, "OStatus", SWITCH_KEY_ONTOP, ""},
      {WINDOW_QUERY, QUERY_PRIVATE, "olist", SWITCH_KEY_ONTOP, ""},
      {WINDOW_QUERY, QUERY_PRIVATE, "wmessage", SWITCH_KEY_DISPLAY, ""},
      {WINDOW_QUERY, QUERY_PRIVATE, "omessage", SWITCH_KEY_SPEAK, ""},
      {WINDOW_QUERY, QUERY_PRIVATE, "wmessage", SWITCH_KEY_ONTOP, "wmessage"},
  };
  // One record is reused, so type, subtype and name are overwritten for each case and each key may
  // depend only on the current values.
  window_rec* rec = window_rec_new(0);
  for (const Case& c : cases) {
    rec->type = static_cast<unsigned char>(c.type);
    rec->subtype = static_cast<unsigned char>(c.subtype);
    window_name_set(rec, c.name);
    // The key buffer is sized like a window name and passed with its size, so window_switch_key
    // writes at most that many bytes.
    char key[WINDOW_NAME_SIZE];
    window_switch_key(rec, c.section, key, sizeof key);
    EXPECT_STREQ(key, c.key) << c.name << " " << c.section;
  }
  window_rec_free(rec);
}

TEST_F(WindowRecTest, EventDisplayDefaultsAndChannelKey) {
  // Each [events] value holds eight comma-separated numbers; the "default" key is what
  // window_events_load(nullptr) reads into window_events_default.
  ini_set("events", "default", "1,2,0,1,2,0,1,2");
  ini_set("events", "#own", "2,2,2,2,2,2,2,2");
  // Loading with a null record fills only the global defaults.
  window_events_load(nullptr);
  int expected_default[] = {1, 2, 0, 1, 2, 0, 1, 2};
  for (int i = 0; i < 8; i++) EXPECT_EQ(window_events_default[i], expected_default[i]);
  window_rec* plain = window_rec_new(0);
  plain->type = WINDOW_CHANNEL;
  window_name_set(plain, "#plain");
  window_events_load(plain);
  // A channel without its own key keeps "Default" (0) for each kind: the defaults are read
  // when an event comes.
  for (int i = 0; i < 8; i++) EXPECT_EQ(plain->event_display[i], 0);
  // A value with only two fields fills the first two kinds; the other six stay 0, as expected_part
  // shows: {2, 3, 0, 0, 0, 0, 0, 0}.
  ini_set("events", "#part", "2,3");
  window_rec* part = window_rec_new(0);
  part->type = WINDOW_CHANNEL;
  window_name_set(part, "#part");
  window_events_load(part);
  int expected_part[] = {2, 3, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(part->event_display[i], expected_part[i]);
  window_rec_free(part);
  // Passing nullptr as the value removes the "#part" key so later loads do not see it.
  ini_set("events", "#part", nullptr);
  window_rec* own = window_rec_new(0);
  own->type = WINDOW_CHANNEL;
  window_name_set(own, "#own");
  window_events_load(own);
  for (int i = 0; i < 8; i++) EXPECT_EQ(own->event_display[i], 2);
  window_rec_free(plain);
  window_rec_free(own);
  // The default key is removed and the defaults reloaded so window_events_default does not carry
  // this test's numbers into later tests.
  ini_set("events", "default", nullptr);
  window_events_load(nullptr);
}

// ---------------------------------------------------------------- real windows

namespace {

// A fake server: records the lines sent; its parser can act on the own PART.
struct fake_server {
  // Returned by is_connected for every connection number; 0 means disconnected.
  static int connected;
  // Each text handed to send, kept exactly, trailing newline included.
  static std::vector<std::string> sent;
  // Each line given to the parser, recorded before any PART handling.
  static std::vector<std::string> parsed;
  static bool part_destroys;   // the own PART closes the window, as the handler does
  // Counts only the first pass of each CLOSE event.
  static int events;
  static HWND close_on_event;  // a CLOSE event script that closes this window

  static int is_connected(int) { return connected; }
  // Records the text and reports success for every send.
  static int send(const char* text, int) {
    sent.push_back(text);
    return 1;
  }
  // The line is always recorded first; only when part_destroys is set does a PART line destroy the
  // window named after it.
  static void parse(const char* line) {
    parsed.push_back(line);
    if (!part_destroys) return;
    const char* part = strstr(line, " PART ");
    if (!part) return;
    // part + 6 skips the six characters of " PART ", so ":me!u@h PART #gone" looks up "#gone"; the
    // rest of the line is taken whole as the name.
    window_rec* rec = window_find_by_name(part + 6);
    if (rec) window_destroy(rec->hwnd);
  }
  // Only pass 0 of a CLOSE event is counted; IsWindow is checked first so a window that is already
  // gone is not sent WM_CLOSE. Every event gets the answer 1.
  static int event(irc_message*, const char* name, int, int pass) {
    if (strcmp(name, "CLOSE") == 0 && pass == 0) {
      events++;
      if (close_on_event && IsWindow(close_on_event)) SendMessageA(close_on_event, WM_CLOSE, 0, 0);
    }
    return 1;
  }
};
// Static data members need these definitions; being static they start zeroed, and SetUp resets
// them before each test anyway.
int fake_server::connected;
std::vector<std::string> fake_server::sent;
std::vector<std::string> fake_server::parsed;
bool fake_server::part_destroys;
int fake_server::events;
HWND fake_server::close_on_event;

// Swaps the program's server and event hooks for fake_server in each test and puts them back
// afterwards, on top of the MDI frame given by MdiFixture.
class WindowTest : public MdiFixture {
 protected:
  // Holds the OPT_REMOTE_ENABLED value that was in force before the test.
  int saved_options = 0;
  // The program's own hooks, given back after the test.
  decltype(window_server_connected) saved_connected = nullptr;
  decltype(window_server_send) saved_send = nullptr;
  decltype(window_server_parse) saved_parse = nullptr;
  decltype(window_event_raise) saved_event = nullptr;
  void SetUp() override {
    MdiFixture::SetUp();
    // The hooks are saved before they are replaced, otherwise TearDown would restore the fakes.
    saved_connected = window_server_connected;
    saved_send = window_server_send;
    saved_parse = window_server_parse;
    saved_event = window_event_raise;
    // All fake state is reset here because the static members outlive each test.
    fake_server::connected = 0;
    fake_server::sent.clear();
    fake_server::parsed.clear();
    fake_server::part_destroys = false;
    fake_server::events = 0;
    fake_server::close_on_event = nullptr;
    window_server_connected = fake_server::is_connected;
    window_server_send = fake_server::send;
    window_server_parse = fake_server::parse;
    window_event_raise = fake_server::event;
    // The option is saved and forced on for every test, then restored in TearDown.
    saved_options = option_get(OPT_REMOTE_ENABLED);
    option_set(OPT_REMOTE_ENABLED, 1);
  }
  void TearDown() override {
    // The base TearDown runs first, while the fakes are still in place, so any window it closes
    // still reports to fake_server rather than to the real hooks.
    MdiFixture::TearDown();
    option_set(OPT_REMOTE_ENABLED, saved_options);
    window_server_connected = saved_connected;
    window_server_send = saved_send;
    window_server_parse = saved_parse;
    window_event_raise = saved_event;
  }
  // Counts sent lines that start with "PART "; rfind at position 0 is a prefix test.
  int part_lines() {
    int count = 0;
    for (const std::string& line : fake_server::sent)
      if (line.rfind("PART ", 0) == 0) count++;
    return count;
  }
  // A failed creation is recorded by EXPECT_NE, but the null handle is still returned and the test
  // goes on.
  HWND make(const char* name, int type, int subtype = 0) {
    HWND window = window_create(name, type, subtype, 0);
    EXPECT_NE(window, nullptr) << name;
    return window;
  }
};

}  // namespace

TEST_F(WindowTest, CreateMakesAnMdiChildWithItsControls) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  // status_window is assigned by the test itself so later closing code treats this window as the
  // status window.
  status_window = status;
  window_rec* rec = window_find_by_hwnd(status);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(window_list, rec);
  EXPECT_EQ(window_is_mdi_child(status), 1);
  EXPECT_NE(rec->editbox, nullptr);
  EXPECT_NE(rec->scrollbar, nullptr);
  EXPECT_NE(rec->editbox_proc, nullptr);   // subclassed
  EXPECT_EQ(GetDlgCtrlID(rec->editbox), WINDOW_EDITBOX_ID);
  char title[300];
  GetWindowTextA(status, title, sizeof title);
  EXPECT_STREQ(title, STATUS_WINDOW_NAME);
  // The text area lies above the editbox and left of the scroll bar.
  RECT edit;
  GetWindowRect(rec->editbox, &edit);
  // The two points are the corners of the editbox rectangle, converted from screen coordinates
  // into the status window's client coordinates, the same frame text_rect uses.
  MapWindowPoints(nullptr, status, reinterpret_cast<POINT*>(&edit), 2);
  EXPECT_LE(rec->text_rect.bottom, edit.top);
  // The lower-case lookup finds the status record because names compare without regard to case.
  EXPECT_EQ(window_find_by_name("status window"), rec);
}

// Text windows are built out of sight: once made, each is shown, laid out and the active
// child, whatever its kind; so is one made while the active child is maximised (made
// visible at once, as the client's maximised child asks).
TEST_F(WindowTest, NewWindowsAreShownAndActiveOnceMade) {
  struct made_case {
    const char* name;
    int type, subtype;
  };
  // One window of each text kind: status, channel and private query.
  const made_case cases[] = {{STATUS_WINDOW_NAME, WINDOW_STATUS, 0},
                             {"#made", WINDOW_CHANNEL, 0},
                             {"peer", WINDOW_QUERY, QUERY_PRIVATE}};
  for (const made_case& c : cases) {
    HWND window = make(c.name, c.type, c.subtype);
    window_rec* rec = window_find_by_hwnd(window);
    ASSERT_NE(rec, nullptr) << c.name;
    if (c.type == WINDOW_STATUS) status_window = window;
    // The frame of the tests is not shown: the window's own shown state is looked at.
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) << c.name;
    EXPECT_TRUE(GetWindowLongA(rec->editbox, GWL_STYLE) & WS_VISIBLE) << c.name;
    // WM_MDIGETACTIVE answers with the active child, which must be the window just made.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, 0)), window)
        << c.name;
    RECT edit;
    GetWindowRect(rec->editbox, &edit);
    EXPECT_GT(edit.right - edit.left, 0) << c.name;   // laid out
  }
  HWND last = window_find_by_name("peer")->hwnd;
  // The last window is maximised so the next creation happens while a maximised child is active.
  SendMessageA(mdi_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(last), 0);
  BOOL maximised = FALSE;
  // With an lParam pointer, WM_MDIGETACTIVE also writes whether the active child is maximised.
  SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
  ASSERT_TRUE(maximised);
  HWND next = make("another", WINDOW_QUERY, QUERY_PRIVATE);
  EXPECT_TRUE(GetWindowLongA(next, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, 0)), next);
}

namespace {

// Records how often the hook ran, how many of those times the window was already visible, and
// whether the hook should destroy the window.
struct before_show_seen {
  int calls = 0;
  int visible = 0;
  int destroy = 0;
};

// Counts the call, notes whether the window is already visible, retitles it, and destroys it when
// asked.
void before_show_record(HWND window, void* context) {
  before_show_seen* seen = static_cast<before_show_seen*>(context);
  seen->calls++;
  if (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) seen->visible++;
  SetWindowTextA(window, "peer (user@example.org)");
  if (seen->destroy) window_destroy(window);
}

}  // namespace

// The caller's last touches come before the window is shown, once, for that window only.
TEST_F(WindowTest, ACallerFinishesANewWindowBeforeItIsShown) {
  before_show_seen seen;
  // The hook and its context must be set before window_create, which clears the hook after calling
  // it once, as the check below expects.
  window_create_before_show = before_show_record;
  window_create_before_show_context = &seen;
  HWND window = make("peer", WINDOW_QUERY, QUERY_PRIVATE);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.visible, 0);
  EXPECT_EQ(window_create_before_show, nullptr);
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);
  char title[100];
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "peer (user@example.org)");
  // The hook was cleared, so this second window does not run it and calls stays 1.
  make("other", WINDOW_QUERY, QUERY_PRIVATE);
  EXPECT_EQ(seen.calls, 1);

  // A window its caller closes is not made.
  seen.destroy = 1;
  // The hook is set again because the first creation cleared it.
  window_create_before_show = before_show_record;
  window_create_before_show_context = &seen;
  EXPECT_EQ(window_create("gone", WINDOW_QUERY, QUERY_PRIVATE, 0), nullptr);
  EXPECT_EQ(window_find_by_name("gone"), nullptr);
  // Only "peer" and "other" remain; the destroyed window left no record.
  EXPECT_EQ(record_count(), 2);
}

TEST_F(WindowTest, RichEditboxTakesTheEditboxColours) {
  // Loads the rich edit library so the channel's editbox can be a rich edit control; the test
  // requires rich_editbox to be 1.
  HMODULE rich = LoadLibraryA("riched32.dll");
  ASSERT_NE(rich, nullptr);
  int saved_back = colour_editbox, saved_text = colour_editbox_text;
  // Colour numbers 4 and 9 are turned into RGB values by colour_rgb; the old globals are restored
  // at the end.
  colour_editbox = 4;
  colour_editbox_text = 9;
  HWND window = make("#colours", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(window);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(1, rec->rich_editbox);
  CHARFORMATA format;
  memset(&format, 0, sizeof format);
  // cbSize has to be set before EM_GETCHARFORMAT fills the structure.
  format.cbSize = sizeof format;
  SendMessageA(rec->editbox, EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(colour_rgb(9), format.crTextColor);
  // CFE_AUTOCOLOR being clear means the text colour is explicit, not the system default.
  EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
  // EM_SETBKGNDCOLOR answers with the colour it replaces.
  LRESULT back = SendMessageA(rec->editbox, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3));
  // RGB(1, 2, 3) is only there to make the control hand back the background colour it held.
  EXPECT_EQ(colour_rgb(4), static_cast<COLORREF>(back));
  colour_editbox = saved_back;
  colour_editbox_text = saved_text;
}

TEST_F(WindowTest, ClassesByType) {
  // The class name in each case doubles as the window's name, so the records can later be found by
  // "list" and "channel".
  struct Case {
    int type, subtype;
    const char* cls;
  } cases[] = {
      {WINDOW_STATUS, 0, "status"},   {WINDOW_CHANNEL, 0, "channel"},
      {WINDOW_QUERY, QUERY_PRIVATE, "query"}, {WINDOW_QUERY, QUERY_CHAT, "chat"},
      {WINDOW_QUERY, QUERY_FSERV, "fserv"},   {WINDOW_DCC, DCC_SEND, "send"},
      {WINDOW_DCC, DCC_GET, "get"},           {WINDOW_CHANNELS_LIST, 0, "list"},
      {WINDOW_FINGER, 0, "finger"},           {WINDOW_URL_LIST, 0, "url"},
      {WINDOW_NOTIFY, 0, "notify"},           {WINDOW_LINKS, 0, "links"},
      {WINDOW_CUSTOM, 0, "custom"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(window_class_name(c.type, c.subtype), c.cls);
    HWND window = make(c.cls, c.type, c.subtype);
    char cls[32];
    GetClassNameA(window, cls, sizeof cls);
    EXPECT_STREQ(cls, c.cls);
  }
  // Thirteen cases, one record each.
  EXPECT_EQ(record_count(), 13);
  window_rec* list = window_find_by_name("list");
  ASSERT_NE(list, nullptr);
  // The channels list gets a listbox but no editbox, while a channel gets both.
  EXPECT_NE(list->listbox, nullptr);
  EXPECT_EQ(list->editbox, nullptr);
  window_rec* chan = window_find_by_name("channel");
  EXPECT_NE(chan->listbox, nullptr);
  EXPECT_NE(chan->editbox, nullptr);
}

TEST_F(WindowTest, FailedCreationLeavesNoRecord) {
  window_creating = 1;   // a creation is already under way
  // The nested creation is refused, and window_creating is cleared again before the next checks.
  EXPECT_EQ(window_create("#nested", WINDOW_CHANNEL, 0, 0), nullptr);
  window_creating = 0;
  EXPECT_EQ(window_list, nullptr);
  window_fixture::fail_allocations() = 1;
  // The allocation failure is switched off straight away so window creation in later tests is not
  // affected.
  EXPECT_EQ(window_create("#nomemory", WINDOW_CHANNEL, 0, 0), nullptr);
  window_fixture::fail_allocations() = 0;
  EXPECT_EQ(window_list, nullptr);
  // A class that does not exist: the window cannot be made.
  EXPECT_EQ(window_create("bad", 42, 0, 0), nullptr);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, StatusWindowClosesOnlyWhileTheProgramCloses) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  status_window = status;
  // While closing is 0, WM_CLOSE leaves the status window and status_window untouched.
  SendMessageA(status, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(status));
  EXPECT_EQ(status_window, status);
  closing = 1;
  // Once closing is set, the same message destroys the window, clears status_window and frees its
  // record.
  SendMessageA(status, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(status));
  EXPECT_EQ(status_window, nullptr);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, ChannelClosedWhileDisconnectedSendsNothing) {
  // connected stays 0 from SetUp, so closing must neither send nor parse anything.
  HWND chan = make("#quiet", WINDOW_CHANNEL);
  SendMessageA(chan, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(chan));
  EXPECT_TRUE(fake_server::sent.empty());
  EXPECT_TRUE(fake_server::parsed.empty());
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, ChannelClosedWhileConnectedSendsOnePartEvenWhenAskedTwice) {
  fake_server::connected = 1;
  HWND chan = make("#busy", WINDOW_CHANNEL);
  EXPECT_EQ(window_close(chan), 1);   // asked once without destroying
  EXPECT_EQ(window_close(chan), 1);   // asked again
  SendMessageA(chan, WM_CLOSE, 0, 0);  // and through the window procedure
  EXPECT_FALSE(IsWindow(chan));
  // However often the close is asked for, the server gets a single "PART #busy\n" and the parser a
  // single PART line for #busy.
  EXPECT_EQ(part_lines(), 1);
  ASSERT_EQ(fake_server::sent.size(), 1u);
  EXPECT_EQ(fake_server::sent[0], "PART #busy\n");
  ASSERT_EQ(fake_server::parsed.size(), 1u);
  EXPECT_NE(fake_server::parsed[0].find(" PART #busy"), std::string::npos);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, ChannelClosedByItsOwnPartIsFreedOnce) {
  fake_server::connected = 1;
  // Here the parser destroys the window while its own close is still running, and its record must
  // still be freed only once.
  fake_server::part_destroys = true;   // the own PART handler closes the window at once
  HWND chan = make("#gone", WINDOW_CHANNEL);
  HWND other = make("#stays", WINDOW_CHANNEL);
  SendMessageA(chan, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(chan));
  EXPECT_EQ(part_lines(), 1);
  EXPECT_EQ(window_find_by_name("#gone"), nullptr);
  // Only the "#stays" record is left.
  EXPECT_EQ(record_count(), 1);
  // The server's PART arriving later finds no window.
  fake_server::parse(":me!u@h PART #gone");
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(part_lines(), 1);
}

TEST_F(WindowTest, ServerPartFirstClosesWithoutASecondPart) {
  fake_server::connected = 1;
  fake_server::part_destroys = true;
  HWND chan = make("#typed", WINDOW_CHANNEL);
  fake_server::parse(":me!u@h PART #typed");   // /part typed: the server confirms first
  EXPECT_FALSE(IsWindow(chan));
  // The window was destroyed through the parser and not closed, so no PART is sent.
  EXPECT_EQ(part_lines(), 0);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, LeftChannelClosesWithoutPart) {
  fake_server::connected = 1;
  HWND chan = make("#left", WINDOW_CHANNEL);
  // Marking the channel CHANNEL_LEFT suppresses the PART even while connected.
  window_find_by_hwnd(chan)->subtype = CHANNEL_LEFT;
  SendMessageA(chan, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(chan));
  EXPECT_EQ(part_lines(), 0);
}

TEST_F(WindowTest, QueryCloseRaisesCloseOnce) {
  HWND query = make("Nick", WINDOW_QUERY, QUERY_PRIVATE);
  SendMessageA(query, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(query));
  // Closing a query raises the CLOSE event exactly once.
  EXPECT_EQ(fake_server::events, 1);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, CloseEventThatClosesTheWindowItselfIsSafe) {
  HWND custom = make("@pic", WINDOW_CUSTOM);
  fake_server::close_on_event = custom;   // the script's CLOSE handler does /close @pic
  SendMessageA(custom, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(custom));
  // The WM_CLOSE sent from inside the CLOSE event must not raise a second event or free the record
  // twice.
  EXPECT_EQ(fake_server::events, 1);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, ShutdownClosesEveryWindowEvenWhenOneClosesAnother) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  status_window = status;
  HWND a = make("#a", WINDOW_CHANNEL);
  HWND custom = make("@closer", WINDOW_CUSTOM);
  HWND b = make("Nick", WINDOW_QUERY, QUERY_PRIVATE);
  HWND c = make("#c", WINDOW_CHANNEL);
  // The custom window's CLOSE event closes the query that follows it in the list.
  fake_server::close_on_event = b;
  closing = 1;
  // window_close_all has to keep going even though the custom window's CLOSE event destroys b, the
  // next window in the list, while the list is being walked.
  window_close_all();
  for (HWND window : {status, a, custom, b, c}) EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(window_list, nullptr);
  EXPECT_EQ(status_window, nullptr);
  window_rec_free_all();   // the later free of all records finds nothing left
  // The fixture counts releases of memory that had already been released; none may happen.
  EXPECT_EQ(window_fixture::double_releases(), 0);
}

TEST_F(WindowTest, FreeAllBeforeDestructionDoesNotFreeTwice) {
  HWND chan = make("#late", WINDOW_CHANNEL);
  window_rec_free_all();            // records freed while the window still exists
  EXPECT_TRUE(IsWindow(chan));
  SendMessageA(chan, WM_CLOSE, 0, 0);   // no record: the window may go
  EXPECT_FALSE(IsWindow(chan));
  EXPECT_EQ(window_fixture::double_releases(), 0);
}

TEST_F(WindowTest, CloseOfTheActiveWindowClearsIt) {
  HWND chan = make("#active", WINDOW_CHANNEL);
  active_window = chan;
  // WM_MDIDESTROY bypasses WM_CLOSE, yet active_window must still be cleared.
  SendMessageA(mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(chan), 0);   // frame command 125's way
  EXPECT_EQ(active_window, nullptr);
  EXPECT_EQ(window_list, nullptr);
}

TEST_F(WindowTest, OnTopIsStoredUnderTheWindowsKey) {
  HWND chan = make("#top", WINDOW_CHANNEL);
  HWND list = make("Channels List", WINDOW_CHANNELS_LIST);
  // Turning on-top on stores "on" under the channel's own name and checks system menu item 161;
  // turning it off removes the key, read back as "".
  window_ontop_set(chan, 1);
  EXPECT_EQ(ini_get("ontop", "#top"), "on");
  HMENU menu = GetSystemMenu(chan, FALSE);
  EXPECT_TRUE(GetMenuState(menu, 161, MF_BYCOMMAND) & MF_CHECKED);
  window_ontop_set(chan, 0);
  EXPECT_EQ(ini_get("ontop", "#top"), "");
  window_ontop_set(list, -1);   // toggle
  // The channels list is stored under its fixed key "olist", not under its title.
  EXPECT_EQ(ini_get("ontop", "olist"), "on");
  // A new window reads its [ontop] key.
  ini_set("ontop", "#again", "on");
  HWND again = make("#again", WINDOW_CHANNEL);
  EXPECT_TRUE(GetMenuState(GetSystemMenu(again, FALSE), 161, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(WindowTest, TimestampToggleWritesOnOffOrDeletes) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  status_window = status;
  HWND chan = make("#ts", WINDOW_CHANNEL);
  struct Case {
    HWND window;
    int setting;
    const char* key;
    const char* value;
  } cases[] = {
      {chan, TIMESTAMP_ON, "#ts", "on"},    {chan, TIMESTAMP_OFF, "#ts", "off"},
      {chan, TIMESTAMP_DEFAULT, "#ts", ""}, {status, TIMESTAMP_ON, "ostatus", "on"},
  };
  for (const Case& c : cases) {
    window_timestamp_toggle(c.window, c.setting);
    EXPECT_EQ(window_find_by_hwnd(c.window)->timestamp, c.setting);
    EXPECT_EQ(ini_get("timestamp", c.key), c.value);
  }
  // A new window reads its switch.
  HWND again = make("#ts2", WINDOW_CHANNEL);
  (void)again;
  // A window whose key says "off" starts with TIMESTAMP_OFF instead of TIMESTAMP_DEFAULT.
  ini_set("timestamp", "#ts3", "off");
  HWND third = make("#ts3", WINDOW_CHANNEL);
  EXPECT_EQ(window_find_by_hwnd(third)->timestamp, TIMESTAMP_OFF);
}

TEST_F(WindowTest, SystemMenuCommandsChangeTheRecord) {
  HWND chan = make("#menu", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(chan);
  // Each command is sent to the same record in turn and its effect checked straight away.
  SendMessageA(chan, WM_SYSCOMMAND, 185, 0);
  EXPECT_EQ(rec->agent_speak, 1);
  SendMessageA(chan, WM_SYSCOMMAND, 186, 0);
  EXPECT_EQ(rec->agent_speak, 0);
  SendMessageA(chan, WM_SYSCOMMAND, 179, 0);
  EXPECT_EQ(rec->layout_mode, 1);
  SendMessageA(chan, WM_SYSCOMMAND, 159, 0);   // beeping off
  EXPECT_EQ(rec->beeping, 0);
  EXPECT_EQ(ini_get("beeping", "#menu"), "off");
  SendMessageA(chan, WM_SYSCOMMAND, 163, 0);
  EXPECT_EQ(rec->timestamp, TIMESTAMP_ON);
  HMENU menu = GetSystemMenu(chan, FALSE);
  // After command 163, its item is checked and item 162 is not.
  EXPECT_TRUE(GetMenuState(menu, 163, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, 162, MF_BYCOMMAND) & MF_CHECKED);
  // GetMenuState gives (UINT)-1 for an item that does not exist, so this only checks that the
  // entry is present.
  EXPECT_NE(GetMenuState(menu, 174, MF_BYCOMMAND), static_cast<UINT>(-1));   // nick list entry
}

TEST_F(WindowTest, DesktopToggleKeepsTheContents) {
  HWND chan = make("#desk", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(chan);
  rec->lines = line_list_insert(nullptr, "kept line", LINE_APPEND, 0);
  // line_count is set by hand to match the single line inserted above.
  rec->line_count = 1;
  SetWindowTextA(rec->editbox, "half typed");
  // Moving to the desktop destroys the MDI child; the record, found again by name, keeps its lines
  // and the half-typed editbox text.
  window_desktop_toggle(chan, 1);
  EXPECT_FALSE(IsWindow(chan));
  window_rec* moved = window_find_by_name("#desk");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(window_is_mdi_child(moved->hwnd), 0);
  ASSERT_NE(moved->lines, nullptr);
  EXPECT_STREQ(moved->lines->text, "kept line");
  char text[50];
  GetWindowTextA(moved->editbox, text, sizeof text);
  EXPECT_STREQ(text, "half typed");
  // The move keeps a single record rather than making a second one.
  EXPECT_EQ(record_count(), 1);
  HWND desktop = moved->hwnd;
  // -1 toggles, so the desktop window goes back to being an MDI child and the desktop window is
  // destroyed.
  window_desktop_toggle(desktop, -1);   // back to a child
  window_rec* back = window_find_by_name("#desk");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(window_is_mdi_child(back->hwnd), 1);
  EXPECT_FALSE(IsWindow(desktop));
  EXPECT_EQ(record_count(), 1);
}

TEST_F(WindowTest, MinimisedDesktopWindowsHideWhenTheOptionSays) {
  int saved = option_get(OPT_HIDE_MINIMISED_DESKTOP);
  struct hide_case {
    int option;
    bool desktop;
    bool hidden;
  } cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + (c.desktop ? " desktop" : " child"));
    option_set(OPT_HIDE_MINIMISED_DESKTOP, c.option);
    HWND window = make("Peer", WINDOW_QUERY, QUERY_PRIVATE);
    if (c.desktop) {
      // The toggle replaces the window, so the new handle is fetched by name.
      window_desktop_toggle(window, 1);
      window = window_find_by_name("Peer")->hwnd;
    }
    // The window is shown normally first so the minimise really changes its state.
    ShowWindow(window, SW_SHOWNORMAL);
    active_window = window;
    SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(!c.hidden, (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0);
    if (c.hidden) {
      // A hidden minimised window must no longer be active_window.
      EXPECT_NE(window, active_window);
    }
    // Each round destroys its window so the next "Peer" is made new and the name lookup finds it.
    window_destroy(window);
  }
  option_set(OPT_HIDE_MINIMISED_DESKTOP, saved);
}
