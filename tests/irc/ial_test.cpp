// The internal address list (add, update, rename, forget a channel, search, bounds, size),
// the channels' ban lists, the timed unbans and the $ial, $ialchan and $ibl identifiers.
#include <windows.h>
#include <gtest/gtest.h>

#include "cpu_time.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/settings.h"
#include "irc/ial.h"
#include "irc/server.h"
#include "script/eval_fixture.h"
#include "script/hash_table.h"
#include "ui/window.h"

namespace {

// Channel window records (no real windows) with nick lists and nick indexes, as the channel
// code keeps them; the client's own nick is "me".
struct channel_windows {
  // The globals that set_up replaces are kept here, and tear_down writes them back. Each test then
  // starts with no windows and the nick "me", and the rest of the suite finds its own window list
  // and nick again afterwards.
  window_rec* saved_list = nullptr;
  char saved_nick[100] = "";
  int saved_index = 0;
  // Every record channel() creates goes here, so tear_down can free them all after clearing the
  // list.
  std::vector<window_rec*> made;

  void set_up() {
    saved_list = window_list;
    window_list = nullptr;
    saved_index = server_connection.nick_index;
    memcpy(saved_nick, server_connection.nick[0], sizeof saved_nick);
    server_connection.nick_index = 0;
    str_copy(server_connection.nick[0], "me", sizeof server_connection.nick[0]);
    // ial_clear(1) also empties the timed unbans, as ClearEmptiesEverything shows. A fresh test
    // therefore inherits neither addresses nor unban timers.
    ial_clear(1);
  }
  void tear_down() {
    ial_clear(1);
    for (window_rec* rec : made) window_rec_free(rec);
    made.clear();
    window_list = saved_list;
    server_connection.nick_index = saved_index;
    memcpy(server_connection.nick[0], saved_nick, sizeof saved_nick);
  }
  window_rec* channel(const char* name) {
    window_rec* rec = window_rec_new(1);
    rec->type = WINDOW_CHANNEL;
    window_name_set(rec, name);
    // nick_hash maps a bare nick to its node in rec->nicks. member and part keep the two in step,
    // which is what the IAL code reads when it asks whether a nick is still in a channel.
    hash_table_init(&rec->nick_hash, 100);
    made.push_back(rec);
    return rec;
  }
  // Adds a member; the nick list text carries the prefix, the index key is the bare nick.
  static void member(window_rec* rec, const char* text) {
    rec->nicks = line_list_insert(rec->nicks, text, LINE_APPEND, 0);
    const char* nick = text;
    while (*nick == '@' || *nick == '+' || *nick == '%') nick++;
    // After an append, the head's prev is the last node, so the index points at the line just
    // added. For example, "@both" is stored whole in the list but indexed under "both".
    hash_item_set(nick, rec->nicks->prev, 0, &rec->nick_hash);
    rec->nick_count++;
  }
  static void part(window_rec* rec, const char* nick) {
    // hash_item_delete hands back the node it indexed, or null for an unknown nick, in which case
    // the list is left untouched.
    line_list* node = static_cast<line_list*>(hash_item_delete(nick, &rec->nick_hash));
    if (node) rec->nicks = line_list_remove(rec->nicks, node);
  }
};

// The buffer holds the longest stored text plus its terminator. "(none)" stands for a failed
// lookup, so every case compares a single string.
std::string address_of(const char* nick) {
  char out[IAL_ADDRESS_MAX + 1];
  return ial_get_address(nick, out, sizeof out) ? out : "(none)";
}

class IalTest : public ::testing::Test {
 protected:
  channel_windows windows;
  void SetUp() override { windows.set_up(); }
  void TearDown() override { windows.tear_down(); }
};

TEST_F(IalTest, SetAddressAddsUpdatesAndRefuses) {
  struct step {
    const char* nick;
    const char* address;
    bool kept;
    const char* lookup;
    const char* expected;
  };
  // The steps run in order on one list, so each expectation depends on the steps before it. The
  // three refused steps after "Bob!x@y" leave that text in place. Lookups ignore case, yet the
  // stored nick keeps the case it was added with ("Bob", even after "BOB").
  const std::vector<step> steps = {
      {"Bob", "bob@host.one", true, "bob", "Bob!bob@host.one"},
      {"BOB", "BOB@HOST.ONE", true, "Bob", "Bob!bob@host.one"},  // same address: unchanged
      {"Bob", "bob@host.two", true, "bob", "Bob!bob@host.two"},  // new host replaces
      {"Bob", "a@a-much-longer-host.example.org", true, "bob",   // outgrows its text
       "Bob!a@a-much-longer-host.example.org"},
      {"Bob", "b@short", true, "bob", "Bob!b@short"},             // fits in the old one
      {"Bob", "Bob!x@y", true, "bob", "Bob!x@y"},                // a whole address
      {"Bob", "Ann!x@y", false, "bob", "Bob!x@y"},               // someone else's address
      {"Bob", "", false, "bob", "Bob!x@y"},
      {"Bob", "Bob!", false, "bob", "Bob!x@y"},
      {"", "u@h", false, "", "(none)"},
      {"Ann", "ann@h", true, "ANN", "Ann!ann@h"},
  };
  for (const step& s : steps) {
    line_list* entry = ial_set_address(s.nick, s.address);
    EXPECT_EQ(entry != nullptr, s.kept) << s.nick << " " << s.address;
    EXPECT_EQ(address_of(s.lookup), s.expected) << s.nick << " " << s.address;
  }
  // Only Bob and Ann remain. The refused steps and the empty nick add nothing.
  EXPECT_EQ(ial_count, 2);
}

TEST_F(IalTest, FindModesReportWhatChanged) {
  // changed starts at -1, so each check proves that ial_find wrote it.
  int changed = -1;
  // IAL_UPDATE adds an unknown nick and reports 1. The next call differs only in case, so it
  // changes nothing and reports 0.
  ASSERT_NE(ial_find("Bob!", "Bob!u@h", IAL_UPDATE, &changed), nullptr);
  EXPECT_EQ(changed, 1);
  ASSERT_NE(ial_find("bob!", "bob!U@H", IAL_UPDATE, &changed), nullptr);
  EXPECT_EQ(changed, 0);
  line_list* entry = ial_find("BOB!", nullptr, IAL_FIND, &changed);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->text, "Bob!u@h");
  EXPECT_EQ(entry->tag, 'o');
  // IAL_DELETE returns null whether or not it removed anything, so only changed tells the two
  // cases apart: 1 here and 0 on the second delete.
  EXPECT_EQ(ial_find("Bob!", nullptr, IAL_DELETE, &changed), nullptr);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(ial_find("Bob!", nullptr, IAL_FIND, nullptr), nullptr);
  EXPECT_EQ(ial_find("Bob!", nullptr, IAL_DELETE, &changed), nullptr);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ial_count, 0);
}

