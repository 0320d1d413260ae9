// $line and $fline: lines of a window's text buffer and of its list box, evaluated through
// the identifier evaluator as a command line would be.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../irc/channel_fixture.h"
#include "core/app.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "script/alias.h"
#include "script/eval_fixture.h"
#include "script/id_window.h"
#include "script/text_value.h"
#include "ui/url_list.h"
#include "ui/window.h"

namespace {

// Builds five records in this order: status with six lines, #Chan with three lines and a
// three-item list box, an empty @custom, a DCC chat and a query with Peer. records keeps that
// order for the index checks, and boxes holds the list boxes to destroy.
class IdWindowTest : public EvalFixture {
 protected:
  std::vector<window_rec*> records;
  std::vector<HWND> boxes;

  void SetUp() override {
    EvalFixture::SetUp();
    // Starts from an empty window_list. The counts below assume that the five records made here
    // are its only entries.
    ASSERT_EQ(window_list, nullptr);
    window_rec* status = add_window(STATUS_WINDOW_NAME, WINDOW_STATUS, 0);
    add_lines(status, {"-", "\x02" "Connecting\x02 to irc.test", "*** Welcome to TestNet", "-",
                       "\x03" "4,1red alert\x03 over", "last line"});
    window_rec* channel = add_window("#Chan", WINDOW_CHANNEL, 0);
    add_lines(channel, {"<a> hello", "<b> HELLO there", "<c> bye"});
    add_listbox(channel, {"@op", "+voiced", "plain"});
    add_window("@custom", WINDOW_CUSTOM, 0);
    window_rec* chat = add_window("Chat Peer", WINDOW_QUERY, QUERY_CHAT);
    add_lines(chat, {"<Peer> hi over DCC"});
    window_rec* query = add_window("Peer", WINDOW_QUERY, QUERY_PRIVATE);
    add_lines(query, {"<Peer> hi in a query"});
  }
  void TearDown() override {
    // The boxes are destroyed first. Each record's listbox is then cleared, so the record no
    // longer refers to a destroyed box when it is freed.
    for (HWND box : boxes) DestroyWindow(box);
    for (window_rec* rec : records) {
      rec->listbox = nullptr;
      window_rec_free(rec);
    }
    // Freeing every record must leave window_list empty again.
    EXPECT_EQ(window_list, nullptr);
    EvalFixture::TearDown();
  }

