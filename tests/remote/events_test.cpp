// Remote events: lines of loaded scripts matched against server lines that go through the
// handlers (levels, match texts, targets, passes, the MODE split, raw and ctcp lines, groups),
// the event identifiers, nested events and files unloaded while their lines are walked.
#include "script_fixture.h"

#include <string>
#include <vector>

#include "core/window_rec.h"
#include "irc/mode.h"
#include "script/identifier.h"
#include "ui/window.h"

namespace {

const char* const FROM_PEER = ":peer!user@host.example PRIVMSG ";

// Each test starts with #chan open, where peer holds @ and me, a and b are plain members.
class EventLineMatch : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    open_channel("#chan", {"@peer", "me", "a", "b"});
  }
  // Runs one case: the users file and the script's lines, then the server line.
  std::string fire(const std::vector<std::string>& user_lines, const std::vector<std::string>& lines,
                   const std::string& server_line) {
    // Scripts are cleared on every call, so lines loaded for an earlier case cannot fire in this
    // one.
    scripts_clear();
    if (!user_lines.empty()) users(user_lines);
    script(lines);
    // The log is emptied after loading, so the result holds only what the server line set off.
    clear_log();
    line(server_line);
    return log();
  }
};

TEST_F(EventLineMatch, LevelsChooseTheLineOfAFile) {
  struct level_case {
    std::vector<std::string> users;
    std::vector<std::string> lines;
    const char* expected;
  };
  const std::string one = "on 1:TEXT:*:#:set %log %log one";
  const std::string five = "on 5:TEXT:*:#:set %log %log five";
  const std::string ten = "on 10:TEXT:*:#:set %log %log ten";
  const std::vector<level_case> cases = {
      {{"5:peer!*@*"}, {one, five}, "five"},
      {{"3:peer!*@*"}, {one, five}, "one"},
      {{"5:peer!*@*"}, {five, one}, "five"},
      // The first item is a general level, every later one exact.
      {{"1,10:peer!*@*"}, {one, ten, five}, "ten"},
      {{"1,10:peer!*@*"}, {five}, ""},
      {{"1,10:peer!*@*"}, {one}, "one"},
      {{"=5:peer!*@*"}, {one}, ""},
      {{"=5:peer!*@*"}, {one, five}, "five"},
      // "+" in the line asks for the exact level.
      {{"5:peer!*@*"}, {"on +1:TEXT:*:#:set %log %log one"}, ""},
      {{"1:peer!*@*"}, {"on +1:TEXT:*:#:set %log %log one"}, "one"},
      // Named levels match names only, and run at once.
      {{"friend:peer!*@*"}, {"on friend:TEXT:*:#:set %log %log friend", one}, "friend"},
      {{"friend:peer!*@*"}, {one}, ""},
      {{"5,friend:peer!*@*"}, {five, "on friend:TEXT:*:#:set %log %log friend"}, "friend"},
      // Without a user-list line the default level counts.
      {{}, {one, "on 2:TEXT:*:#:set %log %log two"}, "one"},
      {{"9:other!*@*"}, {five, one}, "one"},
      {{"9:*!user@*.example"}, {five, one}, "five"},
      {{}, {"on *:TEXT:*:#:set %log %log any"}, "any"},
  };
  // The case is named by its user-line count and first script line, since cases have no labels.
  for (const level_case& c : cases)
    EXPECT_EQ(c.expected, fire(c.users, c.lines, std::string(FROM_PEER) + "#chan :hello"))
        << c.users.size() << " " << c.lines[0];
}

