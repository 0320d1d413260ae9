// Numeric replies: which words are shown and where, the Status flushes around them, and
// the state the replies keep (registration, modes, topics, names, bans, prefixes).
#include "channel_fixture.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "irc/duration.h"
#include "irc/mode.h"
#include "irc/numerics.h"
#include "script/userhost.h"
#include "ui/address_book.h"
#include "ui/nicklist.h"
#include "ui/window.h"

namespace {

// The fixture adds helpers that measure only what a reply adds to a window.
class Numerics : public ChannelFixture {
 protected:
  // Empties a window and puts one line in it, so that a flush before the reply shows.
  void reset(HWND window) {
    window_clear(window, 0, 0);
    // The marker line gives the window earlier content, so a separator flushed before the reply is
    // not lost at the top.
    window_add_text(window, "x", 1);
  }
  // The lines a window received after reset().
  std::vector<std::string> added(HWND window) {
    std::vector<std::string> all = lines_of(window);
    // Dropping the marker leaves only the lines the reply added.
    if (!all.empty()) all.erase(all.begin());
    return all;
  }
};

struct display_case {
  const char* line;
  std::vector<std::string> shown;   // Status lines after the reply, "-" the separator
};

TEST_F(Numerics, DisplayRules) {
  // With "-" as the separator, each flush shows up as a "-" line that the cases can expect.
  str_copy(line_separator, "-", sizeof line_separator);
  // The time text is built with the same function the handler uses, so the expectations do not
  // depend on the local time zone.
  const std::string created = server_time_text("1600000000");
  // Worked example: for ":srv 999 me some words :and text", the own nick is dropped and the middle
  // words are joined with the trailing text, giving "some words and text". For 477 the text
  // depends on the trailing text: only the registered-nick reason gets the "can't join" form.
  const std::vector<display_case> cases = {
      // unknown replies: only the text, or the words from the trailing one
      {":srv 999 me :only the text", {"only the text"}},
      {":srv 999 me some words :and text", {"some words and text"}},
      {":srv 999 me", {"me"}},
      {":srv 999 :only the trailing text", {"only the trailing text"}},
      // message of the day, info and errors without flushes
      {":srv 372 me :- hello", {"- hello"}},
      {":srv 375 me :- srv Message of the Day -", {"- srv Message of the Day -"}},
      {":srv 381 me :You are now an IRC operator", {"You are now an IRC operator"}},
      {":srv 421 me FOO :Unknown command", {"Unknown command"}},
      // flushes before, after, or both
      {":srv 200 me Link 1.0 next", {"-", "me Link 1.0 next", "-"}},
      {":srv 219 me o :End of /STATS report", {"End of /STATS report", "-"}},
      {":srv 221 me +iw", {"-", "me +iw", "-"}},
      {":srv 250 me :Highest connection count", {"-", "Highest connection count", "-"}},
      {":srv 251 me :There are 5 users", {"-", "There are 5 users"}},
      {":srv 266 me :Current global users", {"Current global users", "-"}},
      {":srv 371 me :info", {"-", "info", "-"}},
      {":srv 392 me :UserID Terminal", {"-", "UserID Terminal"}},
      {":srv 394 me :End of users", {"End of users", "-"}},
      {":srv 402 me srv2 :No such server", {"-", "srv2 No such server", "-"}},
      {":srv 422 me :MOTD File is missing", {"-", "MOTD File is missing"}},
      {":srv 443 me nick #c :is already on channel", {"-", "nick #c is already on channel", "-"}},
      // texts of their own
      {":srv 301 me nick :gone fishing", {"-", "nick is away: gone fishing", "-"}},
      {":srv 302 me :", {"-", "userhost: no such user"}},
      {":srv 311 me nick user host.net * :Real Name", {"-", "nick is user@host.net * Real Name"}},
      {":srv 314 me nick user host.net * :Real Name", {"-", "nick was user@host.net * Real Name"}},
      {":srv 312 me nick irc.srv :The server", {"nick using irc.srv The server"}},
      {":srv 317 me nick 3661 :seconds idle",
       {std::string("nick has been idle ") + format_duration("3661", 0, DURATION_WORDS)}},
      {":srv 317 me nick 61 1600000000 :seconds idle, signon time",
       {std::string("nick has been idle ") + format_duration("61", 0, DURATION_WORDS) +
        ", signed on " + created}},
      {":srv 318 me nick :End of /WHOIS list.", {"nick End of /WHOIS list."}},
      {":srv 319 me nick :@#a +#b", {"nick on @#a +#b"}},
      {":srv 341 me nick #c", {"nick has been invited to #c"}},
      {":srv 352 me #c user host srv nick H@ :0 Real Name",
       {"-", "#c nick H@ user@host :0 Real Name"}},
      {":srv 329 me #other 1600000000", {"#other created on " + created}},
      {":srv 333 me #other setter 1600000000",
       {"#other topic set by setter on " + created, "-"}},
      {":srv 471 me #full :Cannot join channel (+l)",
       {"#full can't join channel (channel is full)"}},
      {":srv 474 me #b :Cannot join channel (+b)", {"#b can't join channel (address is banned)"}},
      {":srv 477 me #r :You need a registered nick",
       {"#r can't join channel (not using registered nick)"}},
      {":srv 477 me #r :Cannot send to channel", {"#r Cannot send to channel"}},
      {":srv 482 me #c :You're NOT channel operator", {"*** #c: you're not channel operator"}},
      {":srv 321 me Channel :Users Name", {"Listing channels"}},
      {":srv 322 me #c 5 :topic", {}},
      // replies too short for their case fall through to the default display
      {":srv 352 me #c user host", {"-", "#c user host"}},
      {":srv 311 me nick", {"-", "nick"}},
      {":srv 324 me", {"-", "me", "-"}},
  };
  // Each reply is checked against a Status window that holds only the marker, so earlier cases
  // cannot affect it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reset(status);
    line(c.line);
    EXPECT_EQ(c.shown, added(status));
  }
}

