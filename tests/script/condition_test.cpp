// Conditions: the value comparator, operators, one comparison, whole conditions with "&&"
// and "||", and the split of a condition line into condition and body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/argv.h"
#include "irc/ignore.h"
#include "irc/notify.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/condition.h"
#include "script/identifier.h"
#include "script/protect.h"

namespace {

// A word list of values: the text cut at blanks ("" makes one empty word).
line_list* words_of(const std::vector<std::string>& words) {
  line_list* list = nullptr;
  for (const std::string& word : words) list = line_list_insert(list, word.c_str(), LINE_APPEND, 1);
  return list;
}

int evaluate(const std::vector<std::string>& words) {
  line_list* list = words_of(words);
  int result = condition_evaluate(list);
  line_list_free(list);
  return result;
}

}  // namespace

// condition_compare returns 0, 1 or 2 for less, equal or greater, and the last two arguments flag
// an empty value. Two numbers compare by value: "1.50" equals "1.5", and "10" beats "9". Once
// either side is not a number, the order is text order: "10" against "9a" gives 0 because '1'
// sorts before '9'. COMPARE_CASE puts "a" above "A". COMPARE_MULTIPLE gives 1 when b is a whole
// multiple of a: 3 into 9, or 2.5 into 5 twice. It gives 0 for 4, for 0 and for a non-number.
TEST(ConditionCompare, NumbersTextsAndMultiples) {
  struct row {
    const char* a;
    const char* b;
    int mode;
    int expected;
  };
  const row rows[] = {
      {"10", "9", COMPARE_TEXT, 2},     {"9", "10", COMPARE_TEXT, 0},
      {"10", "9a", COMPARE_TEXT, 0},    {"1.50", "1.5", COMPARE_TEXT, 1},
      {"-3", "2", COMPARE_TEXT, 0},     {"a", "A", COMPARE_TEXT, 1},
      {"a", "A", COMPARE_CASE, 2},      {"abc", "abd", COMPARE_CASE, 0},
      {"", "", COMPARE_TEXT, 1},        {"", "a", COMPARE_TEXT, 0},
      {"3", "9", COMPARE_MULTIPLE, 1},  {"4", "9", COMPARE_MULTIPLE, 0},
      {"0", "9", COMPARE_MULTIPLE, 0},  {"a", "9", COMPARE_MULTIPLE, 0},
      {"2.5", "5", COMPARE_MULTIPLE, 1},
  };
  // The streamed text names the failing row, since every row shares this one assertion.
  for (const row& r : rows)
    EXPECT_EQ(condition_compare(r.a, r.b, r.mode, !r.a[0], !r.b[0]), r.expected)
        << r.a << " vs " << r.b << " mode " << r.mode;
}

// Whole numbers are compared without long doubles: the order must be the one they give.
TEST(ConditionCompare, WholeNumbersAgreeWithTheLongDoubleOrder) {
  // The values mix signs, leading zeros, decimals with a missing side, 18-digit numbers that
  // differ in their last digit, and 20-digit numbers beyond the signed 64-bit range, along with
  // non-numbers and the empty value.
  const char* const values[] = {
      "0", "-0", "+0", "7", "007", "+7", "-7", "10", "9", "1.0", "0.5", "-0.5",
      "999999999999999999", "1000000000000000000", "-999999999999999999",
      "999999999999999998", "12345678901234567890", "12345678901234567891",
      "000000000000000000000001", "5.", ".5", "abc", "",
  };
  // The nested loops try every ordered pair of the 23 values, 529 comparisons, so both argument
  // orders are covered.
  for (const char* a : values) {
    for (const char* b : values) {
      int expected;
      // The reference order for two numbers comes from strtold, so "007", "+7" and "7" are
      // expected to compare equal.
      if (is_number(a) && is_number(b)) {
        long double x = strtold(a, nullptr), y = strtold(b, nullptr);
        expected = x < y ? 0 : (x == y ? 1 : 2);
      } else {
        // Any pair with a non-number falls back to _stricmp's case-blind order; for example, "abc"
        // against "" gives 2.
        int difference = _stricmp(a, b);
        expected = difference < 0 ? 0 : (difference == 0 ? 1 : 2);
      }
      EXPECT_EQ(condition_compare(a, b, COMPARE_TEXT, !a[0], !b[0]), expected) << a << " vs " << b;
    }
  }
}

