// Regular expressions: $regex with delimiters and flag letters, the named result sets of
// $regml, and substitution with $regsub.
#include <windows.h>
#include <gtest/gtest.h>
#include <pcre.h>

#include <cstring>
#include <string>
#include <vector>

#include "remote/regex.h"
#include "script/eval_fixture.h"

namespace {

class Regex : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    regex_free_all(0);
  }
  void TearDown() override {
    regex_machine_code = true;
    regex_free_all(1);
    EvalFixture::TearDown();
  }
};

// A result set written out: "name|text@start|text@start...".
std::string set_text(const char* name) {
  const line_list* set = regex_result_set(name);
  if (!set) return "";
  std::string out = set->text;
  for (const line_list* node = set->next; node; node = node->next)
    out += "|" + std::string(node->text) + "@" + std::to_string(node->tag);
  return out;
}

// What one match of `text` leaves: the count, the result set, and the text with every match
// (with "g") replaced.
std::string match_outcome(const char* pattern, const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(1019);
  int count = regex_match(nullptr, pattern, buffer.data(), buffer.size(), nullptr, "agree");
  std::string out = std::to_string(count) + " " + set_text("agree");
  std::copy(text.begin(), text.end(), buffer.begin());
  buffer[text.size()] = 0;
  int replaced = regex_match(nullptr, pattern, buffer.data(), buffer.size(), "<$1>", "agree");
  return out + " " + std::to_string(replaced) + " " + buffer.data();
}

TEST_F(Regex, FlagsAndDelimiters) {
  check_values({
      {"$regex(abc,/B/i)", "1"},
      {"$regex(abc,/B/)", "0"},
      {"$regex(abc,m#b#)", "1"},
      {"$regex(abc,m#B#i)", "1"},
      {"$regex(abc,b)", "1"},         // no delimiter: the whole text is the expression
      {"$regex(abc,/b)", "1"},        // no closing delimiter
      {"$regex(mon day,mon)", "1"},   // "m" and a letter is no delimiter
      {"$regex(a1b2c3,/(\\d)/g)", "3"},
      {"$regex(a1b2c3,/(\\d)/)", "1"},
      {"$regex(abc,/x*/g)", "4"},     // empty matches move on one character
      {"$regex(ab $+ $lf $+ cd,/^cd/)", "0"},
      {"$regex(ab $+ $lf $+ cd,/^cd/m)", "1"},
      {"$regex(a $+ $lf $+ b,/a.b/)", "0"},
      {"$regex(a $+ $lf $+ b,/a.b/s)", "1"},
      {"$regex(abc,/a b c/x)", "1"},
      {"$regex(xabc,/abc/A)", "0"},
      {"$regex(names,abc,/(b)/)", "1"},
  });
  // Ungreedy, and the captured text it leaves.
  EXPECT_EQ(eval("$regex(aaa,/(a+)/U) $regml(1)").text, "1 a");
  EXPECT_EQ(eval("$regex(aaa,/(a+)/) $regml(1)").text, "1 aaa");
}

// Compiled patterns are kept, but a match always uses its own: the same expression under
// other flags, expressions that begin alike, a pattern that does not compile, and more
// patterns than are kept, met in several orders.
TEST_F(Regex, KeptPatternsNeverStandForAnother) {
  struct row {
    const char* pattern;
    const char* text;
    int matches;
    const char* first;  // the first captured text
  };
  const row rows[] = {
      {"/(b)/", "aBcb", 1, "b"},
      {"/(b)/i", "aBcb", 1, "B"},
      {"/(b)/gi", "aBcb", 2, "B"},
      {"/(b)/g", "aBcb", 1, "b"},
      {"m#(b)#i", "aBcb", 1, "B"},
      {"(b)", "aBcb", 1, "b"},
      {"/(b)c/i", "aBcb", 1, "B"},
      {"/(b)cb/i", "aBcb", 1, "B"},
      {"/(b)cbx/i", "aBcb", 0, ""},
      {"/^(a)/", "aBcb", 1, "a"},
      {"/^(a)/A", "aBcb", 1, "a"},
      {"/(\\w+) (\\d+)$/", "fox 42", 1, "fox"},
      {"/(\\w+) (\\d+)$/x", "fox 42", 1, "4"},  // the blank is no part of it
      {"/([a-z]+)/", "Fox", 1, "ox"},
      {"/([a-z]+)/i", "Fox", 1, "Fox"},
      {"/(/", "Fox", -1, ""},
      {"/(x)/", "Fox", 1, "x"},
  };
  const int count = static_cast<int>(sizeof rows / sizeof rows[0]);
  ASSERT_GT(count, REGEX_CACHE_SIZE);
  for (int order = 0; order < 3; order++) {
    for (int k = 0; k < count; k++) {
      int i = order == 0 ? k : order == 1 ? count - 1 - k : (k * 5) % count;
      const row& r = rows[i];
      char text[100];
      std::strcpy(text, r.text);
      int matches = regex_match(nullptr, r.pattern, text, sizeof text, nullptr, "kept");
      if (r.matches < 0) {
        EXPECT_LT(matches, 0) << r.pattern;
        continue;
      }
      EXPECT_EQ(matches, r.matches) << r.pattern << " order " << order;
      line_list* set = regex_result_set("kept");
      std::string first = set && set->next ? set->next->text : "";
      EXPECT_EQ(first, r.first) << r.pattern << " order " << order;
    }
  }
}

