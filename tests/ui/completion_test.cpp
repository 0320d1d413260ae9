// The input history, the "/msg" nick history and Tab completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/child_window.h"
#include "ui/completion.h"
#include "ui/nicklist.h"
#include "input_fixture.h"

namespace {

std::vector<std::string> history_of(const window_rec* rec) {
  std::vector<std::string> lines;
  for (line_list* node = rec->input_history; node; node = node->next) lines.push_back(node->text);
  return lines;
}

std::vector<std::string> msg_nicks() {
  std::vector<std::string> nicks;
  for (line_list* node = msg_history; node; node = node->next) nicks.push_back(node->text);
  return nicks;
}

class CompletionTest : public InputFixture {};

}  // namespace

// ---------------------------------------------------------------- input history

TEST_F(CompletionTest, HistoryKeepsThirtyDistinctLinesAndMovesRepeatsToTheEnd) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  window_rec* rec = rec_of(status);
  for (int i = 1; i <= 31; i++) input_history_add(status, ("line" + std::to_string(i)).c_str());
  std::vector<std::string> lines = history_of(rec);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.front(), "line2");   // the oldest went
  EXPECT_EQ(lines.back(), "line31");

  input_history_add(status, "line5");   // an older line moves to the end
  lines = history_of(rec);
  EXPECT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.back(), "line5");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "line5"), 1);
  input_history_add(status, "");        // nothing for an empty line
  input_history_add(status, "LINE5");   // the comparison counts case
  EXPECT_EQ(history_of(rec).back(), "LINE5");
  EXPECT_EQ(history_of(rec).front(), "line3");
}

TEST_F(CompletionTest, UpAndDownWalkTheHistory) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  type(status, "");
  input_history_prev(status);   // nothing to walk yet
  EXPECT_EQ(input_fixture::beeps(), 1);
  for (const char* line : {"first", "second", "third"}) input_history_add(status, line);

  // Each step: the key, the editbox afterwards, the beeps so far.
  struct step {
    int key;
    const char* shown;
    int beeps;
  } steps[] = {
      {VK_UP, "third", 1},  {VK_UP, "second", 1}, {VK_UP, "first", 1},
      {VK_UP, "first", 2},  // the oldest: a beep
      {VK_DOWN, "second", 2}, {VK_DOWN, "third", 2},
      {VK_DOWN, "", 2},       // past the newest: empty
  };
  for (const step& s : steps) {
    window_key_command(status, s.key, 0, 0);
    EXPECT_EQ(editbox(status), s.shown) << (s.key == VK_UP ? "Up to " : "Down to ") << s.shown;
    EXPECT_EQ(caret(status), static_cast<int>(strlen(s.shown)));
    EXPECT_EQ(input_fixture::beeps(), s.beeps) << s.shown;
  }
}

TEST_F(CompletionTest, UnsentTextSurvivesTheWalk) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  input_history_add(status, "sent");
  type(status, "draft");
  window_key_command(status, VK_UP, 0, 0);     // the draft is kept, the line before shown
  EXPECT_EQ(editbox(status), "sent");
  window_key_command(status, VK_DOWN, 0, 0);   // back to the draft
  EXPECT_EQ(editbox(status), "draft");

  // Down on a typed line stores it without sending it and empties the editbox.
  type(status, "later");
  msg_cycle_reset();
  for (line_list* node = rec_of(status)->input_history; node; node = node->next) node->tag = 0;
  window_key_command(status, VK_DOWN, 0, 0);
  EXPECT_EQ(editbox(status), "");
  EXPECT_EQ(history_of(rec_of(status)).back(), "later");
  window_key_command(status, VK_DOWN, 0, 0);   // nothing typed: a beep
  EXPECT_EQ(input_fixture::beeps(), 1);
}

// ---------------------------------------------------------------- "/msg" history

TEST_F(CompletionTest, MsgHistoryStoresNicksOnce) {
  for (const char* nick : {"a", "b", "server.name", "me", "ME", "", "c", "A"}) msg_history_add(nick);
  EXPECT_EQ(msg_nicks(), (std::vector<std::string>{"b", "c", "A"}));
  for (int i = 0; i < 25; i++) msg_history_add(("n" + std::to_string(i)).c_str());
  std::vector<std::string> nicks = msg_nicks();
  ASSERT_EQ(nicks.size(), 20u);
  EXPECT_EQ(nicks.front(), "n5");
  msg_history_rename("N24", "renamed");
  EXPECT_EQ(msg_nicks().back(), "renamed");
  EXPECT_EQ(msg_history_remove(nullptr, "RENAMED"), 1);
  EXPECT_EQ(msg_history_remove(nullptr, "renamed"), 0);
  EXPECT_EQ(msg_nicks().size(), 19u);
}

