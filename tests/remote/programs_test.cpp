// DDE and DLL calls: the CONNECT data reader, the answers of the request topics, the load
// structure and the DLL paths.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "core/browser.h"
#include "core/settings.h"
#include "irc/command_line.h"
#include "irc/server.h"
#include "remote/dde.h"
#include "remote/dll.h"
#include "remote/dll_api.h"

namespace {

// One CONNECT data string, whether it is accepted, and the server, port (0 when none is given),
// channel and activate flag expected from it.
struct connect_case {
  const char* data;
  int ok;
  const char* server;
  unsigned short port;
  const char* channel;
  int activate;
};

TEST(DdeConnectParse, CommaForm) {
  // Form is server[:port],channel,activate. Blanks around fields are trimmed, and activate is 1
  // only for "1" ("yes" gives 0). A port must be digits from 1 to 65535, and an empty server, a
  // blank inside a value or a control byte refuses the whole string.
  const connect_case cases[] = {
      {"irc.example.net", 1, "irc.example.net", 0, "", 0},
      {"irc.example.net:6669,#chan,1", 1, "irc.example.net", 6669, "#chan", 1},
      {" irc.example.net , #chan , 0", 1, "irc.example.net", 0, "#chan", 0},
      {"host,#a,yes", 1, "host", 0, "#a", 0},
      // Values are data: nothing with blanks, a second command or a bad port is taken.
      {"host,#a /quit,1", 0, "", 0, "", 0},
      {"host /quit,#a", 0, "", 0, "", 0},
      {"host:0,#a", 0, "", 0, "", 0},
      {"host:65536", 0, "", 0, "", 0},
      {"host:12x", 0, "", 0, "", 0},
      {"host:", 0, "", 0, "", 0},
      {",#a", 0, "", 0, "", 0},
      {"", 0, "", 0, "", 0},
      {"ho\x01st", 0, "", 0, "", 0},
  };
  for (const connect_case& c : cases) {
    link_target target;
    // 7 is a marker, so a 0 result shows the parser wrote the flag.
    int activate = 7;
    EXPECT_EQ(dde_connect_parse(c.data, &target, &activate), c.ok) << c.data;
    if (!c.ok) continue;
    EXPECT_STREQ(target.server, c.server) << c.data;
    EXPECT_EQ(target.port, c.port) << c.data;
    EXPECT_STREQ(target.channel, c.channel) << c.data;
    EXPECT_EQ(activate, c.activate) << c.data;
  }
}

TEST(DdeConnectParse, LongServerNameIsRefused) {
  std::string name(200, 'a');
  link_target target;
  int activate;
  // A 200-character server name is refused rather than cut short.
  EXPECT_EQ(dde_connect_parse(name.c_str(), &target, &activate), 0);
}

TEST(DdeTopics, AnswersOfTheRequestTopics) {
  // The global connection is copied here and written back at the end, so later tests see it
  // unchanged.
  server_connection_rec saved = server_connection;
  server_connection.connected = 0;
  // Not connected but connecting: CONNECTED answers "connecting".
  server_connection.connecting = 1;
  strcpy(server_connection.server_host, "irc.example.net");
  server_connection.server_port = 6667;
  std::string answer;
  EXPECT_EQ(dde_topic_answer("version", "", &answer), 1);
  EXPECT_EQ(answer, "Varn32 5.91");
  EXPECT_EQ(dde_topic_answer("CONNECTED", "", &answer), 1);
  EXPECT_EQ(answer, "connecting");
  EXPECT_EQ(dde_topic_answer("SERVERPORT", "", &answer), 1);
  EXPECT_EQ(answer, "irc.example.net:6667");
  EXPECT_EQ(dde_topic_answer("PORT", "", &answer), 1);
  EXPECT_EQ(answer, "6667");
  // COMMAND and CONNECT take data; they answer no request, nor does an unknown topic.
  EXPECT_EQ(dde_topic_answer("COMMAND", "", &answer), 0);
  EXPECT_EQ(dde_topic_answer("CONNECT", "", &answer), 0);
  EXPECT_EQ(dde_topic_answer("NOSUCH", "", &answer), 0);
  server_connection = saved;
}

TEST(DdeClient, BrowserServices) {
  // The service is the upper-cased file name of the executable without its extension, for three
  // known names only; any other executable gives nullptr.
  EXPECT_STREQ(dde_browser_service("c:\\program files\\internet explorer\\IEXPLORE.EXE"),
               "IEXPLORE");
  EXPECT_STREQ(dde_browser_service("c:\\netscape\\netscape.exe"), "NETSCAPE");
  EXPECT_STREQ(dde_browser_service("C:\\Opera\\Opera.exe"), "OPERA");
  EXPECT_EQ(dde_browser_service("c:\\other\\browser.exe"), nullptr);
}

TEST(DdeClient, BrowserPageAnswerIsCutAtTheFirstQuoteCommaQuote) {
  // Each case gives the browser's answer, the expected result, and the address and title expected
  // back.
  struct {
    const char* answer;
    int ok;
    const char* address;
    const char* title;
  } cases[] = {
      {"\"http://a.example/x\",\"A page\"", 1, "http://a.example/x", "A page"},
      {"\"http://a.example/\",\"Title, with \"\",\"\" more\",\"\"", 1, "http://a.example/",
       "Title, with "},
      {"http://bare.example/\",\"T", 1, "http://bare.example/", "T"},
      {"\"http://no.title.example/\"", 0, "", ""},
      {"", 0, "", ""},
      {"\"\",\"only a title\"", 0, "", "only a title"},
  };
  for (const auto& c : cases) {
    std::string address = "old", title = "old";
    EXPECT_EQ(browser_page_parse(c.answer, &address, &title), c.ok) << c.answer;
    EXPECT_EQ(address, c.address) << c.answer;
    EXPECT_EQ(title, c.title) << c.answer;
  }
}

TEST(DllLoadInfo, NaturalAlignment) {
  // The expected offsets put window one pointer size after the start (4 or 8 bytes) and keep one
  // more pointer size after that.
  EXPECT_EQ(offsetof(varn_load_info, version), 0u);
  EXPECT_EQ(offsetof(varn_load_info, window), sizeof(void*) == 8 ? 8u : 4u);
  EXPECT_EQ(offsetof(varn_load_info, keep), sizeof(void*) == 8 ? 16u : 8u);
}

TEST(DllLoadInfo, VersionWord) {
  // The major number goes in the low 16 bits and the minor in the high 16 bits: "5.91" gives 5 +
  // 91*65536 = 5963781. A leading letter is skipped, a missing minor gives 0, and an empty string
  // gives 0.
  EXPECT_EQ(dll_version_word("5.91"), 5u | (91u << 16));
  EXPECT_EQ(dll_version_word("v6.2"), 6u | (2u << 16));
  EXPECT_EQ(dll_version_word("7"), 7u);
  EXPECT_EQ(dll_version_word(""), 0u);
}

TEST(DllPaths, RelativeNamesAreTakenFromTheProgramFolder) {
  char saved[MAX_PATH];
  // program_folder is global, so it is saved here and restored at the end.
  strcpy(saved, program_folder);
  strcpy(program_folder, "C:\\prog\\");
  char out[MAX_PATH];
  ASSERT_EQ(dll_path_absolute("my.dll", out), 1);
  EXPECT_STREQ(out, "C:\\prog\\my.dll");
  // ".." is resolved, so the result names the same file as "my.dll".
  ASSERT_EQ(dll_path_absolute("sub\\..\\my.dll", out), 1);
  EXPECT_STREQ(out, "C:\\prog\\my.dll");
  ASSERT_EQ(dll_path_absolute("D:\\x\\my.dll", out), 1);
  EXPECT_STREQ(out, "D:\\x\\my.dll");
  std::string long_name(300, 'a');
  // A 300-character name does not fit in MAX_PATH and is refused.
  EXPECT_EQ(dll_path_absolute(long_name.c_str(), out), 0);
  strcpy(program_folder, saved);
}

}  // namespace

