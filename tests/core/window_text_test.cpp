// The window text buffer: measuring, wrapping, printing, trimming, the line separator,
// activity, inserting and finding lines, re-wrapping, painting, clearing and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "remote/custom_window.h"
#include "ui/buffer_save.h"
#include "ui/colours.h"
#include "ui/text_mark.h"
#include "ui/window.h"
#include "window_fixture.h"

namespace {

std::vector<std::string> texts(const window_rec* rec) {
  std::vector<std::string> out;
  for (const line_list* node = rec->lines; node; node = node->next) out.push_back(node->text);
  return out;
}

// A record without a window, with a text area `width` pixels wide in the stock fixed font.
struct bare_record {
  window_rec* rec;
  explicit bare_record(int width = 400, int type = WINDOW_CHANNEL) {
    rec = window_rec_new(0);
    rec->type = static_cast<unsigned char>(type);
    rec->text_rect = {0, 0, width, 200};
    rec->char_width = window_font_average_width(rec);
    rec->line_height = window_font_line_height(rec);
  }
  ~bare_record() { window_rec_free(rec); }
};

int width_of(const window_rec* rec, const std::string& text) {
  return window_text_width(rec, text.c_str(), static_cast<int>(text.size()));
}

// Adds one wrapped line as a single piece and wraps it for the record's width.
std::vector<std::string> wrap(window_rec* rec, const std::string& text, int stamp = 0,
                              int indent = 0) {
  line_list_free(rec->lines);
  rec->lines = nullptr;
  rec->line_count = rec->scroll_pos = rec->scroll_range = 0;
  window_line_add(rec, text.c_str(), 1, 1, stamp ? LINE_KIND_TIMESTAMP : LINE_KIND_PLAIN);
  rec->lines->w9 = stamp;
  rec->lines->w4 = indent;
  window_rewrap(rec);
  return texts(rec);
}

// Saves and restores the shared print settings a test changes.
class PrintState {
 public:
  PrintState() {
    buffer_size = option_get(OPT_BUFFER_SIZE);
    str_copy(separator, line_separator, sizeof separator);
    str_copy(format, timestamp_format, sizeof format);
    global = timestamp_global;
  }
  ~PrintState() {
    option_set(OPT_BUFFER_SIZE, buffer_size);
    str_copy(line_separator, separator, sizeof line_separator);
    str_copy(timestamp_format, format, sizeof timestamp_format);
    timestamp_global = global;
    text_mark_window = nullptr;
    window_paint_deferred = 0;
    line_spacing_global = 0;
  }

 private:
  int buffer_size;
  char separator[TEXT_MAX];
  char format[TEXT_MAX];
  int global;
};

// A hidden frame with real child windows.
class WindowTextTest : public MdiFixture {
 protected:
  PrintState* state = nullptr;
  void SetUp() override {
    MdiFixture::SetUp();
    state = new PrintState();
    line_separator[0] = 0;
  }
  void TearDown() override {
    delete state;
    MdiFixture::TearDown();
  }
  window_rec* make(const char* name, int type, int width = 400) {
    HWND window = window_create(name, type, 0, 0);
    EXPECT_NE(window, nullptr);
    window_rec* rec = window_find_by_hwnd(window);
    if (rec) rec->text_rect = {0, 0, width, 300};
    return rec;
  }
};

}  // namespace

// ---------------------------------------------------------------- colour codes

TEST(WindowTextCodes, ColourCodeCases) {
  struct Case {
    const char* code;
    int length, foreground, background;
  };
  // The defaults are 20 and 21; the colours start as 7 and 8.
  const std::vector<Case> cases = {
      {"\x03" "4,99", 4, 4, 21},    // 99 is the default background
      {"\x03" "3,x", 1, 3, 8},      // a comma without a digit is text
      {"\x03" "20", 2, 4, 8},       // taken modulo 16
      {"\x03" "x", 0, 20, 21},      // no digit: both defaults
  };
  for (const Case& c : cases) {
    int foreground = 7, background = 8;
    EXPECT_EQ(text_measure_codes(c.code, &foreground, &background, 20, 21), c.length) << c.code + 1;
    EXPECT_EQ(foreground, c.foreground) << c.code + 1;
    EXPECT_EQ(background, c.background) << c.code + 1;
  }
}

// ---------------------------------------------------------------- measuring

TEST(WindowTextMeasure, CodesTakeNoWidthBoldIsMeasuredBoldTabsGoToStops) {
  bare_record plain(400, WINDOW_CHANNEL);
  bare_record custom(400, WINDOW_CUSTOM);
  window_rec* rec = plain.rec;
  int abc = width_of(rec, "abc");
  ASSERT_GT(abc, 0);
  struct Case {
    const window_rec* rec;
    std::string text;
    int expected;
    const char* label;
  };
  int cw = custom.rec->char_width;
  const std::vector<Case> cases = {
      {rec, "abc", abc, "plain"},
      {rec, "\x03" "4abc", abc, "colour"},
      {rec, "\x03" "4,12abc", abc, "colour with background"},
      {rec, "\x03" "99,99abc\x03", abc, "default colours"},
      {rec, "\x1f" "a\x16" "bc\x0f", abc, "underline, reverse, plain"},
      {rec, "\x02\x02" "abc", abc, "bold on and off"},
      {rec, "\x02" "ab\x0f" "c", width_of(rec, "\x02" "ab") + width_of(rec, "c"), "plain ends bold"},
      {custom.rec, "a\tb", TAB_STOP_CHARS * cw + width_of(custom.rec, "b"), "tab in a custom window"},
      {custom.rec, "\t\t", 2 * TAB_STOP_CHARS * cw, "two tab stops"},
  };
  for (const Case& c : cases) EXPECT_EQ(width_of(c.rec, c.text), c.expected) << c.label;
  // Bold is measured in the bold font: never narrower than plain.
  EXPECT_GE(width_of(rec, "\x02" "abc"), abc);
}

