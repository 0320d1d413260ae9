// Aliases: alias files in plain and ini form, the index and its lookup rules, script-file
// aliases, start-up loading and /alias.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/list_files.h"

namespace {

// Each test gets a new, empty temporary folder. The globals program_folder and ini_path point into
// that folder while the test runs. TearDown puts back their saved values, frees every alias file
// and script record, and deletes the folder.
class AliasTest : public ::testing::Test {
 protected:
  // The folder is lowercased and ends with a backslash, so file names can be appended to it
  // directly.
  std::string folder;
  // Whole MAX_PATH copies of the global buffers, taken before SetUp overwrites them and copied
  // back in TearDown.
  char saved_program_folder[MAX_PATH];
  char saved_ini_path[MAX_PATH];
  // Records made by script_with. Their lines and the records themselves are freed in TearDown.
  std::vector<script_file_rec*> scripts;

  void SetUp() override {
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempFileNameA creates an empty file with a unique name. Deleting that file and making a
    // directory of the same name gives a folder no other test uses.
    GetTempFileNameA(temp, "va", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    folder = std::string(name) + "\\";
    for (char& c : folder) c = (char)tolower((unsigned char)c);
    memcpy(saved_program_folder, program_folder, MAX_PATH);
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    str_copy(program_folder, folder.c_str(), MAX_PATH);
    str_copy(ini_path, (folder + "varn.ini").c_str(), MAX_PATH);
    // Drops alias files left by an earlier test, so lookups see only what this test loads.
    alias_files_free_all();
    error_text[0] = 0;
  }
  void TearDown() override {
    alias_files_free_all();
    // The script records are only unlinked here. remote_files is reset before the index is
    // cleared, so nothing is left that points at the deleted records.
    for (script_file_rec* f : scripts) {
      line_list_free(f->lines);
      delete f;
    }
    remote_files = nullptr;
    alias_index_clear(0);
    // When all three arguments are null, this call flushes the cached ini file, so the file can be
    // deleted below.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path);
    memcpy(program_folder, saved_program_folder, MAX_PATH);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
    // Only plain files are deleted. RemoveDirectoryA then succeeds only if nothing else was left
    // in the folder.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + data.cFileName).c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
    error_text[0] = 0;
  }

  std::string write(const char* name, const std::string& content) {
    std::string p = folder + name;
    // Binary mode writes each "\n" as it is, so the loader sees exactly the text given in the
    // test.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string out;
    // Carriage returns are dropped, so expectations can be written with "\n" whatever line endings
    // were written to the file.
    for (char c : s.str())
      if (c != '\r') out += c;
    return out;
  }
  // The text of the definition found for a command, or "<none>".
  static std::string found(const char* command, script_file_rec* from = nullptr) {
    // Passing no name buffer asks only for the definition. The from argument is the script whose
    // local aliases the lookup can see.
    line_list* d = alias_find(command, nullptr, from);
    return d ? d->text : "<none>";
  }
  // A remote script file whose lines are classified as the script loader does for "alias".
  script_file_rec* script_with(const std::vector<const char*>& lines) {
    script_file_rec* f = new script_file_rec();
    f->kind = SCRIPT_FILE_SCRIPT;
    for (const char* t : lines) {
      // LINE_APPEND adds the line at the end, so the new line is the head's prev. Each line
      // records its owning record in w10, and lines beginning "alias " get tag 9.
      f->lines = line_list_insert(f->lines, t, LINE_APPEND, 0);
      line_list* l = f->lines->prev;
      l->w10 = (intptr_t)f;
      if (!_strnicmp(t, "alias ", 6)) l->tag = 9;
    }
    // Pushed onto the front of remote_files, so a later call's script is seen first.
    f->next = remote_files;
    remote_files = f;
    scripts.push_back(f);
    return f;
  }
  // Splits on single spaces and skips the empty words that runs of spaces make. "alias /new echo
  // new" becomes four words, then five null pointers, so cmd_alias finds nulls after the last
  // word. Returns what cmd_alias returns: 1 when the command worked and 0 when it failed, as the
  // tests below check.
  int alias_command(const char* line) {
    std::vector<std::string> words;
    std::string text = line;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) words.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    for (int i = 0; i < 5; i++) argv.push_back(nullptr);
    char b[1019] = "";
    return cmd_alias(nullptr, argv.data(), b, 1, 0);
  }
};

TEST_F(AliasTest, PlainFileDefinitionsAndTheirIndex) {
  std::string path = write("plain.als",
                           "/hello echo hi\n"
                           "; commented echo no\n"
                           "rem also echo no\n"
                           "block {\n"
                           "  inside echo no\n"
                           "}\n"
                           "alias notadef echo no\n"
                           "9lives echo cat\n"
                           "bare\n"
                           ".Quiet echo shh\n");
  script_file_rec* f = alias_file_load(path.c_str());
  ASSERT_NE(f, nullptr);
  struct {
    const char* command;
    std::string expected;
  } cases[] = {
      {"hello there", "/hello echo hi"},
      {"/HELLO", "/hello echo hi"},
      {"commented", "<none>"},
      {"rem", "<none>"},
      {"block", "block {"},
      {"inside", "<none>"},
      {"alias", "<none>"},
      {"notadef", "<none>"},
      {"9lives", "9lives echo cat"},
      {"bare", "<none>"},
      {"quiet", ".Quiet echo shh"},
      {"", "<none>"},
  };
  // Names are matched without case and without a leading "/" or ".", so "/HELLO" finds "/hello
  // echo hi". Lines that are comments, inside a brace block, begin with "alias", or have no body
  // define nothing.
  for (auto& c : cases) EXPECT_EQ(found(c.command), c.expected) << c.command;
  // Slot 26, after the 26 letter slots, holds names that begin with a digit. An index entry's text
  // is just the name.
  EXPECT_EQ(line_list_count(alias_index[26]), 1);
  EXPECT_STREQ(alias_index[26]->text, "9lives");
  EXPECT_EQ(line_list_count(alias_index['H' - 'A']), 1);
  // The lines of the block keep their depth; the chain links the definitions in order.
  line_list* block = alias_find("block", nullptr, nullptr);
  // w9 holds the depth: the line after "block {" is at depth 1.
  EXPECT_EQ(block->next->w9, 1);
  EXPECT_STREQ(alias_definition_body(block), "{");
  char name[LINE_TEXT_MAX + 1];
  // The name buffer gets the name with its leading blanks, "." and "/" removed: "  ./hello x"
  // gives "hello".
  alias_find("  ./hello x", name, nullptr);
  EXPECT_STREQ(name, "hello");
}

TEST_F(AliasTest, IniFormFileAndTheFirstLoadedWins) {
  // Only keys under [aliases] are read, so "skip me" under [other] defines nothing.
  std::string ini = write("aliases.ini", "[other]\nn0=skip me\n[aliases]\nn0=greet echo first\nn1=only echo ini\n");
  std::string plain = write("second.txt", "greet echo second\nextra echo plain\n");
  ASSERT_NE(alias_file_load(ini.c_str()), nullptr);
  ASSERT_NE(alias_file_load(plain.c_str()), nullptr);
  // Both files define greet, and the one loaded first is found.
  EXPECT_EQ(found("greet"), "greet echo first");
  EXPECT_EQ(found("only"), "only echo ini");
  EXPECT_EQ(found("extra"), "extra echo plain");
  EXPECT_EQ(found("skip"), "<none>");
  // Loading the first file again keeps its place in front.
  write("aliases.ini", "[aliases]\nn0=greet echo reloaded\n");
  // The reloaded file stays first in alias_files, and its old "only" definition is gone.
  ASSERT_NE(alias_file_load(ini.c_str()), nullptr);
  EXPECT_EQ(found("greet"), "greet echo reloaded");
  EXPECT_EQ(found("only"), "<none>");
  EXPECT_EQ(alias_file_find("second.txt"), alias_files->next);
  // Unloading the front file makes the second file's greet the one found.
  alias_file_unload(alias_files);
  EXPECT_EQ(found("greet"), "greet echo second");
}

TEST_F(AliasTest, ScriptFileAliasesAndLocals) {
  std::string plain = write("a.als", "shared echo from alias file\n");
  alias_file_load(plain.c_str());
  // "-l" makes a local alias. It is found only when the lookup comes from its own script.
  script_file_rec* one = script_with({"alias -l secret echo one", "alias shared echo one's own",
                                      "alias /.pub echo public"});
  script_file_rec* two = script_with({"alias other echo two"});
  // script_with does not touch the index, so it is rebuilt after both scripts are linked into
  // remote_files.
  alias_index_build();
  EXPECT_EQ(found("secret"), "<none>");
  EXPECT_EQ(found("secret", two), "<none>");
  EXPECT_EQ(found("secret", one), "alias -l secret echo one");
  // Without a calling script, the alias file's "shared" wins. From script one, that script's own
  // definition is found instead.
  EXPECT_EQ(found("shared"), "shared echo from alias file");
  EXPECT_EQ(found("shared", one), "alias shared echo one's own");
  EXPECT_EQ(found("pub"), "alias /.pub echo public");
  // "other" is not local, so it is found from another script.
  EXPECT_EQ(found("other", one), "alias other echo two");
}

TEST_F(AliasTest, StartUpWithoutAfilesLoadsTheDefaultFile) {
  write("aliases.ini", "[aliases]\nn0=dflt echo default\n");
  // With no [afiles] section, the default aliases.ini in the program folder is loaded and recorded
  // as afiles n0.
  alias_files_load_all();
  EXPECT_EQ(found("dflt"), "dflt echo default");
  char value[TEXT_MAX];
  GetPrivateProfileStringA("afiles", "n0", "", value, sizeof value, ini_path);
  EXPECT_STREQ(value, "aliases.ini");
}

TEST_F(AliasTest, StartUpReadsAfilesAndMovesTheLegacyKey) {
  write("mine.txt", "mine echo mine\n");
  write("more.txt", "more echo more\n");
  // The old [files] aliases key is written alongside an afiles entry at n1.
  WritePrivateProfileStringA("files", "aliases", "mine.txt", ini_path);
  WritePrivateProfileStringA("afiles", "n1", "more.txt", ini_path);
  alias_files_load_all();
  EXPECT_EQ(found("mine"), "mine echo mine");
  EXPECT_EQ(found("more"), "more echo more");
  char value[TEXT_MAX];
  // After loading, the old key has been removed and its file has become afiles n0.
  GetPrivateProfileStringA("files", "aliases", "", value, sizeof value, ini_path);
  EXPECT_STREQ(value, "");
  GetPrivateProfileStringA("afiles", "n0", "", value, sizeof value, ini_path);
  EXPECT_STREQ(value, "mine.txt");
}

TEST_F(AliasTest, AliasCommandAddsReplacesAndRemoves) {
  std::string path = write("aliases.ini", "[aliases]\nn0=keep echo keep\nn1=blk {\nn2=  echo in block\nn3=}\n");
  ASSERT_NE(alias_file_load(path.c_str()), nullptr);
  // The leading "/" of the name is not kept in the stored line.
  EXPECT_EQ(alias_command("alias /new echo new"), 1);
  EXPECT_EQ(found("new"), "new echo new");
  EXPECT_EQ(alias_command("alias blk echo replaced"), 1);
  EXPECT_EQ(found("blk"), "blk echo replaced");
  // The three lines of blk (n1 to n3) become one line at n1. The new alias is appended, and the
  // keys are numbered again in order: n2 = new.
  EXPECT_EQ(read(path), "[aliases]\nn0=keep echo keep\nn1=blk echo replaced\nn2=new echo new\n");
  // A name with no body removes that definition.
  EXPECT_EQ(alias_command("alias new"), 1);
  EXPECT_EQ(found("new"), "<none>");
  EXPECT_EQ(alias_command("alias"), 0);
  EXPECT_STREQ(error_text, "* /alias: insufficient parameters");
}

// /alias typed as a command line (one "/" in mode 0) stores its commands as they were typed:
// identifiers, variables, braces, bars and blanks stay. Other lines are evaluated first.
TEST_F(AliasTest, TypedAliasLinesKeepTheirCommands) {
  std::string path = write("aliases.ini", "[aliases]\nn0=keep echo keep\n");
  ASSERT_NE(alias_file_load(path.c_str()), nullptr);
  // Each case gives the line, its mode, the alias name, and the text expected to be stored.
  struct typed_case {
    const char* line;
    int mode;
    const char* name;
    const char* stored;
  } cases[] = {
      {"/alias hi /echo -a Hello $1", COMMAND_MODE_TYPED, "hi", "hi /echo -a Hello $1"},
      {"/alias t { set %y 1 | echo %y }", COMMAND_MODE_TYPED, "t", "t { set %y 1 | echo %y }"},
      {"/.ALIAS sp a  $me   b", COMMAND_MODE_TYPED, "sp", "sp a  $me   b"},
      {"/!alias bang $2", COMMAND_MODE_TYPED, "bang", "bang $2"},
      {"//alias two a $+ b", COMMAND_MODE_TYPED, "two", "two ab"},
      {"alias script /echo $1 %none", COMMAND_MODE_COMMAND, "script", "script /echo"},
  };
  for (const typed_case& c : cases) {
    // "//" and COMMAND_MODE_COMMAND evaluate the line first. So "$+" joins a and b into "ab", and
    // "$1" and "%none" become empty, leaving "script /echo".
    EXPECT_EQ(command_run_line(nullptr, c.line, nullptr, c.mode, nullptr, nullptr), 1) << c.line;
    EXPECT_EQ(found(c.name), c.stored) << c.line;
  }
  // The keys follow the order in which the aliases were added.
  EXPECT_EQ(read(path), "[aliases]\nn0=keep echo keep\nn1=hi /echo -a Hello $1\n"
                        "n2=t { set %y 1 | echo %y }\nn3=sp a  $me   b\nn4=bang $2\n"
                        "n5=two ab\nn6=script /echo\n");
}

// Has GetTempFileNameA's signature and always returns 0, the value that function gives on failure.
UINT WINAPI no_temporary_name(LPCSTR, LPCSTR, UINT, LPSTR) { return 0; }

TEST_F(AliasTest, AliasCommandReportsAFileItCannotWrite) {
  std::string path = write("aliases.ini", "[aliases]\nn0=keep echo keep\n");
  ASSERT_NE(alias_file_load(path.c_str()), nullptr);
  auto saved = list_file_temp_name;
  // With no temporary name available, /alias cannot rewrite the alias file.
  list_file_temp_name = no_temporary_name;
  EXPECT_EQ(alias_command("alias new echo new"), 0);
  // rfind with position 0 checks only that error_text starts with this prefix.
  EXPECT_EQ(std::string(error_text).rfind("* /alias: unable to open '", 0), 0u) << error_text;
  // Removing a definition fails in the same way while the hook is in place.
  EXPECT_EQ(alias_command("alias keep"), 0);
  // Restored before the checks that follow, so later tests get the original function.
  list_file_temp_name = saved;
  // The file is as it was.
  EXPECT_EQ(read(path), "[aliases]\nn0=keep echo keep\n");
}

}  // namespace
