// Editbox input: Enter, pasted blocks, the INPUT event, the short inputs and the
// control-code keys.
#include "script_fixture.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../ui/input_fixture.h"
#include "remote/editbox_input.h"
#include "remote/events.h"
#include "script/command.h"
#include "script/text_value.h"
#include "ui/keyboard.h"

namespace {

struct run_line {
  std::string text;
  int mode;
};
std::vector<run_line> ran;
std::vector<std::string> inputs;
HWND close_on_first_run;

int record_run(HWND window, const char* text, int mode) {
  ran.push_back({text, mode});
  if (close_on_first_run == window) DestroyWindow(window);
  return 1;
}

// INPUT halts the lines whose first word is "hi".
int input_event(irc_message*, const char* name, int code, int pass) {
  EXPECT_STREQ(name, "INPUT");
  EXPECT_EQ(code, EVENT_INPUT);
  EXPECT_EQ(pass, 0);
  EXPECT_EQ(event_window, active_window);
  inputs.push_back(editbox_last_command ? editbox_last_command : "");
  std::string line = editbox_last_command ? editbox_last_command : "";
  return line.rfind("hi ", 0) == 0 || line == "hi" ? 0 : 1;
}

void keys_down(std::initializer_list<int> keys) {
  BYTE state[256] = {};
  for (int key : keys) state[key] = 0x80;
  SetKeyboardState(state);
}

class EditboxInputTest : public InputFixture {
 protected:
  HWND status = nullptr;
  void SetUp() override {
    InputFixture::SetUp();
    ran.clear();
    inputs.clear();
    close_on_first_run = nullptr;
    editbox_run_line = record_run;
    free(editbox_last_command);
    editbox_last_command = nullptr;
    status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
    active_window = status;
    keys_down({});
  }
  void TearDown() override {
    keys_down({});
    editbox_run_line = [](HWND w, const char* t, int m) {
      return command_run_line(w, t, nullptr, m, nullptr, nullptr);
    };
    window_event_raise = event_trigger;
    InputFixture::TearDown();
  }
  void enter(const char* text, int mode = 0, int caret = -1, bool noted = false) {
    type(status, text, caret);
    keyboard_enter_noted = noted ? 1 : 0;
    editbox_enter(status, mode);
  }
};

}  // namespace

TEST_F(EditboxInputTest, EachLineIsRunInOrder) {
  // A long command line is run as its first 949 characters; a long text line goes whole.
  std::string long_line = "/" + std::string(1199, 'x');
  struct enter_case {
    std::string text;
    int caret;
    bool noted;   // the Enter key put the line break there
    std::vector<std::string> lines;
  } cases[] = {
      {"hello", 2, true, {"hello"}},   // Enter sends the whole line wherever the caret is
      {"rich\rlines", -1, false, {"rich", "lines"}},
      {"one\r\ntwo\r\n\r\nthree", -1, false, {"one", "two", "three"}},   // a pasted block
      {"a\nb", -1, false, {"a", "b"}},
      {std::string(1200, 'y'), -1, false, {std::string(1200, 'y')}},
      {long_line, -1, false, {"/" + std::string(948, 'x')}},
  };
  for (const enter_case& c : cases) {
    ran.clear();
    enter(c.text.c_str(), 0, c.caret, c.noted);
    std::vector<std::string> texts;
    for (const run_line& r : ran) {
      texts.push_back(r.text);
      EXPECT_EQ(r.mode, COMMAND_MODE_TYPED);
    }
    EXPECT_EQ(texts, c.lines) << c.text.substr(0, 20);
    EXPECT_EQ(editbox(status), "");
  }
  // Every line went into the history; the last one is the last command.
  window_rec* rec = rec_of(status);
  EXPECT_STREQ(rec->input_history->prev->text, ("/" + std::string(948, 'x')).c_str());
  EXPECT_STREQ(rec->input_history->prev->prev->text, std::string(949, 'y').c_str());
  EXPECT_STREQ(editbox_last_command, ("/" + std::string(948, 'x')).c_str());
  EXPECT_EQ(input_fixture::beeps(), 0);
}

