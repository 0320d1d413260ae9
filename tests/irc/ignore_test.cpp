// The ignore list: matching by type, exclusions, adding and merging, timed entries, and the
// settings section with entries that came from an edited file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/ignore.h"
#include "irc/parser.h"

namespace {

// One captured call to ignore_print: the window it was aimed at and a copy of its text; the int
// argument that capture_report receives is dropped.
struct report {
  HWND window;
  std::string text;
};
// A function-local static, because capture_report is installed as a plain function pointer and
// cannot reach the fixture; SetUp clears it so each test sees only its own reports.
std::vector<report>& reports() {
  static std::vector<report> lines;
  return lines;
}
// Matches the signature ignore_print is assigned from, so the fixture can swap it in for
// window_print and read back what would have been printed.
void capture_report(HWND window, const char* text, int) { reports().push_back({window, text}); }

// Follows next pointers from the head until null, so a null list gives an empty vector and the
// order is the stored order.
std::vector<std::string> list_texts(const line_list* list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.push_back(list->text);
  return out;
}

// Each text is inserted with LINE_APPEND onto the head returned by the previous call, so the list
// keeps the vector's order; an empty vector gives nullptr.
line_list* list_of(const std::vector<std::string>& texts) {
  line_list* head = nullptr;
  for (const std::string& text : texts) head = line_list_insert(head, text.c_str(), LINE_APPEND, 0);
  return head;
}

// Each test starts with empty lists and captured reports, and leaves the globals as found.
class IgnoreTest : public IniFixture {
 protected:
  // The globals as they stood before the test; SetUp saves them before nulling, so TearDown can
  // put back the originals rather than the test's nulls.
  line_list* saved_list = nullptr;
  line_list* saved_timed = nullptr;
  HWND saved_status = nullptr;

  void SetUp() override {
    IniFixture::SetUp();
    saved_list = ignore_list;
    saved_timed = ignore_timed_list;
    saved_status = status_window;
    ignore_list = nullptr;
    ignore_timed_list = nullptr;
    status_window = nullptr;
    reports().clear();
    ignore_print = capture_report;
  }
  // The lists built during the test are freed before the saved pointers are restored; restoring
  // first would leak the test's lists and free the originals instead.
  void TearDown() override {
    line_list_free(ignore_list);
    line_list_free(ignore_timed_list);
    ignore_list = saved_list;
    ignore_timed_list = saved_timed;
    status_window = saved_status;
    ignore_print = window_print;
    IniFixture::TearDown();
  }
  // Frees the current list before replacing it, so calling set_list several times in one test, as
  // the loops below do, leaks nothing.
  void set_list(const std::vector<std::string>& texts) {
    line_list_free(ignore_list);
    ignore_list = list_of(texts);
  }
  // One second of the main timer, both ignore steps in the tick's order.
  static void tick() {
    // Ten calls cover a 10-second entry: the timed tests count ticks as seconds.
    ignore_timed_tick();
    ignore_temporary_expire();
  }
  std::vector<std::string> report_texts() const {
    std::vector<std::string> out;
    for (const report& r : reports()) out.push_back(r.text);
    return out;
  }
};

// ignored is compared exactly with EXPECT_EQ, so a match here must return 1, not just any non-zero
// value.
struct match_case {
  const char* address;
  const char* type;   // NULL: any type
  int ignored;
};

// Asks ignore_match and ignore_check the same question and expects the same answer from both for
// every case.
void check_cases(const std::vector<match_case>& cases) {
  for (const match_case& c : cases) {
    // Null address or type is labelled explicitly, since building a std::string from a null
    // pointer is undefined.
    SCOPED_TRACE(std::string(c.address ? c.address : "(null)") + " / " +
                 (c.type ? c.type : "(any)"));
    EXPECT_EQ(c.ignored, ignore_match(c.address, c.type));
    EXPECT_EQ(c.ignored, ignore_check(c.address, c.type));
  }
}

}  // namespace

// ---- matching