// The target field takes # for any channel, ? for a private message, * for both, or a channel list
// compared without case. A match text without wildcards must equal the whole text, ignoring case:
// hello misses "hello there" but matches HELLO.
TEST_F(EventLineMatch, MatchTextsAndTargets) {
  // %mask holds a*, so the %mask match text is read from the variable; an unset %missing matches
  // nothing.
  var_set(nullptr, "%mask", "a*", nullptr, 0, VAR_SET, 0, 0, nullptr);
  struct target_case {
    const char* fields;
    const char* target;
    const char* text;
    bool fires;
  };
  const std::vector<target_case> cases = {
      {"*hello*:#", "#chan", "well hello there", true},
      {"*hello*:#", "me", "hello", false},
      {"*hello*:?", "me", "hello", true},
      {"*hello*:?", "#chan", "hello", false},
      {"hello:*", "#chan", "hello there", false},
      {"hello:*", "me", "HELLO", true},
      {"*:#chan,#other", "#other", "x", true},
      {"*:#chan,#other", "#third", "x", false},
      {"*:#CHAN", "#chan", "x", true},
      {"$(*hel $+ lo*):#", "#chan", "oh hello", true},
      {"$(*hel $+ lo*):#", "#chan", "oh help", false},
      {"%mask:#", "#chan", "abc", true},
      {"%mask:#", "#chan", "bca", false},
      {"%missing:#", "#chan", "abc", false},
      {"*:@", "@#chan", "x", true},
      {"*:#", "@#chan", "x", false},
  };
  for (const target_case& c : cases) {
    // The case's fields supply both the match text and the target, for example "on
    // 1:TEXT:*hello*:#:set %log fired".
    std::string line_text = std::string("on 1:TEXT:") + c.fields + ":set %log fired";
    std::string got = fire({}, {line_text}, std::string(FROM_PEER) + c.target + " :" + c.text);
    EXPECT_EQ(c.fires ? "fired" : "", got) << c.fields << " to " << c.target << ": " << c.text;
  }
}

// All cases use level 1, so only the operator changes. The expected results fit the kicker's 10
// set against the victim's 2: 10>2 and 10<>2 hold, while 10=2 and 10<=2 do not.
TEST_F(EventLineMatch, KickLevelComparisons) {
  // The kicked user (level 2) against the kicker (level 10).
  struct compare_case {
    const char* level;
    bool fires;
  };
  const std::vector<compare_case> cases = {
      {">1", true}, {"<1", false}, {">=1", true}, {"<=1", false}, {"=1", false}, {"<>1", true},
  };
  for (const compare_case& c : cases) {
    std::string got = fire({"2:victim", "10:boss!*@*"},
                           {std::string("on ") + c.level + ":KICK:#:set %log fired $knick"},
                           ":boss!user@host.example KICK #chan victim :out");
    // $knick expands to the kicked nick, so a fired line logs "fired victim".
    EXPECT_EQ(c.fires ? "fired victim" : "", got) << c.level;
  }
}

// File a has two matching level-1 lines, but only its first, a1, fires before the walk moves on to
// file b.
TEST_F(EventLineMatch, EveryFileFiresOnceInListOrder) {
  scripts_clear();
  script({"on 1:TEXT:*:#:set %log %log a1", "on 1:TEXT:*:#:set %log %log a2"}, "a.vrn");
  script({"on 1:TEXT:*:#:set %log %log b"}, "b.vrn");
  clear_log();
  line(std::string(FROM_PEER) + "#chan :hello");
  EXPECT_EQ("a1 b", log());
}

// A ^ line runs before the default text is shown. haltdef there hides the text, and plain lines
// still run afterwards ("after"). haltdef in a plain line leaves the text shown. ! hides it and =
// shows it. $halted reads $false when nothing has halted yet.
TEST_F(EventLineMatch, CaretLinesDecideTheDefaultText) {
  struct pass_case {
    std::vector<std::string> lines;
    bool shown;
    const char* expected;
  };
  const std::vector<pass_case> cases = {
      {{"on ^1:TEXT:*:#:haltdef", "on 1:TEXT:*:#:set %log after"}, false, "after"},
      {{"on 1:TEXT:*:#:haltdef"}, true, ""},
      {{"on ^1:TEXT:*:#:!"}, false, ""},
      {{"on ^1:TEXT:*:#:="}, true, ""},
      {{"on ^1:TEXT:*:#:set %log $halted"}, true, "$false"},
  };
  for (const pass_case& c : cases) {
    // The channel window is emptied each time, so last_line can only find this case's text.
    window_clear(channel_find("#chan")->hwnd, 0, 0);
    std::string got = fire({}, c.lines, std::string(FROM_PEER) + "#chan :seen or not");
    EXPECT_EQ(c.expected, got) << c.lines[0];
    bool shown = last_line("#chan").find("seen or not") != std::string::npos;
    EXPECT_EQ(c.shown, shown) << c.lines[0];
  }
}