// ---- shell and COM pieces
#include "remote/com.h"
#include "remote/shell.h"

namespace {

TEST(MailAddress, OnlyPlainAddressesAreHandedOn) {
  const struct {
    const char* address;
    int safe;
  } cases[] = {
      {"someone@example.net", 1}, {"a.b-c_d+e@example.net", 1}, {"", 0},
      {"a b@example.net", 0},     {"a\"b@example.net", 0},     {"a$b@example.net", 0},
      {"a%b@example.net", 0},     {"a|b@example.net", 0},      {"a\tb@example.net", 0},
      {"a\x01@example.net", 0},   {"a\x7f@example.net", 0},
  };
  // Letters, digits, ".", "-", "_", "+" and "@" pass. Blanks, quotes, "$", "%", "|", tabs, control
  // bytes and DEL fail, and so do empty and null addresses.
  for (const auto& c : cases) EXPECT_EQ(mail_address_safe(c.address), c.safe) << c.address;
  EXPECT_EQ(mail_address_safe(nullptr), 0);
}

TEST(ComTypes, TypeWords) {
  const struct {
    const char* word;
    VARTYPE vt;
  } cases[] = {{"i1", VT_I1},     {"CHAR", VT_I1},       {"integer", VT_I2}, {"long", VT_I4},
               {"byte", VT_UI1},  {"ushort", VT_UI2},    {"ulong", VT_UI4},  {"int", VT_INT},
               {"uint", VT_UINT}, {"single", VT_R4},     {"double", VT_R8},  {"currency", VT_CY},
               {"date", VT_DATE}, {"decimal", VT_DECIMAL}, {"boolean", VT_BOOL},
               {"string", VT_BSTR}, {"error", VT_ERROR}, {"dispatch", VT_DISPATCH},
               {"unknown", VT_UNKNOWN}, {"variant", VT_VARIANT}, {"i8", VT_EMPTY},
               {"", VT_EMPTY}};
  // Words are matched without regard to case ("CHAR" gives VT_I1). Unknown words such as "i8", and
  // the empty word, give VT_EMPTY.
  for (const auto& c : cases) EXPECT_EQ(com_type_of(c.word), c.vt) << c.word;
}

TEST(ComValues, TextRoundTrips) {
  const struct {
    const char* type;
    const char* text;
    const char* back;
  } cases[] = {
      {"i2", "-12", "-12"},        {"i4", "70000", "70000"},   {"ui1", "200", "200"},
      {"ui4", "4000000000", "4000000000"}, {"r8", "2.5", "2.500000"},
      {"bool", "$true", "$true"},  {"bool", "false", "$false"}, {"bool", "3", "$true"},
      {"bool", "0", "$false"},     {"bstr", "some text", "some text"},
      {"cy", "1.25", "1.250000"},  {"decimal", "7.5", "7.500000"},
  };
  for (const auto& c : cases) {
    VARIANT v;
    // com_type_of also takes the short names used here ("i2", "bstr", "cy").
    ASSERT_EQ(com_value_from_text(com_type_of(c.type), c.text, &v), 1) << c.type;
    char text[100];
    com_variant_text(&v, text, sizeof text);
    // Floating, currency and decimal values print with six decimals; booleans print as $true or
    // $false, with any nonzero number giving $true.
    EXPECT_STREQ(text, c.back) << c.type << " " << c.text;
    // The same value read through a reference.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_VARIANT | VT_BYREF;
    ref.pvarVal = &v;
    com_variant_text(&ref, text, sizeof text);
    EXPECT_STREQ(text, c.back) << c.type << " by reference";
    // Only v is cleared; ref just points at it and owns nothing.
    VariantClear(&v);
  }
  // An interface by the name of an object that is not open cannot be converted.
  VARIANT v;
  // Converting to an interface from the name of an object that is not open fails with 0.
  EXPECT_EQ(com_value_from_text(VT_DISPATCH, "nosuchobject", &v), 0);
}

TEST(ComValues, StatusNames) {
  EXPECT_STREQ(com_status_name(DISP_E_UNKNOWNNAME), "DISP_E_UNKNOWNNAME");
  EXPECT_STREQ(com_status_name(DISP_E_EXCEPTION), "DISP_E_EXCEPTION");
  // Codes without a known name give "".
  EXPECT_STREQ(com_status_name(E_FAIL), "");
}

}  // namespace