// Patterns are matched by the machine code the library makes of them; its interpreter must
// give the same counts, captured texts, positions and substitutions.
TEST_F(Regex, MachineCodeAndInterpreterAgree) {
  int jit = 0;
  pcre_config(PCRE_CONFIG_JIT, &jit);
  EXPECT_EQ(jit, 1) << "the library is built without machine code for patterns";
  std::string long_text;
  for (int i = 0; i < 45; i++) long_text += "word" + std::to_string(i) + " 12 ";
  struct row {
    const char* pattern;
    std::string text;
  };
  const std::vector<row> rows = {
      {"/(\\w+) (\\d+)$/", "the quick brown fox jumps over the lazy dog 0123456"},
      {"/(\\w+) (\\d+)/g", long_text},
      {"/(\\d)/g", "a1b2c3"},
      {"/x*/g", "abc"},                   // empty matches
      {"/(x*)/g", ""},
      {"/(a)?(b)?(c)/g", "acbcc"},        // groups that take no part
      {"/^(\\w*)$/mg", "ab\ncd\n\nef"},
      {"/(.)(.)/s", "\n\n"},
      {"/(.)(.)/", "\n\n"},
      {"/(A+)/gi", "aAbAA"},
      {"/(a+)(a*)/U", "aaaa"},
      {"/(?<=b)(c)/g", "bcacbc"},
      {"/(\\w)\\1/g", "aabbcdd"},
      {"/(?:(\\w)(\\w))+$/", "abcdefg"},
      {"/(a|ab)(c|bcd)(d*)/", "abcd"},
      {"/^(?:a|ab)*c/", std::string(900, 'a')},
      {"/(x+x+)+y/", std::string(30, 'x')},
      {"/([\\xe0-\\xff]+)/g", "caf\xc3\xa9 na\xc3\xafve"},  // bytes above 127, no UTF-8 mode
      {"/(*UTF8)(\\X)/g", "e\xcc\x81t\xc3\xa9"},           // UTF-8 asked by the pattern
      {"/(*UTF8)(.)/g", "\xff\xfe"},                       // and a text that is not UTF-8
      {"/(*COMMIT)(a|b)c/", "xac"},
      {"/a(*SKIP)b|(ac)/g", "aac"},
      {"/(b)/A", "ab"},
      {"/(b)$/E", "ab\n"},
      {"/(a) (b)/x", "ab"},
      // Near the library's limit of steps (ten million): just under it, both answer; just
      // over it, both stop with the limit's error (-8).
      {"/^(a?){21}a{21}$/", std::string(21, 'a')},
      {"/^(a?){21}a{21}$/", std::string(16, 'a')},
      {"/^(a?){22}a{22}$/", std::string(22, 'a')},
      {"/^(\\w+\\s?)*$/", std::string(20, 'a') + "!"},
      {"/^(\\w+\\s?)*$/", std::string(22, 'a') + "!"},
  };
  for (const row& r : rows) {
    regex_machine_code = false;
    std::string interpreted = match_outcome(r.pattern, r.text);
    regex_machine_code = true;
    EXPECT_EQ(match_outcome(r.pattern, r.text), interpreted) << r.pattern;
  }
  // And the first row, as a script sees it.
  EXPECT_EQ(match_outcome(rows[0].pattern, rows[0].text),
            "1 agree|dog@40|0123456@44 1 the quick brown fox jumps over the lazy <dog>");
  // The rows near the limit answer as they should.
  EXPECT_EQ(match_outcome("/^(a?){21}a{21}$/", std::string(16, 'a')), "0  0 aaaaaaaaaaaaaaaa");
  EXPECT_EQ(match_outcome("/^(a?){22}a{22}$/", std::string(22, 'a')).substr(0, 3), "-8 ");
  // Where the machine code finds the answer within its own count of steps and the
  // interpreter alone would stop at the limit, the answer found counts.
  EXPECT_EQ(eval("$regex($str(a,20),/^(a?){25}a{25}$/) $regex($str(a,17),/^(a?){22}a{22}$/)").text,
            "0 0");
}

