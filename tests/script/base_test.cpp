// Number base conversion: base_convert and $base.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/base.h"
#include "script/command.h"
#include "script/identifier.h"

namespace {

// One conversion: the input text, the source and target bases, the expected return value (1 or 0),
// and the expected result text.
struct base_case {
  const char* number;
  int from, to;
  int ok;
  const char* expected;
};

TEST(BaseConvert, Table) {
  // A "0x" prefix is skipped only in base 16. Each "-" flips the sign, so "--10" is positive and
  // "+-+10" is negative. Leading blanks are skipped, and "-0" keeps its sign.
  const base_case cases[] = {
      {"255", 10, 16, 1, "FF"},
      {"ff", 16, 10, 1, "255"},
      {"0x1F", 16, 10, 1, "31"},
      {"0X1f", 16, 10, 1, "31"},
      {"0x1F", 36, 10, 1, "42819"},  // in base 36 the X is a digit
      {"-10", 10, 2, 1, "-1010"},
      {"--10", 10, 2, 1, "1010"},
      {"+-+10", 10, 2, 1, "-1010"},
      {"-0", 10, 10, 1, "-0"},
      {"  7", 10, 2, 1, "111"},
      {"0", 10, 2, 1, "0"},
      {"10.5", 10, 2, 1, "1010.1000000000000000000"},
      {"0.5", 10, 3, 1, "0.111111111111111111"},
      {"z", 36, 10, 1, "35"},
      {"9", 8, 10, 1, "9"},  // a digit is not checked against the base
      {"1.8", 10, 36, 1, "1.SS"},
      // failures
      {"10", 1, 10, 0, ""},
      {"10", 10, 37, 0, ""},
      {"10", 37, 10, 0, ""},
      {"", 10, 2, 0, ""},
      {"-", 10, 2, 0, ""},
      {"0x", 16, 2, 0, ""},
      {"1#2", 10, 2, 0, ""},
      {"1 2", 10, 2, 0, ""},
  };
  for (const base_case& c : cases) {
    char text[IDENTIFIER_BUFFER_SIZE];
    char result[IDENTIFIER_BUFFER_SIZE];
    // base_convert takes writable text, so each row is copied into its own buffer first.
    strcpy(text, c.number);
    EXPECT_EQ(base_convert(text, c.from, result, c.to), c.ok) << c.number;
    // The result is expected to be empty when the conversion fails.
    EXPECT_STREQ(result, c.expected) << c.number << " " << c.from << "->" << c.to;
  }
}

// The number of fraction digits is (40 - base) / 2 with integer division. That gives 19 in base 2,
// 18 in base 3, 15 in base 10 and 2 in base 36, which matches the fractions in the table above.
TEST(BaseConvert, FractionDigitCountFollowsTheTargetBase) {
  const int bases[] = {2, 3, 8, 10, 16, 36};
  for (int base : bases) {
    char text[32] = "1.1";
    char result[IDENTIFIER_BUFFER_SIZE];
    ASSERT_EQ(base_convert(text, 10, result, base), 1);
    const char* point = strchr(result, '.');
    ASSERT_NE(point, nullptr) << base;
    // For example, base 16 gives (40 - 16) / 2 = 12 digits after the point.
    EXPECT_EQ(strlen(point + 1), static_cast<size_t>((40 - base) / 2)) << base;
  }
}

TEST(BaseConvert, LongResultsStopAtTheLimit) {
  char result[IDENTIFIER_BUFFER_SIZE];
  // 400 digits of Z in base 36 are about 2070 binary digits: cut at 949.
  std::string text(400, 'Z');
  ASSERT_EQ(base_convert(&text[0], 36, result, 2), 1);
  // 949 characters is the longest result allowed.
  EXPECT_EQ(strlen(result), 949u);
  // A value beyond the range of a long double fails instead of running away.
  std::string huge(4000, 'Z');
  EXPECT_EQ(base_convert(&huge[0], 36, result, 2), 0);
  // The largest finite values still convert, digits stopping at the limit.
  std::string big(3100, 'Z');
  EXPECT_EQ(base_convert(&big[0], 36, result, 2), 1);
  // 3100 Zs still give a finite long double, unlike 4000. Its 949 digits are the same cut as for
  // 400 Zs.
  EXPECT_EQ(strlen(result), 949u);
}

TEST(BaseConvert, DigitCharacters) {
  EXPECT_EQ(base_digit_char(0), '0');
  // The digit value is cut to a whole number, so 9.7 gives '9'. Values outside 0 to 35 give 0.
  EXPECT_EQ(base_digit_char(9.7L), '9');
  EXPECT_EQ(base_digit_char(10), 'A');
  EXPECT_EQ(base_digit_char(35), 'Z');
  EXPECT_EQ(base_digit_char(36), 0);
  EXPECT_EQ(base_digit_char(-1), 0);
}

// identifier_evaluator returns -1 while steps remain, so it is called until it stops. The words
// are then joined back into text, and "FAILED" is returned unless the last result was 1.
// error_text is cleared first, so each case sees only its own error.
std::string eval_line(const std::string& text) {
  error_text[0] = 0;
  char a[IDENTIFIER_BUFFER_SIZE] = "", b[IDENTIFIER_BUFFER_SIZE] = "", l[IDENTIFIER_BUFFER_SIZE] = "";
  // The run starts zeroed. Its result and the two work areas each get their own buffer.
  identifier_run run = {};
  run.words = identifier_words_make(text.c_str(), nullptr);
  run.result = l;
  run.work_a = a;
  run.work_b = b;
  int result;
  while ((result = identifier_evaluator(&run)) == -1) {
  }
  char out[IDENTIFIER_BUFFER_SIZE];
  identifier_words_join(run.words, out, sizeof out);
  line_list_free(run.words);
  return result == 1 ? std::string(out) : std::string("FAILED");
}

struct id_case {
  const char* line;
  const char* expected;
  const char* error;
};

TEST(BaseIdentifier, ParametersPaddingAndPrecision) {
  // The optional fourth parameter pads the digits with zeros to that width, after the sign: "-5"
  // padded to 4 gives "-0101". The fifth sets the fraction digits, and 0 drops the fraction. An
  // empty fourth parameter leaves the padding out. Fewer than three or more than five parameters
  // fail.
  const id_case cases[] = {
      {"$base(255,10,16)", "FF", ""},
      {"$base(15,10,2,8)", "00001111", ""},
      {"$base(-5,10,2,4)", "-0101", ""},
      {"$base(255,10,16,1)", "FF", ""},
      {"$base(10.5,10,2,0,2)", "1010.10", ""},
      {"$base(10.5,10,2,6,0)", "001010", ""},
      {"$base(10.5,10,2,,3)", "1010.100", ""},
      {"$base(1,10)", "FAILED", "* Invalid parameters: $base"},
      {"$base(1,10,2,3,4,5)", "FAILED", "* Invalid parameters: $base"},
      {"$base(1,1,10)", "FAILED", "* Invalid parameters: $base"},
      {"$base(1#,10,2)", "FAILED", "* Invalid parameters: $base"},
      {"$base(1,10,2,2000)", "FAILED", "* String too long: $base"},
  };
  for (const id_case& c : cases) {
    EXPECT_EQ(eval_line(c.line), c.expected) << c.line;
    EXPECT_STREQ(error_text, c.error) << c.line;
  }
}

TEST(BaseIdentifier, PaddingPastTheLimitIsStringTooLong) {
  // 949 is the most: a padded result of exactly 949 characters fits, one more does not.
  EXPECT_EQ(eval_line("$base(1,10,2,949)").size(), 949u);
  // The minus sign makes the result 950 characters, one past the limit.
  EXPECT_EQ(eval_line("$base(-1,10,2,949)"), "FAILED");
  EXPECT_STREQ(error_text, "* String too long: $base");
}

}  // namespace
