// The URL catcher and the URL list: what a line gives, the list's lookups, the file it is
// kept in, and the form an address takes as a program's parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "ui/url_list.h"

namespace {

class UrlCatchTest : public IniFixture {
 protected:
  char saved_urls_file[MAX_PATH];
  int saved_options[4];
  std::string file;

  void SetUp() override {
    IniFixture::SetUp();
    memcpy(saved_urls_file, urls_file, MAX_PATH);
    file = ini + ".urls";
    str_copy(urls_file, file.c_str(), MAX_PATH);
    saved_options[0] = option_get(OPT_URL_CATCH);
    saved_options[1] = option_get(OPT_URL_CATCH_MAIL);
    saved_options[2] = option_get(OPT_URL_DELETE_MARKED);
    saved_options[3] = line_from_message;
    option_set(OPT_URL_CATCH, 1);
    option_set(OPT_URL_CATCH_MAIL, 0);
    option_set(OPT_URL_DELETE_MARKED, 0);
    line_from_message = 0;
    clear();
  }
  void TearDown() override {
    clear();
    option_set(OPT_URL_CATCH, saved_options[0]);
    option_set(OPT_URL_CATCH_MAIL, saved_options[1]);
    option_set(OPT_URL_DELETE_MARKED, saved_options[2]);
    line_from_message = saved_options[3];
    memcpy(urls_file, saved_urls_file, MAX_PATH);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
    DeleteFileA(file.c_str());
    IniFixture::TearDown();
  }
  static void clear() {
    line_list_free(urls);
    urls = nullptr;
  }
  static std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (line_list* node = urls; node; node = node->next) out.push_back(node->text);
    return out;
  }
  std::string stored(const char* key) {
    char value[TEXT_MAX];
    GetPrivateProfileStringA("urls", key, "", value, sizeof value, file.c_str());
    return value;
  }
};

}  // namespace

TEST_F(UrlCatchTest, AddressesOfALine) {
  struct catch_case {
    const char* line;
    int found;
    std::vector<std::string> entries;
  };
  const std::string long_tail(200 - 11, 'a');   // "http://x.y/" and this make 200
  const catch_case cases[] = {
      {"see http://example.com/page) now", 1, {"?:URL:http://example.com/page"}},
      {"twice http://example.com and http://example.com", 2, {"?:URL:http://example.com"}},
      {"HTTPS://Example.COM/A", 1, {"?:URL:HTTPS://Example.COM/A"}},
      {"www.example.com and ftp.example.org", 2,
       {"?:URL:www.example.com", "?:URL:ftp.example.org"}},
      {"<http://example.com/x>", 1, {"?:URL:http://example.com/x"}},
      {"\x02http://bold.example/\x02 text", 1, {"?:URL:http://bold.example/"}},
      {"http://a", 0, {}},                        // not longer than the prefix and 3
      {"http://abcd", 1, {"?:URL:http://abcd"}},
      {"no address here", 0, {}},
      {"mail me at someone@example.com", 0, {}},   // mail catching is off
  };
  for (const catch_case& c : cases) {
    clear();
    EXPECT_EQ(catch_urls(c.line, nullptr, 0, 0), c.found) << c.line;
    EXPECT_EQ(entries(), c.entries) << c.line;
  }
  // 200 characters are caught, 201 are not.
  clear();
  std::string fits = "http://x.y/" + long_tail;
  ASSERT_EQ(fits.size(), 200u);
  EXPECT_EQ(catch_urls(("go " + fits).c_str(), nullptr, 0, 0), 1);
  EXPECT_EQ(entries().size(), 1u);
  clear();
  EXPECT_EQ(catch_urls(("go " + fits + "b").c_str(), nullptr, 0, 0), 0);
  EXPECT_TRUE(entries().empty());
}