TEST(ConditionOperator, RecognisesEveryOperatorAndNegation) {
  // These are 33 operator words, where "\\\\" in source is the two-backslash operator. Each must
  // be found both bare and with a leading "!".
  const char* operators[] = {"=",      "==",      "===",      "<",        "<=",       ">",
                             ">=",     "&",       "//",       "\\\\",     "isnum",    "isletter",
                             "isalnum", "isalpha", "isin",    "isincs",   "iswm",     "ischan",
                             "ison",   "isop",    "ishop",    "ishelp",   "isvoice",  "isvo",
                             "isowner", "isreg",  "isban",    "isaop",    "isauto",   "isavoice",
                             "isprotect", "isnotify", "isignore"};
  for (const char* op : operators) {
    EXPECT_EQ(condition_operator_find(op), 1) << op;
    EXPECT_EQ(condition_operator_find((std::string("!") + op).c_str()), 1) << op;
  }
  // A lone "!", the empty word, a reversed "=>", unknown "is" words, a doubled "!!" and a single
  // backslash are all rejected with 0.
  const char* others[] = {"!", "", "=>", "isfoo", "is", "a", "!!=", "\\"};
  for (const char* word : others) EXPECT_EQ(condition_operator_find(word), 0) << word;
}

// Each row is value 1, an operator and value 2, and several words after the operator form one
// value 2. That is why "hello world" equals "hello" "world". A value standing alone is false only
// when it is "0", "$false" in any case, or empty; "00" is true. A "!" on an order operator changes
// nothing. "//" is true when value 2 is a multiple of value 1. "\\\\" gives the opposite of "//",
// except that "0" gives 0 for "//" and 1 for "\\\\". An isnum range "1-10" includes both ends, and
// "10-" has no upper end.
TEST(ConditionEvaluate, EveryOperator) {
  struct row {
    std::vector<std::string> words;
    int expected;
  };
  const row rows[] = {
      // value 1 alone
      {{"0"}, 0}, {{"$false"}, 0}, {{"$FALSE"}, 0}, {{""}, 0}, {{"00"}, 1}, {{"abc"}, 1},
      // equality
      {{"a", "==", "A"}, 1}, {{"a", "=", "b"}, 0}, {{"a", "!=", "b"}, 1}, {{"a", "!==", "A"}, 0},
      {{"a", "===", "A"}, 0}, {{"a", "===", "a"}, 1}, {{"a", "!===", "A"}, 1},
      {{"hello world", "==", "hello", "world"}, 1},
      // order: numbers, texts, "!" without effect
      {{"10", ">", "9"}, 1}, {{"10", ">", "9a"}, 0}, {{"2", "<", "10"}, 1},
      {{"2", "!<", "10"}, 1}, {{"5", "<=", "5"}, 1}, {{"6", "<=", "5"}, 0},
      {{"5", ">=", "5"}, 1}, {{"4", "!>=", "5"}, 0}, {{"b", ">", "a"}, 1},
      // bits
      {{"5", "&", "4"}, 1}, {{"5", "&", "2"}, 0}, {{"5", "!&", "2"}, 1}, {{"5", "&"}, 0},
      {{"5", "!&"}, 1},
      // multiples
      {{"3", "//", "9"}, 1}, {{"0", "//", "9"}, 0}, {{"0", "\\\\", "9"}, 1},
      {{"4", "\\\\", "9"}, 1}, {{"3", "\\\\", "9"}, 0}, {{"3", "!//", "9"}, 0},
      // isnum
      {{"5", "isnum", "1-10"}, 1}, {{"5", "isnum", "-4"}, 0}, {{"5", "isnum"}, 1},
      {{"x", "isnum"}, 0}, {{"5", "isnum", "5"}, 1}, {{"5", "isnum", "6-"}, 0},
      {{"5", "isnum", "-5"}, 0}, {{"12", "isnum", "10-"}, 1}, {{"x", "!isnum"}, 1},
      // letters
      {{"abc", "isletter"}, 1}, {{"1bc", "isletter"}, 0}, {{"b", "isletter", "abc"}, 1},
      {{"d", "isletter", "abc"}, 0}, {{"ab12", "isalnum"}, 1}, {{"ab-1", "isalnum"}, 0},
      {{"abc", "isalpha"}, 1}, {{"ab1", "isalpha"}, 0},
      // in
      {{"ell", "isin", "HELLO"}, 1}, {{"a", "!isin", "b"}, 1}, {{"ELL", "isincs", "HELLO"}, 1},
      {{"ell", "isincs", "HELLO"}, 0},
      // wildcards ignore case
      {{"*.COM", "iswm", "host.example.com"}, 1}, {{"a?c", "iswm", "ABC"}, 1},
      {{"a?c", "iswm", "abbc"}, 0}, {{"a*", "!iswm", "bcd"}, 1},
      // channel operators without a channel window
      {{"#none", "ischan"}, 0}, {{"nick", "ison", "#none"}, 0}, {{"nick", "isop", "#none"}, 0},
      {{"nick", "isban", ""}, 0}, {{"nick", "!isban", ""}, 1},
  };
  // Each word is shown in brackets so that empty words stay visible in a failure message.
  for (const row& r : rows) {
    std::string shown;
    for (const std::string& w : r.words) shown += "[" + w + "]";
    EXPECT_EQ(evaluate(r.words), r.expected) << shown;
  }
}