TEST_F(IgnoreTest, MatchesByMaskAndType) {
  // Masks match case-insensitively; a switch word must equal the type as a whole word in any case
  // ("PRIVATE" matches, "channels" and "privat" do not); no switches, an empty switch list or
  // "all" match every type.
  set_list({"bad!*@*,private", "*!*@chan.host,channel", "*!*@notice.host,notice,ctcp",
            "*!*@all.host,all", "*!*@every.host", "*!*@empty.host,", "dcc!*@*,dcc",
            "inv!*@*,invite", "codes!*@*,codes", "Exact!User@Host.Net,private",
            "word!*@*,channels", "caps!*@*,PRIVATE"});
  // A null type matches any entry whose mask fits the address; an empty or null address matches
  // nothing.
  check_cases({
      {"bad!u@h", "private", 1},
      {"BAD!U@H", "private", 1},
      {"bad!u@h", "channel", 0},
      {"bad!u@h", nullptr, 1},
      {"bad!u@h", "privat", 0},
      {"x!u@chan.host", "channel", 1},
      {"x!u@chan.host", "notice", 0},
      {"x!u@notice.host", "notice", 1},
      {"x!u@notice.host", "ctcp", 1},
      {"x!u@notice.host", "dcc", 0},
      {"x!u@all.host", "codes", 1},
      {"x!u@all.host", "invite", 1},
      {"x!u@every.host", "codes", 1},
      {"x!u@every.host", "dcc", 1},
      {"x!u@empty.host", "private", 1},
      {"dcc!u@h", "dcc", 1},
      {"dcc!u@h", "private", 0},
      {"inv!u@h", "invite", 1},
      {"codes!u@h", "codes", 1},
      {"codes!u@h", "channel", 0},
      {"exact!user@host.net", nullptr, 1},
      {"exact!user@host.net", "private", 1},
      {"exact!user@host.net2", nullptr, 0},
      {"word!u@h", "channel", 0},
      {"caps!u@h", "private", 1},
      {"nobody!u@elsewhere", nullptr, 0},
      {"nobody!u@elsewhere", "private", 0},
      {"", nullptr, 0},
      {"", "private", 0},
      {nullptr, "private", 0},
  });
}

// The entry returned is the first whose mask and type both fit, not the first whose mask fits:
// "a!*@*,channel" is passed over when "private" is asked.
TEST_F(IgnoreTest, ReturnsTheEntryThatMatched) {
  set_list({"a!*@*,channel", "*!*@*,private"});
  line_list* entry = ignore_match_entry("a!u@h", "private");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->text, "*!*@*,private");
  entry = ignore_match_entry("a!u@h", "channel");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->text, "a!*@*,channel");
}

// A parsed line from bad!u@evil.net with the given command word.
struct bad_line {
  char nick[4] = "bad";
  char command[16];
  char user_host[11] = "u@evil.net";
  // Declared after nick and command, so their addresses exist when tokens is initialised; the two
  // trailing nulls end the token array.
  char* tokens[5] = {nick, command, nullptr, nullptr, nullptr};
  irc_message message{};
  explicit bad_line(const char* word) {
    str_copy(command, word, sizeof command);
    // message points into this object's own arrays, so a bad_line must stay where it is while
    // message is in use; a copy's message would still point at the original.
    message.tokens = tokens;
    // last indexes the final token, so the message holds two: nick and command.
    message.last = 1;
    message.user_host = user_host;
  }
};

TEST_F(IgnoreTest, ServerLinesAskThroughTheParser) {
  set_list({"bad!*@evil.net,notice"});
  bad_line line("NOTICE");
  EXPECT_NE(0, irc_is_ignored(&line.message, "notice"));
  EXPECT_EQ(0, irc_is_ignored(&line.message, "private"));
}

