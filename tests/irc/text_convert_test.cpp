// ANSI escape sequences to control codes, Shift-JIS to and from JIS, and $ansi2varn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "irc/text_convert.h"
#include "script/eval_fixture.h"

namespace {

// Runs one in-place conversion over a buffer of `size` bytes followed by guard bytes that
// must stay untouched.
std::string convert(void (*fn)(char*, size_t), const std::string& text, size_t size = 999) {
  // The '#' guard bytes after `size` show any write at or past the caller's size as a changed byte
  // in the check below.
  const size_t guard = 64;
  std::vector<char> buffer(size + guard, '#');
  // Text that does not fit is cut to size - 1 bytes so the terminator still lands inside the
  // buffer; for example, 998 bytes in the default size 999 are copied whole, with the 0 at index
  // 998.
  size_t n = text.size() < size ? text.size() : size - 1;
  memcpy(buffer.data(), text.data(), n);
  buffer[n] = 0;
  // The function gets the whole buffer size, not the text's length, so it may grow the text in
  // place up to that size.
  fn(buffer.data(), size);
  for (size_t i = size; i < size + guard; i++) EXPECT_EQ(buffer[i], '#') << "written past the end";
  // strnlen stops at `size`, so a buffer with no 0 in it gives exactly `size` and fails here, and
  // the returned string is then cut at `size` instead of being read past it.
  EXPECT_LT(strnlen(buffer.data(), size), size) << "no terminator within the size";
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

// One table row: the name printed when the row fails, the input and the expected output.
struct convert_case {
  const char* name;
  std::string in;
  std::string out;
};

// The escape byte that starts each ANSI sequence in the cases below.
const std::string E = "\x1b";

// The expected outputs show the mapping: foregrounds 30 to 37 become \x03 with a two-digit colour,
// and 1 moves the colour to its bright one. A background alone uses 99 as the foreground. A
// background is joined to the foreground as NN,NN only when it came first in the sequence, as
// "[41;33m" gives 08,04 while "[31;44m" gives two codes.
TEST(TextConvertAnsi, Sequences) {
  std::vector<convert_case> cases = {
      {"no escape", "plain text", "plain text"},
      {"red", E + "[31mred", "\x03" "04red"},
      {"bright red", E + "[1;31mred", "\x03" "13red"},
      {"bright off again", E + "[1;2;31mx", "\x03" "04x"},
      {"bright black and white", E + "[1;30ma" + E + "[1;37mb", "\x03" "14a\x03" "00b"},
      {"each foreground", E + "[30m" + E + "[32m" + E + "[33m" + E + "[34m" + E + "[35m" + E + "[36m" + E + "[37m",
       "\x03" "01\x03" "03\x03" "08\x03" "02\x03" "13\x03" "10\x03" "15"},
      {"foreground and background", E + "[31;44mx", "\x03" "04\x03" "99,02x"},
      {"background alone", E + "[47mx", "\x03" "99,15x"},
      {"second foreground overwrites", E + "[31;32mx", "\x03" "03x"},
      {"second background overwrites", E + "[41;46mx", "\x03" "99,10x"},
      {"foreground after background", E + "[41;33mx", "\x03" "08,04x"},
      {"reset", "a" + E + "[0mb", "a\x0f" "b"},
      {"underline and reverse", E + "[4;7mx", "\x1f\x16x"},
      {"runs of separators", E + "[;;31;;;4mx", "\x03" "04\x1fx"},
      {"empty sequence", "a" + E + "[mb", "ab"},
      {"unknown numbers ignored", E + "[5;38;99mx", "x"},
      {"state is fresh per sequence", E + "[1m" + E + "[31mx", "\x03" "04x"},
      {"clear screen dropped", "a" + E + "[2Jb", "ab"},
      {"cursor moves dropped", E + "[10;20H" + E + "[5A" + E + "[s" + E + "[Kx", "x"},
      {"escape without bracket", "a" + E + "xb", "axb"},
      {"cut at the end after escape", "abc" + E, "abc"},
      {"cut at the end in parameters", "abc" + E + "[1;3", "abc"},
      {"parameters past 64 bytes dropped", E + "[31" + std::string(200, ';') + "32mx", "\x03" "04x"},
  };
  // Each case gets a fresh 999-byte buffer, so the cases share no state, and the row's name tells
  // which one failed.
  for (const convert_case& c : cases) EXPECT_EQ(convert(ansi_to_color_codes, c.in), c.out) << c.name;
}

// Outside text never overflows: the result stays within 899 bytes and within the caller's size.
TEST(TextConvertAnsi, Limits) {
  // Each 5-byte ESC [44m becomes the 6-byte \x03 99,02, so 998 bytes of these would need about
  // 1194 bytes of output; the check is that it stops within 899.
  std::string escapes;
  while (escapes.size() < 990) escapes += E + "[44m";
  std::string out = convert(ansi_to_color_codes, escapes.substr(0, 998));
  EXPECT_LE(out.size(), 899u);
  // 899 is not a multiple of 6, so this holds only if the conversion stops before a code that
  // would not fit whole.
  EXPECT_EQ(out.size() % 6, 0u) << "a colour code is never cut";

  std::string text(998, 'x');
  // The empty ESC [m at the start takes 3 bytes and yields nothing, leaving 995 'x's, which are
  // cut at the same 899 limit.
  text[0] = 0x1b;
  text[1] = '[';
  text[2] = 'm';
  EXPECT_EQ(convert(ansi_to_color_codes, text).size(), 899u);

  // A small buffer: only whole codes that fit.
  EXPECT_EQ(convert(ansi_to_color_codes, E + "[44m", 6), "");
  // In 8 bytes, "a", the 6-byte code and the terminator fit exactly; with "ab" on the next line
  // the code would need 9 bytes and is dropped whole.
  EXPECT_EQ(convert(ansi_to_color_codes, "a" + E + "[44m", 8), "a\x03" "99,02");
  EXPECT_EQ(convert(ansi_to_color_codes, "ab" + E + "[44m", 8), "ab");
  // A size of 1 holds only the terminator.
  EXPECT_EQ(convert(ansi_to_color_codes, E + "[1m", 1), "");
}

// Shift-JIS: "あ" 82 A0, "漢" 8A BF; JIS: 24 22, 34 41.
TEST(TextConvertJis, ShiftJisToJis) {
  // Each run of two-byte characters is opened with ESC $ B and closed with ESC ( B before the next
  // single byte or the end. CR LF is shortened to LF while a lone CR stays, and a lead byte with
  // no second byte is copied unchanged.
  std::vector<convert_case> cases = {
      {"ascii only", "hello", "hello"},
      {"two kanji and ascii", "\x82\xa0\x8a\xbf" "ab", "\x1b$B\x24\x22\x34\x41\x1b(Bab"},
      {"kanji inside text", "a\x82\xa0" "b", "a\x1b$B\x24\x22\x1b(Bb"},
      {"upper lead range", "\xe0\x40", "\x1b$B\x5f\x21\x1b(B"},
      {"CR LF becomes LF", "a\r\nb\r", "a\nb\r"},
      {"lone lead byte at the end", "a\x82", "a\x82"},
  };
  for (const convert_case& c : cases) EXPECT_EQ(convert(sjis_to_jis, c.in), c.out) << c.name;
}

// Pairs between ESC $ B and ESC ( B become Shift-JIS, and every LF not already after a CR becomes
// CR LF. A shift left open runs to the end, a lone byte left of a pair is copied without the
// shift, and bytes outside any shift are never read as pairs.
TEST(TextConvertJis, JisToShiftJis) {
  std::vector<convert_case> cases = {
      {"ascii only", "hello", "hello"},
      {"two kanji and ascii", "\x1b$B\x24\x22\x34\x41\x1b(Bab", "\x82\xa0\x8a\xbf" "ab"},
      {"upper lead range", "\x1b$B\x5f\x21\x1b(B", "\xe0\x40"},
      {"lone LF becomes CR LF", "\na\nb\r\nc", "\r\na\r\nb\r\nc"},
      {"shift without its end", "x\x1b$B\x24\x22", "x\x82\xa0"},
      {"pair cut at the end", "\x1b$B\x24", "\x24"},
      {"ascii outside the shift", "\x24\x22", "\x24\x22"},
  };
  for (const convert_case& c : cases) EXPECT_EQ(convert(jis_to_sjis, c.in), c.out) << c.name;
}

TEST(TextConvertJis, RoundTrip) {
  // ASCII, blanks and several two-byte characters are mixed, so the trip shifts in and out in the
  // middle as well as at both ends.
  std::string sjis = "ab \x82\xa0\x82\xa2\x8a\xbf\x88\x9f\xea\xa4 cd";
  std::string jis = convert(sjis_to_jis, sjis);
  EXPECT_EQ(convert(jis_to_sjis, jis), sjis);
}

// The shift-in is always closed, and the result stays within 949 bytes and the caller's size.
TEST(TextConvertJis, Limits) {
  // Each two-byte character stays two bytes, but the escapes add 3 bytes at each end; 998 bytes of
  // input must still come back within 949 with the shift closed.
  std::string kanji;
  while (kanji.size() < 998) kanji += "\x82\xa0";
  std::string jis = convert(sjis_to_jis, kanji.substr(0, 998));
  EXPECT_LE(jis.size(), 949u);
  EXPECT_EQ(jis.substr(0, 3), "\x1b$B");
  // The closing ESC ( B must be present even though the text was cut, so the cut leaves room for
  // it.
  EXPECT_EQ(jis.substr(jis.size() - 3), "\x1b(B");

  // In 10 bytes, "a", ESC $ B, one pair, ESC ( B and the terminator take 1 + 3 + 2 + 3 + 1 = 10,
  // so the second character is dropped.
  std::string small = convert(sjis_to_jis, "a\x82\xa0\x82\xa0", 10);
  EXPECT_EQ(small, "a\x1b$B\x24\x22\x1b(B");
  // One character needs 3 + 2 + 3 + 1 = 9 bytes, more than 8, so nothing of it is written.
  EXPECT_EQ(convert(sjis_to_jis, "\x82\xa0", 8), "");

  std::string lines(998, '\n');
  // 998 LFs each become the 2-byte CR LF; 948 is the largest even length within 949, so no CR is
  // left without its LF.
  EXPECT_EQ(convert(jis_to_sjis, lines).size(), 948u);  // whole CR LF pairs only
  // "ab" and the terminator leave one byte, too few for CR LF, so the newline goes.
  EXPECT_EQ(convert(jis_to_sjis, "ab\n", 4), "ab");
  // 995 shifted bytes make 497 pairs and one lone byte; the cut must fall between pairs, so the
  // length stays even.
  std::string shifted = "\x1b$B" + std::string(995, '\x24');
  std::string out = convert(jis_to_sjis, shifted);
  EXPECT_LE(out.size(), 949u);
  EXPECT_EQ(out.size() % 2, 0u);
}

// EvalFixture supplies set and value, which run script text through the evaluator.
class TextConvertIdentifier : public EvalFixture {};

// $ansi2varn applies the same conversion to its argument, with the same 899-byte limit: %long is
// 903 bytes, of which the empty ESC [m takes 3, and the 900 'x's are cut to 899.
TEST_F(TextConvertIdentifier, Ansi2varn) {
  set("%a", E + "[1;31mred" + E + "[0m, plain");
  EXPECT_EQ(value("$ansi2varn(%a)"), "\x03" "13red\x0f, plain");
  EXPECT_EQ(value("$ansi2varn(text)"), "text");
  set("%long", E + "[m" + std::string(900, 'x'));
  EXPECT_EQ(value("$len($ansi2varn(%long))"), "899");
}

}  // namespace