// An empty value 1 decides these operators by the negation alone: 0 for the bare form and 1 for
// the "!" form.
TEST(ConditionEvaluate, EmptyValueGivesTheNegationFlag) {
  EXPECT_EQ(evaluate({"", "isalnum"}), 0);
  EXPECT_EQ(evaluate({"", "!isalnum"}), 1);
  EXPECT_EQ(evaluate({"", "isalpha"}), 0);
  EXPECT_EQ(evaluate({"", "!isalpha"}), 1);
  EXPECT_EQ(evaluate({"", "&", "1"}), 0);
  EXPECT_EQ(evaluate({"", "!&", "1"}), 1);
}

// condition_error is a global, so each check reads it right after the call that set it. An unknown
// operator also records its word.
TEST(ConditionEvaluate, ErrorsAreTold) {
  EXPECT_EQ(evaluate({"a", "foo", "b"}), -1);
  EXPECT_EQ(condition_error, CONDITION_ERROR_OPERATOR_WORD);
  EXPECT_STREQ(condition_error_word, "foo");
  EXPECT_EQ(evaluate({"a", "!", "b"}), -1);
  EXPECT_EQ(condition_error, CONDITION_ERROR_OPERATOR);
  EXPECT_EQ(condition_evaluate(nullptr), -1);
  EXPECT_EQ(condition_error, CONDITION_ERROR_FORMAT);
}

// identifier_ifmatch is reset first. A true comparison stores value 1 ("*lo") there, and a false
// one leaves the earlier value in place.
TEST(ConditionEvaluate, TrueComparisonKeepsValueOne) {
  identifier_ifmatch[0] = 0;
  EXPECT_EQ(evaluate({"*lo", "iswm", "hello"}), 1);
  EXPECT_STREQ(identifier_ifmatch, "*lo");
  EXPECT_EQ(evaluate({"x", "==", "y"}), 0);
  EXPECT_STREQ(identifier_ifmatch, "*lo");
}