TEST_F(IgnoreTest, TheSwitchTurnsEveryTestOff) {
  set_list({"bad!*@evil.net"});
  bad_line line("PRIVMSG");
  irc_message& message = line.message;
  // OPT_IGNORE_OFF is a global option, so its value is saved here and restored after the loop; the
  // loop uses EXPECT rather than ASSERT, so the restore is reached.
  int saved = option_get(OPT_IGNORE_OFF);
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    // The option is a switch that turns ignoring off, so ignoring on means setting it to 0.
    option_set(OPT_IGNORE_OFF, !on);
    EXPECT_EQ(on, irc_is_ignored(&message, "private") != 0);
    EXPECT_EQ(on, ignore_check("bad!u@evil.net", "dcc") != 0);
  }
  option_set(OPT_IGNORE_OFF, saved);
}

// ---- exclusions

TEST_F(IgnoreTest, ExclusionsExemptFromTheTypesTheyName) {
  // The general entry ignores private and channel messages from everyone; the three exclusions
  // exempt from private only, from every type, and from no type.
  const std::vector<std::string> general = {"*!*@*,private,channel"};
  const std::vector<std::string> exclusions = {"friend!*@*,exclude,private", "buddy!*@*,exclude,all",
                                               "lone!*@*,exclude"};
  const std::vector<match_case> cases = {
      {"friend!u@h", "private", 0},   // exempted
      {"friend!u@h", "channel", 1},   // not exempted from channel
      {"friend!u@h", nullptr, 1},     // no type asked: the general entry ignores
      {"buddy!u@h", "private", 0},
      {"buddy!u@h", "channel", 0},
      {"lone!u@h", "private", 1},     // names no type: exempts from none
      {"other!u@h", "private", 1},
      {"other!u@h", "notice", 0},
  };
  // The order of the entries does not matter.
  for (int exclusions_first = 0; exclusions_first < 2; exclusions_first++) {
    SCOPED_TRACE(exclusions_first ? "exclusions first" : "general entry first");
    // Starts from one group and appends the other, giving both orders across the two passes.
    std::vector<std::string> texts = exclusions_first ? exclusions : general;
    const std::vector<std::string>& rest = exclusions_first ? general : exclusions;
    texts.insert(texts.end(), rest.begin(), rest.end());
    set_list(texts);
    check_cases(cases);
    // Asking for the type "exclude" finds an exclusion entry for the address, with or without
    // further switches; "other" has none.
    EXPECT_NE(0, ignore_match("friend!u@h", "exclude"));
    EXPECT_NE(0, ignore_match("lone!u@h", "exclude"));
    EXPECT_EQ(0, ignore_match("other!u@h", "exclude"));
  }
}

// An exclusion entry on its own must never make an address ignored, with or without a type,
// with or without wildcards in its mask.
TEST_F(IgnoreTest, ExclusionNeverIgnores) {
  set_list({"friend!*@*,exclude,private", "pal!*@*,exclude", "Mate!u@h,exclude,all",
            "*!*@wide.net,exclude,channel"});
  check_cases({
      {"friend!u@h", nullptr, 0},
      {"friend!u@h", "private", 0},
      {"friend!u@h", "channel", 0},
      {"pal!u@h", nullptr, 0},
      {"pal!u@h", "codes", 0},
      {"mate!u@h", nullptr, 0},
      {"mate!u@h", "dcc", 0},
      {"x!y@wide.net", nullptr, 0},
      {"x!y@wide.net", "notice", 0},
  });
  // Asking for "exclude" finds the exclusion, which is not an ignore of everything.
  set_list({"*!*@*"});
  // "*!*@*" has no switches and so covers every ordinary type, yet it is not returned for
  // "exclude": an all-types entry is never mistaken for an exclusion.
  EXPECT_EQ(0, ignore_match("x!u@h", "exclude"));
}

// ---- adding, merging, removing