TEST_F(UrlCatchTest, KnownAddressesAndTheFormWithoutScheme) {
  catch_urls("http://www.example.com/", nullptr, 0, 0);
  catch_urls("again http://WWW.EXAMPLE.COM/ and www.example.com/", nullptr, 0, 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"?:URL:http://www.example.com/"});
  EXPECT_NE(url_list_find("http://www.example.com/", 1), nullptr);
  EXPECT_EQ(url_list_find("www.example.com/", 1), nullptr);
  EXPECT_NE(url_list_find("www.example.com/", 0), nullptr);
  EXPECT_EQ(url_list_find("", 0), nullptr);

  // Catching off: nothing; mail addresses only from a message line that says "mail".
  clear();
  option_set(OPT_URL_CATCH, 0);
  EXPECT_EQ(catch_urls("http://example.com/", nullptr, 0, 0), 0);
  option_set(OPT_URL_CATCH_MAIL, 1);
  EXPECT_EQ(catch_urls("mail someone@example.com", nullptr, 0, 0), 0);
  line_from_message = 1;
  EXPECT_EQ(catch_urls("write to someone@example.com", nullptr, 0, 0), 0);
  EXPECT_EQ(catch_urls("mail someone@example.com or a@b.c", nullptr, 0, 0), 1);
  EXPECT_EQ(catch_urls("mail @example.com", nullptr, 0, 0), 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"?:URL:someone@example.com"});

  // Mode 1 hands out the first address only and adds nothing.
  clear();
  option_set(OPT_URL_CATCH, 1);
  char first[TEXT_MAX];
  EXPECT_EQ(catch_urls("http://one.example and http://two.example", first, 1, 0), 2);
  EXPECT_STREQ(first, "http://one.example");
  EXPECT_TRUE(entries().empty());
}

TEST_F(UrlCatchTest, SavedNumberedWithoutGaps) {
  for (const char* text : {"?:URL:http://one.example", "*:Two URL:http://two.example",
                           "?:URL:http://three.example", "!:URL:http://four.example"})
    urls = line_list_insert(urls, text, LINE_APPEND, 0);
  url_list_save(0);
  EXPECT_EQ(stored("n0"), "?:URL:http://one.example");
  EXPECT_EQ(stored("n3"), "!:URL:http://four.example");

  // On exit with "delete ? marked items" on, the "?" entries go and no gap is left.
  option_set(OPT_URL_DELETE_MARKED, 1);
  url_list_save(1);
  EXPECT_EQ(entries(), (std::vector<std::string>{"*:Two URL:http://two.example",
                                                 "!:URL:http://four.example"}));
  EXPECT_EQ(stored("n0"), "*:Two URL:http://two.example");
  EXPECT_EQ(stored("n1"), "!:URL:http://four.example");
  EXPECT_EQ(stored("n2"), "");
  line_list* loaded = ini_read_list("urls", "n", nullptr, file.c_str(), INI_LIST_URLS);
  int count = 0;
  for (line_list* node = loaded; node; node = node->next) count++;
  EXPECT_EQ(count, 2);
  line_list_free(loaded);
}

TEST(UrlParameter, OneQuotedParameterThatCannotBreakOut) {
  struct quote_case {
    const char* address;
    const char* parameter;
  };
  const quote_case cases[] = {
      {"http://example.com/a?b=c", "\"http://example.com/a?b=c\""},
      {"http://x/\" -evil \"", "\"http://x/%22%20-evil%20%22\""},
      {"http://x/'y'", "\"http://x/%27y%27\""},
      {"http://x/\x01\x7f", "\"http://x/%01%7F\""},
      {"http://x/a\\", "\"http://x/a\\\\\""},             // a trailing backslash is doubled
      {"http://x/a\\b", "\"http://x/a\\b\""},
      {"", "\"\""},
  };
  for (const quote_case& c : cases) {
    char out[128];
    url_parameter_quote(c.address, out, sizeof out);
    EXPECT_STREQ(out, c.parameter) << c.address;
  }
  // Cut to the buffer, still closed by its quote.
  char small[8];
  url_parameter_quote("http://example.com", small, sizeof small);
  EXPECT_STREQ(small, "\"http:\"");
  char tiny[8];
  url_parameter_quote("\"\"\"\"", tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "\"%22\"");
}

TEST(UrlMailAddress, MailOrWeb) {
  EXPECT_EQ(url_is_mail_address("someone@example.com"), 1);
  EXPECT_EQ(url_is_mail_address("http://user@example.com"), 0);
  EXPECT_EQ(url_is_mail_address("WWW.x@y.com"), 0);
  EXPECT_EQ(url_is_mail_address("ftp.x@y"), 0);
  EXPECT_EQ(url_is_mail_address("example.com"), 0);
  EXPECT_STREQ(url_entry_address("?:descURL:http://a.b"), "http://a.b");
  EXPECT_STREQ(url_entry_address("?:no address"), "");
}
