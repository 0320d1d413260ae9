// The URL catcher and the URL list: what a line gives, the list's lookups, the file it is
// kept in, and the form an address takes as a program's parameter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/window_rec.h"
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
      // A mark that ends the sentence stays out, as it does for a hotlink.
      {"go to www.xy.com, then", 1, {"?:URL:www.xy.com"}},
      {"see http://example.com/a.", 1, {"?:URL:http://example.com/a"}},
      {"'http://q.example/x' or \"www.r.example\"", 2,
       {"?:URL:http://q.example/x", "?:URL:www.r.example"}},
      {"{http://s.example/y}", 1, {"?:URL:http://s.example/y"}},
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

// The list is written in one pass into a new file that takes the old one's place: the file's
// other sections stay, a longer old list leaves nothing behind, and no new file is left over.
TEST_F(UrlCatchTest, WrittenWholeBesideTheOtherSections) {
  {
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("[before]\r\nkey=kept\r\n[URLS]\r\nn0=old\r\nn1=old\r\nn2=old\r\n"
          "[after]\r\nother=also kept\r\n", f);
    fclose(f);
  }
  std::vector<std::string> list;
  for (int i = 0; i < 10000; i++)
    list.push_back("?:URL:http://host" + std::to_string(i) + ".example/");
  list.insert(list.begin() + 1, "\x03" "4");   // nothing left once its codes go: not written
  ASSERT_EQ(url_list_file_write(file.c_str(), list), 1);
  char value[TEXT_MAX];
  GetPrivateProfileStringA("before", "key", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "kept");
  GetPrivateProfileStringA("after", "other", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "also kept");
  EXPECT_EQ(stored("n0"), "?:URL:http://host0.example/");
  EXPECT_EQ(stored("n1"), "?:URL:http://host1.example/");
  EXPECT_EQ(stored("n9999"), "?:URL:http://host9999.example/");
  EXPECT_EQ(stored("n10000"), "");
  EXPECT_EQ(GetFileAttributesA((file + ".new").c_str()), INVALID_FILE_ATTRIBUTES);

  // A shorter list replaces the longer one; a file that is not there yet is made.
  ASSERT_EQ(url_list_file_write(file.c_str(), {"*:Mine URL:http://mine.example"}), 1);
  EXPECT_EQ(stored("n0"), "*:Mine URL:http://mine.example");
  EXPECT_EQ(stored("n1"), "");
  GetPrivateProfileStringA("after", "other", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "also kept");
  std::string fresh = file + ".fresh";
  ASSERT_EQ(url_list_file_write(fresh.c_str(), {"?:URL:http://one.example"}), 1);
  GetPrivateProfileStringA("urls", "n0", "", value, sizeof value, fresh.c_str());
  EXPECT_STREQ(value, "?:URL:http://one.example");
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, fresh.c_str());
  DeleteFileA(fresh.c_str());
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

namespace {

// The URL List window over a list of entries, painted through its own owner-drawn rows.
class UrlWindowTest : public MdiFixture {
 protected:
  char saved_urls_file[MAX_PATH];

  void SetUp() override {
    MdiFixture::SetUp();
    memcpy(saved_urls_file, urls_file, MAX_PATH);
    str_copy(urls_file, (ini + ".urls").c_str(), MAX_PATH);
    line_list_free(urls);
    urls = nullptr;
  }
  void TearDown() override {
    line_list_free(urls);
    urls = nullptr;
    MdiFixture::TearDown();
    memcpy(urls_file, saved_urls_file, MAX_PATH);
  }
  static void add(const char* entry) {
    line_list* head = line_list_insert(urls, entry, LINE_APPEND, 0);
    ASSERT_NE(nullptr, head);
    urls = head;
  }
  static window_rec* url_window() {
    for (window_rec* rec = window_list; rec; rec = rec->next)
      if (rec->type == WINDOW_URL_LIST) return rec;
    return nullptr;
  }
};

// Whether any pixel of the columns [from, to) of the bitmap differs from the background.
bool ink_between(HDC dc, int from, int to, int height, COLORREF background) {
  for (int x = from; x < to; x++)
    for (int y = 0; y < height; y++)
      if (GetPixel(dc, x, y) != background) return true;
  return false;
}

}  // namespace