TEST_F(IgnoreTest, AddMergesSwitchesOfTheSameMask) {
  // Arguments are window, flags, mask, switches and seconds; switch words are stored lower-case,
  // and a mask differing only in case merges into the stored entry, which keeps its first
  // spelling.
  EXPECT_EQ(1, ignore_command(nullptr, 0, "*!*@a.net", "Private,CHANNEL", 0));
  EXPECT_EQ(1, ignore_command(nullptr, 0, "*!*@A.NET", "channel,notice", 0));
  // Empty words and the repeated "dcc" are dropped, leaving "dcc,codes" in first-seen order.
  EXPECT_EQ(1, ignore_command(nullptr, 0, "*!*@b.net", ",dcc,,dcc,codes,", 0));
  EXPECT_EQ(list_texts(ignore_list),
            (std::vector<std::string>{"*!*@a.net,private,channel,notice", "*!*@b.net,dcc,codes"}));
  // With flags 0 each call reports once: a new mask as added, a merge as updated switches.
  EXPECT_EQ(report_texts(),
            (std::vector<std::string>{"*** Added *!*@a.net to ignore list",
                                      "*** Updated ignore switches for *!*@a.net",
                                      "*** Added *!*@b.net to ignore list"}));
  EXPECT_NE(0, ignore_match("x!y@a.net", "notice"));
  EXPECT_EQ(0, ignore_match("x!y@a.net", "ctcp"));
}

// An entry without switches ignores every type; merging with it must not narrow it.
TEST_F(IgnoreTest, MergeWithAnEntryOfEveryTypeKeepsEveryType) {
  struct row {
    const char* first;
    const char* second;
    const char* entry;
  };
  // An empty switch list means every type, so merging a named type into it, or it into one, leaves
  // the empty list; a repeated switch is not doubled; exclude is kept in front of the merged type.
  const row rows[] = {
      {"", "private", "m!*@*,"},
      {"private", "", "m!*@*,"},
      {"private", "private", "m!*@*,private"},
      {"exclude,private", "channel", "m!*@*,exclude,private,channel"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.first) + " + " + r.second);
    set_list({});
    EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET, "m!*@*", r.first, 0));
    EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET, "m!*@*", r.second, 0));
    EXPECT_EQ(list_texts(ignore_list), (std::vector<std::string>{r.entry}));
  }
  // IGNORE_QUIET suppresses every report, for adds and merges alike.
  EXPECT_TRUE(reports().empty());
}

TEST_F(IgnoreTest, RemoveReportsOnlyWhatItRemoved) {
  set_list({"a!*@*,private", "b!*@*,all"});
  HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));  // not a window
  // The mask is found case-insensitively, so "A!*@*" removes "a!*@*"; the second removal finds
  // nothing and returns 0 without a report.
  EXPECT_EQ(1, ignore_command(window, IGNORE_REMOVE, "A!*@*", nullptr, 0));
  EXPECT_EQ(0, ignore_command(nullptr, IGNORE_REMOVE, "a!*@*", nullptr, 0));
  EXPECT_EQ(0, ignore_remove(nullptr, 0, "nobody"));
  EXPECT_EQ(list_texts(ignore_list), (std::vector<std::string>{"b!*@*,all"}));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "*** Removed a!*@* from ignore list");
  EXPECT_EQ(reports()[0].window, status_window);   // not a window: the Status window instead
  // ignore_remove with IGNORE_QUIET removes the last entry, leaving ignore_list null, and adds no
  // report.
  EXPECT_EQ(1, ignore_remove(nullptr, IGNORE_QUIET, "b!*@*"));
  EXPECT_EQ(ignore_list, nullptr);
  EXPECT_EQ(reports().size(), 1u);
}