// A match that needs more stack than the machine code has (deep backtracking on a long text)
// still gives the interpreter's answer.
TEST_F(Regex, DeepBacktrackingGivesTheInterpretersAnswer) {
  const char* expression = "^((a)|(b))*$";
  const std::string subject(900, 'a');
  const char* error = nullptr;
  int offset = 0;
  pcre* code = pcre_compile(expression, 0, &error, &offset, nullptr);
  ASSERT_NE(code, nullptr);
  pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
  ASSERT_NE(extra, nullptr);
  int vector[30];
  const int length = static_cast<int>(subject.size());
  EXPECT_EQ(pcre_exec(code, extra, subject.data(), length, 0, 0, vector, 30),
            PCRE_ERROR_JIT_STACKLIMIT);
  pcre_free_study(extra);
  pcre_free(code);

  const std::string pattern = std::string("/") + expression + "/";
  EXPECT_EQ(match_outcome(pattern.c_str(), subject), "1 agree|a@899|a@899 1 <a>");
  regex_machine_code = false;
  EXPECT_EQ(match_outcome(pattern.c_str(), subject), "1 agree|a@899|a@899 1 <a>");
}

// Uses about `depth` times 64 KB of the stack, then matches there.
__attribute__((noinline)) int match_deep_in_the_stack(int depth, const char* pattern,
                                                       const std::string& text) {
  volatile char room[64 * 1024];
  room[0] = static_cast<char>(depth);
  room[sizeof room - 1] = room[0];
  if (depth > 0) return match_deep_in_the_stack(depth - 1, pattern, text) + room[0] - depth;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(1019);
  return regex_match(nullptr, pattern, buffer.data(), buffer.size(), nullptr, "deep");
}

// Nested groups repeated over a long text: backtracking that goes a level deeper for every
// character. Whatever the pattern and the text (up to the longest a value holds), by the
// machine code or the interpreter alone, from the top of the stack or far down in it, a
// match gives a number (an error number where the stack is too short), and the program
// goes on.
TEST_F(Regex, NestedGroupsOnLongTextsGiveANumber) {
  struct row {
    const char* pattern;
    char fill;
    int machine_code;  // what the machine code answers on every text of the table
  };
  const row rows[] = {
      {"/((((a))))*/", 'a', 1},
      {"/^((((a))))*$/", 'a', 1},
      {"/(((((((((((a)))))))))))*/", 'a', 1},
      {"/((a)|(b)|(c))*x/", 'a', 0},
      {"/(?:(a)|b)*(?:(a)|b)*$/", 'a', 1},
      {"/((((a))))*/g", 'a', 2},  // the whole text, then the empty match at its end
  };
  const int lengths[] = {820, 850, 900, 940, 949};
  for (const row& r : rows) {
    for (int length : lengths) {
      const std::string text(static_cast<size_t>(length), r.fill);
      for (int machine : {1, 0}) {
        regex_machine_code = machine != 0;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.resize(1019);
        int count = regex_match(nullptr, r.pattern, buffer.data(), buffer.size(), nullptr, "n");
        // With a substitution too, and with most of the stack already in use.
        int replaced =
            regex_match(nullptr, r.pattern, buffer.data(), buffer.size(), "<$1>", "n");
        int deep = match_deep_in_the_stack(24, r.pattern, text);
        for (int answer : {count, replaced, deep}) {
          if (machine) {
            EXPECT_EQ(answer, r.machine_code) << r.pattern << " on " << length;
          } else if (answer < 0) {
            // The interpreter alone answers, or stops where its stack would end.
            EXPECT_EQ(answer, PCRE_ERROR_RECURSIONLIMIT) << r.pattern << " on " << length;
          }
        }
      }
    }
  }
  regex_machine_code = true;
  // As a script sees it.
  set("%x", "unset");
  check_values({
      {"$regex($str(a,850),/((((a))))*/)", "1"},
      {"$regex($str(a,949),/((((a))))*/) $regml(0) $len($regml(1))", "1 4 1"},
      {"$regsub($str(a,949),/((((a))))*/,<$1>,%x)", "1"},
      {"%x", "<a>"},
      // A pattern matched by the interpreter alone: its error where the stack would end.
      {"$regex($str(a,949),/(*UTF8)(((((((((((a)))))))))))*/)", "-21"},
      {"$regex($str(a,99),/(*UTF8)(((((((((((a)))))))))))*/)", "1"},
  });
}