// ---------------------------------------------------------------- wrapping

TEST(WindowTextWrap, WrapTable) {
  bare_record plain;
  bare_record custom(400, WINDOW_CUSTOM);
  window_rec* rec = plain.rec;
  int cw = width_of(rec, "a");
  // The stock fixed font: every character has the same advance.
  ASSERT_EQ(width_of(rec, " "), cw);
  ASSERT_EQ(width_of(rec, "W"), cw);
  ASSERT_EQ(width_of(custom.rec, "a"), cw);
  ASSERT_EQ(custom.rec->char_width, cw);
  const std::string a20(20, 'a');
  struct Case {
    const char* label;
    window_rec* rec;
    int fits;          // this many characters fit: the width is fits * cw + 1
    std::string text;
    int stamp;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"plain short line", rec, 20, "hello world", 0, {"hello world"}},
      {"exactly the width", rec, 20, a20, 0, {a20}},
      {"a word longer than the width is cut hard", rec, 20, std::string(30, 'x'), 0,
       {std::string(20, 'x'), std::string(10, 'x')}},
      {"a blank in the last quarter: break after it", rec, 20, "aaaaaaaaaaaaaaaa bbbbbbbbbb", 0,
       {"aaaaaaaaaaaaaaaa ", "bbbbbbbbbb"}},
      {"a blank before the last quarter: cut hard", rec, 20, "aaaaaaaaaa bbbbbbbbbbbbbbbbbbbb", 0,
       {"aaaaaaaaaa bbbbbbbbb", "bbbbbbbbbbb"}},
      {"a blank just past the edge ends the piece", rec, 20, a20 + " bbb", 0, {a20 + " ", "bbb"}},
      {"colour codes take no width", rec, 20, "\x03" "4" + a20, 0, {"\x03" "4" + a20}},
      {"colour with background takes no width", rec, 20, "\x03" "4,12" + a20, 0,
       {"\x03" "4,12" + a20}},
      {"a colour code is never split", rec, 1, "abcdefghi\x03" "12,05xyz", 0,
       {"abcdefghi\x03" "12,05", "xyz"}},
      {"a piece holds at least 10 characters", rec, 1, "abcdefghijklmnop", 0,
       {"abcdefghij", "klmnop"}},
      {"tab in a custom window goes to the tab stop", custom.rec, 20,
       std::string(15, 'a') + "\tbbbbbbbbbb", 0, {std::string(15, 'a') + "\tbbbb", "bbbbbb"}},
      {"never inside the timestamp", rec, 14, "[2024-01-01 12:34:56] hello world", 22,
       {"[2024-01-01 12:34:56] ", "hello world"}},
  };
  for (const Case& c : cases) {
    c.rec->text_rect = {0, 0, c.fits * cw + 1, 200};
    EXPECT_EQ(wrap(c.rec, c.text, c.stamp), c.pieces) << c.label;
  }
}

TEST(WindowTextWrap, BoldIsMeasuredWhenWrapping) {
  // A proportional font whose bold face is wider: a bold line that would fit in the plain
  // face is wrapped, and every piece stays inside the width.
  bare_record plain;
  window_rec* rec = plain.rec;
  rec->font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  ASSERT_NE(rec->font, nullptr);
  std::string words = "wide words measured in the bold face";
  int plain_width = width_of(rec, words);
  int bold_width = width_of(rec, "\x02" + words);
  if (bold_width <= plain_width) GTEST_SKIP() << "no wider bold face available";
  rec->text_rect = {0, 0, plain_width + 1, 200};
  EXPECT_EQ(wrap(rec, words), std::vector<std::string>{words});
  std::vector<std::string> pieces = wrap(rec, "\x02" + words);
  ASSERT_GE(pieces.size(), 2u);
  std::string joined;
  for (const std::string& piece : pieces) {
    joined += piece;
    // Each piece is drawn from its own start, as it is measured here; a blank at the end
    // may stand past the edge.
    std::string shown = piece.back() == ' ' ? piece.substr(0, piece.size() - 1) : piece;
    EXPECT_LT(width_of(rec, shown), rec->text_rect.right) << piece;
  }
  EXPECT_EQ(joined, "\x02" + words);
}

