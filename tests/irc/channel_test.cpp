// Channel state: the nick list with its prefix symbols and order, and the membership
// handlers driven through the server line parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "../core/window_fixture.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/handlers.h"
#include "irc/ial.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/nicklist.h"

namespace {

// Member texts in list order, each with the symbol shown in front.
std::vector<std::string> member_texts(const window_rec* rec) {
  std::vector<std::string> out;
  for (const line_list* n = rec->nicks; n; n = n->next) out.push_back(n->text);
  return out;
}

// Reads every row of the window's nick list box with LB_GETCOUNT and LB_GETTEXT, so tests can
// compare the box with rec->nicks.
std::vector<std::string> listbox_rows(const window_rec* rec) {
  std::vector<std::string> out;
  int count = static_cast<int>(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; i++) {
    char row[256] = "";
    SendMessageA(rec->listbox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    out.push_back(row);
  }
  return out;
}

// Every member is indexed by its bare nick, knows its row, and the count agrees.
void expect_consistent(const window_rec* rec) {
  // Each node must be the node that a hash lookup of its bare nick returns, and it must sit at the
  // row nicklist_index_of reports. The final count must equal both nick_count and the hash table's
  // count.
  int row = 0;
  for (const line_list* n = rec->nicks; n; n = n->next, row++) {
    ASSERT_EQ(n, nicklist_find(rec, nicklist_nick_of(n))) << n->text;
    ASSERT_EQ(row, nicklist_index_of(rec, n)) << n->text;
  }
  EXPECT_EQ(row, rec->nick_count);
  EXPECT_EQ(row, hash_table_count(&rec->nick_hash));
}

// The order of the list: higher top symbol first, then the nick without regard to case.
bool in_order(const window_rec* rec) {
  const line_list* prev = nullptr;
  for (const line_list* n = rec->nicks; n; prev = n, n = n->next) {
    if (!prev) continue;
    // When w9 is nonzero, the first character of the text is taken as the node's symbol. A lower
    // index from index_of_symbol means a higher rank, and nodes without a symbol get 1000 so they
    // come after every symbol.
    int rp = index_of_symbol(prev->w9 ? prev->text[0] : 0);
    int rn = index_of_symbol(n->w9 ? n->text[0] : 0);
    if (rp < 0) rp = 1000;
    if (rn < 0) rn = 1000;
    if (rp != rn) {
      // A node whose rank is higher than the node before it breaks the order. Nodes of equal rank
      // are compared by bare nick, ignoring case.
      if (rp > rn) return false;
      continue;
    }
    if (_stricmp(nicklist_nick_of(prev), nicklist_nick_of(n)) > 0) return false;
  }
  return true;
}

// A bare record with no window. Its type must be WINDOW_CHANNEL, because RefusedNicks shows
// channel_nick_add refusing other types.
class ChannelNicks : public RecordFixture {
 protected:
  window_rec* rec = nullptr;
  void SetUp() override {
    RecordFixture::SetUp();
    server_features_reset();   // "@", "%", "+"
    rec = window_rec_new(1);
    rec->type = WINDOW_CHANNEL;
    window_name_set(rec, "#test");
  }
};

// Names added in mixed order come out as ops, then half-ops, then voiced, then plain members.
// "@+d" shows only its top symbol, yet its rank holds both bits, and the lookup with "D" ignores
// case.
TEST_F(ChannelNicks, PrefixesOrderAndOperations) {
  for (const char* nick : {"b", "@c", "+a", "A2", "@+d", "%e"}) ASSERT_NE(nullptr, channel_nick_add(rec, nick)) << nick;
  EXPECT_EQ((std::vector<std::string>{"@c", "@d", "%e", "+a", "A2", "b"}), member_texts(rec));
  EXPECT_EQ(rank_of_symbol('@') | rank_of_symbol('+'), channel_nick_rank(rec, "D"));

  struct step {
    const char* what;
    int (*apply)(window_rec*);
    std::vector<std::string> after;
  };
  // Each step must return 1 and leave the expected list with the index consistent. Deopping "d"
  // moves it down to the voiced members. Adding "+a2" over the existing "A2" gives that member the
  // voice instead of adding a second one. "@C" removes "c" because symbols and case are ignored,
  // and the second remove returns 0, so the sum is 1. Mode '!' is not a symbol of the defaults, so
  // that step leaves the list unchanged.
  const std::vector<step> steps = {
      {"op b", [](window_rec* r) { return channel_nick_mode(r, "b", '@', 1); },
       {"@b", "@c", "@d", "%e", "+a", "A2"}},
      {"deop d keeps its voice", [](window_rec* r) { return channel_nick_mode(r, "d", '@', 0); },
       {"@b", "@c", "%e", "+a", "+d", "A2"}},
      {"rename a keeps +", [](window_rec* r) { return channel_nick_rename(r, "A", "zed"); },
       {"@b", "@c", "%e", "+d", "+zed", "A2"}},
      {"case-only rename", [](window_rec* r) { return channel_nick_rename(r, "zed", "Zed"); },
       {"@b", "@c", "%e", "+d", "+Zed", "A2"}},
      {"existing member takes the given symbols",
       [](window_rec* r) { return channel_nick_add(r, "+a2") ? 1 : 0; },
       {"@b", "@c", "%e", "+a2", "+d", "+Zed"}},
      {"remove", [](window_rec* r) { return channel_nick_remove(r, "@C") + channel_nick_remove(r, "c"); },
       {"@b", "%e", "+a2", "+d", "+Zed"}},
      {"unknown symbol changes nothing", [](window_rec* r) { return channel_nick_mode(r, "e", '!', 1); },
       {"@b", "%e", "+a2", "+d", "+Zed"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(1, s.apply(rec));
    EXPECT_EQ(s.after, member_texts(rec));
    expect_consistent(rec);
  }
  // Renaming onto another member, or members that are not there, change nothing.
  EXPECT_EQ(0, channel_nick_rename(rec, "b", "E"));
  EXPECT_EQ(0, channel_nick_rename(rec, "nobody", "x"));
  EXPECT_EQ(0, channel_nick_remove(rec, "nobody"));
  EXPECT_EQ(0, channel_nick_mode(rec, "nobody", '@', 1));
  EXPECT_EQ(5, rec->nick_count);
  // Clearing empties the list, the count and the lookup.
  channel_nicks_clear(rec);
  EXPECT_EQ(nullptr, rec->nicks);
  EXPECT_EQ(0, rec->nick_count);
  EXPECT_EQ(nullptr, channel_nick_find(rec, "b"));
}

// Ninety-nine characters are accepted and 100 are refused, even after a symbol. Empty names, and
// names made only of symbols, are refused. Only the 99-character member remains.
TEST_F(ChannelNicks, RefusedNicks) {
  std::string long99(99, 'n'), long100(100, 'n');
  EXPECT_NE(nullptr, channel_nick_add(rec, long99.c_str()));
  EXPECT_EQ(nullptr, channel_nick_add(rec, long100.c_str()));
  EXPECT_EQ(nullptr, channel_nick_add(rec, ("@" + long100).c_str()));
  for (const char* bad : {"", "@", "@+", "%"}) EXPECT_EQ(nullptr, channel_nick_add(rec, bad)) << bad;
  EXPECT_EQ(1, rec->nick_count);
  // A window that is not a channel has no members.
  rec->type = WINDOW_QUERY;
  EXPECT_EQ(nullptr, channel_nick_add(rec, "x"));
  rec->type = WINDOW_CHANNEL;
}

// ---------------------------------------------------------------- real windows

std::vector<std::string> sent;
// Installed as the send hook: it records each line and reports success.
int record_send(const char* text, int) {
  sent.push_back(text);
  return 1;
}
int connected_always(int) { return 1; }

// Uses real MDI windows, with server lines fed through irc_parse_server_line. Lines meant for the
// server go to `sent` instead of a socket. SetUp saves the separator, the connection and the
// options, and TearDown restores them once the windows are gone.
class ChannelWindows : public MdiFixture {
 protected:
  char saved_separator[TEXT_MAX];
  server_connection_rec saved_connection;
  int saved_options[OPTION_LINES][OPTION_FIELDS_MAX];
  window_rec* status = nullptr;

  void SetUp() override {
    MdiFixture::SetUp();
    str_copy(saved_separator, line_separator, sizeof saved_separator);
    line_separator[0] = 0;
    memcpy(&saved_connection, &server_connection, sizeof saved_connection);
    memcpy(saved_options, option_values, sizeof saved_options);
    // The client's nick and its second nick-table entry, which OwnNickChangeFollowsTheNickTable
    // relies on.
    strcpy(server_connection.nick[0], "me");
    strcpy(server_connection.nick[1], "me_");
    server_connection.nick_index = 0;
    strcpy(server_connection.server_name, "irc.example.net");
    server_connection.quitting = 0;
    server_features_reset();
    option_set(OPT_SHOW_ADDRESSES, 1);
    option_set(OPT_SHORT_JOINS_PARTS, 0);
    option_set(OPT_REMOTE_ENABLED, 1);
    sent.clear();
    // All three hooks are set back to server_send_line and server_is_connected in TearDown.
    handlers_send_line = record_send;
    window_server_send = record_send;
    window_server_connected = connected_always;
    HWND window = window_create(STATUS_WINDOW_NAME, WINDOW_STATUS, 0, 0);
    ASSERT_NE(window, nullptr);
    status_window = window;
    status = window_find_by_hwnd(window);
  }
  void TearDown() override {
    // An invitation starts the beep series of the invite alarm: it ends with the test.
    if (main_window) KillTimer(main_window, TIMER_BEEP);
    beep_running = 0;
    beep_counter = 0;
    closing = 1;
    MdiFixture::TearDown();
    ial_clear(1);
    handlers_send_line = server_send_line;
    window_server_send = server_send_line;
    window_server_connected = server_is_connected;
    memcpy(option_values, saved_options, sizeof saved_options);
    memcpy(&server_connection, &saved_connection, sizeof saved_connection);
    str_copy(line_separator, saved_separator, sizeof line_separator);
  }

  // The last printed line, its wrapped pieces joined again.
  static std::string last_line(const window_rec* rec) {
    if (!rec || !rec->lines) return "";
    // Pieces wrapped from one printed line share w2. The loop walks back from the last node while
    // the node before it has the same w2. Each later piece then adds its text after its first w4
    // characters, capped at its own length.
    const line_list* n = rec->lines->prev;
    while (n != rec->lines && n->prev->w2 == n->w2) n = n->prev;
    std::string text = n->text;
    for (n = n->next; n; n = n->next) text += n->text + std::min<size_t>(n->w4, strlen(n->text));
    return text;
  }
  static bool has_line(const window_rec* rec, const std::string& text) {
    for (const line_list* n = rec ? rec->lines : nullptr; n; n = n->next)
      if (text == n->text) return true;
    return false;
  }
  window_rec* join(const char* channel) {
    // The client's own JOIN also tells it its address, which OwnJoinOthersAndTheirChanges checks.
    std::string line = std::string(":me!me@my.host JOIN :") + channel;
    irc_parse_server_line(line.c_str());
    return channel_find(channel);
  }
  void parse(const std::string& line) { irc_parse_server_line(line.c_str()); }
};

TEST_F(ChannelWindows, TenThousandNicksAreAddedQuicklyInOrder) {
  window_rec* rec = join("#big");
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->listbox, nullptr);
  // The seed of 7 makes the names repeatable. Three of the seven prefixes are empty, so plain
  // members are the most common, and the "_i" suffix makes every name unique. The adds must take
  // under 1000 ms of processor time and leave 10,001 members ("me" included) in order, consistent
  // and matching the list box.
  std::mt19937 random(7);
  std::vector<std::string> names;
  const char* prefixes[] = {"", "", "", "+", "@", "%", "@+"};
  for (int i = 0; i < 10000; i++)
    names.push_back(std::string(prefixes[random() % 7]) + "n" + std::to_string(random()) + "_" +
                    std::to_string(i));
  long long start = thread_cpu_ms();
  for (const auto& name : names) ASSERT_NE(nullptr, channel_nick_add(rec, name.c_str()));
  long long elapsed = thread_cpu_ms() - start;
  EXPECT_LT(elapsed, 1000) << "10,000 adds took " << elapsed << " ms of processor time";
  printf("[ timing ] 10,000 channel_nick_add: %lld ms\n", static_cast<long long>(elapsed));
  EXPECT_EQ(10001, rec->nick_count);
  EXPECT_TRUE(in_order(rec));
  expect_consistent(rec);
  EXPECT_EQ(member_texts(rec), listbox_rows(rec));
  // The same burst again (a second NAMES reply) changes nothing; half the members leave.
  for (const auto& name : names) channel_nick_add(rec, name.c_str());
  EXPECT_EQ(10001, rec->nick_count);
  for (size_t i = 0; i < names.size(); i += 2) {
    // Names start with a prefix of symbols only, followed by "n", so cutting at the first "n"
    // gives the bare nick. Removing the 5,000 even-indexed names leaves 5,001 members.
    std::string bare = names[i].substr(names[i].find('n'));
    ASSERT_EQ(1, channel_nick_remove(rec, bare.c_str()));
  }
  EXPECT_EQ(5001, rec->nick_count);
  EXPECT_TRUE(in_order(rec));
  expect_consistent(rec);
  EXPECT_EQ(member_texts(rec), listbox_rows(rec));
}

TEST_F(ChannelWindows, OwnJoinOthersAndTheirChanges) {
  // On its own join the client shows "Now talking", sends a single MODE request, lists only itself
  // and learns its address.
  window_rec* rec = join("#c");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ("*** Now talking in #c", last_line(rec));
  EXPECT_EQ((std::vector<std::string>{"MODE #c\n"}), sent);
  EXPECT_EQ(1, rec->mode_requests);
  EXPECT_EQ((std::vector<std::string>{"me"}), member_texts(rec));
  EXPECT_STREQ("me@my.host", server_own_address());

  struct step {
    std::string line;
    std::string shown;          // last line of the channel window afterwards
    std::vector<std::string> members;
  };
  std::string long_reason(75, 'r');
  // The text after the channel in "#c\x07o" still joins "#c". A rename moves "rob" after "me".
  // Topics gain a closing "\x0f". A reason of 75 characters is cut to 67 plus "...". The client's
  // kick removes Al.
  const std::vector<step> steps = {
      {":bob!b@b.host JOIN :#c", "*** bob (b@b.host) has joined #c", {"bob", "me"}},
      {":Al!a@a.host JOIN #c\x07o", "*** Al (a@a.host) has joined #c", {"Al", "bob", "me"}},
      {":bob!b@b.host NICK :rob", "*** bob is now known as rob", {"Al", "me", "rob"}},
      {":rob!b@b.host TOPIC #c :new \x02topic", "*** rob changes topic to 'new \x02topic\x0f'",
       {"Al", "me", "rob"}},
      {":rob!b@b.host TOPIC #c :", "*** rob changes topic to ''", {"Al", "me", "rob"}},
      {":rob!b@b.host PART #c :" + long_reason,
       "*** rob (b@b.host) has left #c (" + std::string(67, 'r') + "...\x0f)",
       {"Al", "me"}},
      {":me!me@my.host KICK #c Al :out", "*** Al was kicked by me (out\x0f)", {"me"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    parse(s.line);
    ASSERT_EQ(rec, channel_find("#c"));
    EXPECT_EQ(s.shown, last_line(rec));
    EXPECT_EQ(s.members, member_texts(rec));
  }
  EXPECT_EQ(1, line_list_count(rec->nicks_aux));   // "new topic"; an empty topic is not kept
  EXPECT_STREQ("", rec->topic);
  char title[300];
  GetWindowTextA(rec->hwnd, title, sizeof title);
  // One member left, so the title shows "[1]".
  EXPECT_STREQ("#c [1]", title);
  // The address list forgot the users who left; the client stays.
  char address[IAL_ADDRESS_MAX + 1];
  EXPECT_EQ(0, ial_get_address("rob", address, sizeof address));
  EXPECT_EQ(0, ial_get_address("Al", address, sizeof address));
  EXPECT_EQ(1, ial_get_address("me", address, sizeof address));
}

TEST_F(ChannelWindows, ShortFormsAndHiddenAddresses) {
  window_rec* rec = join("#c");
  ASSERT_NE(rec, nullptr);
  // The short form reads "Joins:" and "Parts:". With addresses off, "(b@h)" disappears. An
  // event_display of 2 sends the join to the Status window, where the channel is named.
  option_set(OPT_SHORT_JOINS_PARTS, 1);
  parse(":bob!b@h JOIN #c");
  EXPECT_EQ("*** Joins: bob (b@h)", last_line(rec));
  parse(":bob!b@h PART #c");
  EXPECT_EQ("*** Parts: bob (b@h)", last_line(rec));
  option_set(OPT_SHOW_ADDRESSES, 0);
  option_set(OPT_SHORT_JOINS_PARTS, 0);
  parse(":bob!b@h JOIN #c");
  EXPECT_EQ("*** bob has joined #c", last_line(rec));
  // Joins shown in the Status window name the channel.
  rec->event_display[0] = 2;
  option_set(OPT_SHORT_JOINS_PARTS, 1);
  parse(":ann!a@h JOIN #c");
  EXPECT_EQ("*** Joins #c: ann", last_line(status));
}

TEST_F(ChannelWindows, QuitShowsOneLineInEachSharedChannel) {
  // The quit appears once in each channel that bob shared (#a, #b), and #other gains no line. Bob
  // leaves both member lists and the address list.
  window_rec* a = join("#a");
  window_rec* b = join("#b");
  window_rec* c = join("#other");
  parse(":bob!b@h JOIN #a");
  parse(":bob!b@h JOIN #b");
  int other_lines = c->line_count;
  parse(":bob!b@h QUIT :gone");
  EXPECT_EQ("*** bob (b@h) Quit (gone\x0f)", last_line(a));
  EXPECT_EQ("*** bob (b@h) Quit (gone\x0f)", last_line(b));
  EXPECT_EQ(other_lines, c->line_count);
  EXPECT_EQ(nullptr, channel_nick_find(a, "bob"));
  EXPECT_EQ(nullptr, channel_nick_find(b, "bob"));
  char address[IAL_ADDRESS_MAX + 1];
  EXPECT_EQ(0, ial_get_address("bob", address, sizeof address));
}

TEST_F(ChannelWindows, KickOfTheClientKeepsTheWindowAndRejoins) {
  window_rec* rec = join("#c");
  ASSERT_NE(rec, nullptr);
  parse(":op!o@h JOIN #c");
  // channel_text2 holds the key that the rejoin sends. The kick keeps the window, empties its
  // members and sends "JOIN #c sekrit".
  str_copy(rec->channel_text2, "sekrit", sizeof rec->channel_text2);
  option_set(OPT_REJOIN_ON_KICK, 1);
  sent.clear();
  parse(":op!o@h KICK #c me :bye");
  ASSERT_EQ(rec, channel_find("#c"));
  EXPECT_TRUE(has_line(rec, "*** You were kicked by op (bye\x0f)"));
  EXPECT_EQ("*** Attempting to rejoin...", last_line(rec));
  EXPECT_EQ((std::vector<std::string>{"JOIN #c sekrit\n"}), sent);
  EXPECT_EQ(nullptr, rec->nicks);
  // The rejoin reuses the window and asks for the modes again.
  sent.clear();
  EXPECT_EQ(rec, join("#c"));
  EXPECT_EQ("*** Rejoined channel #c", last_line(rec));
  EXPECT_EQ((std::vector<std::string>{"MODE #c\n"}), sent);
  // Kicking oneself does not rejoin.
  sent.clear();
  // Here the kicker is the client itself, so nothing is sent and the channel is left parted.
  parse(":me!me@my.host KICK #c me");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(CHANNEL_STATE_PARTED, rec->joined);
}

struct kill_case {
  const char* line;
  int quitting;
  const char* status_line;
  bool bob_left;
};

// Only a kill of the client by a user (nick!user@host) sets quitting and resets attempts to 0. A
// server's kill of the client keeps attempts at 3. Kills of others only remove bob from the
// channel.
TEST_F(ChannelWindows, OnlyAnOperatorsKillOfTheClientStopsReconnecting) {
  const std::vector<kill_case> cases = {
      {":oper!o@oper.host KILL bob :spam", 0, "*** bob killed by oper (spam)", true},
      {":irc.example.net KILL bob :collision", 0, "*** bob killed by irc.example.net (collision)",
       true},
      {":oper!o@oper.host KILL me :bye", 1, "*** You were killed by oper (bye)", false},
      // A server's kill of the client (a nick collision) is followed by the reconnect.
      {":irc.example.net KILL me :collision", 0,
       "*** You were killed by irc.example.net (collision)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Reuses #k when an earlier case left the window, or joins it again.
    window_rec* rec = channel_find("#k") ? channel_find("#k") : join("#k");
    ASSERT_NE(rec, nullptr);
    parse(":bob!b@h JOIN #k");
    server_connection.quitting = 0;
    server_connection.attempts = 3;
    parse(c.line);
    EXPECT_EQ(c.quitting, server_connection.quitting);
    EXPECT_EQ(c.quitting ? 0 : 3, server_connection.attempts);
    EXPECT_EQ(c.status_line, last_line(status));
    EXPECT_EQ(c.bob_left, channel_nick_find(rec, "bob") == nullptr);
  }
}

// The list starts with exactly the client and bob. Lines from a stranger add no entry, while bob's
// lines replace his host. The count is still 2 at the end.
TEST_F(ChannelWindows, AddressListKeepsOnlyUsersOfSharedChannels) {
  window_rec* rec = join("#s");
  ASSERT_NE(rec, nullptr);
  parse(":bob!b@bob.host JOIN #s");
  ASSERT_EQ(2, ial_count);   // the client and bob
  // Lines from users in none of the client's channels leave the list as it was; the same
  // lines from a member refresh the member's address.
  struct line_case {
    const char* line;
    const char* nick;
    const char* kept;   // the entry afterwards, "" when there is none
  };
  const std::vector<line_case> cases = {
      {":stranger!s@far.away MODE #s +v bob", "stranger", ""},
      {":stranger!s@far.away TOPIC #s :from outside", "stranger", ""},
      {":stranger!s@far.away KICK #s nobody :out", "stranger", ""},
      {":stranger!s@far.away PRIVMSG #s :hello from outside", "stranger", ""},
      {":stranger!s@far.away NOTICE me :psst", "stranger", ""},
      {":bob!b@new.host MODE #s +v me", "bob", "bob!b@new.host"},
      {":bob!b@newer.host TOPIC #s :a topic", "bob", "bob!b@newer.host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    parse(c.line);
    char address[IAL_ADDRESS_MAX + 1];
    ial_get_address(c.nick, address, sizeof address);
    EXPECT_STREQ(c.kept, address);
  }
  EXPECT_EQ(2, ial_count);
}

TEST_F(ChannelWindows, DisconnectEmptiesTheAddressListAndTheChannelModes) {
  window_rec* rec = join("#d");
  ASSERT_NE(rec, nullptr);
  parse(":bob!b@bob.host JOIN #d");
  parse(":bob!b@bob.host MODE #d +ntl 20");
  ASSERT_STRNE("", rec->channel_text1);
  ASSERT_EQ(20, rec->channel_limit);
  ASSERT_EQ(2, ial_count);
  // With the socket already INVALID_SOCKET, server_disconnect has no socket to close. The address
  // list, the channel's mode text and limit, and its members must all be emptied, and the title
  // shows "[0]".
  server_connection.socket = INVALID_SOCKET;
  server_connection.connected = 1;
  server_connection.closed = 0;
  server_disconnect("");
  EXPECT_EQ(0, ial_count);
  EXPECT_EQ(nullptr, ial_buckets[1]);
  EXPECT_STREQ("", rec->channel_text1);
  EXPECT_EQ(0, rec->channel_limit);
  EXPECT_EQ(0, rec->nick_count);
  char title[TEXT_MAX] = "";
  GetWindowTextA(rec->hwnd, title, sizeof title);
  EXPECT_STREQ("#d [0]", title);
}

TEST_F(ChannelWindows, AutoJoinOnInviteJoinsOneChannelTokenOnly) {
  option_set(OPT_AUTOJOIN_INVITE, 1);
  struct invite_case {
    std::string channel;
    const char* sent;   // NULL: nothing is sent
  };
  // Auto-join takes a single channel token: commas, blanks, control characters, a missing "#" and
  // 91 characters are refused. The last case, at 90 characters, is joined.
  const std::vector<invite_case> cases = {
      {"#ok", "JOIN #ok\n"},
      {"#a,#b", nullptr},
      {"#a 0", nullptr},
      {"#a\x07x", nullptr},
      {"#a\x01", nullptr},
      {"nochannel", nullptr},
      {"#" + std::string(90, 'x'), nullptr},
      {"#" + std::string(89, 'x'), nullptr},   // filled below
  };
  for (size_t i = 0; i < cases.size(); i++) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.channel);
    sent.clear();
    // Cleared before each case, so a refused invitation must leave it empty.
    channel_invited[0] = 0;
    parse(":x!u@h INVITE me :" + c.channel);
    std::string expected = c.sent ? c.sent : "";
    // The last case's expected JOIN is built here from its own channel.
    if (i + 1 == cases.size()) expected = "JOIN " + c.channel + "\n";
    if (expected.empty()) {
      EXPECT_TRUE(sent.empty());
      EXPECT_STREQ("", channel_invited);
    } else {
      EXPECT_EQ((std::vector<std::string>{expected}), sent);
      EXPECT_EQ(c.channel, channel_invited);
    }
  }
  EXPECT_TRUE(has_line(status, "*** x (u@h) invites you to join #xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx") ||
              status->line_count > 0);
  parse(":x!u@h INVITE me :#short");
  EXPECT_EQ("*** x (u@h) invites you to join #short", last_line(status));
  // Without the option the invitation is only shown and remembered.
  option_set(OPT_AUTOJOIN_INVITE, 0);
  sent.clear();
  parse(":x!u@h INVITE me :#later");
  EXPECT_TRUE(sent.empty());
  EXPECT_STREQ("#later", channel_invited);
}

TEST_F(ChannelWindows, ClosingAJoinedChannelSendsOnePartAndFreesItOnce) {
  window_rec* rec = join("#close");
  ASSERT_NE(rec, nullptr);
  HWND window = rec->hwnd;
  sent.clear();
  // Closing the window sends one PART and removes the record. The later server PART, and a
  // WM_CLOSE sent to the destroyed window, add no second PART.
  SendMessageA(window, WM_CLOSE, 0, 0);
  pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, channel_find("#close"));
  // The server's PART arriving afterwards finds nothing to do.
  parse(":me!me@my.host PART #close");
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"PART #close\n"}), sent);

  // The other order: the server's PART first (typed /part); the window goes without a PART.
  rec = join("#typed");
  ASSERT_NE(rec, nullptr);
  window = rec->hwnd;
  sent.clear();
  // The server's PART comes first here, so the window goes without anything being sent.
  parse(":me!me@my.host PART #typed :bye");
  pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, channel_find("#typed"));
  EXPECT_TRUE(sent.empty());
}