// A name's set is rebuilt by every match, with more or fewer, longer or shorter captured
// texts than it had; a set without captured texts is not kept.
TEST_F(Regex, ResultSetsFollowEachMatch) {
  const std::string as(300, 'a'), bs(500, 'b');
  struct row {
    const char* name;
    const char* pattern;
    std::string text;
    std::string set;
  };
  const std::vector<row> rows = {
      {"r", "/(a+)(b+)?/", "ab", "r|a@0|b@1"},
      {"r", "/(a+)(b+)?/", as + bs, "r|" + as + "@0|" + bs + "@300"},
      {"r", "/(a+)(b+)?(c)/g", "acabc", "r|a@0|c@1|a@2|b@3|c@4"},
      {"R", "/(b)/", "ab", "R|b@1"},
      {"r", "/(a)(a)(a)(a)(a)(a)/", "aaaaaa", "r|a@0|a@1|a@2|a@3|a@4|a@5"},
      {"r", "/(x)/", "ab", ""},
      {"r", "/(a*)/", "aaaa", "r|aaaa@0"},
      {"r", "/a/", "a", ""},
      {"r", "/(a)(b)/", "ab", "r|a@0|b@1"},
  };
  for (const row& r : rows) {
    std::string text = r.text;
    regex_match(nullptr, r.pattern, text.data(), text.size() + 1, nullptr, r.name);
    EXPECT_EQ(set_text(r.name), r.set) << r.pattern;
  }
  EXPECT_EQ(eval("$regml(r,0) $regml(r,2) $regml(r,2).pos").text, "2 b 2");

  // Without memory for new nodes, the old ones still hold what they can; the count is right.
  void* (*saved)(size_t, size_t) = line_list_alloc;
  line_list_alloc = [](size_t, size_t) -> void* { return nullptr; };
  std::string text = "abcdefg";
  int count = regex_match(nullptr, "/(a)(b)(c)(d)(e)/", text.data(), text.size() + 1, nullptr, "r");
  std::string kept = set_text("r");
  text = "xyz";
  int none = regex_match(nullptr, "/(x)/", text.data(), text.size() + 1, nullptr, "other");
  line_list_alloc = saved;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(kept, "r|a@0|b@1");
  EXPECT_EQ(none, 1);
  EXPECT_EQ(set_text("other"), "");
}

TEST_F(Regex, CapturedTextsAndPositions) {
  EXPECT_EQ(eval("$regex(a1b2c3,/(\\d)/g)").text, "3");
  check_values({
      {"$regml(0)", "3"},
      {"$regml(1)", "1"},
      {"$regml(2)", "2"},
      {"$regml(2).pos", "4"},
      {"$regml(3).pos", "6"},
      {"$regml(4)", ""},
      {"$regml(default,1)", "1"},
  });
  // Groups that took no part are not stored; the whole match is not stored.
  EXPECT_EQ(eval("$regex(ac,/(a)(b)?(c)/)").text, "1");
  check_values({{"$regml(0)", "2"}, {"$regml(2)", "c"}, {"$regml(2).pos", "2"}});
}