TEST(WindowTextWrap, RewrapKeepsIdsColourKindAndTheMarkerPlace) {
  bare_record plain;
  window_rec* rec = plain.rec;
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 20 * cw + 1, 200};
  line_id_counter = 41;
  window_line_add(rec, "aaaaaaaa bbbbbbbb cccccccc dd", rec->text_rect.right, 5, LINE_KIND_PLAIN);
  line_id_counter = 42;
  window_line_add(rec, " ", rec->text_rect.right, 0, LINE_KIND_MARKER);
  line_id_counter = 43;
  window_line_add(rec, "short", rec->text_rect.right, 7, LINE_KIND_PLAIN);
  rec->text_rect.right = 10 * cw + 1;
  window_rewrap(rec);
  std::vector<std::string> expected = {"aaaaaaaa ", "bbbbbbbb ", "cccccccc ", "dd", " ", "short"};
  EXPECT_EQ(texts(rec), expected);
  EXPECT_EQ(rec->line_count, 6);
  EXPECT_EQ(rec->scroll_pos, 5);   // it showed its end and still does
  std::vector<intptr_t> ids, colours, kinds;
  for (line_list* node = rec->lines; node; node = node->next) {
    ids.push_back(node->w2);
    colours.push_back(node->tag);
    kinds.push_back(node->w8);
    if (node->w8 != LINE_KIND_MARKER) {
      EXPECT_EQ(node->w5, rec->text_rect.right);
    }
  }
  EXPECT_EQ(ids, (std::vector<intptr_t>{41, 41, 41, 41, 42, 43}));
  EXPECT_EQ(colours, (std::vector<intptr_t>{5, 5, 5, 5, 0, 7}));
  EXPECT_EQ(kinds, (std::vector<intptr_t>{0, 0, 0, 0, 2, 0}));
  // Wider again: the logical line comes back whole.
  rec->text_rect.right = 60 * cw + 1;
  window_rewrap(rec);
  EXPECT_EQ(texts(rec), (std::vector<std::string>{"aaaaaaaa bbbbbbbb cccccccc dd", " ", "short"}));
}

TEST(WindowTextWrap, RewrapKeepsALongTimestampedLineWhole) {
  // A line of 949 characters behind a timestamp is longer than a node; re-wrapping joins
  // and splits it again without losing its end.
  bare_record plain;
  window_rec* rec = plain.rec;
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 100 * cw + 1, 200};
  std::string body;
  for (int i = 0; body.size() < static_cast<size_t>(LINE_TEXT_MAX); i++) body += "w" + std::to_string(i % 10) + " ";
  body.resize(LINE_TEXT_MAX);
  std::string line = "[12:34] " + body;
  // The whole line as pieces of 100, re-wrapped at another width.
  for (size_t at = 0; at < line.size(); at += 100) {
    window_line_add(rec, line.substr(at, 100).c_str(), 1, 1, at ? LINE_KIND_PLAIN : LINE_KIND_TIMESTAMP);
    if (!at) rec->lines->w9 = 8;
  }
  rec->text_rect.right = 70 * cw + 1;
  window_rewrap(rec);
  std::string joined;
  for (const std::string& piece : texts(rec)) joined += piece;
  EXPECT_EQ(joined, line);
}

// ---------------------------------------------------------------- printing

TEST_F(WindowTextTest, PrintWrapsWithIndentAndTimestamp) {
  window_rec* rec = make("#wrap", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 20 * cw + 1, 300};
  str_copy(timestamp_format, "", sizeof timestamp_format);   // "[HH:nn]"
  rec->timestamp = TIMESTAMP_ON;
  print_timestamp = 1;
  print_indent = 4;
  window_print(rec->hwnd, "aaaa bbbb cccc dddd eeee ffff gggg", 3);
  std::vector<std::string> lines = texts(rec);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(8), "aaaa bbbb ");   // broken after the blank in the last quarter
  EXPECT_EQ(lines[0].substr(0, 1), "[");
  EXPECT_EQ(lines[0].substr(6, 2), "] ");
  EXPECT_EQ(rec->lines->w8, LINE_KIND_TIMESTAMP);
  EXPECT_EQ(rec->lines->w9, 8);
  for (size_t i = 1; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].substr(0, 4), "    ") << i;
    EXPECT_NE(lines[i][4], ' ') << i;
  }
  for (line_list* node = rec->lines; node; node = node->next) {
    EXPECT_EQ(node->w2, rec->lines->w2);
    EXPECT_EQ(node->w4, 4);
    EXPECT_EQ(node->tag, 3);
  }
  char buffer[TEXT_MAX];
  std::string whole = lines[0].substr(0, 8) + "aaaa bbbb cccc dddd eeee ffff gggg";
  EXPECT_EQ(window_line_find(rec->lines, whole.c_str(), buffer), rec->lines);
  // The attributes were cleared by the print.
  EXPECT_EQ(print_timestamp, 0);
  EXPECT_EQ(print_indent, 0);
  EXPECT_EQ(print_activity, 1);
  // Timestamps off for the window: none even when asked.
  rec->timestamp = TIMESTAMP_OFF;
  print_timestamp = 1;
  window_print(rec->hwnd, "plain", 3);
  EXPECT_EQ(texts(rec).back(), "plain");
  // Default switch: the global option decides.
  rec->timestamp = TIMESTAMP_DEFAULT;
  timestamp_global = 0;
  print_timestamp = 1;
  window_print(rec->hwnd, "global off", 3);
  EXPECT_EQ(texts(rec).back(), "global off");
  timestamp_global = 1;
  print_timestamp = 1;
  window_print(rec->hwnd, "global on", 3);
  EXPECT_EQ(texts(rec).back().substr(8), "global on");
}

TEST_F(WindowTextTest, IndentThatLeavesNoRoomShrinks) {
  window_rec* rec = make("#narrow", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 12 * cw + 1, 300};
  print_indent = 40;   // capped at 25, then shrunk until a character fits
  window_print(rec->hwnd, "abcdefghijklmnopqrstuvwxyz", 1);
  std::string joined;
  int pieces = 0;
  for (line_list* node = rec->lines; node; node = node->next, pieces++) {
    std::string text = node->text;
    if (pieces) {
      EXPECT_LE(node->w4, PRINT_INDENT_MAX);
      EXPECT_GT(text.size(), static_cast<size_t>(node->w4));
      text = text.substr(static_cast<size_t>(node->w4));
    }
    joined += text;
  }
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_GE(pieces, 2);
}