// ---- the idle unload, with the test DLL of the end-to-end tests
#include <fstream>
#include <sstream>

namespace {

// Fixture that copies the test DLL from beside the test executable into a folder for this process
// and points program_folder there, so "testdll.dll" resolves to the copy. unload.txt in that
// folder collects "unload N" lines: 1 for an idle unload, 0 for one at exit.
class DllIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string tools(exe);
    // Cutting after the last backslash leaves the executable's folder.
    tools.resize(tools.find_last_of('\\') + 1);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "varn-dll-idle-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    if (!CopyFileA((tools + "testdll.dll").c_str(), (folder + "testdll.dll").c_str(), FALSE))
      GTEST_SKIP() << "testdll.dll is not built";
    strcpy(saved, program_folder);
    strcpy(program_folder, folder.c_str());
    // Set only after program_folder is changed, so a skipped test never copies the unset saved
    // buffer back.
    restore = true;
  }
  void TearDown() override {
    // Unloading every DLL first, as at exit, releases the file so DeleteFileA can remove it.
    dll_call(1);
    if (restore) strcpy(program_folder, saved);
    DeleteFileA((folder + "testdll.dll").c_str());
    DeleteFileA((folder + "unload.txt").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  // Returns "" while no unload has been recorded.
  std::string unloads() {
    std::ifstream in(folder + "unload.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs "dll testdll.dll procedure" with empty 1019-byte buffers. The tests expect 1 when the
  // procedure ran and 0 when it does not exist.
  int call(const char* procedure) {
    char name[] = "dll", file[] = "testdll.dll";
    std::string proc = procedure;
    // &proc[0] supplies the writable char* that argv needs.
    char* argv[] = {name, file, &proc[0], nullptr, nullptr};
    char a[1019] = "", b[1019] = "", l[1019] = "";
    return cmd_dll(nullptr, argv, a, b, l, nullptr, 0, 1, nullptr, nullptr, 0, nullptr);
  }
  std::string folder;
  char saved[MAX_PATH];
  bool restore = false;
};

TEST_F(DllIdle, UnloadedAfterTenIdleMinutes) {
  ASSERT_EQ(call("one"), 1);
  ASSERT_NE(dll_find("testdll.dll"), nullptr);
  // Each dll_call(0) is one idle tick. After DLL_IDLE_UNLOAD - 1 ticks the DLL is still loaded;
  // the next tick unloads it with "unload 1".
  for (int i = 1; i < DLL_IDLE_UNLOAD; i++) dll_call(0);
  EXPECT_NE(dll_find("testdll.dll"), nullptr);
  EXPECT_EQ(unloads(), "");
  dll_call(0);
  EXPECT_EQ(dll_find("testdll.dll"), nullptr);
  EXPECT_EQ(unloads(), "unload 1\n");
}

TEST_F(DllIdle, RefusedIdleUnloadStillEndsAtExit) {
  ASSERT_EQ(call("refuse"), 1);
  // After "refuse", the idle unload is still recorded as "unload 1", but the DLL stays loaded; the
  // unload at exit frees it with "unload 0".
  for (int i = 0; i < DLL_IDLE_UNLOAD; i++) dll_call(0);
  EXPECT_NE(dll_find("testdll.dll"), nullptr);
  EXPECT_EQ(unloads(), "unload 1\n");
  dll_call(1);
  EXPECT_EQ(dll_find("testdll.dll"), nullptr);
  EXPECT_EQ(unloads(), "unload 1\nunload 0\n");
}

TEST_F(DllIdle, MissingRoutineAndBusyCount) {
  // A missing routine returns 0, but the DLL stays loaded.
  EXPECT_EQ(call("nosuch"), 0);
  dll_rec* rec = dll_find("testdll.dll");
  ASSERT_NE(rec, nullptr);
  // While a procedure runs, neither the idle unload nor a forced one frees the DLL.
  rec->busy = 1;
  rec->idle = DLL_IDLE_UNLOAD;
  dll_call(0);
  // With busy set, a tick at the idle limit and a direct unload both leave the DLL loaded. The
  // direct unload returns 0 and marks unload_pending, and no unload line is written.
  EXPECT_EQ(dll_unload(rec, 0), 0);
  EXPECT_EQ(dll_find("testdll.dll"), rec);
  EXPECT_EQ(rec->unload_pending, 1);
  EXPECT_EQ(unloads(), "");
  // busy is cleared so that TearDown's unload can free the DLL.
  rec->busy = 0;
}

}  // namespace