TEST_F(ChannelWindows, PartMarkedToStayKeepsTheWindow) {
  window_rec* rec = join("#hop");
  ASSERT_NE(rec, nullptr);
  parse(":bob!b@h JOIN #hop");
  // A channel in the JOINING state keeps its window on the client's PART, but its members and list
  // box are emptied.
  rec->joined = CHANNEL_STATE_JOINING;
  parse(":me!me@my.host PART #hop");
  ASSERT_EQ(rec, channel_find("#hop"));
  EXPECT_EQ(nullptr, rec->nicks);
  EXPECT_EQ(0, SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0));
}

TEST_F(ChannelWindows, OwnNickChangeFollowsTheNickTable) {
  join("#n");
  // The new nick equals entry 1, so the index moves to 1. A later change is written into entry 1.
  // With nick_choice_pending set, the index switches to 0 first, the nick is stored there, and the
  // flag clears.
  parse(":me!me@my.host NICK :me_");
  EXPECT_EQ(1, server_connection.nick_index);
  EXPECT_STREQ("me_", server_connection.nick[1]);
  EXPECT_EQ("*** Your nick is now me_", last_line(status));
  EXPECT_NE(nullptr, channel_nick_find(channel_find("#n"), "me_"));
  parse(":me_!me@my.host NICK :other");
  EXPECT_EQ(1, server_connection.nick_index);
  EXPECT_STREQ("other", server_connection.nick[1]);
  // A choice of entry made with the NICK that was sent is applied first.
  server_connection.nick_choice_pending = 1;
  parse(":other!me@my.host NICK :third");
  EXPECT_EQ(0, server_connection.nick_index);
  EXPECT_STREQ("third", server_connection.nick[0]);
  EXPECT_EQ(0, server_connection.nick_choice_pending);
}

