// Control codes, in-place string operations, the text hash and number printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "core/window_text.h"

namespace {

// Copies the text into a writable, terminated buffer because text_strip_codes edits in place, then
// returns what is left up to the first zero.
std::string strip(const std::string& text, int mask) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  text_strip_codes(buffer.data(), mask);
  return buffer.data();
}

// The /strip settings and the multi-byte switch, put back after each test.
class UtilText : public ::testing::Test {
 protected:
  // Saves the four globals the strip tests change; gtest runs TearDown even after a failed
  // expectation, so the next test sees the old values.
  void SetUp() override {
    saved_enabled = strip_enabled;
    saved_flags = strip_flags;
    saved_threshold = strip_threshold;
    saved_multibyte = multibyte_enabled;
  }
  void TearDown() override {
    strip_enabled = saved_enabled;
    strip_flags = saved_flags;
    strip_threshold = saved_threshold;
    multibyte_enabled = saved_multibyte;
  }
  int saved_enabled = 0, saved_flags = 0, saved_threshold = 0, saved_multibyte = 0;
};

}  // namespace

// After \x03, up to two digits are taken, then a comma only when a digit follows it, then up to
// two more digits. So "\x03123" keeps "3", "\x034,x" keeps ",x", and a lone comma after \x03 stays
// as text.
TEST_F(UtilText, StripCodesByMask) {
  struct strip_case {
    const char* text;
    int mask;
    const char* expected;
  };
  // The numeric masks show the bits. 7 leaves \x0f while 15 removes it, so plain is the 8 bit. 15
  // keeps the tab while 31 removes it, so tab is the 16 bit.
  const std::vector<strip_case> cases = {
      {"\x03" "04,12red", STRIP_COLOUR, "red"},
      {"\x03" "04,12red", STRIP_BOLD, "\x03" "04,12red"},
      {"\x02" "bold\x02 \x03" "04,12red", STRIP_BOLD, "bold \x03" "04,12red"},
      {"\x1fund\x1f \x16rev\x16", STRIP_UNDERLINE, "und \x16rev\x16"},
      {"\x1fund\x1f \x16rev\x16", STRIP_REVERSE, "\x1fund\x1f rev"},
      {"a\tb", STRIP_TAB, "ab"},
      {"a\tb", STRIP_COLOUR, "a\tb"},
      {"\x03" "4,x", STRIP_COLOUR, ",x"},               // the comma is text
      {"\x03" "12,x", STRIP_COLOUR, ",x"},
      {"\x03" ",5x", STRIP_COLOUR, ",5x"},               // a colour code without digits
      {"\x03" "123", STRIP_COLOUR, "3"},                 // two digits at most
      {"\x03" "1,234", STRIP_COLOUR, "4"},
      {"a\x0f" "b", 7, "a\x0f" "b"},                     // plain stays for other masks
      {"\x02" "a\x0f" "b\x03" "4c\x1f\x16\t", 15, "abc\t"},
      {"\x02" "a\x0f" "b\x03" "4c\x1f\x16\t", 31, "abc"},
      {"", 31, ""},
      {"no codes", 31, "no codes"},
  };
  // The message names the mask and the input, so a failing row can be told apart from the others.
  for (const strip_case& c : cases)
    EXPECT_EQ(strip(c.text, c.mask), c.expected) << "mask " << c.mask << " on " << c.text;
  text_strip_codes(nullptr, 31);  // left alone
}

// A mask of -1 makes the function use the /strip settings. Nothing is removed while strip_enabled
// is 0; when it is 1, only classes in strip_flags go. With threshold 2, "\x02a\x02" has two codes
// and stays, while three codes are stripped.
TEST_F(UtilText, StripWithStripSettings) {
  strip_enabled = 0;
  strip_flags = STRIP_BOLD;
  strip_threshold = 0;
  EXPECT_EQ(strip("\x02" "a\x02", -1), "\x02" "a\x02");
  strip_enabled = 1;
  EXPECT_EQ(strip("\x02" "a\x02", -1), "a");
  EXPECT_EQ(strip("\x02" "a\x02\x1f", -1), "a\x1f");  // only the /strip flags
  strip_threshold = 2;                                 // more codes than 2 needed
  EXPECT_EQ(strip("\x02" "a\x02", -1), "\x02" "a\x02");
  EXPECT_EQ(strip("\x02" "a\x02\x02", -1), "a");
}

