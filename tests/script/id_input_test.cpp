// $input and $?: what they hand the input dialog and the value they make of its answer.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "core/util.h"
#include "script/id_input.h"
#include "eval_fixture.h"

namespace {

// Records what the dialog was last handed and scripts its answer and typed text. It is reset
// before each case.
struct asked_rec {
  int calls = 0;
  std::string prompt, title, reply;
  int style = -1;
  int answer = 1;            // what the stand-in user answers
  std::string typed;         // and types
} asked;

// Stands in for the real dialog. Null texts are recorded as empty, and the typed text is copied
// into out, cut to size.
int stand_in_dialog(HWND, const char* prompt, int style, const char* title, const char* reply,
                    char* out, size_t size) {
  asked.calls++;
  asked.prompt = prompt ? prompt : "";
  asked.title = title ? title : "";
  asked.reply = reply ? reply : "";
  asked.style = style;
  str_copy(out, asked.typed.c_str(), size);
  return asked.answer;
}

class InputIdentifierTest : public EvalFixture {
 protected:
  int (*saved)(HWND, const char*, int, const char*, const char*, char*, size_t) = nullptr;
  void SetUp() override {
    EvalFixture::SetUp();
    saved = identifier_input_dialog;
    identifier_input_dialog = stand_in_dialog;
    asked = asked_rec();
  }
  void TearDown() override {
    identifier_input_dialog = saved;
    EvalFixture::TearDown();
  }
};

}  // namespace

// Style 2, hidden input, reaches the dialog as 3, and so does $?*. For style 16 the answer 2 means
// $no and 0 means $cancel. A cancelled text question gives an empty value even when text was
// typed, and $?! gives $true or $false where style 8 gives $yes or $no.
TEST_F(InputIdentifierTest, AnswersBecomeValuesByTheFormOfTheQuestion) {
  struct answer_case {
    const char* line;
    int answer;
    const char* typed;
    const char* value;
    int style;   // the style the dialog was given
  };
  const answer_case cases[] = {
      {"$input(Name?,1,Who,guest)", 1, "bob", "bob", 1},
      {"$input(Name?,1)", 0, "bob", "", 1},           // cancelled: nothing typed counts
      {"$input(Secret,2)", 1, "pw", "pw", 3},         // hidden input shows the field too
      {"$input(Sure?,8)", 1, "", "$yes", 8},
      {"$input(Sure?,8)", 0, "", "$no", 8},
      {"$input(Save?,16)", 2, "", "$no", 16},
      {"$input(Save?,16)", 0, "", "$cancel", 16},
      {"$input(Done,4)", 1, "", "$ok", 4},
      {"$input(Go on?)", 1, "", "$ok", 0},
      {"$input(Go on?)", 0, "", "$cancel", 0},
      {"$?=Nick", 1, "alice", "alice", 1},
      {"$?*=Password", 1, "hush", "hush", 3},
      {"$?!=Proceed", 1, "", "$true", 8},
      {"$?!=Proceed", 0, "", "$false", 8},
  };
  for (const answer_case& c : cases) {
    asked = asked_rec();
    asked.answer = c.answer;
    asked.typed = c.typed;
    evaluated e = eval(c.line);
    // 1 means the line evaluated without error.
    EXPECT_EQ(e.result, 1) << c.line << " error: " << e.error;
    EXPECT_EQ(e.text, c.value) << c.line;
    EXPECT_EQ(asked.calls, 1) << c.line;
    EXPECT_EQ(asked.style, c.style) << c.line;
  }
}

TEST_F(InputIdentifierTest, PromptTitleAndDefaultReachTheDialog) {
  asked.typed = "x";
  eval("$input(Your name:,1,Asking,guest)");
  EXPECT_EQ(asked.prompt, "Your name:");
  EXPECT_EQ(asked.title, "Asking");
  EXPECT_EQ(asked.reply, "guest");
  eval("$?=Nick");
  EXPECT_EQ(asked.prompt, "Nick");
}

TEST_F(InputIdentifierTest, NotAskedFromAnEvent) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {{"echo $input(x,1)", "* $input: can't use in an event"},
               {"echo $?=x", "* $?: can't use in an event"}};
  for (const auto& c : cases) {
    error_text[0] = 0;
    // The run is built by hand so that source_mode can mark the line as coming from an event.
    line_list* words = identifier_words_make(c.line, nullptr);
    identifier_run run = {};
    run.words = words;
    run.result = l;
    run.work_a = a;
    run.work_b = b;
    run.locals = locals;
    run.source_mode = 1;   // a line of an event
    int result;
    // -1 means the evaluator has more to do, so it is called until it returns anything else. Here
    // that is 0, an error, before any dialog opens.
    while ((result = identifier_evaluator(&run)) == -1) {
    }
    line_list_free(run.words);
    EXPECT_EQ(result, 0) << c.line;
    EXPECT_STREQ(error_text, c.error) << c.line;
  }
  // Neither form reached the dialog.
  EXPECT_EQ(asked.calls, 0);
}