// The bucket is the first letter, a to z ignoring case, giving 0 to 25. Anything else, such as
// "[", "_", a digit, "`" or "{", falls into bucket 26.
TEST_F(IalTest, NicksOutsideTheAlphabetShareTheLastBucket) {
  struct bucket_case {
    const char* nick;
    int bucket;
  };
  const std::vector<bucket_case> cases = {{"alice", 0}, {"Zed", 25}, {"[foo]", 26}, {"_bar", 26},
                                          {"9lives", 26}, {"`x", 26}, {"{y}", 26}};
  for (const bucket_case& c : cases) ASSERT_NE(ial_set_address(c.nick, "u@h"), nullptr) << c.nick;
  for (const bucket_case& c : cases) {
    bool in_bucket = false;
    // The match requires "!" right after the nick, so a longer nick that merely starts with it
    // does not count.
    for (line_list* node = ial_buckets[c.bucket]; node; node = node->next)
      if (!strncmp(node->text, c.nick, strlen(c.nick)) && node->text[strlen(c.nick)] == '!')
        in_bucket = true;
    EXPECT_TRUE(in_bucket) << c.nick;
    EXPECT_EQ(address_of(c.nick), std::string(c.nick) + "!u@h");
  }
  // Five of the seven nicks start outside the alphabet.
  EXPECT_EQ(line_list_count(ial_buckets[26]), 5);
}

