// /play: loading the lines of a request, how each line goes out, the queue with its end
// event, the refusals and $play.
#include "script_fixture.h"

#include <cstdio>
#include <string>

#include "remote/play.h"

namespace {

// Fixture for /play: each test runs commands in the status window, and files are written to one
// folder under the temp path.
class PlayFixture : public ScriptFixture {
 protected:
  std::string folder;

  void SetUp() override {
    ScriptFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "varn_play_test\\";
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  void TearDown() override {
    // Every request is stopped so that none carries over into the next test's queue.
    play_stop(PLAY_STOP_ALL, nullptr);
    ScriptFixture::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = folder + name;
    // Binary mode keeps "\r\n" and the Ctrl-Z byte exactly as the cases give them. Writing to the
    // same name again replaces the earlier content.
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
  }
  // Typed commands by default; COMMAND_MODE_EVENT runs a line as a script would, which is where
  // the queue limits apply.
  int run(const std::string& line, int mode = COMMAND_MODE_COMMAND) {
    return command_run_line(status, line.c_str(), nullptr, mode, nullptr, nullptr);
  }
  std::string eval(const char* text) {
    char value[TEXT_MAX];
    str_copy(value, text, sizeof value);
    identifier_evaluate_text(status, value, sizeof value, nullptr, nullptr);
    return value;
  }
};

// Case fields: the request type, its line number (the first line for a file, the only line for a
// line request), a topic name, the expected load result, and the loaded lines, with "" meaning
// none.
struct load_case {
  const char* text;
  int type;
  int chosen;
  const char* topic;
  int result;
  const char* lines;  // joined with "|"
};

TEST_F(PlayFixture, LoadsTheLinesTheRequestAsksFor) {
  const load_case cases[] = {
      {"a\r\nb\r\nc\n", PLAY_FILE, 1, "", PLAY_LOADED, "a|b|c"},
      {"a\nb\nc", PLAY_FILE, 2, "", PLAY_LOADED, "b|c"},
      {"3\na\nb\nc\n", PLAY_FILE, 1, "", PLAY_LOADED, "a|b|c"},   // a count line is not played
      {"a\nb\nc\n", PLAY_LINE, 2, "", PLAY_LOADED, "b"},
      {"a\nb\n", PLAY_LINE, 5, "", PLAY_LOADED, ""},
      {"[one]\nx\n[Two]\ny\n\nz\n\n\n[three]\nw\n", PLAY_TOPIC, 1, "two", PLAY_LOADED, "y||z"},
      {"[one]\nx\n", PLAY_TOPIC, 1, "two", PLAY_NO_TOPIC, ""},
      {"1\nonly\n", PLAY_RANDOM, 1, "", PLAY_LOADED, "only"},
      {"", PLAY_RANDOM, 1, "", PLAY_LOADED, ""},                   // nothing to choose from
      {"0\na\nb\n", PLAY_RANDOM, 1, "", PLAY_LOADED, ""},
      {"-2\na\n", PLAY_RANDOM, 1, "", PLAY_LOADED, ""},
      // A Ctrl-Z (26) is a byte of its line, not the end of the file.
      {"a\x1a" "b\r\nc\r\n", PLAY_FILE, 1, "", PLAY_LOADED, "a\x1a" "b|c"},
      {"[one]\nx\x1a\n[two]\ny\n", PLAY_TOPIC, 1, "two", PLAY_LOADED, "y"},
      {"\x1a\nb\nc\n", PLAY_LINE, 3, "", PLAY_LOADED, "c"},
  };
  for (const load_case& c : cases) {
    // Zero-initialised, so lines starts null and the loader builds the list from scratch.
    play_request r = {};
    str_copy(r.file, write("load.txt", c.text).c_str(), sizeof r.file);
    r.type = c.type;
    r.chosen_line = c.chosen;
    str_copy(r.topic, c.topic, sizeof r.topic);
    EXPECT_EQ(c.result, play_file_load(&r, nullptr)) << c.text;
    std::string joined;
    for (line_list* n = r.lines; n; n = n->next) joined += (n == r.lines ? "" : "|") + std::string(n->text);
    EXPECT_EQ(c.lines, joined) << c.text;
    // line_count has to match the actual list length.
    EXPECT_EQ(line_list_count(r.lines), r.line_count);
    // The request is never queued, so each case frees its own list.
    line_list_free(r.lines);
  }
  play_request missing = {};
  str_copy(missing.file, (folder + "none.txt").c_str(), sizeof missing.file);
  // A file that does not exist gives PLAY_CANNOT_OPEN.
  EXPECT_EQ(PLAY_CANNOT_OPEN, play_file_load(&missing, nullptr));
}

TEST_F(PlayFixture, LinesGoOutAsTheyStandUnlessTheyAreCommands) {
  // The $identifier, %variable and "|" would be evaluated or split if the line ran as script, so
  // the plain cases prove the text goes out unchanged.
  std::string file = write("lines.txt", "$me %x | join #elsewhere\n");
  const struct {
    const char* switches;
    const char* sent;
  } cases[] = {
      {"", "PRIVMSG Bob :$me %x | join #elsewhere\n"},
      {"-n", "NOTICE Bob :$me %x | join #elsewhere\n"},
  };
  for (const auto& c : cases) {
    sent();
    ASSERT_EQ(1, run(std::string("/play ") + c.switches + " Bob \"" + file + "\" 10")) << c.switches;
    // One tick sends the single line. Because that was the last line, the request is removed and
    // play_queue becomes null.
    play_timer_tick();
    EXPECT_EQ(c.sent, sent()) << c.switches;
    EXPECT_EQ(nullptr, play_queue);
  }
  // -c asks for commands: those lines run as script.
  std::string commands = write("commands.txt", "set %log ran $me\n");
  ASSERT_EQ(1, run("/play -c Bob \"" + commands + "\" 10"));
  play_timer_tick();
  // %log holding "ran me" shows that the line ran as script and that $me was evaluated.
  EXPECT_EQ("ran me", log());
}

TEST_F(PlayFixture, TheQueuePlaysInTurnAndEndsOnce) {
  // The PLAYEND handler appends "end" and the file name to %log, so the test can count how many
  // times the event fires.
  script({"on *:PLAYEND:set %log %log end $nopath($filename)"});
  std::string first = write("first.txt", "one\n");
  std::string second = write("second.txt", "two\n");
  ASSERT_EQ(1, run("/play Bob \"" + first + "\" 10"));
  EXPECT_EQ("* Playing 'first.txt' to Bob with 10ms delay", last_line(status));
  ASSERT_EQ(1, run("/play Ann \"" + second + "\" 20"));
  EXPECT_EQ("* Queued 'second.txt' to Ann with 20ms delay", last_line(status));
  EXPECT_EQ("2", eval("$play(0)"));
  EXPECT_EQ("Ann", eval("$play(2)"));
  EXPECT_EQ("queued", eval("$play(Ann).status"));
  EXPECT_EQ("playing", eval("$play(1).status"));
  EXPECT_EQ(first, eval("$play(Bob).fname"));
  EXPECT_EQ("file 1 1 10", eval("$play(1).type $play(1).pos $play(1).lines $play(1).delay"));

  // Each tick sends one line. Bob's request ends after its only line, but %log stays empty:
  // PLAYEND fires only when the last request in the queue finishes.
  play_timer_tick();
  EXPECT_EQ("PRIVMSG Bob :one\n", sent());
  EXPECT_EQ("", log());
  EXPECT_EQ("1", eval("$play(0)"));
  play_timer_tick();
  EXPECT_EQ("PRIVMSG Ann :two\n", sent());
  EXPECT_EQ("* Playback of 'second.txt' complete", last_line(status));
  EXPECT_EQ("end second.txt", log());
  EXPECT_EQ("0", eval("$play(0)"));
}

TEST_F(PlayFixture, APriorityRequestPausesTheOneThatPlays) {
  std::string first = write("first.txt", "one\ntwo\n");
  std::string urgent = write("urgent.txt", "now\n");
  ASSERT_EQ(1, run("/play Bob \"" + first + "\" 10"));
  // -p starts the new request at once and pauses Bob. After Ann's only line is sent, Bob resumes
  // and the status window says so.
  ASSERT_EQ(1, run("/play -p Ann \"" + urgent + "\" 10"));
  EXPECT_EQ("* Playing 'urgent.txt' to Ann with 10ms delay", last_line(status));
  EXPECT_EQ("paused", eval("$play(Bob).status"));
  play_timer_tick();
  EXPECT_EQ("PRIVMSG Ann :now\n", sent());
  EXPECT_EQ("* Resuming 'first.txt' to Bob with 10ms delay", last_line(status));
}

TEST_F(PlayFixture, DisconnectingStopsTheWholeQueueWithoutTheEndEvent) {
  script({"on *:PLAYEND:set %log end"});
  std::string file = write("two.txt", "a\nb\n");
  ASSERT_EQ(1, run("/play Bob \"" + file + "\" 10"));
  ASSERT_EQ(1, run("/play -e Ann \"" + file + "\" 10"));
  // Losing the server empties the queue without PLAYEND, even for the -e request.
  play_stop_server();
  EXPECT_EQ(nullptr, play_queue);
  EXPECT_EQ("", log());
  // /play stop on an already empty queue still reports the queue as cleared and fires no event.
  ASSERT_EQ(1, run("/play stop"));
  EXPECT_EQ("* Play queue has been cleared", last_line(status));
  EXPECT_EQ("", log());
}

TEST_F(PlayFixture, RefusesWhatItCannotPlay) {
  std::string file = write("text.txt", "a\n");
  // A chat query window ("=Bob") is not a place /play sends to, so the command fails there with 0
  // and nothing is queued.
  HWND chat = window_create("=Bob", WINDOW_QUERY, QUERY_CHAT, 0);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(0, command_run_line(chat, ("/play \"" + file + "\"").c_str(), nullptr, COMMAND_MODE_COMMAND,
                                nullptr, nullptr));
  EXPECT_EQ("* /play: can't play to this window", last_line(chat));
  EXPECT_EQ(nullptr, play_queue);

  // A sound file returns 1 but queues nothing; the user is pointed to /splay.
  EXPECT_EQ(1, run("/play #chan x.mp3"));
  EXPECT_EQ("* /play: use /splay to play a sound file", last_line(status));
  EXPECT_EQ(nullptr, play_queue);

  // A missing file and an unknown topic both return 0 with their own messages.
  EXPECT_EQ(0, run("/play #chan \"" + folder + "none.txt\""));
  EXPECT_EQ("* /play: unable to open '" + folder + "none.txt'", last_line(status));
  EXPECT_EQ(0, run("/play -tnone #chan \"" + file + "\""));
  EXPECT_EQ("* /play: topic 'none' not found in 'text.txt'", last_line(status));

  // The limits hold for scripts: one request playing and one queued, then a refusal.
  ASSERT_EQ(1, run("/play -q1 #chan \"" + file + "\"", COMMAND_MODE_EVENT));
  ASSERT_EQ(1, run("/play -q1 #chan \"" + file + "\"", COMMAND_MODE_EVENT));
  EXPECT_EQ(0, run("/play -q1 #chan \"" + file + "\"", COMMAND_MODE_EVENT));
  EXPECT_EQ("* Play queue at max. size of 1", last_line(status));
  EXPECT_EQ(0, run("/play -m1 #chan \"" + file + "\"", COMMAND_MODE_EVENT));
  EXPECT_EQ("* User exceeded play request limit of 1", last_line(status));
  EXPECT_EQ(1, run("/play -q1 #chan \"" + file + "\""));  // typed: no limit
  EXPECT_EQ("3", eval("$play(#chan,0)"));

  // Without parameters /play opens the Add Play dialog.
  EXPECT_EQ(1, run("/play"));
  ASSERT_TRUE(play_add_dialog);
  // Destroying the dialog clears play_add_dialog.
  DestroyWindow(play_add_dialog);
  EXPECT_EQ(nullptr, play_add_dialog);
}

}  // namespace
