// Server list: entry parsing, port choice, rotation, filters, sorting and the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "irc/server.h"
#include "irc/server_list.h"

namespace {

// Collects the text of each node from head along next, in order, so a whole list can be compared
// with one EXPECT_EQ; a null head gives an empty vector.
std::vector<std::string> list_texts(const line_list* head) {
  std::vector<std::string> texts;
  for (const line_list* node = head; node; node = node->next) texts.push_back(node->text);
  return texts;
}

// One entry string and the values server_entry_parse should leave in the globals it fills:
// description, host, port, password and group.
struct parse_case {
  const char* entry;
  const char* description;
  const char* host;
  int port;
  const char* password;
  const char* group;
};

// The table covers both forms: "description SERVER:host:port[:password]GROUP:group" and a bare
// "host[:port[:password]]", where the host doubles as description. A description keeps its
// trailing space ("Home "), an empty one falls back to the host, and port 0, 70000 or "abc" falls
// back to server_default_port. The empty entry leaves every string empty and the port at 6667.
TEST(ServerListParse, Entries) {
  server_default_port = 6667;
  const std::vector<parse_case> cases = {
      {"Example: Random serverSERVER:irc.example.net:6667GROUP:Example",
       "Example: Random server", "irc.example.net", 6667, "", "Example"},
      {"Home SERVER:irc.home.org:7000:secretGROUP:Home", "Home ", "irc.home.org", 7000,
       "secret", "Home"},
      {"irc.plain.net:6668", "irc.plain.net", "irc.plain.net", 6668, "", ""},
      {"irc.plain.net:6669:pw", "irc.plain.net", "irc.plain.net", 6669, "pw", ""},
      {"irc.plain.net", "irc.plain.net", "irc.plain.net", 6667, "", ""},
      {"SERVER:irc.x.net:0GROUP:", "irc.x.net", "irc.x.net", 6667, "", ""},
      {"X SERVER:irc.x.net:70000GROUP:G", "X ", "irc.x.net", 6667, "", "G"},
      {"X SERVER:irc.x.net:abcGROUP:G", "X ", "irc.x.net", 6667, "", "G"},
      {"", "", "", 6667, "", ""},
  };
  for (const auto& c : cases) {
    // Every case starts from the same previous port, since the parse consults it when choosing
    // from a port list.
    server_connection.server_port = 6667;
    server_entry_parse(c.entry);
    EXPECT_STREQ(server_description, c.description) << c.entry;
    EXPECT_STREQ(server_connection.server_name, c.host) << c.entry;
    EXPECT_EQ(server_connection.server_port, c.port) << c.entry;
    EXPECT_STREQ(server_password, c.password) << c.entry;
    EXPECT_STREQ(server_group, c.group) << c.entry;
  }
}

// Each piece is 300 bytes, longer than its buffer. Description and group are cut to fill their
// buffers exactly, the host to 89 characters and the password to fit; the port after the overlong
// host is still read as 6667, so cutting one piece does not shift where the next one starts.
TEST(ServerListParse, LongPiecesAreCut) {
  std::string entry = std::string(300, 'd') + "SERVER:" + std::string(300, 'h') + ":6667:" +
                      std::string(300, 'p') + "GROUP:" + std::string(300, 'g');
  server_entry_parse(entry.c_str());
  EXPECT_EQ(std::strlen(server_description), sizeof server_description - 1);
  EXPECT_EQ(std::strlen(server_connection.server_name), 89u);
  EXPECT_EQ(std::strlen(server_group), sizeof server_group - 1);
  EXPECT_LT(std::strlen(server_password), sizeof server_password);
  EXPECT_EQ(server_connection.server_port, 6667);
}

TEST(ServerListParse, PortListAvoidsThePreviousPort) {
  server_default_port = 6667;
  // A fixed seed makes the random port choice repeatable; over 50 parses with 6666 as the previous
  // port, the chosen port is always one of the other two in the list.
  std::srand(7);
  for (int i = 0; i < 50; i++) {
    server_connection.server_port = 6666;
    server_entry_parse("N SERVER:irc.n.net:6665,6666,6667:keyGROUP:N");
    unsigned short port = server_connection.server_port;
    EXPECT_TRUE(port == 6665 || port == 6667) << port;
    // The password follows the port list, whichever port was chosen.
    EXPECT_STREQ(server_password, "key");
  }
  // A single port is kept even when it was the previous one.
  server_connection.server_port = 7000;
  server_entry_parse("N SERVER:irc.n.net:7000GROUP:N");
  EXPECT_EQ(server_connection.server_port, 7000);
}

// A servers file in a temporary folder, taken as the program's server list.
class ServerListFile : public ::testing::Test {
 protected:
  std::string path;
  // The whole servers_file buffer, copied back in TearDown so tests after this one see the
  // program's own setting.
  char saved_servers[MAX_PATH];
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // A file of this process's own: the tests run in parallel processes.
    path = std::string(temp) + "varn_server_list_" + std::to_string(GetCurrentProcessId()) + ".ini";
    // Removes a file left by an earlier run with the same process id, so each test starts with no
    // file.
    DeleteFileA(path.c_str());
    std::memcpy(saved_servers, servers_file, sizeof saved_servers);
    std::strcpy(servers_file, path.c_str());
    server_default_port = 6667;
  }
  void TearDown() override {
    DeleteFileA(path.c_str());
    std::memcpy(servers_file, saved_servers, sizeof saved_servers);
    // The loaded lists and the filter are globals; freeing and clearing them here keeps one test's
    // rotation, entries or filter from reaching the next.
    line_list_free(server_rotation);
    server_rotation = nullptr;
    line_list_free(server_entries);
    server_entries = nullptr;
    server_filter[0] = 0;
  }
  // Builds the list in the given order with LINE_APPEND, writes it to the test file and frees it,
  // so afterwards only the file holds the entries.
  void write_entries(const std::vector<std::string>& entries) {
    line_list* list = nullptr;
    for (const auto& e : entries) list = line_list_insert(list, e.c_str(), LINE_APPEND, 0);
    server_list_save(list, path.c_str());
    line_list_free(list);
  }
};