// A run of 211 and 212 lines gets one separator before its first line, and the 219 that ends the
// run adds one after.
TEST_F(Numerics, StatsRunFlushesOnlyBeforeItsFirstLine) {
  str_copy(line_separator, "-", sizeof line_separator);
  reset(status);
  line(":srv 211 me a");
  line(":srv 211 me b");
  line(":srv 212 me c");
  line(":srv 219 me l :End of /STATS report");
  EXPECT_EQ((std::vector<std::string>{"-", "a", "b", "c", "End of /STATS report", "-"}),
            added(status));
}

TEST_F(Numerics, RepliesAboutAChannelGoToItsWindow) {
  window_rec* channel = open_channel("#c", {"me"});
  ASSERT_NE(channel, nullptr);
  HWND window = channel->hwnd;
  struct where_case {
    const char* line;
    const char* shown;
  };
  const std::vector<where_case> cases = {
      {":srv 332 me #c :Hello there", "*** Topic is 'Hello there\x0f'"},
      {":srv 332 me #c :", "*** Topic is ''"},
      {":srv 404 me #c :Cannot send to channel", "#c Cannot send to channel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    window_clear(window, 0, 0);
    line(c.line);
    EXPECT_EQ(c.shown, last_line(window));
  }
  line(":srv 332 me #c :Hello there");
  // The stored topic has no "\x0f", and nicks_aux holds the same text.
  EXPECT_STREQ("Hello there", channel->topic);
  ASSERT_NE(channel->nicks_aux, nullptr);
  EXPECT_STREQ("Hello there", channel->nicks_aux->text);
  line(":srv 331 me #c :No topic is set");
  EXPECT_STREQ("", channel->topic);
  window_clear(window, 0, 0);
  // For an open channel, 333 goes to the channel window as "Set by", unlike the "#other" case in
  // DisplayRules, which goes to Status.
  line(":srv 333 me #c setter 1600000000");
  EXPECT_EQ(std::string("*** Set by setter on ") + server_time_text("1600000000"),
            last_line(window));
  // 401 goes to the nick's query window when one is open.
  HWND query = window_create("nick", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_NE(query, nullptr);
  // 401 goes to the query window named by the reply's nick.
  line(":srv 401 me nick :No such nick/channel");
  EXPECT_EQ("nick No such nick/channel", last_line(query));
}

TEST_F(Numerics, ChannelModesAfterTheOwnJoinShowNothing) {
  window_rec* channel = open_channel("#c", {"me"});
  ASSERT_NE(channel, nullptr);
  // A request count of 1 makes the next 324 answer that request, so it is taken silently.
  channel->mode_requests = 1;   // the own JOIN asked
  window_clear(status, 0, 0);
  // The "*" key is hidden, so the stored key is empty and the mode text leaves out the "*". Worked
  // example: "+ntkl * 25" gives the text "+ntkl 25" and the limit 25.
  line(":srv 324 me #c +ntkl * 25");
  EXPECT_EQ(0, window_find_by_hwnd(status)->line_count);
  // Taking the reply uses up the request.
  EXPECT_EQ(0, channel->mode_requests);
  EXPECT_STREQ("+ntkl 25", channel->channel_text1);
  EXPECT_STREQ("", channel->channel_text2);
  EXPECT_EQ(25, channel->channel_limit);
  // Asked by the user: shown; the modes replace the old ones.
  line(":srv 324 me #c +sk secret");
  EXPECT_EQ("#c +sk secret", last_line(status));
  EXPECT_STREQ("+sk secret", channel->channel_text1);
  EXPECT_STREQ("secret", channel->channel_text2);
  // The new modes have no l, so the earlier limit of 25 is cleared.
  EXPECT_EQ(0, channel->channel_limit);
  // Missing parameters neither crash nor shift the others.
  line(":srv 324 me #c +lk");
  EXPECT_STREQ("+k", channel->channel_text1);
  EXPECT_EQ(0, channel->channel_limit);
  line(":srv 324 me #c");
  EXPECT_STREQ("+k", channel->channel_text1);
}

TEST_F(Numerics, SecondEndOfMotdRunsNoConnectActions) {
  option_set(OPT_INVISIBLE, 1);
  // With both flags set, the first end of MOTD runs the connect actions, which include "+i"
  // because OPT_INVISIBLE is on.
  server_connection.connect_actions_pending = 1;
  server_connection.motd_pending = 1;
  line(":srv 376 me :End of /MOTD command.");
  EXPECT_EQ("MODE me +i\n", sent());
  EXPECT_EQ(0, server_connection.motd_pending);
  // Once motd_pending is cleared, a second 376 or a later 422 sends nothing.
  line(":srv 376 me :End of /MOTD command.");
  line(":srv 422 me :MOTD File is missing");
  EXPECT_EQ("", sent());
  EXPECT_EQ("End of /MOTD command.", lines_of(status)[0]);
}

TEST_F(Numerics, NickInUseTriesTheAlternativeOnceThenPrompts) {
  // Before registration, with the MOTD still pending, a 433 counts as a failed registration nick.
  server_connection.registered = 0;
  server_connection.motd_pending = 1;
  strcpy(server_connection.nick[1], "alt");
  window_rec* rec = window_find_by_hwnd(status);
  ASSERT_NE(rec->editbox, nullptr);
  // The first refusal moves to the alternative nick at index 1 and sends it.
  line(":srv 433 * me :Nickname is already in use");
  EXPECT_EQ("NICK alt\n", sent());
  EXPECT_EQ(1, server_connection.nick_index);
  EXPECT_EQ(0, server_connection.nick_prompted);
  // The alternative is refused as well, so nothing is sent. The user is prompted once, with "/nick
  // " in the Status editbox.
  line(":srv 433 * alt :Nickname is already in use");
  EXPECT_EQ("", sent());
  EXPECT_EQ(1, server_connection.nick_prompted);
  char text[64];
  GetWindowTextA(rec->editbox, text, sizeof text);
  EXPECT_STREQ("/nick ", text);
  // After registration a 433 is only shown.
  SetWindowTextA(rec->editbox, "");
  // With motd_pending and nick_prompted cleared, a 433 is only shown, and neither sends nor
  // prompts.
  server_connection.motd_pending = 0;
  server_connection.nick_prompted = 0;
  line(":srv 433 me other :Nickname is already in use");
  EXPECT_EQ("", sent());
  GetWindowTextA(rec->editbox, text, sizeof text);
  EXPECT_STREQ("", text);
  EXPECT_EQ("other Nickname is already in use", last_line(status));
}

TEST_F(Numerics, NamesReplaceTheListAndFillTheAddressList) {
  window_rec* channel = open_channel("#c", {"me", "stale"});
  ASSERT_NE(channel, nullptr);
  // The first 353 replaces the list, so "stale" is gone. "+v!vu@vh" adds the nick v with the voice
  // symbol and puts its address in the address list.
  line(":srv 353 me = #c :@me +v!vu@vh plain");
  EXPECT_EQ(nullptr, channel_nick_find(channel, "stale"));
  EXPECT_EQ("@", symbols(channel, "me"));
  EXPECT_EQ("+", symbols(channel, "v"));
  EXPECT_EQ("", symbols(channel, "plain"));
  // The second reply of the same list adds.
  line(":srv 353 me = #c :@@op");
  line(":srv 366 me #c :End of /NAMES list.");
  EXPECT_EQ(4, channel->nick_count);
  char address[IAL_ADDRESS_MAX + 1];
  EXPECT_EQ(1, ial_get_address("v", address, sizeof address));
  EXPECT_STREQ("v!vu@vh", address);
  // A later reply is a fresh list again.
  line(":srv 353 me = #c :me");
  line(":srv 366 me #c :End of /NAMES list.");
  EXPECT_EQ(1, channel->nick_count);
  // A reply cut off by a lost connection does not make the next one add to it.
  line(":srv 353 me = #c :a b");
  // A 001 between the cut-off 353 and the next one makes that next 353 start a fresh list.
  line(":srv 001 me :Welcome");
  line(":srv 353 me = #c :me");
  EXPECT_EQ(1, channel->nick_count);
  line(":srv 366 me #c :End of /NAMES list.");
  // Malformed replies change nothing.
  line(":srv 353 me = #c");
  line(":srv 353 me");
  line(":srv 366 me");
  EXPECT_EQ(1, channel->nick_count);
}

TEST_F(Numerics, NamesFloodOfTenThousandNicks) {
  window_rec* channel = open_channel("#big", {"me"});
  ASSERT_NE(channel, nullptr);
  auto start = std::chrono::steady_clock::now();
  // Every 7th nick is an op. Worked example: n0 has i 0, so it is an op, while n9999 has i 99, and
  // 99 % 7 is 1, so it is plain.
  for (int lineno = 0; lineno < 100; lineno++) {
    std::string text = ":srv 353 me = #big :";
    for (int i = 0; i < 100; i++)
      text += (i % 7 == 0 ? "@n" : "n") + std::to_string(lineno * 100 + i) + " ";
    line(text);
  }
  line(":srv 366 me #big :End of /NAMES list.");
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(10000, channel->nick_count);
  EXPECT_EQ("@", symbols(channel, "n0"));
  EXPECT_EQ("", symbols(channel, "n9999"));
  // This bound is wall-clock time, so it stays loose.
  EXPECT_LT(seconds, 30.0);
}

TEST_F(Numerics, LongerPrefixKeepsTheMembersSymbols) {
  window_rec* channel = open_channel("#c", {"@a", "%h", "+v", "p"});
  ASSERT_NE(channel, nullptr);
  // Adding symbols to the table keeps each member's symbol and rank.
  line(":srv 005 me PREFIX=(qaohv)~&@%+ CHANMODES=beI,k,l,imnt :are supported");
  EXPECT_STREQ("~&@%+", server_features.prefix_symbols);
  EXPECT_EQ("@", symbols(channel, "a"));
  EXPECT_EQ(rank_of_symbol('@'), channel_nick_rank(channel, "a"));
  EXPECT_EQ("%", symbols(channel, "h"));
  EXPECT_EQ("+", symbols(channel, "v"));
  line(":op!u@h MODE #c +q a");
  // The new ~ is added in front of @, and a moves to the top of the list.
  EXPECT_EQ("~@", symbols(channel, "a"));
  EXPECT_EQ("a", std::string(nicklist_nick_of(channel->nicks)));   // the highest rank first
  // A shorter table drops the symbols it no longer has.
  line(":srv 005 me PREFIX=(ov)@+ :are supported");
  EXPECT_EQ("@", symbols(channel, "a"));
  EXPECT_EQ("", symbols(channel, "h"));
  EXPECT_EQ("+", symbols(channel, "v"));
  EXPECT_EQ(4, channel->nick_count);
  // A PREFIX with more symbols than a mask holds is cut, and nothing breaks.
  std::string many = "PREFIX=(";
  std::string symbols_text;
  // The 40 letters and 40 symbols are more than a mask can hold. The table keeps at most 32
  // symbols, and the members stay.
  for (int i = 0; i < 40; i++) many += static_cast<char>('A' + i);
  for (int i = 0; i < 40; i++) symbols_text += static_cast<char>('!' + (i % 14));
  line(":srv 005 me " + many + ")" + symbols_text + " :are supported");
  EXPECT_LE(strlen(server_features.prefix_symbols), 32u);
  EXPECT_EQ(4, channel->nick_count);
}

// The member rows of a channel in list order.
std::vector<std::string> member_rows(const window_rec* channel) {
  std::vector<std::string> out;
  for (const line_list* n = channel->nicks; n; n = n->next) out.push_back(n->text);
  return out;
}

// The list box rows read back, so they can be compared with the member list row for row.
std::vector<std::string> listbox_rows(const window_rec* channel) {
  std::vector<std::string> out;
  int count = static_cast<int>(SendMessageA(channel->listbox, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; i++) {
    char row[256] = "";
    SendMessageA(channel->listbox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    out.push_back(row);
  }
  return out;
}

// Each step shows the rows after a new PREFIX. The steps run in order, and each starts from the
// rows the previous one left.
TEST_F(Numerics, PrefixChangesNeitherDuplicateNorLoseMembers) {
  line(":srv 005 me PREFIX=(ov)@+ :are supported");
  // "%bob" is a nick of its own while "%" is no prefix symbol.
  window_rec* channel = open_channel("#c", {"VarnTest", "%bob", "@op", "+voice"});
  ASSERT_NE(channel, nullptr);
  struct step {
    const char* prefix;
    std::vector<std::string> rows;
  };
  const std::vector<step> steps = {
      {"(hov)%@+", {"%bob", "@op", "+voice", "VarnTest"}},   // "%" ranks first here
      {"(ov)@+", {"@op", "+voice", "bob", "VarnTest"}},
      {"(qaohv)~&@%+", {"@op", "+voice", "bob", "VarnTest"}},
      {"(v)+", {"+voice", "bob", "op", "VarnTest"}},
      {"(ov)@+", {"+voice", "bob", "op", "VarnTest"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.prefix);
    line(std::string(":srv 005 me PREFIX=") + s.prefix + " :are supported");
    EXPECT_EQ(s.rows, member_rows(channel));
    EXPECT_EQ(s.rows, listbox_rows(channel));
    EXPECT_EQ(static_cast<int>(s.rows.size()), channel->nick_count);
    // Every row must be found again by its own nick, which shows that lookup still matches the
    // list after the change.
    for (const line_list* n = channel->nicks; n; n = n->next)
      EXPECT_EQ(n, nicklist_find(channel, nicklist_nick_of(n))) << n->text;
  }
}

// A names reply fills the list box at its end with the member rows, in order and with the
// text of every row (a nick outside ASCII too), and leaves the list box shown, with the focus
// when it had it.
TEST_F(Numerics, NamesFillTheShownListBoxWithEveryRow) {
  // The main window is shown without being activated, so the focus checks work on real windows.
  ShowWindow(main_window, SW_SHOWNA);
  for (int focused = 0; focused < 2; focused++) {
    SCOPED_TRACE(focused ? "the list box has the focus" : "the editbox has the focus");
    reset_windows();
    window_rec* channel = open_channel("#c", {"me"});
    ASSERT_NE(channel, nullptr);
    ShowWindow(channel->hwnd, SW_SHOWNORMAL);
    SetFocus(focused ? channel->listbox : channel->editbox);
    ASSERT_EQ(focused ? channel->listbox : channel->editbox, GetFocus());
    // Each part repeats "me" and adds 100 nicks. Every 50th is an op and every other 20th is
    // voiced, so the list ends with 300 n nicks plus me, Zo\xe9 and Op: 303 in all.
    for (int part = 0; part < 3; part++) {
      std::string names = ":srv 353 me = #c :me";
      for (int i = part * 100; i < part * 100 + 100; i++)
        names += (i % 50 == 0 ? " @n" : i % 20 == 0 ? " +n" : " n") + std::to_string(i);
      line(names);
    }
    line(":srv 353 me = #c :Zo\xe9 @Op");
    line(":srv 366 me #c :End of /NAMES list.");
    std::vector<std::string> rows = member_rows(channel);
    ASSERT_EQ(303u, rows.size());
    EXPECT_EQ("@n0", rows[0]);
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "@Op"));
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Zo\xe9"));
    EXPECT_EQ(rows, listbox_rows(channel));
    EXPECT_TRUE(IsWindowVisible(channel->listbox));
    EXPECT_EQ(focused ? channel->listbox : channel->editbox, GetFocus());
  }
}

// The prefix change must rewrite 10000 rows quickly, measured in this thread's processor time.
TEST_F(Numerics, PrefixChangeOnTenThousandNicksIsQuick) {
  window_rec* channel = open_channel("#big", {"me"});
  ASSERT_NE(channel, nullptr);
  for (int lineno = 0; lineno < 100; lineno++) {
    std::string text = ":srv 353 me = #big :";
    for (int i = 0; i < 100; i++)
      text += (i % 7 == 0 ? "@n" : i % 5 == 0 ? "%n" : "n") + std::to_string(lineno * 100 + i) + " ";
    line(text);
  }
  line(":srv 366 me #big :End of /NAMES list.");
  ASSERT_EQ(10000, channel->nick_count);
  // The time this thread spends (other programs running at the same time do not count).
  auto thread_ms = []() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) {
      // A FILETIME is split into two 32-bit halves, in units of 100 nanoseconds, so dividing by
      // 10000 gives milliseconds.
      return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(value(kernel) + value(user)) / 10000.0;
  };
  double start = thread_ms();
  // The new table has no "%". Worked example: n5 has i 5, which is not divisible by 7 but is by 5,
  // so it was "%n5" and becomes plain.
  line(":srv 005 me PREFIX=(qov)~@+ :are supported");
  double ms = thread_ms() - start;
  printf("[ timing ] PREFIX change on 10,000 nicks: %.1f ms\n", ms);
  EXPECT_LT(ms, 100.0);
  EXPECT_EQ(10000, channel->nick_count);
  EXPECT_EQ("@", symbols(channel, "n0"));
  EXPECT_EQ("", symbols(channel, "n5"));   // "%" is gone from the table
  EXPECT_EQ(10000, static_cast<int>(SendMessageA(channel->listbox, LB_GETCOUNT, 0, 0)));
}

// Cases: with keep off, a window that is still joining or was parted is closed. With keep on, it
// is marked as not joined and parted. A joined channel is left as it is.
TEST_F(Numerics, UnavailableChannelClosesOrMarksAWindowNotJoined) {
  struct unavailable_case {
    int numeric;
    int keep;            // the keep-channel-windows option
    int joined;          // the window's channel state
    int not_joined;
    const char* after;   // "closed", "marked" or "joined"
  };
  const std::vector<unavailable_case> cases = {
      {437, 0, CHANNEL_STATE_JOINING, 0, "closed"},
      {437, 1, CHANNEL_STATE_JOINING, 0, "marked"},
      {433, 0, CHANNEL_STATE_PARTED, 1, "closed"},
      {432, 1, CHANNEL_STATE_REJOIN, 0, "marked"},
      {437, 0, CHANNEL_STATE_JOINED, 0, "joined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.numeric) + " keep " + std::to_string(c.keep) + " state " +
                 std::to_string(c.joined));
    option_set(OPT_KEEP_CHANNELS, c.keep);
    window_rec* channel = open_channel("#gone", {});
    ASSERT_NE(channel, nullptr);
    // The state is set by hand so each case starts from the state it names.
    channel->joined = static_cast<unsigned char>(c.joined);
    channel->not_joined = c.not_joined;
    line(":srv " + std::to_string(c.numeric) + " me #gone :Channel is temporarily unavailable");
    // The channel is looked up again, since the reply may have destroyed the window.
    channel = channel_find("#gone");
    if (!strcmp(c.after, "closed")) {
      EXPECT_EQ(nullptr, channel);
      continue;
    }
    ASSERT_NE(nullptr, channel);
    if (!strcmp(c.after, "marked")) {
      EXPECT_EQ(1, channel->not_joined);
      EXPECT_EQ(CHANNEL_STATE_PARTED, channel->joined);
    } else {
      EXPECT_EQ(0, channel->not_joined);
      EXPECT_EQ(CHANNEL_STATE_JOINED, channel->joined);
    }
    window_destroy(channel->hwnd);
  }
}

// The network name is the single word between "Welcome to the" and the words ending in "Network".
// "Internet Relay Network" names no network, so the name is empty.
TEST_F(Numerics, TheWelcomeTextNamesTheNetwork) {
  struct network_case {
    const char* welcome;
    const char* network;
  } cases[] = {
      {"Welcome to the TestNet IRC Network me!u@h", "TestNet"},
      {"Welcome to the Libera.Chat Internet Relay Chat Network me", "Libera.Chat"},
      {"Welcome to the Internet Relay Network me!u@h", ""},   // no single name
      {"Hello me", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.welcome);
    line(std::string(":srv 001 me :") + c.welcome);
    EXPECT_STREQ(c.network, network_name);
  }
  // The NETWORK token of 005 has the last word.
  line(":srv 001 me :Welcome to the TestNet IRC Network me");
  // A later 005 NETWORK token replaces the name taken from the welcome text.
  line(":srv 005 me NETWORK=RealNet :are supported by this server");
  EXPECT_STREQ("RealNet", network_name);
}

TEST_F(Numerics, UserhostRepliesToTheProgramsOwnRequestAreQuiet) {
  // The welcome text gives no address: the program asks USERHOST for its own nick.
  unsigned long saved_number = local_address_number;
  char saved_address[sizeof local_address_setting];
  str_copy(saved_address, local_address_setting, sizeof saved_address);
  // With no local address known, a 001 makes the program send its own USERHOST.
  local_address_number = 0;
  line(":srv 001 me :Welcome");
  EXPECT_NE(std::string::npos, sent().find("USERHOST me\n"));
  reset(status);
  line(":srv 302 me :me=+u@10.1.2.3");
  for (const std::string& shown : added(status))
    EXPECT_EQ(std::string::npos, shown.find("me=+u@10.1.2.3")) << shown;
  local_address_number = saved_number;
  str_copy(local_address_setting, saved_address, sizeof local_address_setting);
  // A USERHOST the user asked for is shown, the own nick's too.
  userhost_note_asked("bob");
  line(":srv 302 me :bob=+b@bob.host");
  EXPECT_EQ(0, userhost_queue_count());
  EXPECT_EQ("bob=+b@bob.host", last_line(status));
  local_address_number = 0;
  line(":srv 001 me :Welcome");
  // Even the own nick's reply is shown once the user has asked for it.
  userhost_note_asked("me");
  line(":srv 302 me :me=+u@10.1.2.3");
  EXPECT_EQ("me=+u@10.1.2.3", last_line(status));
  local_address_number = saved_number;
  str_copy(local_address_setting, saved_address, sizeof local_address_setting);
}

TEST(WhoisChannels, ChannelsThatDoNotFitAreCut) {
  // The 40-byte buffer cannot hold all six channels. Channels are kept while they fit, then the
  // text ends with "... (too many)".
  char out[40];
  whois_channels_text("bob", "#a #b", out, sizeof out);
  EXPECT_STREQ("bob on #a #b", out);
  whois_channels_text("bob", "#one #two #three #four #five #six", out, sizeof out);
  EXPECT_STREQ("bob on #one #two #three ... (too many)", out);
  EXPECT_LT(strlen(out), sizeof out);
}

// The table of replies is searched by halves: its rows must be in order, each number once.
TEST(NumericTable, RowsAreSortedWithEachNumberOnce) {
  size_t count = 0;
  const numeric_row* rows = numeric_rows(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 1; i < count; i++)
    EXPECT_LT(rows[i - 1].number, rows[i].number) << "row " << i;
  for (size_t i = 0; i < count; i++) EXPECT_EQ(&rows[i], numeric_row_find(rows[i].number));
  EXPECT_EQ(nullptr, numeric_row_find(0));
  EXPECT_EQ(nullptr, numeric_row_find(999));
  EXPECT_EQ(nullptr, numeric_row_find(rows[count - 1].number + 1));
}

// What each reply of a WHOIS gives the address book's Info page, and which replies belong
// to a WHOIS.
TEST(NumericTable, WhoisRowsNameTheirPartOfTheInfoPage) {
  const struct {
    int number;
    int abook;
    int whois;
  } cases[] = {
      {301, ABOOK_WHOIS_AWAY, 0},      {307, ABOOK_WHOIS_STATUS, 1},
      {310, ABOOK_WHOIS_STATUS, 1},    {311, ABOOK_WHOIS_USER, 1},
      {312, ABOOK_WHOIS_SERVER, 1},    {313, ABOOK_WHOIS_OPERATOR, 1},
      {314, ABOOK_WHOIS_NONE, 1},      {317, ABOOK_WHOIS_IDLE, 1},
      {318, ABOOK_WHOIS_END, 1},       {319, ABOOK_WHOIS_CHANNELS, 1},
      {320, ABOOK_WHOIS_STATUS, 1},    {330, ABOOK_WHOIS_NONE, 1},
      {369, ABOOK_WHOIS_NONE, 1},      {671, ABOOK_WHOIS_NONE, 1},
      {401, ABOOK_WHOIS_NO_SUCH_USER, 0}, {406, ABOOK_WHOIS_NONE, 0},
  };
  for (const auto& c : cases) {
    const numeric_row* row = numeric_row_find(c.number);
    ASSERT_NE(nullptr, row) << c.number;
    EXPECT_EQ(c.abook, row->abook) << c.number;
    EXPECT_EQ(c.whois, irc_numeric_is_whois(c.number)) << c.number;
  }
  EXPECT_EQ(0, irc_numeric_is_whois(999));
}

TEST_F(Numerics, BanListEntriesGoIntoTheInternalBanList) {
  window_rec* channel = open_channel("#c", {"me"});
  ASSERT_NE(channel, nullptr);
  // A full 367 stores the whole setter address and the time.
  line(":srv 367 me #c bad!*@* op!u@h 1600000000");
  line(":srv 367 me #c worse!*@*");
  // A 367 without a mask adds nothing, so only two entries remain.
  line(":srv 367 me #c");
  line(":srv 368 me #c :End of Channel Ban List");
  EXPECT_EQ(2, line_list_count(channel->ban_list));
  char setter[IBL_SETTER_MAX + 1];
  time_t when = 0;
  ASSERT_EQ(1, ibl_entry_parts(ibl_find(channel, "bad!*@*"), nullptr, 0, setter, sizeof setter,
                               &when));
  EXPECT_STREQ("op!u@h", setter);
  EXPECT_EQ(1600000000, when);
}

// A window kept for rejoining is closed by 475, and the reply is shown with "unable to rejoin". A
// 473 for a window not marked that way leaves it open.
TEST_F(Numerics, JoinRefusalClosesAWindowKeptForRejoin) {
  window_rec* channel = open_channel("#kept", {});
  ASSERT_NE(channel, nullptr);
  channel->joined = CHANNEL_STATE_PARTED;
  channel->not_joined = 1;
  line(":srv 475 me #kept :Cannot join channel (+k)");
  EXPECT_EQ(nullptr, channel_find("#kept"));
  EXPECT_EQ("#kept unable to rejoin channel (need correct key)", last_line(status));
  window_rec* joined = open_channel("#in", {});
  ASSERT_NE(joined, nullptr);
  line(":srv 473 me #in :Cannot join channel (+i)");
  EXPECT_NE(nullptr, channel_find("#in"));
  EXPECT_EQ("#in can't join channel (invite only)", last_line(status));
}

// The 800 reply turns on the extended protocol and its ".@+" symbols only while no channel is
// open.
TEST_F(Numerics, ExtendedProtocolAnswerOnlyWithoutChannels) {
  line(":srv 800 me 1 0 ANON 512 * :IRCX 1.0");
  EXPECT_TRUE(server_features.feature_bits & SERVER_FEATURE_EXTENDED);
  EXPECT_STREQ(".@+", server_features.prefix_symbols);
  // The reset clears the first answer, so the second check sees only what the second 800 does.
  server_features_reset();
  window_rec* channel = open_channel("#c", {});
  ASSERT_NE(channel, nullptr);
  line(":srv 800 me 1 0 ANON 512 * :IRCX 1.0");
  EXPECT_FALSE(server_features.feature_bits & SERVER_FEATURE_EXTENDED);
}

TEST_F(Numerics, UserModeReplyAndAway) {
  line(":srv 221 me +iw");
  EXPECT_STREQ("[+iw]", server_connection.user_modes);
  // A 221 for another nick leaves the own mode text unchanged.
  line(":srv 221 someone +o");
  EXPECT_STREQ("[+iw]", server_connection.user_modes);
  line(":srv 306 me :You have been marked as being away");
  EXPECT_EQ(1, server_connection.away);
  line(":srv 305 me :You are no longer marked as being away");
  EXPECT_EQ(0, server_connection.away);
}

}  // namespace