TEST_F(EditboxInputTest, CtrlEnterSendsTheLineAsText) {
  keys_down({VK_RETURN, VK_CONTROL});
  enter("/join #x", 1, -1, true);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].text, "/join #x");
  EXPECT_EQ(ran[0].mode, COMMAND_MODE_TEXT);
  // Ctrl held for a paste (Ctrl+V) is no Ctrl+Enter.
  keys_down({VK_CONTROL});
  ran.clear();
  enter("/echo a\r\n/echo b");
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[1].mode, COMMAND_MODE_TYPED);
}

// While the lines of one Enter run, $ctrlenter says whether Ctrl was held with Enter and
// $inpaste whether the text was a pasted block; afterwards both are "$false".
static std::vector<std::string> key_states;
static int record_key_state(HWND, const char*, int) {
  key_states.push_back(text_value("$ctrlenter $inpaste"));
  return 1;
}

TEST_F(EditboxInputTest, CtrlEnterAndPasteAreKnownWhileTheLinesRun) {
  struct key_case {
    std::vector<int> keys;
    const char* text;
    bool noted;
    std::vector<std::string> states;
  } cases[] = {
      {{VK_RETURN}, "hello", true, {"$false $false"}},
      {{VK_RETURN, VK_CONTROL}, "/join #x", true, {"$true $false"}},
      {{}, "one\r\ntwo", false, {"$false $true", "$false $true"}},
      {{VK_RETURN}, "one\r\ntwo", true, {"$false $true", "$false $true"}},
      {{VK_RETURN}, "typed\r\n", true, {"$false $false"}},
  };
  editbox_run_line = record_key_state;
  for (const key_case& c : cases) {
    key_states.clear();
    BYTE state[256] = {};
    for (int key : c.keys) state[key] = 0x80;
    SetKeyboardState(state);
    enter(c.text, c.noted ? 1 : 0, -1, c.noted);
    EXPECT_EQ(key_states, c.states) << c.text;
    EXPECT_EQ(text_value("$ctrlenter $inpaste"), "$false $false") << c.text;
  }
}

TEST_F(EditboxInputTest, ShortInputsRecallEarlierText) {
  enter("/!", 1);   // no last command yet
  EXPECT_EQ(input_fixture::beeps(), 1);
  enter("", 1);     // an empty editbox
  EXPECT_EQ(input_fixture::beeps(), 2);
  enter("/echo first", 1, -1, true);
  enter("/echo second", 1, -1, true);
  ran.clear();
  enter("/", 1, -1, true);
  EXPECT_EQ(editbox(status), "/echo second");
  enter("/!", 1);
  EXPECT_EQ(editbox(status), "/echo second");
  EXPECT_EQ(caret(status), 12);
  EXPECT_TRUE(ran.empty());
}

TEST_F(EditboxInputTest, InputCanHaltALineAndTheOthersGo) {
  option_set(OPT_REMOTE_ENABLED, 1);
  window_event_raise = input_event;
  enter("hi there\r\nhello\r\nhi\r\nbye");
  EXPECT_EQ(inputs, (std::vector<std::string>{"hi there", "hello", "hi", "bye"}));
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].text, "hello");
  EXPECT_EQ(ran[1].text, "bye");
}

TEST_F(EditboxInputTest, AWindowClosedByItsCommandEndsTheLines) {
  HWND channel = make("#c", WINDOW_CHANNEL);
  close_on_first_run = channel;
  type(channel, "one\r\ntwo\r\nthree");
  editbox_enter(channel, 0);
  EXPECT_FALSE(IsWindow(channel));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].text, "one");
}

