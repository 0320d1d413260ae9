// Wildcard matching: answers, scores, agreement with trying every position of every star,
// and masks that would take exponential time with that search.
#include <gtest/gtest.h>

#include "cpu_time.h"
#include "core/wildcard.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>


namespace {

// The matcher as first written: every "*" tries the rest of the mask at every position.
// Exponential on some masks; used here only on short ones to check the answers.
int reference_match(const char* m, const char* t, int cs) {
  // Only ASCII A-Z fold to lower case; every other byte compares as it is.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; };
  // A mask character that equals the text character, equals it after folding when cs is 0, or is
  // "?" consumes one character of each. An "&" followed by a blank or the mask end consumes text
  // up to the next blank.
  while (*t && *m && *m != '*') {
    if (*m == *t || (!cs && lower(*m) == lower(*t)) || *m == '?') {
      m++, t++;
    } else if (*m == '&' && (m[1] == ' ' || !m[1])) {
      m++;
      while (*t && *t != ' ') t++;
    } else {
      break;
    }
  }
  // A run of stars counts as one star, and the rest of the mask is tried at every text position,
  // the end included. With n stars this costs on the order of L^n calls for a text of length L.
  if (*m == '*') {
    while (*m == '*') m++;
    for (;; t++) {
      if (reference_match(m, t, cs)) return 1;
      if (!*t) return 0;
    }
  }
  // Without a star, the match holds only when mask and text are both used up.
  return !*m && !*t;
}

// Two masks match when some text could fit both. "?" on either side takes any character, and a
// star on either side is tried against every position of the other mask. "&" is recognised only in
// a.
int reference_masks(const char* a, const char* b, int cs) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; };
  while (*a && *b && *a != '*' && *b != '*') {
    if (*a == *b || (!cs && lower(*a) == lower(*b)) || *a == '?' || *b == '?') {
      a++, b++;
    } else if (*a == '&' && (a[1] == ' ' || !a[1])) {
      a++;
      while (*b && *b != ' ') b++;
    } else {
      break;
    }
  }
  if (*a == '*') {
    while (*a == '*') a++;
    for (const char* p = b;; p++) {
      if (reference_masks(a, p, cs)) return 1;
      if (!*p) return 0;
    }
  }
  if (*b == '*') {
    while (*b == '*') b++;
    for (const char* p = a;; p++) {
      if (reference_masks(p, b, cs)) return 1;
      if (!*p) return 0;
    }
  }
  return !*a && !*b;
}

struct match_case {
  const char* mask;
  const char* text;
  int case_sensitive;
  int expected;
  // The score values follow from the cases below: 16 for an exact character, 8 for one equal only
  // after folding, 4 for "?", 2 for "&" and nothing for a star. For example, "a?c" scores 16 + 4 +
  // 16 = 36.
  int score;  // -1: not checked
};

TEST(WildcardMatch, AnswersAndScores) {
  const match_case cases[] = {
      {"*", "", 0, 1, 0},
      {"?", "", 0, 0, 0},
      {"", "", 0, 1, 0},
      {"", "a", 0, 0, 0},
      {"a*", "abc", 0, 1, 16},
      {"a*c", "abc", 0, 1, -1},
      {"a*c", "ac", 0, 1, 32},
      {"*b", "abc", 0, 0, -1},
      {"ABC", "abc", 0, 1, 24},
      {"abc", "abc", 0, 1, 48},
      {"ABC", "abc", 1, 0, 0},
      {"a?c", "abc", 0, 1, 36},
      {"a?c", "ac", 0, 0, -1},
      {"& b", "one b", 0, 1, 2 + 32},
      {"& b", "one two b", 0, 0, -1},
      {"&", "word", 0, 1, 2},
      {"*!*@*.example.net", "nick!user@host.example.net", 0, 1, -1},
      {"*!*@*.example.net", "nick!user@example.net", 0, 0, -1},
      {"**a", "a", 0, 1, -1},
      {"*a*b*c", "xaybzc", 0, 1, -1},
      {"*a*b*c", "xaybz", 0, 0, -1},
      {"*a", "aaa", 0, 1, -1},
      {"a*", "a", 0, 1, 16},
      {"#*", "#chan", 0, 1, -1},
  };
  for (const match_case& c : cases) {
    // match_score is global and keeps adding up across calls, as ScoreAddsUpOverCalls shows, so it
    // is reset before each case.
    match_score = 0;
    EXPECT_EQ(wildcard_match(c.mask, c.text, c.case_sensitive), c.expected)
        << c.mask << " / " << c.text;
    if (c.score >= 0) {
      EXPECT_EQ(match_score, c.score) << c.mask << " / " << c.text;
    }
  }
}

TEST(WildcardMatch, ScoreAddsUpOverCalls) {
  match_score = 0;
  wildcard_match("abc", "abc", 0);
  wildcard_match("ABC", "abc", 0);
  EXPECT_EQ(match_score, 48 + 24);
}