TEST_F(IalTest, RenameKeepsTheAddressAndTheMark) {
  ial_set_address("old", "u@h");
  ial_set_address("taken", "stale@h");
  ASSERT_EQ(ial_mark_set("old", "friend"), 1);
  // "taken" already had an entry. The rename drops that stale entry and gives the moved one the
  // new spelling "Taken", so a single entry is left.
  ASSERT_EQ(ial_rename_nick("old", "Taken"), 1);
  EXPECT_EQ(address_of("old"), "(none)");
  EXPECT_EQ(address_of("taken"), "Taken!u@h");  // the stale entry of the new nick went
  line_list* entry = ial_find("taken!", nullptr, IAL_FIND, nullptr);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->text2, nullptr);
  EXPECT_STREQ(entry->text2, "friend");
  EXPECT_EQ(ial_count, 1);
  // A change of case only, an unknown nick, an over-long new nick.
  EXPECT_EQ(ial_rename_nick("taken", "TAKEN"), 1);
  EXPECT_EQ(address_of("taken"), "TAKEN!u@h");
  EXPECT_EQ(ial_rename_nick("nobody", "x"), 0);
  // A refused rename leaves the old entry exactly as it was, as the next check shows.
  EXPECT_EQ(ial_rename_nick("taken", std::string(IAL_NICK_MAX + 1, 'n').c_str()), 0);
  EXPECT_EQ(address_of("taken"), "TAKEN!u@h");
  // IAL_RENAME without a new nick deletes.
  EXPECT_EQ(ial_find("taken", nullptr, IAL_RENAME, nullptr), nullptr);
  EXPECT_EQ(ial_count, 0);
}

TEST_F(IalTest, PartingOneOfTwoSharedChannelsKeepsTheUser) {
  window_rec* a = windows.channel("#a");
  window_rec* b = windows.channel("#b");
  // "me" is in both channels and "both" is in both, while "onlya" is in #a alone.
  for (const char* text : {"@me", "both", "+onlya"}) channel_windows::member(a, text);
  for (const char* text : {"me", "@both"}) channel_windows::member(b, text);
  for (const char* nick : {"me", "both", "onlya"}) ial_set_address(nick, "u@h");

  // The nick is taken out of the channel's index before ial_remove_nick runs, the same order the
  // QUIT case below follows. ial_remove_nick returns 1 only when it actually removed the entry.
  channel_windows::part(a, "both");
  EXPECT_EQ(ial_remove_nick(a, "both"), 0);  // still in #b
  EXPECT_EQ(address_of("both"), "both!u@h");
  channel_windows::part(b, "both");
  EXPECT_EQ(ial_remove_nick(b, "both"), 1);
  EXPECT_EQ(address_of("both"), "(none)");

  // Leaving #a: its members in no other channel go; the client itself stays.
  EXPECT_EQ(ial_forget_channel(a), 1);
  EXPECT_EQ(address_of("onlya"), "(none)");
  EXPECT_EQ(address_of("me"), "me!u@h");
  // QUIT: no window; the nick goes only when no channel has it.
  ial_set_address("both", "u@h");
  channel_windows::member(b, "both");
  EXPECT_EQ(ial_remove_nick(nullptr, "both"), 0);
  channel_windows::part(b, "both");
  EXPECT_EQ(ial_remove_nick(nullptr, "both"), 1);
}