// Masks that cannot be stored as they are change nothing: the stored form splits at the
// first comma, and an entry cut to fit a node would lose its switches (and then ignore
// every type).
TEST_F(IgnoreTest, RefusesMasksThatCannotBeStored) {
  set_list({"keep!*@*,private"});
  // The mask's length plus the 8 characters of ",private" is exactly LINE_TEXT_MAX.
  const std::string fits(LINE_TEXT_MAX - 8, 'm');         // + ",private" is exactly 949
  const std::string too_long(LINE_TEXT_MAX - 7, 'm');     // one more
  const std::string huge(5000, '*');
  struct row {
    std::string mask;
    int result;
  };
  // The empty mask and the mask with a comma are refused like the overlong ones; only the mask
  // that fits with its switches is stored.
  const std::vector<row> rows = {
      {"", 0}, {"a,b!*@*", 0}, {too_long, 0}, {huge, 0}, {fits, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.mask.size());
    EXPECT_EQ(r.result, ignore_command(nullptr, IGNORE_QUIET, r.mask.c_str(), "private", 0));
  }
  EXPECT_EQ(0, ignore_command(nullptr, 0, nullptr, "private", 0));
  // New entries are appended, so the stored long entry sits right after "keep".
  ASSERT_EQ(line_list_count(ignore_list), 2);
  EXPECT_EQ(ignore_list->next->text, fits + ",private");
  // A merge that would no longer fit leaves the entry as it was.
  EXPECT_EQ(0, ignore_command(nullptr, 0, fits.c_str(), "channel", 0));
  EXPECT_EQ(ignore_list->next->text, fits + ",private");
  // The null-mask and failed-merge calls used flags 0, yet nothing was reported: refusals print
  // nothing.
  EXPECT_TRUE(reports().empty());
}

// ---- timed entries

TEST_F(IgnoreTest, TimedEntryExpiresAfterItsSeconds) {
  set_list({"perm!*@*,all"});
  // The last argument is the lifetime in seconds; a timed add says "for 10 secs" in its report,
  // while the quiet 3-second add reports nothing.
  EXPECT_EQ(1, ignore_command(nullptr, 0, "*!*@t.net", "private", 10));
  EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET, "*!*@q.net", "private", 3));
  EXPECT_EQ(report_texts(),
            (std::vector<std::string>{"*** Added *!*@t.net to ignore list for 10 secs"}));
  reports().clear();
  // Nine ticks: the 3-second entry has expired silently, the 10-second one is still there.
  for (int second = 1; second <= 9; second++) tick();
  EXPECT_NE(0, ignore_match("x!y@t.net", "private"));
  EXPECT_EQ(0, ignore_match("x!y@q.net", "private"));   // expired quietly after 3
  EXPECT_TRUE(reports().empty());
  // The tenth tick removes the entry and reports the removal to status_window; the permanent entry
  // and an empty timed list remain.
  tick();
  EXPECT_EQ(0, ignore_match("x!y@t.net", "private"));
  EXPECT_EQ(list_texts(ignore_list), (std::vector<std::string>{"perm!*@*,all"}));
  EXPECT_EQ(ignore_timed_list, nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "*** Removed *!*@t.net from ignore list");
  EXPECT_EQ(reports()[0].window, status_window);
}

// A timer whose entry was removed by hand must not remove a later entry of the same mask.
TEST_F(IgnoreTest, RemovedTimedEntryLeavesNoTimerBehind) {
  EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET, "*!*@t.net", "private", 5));
  // Removing the entry by hand also drops its timer, so the timed list is empty at once.
  EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET | IGNORE_REMOVE, "*!*@t.net", nullptr, 0));
  EXPECT_EQ(ignore_timed_list, nullptr);
  EXPECT_EQ(1, ignore_command(nullptr, 0, "*!*@t.net", "private", 0));
  reports().clear();
  // Ten ticks pass the old 5-second mark; the re-added permanent entry must survive without a
  // report.
  for (int second = 0; second < 10; second++) tick();
  EXPECT_NE(0, ignore_match("x!y@t.net", "private"));
  EXPECT_TRUE(reports().empty());
}

TEST_F(IgnoreTest, TemporaryEntriesAreNotSaved) {
  EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET, "perm!*@*", "private", 0));
  EXPECT_EQ(1, ignore_command(nullptr, IGNORE_QUIET, "temp!*@*", "dcc", 60));
  // Drops every timed entry together with its timer before the save, so only permanent entries
  // reach the file.
  ignore_remove_temporary();
  EXPECT_EQ(ignore_timed_list, nullptr);
  ignore_list_save();
  // The result holds only what was read back, so the list passed in is not added to.
  ignore_list = ini_read_list("ignore", "n", ignore_list, ini_path, INI_LIST_PLAIN);
  EXPECT_EQ(list_texts(ignore_list), (std::vector<std::string>{"perm!*@*,private"}));
}