TEST_F(WindowTextTest, NegativeLineFlagGivesEveryPieceItsOwnId) {
  window_rec* rec = make("#ids", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 10 * cw + 1, 300};
  next_line_flag = -1;
  window_print(rec->hwnd, "0123456789abcdefghijABCDEFGHIJ", 1);
  ASSERT_EQ(rec->line_count, 3);
  EXPECT_NE(rec->lines->w2, rec->lines->next->w2);
  EXPECT_NE(rec->lines->next->w2, rec->lines->next->next->w2);
  for (line_list* node = rec->lines; node; node = node->next) EXPECT_EQ(node->w3, 0);
  next_line_flag = 7;
  window_print(rec->hwnd, "kept", 1);
  EXPECT_EQ(rec->lines->prev->w3, 7);
}

TEST_F(WindowTextTest, LongTextIsCutAndEmptyTextIgnored) {
  window_rec* rec = make("#long", WINDOW_CHANNEL, 30000);
  ASSERT_NE(rec, nullptr);
  window_print(rec->hwnd, "", 1);
  EXPECT_EQ(rec->line_count, 0);
  std::string text(2000, 'x');
  window_print(rec->hwnd, text.c_str(), 1);
  size_t total = 0;
  for (const std::string& line : texts(rec)) total += line.size();
  EXPECT_EQ(total, static_cast<size_t>(LINE_TEXT_MAX));
}

TEST_F(WindowTextTest, StatusPrintsAreFramedByOneSeparator) {
  window_rec* status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  ASSERT_NE(status, nullptr);
  status_window = status->hwnd;
  str_copy(line_separator, "-", sizeof line_separator);
  window_print(status_window, "first", 2);
  window_print(status_window, "second", 2);
  EXPECT_EQ(texts(status), (std::vector<std::string>{"-", "first", "-", "second", "-"}));
  // A text that is the separator is not added after a separator.
  window_print(status_window, "-", 2);
  EXPECT_EQ(status->line_count, 5);
  // Other windows get no separators; text for list windows goes to the Status window.
  window_rec* channel = make("#chan", WINDOW_CHANNEL);
  window_print(channel->hwnd, "hello", 1);
  EXPECT_EQ(texts(channel), std::vector<std::string>{"hello"});
  window_rec* links = make("Links List", WINDOW_LINKS);
  window_print(links->hwnd, "to status", 1);
  EXPECT_EQ(links->line_count, 0);
  EXPECT_EQ(texts(status).back(), "to status");
  // Without a separator setting nothing frames the lines.
  line_separator[0] = 0;
  window_clear(status_window, 1, 0);
  window_print(status_window, "bare", 2);
  EXPECT_EQ(texts(status), std::vector<std::string>{"bare"});
}