TEST_F(IalTest, SearchByMaskAndChannel) {
  window_rec* a = windows.channel("#a");
  channel_windows::member(a, "@ann");
  channel_windows::member(a, "bob");
  ial_set_address("ann", "ann@home.example");
  ial_set_address("bob", "bob@work.example");
  ial_set_address("cat", "cat@home.example");
  ial_set_address("_dan", "dan@home.example");
  struct search_case {
    const char* mask;
    const window_rec* channel;
    int count;
    const char* first;
  };
  // The first match follows bucket order: ann (bucket 0) comes before cat (2) and _dan (26). With
  // #a given, only its members ann and bob are searched, and its mask "*!*@HOME.*" matches
  // ignoring case.
  const std::vector<search_case> cases = {
      {"*", nullptr, 4, "ann!ann@home.example"},
      {"*!*@home.example", nullptr, 3, "ann!ann@home.example"},
      {"*!*@HOME.*", a, 1, "ann!ann@home.example"},
      {"c*", nullptr, 1, "cat!cat@home.example"},
      {"*", a, 2, "ann!ann@home.example"},
      {"_*", nullptr, 1, "_dan!dan@home.example"},
      {"nobody*", nullptr, 0, nullptr},
  };
  for (const search_case& c : cases) {
    int count = -1;
    // n = 0 returns null and stores the match count. n = k returns the k-th match, and one past
    // the count returns null.
    EXPECT_EQ(ial_search(c.mask, c.channel, 0, &count), nullptr);
    EXPECT_EQ(count, c.count) << c.mask;
    line_list* first = ial_search(c.mask, c.channel, 1, nullptr);
    EXPECT_EQ(first ? std::string(first->text) : std::string(), c.first ? c.first : "") << c.mask;
    EXPECT_EQ(ial_search(c.mask, c.channel, c.count + 1, nullptr), nullptr) << c.mask;
  }
}

TEST_F(IalTest, OverlongTextsAreRefusedNeverCut) {
  std::string nick99(IAL_NICK_MAX, 'n'), nick100(IAL_NICK_MAX + 1, 'n');
  // over is one byte longer than fits, so with "abd!" it exceeds IAL_ADDRESS_MAX by exactly one.
  std::string fits = "u@" + std::string(IAL_ADDRESS_MAX - 4 - 2, 'h');   // "abc!" + 507 = 511
  std::string over = fits + "h";
  struct bound_case {
    std::string nick, address;
    bool kept;
  };
  const std::vector<bound_case> cases = {
      {nick99, "u@h", true},
      {nick100, "u@h", false},
      {"abc", fits, true},
      {"abd", over, false},
      {"abe", std::string(100000, 'x'), false},
      {std::string(100000, 'n'), "u@h", false},
      {"abf!" + std::string(100000, 'x'), "u@h", true},  // a nick text is cut at its "!"
  };
  for (const bound_case& c : cases) {
    line_list* entry = ial_set_address(c.nick.c_str(), c.address.c_str());
    EXPECT_EQ(entry != nullptr, c.kept) << c.nick.size() << "/" << c.address.size();
    if (entry) {
      EXPECT_LE(strlen(entry->text), static_cast<size_t>(IAL_ADDRESS_MAX));
    }
  }
  // Three are kept: the 99-character nick, "abc" and "abf".
  EXPECT_EQ(ial_count, 3);
  // A small output buffer gets a cut, terminated copy.
  char small[8];
  // The 'z' fill would show any missing terminator.
  memset(small, 'z', sizeof small);
  // The seven characters of "abc!u@h" and its terminator fill all eight bytes.
  EXPECT_EQ(ial_get_address("abc", small, sizeof small), 1);
  EXPECT_STREQ(small, "abc!u@h");
  // A mark longer than an identifier value is cut to it.
  ASSERT_EQ(ial_mark_set("abc", std::string(5000, 'm').c_str()), 1);
  line_list* entry = ial_find("abc", nullptr, IAL_FIND, nullptr);
  EXPECT_EQ(strlen(entry->text2), static_cast<size_t>(IDENTIFIER_VALUE_MAX));
  // An empty mark clears text2 back to null and still reports success.
  EXPECT_EQ(ial_mark_set("abc", ""), 1);
  EXPECT_EQ(entry->text2, nullptr);
}