TEST_F(CompletionTest, TabCyclesTheMsgHistoryFromAnEmptyEditbox) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  for (const char* nick : {"a", "b", "c"}) msg_history_add(nick);
  type(status, "");
  const char* expected[] = {"/msg c ", "/msg b ", "/msg a ", "", "/msg c ", "/msg b "};
  for (const char* shown : expected) {
    window_key_command(status, VK_TAB, 0, 0);
    EXPECT_EQ(editbox(status), shown);
  }
  EXPECT_EQ(input_fixture::beeps(), 0);

  // Ctrl+D takes the nick shown off the history.
  ASSERT_EQ(msg_history_remove(status, nullptr), 1);
  EXPECT_EQ(msg_nicks(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(editbox(status), "");
}

TEST_F(CompletionTest, CyclingStartsOnlyFromAnEmptyEditbox) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  msg_history_add("a");
  type(status, "/msg a ");   // typed by hand: Tab starts the cycle over
  window_key_command(status, VK_TAB, 0, 0);
  EXPECT_EQ(editbox(status), "/msg a ");
  line_list_free(msg_history);
  msg_history = nullptr;
  msg_cycle_reset();
  type(status, "");
  window_key_command(status, VK_TAB, 0, 0);   // an empty history beeps
  EXPECT_EQ(input_fixture::beeps(), 1);
}

// ---------------------------------------------------------------- Tab completion

class NickCompletionTest : public CompletionTest {
 protected:
  HWND channel = nullptr;
  void SetUp() override {
    CompletionTest::SetUp();
    make(STATUS_WINDOW_NAME, WINDOW_STATUS);
    channel = make("#c", WINDOW_CHANNEL);
    window_rec* rec = rec_of(channel);
    nick_listbox_update(rec, "Carol", "Carol", rank_of_symbol('@'));
    nick_listbox_update(rec, "Bob", "Bob", 0);
    nick_listbox_update(rec, "bobby", "bobby", 0);
    nick_listbox_update(rec, "dave", "dave", rank_of_symbol('+'));
  }
  // Presses Tab in the editbox as it stands; the editbox afterwards.
  std::string tab() {
    window_key_command(channel, VK_TAB, 0, 0);
    return editbox(channel);
  }
};

TEST_F(NickCompletionTest, TabTakesTheNextMatchingNickEachTime) {
  type(channel, "bo");
  EXPECT_EQ(tab(), "Bob");
  EXPECT_EQ(tab(), "bobby");
  EXPECT_EQ(tab(), "Bob");
  EXPECT_EQ(caret(channel), 3);
  EXPECT_EQ(input_fixture::beeps(), 0);
}

TEST_F(NickCompletionTest, TheWordAtTheCaretIsCompleted) {
  struct completion_case {
    const char* typed;
    int caret;
    const char* completed;
  } cases[] = {
      {"hi bo there", 5, "hi Bob there"},   // the text after the word stays
      {"ca", -1, "Carol"},                  // the row's prefix symbol is not taken
      {"@ca", -1, "@Carol"},                // a typed symbol keeps to rows that have it
      {"x,da", -1, "x,dave"},               // a comma starts the word
      {"f($a,b) DA", -1, "f($a,b) dave"},
      {"=bobb", -1, "=bobby"},
  };
  for (const completion_case& c : cases) {
    msg_cycle_reset();
    completion_nick_index = -1;
    type(channel, c.typed, c.caret);
    EXPECT_EQ(tab(), c.completed) << c.typed;
  }
  EXPECT_EQ(input_fixture::beeps(), 0);
}

TEST_F(NickCompletionTest, WordsThatCannotBeCompletedBeep) {
  const std::string words[] = {"zz", "hello ", "@", std::string(91, 'b')};
  int beeps = 0;
  for (const std::string& word : words) {
    msg_cycle_reset();
    type(channel, word.c_str());
    std::string before = editbox(channel);
    EXPECT_EQ(tab(), before) << word;
    EXPECT_EQ(input_fixture::beeps(), ++beeps) << word;
  }
}

TEST_F(NickCompletionTest, IdentifiersAndChannelsFolderEntries) {
  type(channel, "say $calc(2*3)");
  EXPECT_EQ(tab(), "say 6");
  ini_set("chanfolder", "n0", "#varn key");
  ini_set("chanfolder", "n1", "#other");
  ini_set("chanfolder", "n2", "#vx");
  msg_cycle_reset();
  type(channel, "/join #v");
  EXPECT_EQ(tab(), "/join #varn");
  EXPECT_EQ(tab(), "/join #vx");
  EXPECT_EQ(tab(), "/join #varn");
}

TEST_F(NickCompletionTest, TheProgramsOwnTextChangeKeepsTheRunGoing) {
  // The editbox's change notification while the program sets the text is not the user's.
  type(channel, "bo");
  EXPECT_EQ(tab(), "Bob");
  window_rec* rec = rec_of(channel);
  LPARAM box = reinterpret_cast<LPARAM>(rec->editbox);
  editbox_text_setting = 1;
  SendMessageA(channel, WM_COMMAND, MAKEWPARAM(WINDOW_EDITBOX_ID, EN_CHANGE), box);
  editbox_text_setting = 0;
  EXPECT_STREQ(completion_prefix, "bo");
  EXPECT_EQ(tab(), "bobby");
  // The user's own change ends the run.
  SendMessageA(channel, WM_COMMAND, MAKEWPARAM(WINDOW_EDITBOX_ID, EN_CHANGE), box);
  EXPECT_STREQ(completion_prefix, "");
}

TEST_F(CompletionTest, QueryWindowsCompleteTheirPartner) {
  make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  HWND query = make("Partner", WINDOW_QUERY, QUERY_PRIVATE);
  type(query, "hello pa");
  window_key_command(query, VK_TAB, 0, 0);
  EXPECT_EQ(editbox(query), "hello Partner");
}