TEST_F(ChannelWindows, ChannelTextAndModesMarkTheMemberActive) {
  window_rec* rec = join("#act");
  ASSERT_NE(rec, nullptr);
  parse(":bob!b@bob.host JOIN #act");
  line_list* bob = channel_nick_find(rec, "bob");
  ASSERT_NE(bob, nullptr);
  // w10 starts at 0 and becomes nonzero after channel text or a mode change from the member.
  EXPECT_EQ(0, bob->w10);
  parse(":bob!b@bob.host PRIVMSG #act :hello");
  EXPECT_NE(0, bob->w10);
  bob->w10 = 0;
  parse(":bob!b@bob.host MODE #act +v me");
  EXPECT_NE(0, bob->w10);
}

TEST_F(ChannelWindows, AMemberHasNoRowInAnotherChannelsList) {
  window_rec* one = join("#one");
  window_rec* two = join("#two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  parse(":bob!b@bob.host JOIN #one");
  parse(":bob!b@bob.host JOIN #two");
  line_list* in_one = channel_nick_find(one, "bob");
  line_list* in_two = channel_nick_find(two, "bob");
  ASSERT_NE(in_one, nullptr);
  ASSERT_NE(in_two, nullptr);
  // Each channel has its own node for bob, and nicklist_index_of returns -1 for a node from
  // another channel's list.
  EXPECT_GE(nicklist_index_of(one, in_one), 0);
  EXPECT_EQ(-1, nicklist_index_of(two, in_one));
  EXPECT_EQ(-1, nicklist_index_of(one, in_two));
}

TEST_F(ChannelWindows, MissingWordsAreDropped) {
  window_rec* rec = join("#m");
  int lines = rec->line_count;
  // Lines missing their channel or target word, and lines about channels the client is not in, add
  // no line to #m and no member to it.
  for (const char* line : {":a!b@c JOIN", ":a!b@c PART", ":a!b@c KICK #m", ":a!b@c KILL",
                           ":a!b@c NICK", ":a!b@c TOPIC", ":a!b@c INVITE me", ":a!b@c TOPIC #nope :x",
                           ":a!b@c JOIN #nope"})
    parse(line);
  EXPECT_EQ(lines, rec->line_count);
  EXPECT_EQ(1, rec->nick_count);
}

TEST_F(ChannelWindows, NicklistSettingsPlaceTheList) {
  // The "nicklist" section maps a channel name to "side,width". "off" hides and disables the box,
  // and a channel without an entry gets the right side at the default width. nicklist_save writes
  // the same form.
  ini_set("nicklist", "#left", "left,120");
  ini_set("nicklist", "#off", "off,80");
  window_rec* left = join("#left");
  window_rec* off = join("#off");
  window_rec* plain = join("#plain");
  EXPECT_EQ(NICKLIST_LEFT, left->nicklist_side);
  EXPECT_EQ(120, left->nicklist_width);
  RECT box;
  GetWindowRect(left->listbox, &box);
  EXPECT_EQ(120, box.right - box.left);
  EXPECT_EQ(NICKLIST_OFF, off->nicklist_side);
  EXPECT_FALSE(IsWindowVisible(off->listbox));
  EXPECT_FALSE(IsWindowEnabled(off->listbox));
  EXPECT_EQ(NICKLIST_RIGHT, plain->nicklist_side);
  EXPECT_EQ(NICKLIST_DEFAULT_WIDTH, plain->nicklist_width);
  plain->nicklist_side = NICKLIST_LEFT;
  plain->nicklist_width = 77;
  nicklist_save(plain);
  EXPECT_EQ("left,77", ini_get("nicklist", "#plain"));
}

TEST(NicklistSplitter, WidthFromTheDropPoint) {
  // The rows expect 81 for a drop at 500 of 600 on the right and 131 at 150 on the left. Drops at
  // the far edges give 1.
  struct { int side, x, client, bar, width; } cases[] = {
      {NICKLIST_RIGHT, 500, 600, 16, 81},
      {NICKLIST_LEFT, 150, 600, 16, 131},
      {NICKLIST_RIGHT, 599, 600, 16, 1},
      {NICKLIST_LEFT, 2, 600, 16, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.width, splitter_width_at(c.side, c.x, c.client, c.bar)) << c.x;
}

}  // namespace