// RAWMODE gets the whole mode string once. MODE fires for a nick's line and SERVERMODE for a
// server prefix. Then each change with a parameter raises its own event. For +ov-b: op:a is first
// but not last, voice:b is neither, and unban is last. A lone +o from the server is both first and
// last. +nt raises no per-change events.
TEST_F(EventLineMatch, ModeLinesSplitIntoOneEventPerChange) {
  const std::vector<std::string> lines = {
      "on 1:RAWMODE:#:set %log %log raw: $+ $1-",
      "on 1:MODE:#:set %log %log mode",
      "on 1:SERVERMODE:#:set %log %log servermode",
      "on 1:OP:#:set %log %log op: $+ $opnick $+ : $+ $modefirst $+ : $+ $modelast",
      "on 1:SERVEROP:#:set %log %log serverop: $+ $opnick $+ : $+ $modefirst $+ : $+ $modelast",
      "on 1:VOICE:#:set %log %log voice: $+ $vnick $+ : $+ $modefirst $+ : $+ $modelast",
      "on 1:UNBAN:#:set %log %log unban: $+ $banmask $+ : $+ $modefirst $+ : $+ $modelast",
  };
  struct mode_case {
    const char* line;
    const char* expected;
  };
  const std::vector<mode_case> cases = {
      {":peer!user@host.example MODE #chan +ov-b a b *!*@bad",
       "raw:+ov-b a b *!*@bad mode op:a:$true:$false voice:b:$false:$false "
       "unban:*!*@bad:$false:$true"},
      {":irc.example.net MODE #chan +o a", "raw:+o a servermode serverop:a:$true:$true"},
      {":peer!user@host.example MODE #chan +nt", "raw:+nt mode"},
  };
  for (const mode_case& c : cases) EXPECT_EQ(c.expected, fire({}, lines, c.line)) << c.line;
}

// The four files are loaded in order a to d, so the log order is file order. $event gives the
// command word in lower case (foo) or the numeric. $1- starts after the command, as in "me bar".
// The FOO line needs its *bar* match text, so baz only reaches the * line.
TEST_F(EventLineMatch, RawLinesByNumericAndWord) {
  const std::vector<std::string> lines_a = {"raw 999:*:set %log %log n999 $numeric"};
  const std::vector<std::string> lines_b = {"raw *:*:set %log %log any $event"};
  const std::vector<std::string> lines_c = {"raw NOTICE:*:set %log %log word"};
  const std::vector<std::string> lines_d = {"raw FOO:*bar*:set %log %log foo $1-"};
  struct raw_case {
    const char* line;
    const char* expected;
  };
  const std::vector<raw_case> cases = {
      {":irc.example.net 999 me :x", "n999 999 any 999"},
      {":irc.example.net 998 me :x", "any 998"},
      {":irc.example.net FOO me :bar", "any foo foo me bar"},
      {":irc.example.net FOO me :baz", "any foo"},
  };
  for (const raw_case& c : cases) {
    scripts_clear();
    script(lines_a, "a.vrn");
    script(lines_b, "b.vrn");
    script(lines_c, "c.vrn");
    script(lines_d, "d.vrn");
    clear_log();
    line(c.line);
    EXPECT_EQ(c.expected, log()) << c.line;
  }
}