TEST_F(WindowTextTest, TrimKeepsTheFloorOf200AndTheBookkeepingStaysExact) {
  window_rec* rec = make("#trim", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  option_set(OPT_BUFFER_SIZE, 50);
  for (int i = 0; i < 450; i++) {
    window_print(rec->hwnd, ("line " + std::to_string(i)).c_str(), 1);
    ASSERT_EQ(rec->line_count, line_list_count(rec->lines)) << i;
    ASSERT_EQ(rec->scroll_pos, rec->scroll_range) << i;
  }
  EXPECT_EQ(rec->line_count, BUFFER_SIZE_MIN);
  EXPECT_EQ(option_get(OPT_BUFFER_SIZE), BUFFER_SIZE_MIN);   // raised to the floor
  EXPECT_STREQ(rec->lines->text, "line 250");
  EXPECT_STREQ(rec->lines->prev->text, "line 449");
  EXPECT_EQ(rec->scroll_range, BUFFER_SIZE_MIN - 1);
  // A larger size is kept as it is.
  option_set(OPT_BUFFER_SIZE, 300);
  for (int i = 0; i < 200; i++) window_print(rec->hwnd, "more", 1);
  EXPECT_EQ(rec->line_count, 300);
}

// A full buffer at its end hands the node of the line leaving its top to the new piece: the
// new piece reads as a new one (its text, colour, id and kind; nothing of the old line's
// words), whether its text is shorter or longer than the one it replaces.
TEST_F(WindowTextTest, FullBufferPiecesCarryNothingOfTheLinesTheyReplace) {
  window_rec* rec = make("#reuse", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  option_set(OPT_BUFFER_SIZE, 200);
  for (int i = 0; i < 200; i++) {
    window_print(rec->hwnd, ("a middling old line " + std::to_string(i)).c_str(), 3);
    rec->lines->prev->w10 = 77;   // a word set by someone else on the old line
  }
  const std::vector<std::string> texts_in = {"short", "a middling old line, longer"};
  for (const std::string& text : texts_in) {
    window_print(rec->hwnd, text.c_str(), 5);
    ASSERT_EQ(rec->line_count, 200);
    ASSERT_EQ(rec->line_count, line_list_count(rec->lines));
    const line_list* tail = rec->lines->prev;
    EXPECT_EQ(tail->text, text);
    EXPECT_EQ(tail->tag, 5);
    EXPECT_EQ(tail->w10, 0);
    EXPECT_EQ(tail->text2, nullptr);
    EXPECT_EQ(tail->w8, LINE_KIND_PLAIN);
    EXPECT_EQ(tail->next, nullptr);
    EXPECT_NE(tail->w2, tail->prev->w2);   // a line of its own
  }
  EXPECT_STREQ(rec->lines->text, "a middling old line 2");
}

TEST_F(WindowTextTest, NoTrimWhileScrolledUpOrMarked) {
  window_rec* rec = make("#scroll", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  option_set(OPT_BUFFER_SIZE, 200);
  for (int i = 0; i < 200; i++) window_print(rec->hwnd, ("a" + std::to_string(i)).c_str(), 1);
  // Scrolled up: nothing is lost however many lines arrive, and the view stays put.
  window_text_scroll_to(rec, 100);
  EXPECT_EQ(rec->scroll_pos, 100);
  for (int i = 0; i < 300; i++) window_print(rec->hwnd, "b", 1);
  EXPECT_EQ(rec->line_count, 500);
  EXPECT_EQ(rec->scroll_pos, 100);
  EXPECT_EQ(rec->scroll_range, 499);
  EXPECT_STREQ(rec->lines->text, "a0");
  // Back at the end: the next print trims.
  window_text_scroll_to(rec, rec->scroll_range);
  window_print(rec->hwnd, "c", 1);
  EXPECT_EQ(rec->line_count, 200);
  EXPECT_EQ(rec->scroll_pos, 199);
  // While its text is being marked the window keeps every line.
  text_mark_window = rec->hwnd;
  for (int i = 0; i < 50; i++) window_print(rec->hwnd, "d", 1);
  EXPECT_EQ(rec->line_count, 250);
  text_mark_window = nullptr;
  window_print(rec->hwnd, "e", 1);
  EXPECT_EQ(rec->line_count, 200);
}

TEST_F(WindowTextTest, MarkerLineOnTopStaysOnTopWhenTrimming) {
  window_rec* rec = make("#marker", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  option_set(OPT_BUFFER_SIZE, 200);
  window_line_add(rec, " ", rec->text_rect.right, colour_background, LINE_KIND_MARKER);
  for (int i = 0; i < 199; i++) window_print(rec->hwnd, ("x" + std::to_string(i)).c_str(), 1);
  EXPECT_EQ(rec->line_count, 200);
  window_print(rec->hwnd, "x199", 1);
  window_print(rec->hwnd, "x200", 1);
  ASSERT_EQ(rec->line_count, 200);
  EXPECT_EQ(rec->lines->w8, LINE_KIND_MARKER);
  EXPECT_STREQ(rec->lines->next->text, "x2");
}

TEST_F(WindowTextTest, ActivityRisesByRankAndNeverForTheWindowLookedAt) {
  struct Case {
    int current, highlighted, message, expected;
  };
  const std::vector<Case> table = {
      {ACTIVITY_NONE, 0, 0, ACTIVITY_EVENT},          {ACTIVITY_NONE, 0, 1, ACTIVITY_MESSAGE},
      {ACTIVITY_NONE, 1, 0, ACTIVITY_HIGHLIGHT},      {ACTIVITY_EVENT, 0, 0, ACTIVITY_EVENT},
      {ACTIVITY_EVENT, 0, 1, ACTIVITY_MESSAGE},       {ACTIVITY_EVENT, 1, 0, ACTIVITY_HIGHLIGHT},
      {ACTIVITY_MESSAGE, 0, 0, ACTIVITY_MESSAGE},     {ACTIVITY_MESSAGE, 1, 1, ACTIVITY_HIGHLIGHT},
      {ACTIVITY_HIGHLIGHT, 0, 1, ACTIVITY_HIGHLIGHT}, {ACTIVITY_HIGHLIGHT, 0, 0, ACTIVITY_HIGHLIGHT},
  };
  for (const Case& c : table)
    EXPECT_EQ(window_activity_next(c.current, c.highlighted, c.message), c.expected)
        << c.current << " " << c.highlighted << " " << c.message;

  window_rec* rec = make("#busy", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  HWND saved_active = active_window, saved_app = app_active;
  active_window = nullptr;
  window_print(rec->hwnd, "join", 1);
  EXPECT_EQ(rec->activity, ACTIVITY_EVENT);
  line_from_message = 1;
  window_print(rec->hwnd, "<nick> hi", 1);
  EXPECT_EQ(rec->activity, ACTIVITY_MESSAGE);
  window_print(rec->hwnd, "part", 1);
  EXPECT_EQ(rec->activity, ACTIVITY_MESSAGE);
  EXPECT_EQ(line_from_message, 0);   // cleared with the other attributes
  // "n": the activity is left as it is.
  rec->activity = ACTIVITY_NONE;
  print_activity = 0;
  window_print(rec->hwnd, "quiet", 1);
  EXPECT_EQ(rec->activity, ACTIVITY_NONE);
  // The active window of the active program is not marked.
  active_window = rec->hwnd;
  app_active = main_window;
  window_print(rec->hwnd, "seen", 1);
  EXPECT_EQ(rec->activity, ACTIVITY_NONE);
  // Clearing resets a level.
  active_window = nullptr;
  window_print(rec->hwnd, "again", 1);
  EXPECT_EQ(rec->activity, ACTIVITY_EVENT);
  window_clear(rec->hwnd, 1, 0);
  EXPECT_EQ(rec->activity, ACTIVITY_NONE);
  EXPECT_EQ(rec->line_count, 0);
  EXPECT_EQ(rec->lines, nullptr);
  active_window = saved_active;
  app_active = saved_app;
}

TEST_F(WindowTextTest, ClearOfACustomWindowsListBoxKeepsItsText) {
  int saved = window_create_custom_options;
  window_create_custom_options = CUSTOM_EDITBOX | CUSTOM_LISTBOX;
  window_rec* rec = make("@list", WINDOW_CUSTOM);
  window_create_custom_options = saved;
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->listbox, nullptr);
  SendMessageA(rec->listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
  window_print(rec->hwnd, "text", 1);
  window_clear(rec->hwnd, 0, 0);   // the /clear -l form: the list box only
  EXPECT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(rec->line_count, 1);
  window_clear(rec->hwnd, 1, 1);
  EXPECT_EQ(rec->line_count, 0);
  EXPECT_EQ(rec->scroll_pos, 0);
  EXPECT_EQ(rec->scroll_range, 0);
}

// ---------------------------------------------------------------- observers

namespace {

struct observed {
  int stage;
  std::string text;
};
std::vector<observed> observed_stages;

void record_stage(print_event* event) {
  observed_stages.push_back({event->stage, event->text ? event->text : ""});
}

// Paints every line of the test in colour 7.
void recolour(print_event* event) {
  if (event->stage == PRINT_STAGE_BEGIN) *event->colour = 7;
}

}  // namespace

TEST_F(WindowTextTest, ObserversSeeEachStageOnceAWrappedLineIncluded) {
  window_rec* rec = make("#watched", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 20 * cw + 1, 300};
  observed_stages.clear();
  print_observer_add(record_stage);
  print_observer_add(record_stage);   // already there: added once
  print_observer_add(recolour);
  window_print(rec->hwnd, "aaaa bbbb cccc dddd eeee ffff gggg", 3);
  ASSERT_GT(rec->line_count, 1);
  std::vector<int> stages;
  for (const observed& o : observed_stages) {
    stages.push_back(o.stage);
    EXPECT_EQ(o.text, "aaaa bbbb cccc dddd eeee ffff gggg");
  }
  EXPECT_EQ(stages, (std::vector<int>{PRINT_STAGE_BEGIN, PRINT_STAGE_PIECES, PRINT_STAGE_LOG,
                                      PRINT_STAGE_ADDED, PRINT_STAGE_SHOWN}));
  for (line_list* node = rec->lines; node; node = node->next) EXPECT_EQ(node->tag, 7);
  // The Status window's separator is marked and logged, never counted as a printed line.
  observed_stages.clear();
  str_copy(line_separator, "-", sizeof line_separator);
  window_pending_line_flush(rec->hwnd, 1);
  ASSERT_EQ(observed_stages.size(), 2u);
  EXPECT_EQ(observed_stages[0].stage, PRINT_STAGE_PIECES);
  EXPECT_EQ(observed_stages[1].stage, PRINT_STAGE_LOG);
  EXPECT_EQ(observed_stages[1].text, "-");
  observed_stages.clear();
  window_clear(rec->hwnd, 1, 0);
  ASSERT_EQ(observed_stages.size(), 1u);
  EXPECT_EQ(observed_stages[0].stage, PRINT_STAGE_CLEARED);
  print_observer_remove(recolour);
  print_observer_remove(record_stage);
  observed_stages.clear();
  window_print(rec->hwnd, "unseen", 3);
  EXPECT_TRUE(observed_stages.empty());
  EXPECT_EQ(rec->lines->tag, 3);
}

// ---------------------------------------------------------------- inserting and finding

TEST(WindowTextInsert, SortedAndAppendedInsertsWithTheirWords) {
  bare_record plain;
  window_rec* rec = plain.rec;
  line_list* head = window_line_insert(rec, "banana", 1, 4, 0, 2);
  EXPECT_EQ(head, rec->lines);
  EXPECT_EQ(rec->line_count, 1);
  window_line_insert(rec, "Apple", 1, 4, 0, 0);
  window_line_insert(rec, "apple", 1, 4, 0, 0);   // equal texts go after
  window_line_insert(rec, "cherry", 1, 4, 1, 0);
  window_line_insert(rec, "Blueberry", 1, 4, 0, 0);
  window_line_insert(rec, "zz appended", 0, 9, 0, 0);
  window_line_insert(rec, "aa appended", 0, 9, 0, 0);
  EXPECT_EQ(texts(rec), (std::vector<std::string>{"Apple", "apple", "banana", "Blueberry", "cherry",
                                                  "zz appended", "aa appended"}));
  EXPECT_EQ(rec->line_count, 7);
  EXPECT_EQ(rec->scroll_range, 6);
  std::vector<intptr_t> ids;
  for (line_list* node = rec->lines; node; node = node->next) {
    ids.push_back(node->w2);
    bool plain_line = std::string(node->text) == "cherry";
    EXPECT_EQ(node->w3, plain_line ? 0 : 999) << node->text;
    EXPECT_EQ(node->w5, plain_line ? 0 : rec->text_rect.right) << node->text;
    EXPECT_EQ(node->w6, plain_line ? 0 : rec->char_width) << node->text;
  }
  // Every inserted line has an id of its own, so neighbours never join into one line.
  for (size_t i = 1; i < ids.size(); i++) EXPECT_NE(ids[i], ids[i - 1]);
  EXPECT_EQ(rec->lines->next->next->w4, 2);
}

TEST(WindowTextFind, RebuildsLogicalLinesAndSkipsIndents) {
  bare_record plain;
  window_rec* rec = plain.rec;
  struct piece {
    const char* text;
    int id, indent;
  };
  const piece pieces[] = {{"first line ", 1, 3}, {"   goes on", 1, 3}, {"second", 2, 0},
                          {"third ", 3, 2},      {"  part", 3, 2},     {"x", 4, 0}};
  for (const piece& p : pieces) {
    line_id_counter = p.id;
    window_line_add(rec, p.text, 100, 1, LINE_KIND_PLAIN);
    rec->lines->prev->w4 = p.indent;
  }
  char buffer[TEXT_MAX];
  EXPECT_EQ(window_line_find(rec->lines, "FIRST LINE GOES ON", buffer), rec->lines);
  line_list* third = rec->lines->next->next->next;
  EXPECT_EQ(window_line_find(rec->lines, "third part", buffer), third);
  EXPECT_EQ(window_line_find(rec->lines, "second", buffer), rec->lines->next->next);
  EXPECT_EQ(window_line_find(rec->lines, "goes on", buffer), nullptr);   // not a line start
  EXPECT_EQ(window_line_find(third, "first line goes on", buffer), nullptr);
  EXPECT_EQ(window_line_find(rec->lines, "missing", buffer), nullptr);
}

TEST(WindowTextAdd, OutOfMemoryAddsNothing) {
  bare_record plain;
  window_rec* rec = plain.rec;
  auto saved = line_list_alloc;
  line_list_alloc = [](size_t, size_t) -> void* { return nullptr; };
  EXPECT_EQ(window_line_add(rec, "lost", 100, 1, LINE_KIND_PLAIN), 0);
  line_list_alloc = saved;
  EXPECT_EQ(rec->lines, nullptr);
  EXPECT_EQ(rec->line_count, 0);
  EXPECT_EQ(window_line_add(rec, "kept", 100, 1, LINE_KIND_PLAIN), 1);
  EXPECT_EQ(rec->line_count, 1);
}

// ---------------------------------------------------------------- painting

namespace {

// A 32-bit top-down DIB selected into a memory DC.
struct dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* bits = nullptr;
  int width, height;
  dib(int w, int h) : width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<DWORD*>(p);
    old = SelectObject(dc, bitmap);
  }
  ~dib() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The pixel as a COLORREF.
  COLORREF at(int x, int y) const {
    GdiFlush();
    DWORD v = bits[y * width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

}  // namespace

TEST(WindowTextPaint, BackgroundCellsSitWhereMeasuringPutsThem) {
  // An opaque background run must start and end exactly at the measured positions: bold,
  // colour codes and custom-window tabs are placed by painting as wrapping measured them.
  struct Case {
    int type;
    const char* face;     // NULL: the stock fixed font
    std::string before;   // drawn first, in the plain colours
    std::string cell;     // drawn on palette colour 4
    const char* label;
  };
  const std::vector<Case> cases = {
      {WINDOW_CHANNEL, nullptr, "ab", "XYZ", "plain"},
      {WINDOW_CHANNEL, nullptr, "\x02" "bold\x02 ", "XYZ", "after bold"},
      {WINDOW_CHANNEL, "Tahoma", "\x02" "Wide bold words\x02 and plain ", "XYZ",
       "after bold in a proportional font"},
      {WINDOW_CHANNEL, nullptr, "\x03" "12colour\x03" "3,99 ", "XYZ", "after colour codes"},
      {WINDOW_CUSTOM, nullptr, "a\tb", "XYZ", "after a tab stop"},
      {WINDOW_CHANNEL, nullptr, "\x1f" "u\x1f", "\x02" "XY", "a bold cell"},
      {WINDOW_CHANNEL, "Tahoma", "\x16" "rev\x16 ", "\x02" "Bold cell", "a bold cell in Tahoma"},
  };
  for (const Case& c : cases) {
    bare_record plain(400, c.type);
    window_rec* rec = plain.rec;
    if (c.face) {
      rec->font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, c.face);
      rec->line_height = 0;   // the line height of the new font
      rec->line_height = window_font_line_height(rec);
    }
    dib surface(400, 200);
    std::string piece = c.before + "\x03" "1,4" + c.cell;
    window_line_add(rec, piece.c_str(), 400, 1, LINE_KIND_PLAIN);
    window_paint_text(rec, surface.dc, nullptr);
    int start = width_of(rec, c.before);
    int end = width_of(rec, c.before + "\x03" "1,4" + c.cell);
    int y = 199;   // the bottom row of the bottom line: below the glyphs
    COLORREF red = colour_rgb(4), white = colour_rgb(colour_background);
    EXPECT_EQ(surface.at(start, y), red) << c.label;
    EXPECT_EQ(surface.at(end - 1, y), red) << c.label;
    EXPECT_EQ(surface.at(end, y), white) << c.label;
    if (start > 0) {
      EXPECT_NE(surface.at(start - 1, y), red) << c.label;
    }
  }
}

TEST(WindowTextPaint, LinesFillFromTheBottomWithTheirSpacing) {
  struct Case {
    int mode;
    int global;
    int expected_gap;   // pixels between the bottoms of the two pieces
    const char* label;
  };
  bare_record probe;
  int lh = probe.rec->line_height;
  const std::vector<Case> cases = {
      {SPACING_SINGLE, 0, lh, "single"},
      {SPACING_DOUBLE, 0, 2 * lh - 1, "double"},
      {SPACING_PARAGRAPH, 0, lh + lh / 3, "paragraph between logical lines"},
      {SPACING_DEFAULT, 1, 2 * lh - 1, "default follows the double option"},
      {SPACING_DEFAULT, 2, lh + lh / 3, "default follows the paragraph option"},
      {SPACING_SINGLE, 2, lh, "a window's own spacing before the option"},
      {SPACING_DEFAULT, 0, lh, "default single"},
  };
  for (const Case& c : cases) {
    bare_record plain(200);
    window_rec* rec = plain.rec;
    rec->layout_mode = c.mode;
    line_spacing_global = c.global;
    dib surface(200, 200);
    line_id_counter = 1;
    window_line_add(rec, "\x03" "1,4" "MM", 200, 1, LINE_KIND_PLAIN);
    line_id_counter = 2;
    window_line_add(rec, "\x03" "1,4" "MM", 200, 1, LINE_KIND_PLAIN);
    window_paint_text(rec, surface.dc, nullptr);
    COLORREF red = colour_rgb(4);
    // The bottom piece's cell ends at the bottom; the one above ends expected_gap higher.
    EXPECT_EQ(surface.at(1, 199), red) << c.label;
    EXPECT_EQ(surface.at(1, 199 - c.expected_gap), red) << c.label;
    EXPECT_NE(surface.at(1, 199 - c.expected_gap - lh), red) << c.label;
    line_spacing_global = 0;
  }
}

TEST(WindowTextPaint, AWrappedPieceContinuesTheStateWhereThePieceBeforeEnded) {
  struct Case {
    const char* first;   // the piece above
    int same_line;       // the bottom piece continues the same printed line
    int cell;            // palette colour under the bottom piece, -1 the text area's own
    const char* label;
  };
  const std::vector<Case> cases = {
      {"\x03" "1,4" "MM", 1, 4, "a background colour runs on"},
      {"\x03" "1,4" "MM\x0f", 1, -1, "plain ends it"},
      {"\x03" "1,4" "M\x03" "MM", 1, -1, "a bare colour code ends it"},
      {"\x16" "MM", 1, 1, "reverse runs on: the line colour behind"},
      {"\x03" "1,4" "MM", 0, -1, "a new printed line starts plain"},
  };
  for (const Case& c : cases) {
    bare_record plain(200);
    window_rec* rec = plain.rec;
    dib surface(200, 200);
    line_id_counter = 1;
    window_line_add(rec, c.first, 200, 1, LINE_KIND_PLAIN);
    line_id_counter = c.same_line ? 1 : 2;
    window_line_add(rec, "MM", 200, 1, LINE_KIND_PLAIN);
    window_paint_text(rec, surface.dc, nullptr);
    COLORREF expected = colour_rgb(c.cell >= 0 ? c.cell : colour_background);
    EXPECT_EQ(expected, surface.at(1, 199)) << c.label;
  }
}

TEST(WindowTextWrap, AContinuationInBoldIsMeasuredBold) {
  // Every piece of a long bold line is drawn bold (a continuation goes on in the state the
  // piece before it ended in), so every piece is fitted with the bold widths.
  bare_record plain;
  window_rec* rec = plain.rec;
  rec->font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  ASSERT_NE(rec->font, nullptr);
  std::string words;
  for (int i = 0; i < 12; i++) words += "wide words measured bold ";
  if (width_of(rec, "\x02" + words) <= width_of(rec, words)) GTEST_SKIP() << "no wider bold face";
  rec->text_rect = {0, 0, 300, 200};
  std::vector<std::string> pieces = wrap(rec, "\x02" + words);
  ASSERT_GE(pieces.size(), 3u);
  for (size_t i = 1; i < pieces.size(); i++) {
    std::string shown = pieces[i].back() == ' ' ? pieces[i].substr(0, pieces[i].size() - 1)
                                                 : pieces[i];
    EXPECT_LT(width_of(rec, "\x02" + shown), rec->text_rect.right) << pieces[i];
  }
}

TEST(WindowTextPaint, ScrolledViewAndRewrapOnAWiderArea) {
  bare_record plain(400);
  window_rec* rec = plain.rec;
  int cw = width_of(rec, "a");
  rec->text_rect = {0, 0, 10 * cw + 1, 200};
  for (int i = 0; i < 30; i++) {
    line_id_counter = i + 1;
    window_line_add(rec, ("\x03" "1," + std::to_string(i % 2 ? 4 : 2) + "ab").c_str(),
                    rec->text_rect.right, 1, LINE_KIND_PLAIN);
  }
  dib surface(400, 200);
  // Scrolled to line 10: it is on the bottom line.
  rec->scroll_pos = 10;
  window_paint_text(rec, surface.dc, nullptr);
  EXPECT_EQ(surface.at(1, 199), colour_rgb(2));   // line 10 has background 2
  EXPECT_EQ(rec->scroll_pos, 10);
  // A wider area than the lines were wrapped for: re-wrapped before painting.
  rec->text_rect.right = 30 * cw + 1;
  window_paint_text(rec, surface.dc, nullptr);
  EXPECT_EQ(rec->lines->w5, rec->text_rect.right);
  EXPECT_EQ(rec->line_count, 30);
}

// ---------------------------------------------------------------- saving

class WindowTextSave : public IniFixture {};

TEST_F(WindowTextSave, WritesHeaderLinesAndFooterAndReportsFailure) {
  bare_record plain;
  window_rec* rec = plain.rec;
  str_copy(rec->name, "#save", sizeof rec->name);
  window_line_add(rec, "one", 100, 1, LINE_KIND_PLAIN);
  window_line_add(rec, "\x02two", 100, 1, LINE_KIND_PLAIN);
  char folder[MAX_PATH], file[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vb", 0, file);
  ASSERT_EQ(window_buffer_write(rec, file), 1);
  ASSERT_EQ(window_buffer_write(rec, file), 1);   // appended
  FILE* in = fopen(file, "rb");
  ASSERT_NE(in, nullptr);
  std::string content;
  char chunk[256];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, n);
  fclose(in);
  DeleteFileA(file);
  std::string once = "\r\nStart of #save buffer\r\none\r\n\x02two\r\nEnd of #save buffer\r\n\r\n";
  EXPECT_EQ(content, once + once);
  EXPECT_EQ(window_buffer_write(rec, "Z:\\no\\such\\folder\\x.log"), 0);
}
