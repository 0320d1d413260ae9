// $encode and $decode: uuencoding and MIME base64 of text, sizes and limits.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "remote/script_files.h"
#include "script/binvar.h"
#include "script/command.h"
#include "script/id_encoding.h"
#include "script/eval_fixture.h"
#include "script/identifier.h"
#include "script/variables.h"

namespace {

class EncodingTest : public EvalFixture {
 protected:
  std::string eval(const std::string& text) { return value(text); }
};

// Text made of words of 9 letters and a blank, `length` characters long.
std::string words_of(size_t length) {
  std::string text;
  while (text.size() < length) text += (text.size() % 10 == 9) ? ' ' : static_cast<char>('a' + text.size() % 26);
  if (!text.empty() && text.back() == ' ') text.back() = 'z';
  return text;
}

struct known_case {
  const char* line;
  const char* expected;
};

TEST_F(EncodingTest, KnownEncodings) {
  const known_case cases[] = {
      {"$encode(abc)", "#86)C"},
      {"$encode(abc,u)", "#86)C"},
      {"$encode(a)", "!80``"},
      {"$encode(abc,m)", "YWJj"},
      {"$encode(abc,M)", "YWJj"},
      {"$encode(ab,m)", "YWI="},
      {"$encode(a,m)", "YQ=="},
      {"$encode(hello world,m)", "aGVsbG8gd29ybGQ="},
      {"$decode(YWJj,m)", "abc"},
      {"$decode(aGVsbG8gd29ybGQ=,m)", "hello world"},
      {"$decode(!80``)", "a"},
      {"$decode(!80)", ""},  // a line that breaks off decodes to nothing
      // nested: the inner result is a value, whatever characters it holds
      {"$decode($encode(hello world))", "hello world"},
      {"$decode($encode(a(b)c,m),m)", "a(b)c"},
      {"$encode(x $+ y,m)", "eHk="},
  };
  for (const known_case& c : cases) EXPECT_EQ(eval(c.line), c.expected) << c.line;
}

TEST_F(EncodingTest, RoundTrips) {
  const char* flags[] = {"", "m"};
  // (The longest texts still fit a variable line once encoded.)
  const size_t lengths[] = {1, 2, 3, 44, 45, 46, 90, 91, 300, 675, 699};
  for (const char* f : flags) {
    for (size_t n : lengths) {
      if (*f || n <= 675) {
        std::string text = words_of(n);
        set("%text", text);
        std::string encoded = eval(std::string("$encode(%text") + (*f ? ",m" : "") + ")");
        ASSERT_NE(encoded, "FAILED") << f << n << error_text;
        EXPECT_EQ(encoded.size(), *f ? encoding_base64_size(n) : encoding_uu_size(n)) << f << n;
        set("%code", encoded);
        EXPECT_EQ(eval(std::string("$decode(%code") + (*f ? ",m" : "") + ")"), text) << f << n;
      }
    }
  }
}

TEST_F(EncodingTest, UuLinesCarryTheirByteCount) {
  // 46 bytes: a full line of 45 ("M" and 60 characters) and a line of 1 ("!").
  std::string text(46, 'x');
  char out[200];
  ASSERT_EQ(encoding_uu_encode(reinterpret_cast<const unsigned char*>(text.data()), 46, out, sizeof out), 61 + 5);
  EXPECT_EQ(out[0], 'M');
  EXPECT_EQ(out[61], '!');
  // Zero bytes are backquotes, and read back as zeros.
  const unsigned char zeros[3] = {0, 0, 0};
  ASSERT_EQ(encoding_uu_encode(zeros, 3, out, sizeof out), 5);
  EXPECT_STREQ(out, "#````");
  unsigned char back[8] = {1, 1, 1, 1};
  EXPECT_EQ(encoding_uu_decode(out, back, sizeof back), 3);
  EXPECT_EQ(back[0] | back[1] | back[2], 0);
  EXPECT_EQ(encoding_uu_decode("#    ", back, sizeof back), 3);  // blanks read as zeros too
}

TEST_F(EncodingTest, SizeIsCheckedBeforeWriting) {
  // Limits of a 949-character result: 699 bytes uuencode to 948 characters, 700 to 952;
  // 711 bytes base64-encode to 948 characters, 712 to 952.
  EXPECT_EQ(encoding_uu_size(699), 948u);
  EXPECT_EQ(encoding_uu_size(700), 952u);
  EXPECT_EQ(encoding_base64_size(711), 948u);
  EXPECT_EQ(encoding_base64_size(712), 952u);
  set("%t", words_of(700));
  EXPECT_EQ(eval("$encode(%t)"), "FAILED");
  EXPECT_STREQ(error_text, "* String too long: $encode");
  set("%t", words_of(711));
  EXPECT_EQ(eval("$encode(%t,m)").size(), 948u);
  set("%t", words_of(712));
  EXPECT_EQ(eval("$encode(%t,m)"), "FAILED");
  EXPECT_STREQ(error_text, "* String too long: $encode");
  set("%t", words_of(949));
  EXPECT_EQ(eval("$encode(%t)"), "FAILED");
  EXPECT_STREQ(error_text, "* String too long: $encode");

  // The coders never write past the buffer they are given.
  char small[10];
  memset(small, '#', sizeof small);
  EXPECT_EQ(encoding_base64_encode(reinterpret_cast<const unsigned char*>("abcdefg"), 7, small, 12 - 3), -1);
  EXPECT_STREQ(small, "");
  unsigned char bytes[4];
  memset(bytes, 0, sizeof bytes);
  EXPECT_EQ(encoding_base64_decode("YWJjZGVmZw==", bytes, 4), 4);
  EXPECT_EQ(memcmp(bytes, "abcd", 4), 0);
  EXPECT_EQ(encoding_uu_decode("M86)C86)C86)C86)C86)C86)C86)C86)C86)C", bytes, 4), 4);
}

TEST_F(EncodingTest, ParameterCountsAndBinaryInput) {
  EXPECT_EQ(eval("$encode(a,m,1,2)"), "FAILED");
  EXPECT_STREQ(error_text, "* Invalid parameters: $encode");
  EXPECT_EQ(eval("$decode(a,b,c,d)"), "FAILED");
  EXPECT_STREQ(error_text, "* Invalid parameters: $decode");
  // With "b" an unknown binary variable gives an empty result.
  EXPECT_EQ(eval("$encode(&v,b,0)"), "");
  EXPECT_STREQ(error_text, "");
  EXPECT_EQ(eval("$encode()"), "");
}


TEST_F(EncodingTest, BinaryVariables) {
  struct binary_case {
    std::string bytes;       // the contents of &v before the line
    const char* line;
    const char* expected;
    const char* after;       // $bvar(&v,1,20) afterwards, or NULL to leave unchecked
  };
  const std::string x100(100, 'x');
  const binary_case cases[] = {
      {std::string(3, '\0'), "$encode(&v,b)", "#````", nullptr},
      {"abc", "$encode(&v,b,0)", "1", nullptr},
      {"abc", "$encode(&v,b,1)", "#86)C", nullptr},
      {"abc", "$encode(&v,bm)", "YWJj", nullptr},
      {"abc", "$encode(&V,MB,1)", "YWJj", nullptr},
      {"abc", "$len($encode(&v,b,2)) $len($encode(&v,b,-1)) $len($encode(&v,b,x))", "0 0 0",
       nullptr},
      // 100 bytes: uuencoded lines of 45, 45 and 10 bytes (61, 61 and 17 characters).
      {x100, "$encode(&v,b,0) $len($encode(&v,b,1)) $len($encode(&v,b,3))", "3 61 17", nullptr},
      // 100 bytes: 136 base64 characters in lines of 76.
      {x100, "$encode(&v,bm,0) $len($encode(&v,bm,1)) $len($encode(&v,bm,2))", "2 76 60", nullptr},
      {"abc", "$encode(&w,b,0)", "", nullptr},
      // Decoding replaces the variable's bytes and gives their number.
      {"YWJj", "$decode(&v,bm)", "3", "97 98 99"},
      {"#86)C", "$decode(&v,b)", "3", "97 98 99"},
      {"#````", "$decode(&v,bu)", "3", "0 0 0"},
      {"abc", "$decode(&w,b)", "", "97 98 99"},
  };
  for (const binary_case& c : cases) {
    binvar_free_all();
    ASSERT_TRUE(binvar_set("&v", reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()));
    EXPECT_EQ(eval(c.line), c.expected) << c.line;
    if (c.after) {
      EXPECT_EQ(eval("$bvar(&v,1,20)"), c.after) << c.line;
    }
  }
  binvar_free_all();
}

TEST_F(EncodingTest, BinaryVariableLimits) {
  // 6000 bytes uuencode to 8134 characters: within the work buffer, each line readable.
  std::string bytes(6000, '\x7f');
  ASSERT_TRUE(binvar_set("&v", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(eval("$encode(&v,b,0)"), "134");
  // The whole encoding without a line number is longer than a value.
  EXPECT_EQ(eval("$encode(&v,b)"), "FAILED");
  EXPECT_STREQ(error_text, "* String too long: $encode");
  // 8192 bytes do not fit the work buffer once encoded.
  bytes.assign(8192, 'y');
  ASSERT_TRUE(binvar_set("&v", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(eval("$encode(&v,bm,1)"), "FAILED");
  EXPECT_STREQ(error_text, "* String too long: $encode");
  // Every line of an encoding decodes back to the bytes.
  bytes.assign(1000, 0);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(i * 7);
  for (const char* flags : {"b", "bm"}) {
    ASSERT_TRUE(binvar_set("&v", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    int lines = std::stoi(eval(std::string("$encode(&v,") + flags + ",0)"));
    std::string whole;
    for (int n = 1; n <= lines; n++) whole += eval(std::string("$encode(&v,") + flags + "," + std::to_string(n) + ")");
    ASSERT_TRUE(binvar_set("&v", reinterpret_cast<const unsigned char*>(whole.data()), whole.size()));
    EXPECT_EQ(eval(std::string("$decode(&v,") + flags + ")"), "1000") << flags;
    line_list* node = binvar_find("&v", nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(binvar_data(node)), binvar_length(node)), bytes) << flags;
  }
  // A failed allocation leaves the variable as it was. (Only the variable's new block, of
  // its name, a blank, 3 bytes and 10 more, is refused.)
  const char* name = "&encoded_input_variable";
  ASSERT_TRUE(binvar_set(name, reinterpret_cast<const unsigned char*>("YWJj"), 4));
  void* (*saved)(size_t, size_t) = line_list_alloc;
  line_list_alloc = [](size_t count, size_t size) -> void* {
    return count * size == 23 + 1 + 3 + 10 ? nullptr : calloc(count, size);
  };
  EXPECT_EQ(eval(std::string("$decode(") + name + ",bm)"), "FAILED");
  line_list_alloc = saved;
  EXPECT_STREQ(error_text, "* Out of memory: $decode");
  EXPECT_EQ(eval(std::string("$bvar(") + name + ",1,9).text"), "YWJj");
  binvar_free_all();
}

}  // namespace