TEST_F(EditboxInputTest, ControlCodeKeysInsertAtTheCaretOrAroundTheSelection) {
  struct key_case {
    const char* text;
    int start, end;
    bool shift;
    int code;
    const char* result;
    int sel_start, sel_end;
  } cases[] = {
      {"ab", 1, 1, false, 2, "a\x02" "b", 2, 2},
      {"ab", 1, 1, true, 2, "a\x02\x02" "b", 2, 2},   // a pair, the caret between
      {"abcd", 1, 3, false, 31, "a\x1f" "bc\x1f" "d", 2, 4},   // the selection enclosed
      {"", 0, 0, false, 3, "\x03", 1, 1},
  };
  window_rec* rec = rec_of(status);
  for (const key_case& c : cases) {
    type(status, c.text);
    SendMessageA(rec->editbox, EM_SETSEL, c.start, c.end);
    keys_down(c.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
    EXPECT_EQ(editbox_key(c.code), 1);
    EXPECT_EQ(editbox(status), c.result) << c.text;
    DWORD start = 0, end = 0;
    SendMessageA(rec->editbox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(static_cast<int>(start), c.sel_start) << c.text;
    EXPECT_EQ(static_cast<int>(end), c.sel_end) << c.text;
  }
  // Without an edit field in focus: a beep.
  SetFocus(nullptr);
  EXPECT_EQ(editbox_key(2), 0);
  EXPECT_EQ(input_fixture::beeps(), 1);
}

// Lines typed into a channel window's editbox on their whole way: the INPUT lines of a loaded
// script, the command executor, and the server connection, whose peer reads what was sent.
class EditboxChannelTest : public ScriptFixture {
 protected:
  HWND channel = nullptr;
  void SetUp() override {
    ScriptFixture::SetUp();
    keys_down({});
    channel = open_channel("#c", {"me", "peer"})->hwnd;
  }
  void enter(const std::string& text) {
    SetWindowTextA(window_find_by_hwnd(channel)->editbox, text.c_str());
    editbox_enter(channel, 0);
  }
  // The texts of the PRIVMSG lines the server received for the channel.
  std::vector<std::string> said() {
    std::vector<std::string> texts;
    const std::string head = "PRIVMSG #c :";
    std::string received = sent();
    for (size_t at = 0; at < received.size();) {
      size_t end = received.find('\n', at);
      if (end == std::string::npos) end = received.size();
      std::string one = received.substr(at, end - at);
      if (!one.empty() && one.back() == '\r') one.pop_back();
      if (one.rfind(head, 0) == 0) texts.push_back(one.substr(head.size()));
      at = end + 1;
    }
    return texts;
  }
};

TEST_F(EditboxChannelTest, InputLinesReadTheTypedLineAndMayHaltIt) {
  script({"on 1:INPUT:#:set %log %log $1- $+ ;"}, "a.vrn");
  script({"on 1:INPUT:#:if ($1 == hi) halt"}, "b.vrn");
  clear_log();
  enter("hi there\r\nhello there\r\nhi\r\nhigh noon");
  EXPECT_EQ("hi there; hello there; hi; high noon;", log());
  EXPECT_EQ((std::vector<std::string>{"hello there", "high noon"}), said());
  // A command line is offered whole too, and halting it keeps it from running.
  scripts_clear();
  script({"on 1:INPUT:#:if (not isin $1-) halt"});
  enter("/quote PRIVMSG #c :not sent\r\n/quote PRIVMSG #c :sent");
  EXPECT_EQ((std::vector<std::string>{"sent"}), said());
}

// A text line goes whole: INPUT is raised once for it (its $1- holds at most 949 characters),
// and the sender cuts it into messages, so that the peer gets all of it in order. A command
// line runs as its first 949 characters: the rest is never said as text.
TEST_F(EditboxChannelTest, LongTextLinesGoWholeAndLongCommandLinesAreCutAt949) {
  script({"on 1:INPUT:#:set %log %log $len($1-)"});
  struct long_case {
    size_t length;
    const char* inputs;
    const char* head;   // a command that says the line's first piece, or none
  } cases[] = {
      {949, "949", ""},
      {950, "949", ""},
      {2000, "949", ""},
      {2000, "949", "/say "},
  };
  for (const long_case& c : cases) {
    std::string text;
    for (size_t i = strlen(c.head); i < c.length; i++)
      text += "abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7 + i / 36) % 36];
    clear_log();
    enter(c.head + text);
    EXPECT_EQ(c.inputs, log()) << c.length;
    std::string joined;
    for (const std::string& piece : said()) {
      EXPECT_LE(piece.size(), 949u);
      joined += piece;
    }
    EXPECT_EQ(c.head[0] ? text.substr(0, 949 - strlen(c.head)) : text, joined) << c.length;
  }
}