// ---- settings file

TEST_F(IgnoreTest, SaveAndLoadRoundTrip) {
  // Save writes keys n0 upward in list order and clears a key past the list's end, as n7 is here
  // with four entries.
  ini_set("ignore", "n7", "stale!*@*,all");   // an old key beyond the list goes
  // A trailing comma, an exclusion and mixed case all survive the round trip unchanged.
  const std::vector<std::string> texts = {"*!*@a.net,private,channel", "b!*@*,",
                                          "friend!*@*,exclude,all", "Exact!U@H.net,codes"};
  set_list(texts);
  ignore_list_save();
  EXPECT_EQ(ini_get("ignore", "n0"), "*!*@a.net,private,channel");
  EXPECT_EQ(ini_get("ignore", "n7"), "");
  ignore_list = ini_read_list("ignore", "n", ignore_list, ini_path, INI_LIST_PLAIN);
  EXPECT_EQ(list_texts(ignore_list), texts);
  check_cases({{"friend!u@a.net", "private", 0}, {"exact!u@h.net", "codes", 1}});
}

// Entries from a hand-edited file: odd shapes and lengths load and match without harm.
TEST_F(IgnoreTest, MalformedAndLongEntriesFromTheFile) {
  // A mask of 3007 characters, far past what a node holds; the pattern grows by three characters
  // until it reaches 942.
  const std::string long_mask = "long!*@" + std::string(3000, '*');
  std::string pattern;
  while (pattern.size() < 940) pattern += "*a?";
  // An empty mask, only commas, no comma at all, empty words among switches, an exclusion after an
  // empty word, and switch words with blanks around them.
  const char* values[] = {",private", ",,,", "plain!u@h", "*!*@x.net,,,private,,",
                          "*!*@y.net,exclude,,private", "*!*@z.net,PRIVATE , channel"};
  int key = 0;
  // The six values go to n0 to n5, the long mask to n6 and the pattern to n7, leaving key at 8.
  for (const char* value : values) ini_set("ignore", ("n" + std::to_string(key++)).c_str(), value);
  ini_set("ignore", ("n" + std::to_string(key++)).c_str(), long_mask.c_str());
  ini_set("ignore", ("n" + std::to_string(key++)).c_str(), (pattern + ",dcc").c_str());
  ignore_list = ini_read_list("ignore", "n", ignore_list, ini_path, INI_LIST_PLAIN);
  // Every entry loads, however odd, so the count equals the number of keys written.
  ASSERT_EQ(line_list_count(ignore_list), key);

  const std::string long_address = "long!u@" + std::string(2000, 'a');
  const std::string other_address = "x!u@" + std::string(2000, 'b');
  // Empty words between switches are skipped ("x.net" ignores private); the "y.net" entry is an
  // exclusion and ignores nothing.
  check_cases({
      {"plain!u@h", nullptr, 1},
      {"plain!u@h", "ctcp", 1},
      {"x!u@x.net", "private", 1},
      {"x!u@x.net", "channel", 0},
      {"x!u@y.net", "private", 0},
      {"x!u@z.net", "channel", 0},   // the words are "PRIVATE " and " channel", blanks and all
      {"x!u@z.net", "private", 0},
      {long_address.c_str(), "invite", 1},   // the long mask, cut to fit, still begins "long!"
      {long_address.c_str(), "dcc", 1},
      {other_address.c_str(), "dcc", 0},
      {other_address.c_str(), nullptr, 0},
      {"", "dcc", 0},
  });
  // Saving and re-reading keeps the count, and no entry grows past LINE_TEXT_MAX.
  ignore_list_save();
  ignore_list = ini_read_list("ignore", "n", ignore_list, ini_path, INI_LIST_PLAIN);
  EXPECT_EQ(line_list_count(ignore_list), key);
  for (line_list* node = ignore_list; node; node = node->next)
    EXPECT_LE(strlen(node->text), static_cast<size_t>(LINE_TEXT_MAX));
}