// Raw lines see every server line by its command word or numeric, before the line's own
// handler and its events; a word never matches a numeric, and a line raises its raw event once.
TEST_F(EventLineMatch, RawLinesSeeEveryServerLineBeforeItsHandler) {
  // Each case loads any, words and events as three files in that order. The expected logs show raw
  // lines first, then the on events, for example "... text" last.
  const std::vector<std::string> any = {"raw *:*:set %log %log any $event"};
  const std::vector<std::string> words = {"raw NOTICE:*:set %log %log notice $nick $1-",
                                          "raw PRIVMSG:*:set %log %log privmsg $1-",
                                          "raw JOIN:*:set %log %log join $nick",
                                          "raw PING:*:set %log %log ping $1-",
                                          "raw 322:*:set %log %log n322 $numeric"};
  const std::vector<std::string> events = {"on 1:TEXT:*:#:set %log %log text",
                                           "on 1:JOIN:#:set %log %log onjoin $nick",
                                           "on 1:NOTICE:*:?:set %log %log onnotice"};
  struct raw_case {
    std::string line;
    const char* expected;
  };
  const std::vector<raw_case> cases = {
      {":peer!user@host.example NOTICE me :psst there",
       "any notice notice peer me psst there onnotice"},
      {std::string(FROM_PEER) + "#chan :hello", "any privmsg privmsg #chan hello text"},
      {":new!user@host.example JOIN #chan", "any join join new onjoin new"},
      {"PING :irc.example.net", "any ping ping irc.example.net"},
      {":irc.example.net PING :irc.example.net", "any ping ping irc.example.net"},
      {":irc.example.net 322 me #chan 3 :topic", "any 322 n322 322"},
      {":irc.example.net 002 me :Your host is irc.example.net", "any 2"},
      {":irc.example.net FOO me :bar", "any foo"},
  };
  for (const raw_case& c : cases) {
    scripts_clear();
    script(any, "a.vrn");
    script(words, "b.vrn");
    script(events, "c.vrn");
    clear_log();
    line(c.line);
    EXPECT_EQ(c.expected, log()) << c.line;
  }
}

// A halted raw line hides the default text of a numeric reply and of a line no handler
// knows; the handlers of known lines still keep the channel state.
TEST_F(EventLineMatch, HaltedRawLinesHideTheDefaultTextOnly) {
  scripts_clear();
  // One catch-all raw line that halts every server line.
  script({"raw *:*:halt"});
  window_rec* channel = channel_find("#chan");
  // Status line count before the halted lines, used to show they added nothing.
  size_t before = lines_of(status).size();
  line(":irc.example.net 322 me #chan 3 :topic");
  line(":irc.example.net FOO me :bar");
  EXPECT_EQ(before, lines_of(status).size());
  line(":new!user@host.example JOIN #chan");
  // The JOIN is still handled under the halt: new is expected in #chan with no mode symbols.
  EXPECT_EQ("", symbols(channel, "new"));
  scripts_clear();
  line(":irc.example.net FOO me :bar");
  // With the halting script gone, the unknown line adds exactly one status line.
  EXPECT_EQ(before + 1, lines_of(status).size());
}

// The first word of the request must match the match text whole, ignoring case, so PING fires for
// "PING 123" but not for PINGX, while PI* takes PINGX. $event reads ctcp, and $1- is the whole
// request, command word included. A # target limits the line to channel requests.
TEST_F(EventLineMatch, CtcpLinesMatchTheWholeRequest) {
  struct ctcp_case {
    const char* line;
    const char* target;
    const char* request;
    const char* expected;
  };
  option_set(OPT_CTCP_PROTECTION, 0);
  const std::vector<ctcp_case> cases = {
      {"ctcp 1:PING:set %log $event $1-", "me", "PING 123", "ctcp PING 123"},
      {"ctcp 1:PING:set %log $event $1-", "me", "PINGX", ""},
      {"ctcp 1:ping:set %log $event $1-", "me", "PING", "ctcp PING"},
      {"ctcp 1:PI*:set %log $1-", "me", "PINGX 1", "PINGX 1"},
      {"ctcp 1:*:set %log $1-", "me", "WHATEVER a b", "WHATEVER a b"},
      {"ctcp 1:FOO:#:set %log chan", "#chan", "FOO", "chan"},
      {"ctcp 1:FOO:#:set %log chan", "me", "FOO", ""},
  };
  for (const ctcp_case& c : cases) {
    std::string got = fire({}, {c.line},
                           std::string(FROM_PEER) + c.target + " :\x01" + c.request + "\x01");
    EXPECT_EQ(c.expected, got) << c.line << " for " << c.request;
  }
}

