// Popup lines, the menus built from them, and the running of a chosen item.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/window_text.h"
#include "ui/nicklist.h"
#include "ui/popup_menu.h"
#include "input_fixture.h"
#include "remote/popup_files.h"
#include "script/text_value.h"
#include "remote/script_files.h"
#include "ui/list_windows.h"

namespace {

// A menu as text: items "text=id" (with "+c" checked, "+g" greyed), "-" separators and
// submenus "title{...}", joined by "|".
std::string describe(HMENU menu) {
  // Submenus are described recursively and show no id of their own.
  std::string out;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; i++) {
    if (i) out += "|";
    // By position, the state also reports separators, which have no text to read.
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      out += "-";
      continue;
    }
    // Item texts longer than 299 characters would be cut here, so the 250-character test item
    // fits.
    char text[300] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out += text;
    if (HMENU sub = GetSubMenu(menu, i)) {
      out += "{" + describe(sub) + "}";
      continue;
    }
    out += "=" + std::to_string(GetMenuItemID(menu, i));
    if (state & MF_CHECKED) out += "+c";
    if (state & MF_GRAYED) out += "+g";
  }
  return out;
}

line_list* lines_of(const std::vector<std::string>& texts) {
  line_list* list = nullptr;
  // Lines are appended in order, so a line's place in the list matches its place in the vector.
  for (const std::string& text : texts) list = line_list_insert(list, text.c_str(), LINE_APPEND, 0);
  return list;
}

std::string last_line(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->lines) return "";
  // The head's prev is taken as the most recent line. There is no such line when the window or its
  // lines are missing.
  return rec->lines->prev->text;
}

class PopupMenuTest : public InputFixture {
 protected:
  HWND status = nullptr;
  std::string popup_path;
  script_file_rec script = {};
  int saved_timestamp = 0;

  void SetUp() override {
    InputFixture::SetUp();
    // The global is saved here and restored in TearDown, so setting it to 0 for the test does not
    // carry over to later tests.
    saved_timestamp = timestamp_global;
    timestamp_global = 0;
    status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
    active_window = status;
    // The popup file sits beside the fixture's ini file and is deleted in TearDown.
    popup_path = ini + ".popups.ini";
  }
  void TearDown() override {
    // The menu is destroyed before the popup files are freed, and the script node that script_menu
    // put in slot 0 of the event index is deleted.
    popup_menu_destroy();
    popup_files_free_all();
    DeleteFileA(popup_path.c_str());
    event_index_node* node = event_index_table[0];
    while (node) {
      event_index_node* next = node->next;
      delete node;
      node = next;
    }
    event_index_table[0] = nullptr;
    line_list_free(script.lines);
    timestamp_global = saved_timestamp;
    InputFixture::TearDown();
  }
  // A popup file with one section of lines for a kind, loaded.
  void popup_file(int kind, const std::vector<std::string>& texts) {
    // Binary mode writes the "\r\n" endings exactly as given. The lines become keys n0, n1 and so
    // on under the kind's section.
    std::ofstream out(popup_path, std::ios::binary);
    out << popup_file_section(kind) << "\r\n";
    for (size_t i = 0; i < texts.size(); i++) out << "n" << i << "=" << texts[i] << "\r\n";
    out.close();
    ASSERT_NE(popup_file_load(popup_path.c_str(), kind), nullptr);
  }
  // A loaded script whose lines hold one "menu" definition.
  void script_menu(const std::vector<std::string>& texts) {
    script.lines = lines_of(texts);
    // Slot 0 of the event index receives a node for this script, which is how menu building finds
    // its "menu" definition.
    event_index_table[0] = new event_index_node{1, &script, script.lines, nullptr, nullptr};
  }
};

}  // namespace