TEST_F(UrlWindowTest, ColumnsStartAtTheirTabStops) {
  const char* description = "a long description";
  add("?:URL:http://a.example");
  add((std::string("k:") + description + "URL:http://b.example").c_str());
  url_list_window_show();
  window_rec* rec = url_window();
  ASSERT_NE(nullptr, rec);
  ASSERT_NE(nullptr, rec->listbox);
  HWND box = rec->listbox;
  ASSERT_EQ(2, SendMessageA(box, LB_GETCOUNT, 0, 0));
  // The marker column, then one as wide as the longest description and two more.
  const int marker_stop = 4;
  const int description_stop = marker_stop + static_cast<int>(strlen(description)) + 2;
  EXPECT_EQ(marker_stop, rec->tab_stops[0]);
  EXPECT_EQ(description_stop, rec->tab_stops[1]);
  int row = -1;
  for (int i = 0; i < 2; i++) {
    char text[TEXT_MAX] = "";
    SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (strstr(text, description)) row = i;
  }
  ASSERT_GE(row, 0);

  // The row painted by the window as the list box asks it to.
  const int width = 900, height = 20;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(box));
  item.itemID = static_cast<UINT>(row);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = box;
  item.hDC = dc;
  item.rcItem = {0, 0, width, height};
  SendMessageA(rec->hwnd, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));

  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  const int unit = metrics.tmAveCharWidth;
  ASSERT_GT(unit, 0);
  SIZE marker = {}, words = {};
  GetTextExtentPoint32A(dc, " k", 2, &marker);
  GetTextExtentPoint32A(dc, description, static_cast<int>(strlen(description)), &words);
  COLORREF background = GetPixel(dc, width - 1, height / 2);
  const int left = 2;
  const int second = left + marker_stop * unit, third = left + description_stop * unit;
  ASSERT_LT(left + marker.cx, second);
  ASSERT_LT(second + words.cx, third);
  // Nothing is drawn for the tabs: blank from the end of a column's text to the next stop,
  // and the next column's text begins at its stop.
  EXPECT_TRUE(ink_between(dc, left, left + marker.cx, height, background));
  EXPECT_FALSE(ink_between(dc, left + marker.cx + 1, second - 1, height, background));
  EXPECT_TRUE(ink_between(dc, second, second + unit, height, background));
  EXPECT_FALSE(ink_between(dc, second + words.cx + 1, third - 1, height, background));
  EXPECT_TRUE(ink_between(dc, third, third + unit, height, background));

  if (old_font) SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(UrlSendText, TheSendFlagsChooseAddressDescriptionOrBoth) {
  const struct {
    int flags;
    const char* description;
    const char* address;
    const char* sent;
  } cases[] = {
      {1, "Home page", "http://a.invalid/", "http://a.invalid/"},
      {2, "Home page", "http://a.invalid/", "Home page"},
      {3, "Home page", "http://a.invalid/", "Home page http://a.invalid/"},
      {3, "", "http://a.invalid/", "http://a.invalid/"},                   // no description
      {3, "http://a.invalid/", "http://a.invalid/", "http://a.invalid/"},  // the same twice
      {2, "", "http://a.invalid/", ""},                                    // nothing to send
      {0, "Home page", "http://a.invalid/", ""},
      {4 | 1, "Home page", "http://a.invalid/", "http://a.invalid/"},      // other bits ignored
  };
  for (const auto& c : cases)
    EXPECT_EQ(url_send_text(c.flags, c.description, c.address), c.sent)
        << c.flags << " " << c.description;
}
