// The text, token and number identifiers, $iif and $eval, evaluated through the identifier
// evaluator as a command line would be.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "irc/server_features.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/eval_fixture.h"
#include "script/identifier.h"
#include "script/variables.h"

namespace {

// Sets values that several tests read: %x, %code holding identifier text that only $eval runs,
// %commas whose commas must survive as one value, and the local %l. The rows also rely on
// EvalFixture's default parameters, $1 being a and $2 being b.
class IdTextTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    set("%x", "foo");
    set("%code", "$upper(x)");
    set("%commas", "a,b,c");
    // %l is local, so the Iif rows show that a condition can see local variables.
    set_local("%l", "local");
  }
};

// Positions count from 1, and a negative one counts from the end. Going past the start stops at
// the first token, so -5 of three gives a, but going past the end gives nothing, so 5 is empty. A
// run of separators counts as one, so "..a..b.." has two tokens. A position that is not a number,
// such as x, acts as 0 and gives the count. In ranges, N- runs to the end and 1--2 stops at the
// second last. A reversed range such as 3-1 yields only c.
TEST_F(IdTextTest, Tokens) {
  // Plain names ignore case and the cs forms keep it: $addtok skips B because b is present, while
  // $addtokcs adds it. For $findtok, $matchtok and $wildtok, N picks the Nth hit and 0 counts the
  // hits. $remtok and $reptok change the first hit by default and every hit with 0. $instok
  // appends at 0 or past the end, prepends at 1 and inserts before the last at -1. $puttok past
  // the end changes nothing. $sorttok ignores case, cs sorts by character code (B before a), n
  // sorts numerically and r reverses.
  check_values({
      {"$gettok(a b c,0,32)", "3"},
      {"$gettok(a b c,2,32)", "b"},
      {"$gettok(a b c,-1,32)", "c"},
      {"$gettok(a b c,-5,32)", "a"},
      {"$gettok(a b c,2-,32)", "b c"},
      {"$gettok(a b c,-2-,32)", "b c"},
      {"$gettok(a b c,1--2,32)", "a b"},
      {"$gettok(a b c,3-1,32)", "c"},
      {"$gettok(a b c,5,32)", ""},
      {"$gettok(a  b,2,32)", "b"},
      {"$gettok(a.b.c,2,46)", "b"},
      {"$gettok(..a..b..,0,46)", "2"},
      {"$gettok(,1,32)", ""},
      {"$gettok(a b c,x,32)", "3"},
      {"$gettok(%commas,2,44)", "b"},
      {"$token(a b c,2,32)", "b"},
      {"$gettok(a b,1,0)", "a b"},
      {"$numtok(a b c,32)", "3"},
      {"$numtok(,32)", "0"},
      {"$addtok(a b,B,32)", "a b"},
      {"$addtokcs(a b,B,32)", "a b B"},
      {"$addtok(,x,32)", "x"},
      {"$deltok(a b c,2,32)", "a c"},
      {"$deltok(a b c d,2-3,32)", "a d"},
      {"$deltok(a b c,-1,32)", "a b"},
      {"$deltok(a b c,2-,32)", "a"},
      {"$deltok(a b c,7,32)", "a b c"},
      {"$findtok(a b a,A,2,32)", "3"},
      {"$findtok(a b a,a,0,32)", "2"},
      {"$findtok(a b,b,32)", "2"},
      {"$findtok(a b,x,32)", ""},
      {"$findtokcs(a b,B,1,32)", ""},
      {"$istok(a b,B,32)", "$true"},
      {"$istokcs(a b,B,32)", "$false"},
      {"$instok(a b,x,0,32)", "a b x"},
      {"$instok(a b,x,1,32)", "x a b"},
      {"$instok(a b,x,-1,32)", "a x b"},
      {"$instok(a b,x,9,32)", "a b x"},
      {"$puttok(a b c,x,2,32)", "a x c"},
      {"$puttok(a b c,x,-1,32)", "a b x"},
      {"$puttok(a b c,x,4,32)", "a b c"},
      {"$remtok(a b a,a,32)", "b a"},
      {"$remtok(a b a,A,2,32)", "a b"},
      {"$remtok(a b a,a,0,32)", "b"},
      {"$remtokcs(a b a,A,0,32)", "a b a"},
      {"$reptok(a b a,a,x,32)", "x b a"},
      {"$reptok(a b a,a,x,0,32)", "x b x"},
      {"$reptokcs(a b A,A,x,1,32)", "a b x"},
      {"$matchtok(one two three,o,0,32)", "2"},
      {"$matchtok(one two three,O,2,32)", "two"},
      {"$matchtokcs(one two three,O,0,32)", "0"},
      {"$wildtok(one two three,t*,2,32)", "three"},
      {"$wildtok(one two three,*o*,0,32)", "2"},
      {"$wildtokcs(one two,T*,0,32)", "0"},
      {"$sorttok(c a B,32)", "a B c"},
      {"$sorttokcs(c a B,32)", "B a c"},
      {"$sorttok(10 9 100,32,n)", "9 10 100"},
      {"$sorttok(10 9 100,32,nr)", "100 10 9"},
      {"$sorttok(b a c,32,r)", "c b a"},
  });
}