// Looks for a lead byte of the system code page from 0x81 to 0xFE. With multibyte_enabled on, the
// \x02 right after the lead is its trail byte and is kept, while the later \x02 is removed. With
// it off, both go.
TEST_F(UtilText, MultiByteTrailBytesAreNeverCodes) {
  int lead = 0;
  for (int c = 0x81; c <= 0xFE && !lead; c++)
    if (IsDBCSLeadByte(static_cast<BYTE>(c))) lead = c;
  // Single-byte code pages report no lead bytes, so the test has nothing to check there.
  if (!lead) GTEST_SKIP() << "the system code page has no double-byte characters";
  std::string text = {static_cast<char>(lead), '\x02', 'x', '\x02'};
  multibyte_enabled = 1;
  EXPECT_EQ(strip(text, STRIP_BOLD), std::string({static_cast<char>(lead), '\x02', 'x'}));
  EXPECT_EQ(text_has_codes(std::string({static_cast<char>(lead), '\x02'}).c_str()), 0);
  multibyte_enabled = 0;
  EXPECT_EQ(strip(text, STRIP_BOLD), std::string({static_cast<char>(lead), 'x'}));
}

// Bold, colour, plain, reverse and underline bytes count anywhere in the text. Tab, other control
// bytes such as \x01 and \x04, empty text and null give 0.
TEST_F(UtilText, HasCodes) {
  struct has_case {
    const char* text;
    int expected;
  };
  const std::vector<has_case> cases = {
      {"plain", 0}, {"", 0}, {"a\tb", 0}, {"\x02", 1}, {"x\x03", 1},
      {"x\x0f", 1}, {"x\x16y", 1}, {"x\x1fy", 1}, {"\x01x\x04", 0},
  };
  for (const has_case& c : cases) EXPECT_EQ(text_has_codes(c.text), c.expected) << c.text;
  EXPECT_EQ(text_has_codes(nullptr), 0);
}

// The function returns how many bytes after \x03 form the code and updates the colours. No digits
// resets both to the given defaults. 99 resets that colour alone, 17 becomes 1, a third digit is
// left out, and a comma without digits after it does not count.
TEST(UtilTextMeasure, ColourCodes) {
  struct measure_case {
    const char* code;
    int length, foreground, background;
  };
  // Defaults are 20 and 21; the colours start as 7 and 8.
  const std::vector<measure_case> cases = {
      {"\x03" "4,99x", 4, 4, 21},
      {"\x03" "3,x", 1, 3, 8},
      {"\x03" "x", 0, 20, 21},
      {"\x03", 0, 20, 21},
      {"\x03" "99", 2, 20, 8},
      {"\x03" "17", 2, 1, 8},
      {"\x03" "123", 2, 12, 8},
      {"\x03" "1,2", 3, 1, 2},
      {"\x03" "01,15z", 5, 1, 15},
      {"\x03" "5,", 1, 5, 8},
  };
  for (const measure_case& c : cases) {
    int foreground = 7, background = 8;
    EXPECT_EQ(text_measure_codes(c.code, &foreground, &background, 20, 21), c.length) << c.code + 1;
    EXPECT_EQ(foreground, c.foreground) << c.code + 1;
    EXPECT_EQ(background, c.background) << c.code + 1;
  }
  // Null colour pointers are accepted; only the length comes back.
  EXPECT_EQ(text_measure_codes("\x03" "4,5", nullptr, nullptr, 0, 0), 3);
}