TEST(PopupLineParse, LinesAreCommentsSeparatorsOrItems) {
  struct parse_case {
    const char* text;
    int type, depth;
    const char* item;
    const char* command;
  } cases[] = {
      {"", POPUP_LINE_COMMENT, 0, "", ""},
      {"  ; a note", POPUP_LINE_COMMENT, 0, "", ""},
      {"rem", POPUP_LINE_COMMENT, 0, "", ""},
      {"rem old item:cmd", POPUP_LINE_COMMENT, 0, "", ""},
      {"remove:/kick $1", POPUP_LINE_ITEM, 0, "remove", "/kick $1"},
      {"-", POPUP_LINE_SEPARATOR, 0, "", ""},
      {"..-", POPUP_LINE_SEPARATOR, 2, "", ""},
      {"  .Whois:/whois $1", POPUP_LINE_ITEM, 1, "Whois", "/whois $1"},
      {"...Deep", POPUP_LINE_ITEM, 3, "Deep", ""},
      {"$iif($me == a:b,x,y):/echo", POPUP_LINE_ITEM, 0, "$iif($me == a:b,x,y)", "/echo"},
      {"Time:/echo 12:30", POPUP_LINE_ITEM, 0, "Time", "/echo 12:30"},
  };
  // A line is a comment when it is empty, starts with ';' after spaces, or is the word "rem" alone
  // or followed by a space ("remove" is an item). Each leading dot adds a level. Item text ends at
  // the first colon outside parentheses, and with no colon the command is empty.
  for (const parse_case& c : cases) {
    popup_line line = popup_line_parse(c.text);
    EXPECT_EQ(line.type, c.type) << c.text;
    EXPECT_EQ(line.depth, c.depth) << c.text;
    EXPECT_EQ(line.text, c.item) << c.text;
    EXPECT_EQ(line.command, c.command) << c.text;
  }
}

TEST(PopupStyle, PrefixGivesCheckAndGrey) {
  struct style_case {
    const char* text;
    UINT flags;
    const char* shown;
  } cases[] = {
      {"$style(1)  Away", MF_CHECKED, "Away"},
      {"$style(2) Op", MF_GRAYED, "Op"},
      {"$STYLE(3)Both", MF_CHECKED | MF_GRAYED, "Both"},
      {"$style(0) Plain", 0, "Plain"},
      {"Plain", 0, "Plain"},
      {"$style(1 unclosed", 0, "$style(1 unclosed"},
  };
  // Bit 1 of the style number checks the item and bit 2 greys it. The prefix may be in any case,
  // and spaces after it are dropped. An unclosed prefix leaves the text unchanged with no flags.
  for (const style_case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(popup_style_apply(&text), c.flags) << c.text;
    EXPECT_EQ(text, c.shown) << c.text;
  }
}