// "c" sorts by the server's nick-prefix order first; equal tokens keep their order.
TEST_F(IdTextTest, SortByChannelPrefix) {
  // prefix_symbols is shared server state, so it is copied aside and restored after the rows.
  char saved[sizeof server_features.prefix_symbols];
  memcpy(saved, server_features.prefix_symbols, sizeof saved);
  // With @~+, @ ranks first, then ~, then +. Tokens without a prefix come after all of them.
  strcpy(server_features.prefix_symbols, "@~+");
  // Trace: @o, ~h and +v lead in prefix order, followed by a and b. cr reverses the whole order.
  // Without c, "x X x" keeps its order because the tokens compare equal when case is ignored.
  check_values({
      {"$sorttok(+v b @o ~h a,32,c)", "@o ~h +v a b"},
      {"$sorttok(+v b @o,32,cr)", "b +v @o"},
      {"$sorttok(+v b @o,32,cn)", "@o +v b"},
      {"$sorttok(x X x,32)", "x X x"},
  });
  memcpy(server_features.prefix_symbols, saved, sizeof saved);
}

// Each line is one parameter short, most often the separator or the position. A missing required
// parameter is an error, never a default.
TEST_F(IdTextTest, TokenErrors) {
  check_errors({
      {"$gettok(a b c,2)", "* Invalid parameters: $gettok"},
      {"$numtok(a)", "* Invalid parameters: $numtok"},
      {"$istok(a,32)", "* Invalid parameters: $istok"},
      {"$findtok(a,b)", "* Invalid parameters: $findtok"},
      {"$sorttok(a)", "* Invalid parameters: $sorttok"},
      {"$instok(a,b,32)", "* Invalid parameters: $instok"},
      {"$reptok(a,b,32)", "* Invalid parameters: $reptok"},
  });
}

// Once the last parameter is reached the rest of the text, commas included, belongs to it.
TEST_F(IdTextTest, LastParameterKeepsCommas) {
  // The extra commas stay in the last parameter, which is then read as a number from its leading
  // digits. "44,x" reads as 44 and "2,3" as 2, while "b,1" has no leading digits and reads as 0,
  // so $left returns nothing. A variable's commas, as in %commas, stay inside one parameter.
  check_values({
      {"$istok(a,b,c,32)", "$false"},
      {"$gettok(a,1,44,x)", "a"},
      {"$mid(abc,1,2,3)", "ab"},
      {"$eval(a,1,2)", "a"},
      {"$left(a,b,1)", ""},
      {"$strip(%commas)", "a,b,c"},
  });
}