TEST(UtilTextStrings, InPlaceOperations) {
  struct op_case {
    void (*op)(char*);
    const char* name;
    const char* text;
    const char* expected;
  };
  // str_unquote changes text only when it starts with a quote, dropping spaces after it and
  // everything from the closing quote on. str_drop_first_word leaves a lone word in place but
  // trimmed, and keeps spaces after later words. All-space input becomes empty for drop, first and
  // trim.
  const std::vector<op_case> cases = {
      {str_unquote, "unquote", "\"  hello world\" rest", "hello world"},
      {str_unquote, "unquote", "plain \"text\"", "plain \"text\""},
      {str_unquote, "unquote", "\"open", "open"},
      {str_unquote, "unquote", "\"\"", ""},
      {str_drop_first_word, "drop", "  word", "word"},
      {str_drop_first_word, "drop", "one two three", "two three"},
      {str_drop_first_word, "drop", "one", "one"},
      {str_drop_first_word, "drop", "  one  ", "one"},
      {str_drop_first_word, "drop", "   ", ""},
      {str_drop_first_word, "drop", "", ""},
      {str_drop_first_word, "drop", " one   two ", "two "},
      {str_first_word, "first", "  one two", "one"},
      {str_first_word, "first", "one", "one"},
      {str_first_word, "first", "   ", ""},
      {str_trim_right, "trim", "abc  ", "abc"},
      {str_trim_right, "trim", "  abc", "  abc"},
      {str_trim_right, "trim", "   ", ""},
  };
  for (const op_case& c : cases) {
    char buffer[64];
    str_copy(buffer, c.text, sizeof buffer);
    c.op(buffer);
    EXPECT_STREQ(buffer, c.expected) << c.name << " of '" << c.text << "'";
  }
}

// Every character in the set is removed wherever it occurs, and an empty set removes nothing.
// str_copy keeps size minus one bytes, "abcdefgh" in 5 giving "abcd", and a null source gives
// empty text.
TEST(UtilTextStrings, RemoveCharsAndCopy) {
  char buffer[32] = "a,b;c,,d";
  str_remove_chars(buffer, ",;");
  EXPECT_STREQ(buffer, "abcd");
  str_remove_chars(buffer, "");
  EXPECT_STREQ(buffer, "abcd");

  char small[5];
  str_copy(small, "abcdefgh", sizeof small);
  EXPECT_STREQ(small, "abcd");
  str_copy(small, nullptr, sizeof small);
  EXPECT_STREQ(small, "");
}

// str_join cuts where snprintf would cut the same texts joined by "%s%s...".
TEST(UtilTextStrings, JoinCutsAsTheFormatterWould) {
  struct join_case {
    size_t size;
    std::vector<const char*> parts;
  };
  const std::vector<join_case> cases = {
      {64, {"<", "nick", "> ", "hello"}}, {8, {"<", "nick", "> ", "hello"}},
      {6, {"<", "nick", ">"}},            {1, {"abc"}},
      {16, {"a", nullptr, "b"}},          {16, {}},
      {5, {"", "abcd", ""}},
  };
  // snprintf of all parts joined gives the expected text: size 1 holds only the terminator, and a
  // null part counts as empty, so "a", null, "b" gives "ab". The 'x' fill lets the check at
  // joined[size] catch a write one past the limit.
  for (const join_case& c : cases) {
    char joined[80], formatted[80];
    memset(joined, 'x', sizeof joined);
    std::string all;
    for (const char* p : c.parts) all += p ? p : "";
    snprintf(formatted, c.size, "%s", all.c_str());
    // str_join takes a braced list, so the parts are spelled out by count. Rows have 0, 1, 3 or 4
    // parts, and the default branch reads four.
    switch (c.parts.size()) {
      case 0: str_join(joined, c.size, {}); break;
      case 1: str_join(joined, c.size, {c.parts[0]}); break;
      case 3: str_join(joined, c.size, {c.parts[0], c.parts[1], c.parts[2]}); break;
      default: str_join(joined, c.size, {c.parts[0], c.parts[1], c.parts[2], c.parts[3]}); break;
    }
    EXPECT_STREQ(formatted, joined) << all << " in " << c.size;
    EXPECT_EQ('x', joined[c.size]) << "wrote past the end";
  }
}

// Returns a pointer to the first match ignoring case. An empty needle gives null rather than the
// start of the text, as does a null or empty haystack.
TEST(UtilTextStrings, FindNoCase) {
  const char* text = "Hello World";
  EXPECT_EQ(str_find_nocase(text, "WORLD"), text + 6);
  EXPECT_EQ(str_find_nocase(text, "o w"), text + 4);
  EXPECT_EQ(str_find_nocase(text, "hello"), text);
  EXPECT_EQ(str_find_nocase(text, ""), nullptr);
  EXPECT_EQ(str_find_nocase(text, "worlds"), nullptr);
  EXPECT_EQ(str_find_nocase("", "a"), nullptr);
  EXPECT_EQ(str_find_nocase(nullptr, "a"), nullptr);
}