namespace {

// Evaluates "%name" words from a table and records every word it was given.
struct fake_evaluator {
  // The values map "%name" words to their values, and a name not in the table evaluates to "".
  std::map<std::string, std::string> values;
  // These are the texts as the evaluator received them, in order. They let a test prove that a
  // skipped part was never evaluated.
  std::vector<std::string> seen;
};

// Each "%name" word is replaced in place: the old text is freed and a _strdup copy of the value
// takes its place. A "!%name" word becomes "1" when the value is empty or "0", and "0" otherwise.
// Returning 0 on "$fail" is what condition_decide reports as an evaluation error.
int fake_evaluate(line_list** words, void* context) {
  fake_evaluator& fake = *static_cast<fake_evaluator*>(context);
  for (line_list* word = *words; word; word = word->next) {
    std::string text = word->text;
    fake.seen.push_back(text);
    int negate = text.size() > 1 && text[0] == '!' && text[1] == '%';
    if (negate) text.erase(0, 1);
    if (text[0] == '%') {
      std::string value = fake.values.count(text) ? fake.values[text] : "";
      if (negate) value = value.empty() || value == "0" ? "1" : "0";
      free(word->text);
      word->text = _strdup(value.c_str());
    }
    // The check uses the word before substitution, so evaluation stops at the "$fail" word itself.
    if (text == "$fail") return 0;
  }
  return 1;
}

}  // namespace

// Conditions run left to right with no precedence, and the right side of "&&" or "||" is skipped
// once the result is settled. With %x = 2, "(%x == 2) || (%y == 9) && (%z == 8)" runs as true,
// then "||" skips %y, then "&&" checks 7 against 8 and gives 0.
TEST(ConditionDecide, AndOrWithSkipping) {
  struct row {
    const char* condition;
    int expected;
    std::vector<std::string> never_seen;
  };
  const row rows[] = {
      {"((%x == 1) && (%y == 2))", 0, {"%y"}},
      {"(%x == 2) && (%y == 2)", 1, {}},
      {"(%x == 2) || (%y == 9)", 1, {"%y"}},
      {"(%x == 1) || (%y == 2)", 1, {}},
      {"(%x == 1) || (%y == 3)", 0, {}},
      // No precedence: left to right.
      {"(%x == 2) || (%y == 9) && (%z == 7)", 1, {"%y"}},
      {"(%x == 2) || (%y == 9) && (%z == 8)", 0, {"%y"}},
      {"(%x == 1) && (%y == 2) || (%z == 7)", 1, {"%y"}},
      {"(%x == 1) && (%y == 2) && (%z == 7)", 0, {"%y", "%z"}},
      {"((%x == 2) || (%y == 0)) && (%z == 7)", 1, {"%y"}},
      {"(%x)", 1, {}},
      {"(!%unset)", 1, {}},
      {"(%unset)", 0, {}},
      {"((((%x == 2))))", 1, {}},
  };
  for (const row& r : rows) {
    fake_evaluator fake;
    // Each row gets a fresh fake, so seen holds only that row's words.
    fake.values = {{"%x", "2"}, {"%y", "2"}, {"%z", "7"}};
    EXPECT_EQ(condition_decide(r.condition, fake_evaluate, &fake), r.expected) << r.condition;
    // No word listed as never seen may appear anywhere in the evaluated words.
    for (const std::string& word : r.never_seen)
      for (const std::string& seen : fake.seen) EXPECT_NE(seen, word) << r.condition;
  }
}