// A negative count in $left or $right keeps all but that many characters, taken from the other
// end: -2 on abcdef gives abcd. A count past the length stops at the length. $mid counts from 1
// and treats 0 as 1. It counts a negative start from the end, and a negative length leaves that
// many characters off the end: start 2, length -1 on abcdef gives bcde.
TEST_F(IdTextTest, Text) {
  // $pos with N 0 counts the occurrences. $count adds up every search text without overlaps, so aa
  // occurs twice in aaaa. $replace takes search and replacement pairs and does not rescan what it
  // wrote, so aaa stays bbb after a→b and b→c. $strip also drops leading blanks, and a second
  // parameter limits it to the codes it names: c for colour, b for bold. $+ joins its parameters,
  // and empty ones add nothing.
  check_values({
      {"$len(abc)", "3"},
      {"$len()", "0"},
      {"$asc(A)", "65"},
      {"$asc()", "0"},
      {"$chr(65)", "A"},
      {"$chr(0)", ""},
      {"$left(abcdef,2)", "ab"},
      {"$left(abcdef,-2)", "abcd"},
      {"$left(abc,9)", "abc"},
      {"$left(abc,-9)", ""},
      {"$right(abcdef,2)", "ef"},
      {"$right(abcdef,-2)", "cdef"},
      {"$mid(abcdef,2,3)", "bcd"},
      {"$mid(abcdef,3)", "cdef"},
      {"$mid(abcdef,-2)", "ef"},
      {"$mid(abcdef,0,2)", "ab"},
      {"$mid(abcdef,9,2)", ""},
      {"$mid(abcdef,2,-1)", "bcde"},
      {"$upper(aBc)", "ABC"},
      {"$lower(aBc)", "abc"},
      {"$isupper(AB1)", "$true"},
      {"$isupper(Ab)", "$false"},
      {"$islower(ab1)", "$true"},
      {"$pos(abcabc,bc)", "2"},
      {"$pos(abcabc,BC,2)", "5"},
      {"$pos(abcabc,bc,0)", "2"},
      {"$pos(abcabc,bc,3)", ""},
      {"$poscs(abcabc,BC)", ""},
      {"$pos(abc,)", ""},
      {"$count(aAa,a)", "3"},
      {"$count(abcab,a,b)", "4"},
      {"$count(aaaa,aa)", "2"},
      {"$replace(aaa,a,b,b,c)", "bbb"},
      {"$replace(Hello,L,x)", "Hexxo"},
      {"$replacecs(Hello,L,x)", "Hello"},
      {"$replace(abc,,x)", "abc"},
      {"$remove(banana,an)", "ba"},
      {"$remove(banana,a,n)", "b"},
      {"$removecs(bAnana,a)", "bAnn"},
      {"$str(ab,3)", "ababab"},
      {"$str(ab,0)", ""},
      {"$str(ab,-1)", ""},
      {"$strip(\x02" "bold\x02 \x03" "4red)", "bold red"},
      {"$strip(\x02" "b\x02 \x03" "4red,c)", "\x02" "b\x02 red"},
      {"$strip(  \x02" "x)", "x"},
      {"$notags(hi \\spd=200\\there)", "hi there"},
      {"$notags(\\PIT=50\\a\\emp\\b\\RST\\c)", "abc"},
      {"$notags(\\chr=\"whisper\"\\soft)", "soft"},
      {"$notags(a\\b\\vol=9)", "a\\b\\vol=9"},
      {"$strip(\x02" "b\x1F" "u,b)", "b\x1F" "u"},
      {"$+(a,b,c)", "abc"},
      {"$+(a,,c)", "ac"},
      {"$+(%x,$1)", "fooa"},
  });
}