// The ASCII folds give what the runtime's comparisons give in the C locale the program runs
// in: whether two texts are equal, and which comes first when both are ASCII (the runtime
// orders bytes above 127 as negative numbers; the callers only ask for equality).
TEST(UtilTextStrings, NoCaseComparisonsFoldOnlyAToZ) {
  // '@', '[', '_', '`' and '{' sit around and between the two letter ranges, so their order
  // against letters shows whether letters fold to lower case as _stricmp does. "\xe9" and "\xc9"
  // must stay unequal, as an A-to-Z fold leaves them.
  const char* const texts[] = {"", "a", "A", "ab", "AB", "aB", "abc", "b", "_", "[", "@", "`",
                               "{", "z", "Z", "\xe9", "\xc9", "a\xe9", "A\xc9", "0", "%i",
                               "%I", "timer", "TIMER5", "set ", "SET "};
  // The functions may return any magnitude, so only the sign is compared.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  auto ascii = [](const char* text) {
    for (; *text; text++)
      if (static_cast<unsigned char>(*text) > 127) return false;
    return true;
  };
  for (const char* a : texts) {
    for (const char* b : texts) {
      int ours = str_nocase_compare(a, b), theirs = _stricmp(a, b);
      EXPECT_EQ(ours == 0, theirs == 0) << a << " vs " << b;
      if (ascii(a) && ascii(b)) EXPECT_EQ(sign(ours), sign(theirs)) << a << " vs " << b;
      // Prefix lengths 0, 1, 2 and 5 cover no bytes, part of a text and past the end of most
      // texts. With 0, both must report equal.
      for (size_t n : {0u, 1u, 2u, 5u}) {
        ours = str_nocase_compare_n(a, b, n);
        theirs = _strnicmp(a, b, n);
        EXPECT_EQ(ours == 0, theirs == 0) << a << " vs " << b << " over " << n;
        if (ascii(a) && ascii(b))
          EXPECT_EQ(sign(ours), sign(theirs)) << a << " vs " << b << " over " << n;
      }
    }
  }
}

TEST(UtilTextHash, KnownValues) {
  struct hash_case {
    const char* text;
    int bits;
    unsigned int expected;
  };
  // Fixed values pin each width, so any change to the hashing fails here; the same text gives a
  // different value for each number of bits.
  const std::vector<hash_case> cases = {
      {"", 32, 0},
      {"a", 32, 24832},
      {"a", 16, 1},
      {"abc", 32, 1633837824u},
      {"abc", 16, 24931},
      {"abc", 8, 98},
      {"hello world", 32, 4290291456u},  // the top byte carries into the sum
      {"hello world", 16, 65465},
      {"hello world", 8, 0},             // low 8 bits of the folded value
      {"#channel", 16, 55019},
      {"#channel", 8, 215},
      {"Varn", 1, 1},
  };
  for (const hash_case& c : cases)
    EXPECT_EQ(text_hash(c.text, c.bits), c.expected) << c.text << " over " << c.bits;
}

// Only a format with exactly one long double conversion, %Lf or %Le, succeeds, and %% is allowed.
// A plain %f or %d, two conversions, %s, %* and %n fail, as does a format with none. The return is
// the length, or -1 with the output emptied. "12345" fits in 6 but not in 5.
TEST(UtilTextNumbers, NumberPrint) {
  struct print_case {
    const char* format;
    long double value;
    size_t size;
    int length;
    const char* expected;
  };
  const std::vector<print_case> cases = {
      {"%0.6Lf", 3.5L, 64, 8, "3.500000"},
      {"%0.0Lf", 12345.0L, 6, 5, "12345"},  // exactly fits
      {"%0.0Lf", 12345.0L, 5, -1, ""},      // one too few
      {"%%%0.2Lf%%", 1.5L, 64, 6, "%1.50%"},
      {"%Le", 1000.0L, 64, 12, "1.000000e+03"},
      {"%d", 1.0L, 64, -1, ""},
      {"%f", 1.0L, 64, -1, ""},
      {"%Lf %Lf", 1.0L, 64, -1, ""},
      {"%s", 1.0L, 64, -1, ""},
      {"%*Lf", 1.0L, 64, -1, ""},
      {"%Ln", 1.0L, 64, -1, ""},
      {"none", 1.0L, 64, -1, ""},
  };
  for (const print_case& c : cases) {
    // Starting from "garbage" shows that a failed print empties the output rather than leaving it
    // untouched.
    char out[64] = "garbage";
    EXPECT_EQ(number_print(out, c.size, c.format, c.value), c.length) << c.format;
    EXPECT_STREQ(out, c.expected) << c.format;
  }
  // With size 0 the print fails and must not write even a terminator.
  char none[1] = {'x'};
  EXPECT_EQ(number_print(none, 0, "%Lf", 1.0L), -1);
  EXPECT_EQ(none[0], 'x');
}