// A condition cut once and decided again with other values: every time as a fresh decision,
// the same words evaluated, the same parts skipped.
TEST(ConditionDecide, CompiledOnceDecidesLikeAFreshCondition) {
  // The conditions include "(a b c)" and the empty "()", so the results compared below include
  // errors as well as true and false.
  const char* const conditions[] = {
      "(%x == %y) && (%z < 10) || (%x)",
      "((%x == 2) || (%y == 0)) && (%z == 7)",
      "(%x < %z) || (%y > 3) && (%z)",
      "(%x)",
      "(a b c) || (%x == 1)",
      "(%x == 1) && ()",
      "(%x == 2) || () && (%y)",
  };
  // The last set leaves every variable empty, which makes a lone "(%x)" false.
  const std::map<std::string, std::string> values[] = {
      {{"%x", "2"}, {"%y", "2"}, {"%z", "7"}},
      {{"%x", "0"}, {"%y", "5"}, {"%z", "12"}},
      {{"%x", "1"}, {"%y", "0"}, {"%z", "7"}},
      {{"%x", ""}, {"%y", ""}, {"%z", ""}},
  };
  for (const char* condition : conditions) {
    condition_program* program = condition_compile(condition);
    ASSERT_NE(program, nullptr) << condition;
    // Running every value set twice shows that deciding a compiled program does not change how it
    // decides the next time.
    for (int round = 0; round < 2; round++) {
      for (const auto& value : values) {
        fake_evaluator fresh, kept;
        fresh.values = kept.values = value;
        // The error code is saved at once, because the compiled decision on the next line
        // overwrites the global.
        int expected = condition_decide(condition, fake_evaluate, &fresh);
        int expected_error = condition_error;
        EXPECT_EQ(condition_program_decide(program, fake_evaluate, &kept), expected) << condition;
        EXPECT_EQ(condition_error, expected_error) << condition;
        EXPECT_EQ(kept.seen, fresh.seen) << condition;
      }
    }
    // The program is freed only after both rounds have used it.
    condition_program_free(program);
  }
}

// "()" lacks parameters. In "(a b c)" the word "b" stands where an operator must be. With "$fail"
// the evaluator returns 0.
TEST(ConditionDecide, ErrorsAndFailedEvaluation) {
  fake_evaluator fake;
  EXPECT_EQ(condition_decide("()", fake_evaluate, &fake), -1);
  EXPECT_EQ(condition_error, CONDITION_ERROR_PARAMETERS);
  EXPECT_EQ(condition_decide("(a b c)", fake_evaluate, &fake), -1);
  EXPECT_EQ(condition_error, CONDITION_ERROR_OPERATOR_WORD);
  EXPECT_STREQ(condition_error_word, "b");
  EXPECT_EQ(condition_decide("($fail == 1)", fake_evaluate, &fake), -1);
  EXPECT_EQ(condition_error, CONDITION_ERROR_EVALUATION);
  // Without an evaluator the words are taken as they stand.
  EXPECT_EQ(condition_decide("(a == A) && (3 // 9)", nullptr, nullptr), 1);
}

// On success the condition buffer holds the condition with its outer parentheses. The returned
// body starts past the separating blanks, keeps its inner blanks ("echo  q"), and is "" when
// nothing follows. When the line cannot be read, the result is nullptr with condition_error set:
// PARAMETERS for an empty line, AMBIGUOUS without a leading "(" or with unbalanced parentheses.
TEST(ConditionParse, SplitsConditionAndBody) {
  struct row {
    const char* text;
    const char* condition;  // nullptr: the line cannot be read
    const char* body;
    int error;
  };
  const row rows[] = {
      {" (a == b) echo x", "(a == b)", "echo x", 0},
      {"(a == b)", "(a == b)", "", 0},
      {"($len(%x) > 3) { echo y }", "($len(%x) > 3)", "{ echo y }", 0},
      {"(%x == 1) && (%y == 2) echo z", "(%x == 1) && (%y == 2)", "echo z", 0},
      {"((a) || (b))   echo  q", "((a) || (b))", "echo  q", 0},
      {"", nullptr, nullptr, CONDITION_ERROR_PARAMETERS},
      {"a == b", nullptr, nullptr, CONDITION_ERROR_AMBIGUOUS},
      {"(a == b", nullptr, nullptr, CONDITION_ERROR_AMBIGUOUS},
  };
  for (const row& r : rows) {
    char condition[TEXT_MAX];
    const char* body = script_condition_parse(r.text, condition, sizeof condition);
    // Rows with no condition check only the failure and its error code.
    if (!r.condition) {
      EXPECT_EQ(body, nullptr) << r.text;
      EXPECT_EQ(condition_error, r.error) << r.text;
      continue;
    }
    ASSERT_NE(body, nullptr) << r.text;
    EXPECT_STREQ(condition, r.condition);
    EXPECT_STREQ(body, r.body);
  }
}