// Each line lacks a required parameter. $replace also rejects an odd number of texts after the
// first, since they must come in pairs.
TEST_F(IdTextTest, TextErrors) {
  check_errors({
      {"$left(abc)", "* Invalid parameters: $left"},
      {"$mid(abc)", "* Invalid parameters: $mid"},
      {"$replace(text,a,b,c)", "* Invalid parameters: $replace"},
      {"$replace(text,a)", "* Invalid parameters: $replace"},
      {"$remove(text)", "* Invalid parameters: $remove"},
      {"$pos(a)", "* Invalid parameters: $pos"},
  });
}

// Results that would pass 949 characters are "string too long", never cut or overflowed.
TEST_F(IdTextTest, LimitOf949Characters) {
  // 475 fits once, but two copies make 950, one past the limit.
  std::string half(475, 'x');
  std::string full(949, 'y');
  var_set(nullptr, "%half", half.c_str(), nullptr, 0, VAR_SET, 0, 0, nullptr);
  // Results of exactly 949 characters pass. $addtok of a token that is already present adds
  // nothing, $+ with an empty part is unchanged, and $ord of 947 digits gains a two-letter suffix
  // to reach 949.
  check_values({
      {"$len($str(y,949))", "949"},
      {"$str(%half,1)", half.c_str()},
      {"$str(y,949)", full.c_str()},
      {"$addtok($str(y,949),$str(y,949),32)", full.c_str()},
      {"$+($str(y,949),)", full.c_str()},
      {"$len($ord($str(1,947)))", "949"},
  });
  // Going past the limit is an error that names the identifier. No result is returned.
  EXPECT_EQ(eval("$+(%half,%half)").error, "* String too long: $+");
  EXPECT_EQ(eval("$str(y,950)").error, "* String too long: $str");
  EXPECT_EQ(eval("$str(%half,2)").error, "* String too long: $str");
  // 2 × 2000000000 does not fit in a 32-bit int, and this case must still give the error.
  EXPECT_EQ(eval("$str(ab,2000000000)").error, "* String too long: $str");
  // Traces: 475 + 1 separator + 476 is 952. $instok, $puttok and $reptok each give 475 + 1 + 475,
  // which is 951. $replace doubles 500 to 1000. $ord makes 948 + 2, which is 950.
  EXPECT_EQ(eval("$addtok(%half,$+(z,%half),32)").error, "* String too long: $addtok");
  EXPECT_EQ(eval("$instok(%half,%half,1,32)").error, "* String too long: $instok");
  EXPECT_EQ(eval("$puttok(%half a,%half,2,32)").error, "* String too long: $puttok");
  EXPECT_EQ(eval("$reptok(%half a,a,%half,32)").error, "* String too long: $reptok");
  EXPECT_EQ(eval("$replace($str(y,500),y,yy)").error, "* String too long: $replace");
  EXPECT_EQ(eval("$ord($str(1,948))").error, "* String too long: $ord");
}