TEST_F(EventLineMatch, GroupsSwitchOnAndOff) {
  const std::vector<std::string> lines = {
      "#away off", "on 1:TEXT:*:#:set %log %log away", "#away end",
      "on 1:TEXT:*:#:set %log %log here",
  };
  EXPECT_EQ("here", fire({}, lines, std::string(FROM_PEER) + "#chan :hi"));
  // #aw* is matched by wildcard. Enabling rewrites the group's header line in the loaded file to
  // "#away on", which the next check reads.
  command_run_line(status, "/enable #aw*", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  EXPECT_EQ("*** Group(s) enabled", last_line(status));
  EXPECT_EQ("#away on", std::string(remote_files->next->lines->text));
  clear_log();
  line(std::string(FROM_PEER) + "#chan :hi");
  EXPECT_EQ("away", log());
  // $group(#away).status gives on, $group(0) the number of groups (1), and $group(1) the first
  // group's name.
  command_run_line(status, "/set %state $group(#away).status $group(0) $group(1)", nullptr,
                   COMMAND_MODE_COMMAND, nullptr, nullptr);
  EXPECT_EQ("on 1 #away", var("%state"));

  // Enabling an already enabled group changes nothing and reports that instead.
  command_run_line(status, "/enable #away", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  EXPECT_EQ("*** No groups needed to be changed", last_line(status));
  command_run_line(status, "/disable #away", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  EXPECT_EQ("*** Group(s) disabled", last_line(status));
  clear_log();
  line(std::string(FROM_PEER) + "#chan :hi");
  EXPECT_EQ("here", log());
  command_run_line(status, "/enable #nothing", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  EXPECT_EQ("*** /enable: no such group(s)", last_line(status));
}

// For the joining peer: $site is the host part, $wildsite is *!*@host, $clevel is the matched
// line's level, $ulevel the user's level, $maddress the user-list mask that matched, and $matchkey
// the line's target field #. The channel is given in trailing-parameter form, :#chan.
TEST_F(EventLineMatch, JoinIdentifiers) {
  std::string got = fire(
      {"4:peer!*@*"},
      {"on 4:JOIN:#:set %log $nick $address $site $wildsite $fulladdress $chan $target $event "
       "$clevel $ulevel $maddress $matchkey"},
      ":peer!user@host.example JOIN :#chan");
  EXPECT_EQ("peer user@host.example host.example *!*@host.example peer!user@host.example #chan "
            "#chan join 4 4 peer!*@* #",
            got);
  // "!" leaves the own join out; "me:" takes only it.
  const std::vector<std::string> lines = {"on !1:JOIN:#:set %log %log other"};
  const std::vector<std::string> own = {"on me:1:JOIN:#:set %log %log own"};
  EXPECT_EQ("other", fire({}, lines, ":peer!user@host.example JOIN :#chan"));
  EXPECT_EQ("", fire({}, own, ":peer!user@host.example JOIN :#chan"));
  EXPECT_EQ("own", fire({}, own, ":me!me@my.host JOIN :#chan"));
  EXPECT_EQ("", fire({}, lines, ":me!me@my.host JOIN :#chan"));
}

// An event raised by the commands of another gets a frame of its own, and a file unloaded
// while its lines are walked is left safely: the walk goes on with the other files.
TEST_F(EventLineMatch, NestedEventsAndFilesUnloadedDuringTheWalk) {
  // a's line unloads b partway through. b's UNLOAD runs in its own frame with $nick me. After it
  // returns, a's line still reads peer, #chan and the text, and c still fires.
  scripts_clear();
  script({"on 1:TEXT:*:#:{", "  set %log %log $nick", "  unload -rs b.vrn",
          "  set %log %log $nick $chan $1-", "}"},
         "a.vrn");
  script({"on 1:UNLOAD:set %log %log unload: $+ $nick"}, "b.vrn");
  script({"on 1:TEXT:*:#:set %log %log c"}, "c.vrn");
  clear_log();
  line(std::string(FROM_PEER) + "#chan :some words");
  EXPECT_EQ("peer unload:me peer #chan some words c", log());
  EXPECT_EQ(nullptr, script_file_find("b.vrn", -1));

  // a unloads itself partway through its line, so "never" is not logged. The walk still goes on to
  // b and c, giving "a b c".
  scripts_clear();
  script({"on 1:TEXT:*:#:{", "  set %log %log a", "  unload -rs a.vrn", "  set %log %log never",
          "}", "on 1:TEXT:*:#:set %log %log a2"},
         "a.vrn");
  script({"on 1:TEXT:*:#:{", "  set %log %log b", "  disable #g", "}", "#g on",
          "on 1:TEXT:*:#:set %log %log b2", "#g end"},
         "b.vrn");
  script({"on 1:TEXT:*:#:set %log %log c"}, "c.vrn");
  clear_log();
  line(std::string(FROM_PEER) + "#chan :hi");
  EXPECT_EQ("a b c", log());
  EXPECT_EQ(nullptr, script_file_find("a.vrn", -1));

  // UNLOAD lines that unload their own file run once.
  script({"on 1:UNLOAD:{", "  set %log %log d", "  unload -rs d.vrn", "}"}, "d.vrn");
  clear_log();
  command_run_line(status, "/unload -rs d.vrn", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  EXPECT_EQ("d", log());
  EXPECT_EQ(nullptr, script_file_find("d.vrn", -1));
}

// Whoever makes a window the event window for an event of its own gives the old one back:
// the lines see their window, the code after them the window it had before.
TEST_F(EventLineMatch, RaisersGiveTheEventWindowBack) {
  // Each case sets event_window to #chan before raising. The raised event's lines see their own
  // window through $target, and afterwards event_window must be #chan again. The lambdas capture
  // nothing, so they convert to the plain function pointer the field holds.
  HWND channel = channel_find("#chan")->hwnd;
  struct raiser_case {
    const char* label;
    std::vector<std::string> lines;
    void (*raise)(HWND status);
    const char* expected;
  };
  const std::vector<raiser_case> cases = {
      {"closing a query", {"on 1:CLOSE:?:set %log %log close $target"},
       [](HWND) {
         HWND query = window_create("peer", WINDOW_QUERY, QUERY_PRIVATE, 0);
         window_close_event(query);
         window_destroy(query);
       },
       "close peer"},
      {"unloading a script", {"on 1:UNLOAD:set %log %log unload $target"},
       [](HWND status) {
         command_run_line(status, "/unload -rs a.vrn", nullptr, COMMAND_MODE_COMMAND, nullptr,
                          nullptr);
       },
       "unload Status Window"},
  };
  for (const raiser_case& c : cases) {
    scripts_clear();
    script(c.lines);
    clear_log();
    event_window = channel;
    c.raise(status);
    EXPECT_EQ(c.expected, log()) << c.label;
    EXPECT_EQ(channel, event_window) << c.label;
  }
  // Reset so later tests do not start with #chan as the event window.
  event_window = nullptr;
}

// A server line's event leaves its window as the event window: the raw events of later
// lines, which name no window of their own, take $chan from it.
TEST_F(EventLineMatch, LaterRawEventsReadTheWindowAServerLineLeft) {
  scripts_clear();
  // 366 names #names, yet $chan is expected from the event window left by the previous line.
  script({"raw 366:*:set %log %log $chan"});
  clear_log();
  // The client's own join of #other leaves #other as the event window, so the first 366 logs
  // #other. The PRIVMSG to #chan then makes the second one log #chan.
  line(":me!user@host.example JOIN #other");
  line(":irc.example.net 366 me #names :End of /NAMES list.");
  line(std::string(FROM_PEER) + "#chan :hello");
  line(":irc.example.net 366 me #names :End of /NAMES list.");
  EXPECT_EQ("#other #chan", log());
  event_window = nullptr;
}

// The records an event refers to are checked again when an identifier reads them.
TEST_F(EventLineMatch, IdentifiersOfAWindowThatWentAway) {
  HWND query = window_create("peer", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_NE(query, nullptr);
  // The frame is built by hand; calloc zeroes every field not set below.
  event_frame_rec* frame = static_cast<event_frame_rec*>(calloc(1, sizeof(event_frame_rec)));
  frame->window = query;
  str_copy(frame->nick, "peer", sizeof frame->nick);
  char out[TEXT_MAX];
  // While the query exists, $chan and $target both resolve from its window, and $chan reads its
  // name, peer.
  EXPECT_EQ(1, id_event_context("$chan", out, frame));
  EXPECT_STREQ("peer", out);
  EXPECT_EQ(1, id_event_context("$target", out, frame));
  window_destroy(query);
  str_copy(frame->nick, "other", sizeof frame->nick);
  // With the window destroyed, $chan falls back to the frame's nick, now other, and $target yields
  // 0. An unknown name, or any name with a null frame, yields 2.
  EXPECT_EQ(1, id_event_context("$chan", out, frame));
  EXPECT_STREQ("other", out);
  EXPECT_EQ(0, id_event_context("$target", out, frame));
  EXPECT_EQ(0, id_event_context("$keyval", out, frame));
  EXPECT_EQ(2, id_event_context("$nosuch", out, frame));
  EXPECT_EQ(2, id_event_context("$nick", out, nullptr));
  free(frame);
}

// A DCC Server request raises its event with the requester as the sender and the kind of
// request as the text: lines match the kind by wildcard, and a halt refuses the request.
TEST_F(EventLineMatch, DccServerLinesMatchTheKindOfRequest) {
  struct kind_case {
    const char* line;
    const char* kind;
    int result;
    const char* expected;
  };
  // A halted line makes event_trigger return 0, which refuses the request; otherwise it returns 1.
  // The match text ignores case (chat takes Chat) and allows wildcards (f* takes Fserve). A line
  // that misses, such as Send for Chat, leaves 1.
  const kind_case cases[] = {
      {"on 1:DCCSERVER:Chat:halt", "Chat", 0, ""},
      {"on 1:DCCSERVER:chat:set %log $nick $1-", "Chat", 1, "peer Chat"},
      {"on 1:DCCSERVER:Send:halt", "Chat", 1, ""},
      {"on 1:DCCSERVER:f*:halt", "Fserve", 0, ""},
      {"on 1:DCCSERVER:*:set %log $nick $1-", "Send", 1, "peer Send"},
  };
  for (const kind_case& c : cases) {
    scripts_clear();
    script({c.line});
    clear_log();
    char line[200];
    snprintf(line, sizeof line, ":peer!id@127.0.0.5 PRIVMSG me :%s", c.kind);
    char* tokens[16];
    irc_message message = {};
    // The tokens point into line, so both arrays must outlive the event_trigger call.
    message.tokens = tokens;
    message.capacity = 16;
    irc_message_tokenize(&message, line);
    // The prefix cut into nick and address, as for a server line.
    char* bang = strchr(message.tokens[0], '!');
    *bang = 0;
    // user_host points just past the cut !, inside the same line buffer.
    message.user_host = bang + 1;
    EXPECT_EQ(c.result, event_trigger(&message, "DCCSERVER", EVENT_CODE_DCCSERVER, 0)) << c.line;
    EXPECT_EQ(c.expected, log()) << c.line;
  }
}

}  // namespace