  window_rec* add_window(const char* name, int type, int subtype) {
    window_rec* rec = window_rec_new(1);
    window_name_set(rec, name);
    rec->type = static_cast<unsigned char>(type);
    // subtype tells a DCC chat (QUERY_CHAT) from a private query (QUERY_PRIVATE), and "=name"
    // lookups depend on it.
    rec->subtype = static_cast<unsigned char>(subtype);
    records.push_back(rec);
    return rec;
  }
  // Each text is a printed line of its own (a line id of its own).
  static void add_lines(window_rec* rec, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      // Each text gets a new line id, wrapping from LINE_ID_MAX back to 1. A new id is what makes
      // it a printed line of its own.
      line_id_counter = line_id_counter % LINE_ID_MAX + 1;
      ASSERT_EQ(window_line_add(rec, line.c_str(), 0, 1, LINE_KIND_PLAIN), 1);
    }
  }
  // One printed line wrapped into pieces: the continuations begin with `indent` blanks.
  static void add_wrapped(window_rec* rec, const std::vector<std::string>& pieces, int indent) {
    // All the pieces share this one id, which is why they count as one printed line.
    line_id_counter = line_id_counter % LINE_ID_MAX + 1;
    for (size_t i = 0; i < pieces.size(); i++) {
      std::string text = (i ? std::string(static_cast<size_t>(indent), ' ') : "") + pieces[i];
      ASSERT_EQ(window_line_add(rec, text.c_str(), 300, 1, LINE_KIND_PLAIN), 1);
      // lines->prev is the piece just added. w4 holds its indent: 0 for the first piece and indent
      // for each continuation, which is left out when the pieces are joined.
      rec->lines->prev->w4 = i ? indent : 0;
    }
  }
  void add_listbox(window_rec* rec, const std::vector<std::string>& items) {
    // A popup list box without WS_VISIBLE is never shown. LBS_HASSTRINGS keeps the item text so it
    // can be read back.
    HWND box = CreateWindowExA(0, "LISTBOX", nullptr, WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(box, nullptr);
    boxes.push_back(box);
    for (const std::string& item : items)
      SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    rec->listbox = box;
  }
};

// $line with 0 counts the lines, and lines are numbered from 1. Out-of-range and negative numbers
// give empty. Names ignore case. "=Peer" names the chat and plain Peer the query. A missing window
// gives empty even for the count, while an existing empty window counts 0.
TEST_F(IdWindowTest, LinesOfTheTextBuffer) {
  check_values({
      {"$line(Status Window,0)", "6"},
      {"$line(status window,1)", "-"},
      {"$line(Status Window,3)", "*** Welcome to TestNet"},
      {"$line(Status Window,6)", "last line"},
      {"$line(Status Window,7)", ""},
      {"$line(Status Window,-1)", ""},
      {"$line(#chan,0)", "3"},
      {"$line(#Chan,2)", "<b> HELLO there"},
      {"$line(@custom,0)", "0"},
      {"$line(@custom,1)", ""},
      {"$line(=Peer,1)", "<Peer> hi over DCC"},
      {"$line(Peer,1)", "<Peer> hi in a query"},
      {"$line(#nowhere,0)", ""},
      {"$line(#nowhere,1)", ""},
      {"$line(=Nobody,1)", ""},
      // Numbers beyond the range of a long are held at its end: past every line.
      {"$line(Status Window,99999999999999999999)", ""},
  });
  // Control codes stay in the line.
  evaluated e = eval("$line(Status Window,2)");
  EXPECT_EQ(e.text, "\x02" "Connecting\x02 to irc.test");
}

// A third parameter of 1 reads the list box and 0 the text buffer. $fline with 1 searches the
// items: +* hits +voiced at 2, and *o* hits @op and +voiced, making two.
TEST_F(IdWindowTest, ItemsOfTheListBox) {
  check_values({
      {"$line(#chan,0,1)", "3"},
      {"$line(#chan,1,1)", "@op"},
      {"$line(#chan,3,1)", "plain"},
      {"$line(#chan,4,1)", ""},
      {"$line(#chan,2,0)", "<b> HELLO there"},
      // A window without a list box has no items.
      {"$line(Status Window,0,1)", "0"},
      {"$line(Status Window,1,1)", ""},
      {"$fline(#chan,+*,1,1)", "2"},
      {"$fline(#chan,*o*,0,1)", "2"},
  });
}

// An item longer than a value is cut, never written past the result.
TEST_F(IdWindowTest, LongListBoxItemIsCut) {
  std::string long_item(3000, 'x');
  // boxes[0] is #Chan's box, so the 3000-character item becomes its fourth item. Read back, it is
  // exactly IDENTIFIER_VALUE_MAX long.
  SendMessageA(boxes[0], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(long_item.c_str()));
  evaluated e = eval("$len($line(#chan,4,1))");
  // A result of 1 means the evaluation succeeded. Otherwise the error is printed.
  EXPECT_EQ(e.result, 1) << e.error;
  EXPECT_EQ(e.text, std::to_string(IDENTIFIER_VALUE_MAX));
}

TEST_F(IdWindowTest, MatchingLines) {
  check_values({
      // Matching is without regard to case.
      {"$fline(#chan,*hello*,0)", "2"},
      {"$fline(#chan,*hello*,1)", "1"},
      {"$fline(#chan,*hello*,2)", "2"},
      {"$fline(#chan,*hello*,3)", ""},
      {"$fline(#chan,nothing,0)", "0"},
      {"$fline(#chan,nothing,1)", ""},
      // Control codes are removed before matching: bold, and colour with its digits.
      {"$fline(Status Window,Connecting to *,1)", "2"},
      {"$fline(Status Window,red alert over,0)", "1"},
      {"$fline(Status Window,red alert over,1)", "5"},
      {"$fline(Status Window,-,0)", "2"},
      {"$fline(Status Window,-,2)", "4"},
      {"$fline(Status Window,*,0)", "6"},
      {"$fline(#nowhere,*,0)", ""},
      {"$fline(Status Window,*,-1)", ""},
  });
}

// A long printed line wrapped into pieces is one line: counted once, returned whole (its
// pieces joined, the continuation indent left out) and matched whole.
TEST_F(IdWindowTest, WrappedPiecesAreOnePrintedLine) {
  add_wrapped(records[1], {"<d> a long line ", "that wraps ", "into \x02three\x02 pieces"}, 2);
  add_lines(records[1], {"<e> after"});
  check_values({
      {"$line(#chan,0)", "5"},
      {"$line(#chan,4)", "<d> a long line that wraps into \x02three\x02 pieces"},
      {"$line(#chan,5)", "<e> after"},
      {"$fline(#chan,*long line that wraps into three*,1)", "4"},
      {"$fline(#chan,*pieces,0)", "1"},
      {"$fline(#chan,*,0)", "5"},
  });
}

TEST_F(IdWindowTest, ParameterCounts) {
  const char* lines[] = {"$line(Status Window)", "$line()", "$fline(#chan,*)", "$fline(#chan)"};
  // Each line lacks a parameter. $line needs a window and a number, and $fline also needs a
  // pattern. A result of 0 marks the failure.
  for (const char* line : lines) {
    evaluated e = eval(line);
    EXPECT_EQ(e.result, 0) << line << " gave " << e.text;
    EXPECT_NE(e.error.find("Invalid parameters"), std::string::npos) << line << ": " << e.error;
  }
}

TEST_F(IdWindowTest, WindowsByName) {
  // Lookup ignores case. "=name" finds only a chat, and "custom" without its @ finds nothing.
  // Empty, bare "=" and null names give nullptr.
  EXPECT_EQ(id_window_named("status window"), records[0]);
  EXPECT_EQ(id_window_named("#CHAN"), records[1]);
  EXPECT_EQ(id_window_named("@custom"), records[2]);
  EXPECT_EQ(id_window_named("=peer"), records[3]);
  EXPECT_EQ(id_window_named("peer"), records[4]);
  EXPECT_EQ(id_window_named("custom"), nullptr);
  EXPECT_EQ(id_window_named("="), nullptr);
  EXPECT_EQ(id_window_named(""), nullptr);
  EXPECT_EQ(id_window_named(nullptr), nullptr);
  // A query is not a chat: "=nick" names only a DCC chat window.
  records[3]->subtype = QUERY_PRIVATE;
  EXPECT_EQ(id_window_named("=peer"), nullptr);
}

TEST_F(IdWindowTest, WindowList) {
  // Selects index 2, counted from 0, which is "plain". $sline(#chan,1) is therefore plain, and its
  // .ln is 3.
  SendMessageA(boxes[0], LB_SETCURSEL, 2, 0);
  // $window(N) goes by list order, and 0 counts the windows. A wildcard takes its Nth match, and
  // *e* matches only the two Peer windows. .type names the kind of window. An unknown property
  // gives the name. $sline on a window without a list box is empty.
  check_values({
      {"$window(0)", "5"},
      {"$window(1)", "Status Window"},
      {"$window(4)", "=Peer"},
      {"$window(6)", ""},
      {"$window(*,0)", "5"},
      {"$window(#*)", "#Chan"},
      {"$window(*e*)", "=Peer"},
      {"$window(*e*,2)", "Peer"},
      {"$window(*e*,0)", "2"},
      {"$window(=peer)", "=Peer"},
      {"$window(@custom).type", "custom"},
      {"$window(2).type", "channel"},
      {"$window(=peer).type", "chat"},
      {"$window(peer).type", "query"},
      {"$window(#chan).font", "FixedSys"},
      {"$window(#chan).unknown", "#Chan"},
      {"$window(nothing)", ""},
      // The selected item of a list box.
      {"$sline(#chan,0)", "1"},
      {"$sline(#chan,1)", "plain"},
      {"$sline(#chan,1).ln", "3"},
      {"$sline(#chan,2)", ""},
      {"$sline(@custom,0)", ""},
  });
}

TEST_F(IdWindowTest, AliasesAndScriptFiles) {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // GetTempFileNameA with 0 creates an empty file with a unique name. The alias line then
  // overwrites it, and the file is deleted at the end.
  GetTempFileNameA(folder, "vw", 0, path);
  std::ofstream(path, std::ios::binary) << "greet echo hello $1\n";
  ASSERT_NE(alias_file_load(path), nullptr);
  std::string name = path;
  // Only the part after the last backslash is kept, so $alias can find the file by its bare name.
  name = name.substr(name.find_last_of('\\') + 1);
  check_values({
      {"$isalias(greet)", "$true"},
      {"$isalias(GREET).alias", "greet echo hello $1"},
      {"$isalias(nothing)", "$false"},
      {"$alias(0)", "1"},
      {"$script(0)", "0"},
  });
  evaluated e = eval("$isalias(greet).fname $alias(1) $alias(" + name + ")");
  std::string lower = path;
  CharLowerA(&lower[0]);
  // .fname, $alias(1) and $alias(name) each give the full path in lower case.
  EXPECT_EQ(e.text, lower + " " + lower + " " + lower) << e.error;
  DeleteFileA(path);
}

TEST_F(IdWindowTest, UrlListEntries) {
  // urls is shared state. It is set aside, replaced by two entries, freed and restored.
  line_list* saved = urls;
  urls = nullptr;
  // Each entry is a group, a colon, a description, then URL: and the address. The first has group
  // ? and no description, the second group * and the description "A page".
  for (const char* entry : {"?:URL:http://caught.example/", "*:A pageURL:https://page.example/x"})
    urls = line_list_insert(urls, entry, LINE_APPEND, 0);
  check_values({
      {"$url(0)", "2"},
      {"$url(1)", "http://caught.example/"},
      {"$url(1).desc", ""},
      {"$url(2).desc", "A page"},
      {"$url(2).group", "*"},
      {"$url(2)", "https://page.example/x"},
      {"$url(3)", ""},
  });
  line_list_free(urls);
  urls = saved;
}

// The windows of a running frame: placement, activation and the frame itself.
class IdWindowFrameTest : public ChannelFixture {
 protected:
  static std::string value(const std::string& text) { return text_value(text); }
};

// $window gives placement from MoveWindow as x, y, w and h, and the client size as bw and bh. -2
// is the main window. -3 is the MDI client area, whose .dx is its screen left. -4 names nothing.
TEST_F(IdWindowFrameTest, PlacementAndActivation) {
  window_rec* first = open_channel("#one", {});
  window_rec* second = open_channel("#two", {});
  ASSERT_TRUE(first && second);
  MoveWindow(first->hwnd, 10, 20, 300, 200, TRUE);
  SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first->hwnd), 0);
  SendMessageA(mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second->hwnd), 0);
  // active_window is set to match the last activation: #two is $active, and #one is both $lactive
  // and $leftwin.
  active_window = second->hwnd;
  RECT client = {};
  GetClientRect(first->hwnd, &client);
  EXPECT_EQ(value("$window(#one).x $window(#one).y $window(#one).w $window(#one).h"),
            "10 20 300 200");
  EXPECT_EQ(value("$window(#one).bw $window(#one).bh"),
            std::to_string(client.right) + " " + std::to_string(client.bottom));
  EXPECT_EQ(value("$window(#one).mdi $window(#one).state"), "$true normal");
  EXPECT_EQ(value("$window(#one).hwnd"), std::to_string(reinterpret_cast<uintptr_t>(first->hwnd)));
  EXPECT_EQ(value("$window(-2).hwnd"), std::to_string(reinterpret_cast<uintptr_t>(main_window)));
  RECT area = {};
  GetWindowRect(mdi_client, &area);
  EXPECT_EQ(value("$window(-3).w $window(-3).dx"),
            std::to_string(area.right - area.left) + " " + std::to_string(area.left));
  EXPECT_EQ(value("$window(-4)"), "");
  EXPECT_EQ(value("$active $lactive $leftwin"), "#two #one #one");
  // The mouse on the desktop and over the main window's client area.
  ASSERT_TRUE(SetCursorPos(100, 120));
  POINT inside = {100, 120};
  ScreenToClient(main_window, &inside);
  EXPECT_EQ(value("$mouse.dx $mouse.dy $mouse.mx $mouse.my $mouse.key"),
            "100 120 " + std::to_string(inside.x) + " " + std::to_string(inside.y) + " 0");
  // Once the window is destroyed and active_window is cleared, $active is empty.
  window_destroy(second->hwnd);
  active_window = nullptr;
  EXPECT_EQ(value("$len($active)"), "0");
}

}  // namespace