// The old form is written as a raw key in the "servers" section beside the saved entries; loading
// turns it into "hostSERVER:host:port", with the host as description and no GROUP part, placed
// after the others. Saving and loading once more gives the same list, so the conversion holds
// across round trips.
TEST_F(ServerListFile, SaveLoadRoundTripConvertsOldEntries) {
  const std::vector<std::string> entries = {
      "Alpha SERVER:irc.alpha.net:6667GROUP:Alpha",
      "Beta: RandomSERVER:irc.beta.net:6660-6669GROUP:Beta",
  };
  write_entries(entries);
  WritePrivateProfileStringA("servers", "n2", "irc.old.net:6668", path.c_str());
  line_list* list = server_list_load(path.c_str());
  std::vector<std::string> expected = entries;
  expected.push_back("irc.old.netSERVER:irc.old.net:6668");
  EXPECT_EQ(list_texts(list), expected);
  server_list_save(list, path.c_str());
  line_list* again = server_list_load(path.c_str());
  EXPECT_EQ(list_texts(again), expected);
  line_list_free(list);
  line_list_free(again);
}

// Ordering follows the description bytes: between "Beta server" and "Beta: Random" the space
// (0x20) comes before the colon (0x3A).
TEST_F(ServerListFile, SortOrdersByDescription) {
  const char* texts[] = {
      "zeta SERVER:z.net:6667",
      "Beta server SERVER:b2.net:6667GROUP:beta",
      "Alpha one SERVER:a1.net:6667GROUP:Alpha",
      "Beta: Random SERVER:b.net:6667GROUP:Beta",
      "Random loose SERVER:r.net:6667",
  };
  line_list* list = nullptr;
  for (const char* t : texts) list = line_list_insert(list, t, LINE_APPEND, 0);
  list = server_list_sort_entries(list);
  // By description alone, whatever the groups: "Beta server" before "Beta: Random".
  const std::vector<std::string> expected = {
      "Alpha one SERVER:a1.net:6667GROUP:Alpha",
      "Beta server SERVER:b2.net:6667GROUP:beta",
      "Beta: Random SERVER:b.net:6667GROUP:Beta",
      "Random loose SERVER:r.net:6667",
      "zeta SERVER:z.net:6667",
  };
  EXPECT_EQ(list_texts(list), expected);
  line_list_free(list);
}