TEST_F(IalTest, TenThousandsOfNicksStayFast) {
  const int count = 20000;
  window_rec* big = windows.channel("#big");
  long long start = thread_cpu_ms();
  for (int i = 0; i < count; i++) {
    std::string nick = "user" + std::to_string(i);
    channel_windows::member(big, nick.c_str());
    ASSERT_NE(ial_set_address(nick.c_str(), ("id@host" + std::to_string(i) + ".example").c_str()),
              nullptr);
  }
  // A WHO flood repeats every address; a host change touches each entry once more.
  for (int i = 0; i < count; i++)
    ial_set_address(("USER" + std::to_string(i)).c_str(), ("id@host" + std::to_string(i) + ".example").c_str());
  // Every even user moves to one host, so the mask search below finds 10000 of them.
  for (int i = 0; i < count; i += 2)
    ial_set_address(("user" + std::to_string(i)).c_str(), "id@moved.example");
  EXPECT_EQ(ial_count, count);
  int matches = 0;
  ial_search("*!*@moved.example", big, 0, &matches);
  EXPECT_EQ(matches, count / 2);
  // i = 0, 3, ..., 19998 renames (20000 + 2) / 3 = 6667 users. Their new nicks are not in #big's
  // nick index, because member() added only the "user" names.
  for (int i = 0; i < count; i += 3)
    ASSERT_EQ(ial_rename_nick(("user" + std::to_string(i)).c_str(), ("new" + std::to_string(i)).c_str()), 1);
  EXPECT_EQ(ial_count, count);
  // 3 is odd, so user3 never moved and keeps host3.
  EXPECT_EQ(address_of("new3"), "new3!id@host3.example");
  // Leaving the channel forgets everybody but the renamed (no longer in its list).
  EXPECT_EQ(ial_forget_channel(big), count - (count + 2) / 3);
  long long elapsed = thread_cpu_ms() - start;
  EXPECT_LT(elapsed, 5000) << "the list works in quadratic time";
}

TEST_F(IalTest, ClearEmptiesEverything) {
  for (const char* nick : {"a", "b", "[c"}) ial_set_address(nick, "u@h");
  // A timed unban that ial_clear(0) must keep and ial_clear(1) must drop.
  unban_timer_add("#c", "*!*@h", 10);
  ial_clear(0);
  EXPECT_EQ(ial_count, 0);
  // Every one of the buckets is emptied, not only the ones that were used.
  for (line_list* bucket : ial_buckets) EXPECT_EQ(bucket, nullptr);
  EXPECT_EQ(address_of("a"), "(none)");
  EXPECT_EQ(unban_timer_get("#c", "*!*@h"), 10);  // a disconnect keeps timed unbans
  ASSERT_NE(ial_set_address("a", "u@h"), nullptr);  // usable again
  ial_clear(1);
  EXPECT_EQ(unban_timer_list, nullptr);
}

// ---------------------------------------------------------------- ban lists

class IblTest : public IalTest {
 protected:
  window_rec* chan = nullptr;
  void SetUp() override {
    IalTest::SetUp();
    // Each ban test gets its own fresh "#c" channel record.
    chan = windows.channel("#c");
  }
  std::vector<std::string> masks() {
    std::vector<std::string> out;
    char mask[IBL_MASK_MAX + 1];
    for (line_list* node = chan->ban_list; node; node = node->next) {
      // A null output with size 0 skips the setter and the time, so only the mask is read.
      ibl_entry_parts(node, mask, sizeof mask, nullptr, 0, nullptr);
      out.push_back(mask);
    }
    return out;
  }
};

TEST_F(IblTest, AddPutsNewestFirstAndReplacesTheSameMask) {
  ASSERT_EQ(ibl_add_entry(chan, "op", nullptr, "*!*@one", 1, 1000), 1);
  ASSERT_EQ(ibl_add_entry(chan, "op", "op@server", "*!*@two", 1, 2000), 1);
  // An entry's text is the mask, a tab, the setter, then " (address)" only when an address is
  // given, then the time. The newest entry is at the head.
  EXPECT_STREQ(chan->ban_list->text, "*!*@two\top (op@server) 2000");
  EXPECT_STREQ(chan->ban_list->next->text, "*!*@one\top 1000");
  // The same mask in another case replaces the old entry: it moves to the front and takes the new
  // spelling and setter.
  ASSERT_EQ(ibl_add_entry(chan, "other", nullptr, "*!*@ONE", 1, 3000), 1);
  EXPECT_EQ(masks(), (std::vector<std::string>{"*!*@ONE", "*!*@two"}));
  // Flag 0 removes the entry and returns 1 when one was found. Without a match, as on the next
  // line, it returns 0.
  EXPECT_EQ(ibl_add_entry(chan, nullptr, nullptr, "*!*@TWO", 0), 1);
  EXPECT_EQ(masks(), (std::vector<std::string>{"*!*@ONE"}));
  EXPECT_EQ(ibl_add_entry(chan, nullptr, nullptr, "*!*@none", 0), 0);
  EXPECT_EQ(ibl_find(chan, "*!*@one"), chan->ban_list);
  // A mask must match in full. "*!*@on" does not find "*!*@one".
  EXPECT_EQ(ibl_find(chan, "*!*@on"), nullptr);
}