TEST(UtilTextNumbers, HugeNumbersFailCleanly) {
  // 10^4000 prints thousands of digits: the print fails and nothing past the buffer is touched.
  const long double huge = 1e4000L;
  // Eight 'z' bytes past TEXT_MAX catch any write beyond the size passed in.
  char out[TEXT_MAX + 8];
  memset(out, 'z', sizeof out);
  EXPECT_EQ(number_print(out, TEXT_MAX, "%0.6Lf", huge), -1);
  EXPECT_STREQ(out, "");
  for (size_t i = TEXT_MAX; i < sizeof out; i++) EXPECT_EQ(out[i], 'z');

  std::vector<char> big(5000);
  int length = number_print(big.data(), big.size(), "%0.0Lf", huge);
  EXPECT_GE(length, 4000);  // and it fits a buffer that is big enough
  EXPECT_EQ(static_cast<size_t>(length), strlen(big.data()));

  // The size and duration texts also come back empty for the huge value instead of a cut number.
  EXPECT_STREQ(size_text(huge, 0, 0), "");
  EXPECT_STREQ(size_text(huge, 2, SIZE_DECIMALS | SIZE_SUFFIX), "");
  EXPECT_STREQ(duration_text(huge), "");
}

// Zeros after a decimal point are removed, then the point if nothing follows it. "100" has no
// point and stays, and "1.0e+10" keeps its zero because of the exponent.
TEST(UtilTextNumbers, TrimZeros) {
  struct trim_case {
    const char* text;
    const char* expected;
  };
  const std::vector<trim_case> cases = {
      {"3.000000", "3"}, {"2.500000", "2.5"}, {"-0.000000", "-0"}, {"100", "100"},
      {"1.0e+10", "1.0e+10"}, {"0.000", "0"}, {"10.010", "10.01"}, {"", ""},
  };
  for (const trim_case& c : cases) {
    char buffer[32];
    str_copy(buffer, c.text, sizeof buffer);
    number_trim_zeros(buffer);
    EXPECT_STREQ(buffer, c.expected) << c.text;
  }
}

// The unit picks the scale, each step being 1024: 1536 at unit 2 gives 1.5 with KB. SIZE_DECIMALS
// rounds to two places with trailing zeros trimmed, while SIZE_PAD keeps three figures: 1.50,
// 12.0, 123. Unit 1 without decimals prints every digit, and unit 0 rounds to a whole number with
// no suffix.
TEST(UtilTextNumbers, SizeText) {
  struct size_case {
    long double number;
    int unit, flags;
    const char* expected;
  };
  const long double k = 1024.0L;
  const std::vector<size_case> cases = {
      {1536, 2, SIZE_DECIMALS, "1.5"},
      {1536, 2, SIZE_DECIMALS | SIZE_SUFFIX, "1.5 KB"},
      {1536, 2, SIZE_DECIMALS | SIZE_PAD, "1.50"},
      {3 * k * k, 3, SIZE_DECIMALS | SIZE_PAD | SIZE_SUFFIX, "3.00 MB"},
      {12 * k, 2, SIZE_DECIMALS | SIZE_PAD, "12.0"},
      {123 * k, 2, SIZE_DECIMALS | SIZE_PAD, "123"},
      {1000, 1, SIZE_SUFFIX, "1000 B"},
      {1234.5678L, 1, 0, "1234.5678"},
      {1234.5678L, 1, SIZE_DECIMALS, "1234.57"},
      {7 * k * k * k, 4, SIZE_SUFFIX, "7 G"},
      {5 * k * k * k * k, 5, SIZE_SUFFIX, "5 T"},
      {1234.6L, 0, SIZE_SUFFIX, "1235"},
  };
  for (const size_case& c : cases)
    EXPECT_STREQ(size_text(c.number, c.unit, c.flags), c.expected)
        << static_cast<double>(c.number) << " unit " << c.unit << " flags " << c.flags;
}