// Every mask and text over a small alphabet, "*", "?", "&" and blanks included: the answers
// are those of trying every position of every star.
TEST(WildcardMatch, AgreesWithTheFullSearch) {
  // A fixed seed keeps the 20000 cases the same on every run. The capital A and the blank in the
  // alphabets exercise folding and the "&" word rule.
  std::mt19937 random(12345);
  const char mask_chars[] = "ab*?& A";
  const char text_chars[] = "ab &A";
  for (int i = 0; i < 20000; i++) {
    std::string mask, text;
    // Masks of at most 7 characters and texts of at most 8 keep the exponential reference fast.
    int mask_len = random() % 8, text_len = random() % 9;
    for (int k = 0; k < mask_len; k++) mask += mask_chars[random() % (sizeof mask_chars - 1)];
    for (int k = 0; k < text_len; k++) text += text_chars[random() % (sizeof text_chars - 1)];
    int cs = random() % 2;
    ASSERT_EQ(wildcard_match(mask.c_str(), text.c_str(), cs),
              reference_match(mask.c_str(), text.c_str(), cs))
        << "mask '" << mask << "' text '" << text << "' cs " << cs;
  }
}

// A ban mask from another user must not stall the program: the full search takes
// exponential time on this one.
TEST(WildcardMatch, PathologicalMaskAnswersAtOnce) {
  // Eight stars before a "b" that never appears would make the full search try every placement
  // over 200 characters. All ten calls and the long-mask checks must finish under 200 by
  // thread_cpu_ms.
  std::string text(200, 'a');
  const char* mask = "*a*a*a*a*a*a*a*a*b";
  long long start = thread_cpu_ms();
  for (int i = 0; i < 10; i++) EXPECT_EQ(wildcard_match(mask, text.c_str(), 0), 0);
  std::string long_mask;
  for (int i = 0; i < 100; i++) long_mask += "*a";
  long_mask += "*b";
  // 949 a's against 100 "*a" pairs and a final "*b": with no b the match fails, and turning the
  // last character into b makes it succeed.
  std::string long_text(949, 'a');
  EXPECT_EQ(wildcard_match(long_mask.c_str(), long_text.c_str(), 0), 0);
  long_text.back() = 'b';
  EXPECT_EQ(wildcard_match(long_mask.c_str(), long_text.c_str(), 0), 1);
  long long ms = thread_cpu_ms() - start;
  EXPECT_LT(ms, 200);
}

TEST(WildcardMasks, Answers) {
  const match_case cases[] = {
      {"*!*@host", "nick!*@host", 0, 1, -1},
      {"nick!*@*", "*!user@host", 0, 1, -1},
      {"a?c", "a*", 0, 1, -1},
      {"abc", "abd", 0, 0, -1},
      {"*", "", 0, 1, -1},
      {"", "*", 0, 1, -1},
      {"ABC", "abc", 0, 1, 24},
      {"ABC", "abc", 1, 0, -1},
      {"a?", "?b", 0, 1, -1},
      {"*x", "*y", 0, 0, -1},
  };
  for (const match_case& c : cases) {
    match_score = 0;
    EXPECT_EQ(wildcard_match_masks(c.mask, c.text, c.case_sensitive), c.expected)
        << c.mask << " / " << c.text;
    if (c.score >= 0) {
      EXPECT_EQ(match_score, c.score);
    }
  }
}

TEST(WildcardMasks, AgreesWithTheFullSearch) {
  std::mt19937 random(777);
  const char chars[] = "ab*?";
  for (int i = 0; i < 20000; i++) {
    std::string a, b;
    int la = random() % 7, lb = random() % 7;
    // Only "ab*?" is used here, with case folding on.
    for (int k = 0; k < la; k++) a += chars[random() % 4];
    for (int k = 0; k < lb; k++) b += chars[random() % 4];
    ASSERT_EQ(wildcard_match_masks(a.c_str(), b.c_str(), 0), reference_masks(a.c_str(), b.c_str(), 0))
        << "'" << a << "' / '" << b << "'";
  }
}

// 60 star pairs on each side, with a ending in b and b ending in c, so no text fits both masks. A
// full search on either side's stars would be exponential.
TEST(WildcardMasks, StarsOnBothSidesAnswerAtOnce) {
  std::string a, b;
  for (int i = 0; i < 60; i++) a += "*a";
  a += "*b";
  for (int i = 0; i < 60; i++) b += "a*";
  b += "c";
  std::string plain(300, 'a');
  long long start = thread_cpu_ms();
  EXPECT_EQ(wildcard_match_masks(a.c_str(), b.c_str(), 0), 0);
  EXPECT_EQ(wildcard_match_masks(a.c_str(), plain.c_str(), 0), 0);
  long long ms = thread_cpu_ms() - start;
  EXPECT_LT(ms, 500);
}

}  // namespace