TEST_F(PopupMenuTest, MenusFollowTheLevelsOfTheLines) {
  // This is used as a 300-character command: only the item text "Cut" appears in the menu.
  std::string long_item(300, 'w');
  struct build_case {
    std::vector<std::string> lines;
    std::string menu;
  } cases[] = {
      {{"Info:/info", "Join", ".Help:/join #help", ".Test:/join #test", "Part:/part"},
       "Info=1300|Join{Help=1302|Test=1303}|Part=1304"},
      // Submenus in submenus; a line deeper than its place is skipped.
      {{"A", ".B", "..C:/c", ".D:/d", "...E:/e", "F:/f"}, "A{B{C=1302}|D=1303}|F=1305"},
      // Separators: never two in a row, none at either end, also when hidden items meet.
      {{"-", "One:/1", "-", "$null:/h", "-", "-", "Two:/2", "-"}, "One=1301|-|Two=1306"},
      {{"$null:/x", "-", "Left:/l"}, "Left=1302"},
      // A title that evaluates to nothing hides its whole branch.
      {{"$null", ".Inside:/i", "Outside:/o"}, "Outside=1302"},
      {{"$style(3) Both:/b", "Cut:" + long_item}, "Both=1300+c+g|Cut=1301"},
      // The text is evaluated before its style is read.
      {{"$style($calc(1+2)) Sum:/s"}, "Sum=1300+c+g"},
      {{"$calc(1+1) items:/x"}, "2 items=1300"},
      // A command's block is no item; the ids still count its lines.
      {{"Block:{", "  /echo a", "  Not an item:/x", "}", "After:/after"},
       "Block=1300|After=1304"},
      {{std::string(300, 'x') + ":/x"}, std::string(250, 'x') + "=1300"},
  };
  // An item's id is 1300 plus its line's index, counting separators, titles, skipped and hidden
  // lines. So Help, the third line, is 1302, and E, skipped for being two levels below D, still
  // uses up 1304.
  for (const build_case& c : cases) {
    line_list* lines = lines_of(c.lines);
    HMENU menu = popup_menu_from_lines(lines, status, "", 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(describe(menu), c.menu) << c.lines[0];
    DestroyMenu(menu);
    line_list_free(lines);
  }
}

TEST_F(PopupMenuTest, CustomWindowMouseItemsAreNoMenuItems) {
  // With the last argument 1, the mouse event lines sclick and leave are dropped, yet Item keeps
  // its id 1301.
  line_list* lines = lines_of({"sclick:/echo click", "Item:/i", "leave:/l"});
  HMENU custom = popup_menu_from_lines(lines, status, "", 1);
  EXPECT_EQ(describe(custom), "Item=1301");
  HMENU plain = popup_menu_from_lines(lines, status, "", 0);
  EXPECT_EQ(describe(plain), "sclick=1300|Item=1301|leave=1302");
  DestroyMenu(custom);
  DestroyMenu(plain);
  line_list_free(lines);
}

TEST_F(PopupMenuTest, AChosenItemRunsItsCommandInTheWindow) {
  popup_file(POPUP_STATUS, {"First:/echo -s first $1-", "Block:{", "  /echo -s one",
                            "  /echo -s two", "}"});
  HMENU menu = popup_menu_build_for(status, POPUP_STATUS);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(describe(menu), "First=1300|Block=1301");
  // The first item's command runs with $1- empty, so only "first" is echoed. A return of 1 means
  // the id was handled.
  EXPECT_EQ(list_window_command(status, 1300), 1);
  EXPECT_EQ(last_line(status), "first");
  EXPECT_EQ(popup_menu_kind, -1);   // the menus are gone afterwards

  // Running an item destroyed the menus, so they must be built again before the next id can be
  // used.
  popup_menu_build_for(status, POPUP_STATUS);
  EXPECT_EQ(list_window_command(status, 1301), 1);
  // A block runs all of its lines, so the last line echoed is "two".
  EXPECT_EQ(last_line(status), "two");
  // An id that leads to no line beeps.
  popup_menu_build_for(status, POPUP_STATUS);
  // Id 1302 is "  /echo -s one", a line inside the block and not an item. It still counts as
  // handled, but it beeps.
  EXPECT_EQ(list_window_command(status, 1302), 1);
  EXPECT_EQ(input_fixture::beeps(), 1);
  // Ids below the popup range are not the menu's.
  EXPECT_EQ(list_window_command(status, 101), 0);
}

TEST_F(PopupMenuTest, TheItemRunsEvenWhenItsFileWasUnloadedMeanwhile) {
  popup_file(POPUP_STATUS, {"Zero:/echo -s zero", "Kept:/echo -s kept"});
  ASSERT_NE(popup_menu_build_for(status, POPUP_STATUS), nullptr);
  popup_file_unload(POPUP_STATUS);
  popup_file(POPUP_STATUS, {"Other:/echo -s other", "Another:/echo -s another"});
  // The command comes from the lines kept when the menu was built, not from the file loaded
  // afterwards, so 1301 echoes "kept" and not "another".
  EXPECT_EQ(list_window_command(status, 1301), 1);
  EXPECT_EQ(last_line(status), "kept");
}

TEST_F(PopupMenuTest, NickListItemsRunWithTheSelectedNicks) {
  HWND channel = make("#c", WINDOW_CHANNEL);
  window_rec* rec = rec_of(channel);
  nick_listbox_update(rec, "Carol", "Carol", rank_of_symbol('@'));
  nick_listbox_update(rec, "Bob", "Bob", 0);
  nick_listbox_update(rec, "dave", "dave", 0);
  // The list holds Carol (the op), Bob and dave in that order, and indexes 0 and 2 select Carol
  // and dave. $1 is the first selected nick, and $1- all selected nicks joined by spaces.
  SendMessageA(rec->listbox, LB_SETSEL, TRUE, 0);
  SendMessageA(rec->listbox, LB_SETSEL, TRUE, 2);
  popup_file(POPUP_NICKLIST, {"Slap $1:/echo #c slaps $1-"});
  active_window = channel;
  HMENU menu = popup_menu_build_for(channel, POPUP_NICKLIST);
  EXPECT_EQ(describe(menu), "Slap Carol=1300");
  EXPECT_EQ(list_window_command(channel, 1300), 1);
  EXPECT_EQ(last_line(channel), "slaps Carol dave");
}

// While a menu's items are evaluated, and while its chosen item runs, $menu names its kind;
// with no menu built it is empty.
TEST_F(PopupMenuTest, MenuNamesTheKindBeingShown) {
  struct kind_case {
    int kind;
    const char* name;
  } cases[] = {{POPUP_STATUS, "status"}, {POPUP_QUERY, "query"}, {POPUP_NICKLIST, "nicklist"},
               {POPUP_CHANNEL, "channel"}};
  for (const kind_case& c : cases) {
    // The same line is loaded for each kind, so only $menu changes the text.
    popup_file(c.kind, {"In $menu:/echo -s ran in $menu"});
    HMENU menu = popup_menu_build_for(status, c.kind);
    ASSERT_NE(menu, nullptr) << c.name;
    EXPECT_EQ(describe(menu), std::string("In ") + c.name + "=1300");
    EXPECT_EQ(text_value("$menu"), c.name);
    popup_menu_destroy();
    EXPECT_EQ(text_value("$menu"), "");
  }
}

TEST_F(PopupMenuTest, ScriptMenuLinesFollowThePopupFile) {
  popup_file(POPUP_STATUS, {"File item:/echo -s file"});
  script_menu({"menu channel,stat* {", "Scripted:/echo -s script", ".Sub:/echo -s sub",
               "Below:{", "/echo -s below", "}", "}", "Not a menu line:/x"});
  // With remote scripts off, the script's menu lines are ignored.
  option_set(OPT_REMOTE_ENABLED, 0);
  HMENU menu = popup_menu_build_for(status, POPUP_STATUS);
  EXPECT_EQ(describe(menu), "File item=1300");

  option_set(OPT_REMOTE_ENABLED, 1);
  menu = popup_menu_build_for(status, POPUP_STATUS);
  EXPECT_EQ(describe(menu), "File item=1300|-|Scripted{Sub=1303}|Below=1304");
  EXPECT_EQ(list_window_command(status, 1304), 1);
  EXPECT_EQ(last_line(status), "below");

  // A kind the definition does not name gets nothing; a disabled group neither.
  EXPECT_EQ(popup_menu_build_for(status, POPUP_QUERY), nullptr);
  event_index_table[0]->enabled = 0;
  EXPECT_EQ(describe(popup_menu_build_for(status, POPUP_STATUS)), "File item=1300");
}

TEST_F(PopupMenuTest, WindowAndHelpMenusListWindowsAndHelpFiles) {
  // The frame's Window and Help submenus are replaced by test menus, and the originals are
  // restored at the end.
  HMENU saved_window_menu = frame_submenus[3], saved_help_menu = frame_submenus[4];
  HMENU window_menu = CreatePopupMenu(), help_menu = CreatePopupMenu();
  AppendMenuA(window_menu, MF_STRING, 122, "&Tile");
  AppendMenuA(help_menu, MF_STRING, 130, "&Contents");
  frame_submenus[3] = window_menu;
  frame_submenus[4] = help_menu;
  HWND channel = make("#a&b", WINDOW_CHANNEL);
  make("Peer", WINDOW_QUERY);
  active_window = channel;
  // Filled twice: the second refresh replaces what the first added.
  popup_menu_refresh_items(window_menu);
  popup_menu_refresh_items(window_menu);
  // Windows are listed after a separator from id 800, numbered &1 onwards. An '&' in a window name
  // is doubled so it shows literally, and the active window is checked. The second refresh leaves
  // no duplicates.
  EXPECT_EQ(describe(window_menu), "&Tile=122|-|&1 Status Window=800|&2 #a&&b=801+c|&3 Peer=802");
  active_window = status;
  // An id from the listed window range returns 1, and a popup id returns 0.
  EXPECT_EQ(1, popup_menu_listed_item(800));
  EXPECT_EQ(0, popup_menu_listed_item(1300));

  // A help file of the program folder, and a file that is not one.
  std::string help = std::string(program_folder) + "varn_menu_test.txt";
  std::string other = std::string(program_folder) + "varn_menu_test.dat";
  std::ofstream(help) << "help\n";
  std::ofstream(other) << "data\n";
  popup_menu_refresh_items(help_menu);
  std::string described = describe(help_menu);
  // rfind at position 0 is a prefix test: the fixed item and a separator must come first.
  EXPECT_EQ(described.rfind("&Contents=130|-|", 0), 0u) << described;
  // A .txt file in the program folder is listed as a help file, and a .dat file there is not.
  EXPECT_NE(described.find("varn_menu_test.txt=5"), std::string::npos) << described;
  EXPECT_EQ(described.find("varn_menu_test.dat"), std::string::npos) << described;
  DeleteFileA(help.c_str());
  DeleteFileA(other.c_str());

  frame_submenus[3] = saved_window_menu;
  frame_submenus[4] = saved_help_menu;
  DestroyMenu(window_menu);
  DestroyMenu(help_menu);
}
