// $calc: the tokens evaluated by the identifier evaluator, the descent, faults and limits.
#include <windows.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "remote/script_files.h"
#include "script/calc.h"
#include "script/command.h"
#include "script/eval_fixture.h"
#include "script/identifier.h"
#include "script/variables.h"

namespace {

class CalcTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    set("%x", "4");
    set("%op", "+");
    set("%sum", "2 + 3");
    set("%open", "(");
    set("%close", ")");
    set_local("%loc", "10");
    calc_error = 0;
  }

  // Evaluates a line; the joined words, or "FAILED" when the evaluator failed.
  std::string eval(const std::string& text) { return value(text); }
};

struct calc_case {
  const char* expression;
  const char* expected;
};

TEST_F(CalcTest, Expressions) {
  const calc_case cases[] = {
      // precedence and brackets
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"(1+2)*3", "9"},
      {"10 - 2 - 3", "5"},
      {"10 / 4", "2.5"},
      {"7 % 3", "1"},
      {"-7 % 3", "-1"},
      {"1 / 3", "0.333333"},
      {"2 / 3", "0.666667"},
      // power: left to right, the sign binds tighter
      {"2 ^ 3 ^ 2", "64"},
      {"2^3^2", "64"},
      {"-2 ^ 2", "4"},
      {"2 ^ 0.5", "1.414214"},
      {"2 * 3 ^ 2", "18"},
      // number forms and leftovers
      {"1.2.3 + 1", "2.2"},
      {"5 5", "5"},
      {"abc", "0"},
      {"* 5", "0"},
      {"-0", "-0"},
      {"3.000", "3"},
      {"1 +", "1"},
      // division and remainder by zero, bracket faults: empty
      {"1 / 0", ""},
      {"5 % 0", ""},
      {"5 % (2 - 2)", ""},
      {"1 + ()", ""},
      {"%open 1 + 2", ""},  // a missing closing bracket
      {"%open 1 + 2 %close * 2", "6"},
      // results that are not finite, or too long to print: empty
      {"10 ^ 5000", ""},
      {"-10 ^ 5001", ""},
      {"(0 - 8) ^ 0.5", ""},
      {"10 ^ 4000", ""},
      {"10 ^ 4000 / 10 ^ 4000", "1"},
      // variables and identifiers are tokens of their own
      {"%x * 2", "8"},
      {"%none * 2", "0"},
      {"1 %op 2", "3"},
      {"%sum * 2", "8"},
      {"%loc / 4", "2.5"},
      {"$calc(1 + 2) * 2", "6"},
      {"($calc(1+2))*2", "6"},
      {"$base(FF,16,10) + 1", "256"},
  };
  for (const calc_case& c : cases) {
    EXPECT_EQ(eval(std::string("echo $calc(") + c.expression + ") end"),
              std::string("echo ") + c.expected + " end")
        << c.expression;
    EXPECT_EQ(calc_error, 0) << c.expression;  // the flag never stays set
  }
}

TEST_F(CalcTest, LongResultsAreBoundedAndEmptyPastTheLimit) {
  // 10^900 prints in about 900 digits: within the limit.
  std::string fits = eval("$calc(10 ^ 900)");
  EXPECT_GE(fits.size(), 900u);
  EXPECT_LE(fits.size(), 949u);
  // About 948 digits and 6 decimals before trimming: kept once trimmed.
  std::string edge = eval("$calc(10 ^ 948)");
  EXPECT_GE(edge.size(), 948u);
  EXPECT_LE(edge.size(), 949u);
  EXPECT_EQ(eval("$calc(10 ^ 951)"), "");
  EXPECT_EQ(eval("$calc(-10 ^ 4000)"), "");
  char out[16];
  EXPECT_EQ(calc_print(out, sizeof out, 1e20L), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(calc_print(out, sizeof out, 2.5L), 1);
  EXPECT_STREQ(out, "2.5");
}

TEST_F(CalcTest, EmptyAndMissingExpressions) {
  EXPECT_EQ(eval("echo $calc() end"), "echo  end");
  EXPECT_EQ(eval("echo $calc( ) end"), "echo  end");
  EXPECT_EQ(eval("echo $calc(%empty) end"), "echo  end");  // an unknown variable is empty
  long double value = 5;
  EXPECT_EQ(calc_evaluate(nullptr, &value, nullptr), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(calc_evaluate("", &value, nullptr), 0);
}

TEST_F(CalcTest, TwoParametersAreAnInvalidFormat) {
  EXPECT_EQ(eval("echo $calc(1,2)"), "FAILED");
  EXPECT_STREQ(error_text, "* Invalid format: $calc(...)");
  // A comma inside an inner identifier's brackets is not one of $calc's.
  EXPECT_EQ(eval("echo $calc($calc(1 + 1) + 1)"), "echo 3");
}

TEST_F(CalcTest, JoinedTokensOverTheLimitGiveAnEmptyResult) {
  // Each token is short, but their values join to more than 949 characters.
  std::string digits(400, '1');
  var_set(nullptr, "%big", digits.c_str(), nullptr, 0, VAR_SET, 0, 0, nullptr);
  EXPECT_EQ(eval("echo $calc(%big - %big) end"), "echo 0 end");
  EXPECT_EQ(eval("echo $calc(%big - %big + %big) end"), "echo  end");
}

TEST_F(CalcTest, FaultHooksSetTheFlag) {
  calc_error = 0;
  calc_fpe_handler(SIGFPE);
  EXPECT_EQ(calc_error, 1);
  calc_error = 0;
  struct _exception record = {};
  EXPECT_EQ(calc_matherr(&record), 1);
  EXPECT_EQ(record.retval, 1.0);
  EXPECT_EQ(calc_error, 1);
  // A flag left set by a fault turns the next evaluation into a failure.
  long double value = 0;
  EXPECT_EQ(calc_evaluate("1 + 1", &value, nullptr), 0);
  calc_error = 0;
  EXPECT_EQ(calc_matherrl(nullptr), 1);
  EXPECT_EQ(calc_error, 1);
  calc_error = 0;
  // $calc clears the flag before it evaluates.
  calc_error = 1;
  EXPECT_EQ(eval("$calc(2 + 2)"), "4");
  EXPECT_EQ(calc_error, 0);
}

}  // namespace