// $int cuts toward zero, so -2.7 gives -2. $sqrt(-1) and $log(0) have no value and give empty.
// Text that is not a number counts as 0.
TEST_F(IdTextTest, Numbers) {
  // Bit results are 32-bit unsigned, so $not(0) is 4294967295. Bits are numbered from 1: bit 32 is
  // the top one, bit 33 changes nothing, and $isbit(5,3) is 1 because 5 is 101 in binary. $round
  // gives at most 6 decimals, so asking for 9 gives 1.234568, and a negative digit count acts as
  // 0. $ord gives th for 11 and 113. $longip converts both ways and returns empty for three parts
  // or a part above 255. $rand with equal ends returns that end, letters included.
  check_values({
      {"$abs(-2.5)", "2.5"},
      {"$int(-2.7)", "-2"},
      {"$sqrt(16)", "4"},
      {"$sqrt(-1)", ""},
      {"$log(0)", ""},
      {"$cos(0)", "1"},
      {"$sin(0)", "0"},
      {"$abs(x)", "0"},
      {"$and(12,10)", "8"},
      {"$or(12,10)", "14"},
      {"$xor(12,10)", "6"},
      {"$not(0)", "4294967295"},
      {"$biton(0,32)", "2147483648"},
      {"$biton(0,33)", "0"},
      {"$bitoff(15,1)", "14"},
      {"$isbit(5,3)", "1"},
      {"$isbit(5,2)", "0"},
      {"$bits", "32"},
      {"$round(1.23456789,9)", "1.234568"},
      {"$round(2.5)", "3"},
      {"$round(1.25,1)", "1.3"},
      {"$round(1.5,-1)", "2"},
      {"$ord(1)", "1st"},
      {"$ord(11)", "11th"},
      {"$ord(22)", "22nd"},
      {"$ord(113)", "113th"},
      {"$ord(103)", "103rd"},
      {"$longip(1.2.3.4)", "16909060"},
      {"$longip(16909060)", "1.2.3.4"},
      {"$longip(1.2.3)", ""},
      {"$longip(1.2.3.256)", ""},
      {"$hash(abc,32)", "1633837824"},
      {"$rand(5,5)", "5"},
      {"$rand(a,a)", "a"},
      {"$r(7,7)", "7"},
      {"$bytes(1024,k)", "1"},
      {"$bytes(1024,k).suf", "1 KB"},
  });
  // A bit count above 32 is rejected, and $and needs two numbers.
  check_errors({
      {"$hash(abc,33)", "* Invalid parameters: $hash"},
      {"$and(1)", "* Invalid parameters: $and"},
  });
}

// Long double results are printed within the 949-character limit: a huge value is
// "string too long", never a buffer overrun.
TEST_F(IdTextTest, HugeNumbersAreStringTooLong) {
  // A 401-digit number is within the limit and is printed in full, so the result is as long as the
  // input.
  std::string big = "1" + std::string(400, '0');
  var_set(nullptr, "%big", big.c_str(), nullptr, 0, VAR_SET, 0, 0, nullptr);
  evaluated e = eval("$abs(%big)");
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.text.size(), big.size());
  // 1e1000 printed out runs past 949 characters and is an error. 1e5000 gives an empty result
  // instead, in $abs and $rand alike.
  std::string huge = "1e1000";
  EXPECT_EQ(eval("$abs(" + huge + ")").error, "* String too long: $abs");
  EXPECT_EQ(eval("$round(1e2000,2)").error, "* String too long: $round");
  EXPECT_EQ(eval("$rand(1e1000,1e1000)").error, "* String too long: $rand");
  EXPECT_EQ(eval("$rand(1e5000,1e5000)").text, "");
  EXPECT_EQ(eval("$abs(1e5000)").text, "");
  // Fifty draws, each of which must fall within 1 to 3.
  for (int i = 0; i < 50; i++) {
    e = eval("$rand(1,3)");
    EXPECT_TRUE(e.text == "1" || e.text == "2" || e.text == "3") << e.text;
  }
}

TEST_F(IdTextTest, Duration) {
  // Trace: 694861 = 604800 + 86400 + 3600 + 60 + 1, which is one of each unit, written in the
  // singular. A second parameter of 2 drops the seconds, and 59.2 then shows as 1min. Negative,
  // non-numeric and empty input all give 0secs.
  check_values({
      {"$duration(0)", "0secs"},
      {"$duration(1)", "1sec"},
      {"$duration(694861)", "1wk 1day 1hr 1min 1sec"},
      {"$duration(1209600)", "2wks"},
      {"$duration(3725)", "1hr 2mins 5secs"},
      {"$duration(3725,2)", "1hr 2mins"},
      {"$duration(59.2,2)", "1min"},
      {"$duration(-5)", "0secs"},
      {"$duration(x)", "0secs"},
      {"$duration()", "0secs"},
  });
  // Three parameters are too many, and 1e2000 produces too long a text.
  check_errors({
      {"$duration(1,2,3)", "* Invalid parameters: $duration"},
      {"$duration(1e2000)", "* String too long: $duration"},
  });
}