// isignore answers through the ignore list: value 2, when given, is the type of message.
TEST(ConditionEvaluate, IsIgnoreReadsTheIgnoreList) {
  // One entry is limited to the "private" type, and the other has an empty type that matches any
  // type. So x.muted is ignored for "ctcp", while bad.host is not.
  ASSERT_NE(ignore_add("*!*@bad.host", "private"), nullptr);
  ASSERT_NE(ignore_add("*!*@*.muted", ""), nullptr);
  struct row {
    std::vector<std::string> words;
    int expected;
  } rows[] = {
      {{"a!b@bad.host", "isignore"}, 1},
      {{"a!b@bad.host", "isignore", "private"}, 1},
      {{"a!b@bad.host", "isignore", "ctcp"}, 0},
      {{"a!b@good.host", "isignore"}, 0},
      {{"a!b@x.muted", "isignore", "ctcp"}, 1},
      {{"a!b@good.host", "!isignore"}, 1},
      {{"", "isignore"}, 0},
  };
  // Both entries stay in ignore_list until the list is freed and reset to nullptr below, so later
  // tests start with no ignores.
  for (const row& r : rows) EXPECT_EQ(evaluate(r.words), r.expected) << r.words[0];
  line_list_free(ignore_list);
  ignore_list = nullptr;
}

TEST(ConditionEvaluate, ListOperatorsReadTheirLists) {
  // The three global lists are saved here and restored at the end, so entries set up elsewhere
  // survive this test.
  line_list* saved_aop = autoop_list;
  line_list* saved_voice = autovoice_list;
  line_list* saved_protect = protect_list;
  autoop_list = autovoice_list = protect_list = nullptr;
  // The text after the comma limits the mask to "#a". Asking for "#b" gives 0, while asking with
  // no channel still gives 1.
  autoop_list = line_list_insert(autoop_list, "bob!*@*.net,#a", LINE_APPEND, 0);
  autovoice_list = line_list_insert(autovoice_list, "*!*@voiced.org", LINE_APPEND, 0);
  protect_list = line_list_insert(protect_list, "friend", LINE_APPEND, 0);
  // The notify entry "Watched" must match the row "watched", so this lookup ignores case.
  ASSERT_NE(notify_add("Watched"), nullptr);
  struct row {
    std::vector<std::string> words;
    int expected;
  } rows[] = {
      {{"bob!u@x.net", "isaop"}, 1},
      {{"bob!u@x.net", "isauto", "#a"}, 1},
      {{"bob!u@x.net", "isaop", "#b"}, 0},
      {{"bob!u@x.org", "isaop"}, 0},
      {{"al!u@voiced.org", "isavoice", "#any"}, 1},
      {{"al!u@other.org", "isavoice"}, 0},
      {{"friend!x@y.z", "isprotect"}, 1},
      {{"stranger!x@y.z", "!isprotect"}, 1},
      {{"watched", "isnotify"}, 1},
      {{"nobody", "isnotify"}, 0},
      {{"", "isaop"}, 0},
  };
  // Every row has at least two words, so words[1] always exists for the message.
  for (const row& r : rows) EXPECT_EQ(evaluate(r.words), r.expected) << r.words[0] << " " << r.words[1];
  // The notify list is emptied and this test's own lists are freed before the saved lists are put
  // back.
  notify_list_free();
  line_list_free(autoop_list);
  line_list_free(autovoice_list);
  line_list_free(protect_list);
  autoop_list = saved_aop;
  autovoice_list = saved_voice;
  protect_list = saved_protect;
}