TEST_F(IblTest, EntryPartsAndBounds) {
  struct entry_case {
    std::string setter, address, mask;
    bool kept;
    std::string by;
  };
  const std::vector<entry_case> cases = {
      {"op", "", "*!*@a", true, "op"},
      {"op", "op@h", "*!*@b", true, "op"},
      {"op\tx 99", "a b", "*!*@c", true, "op"},               // cut at the tab: time stays last
      {std::string(5000, 's'), std::string(5000, 'a'), "*!*@d", true, std::string(IBL_SETTER_MAX, 's')},
      {"op", "", std::string(IBL_MASK_MAX, 'm'), true, "op"},
      {"op", "", std::string(IBL_MASK_MAX + 1, 'm'), false, ""},
      {"op", "", "", false, ""},
  };
  for (const entry_case& c : cases) {
    int r = ibl_add_entry(chan, c.setter.c_str(), c.address.c_str(), c.mask.c_str(), 1, 12345);
    EXPECT_EQ(r == 1, c.kept) << c.mask.size();
    if (!c.kept) continue;
    line_list* entry = ibl_find(chan, c.mask.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_LE(strlen(entry->text), static_cast<size_t>(LINE_TEXT_MAX));
    char mask[IBL_MASK_MAX + 1], by[IBL_SETTER_MAX + 1];
    time_t when = 0;
    EXPECT_EQ(ibl_entry_parts(entry, mask, sizeof mask, by, sizeof by, &when), 1);
    EXPECT_EQ(mask, c.mask);
    EXPECT_EQ(by, c.by);
    EXPECT_EQ(when, 12345);
  }
  // No time given: now.
  time_t before = time(nullptr);
  // With no time argument, the entry takes the current time, so it must fall between the two
  // time() readings.
  ibl_add_entry(chan, "op", nullptr, "*!*@now", 1);
  time_t when = 0;
  ibl_entry_parts(chan->ban_list, nullptr, 0, nullptr, 0, &when);
  EXPECT_GE(when, before);
  EXPECT_LE(when, time(nullptr));
}

TEST_F(IblTest, ABanFloodStaysFast) {
  const int count = 10000;
  long long start = thread_cpu_ms();
  for (int i = 0; i < count; i++)
    ASSERT_EQ(ibl_add_entry(chan, "op", nullptr, ("*!*@host" + std::to_string(i)).c_str(), 1, 1), 1);
  for (int i = 0; i < count; i += 2)
    ASSERT_EQ(ibl_add_entry(chan, "op", nullptr, ("*!*@HOST" + std::to_string(i)).c_str(), 0), 1);
  EXPECT_EQ(line_list_count(chan->ban_list), count / 2);
  EXPECT_LT(thread_cpu_ms() - start, 5000) << "the ban list works in quadratic time";
}

TEST_F(IalTest, TimedUnbansAddReplaceAndRemove) {
  ASSERT_EQ(unban_timer_add("#c", "*!*@a", 30), 1);
  ASSERT_EQ(unban_timer_add("#c", "*!*@b", 60), 1);
  // Channel and mask are compared ignoring case. The replacement goes to the head and keeps the
  // text exactly as this call gave it.
  ASSERT_EQ(unban_timer_add("#C", "*!*@A", 90), 1);  // replaces the older one
  EXPECT_EQ(line_list_count(unban_timer_list), 2);
  EXPECT_STREQ(unban_timer_list->text, "#C *!*@A");
  EXPECT_EQ(unban_timer_get("#c", "*!*@a"), 90);
  EXPECT_EQ(unban_timer_get("#c", "*!*@x"), 0);
  EXPECT_EQ(unban_timer_get("#d", "*!*@a"), 0);
  unban_timer_remove("#c", "*!*@b");
  EXPECT_EQ(unban_timer_get("#c", "*!*@b"), 0);
  EXPECT_EQ(line_list_count(unban_timer_list), 1);
  EXPECT_EQ(unban_timer_add("#c", "a b", 5), 0);  // one word each: the tick splits at blanks
  // A mask that fills a whole line leaves no room for the channel, so it is refused.
  EXPECT_EQ(unban_timer_add("#c", std::string(LINE_TEXT_MAX, 'm').c_str(), 5), 0);
}

// ---------------------------------------------------------------- identifiers

class IalIdentifierTest : public EvalFixture {
 protected:
  channel_windows windows;
  window_rec* chan = nullptr;
  void SetUp() override {
    EvalFixture::SetUp();
    windows.set_up();
    // ann is in #c, while bob is known only to the address list. The two bans are stored newest
    // first, so *!*@two (set by bob) is ban 1 and *!*@one (set by ann) is ban 2.
    chan = windows.channel("#c");
    channel_windows::member(chan, "@ann");
    ial_set_address("ann", "anna@home.example");
    ial_set_address("bob", "bobby@work.example");
    ial_mark_set("bob", "a friend");
    ibl_add_entry(chan, "ann", "anna@home.example", "*!*@one", 1, 1000000000);
    ibl_add_entry(chan, "bob", nullptr, "*!*@two", 1, 1100000000);
  }
  void TearDown() override {
    windows.tear_down();
    EvalFixture::TearDown();
  }
};

TEST_F(IalIdentifierTest, Values) {
  // The expected .date uses the same format call on the same time, so it does not depend on the
  // local time zone.
  std::string date = format_time(1000000000, "mmm doo h:nntt");
  struct value_case {
    std::string line, expected;
  };
  // Index 0 gives a count. An index past the end, or a negative one, gives empty text without an
  // error. $ialchan looks only at the channel's members, so bob is not found in #c. An unknown
  // property such as .other returns the whole address. Channel names match ignoring case, and
  // $banlist gives the same values as $ibl.
  const std::vector<value_case> cases = {
      {"$ial(*,0)", "2"},
      {"$ial(*!*@*.example,2)", "bob!bobby@work.example"},
      {"$ial(*!*@home.*,1).nick", "ann"},
      {"$ial(bob*,1).addr", "bobby@work.example"},
      {"$ial(bob*,1).user", "bobby"},
      {"$ial(bob*,1).host", "work.example"},
      {"$ial(bob*,1).mark", "a friend"},
      {"$ial(ann*,1).mark", ""},
      {"$ial(bob*,1).other", "bob!bobby@work.example"},
      {"$ial(*,3)", ""},
      {"$ial(*,-1)", ""},
      {"$ialchan(*,#c,0)", "1"},
      {"$ialchan(*,#C,1).host", "home.example"},
      {"$ialchan(bob*,#c,1)", ""},
      {"$ialchan(*,#none,0)", ""},
      {"$ibl(#c,0)", "2"},
      {"$ibl(#c,1)", "*!*@two"},
      {"$ibl(#c,2).by", "ann"},
      {"$ibl(#c,2).ctime", "1000000000"},
      {"$ibl(#c,2).date", date},
      {"$banlist(#c,1).by", "bob"},
      {"$ibl(#c,3)", ""},
      {"$ibl(#none,0)", ""},
  };
  for (const value_case& c : cases) {
    evaluated e = eval(c.line);
    EXPECT_EQ(e.result, 1) << c.line << " error: " << e.error;
    EXPECT_EQ(e.text, c.expected) << c.line;
  }
}

TEST_F(IalIdentifierTest, Errors) {
  // A wrong number of parameters fails with result 0 and an error message, not with empty text.
  for (const char* line : {"$ial(*)", "$ial(*,1,2)", "$ialchan(*,1)", "$ibl(#c)"}) {
    evaluated e = eval(line);
    EXPECT_EQ(e.result, 0) << line << " gave " << e.text;
    EXPECT_FALSE(e.error.empty()) << line;
  }
  // Without parameters: whether the list is kept.
  evaluated e = eval("$ial");
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.text, option_get(OPT_IAL_OFF) ? "$false" : "$true");
}

}  // namespace