TEST_F(Regex, NamedSetsKeepOnlyTheirLatestResults) {
  EXPECT_EQ(eval("$regex(names,abc,/(b)/) $regml(names,1)").text, "1 b");
  // A name used again drops its old set; a set without captured texts is not kept.
  EXPECT_EQ(eval("$regex(names,abc,/x/)").text, "0");
  EXPECT_EQ(eval("$regml(names,0)").text, "0");
  EXPECT_EQ(eval("$regex(names,abc,/b/)").text, "1");
  EXPECT_EQ(eval("$regml(names,0)").text, "0");
  EXPECT_EQ(eval("$regml(nothing,1)").text, "");

  // Ten sets are kept; an eleventh pushes out the oldest.
  for (int i = 1; i <= 11; i++) {
    std::string line = "$regex(set" + std::to_string(i) + ",v" + std::to_string(i) + ",/v(\\d+)/)";
    ASSERT_EQ(eval(line).text, "1") << i;
  }
  EXPECT_EQ(eval("$regml(set1,0)").text, "0");
  EXPECT_EQ(eval("$regml(set2,1) $regml(set11,1)").text, "2 11");
  EXPECT_EQ(regex_slots[REGEX_SLOTS - 1], regex_result_set("set11"));
  EXPECT_EQ(regex_slots[0], regex_result_set("set2"));
}

TEST_F(Regex, Substitution) {
  struct sub_case {
    const char* call;
    const char* count;
    const char* value;
  };
  const std::vector<sub_case> cases = {
      {"$regsub(aaa,/a/g,b,%x)", "3", "bbb"},
      {"$regsub(aaa,/a/,b,%x)", "1", "baa"},
      {"$regsub(abc,/b/,[$&],%x)", "1", "a[b]c"},
      {"$regsub(abc,/b/,x$y,%x)", "0", "axc"},  // the expansion ends at "$y"
      {"$regsub(abc,/x/,y,%x)", "0", "abc"},    // nothing matched: the text unchanged
      {"$regsub(john smith,/(\\w+) (\\w+)/,\\2 \\1,%x)", "1", "smith john"},
      {"$regsub(ab,/(a)(b)/,$2$1$0,%x)", "1", "baab"},
      {"$regsub(ab,/(a)(b)/,$&12,%x)", "1", "b"},  // "&1" skipped, 2 is the group
      {"$regsub(abc,/(a)(b)/,<$9>,%x)", "1", "<>c"},
      {"$regsub(abc,/x*/g,-,%x)", "4", "-a-b-c-"},
      {"$regsub(abc,/b/,,%x)", "1", "ac"},
      {"$regsub(name,a1b2,/(\\d)/g,#,%x)", "2", "a#b#"},
  };
  for (const sub_case& c : cases) {
    set("%x", "unset");
    evaluated e = eval(c.call);
    EXPECT_EQ(e.result, 1) << c.call << e.error;
    EXPECT_EQ(e.text, c.count) << c.call;
    EXPECT_EQ(eval("%x").text, c.value) << c.call;
  }
  // The captured texts of a substitution are stored under its name.
  EXPECT_EQ(eval("$regml(name,0) $regml(name,2).pos").text, "2 4");
  // A local variable of that name is set in place of a global one.
  set_local("%y", "old");
  EXPECT_EQ(eval("$regsub(abc,/c/,d,%y)").text, "1");
  EXPECT_EQ(eval("%y").text, "abd");
}

TEST_F(Regex, BadPatternsAndBounds) {
  // An unbalanced pattern gives a negative number; $regsub then leaves its variable alone.
  set("%x", "kept");
  set("%p", "/(b/");
  set("%q", "/[b/");
  evaluated e = eval("$regex(abc,%p) $regex(abc,%q) $regsub(abc,%p,x,%x)");
  ASSERT_EQ(e.result, 1) << e.error;
  EXPECT_EQ(e.text, "-2 -2 -2");
  EXPECT_EQ(eval("%x").text, "kept");
  EXPECT_EQ(eval("$regsub(a,/a/,b)").error, "* Invalid parameters: $regsub");
  EXPECT_EQ(eval("$regex(a)").error, "* Invalid parameters: $regex");

  // A substitution that would grow past 949 characters is cut while it is built.
  char text[1019];
  std::string subject(900, 'a');
  strcpy(text, subject.c_str());
  EXPECT_EQ(regex_match(nullptr, "/a/g", text, sizeof text, "xyz", nullptr), 900);
  EXPECT_EQ(strlen(text), 949u);
  EXPECT_EQ(std::string(text, 6), "xyzxyz");
  strcpy(text, "abc");
  EXPECT_EQ(regex_match(nullptr, "/b/", text, 4, "long replacement", nullptr), 1);
  EXPECT_STREQ(text, "alo");  // held to the caller's buffer as well
}

}  // namespace