// Returns 1 or 0. An empty filter and "All" pass every entry; "Random" passes entries whose
// description contains "random" in any case, but not ones that have it only in the host; any other
// filter is compared with the group, case aside, so "x" matches GROUP:X.
TEST_F(ServerListFile, FiltersAndSave) {
  struct filter_case {
    const char* filter;
    const char* entry;
    int passes;
  };
  const std::vector<filter_case> cases = {
      {"", "A SERVER:a:1GROUP:X", 1},
      {"All", "A SERVER:a:1GROUP:X", 1},
      {"Random", "X: random server SERVER:a:1GROUP:X", 1},
      {"Random", "A SERVER:random.net:1GROUP:X", 0},
      {"x", "A SERVER:a:1GROUP:X", 1},
      {"Y", "A SERVER:a:1GROUP:X", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(server_filter_passes(c.entry, c.filter), c.passes) << c.filter << " " << c.entry;

  // server_combo_save adds to server_entries; an entry whose description differs from an existing
  // one only in case and trailing spaces ("alpha  " against "Alpha ") takes its place, so the list
  // stays at two.
  server_combo_save("Beta SERVER:b.net:6667GROUP:B");
  server_combo_save("Alpha SERVER:a.net:6667GROUP:A");
  server_combo_save("alpha  SERVER:a2.net:7000GROUP:A");  // same description: replaced
  EXPECT_EQ(list_texts(server_entries),
            (std::vector<std::string>{"Beta SERVER:b.net:6667GROUP:B",
                                      "alpha  SERVER:a2.net:7000GROUP:A"}));
  // Lookup by description also ignores case.
  ASSERT_NE(server_list_find_entry("ALPHA"), nullptr);
  EXPECT_EQ(server_list_find_entry("Gamma"), nullptr);
}

// The four entries give a port range, a single port, a reversed range and port 0.
TEST_F(ServerListFile, PickChoosesFromRanges) {
  write_entries({"Range SERVER:r.net:6660-6669GROUP:R", "One SERVER:o.net:7000GROUP:R",
                 "Bad SERVER:b.net:6669-6660GROUP:R", "Zero SERVER:z.net:0GROUP:R"});
  std::srand(3);
  int seen_low = 0;
  // With seed 3 and 200 picks, every port lands in 6660..6668, so the range's upper end is never
  // chosen, and the lower end must come up at least once. "range  " finds "Range " despite case
  // and spacing.
  for (int i = 0; i < 200; i++) {
    // Port 1 lies outside the range, so the previous-port rule never removes a candidate.
    server_connection.server_port = 1;
    ASSERT_EQ(server_list_pick("range  "), 1);
    EXPECT_GE(server_connection.server_port, 6660);
    EXPECT_LE(server_connection.server_port, 6668);
    seen_low |= server_connection.server_port == 6660;
  }
  EXPECT_TRUE(seen_low);
  server_connection.server_port = 7000;
  ASSERT_EQ(server_list_pick("One"), 1);
  EXPECT_EQ(server_connection.server_port, 7000);
  // A reversed range and port 0 both fall back to server_default_port.
  ASSERT_EQ(server_list_pick("Bad"), 1);
  EXPECT_EQ(server_connection.server_port, 6667);
  ASSERT_EQ(server_list_pick("Zero"), 1);
  EXPECT_EQ(server_connection.server_port, 6667);
  server_connection.server_port = 1234;
  // An unknown description returns 0 and leaves the port as it was.
  EXPECT_EQ(server_list_pick("Missing"), 0);
  EXPECT_EQ(server_connection.server_port, 1234);
}

// A2's host matches the current server, so lookup_group copies its group "a" and builds the
// rotation from every entry whose group equals it, case aside: A1, A2 and A3, but not B1.
// server_list_next starts after the current server and wraps around (a3, a1, then a2 again),
// filling out with the whole entry and setting server_name.
TEST_F(ServerListFile, RotationWrapsWithinTheGroup) {
  write_entries({"A1 SERVER:a1.net:6667GROUP:A", "B1 SERVER:b1.net:6667GROUP:B",
                 "A2 SERVER:a2.net:6667GROUP:a", "A3 SERVER:a3.net:6667GROUP:A"});
  std::strcpy(server_connection.server_name, "a2.net");
  std::strcpy(server_connection.server_host, "a2.net");
  server_group[0] = 0;
  server_list_lookup_group();
  EXPECT_STREQ(server_group, "a");
  EXPECT_EQ(line_list_count(server_rotation), 3);
  char out[TEXT_MAX];
  ASSERT_EQ(server_list_next(out), 1);
  EXPECT_STREQ(out, "A3 SERVER:a3.net:6667GROUP:A");
  EXPECT_STREQ(server_connection.server_name, "a3.net");
  ASSERT_EQ(server_list_next(out), 1);
  EXPECT_STREQ(server_connection.server_name, "a1.net");
  ASSERT_EQ(server_list_next(out), 1);
  EXPECT_STREQ(server_connection.server_name, "a2.net");
  // Reloading for a group no entry has returns 0 and leaves the rotation empty, so
  // server_list_next then returns 0.
  EXPECT_EQ(server_list_reload("none"), 0);
  EXPECT_EQ(server_list_next(out), 0);
}

// Reads each item into a TEXT_MAX buffer, so items are expected to be shorter than that.
std::vector<std::string> combo_texts(HWND combo) {
  std::vector<std::string> texts;
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++) {
    char text[TEXT_MAX];
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

// Top-level combo boxes that are never shown; only their item lists and selections are checked.
TEST_F(ServerListFile, CombosFollowTheFilter) {
  HWND groups = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  HWND servers = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(groups && servers);
  server_combo_save("A1 SERVER:a1.net:6667GROUP:A");
  server_combo_save("B: Random SERVER:b.net:6667GROUP:B");
  server_combo_save("Loose SERVER:l.net:6667");
  std::strcpy(server_filter, "b");
  server_group_combo_fill(groups);
  // The group combo starts with "All" and "Random", then lists each group once in entry order; the
  // entry with no group adds none. Filter "b" selects "B" at index 3 and is left as typed.
  EXPECT_EQ(combo_texts(groups), (std::vector<std::string>{"All", "Random", "A", "B"}));
  EXPECT_STREQ(server_filter, "b");
  EXPECT_EQ(SendMessageA(groups, CB_GETCURSEL, 0, 0), 3);
  server_combo_fill(servers);
  // Only descriptions are listed, trailing space included, and only for entries that pass the
  // filter.
  EXPECT_EQ(combo_texts(servers), (std::vector<std::string>{"B: Random "}));
  std::strcpy(server_filter, "Gone");  // no entry matches: back to "All"
  server_group_combo_fill(groups);
  EXPECT_STREQ(server_filter, "All");
  EXPECT_EQ(SendMessageA(groups, CB_GETCURSEL, 0, 0), 0);
  server_combo_fill(servers);
  // With "All" every entry is listed.
  EXPECT_EQ(combo_texts(servers).size(), 3u);
  std::strcpy(server_description, "loose");
  // server_combo_select matches server_description ignoring case, so "loose" selects "Loose " at
  // index 2.
  server_combo_select(servers);
  EXPECT_EQ(SendMessageA(servers, CB_GETCURSEL, 0, 0), 2);
  std::strcpy(server_description, "none");
  // server_combo_find returns -1 when no item matches.
  EXPECT_EQ(server_combo_find(servers), -1);
  DestroyWindow(groups);
  DestroyWindow(servers);
}

}  // namespace