TEST_F(IdTextTest, Iif) {
  // The condition follows /if: an empty one is false, !%none holds when the variable is unset, and
  // a set %x is true. Only the chosen branch appears in the result, and a missing else gives
  // empty. Extra commas belong to the last branch, giving "b,c". Identifiers and $+ work inside
  // the condition.
  check_values({
      {"$iif(1 == 1,yes,no)", "yes"},
      {"$iif(1 == 2,yes,no)", "no"},
      {"$iif(1 == 2,yes)", ""},
      {"$iif(,a,b)", "b"},
      {"$iif($1 == a,x,y)", "x"},
      {"$iif(%l == local,x,y)", "x"},
      {"$iif(!%none,x,y)", "x"},
      {"$iif(%x,x,y)", "x"},
      {"$iif((1 == 1) && ($2 == b),x,y)", "x"},
      {"$iif(1 == 2,a,b,c)", "b,c"},
      {"$iif(1 == 1,$upper(a),$upper(b))", "A"},
      {"$upper($iif($1 == a,x,y))", "X"},
      {"$iif($gettok(a b,2,32) == b,$gettok(a b,1,32),no)", "a"},
      {"$iif(a $+ b == ab,joined,no)", "joined"},
  });
  // $iif needs a condition and at least one branch. An unknown operator gives the /if error.
  check_errors({
      {"$iif(1)", "* Invalid parameters: $iif"},
      {"$iif(1 foo 2,a,b)", "* /if: 'foo' unknown operator"},
  });
}

// Text that a parameter brings in ($1- from another user) is compared, never run as script.
TEST_F(IdTextTest, IifDecidesItsConditionOnce) {
  // $1 and $2 hold text that looks like script. The condition compares it as it stands, so $1 is
  // "$upper(x)", not X, and $2 is "%x", not foo. In the last row, "% $+ x" builds the text %x,
  // which equals $2.
  params = {"$upper(x)", "%x"};
  check_values({
      {"$iif($1 == $upper(x),same,differ)", "differ"},
      {"$iif($1 == X,run,kept)", "kept"},
      {"$iif($2 == foo,run,kept)", "kept"},
      {"$iif($2 == % $+ x,kept,run)", "kept"},
  });
  // A comma inside $1 does not split it, so "x,y" as a whole differs from x.
  params = {"x,y"};
  EXPECT_EQ(eval("$iif($1 == x,run,kept)").text, "kept");
  params = {"1 == 1"};
  EXPECT_EQ(eval("$iif($1,true,false)").text, "true");
  // Brackets and || inside $1 stay part of the compared text. That text is not b, so the result is
  // safe.
  params = {"a ) || ( 1 == 1"};
  EXPECT_EQ(eval("$iif($1 == b,injected,safe)").text, "safe");
}

TEST_F(IdTextTest, Eval) {
  // Level 0 returns the text untouched, and 1, the default, does one pass. Level 2 evaluates the
  // result again, turning $upper(x) into X. A negative level acts like 0. $( ) is the short form.
  // Commas from %commas survive, and an empty $eval() leaves just the text after it.
  check_values({
      {"$eval(%x,0)", "%x"},
      {"$eval(%x)", "foo"},
      {"$eval(%x,1)", "foo"},
      {"$eval(%code,1)", "$upper(x)"},
      {"$eval(%code,2)", "X"},
      {"$eval(%code,-1)", "%code"},
      {"$(%x,0)", "%x"},
      {"$(%code,2)", "X"},
      {"$evalnext(%x,0)", "%x"},
      {"$eval(%commas,1)", "a,b,c"},
      {"$eval(,1)", ""},
      {"$eval()x", "x"},
      {"$upper($eval(%code,2))", "X"},
  });
  // $evalnext requires its count.
  check_errors({
      {"$evalnext(%x)", "* Invalid parameters: $evalnext"},
  });
}

}  // namespace
