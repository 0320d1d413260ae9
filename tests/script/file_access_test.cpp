// Text and ini files: $read with its switches and the count line, /write's switches,
// $readini, /writeini and /remini, and files that stay whole when a rewrite fails.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/data_fixture.h"
#include "script/file_access.h"

namespace {

class FileAccess : public DataFixture {
 protected:
  // The names in the test's folder.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = data.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }
};

struct value_row {
  const char* text;  // {F} is the test folder
  const char* value;
};

TEST_F(FileAccess, ReadGivenLinesAndTheCountLine) {
  write_file(path("count.txt"), "3\r\nfirst\r\nsecond $upper(x)\r\n   third\r\n");
  write_file(path("plain.txt"), "alpha\nbeta");
  const std::vector<value_row> rows = {
      {"$read({F}count.txt,0)", "3"},
      {"$read({F}count.txt,1)", "first"},
      {"$readn", "1"},
      {"$read({F}count.txt,2)", "second X"},           // evaluated
      {"$read({F}count.txt,n,2)", "second $upper(x)"},  // as it stands
      {"$read({F}count.txt,nl2)", "second $upper(x)"},
      {"$read({F}count.txt,l,3)", "third"},            // leading blanks are skipped
      {"$read({F}count.txt,5)", ""},
      {"$readn", "0"},
      {"$read({F}count.txt,t,1)", "3"},                // the count line is text
      {"$read({F}count.txt,nt,4)", "third"},
      {"$read({F}count.txt,t,0)", ""},
      {"$read({F}plain.txt,0)", ""},                   // no count line
      {"$read({F}plain.txt,2)", "beta"},  // a last line without its line end
      {"$readn", "2"},
      {"$read -nl2 {F}count.txt", "second $upper(x)"},
      {"$read {F}plain.txt", ""},                      // no count line: counted, then random
  };
  for (const value_row& r : rows) {
    std::string got = value(in_folder(r.text));
    if (std::string(r.text) == "$read {F}plain.txt")
      EXPECT_TRUE(got == "alpha" || got == "beta") << got;
    else
      EXPECT_EQ(got, r.value) << r.text;
  }
  // Random lines: every one comes, each line number with its line.
  std::vector<int> seen(4);
  for (int i = 0; i < 60; i++) {
    std::string got = value(in_folder("$read({F}count.txt,n)"));
    got += " " + value("$readn");
    if (got == "first 1") seen[1]++;
    else if (got == "second $upper(x) 2") seen[2]++;
    else if (got == "third 3") seen[3]++;
    else ADD_FAILURE() << got;
  }
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[3], 0);
}

TEST_F(FileAccess, ReadSearches) {
  write_file(path("fruit.txt"), "apple pie\r\napplesauce\r\nbanana split\r\napple\r\nApple crumble\r\n");
  const std::vector<value_row> rows = {
      {"$read({F}fruit.txt,s,apple)", "pie"},
      {"$readn", "1"},
      {"$read({F}fruit.txt,s,applesauce)", "applesauce"},  // only the word: the line stays
      {"$read({F}fruit.txt,sbanana)", "split"},
      {"$read({F}fruit.txt,s,cherry)", ""},
      {"$readn", "0"},
      {"$read({F}fruit.txt,s,apple,2)", "apple"},
      {"$readn", "4"},
      {"$read({F}fruit.txt,l5s,apple)", "crumble"},
      {"$read({F}fruit.txt,w,*split)", "banana split"},
      {"$readn", "3"},
      {"$read({F}fruit.txt,w,*crumble)", "Apple crumble"},
      {"$read({F}fruit.txt,w,\"apple*\",2)", "applesauce"},
  };
  for (const value_row& r : rows) EXPECT_EQ(value(in_folder(r.text)), r.value) << r.text;
}

TEST_F(FileAccess, ReadErrors) {
  write_file(path("a.txt"), "x\r\n");
  std::string missing = path("missing.txt");
  EXPECT_EQ(value("$read(" + missing + ")"), "FAILED * $read: error opening " + missing);
  const char* invalid[] = {"$read({F}a.txt,q)", "$read({F}a.txt,s)", "$read({F}a.txt,l)",
                           "$read({F}a.txt,n,x)", "$read({F}a.txt,1,2)", "$read()"};
  for (const char* text : invalid)
    EXPECT_EQ(value(in_folder(text)), "FAILED * $read: invalid parameters") << text;
  // A line longer than a value is cut; the next line is still the next line.
  write_file(path("long.txt"), std::string(3000, 'x') + "\r\nnext\r\n");
  EXPECT_EQ(value(in_folder("$len($read({F}long.txt,n,1))")), "949");
  EXPECT_EQ(value(in_folder("$read({F}long.txt,2)")), "next");
}

TEST_F(FileAccess, WriteSwitches) {
  const std::string start = "one\r\ntwo\r\nthree\r\n";
  struct row {
    const char* line;  // {F} is the file
    std::string after;
  };
  const std::vector<row> rows = {
      {"/write {F} four", start + "four\r\n"},
      {"/write -l2 {F} TWO", "one\r\nTWO\r\nthree\r\n"},
      {"/write -l 2 {F} TWO", "one\r\nTWO\r\nthree\r\n"},
      {"/write -il2 {F} new", "one\r\nnew\r\ntwo\r\nthree\r\n"},
      {"/write -dl1 {F}", "two\r\nthree\r\n"},
      {"/write -al3 {F} !", "one\r\ntwo\r\nthree!\r\n"},
      {"/write -l5 {F} five", start + "\r\nfive\r\n"},   // past the end: empty lines fill the gap
      {"/write -l0 {F} zero", "zero\r\ntwo\r\nthree\r\n"},
      {"/write -stwo {F} 2nd", "one\r\n2nd\r\nthree\r\n"},
      {"/write -s two {F} 2nd", "one\r\n2nd\r\nthree\r\n"},
      {"/write -w*ee {F} tree", "one\r\ntwo\r\ntree\r\n"},
      {"/write -w \"t*\" {F} t", "one\r\nt\r\nthree\r\n"},
      {"/write -dsone {F}", "two\r\nthree\r\n"},
      {"/write -sfour {F} four more", start + "four more\r\n"},  // not found: appended
      {"/write -dsfour {F}", start},
      {"/write -c {F}", ""},
      {"/write -c {F} only", "only\r\n"},
      {"/write -d {F}", "one\r\ntwo\r\n"},
      {"/write -i {F} last", start + "last\r\n"},
      {"/write -a {F} +", "one\r\ntwo\r\nthree+\r\n"},
      {"/write -cl3 {F} x", "\r\n\r\nx\r\n"},
      {"/write -il6 {F} x", start + "\r\n\r\nx\r\n"},
      {"/write -al5 {F} x", start + "\r\nx\r\n"},
      {"/write -dl9 {F}", start},
  };
  std::string file = path("w.txt");
  for (const row& r : rows) {
    write_file(file, start);
    std::string line = r.line;
    line.replace(line.find("{F}"), 3, file);
    ASSERT_EQ(run(line), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(read_file(file), r.after) << r.line;
  }
  // A last line without its line end is ended before the text is appended.
  write_file(file, "a");
  ASSERT_EQ(run("/write " + file + " b"), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(file), "a\r\nb\r\n");
  // A missing file is made; a name in quotes may hold blanks.
  std::string spaced = path("with blank.txt");
  ASSERT_EQ(run("/write -l2 \"" + spaced + "\" second"), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(spaced), "\r\nsecond\r\n");
  // Long lines are copied whole.
  write_file(file, std::string(2000, 'y') + "\r\nz\r\n");
  ASSERT_EQ(run("/write -l2 " + file + " Z"), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(file), std::string(2000, 'y') + "\r\nZ\r\n");

  // A line number past the end of a one-line file: an empty line 2, the text as line 3.
  write_file(file, "a\r\n");
  ASSERT_EQ(run("/write -l3 " + file + " c"), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(file), "a\r\n\r\nc\r\n");
  // A gap of more than a million lines is refused and nothing is written.
  for (const char* number : {"1000005", "4294967296", "99999999999999999999999"}) {
    write_file(file, start);
    EXPECT_EQ(run("/write -l" + std::string(number) + " " + file + " x"), COMMAND_FAILED);
    EXPECT_EQ(errors(), std::string("[* /write: number out of range: ") + number + "]");
    EXPECT_EQ(run("/write -il " + std::string(number) + " " + file + " x"), COMMAND_FAILED);
    EXPECT_EQ(errors(), std::string("[* /write: number out of range: ") + number + "]");
    EXPECT_EQ(read_file(file), start) << number;
  }

  EXPECT_EQ(run("/write"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /write: insufficient parameters]");
  std::string nowhere = path("no folder\\x.txt");
  EXPECT_EQ(run("/write -l1 \"" + nowhere + "\" x"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /write: error updating '" + nowhere + "']");
}

TEST_F(FileAccess, DeviceNamesAreRefused) {
  // Reading or writing a device would wait on it for good: every name of one is refused,
  // whatever its folder, extension or case.
  struct row {
    std::string line;  // {D} is the device's path
    const char* device;
    const char* what;
  };
  const std::vector<row> rows = {
      {"$read({D})", "COM1", "$read"},
      {"$read({D},1)", "lpt2.txt", "$read"},
      {"$readini({D},s,k)", "con.ini", "$readini"},
      {"/write {D} x", "nul", "/write"},
      {"/write -l2 {D} x", "Aux.log", "/write"},
      {"/writeini {D} s k v", "prn.ini", "/writeini"},
      {"/remini {D} s", "COM9", "/remini"},
      {"$lines({D})", "COM1", "$lines"},
      {"$crc({D})", "nul.txt", "$crc"},
      {"/hsave devices {D}", "COM2", "/hsave"},
      {"/hload devices {D}", "lpt1.txt", "/hload"},
      {"/bread {D} 0 10 &bytes", "COM1", "/bread"},
      {"/bwrite {D} 0 -1 text", "con", "/bwrite"},
      {"/btrunc {D} 0", "aux", "/btrunc"},
      {"/copy {F} {D}", "COM3.log", "/copy"},
      {"/rename {F} {D}", "prn", "/rename"},
      {"/remove {D}", "LPT3", "/remove"},
      {"/savebuf @devices {D}", "COM1", "/savebuf"},
      {"/loadbuf @devices {D}", "nul", "/loadbuf"},
      {"/filter -ff {D} {F} *", "COM1", "/filter"},
      // A colon (and blanks) after the name: the same device.
      {"$read({D})", "COM1:", "$read"},
      {"$read({D},1)", "AUX :", "$read"},
      {"/write {D} x", "COM1:", "/write"},
      {"/filter -ff {D} {F} *", "COM1:", "/filter"},
      {"/hload devices {D}", "COM1:", "/hload"},
      {"/play -s {D}", "COM1:", "/play"},
  };
  write_file(path("plain.txt"), "x\r\n");
  ASSERT_EQ(run("/hmake devices 10"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/window @devices"), COMMAND_DONE) << errors();
  for (const row& r : rows) {
    std::string device = path(r.device);
    std::string line = r.line;
    line.replace(line.find("{D}"), 3, device);
    if (line.find("{F}") != std::string::npos) line.replace(line.find("{F}"), 3, path("plain.txt"));
    std::string error = std::string("* ") + r.what + ": '" + device + "' is a device, not a file";
    if (line[0] == '$') {
      EXPECT_EQ(value(line), "FAILED " + error) << line;
    } else {
      EXPECT_EQ(run(line), COMMAND_FAILED) << line;
      EXPECT_EQ(errors(), "[" + error + "]") << line;
    }
  }
  // Names that only look like one are files.
  for (const char* name : {"com10.txt", "console.txt", "nul1"}) {
    ASSERT_EQ(run("/write " + path(name) + " x"), COMMAND_DONE) << name << errors();
    EXPECT_EQ(read_file(path(name)), "x\r\n") << name;
  }
}

TEST_F(FileAccess, AFailedRewriteLeavesTheFileAsItWas) {
  std::string file = path("keep.txt");
  std::string ini = path("keep.ini");
  write_file(file, "one\r\ntwo\r\n");
  write_file(ini, "[s]\r\nk=v\r\n");
  // Files that another program holds open cannot be replaced.
  HANDLE held_file = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 0, nullptr);
  HANDLE held_ini = CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
  ASSERT_NE(held_file, INVALID_HANDLE_VALUE);
  ASSERT_NE(held_ini, INVALID_HANDLE_VALUE);
  struct row {
    std::string line;
    std::string error;
  };
  const std::vector<row> rows = {
      {"/write -l1 " + file + " x", "[* /write: error updating '" + file + "']"},
      {"/write -c " + file, "[* /write: error updating '" + file + "']"},
      {"/writeini " + ini + " s k new", "[* /writeini: error updating '" + ini + "']"},
      {"/remini " + ini + " s k", "[* /remini: error updating '" + ini + "']"},
      {"/remini " + ini + " s", "[* /remini: error updating '" + ini + "']"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run(r.line), COMMAND_FAILED) << r.line;
    EXPECT_EQ(errors(), r.error) << r.line;
    EXPECT_EQ(read_file(file), "one\r\ntwo\r\n") << r.line;
    EXPECT_EQ(read_file(ini), "[s]\r\nk=v\r\n") << r.line;
    // No temporary file is left behind.
    EXPECT_EQ(folder_names().size(), 2u) << r.line;
  }
  CloseHandle(held_file);
  CloseHandle(held_ini);
}

TEST_F(FileAccess, IniFiles) {
  std::string ini = path("data.ini");
  write_file(ini, "[sect]\r\nsum=$calc(1+2)\r\n");
  struct row {
    std::string line;
    const char* text;
    const char* value;
  };
  const std::vector<row> rows = {
      {"/writeini " + ini + " sect item a value", "$readini({F}data.ini,sect,item)", "a value"},
      {"", "$readini({F}data.ini,sect,sum)", "3"},
      {"", "$readini({F}data.ini,n,sect,sum)", "$calc(1+2)"},
      {"", "$readini -n {F}data.ini sect sum", "$calc(1+2)"},
      {"", "$readini({F}data.ini,SECT,ITEM)", "a value"},
      {"", "$readini({F}data.ini,sect,none)", ""},
      {"/writeini " + ini + " [odd] it[em] x", "$readini({F}data.ini,~odd~,it~em~)", "x"},
      {"", "$readini({F}data.ini,[odd],it[em])", "x"},
      {"/writeini \"" + ini + "\" sect item \x02" "bold", "$readini({F}data.ini,sect,item)", "bold"},
      {"/remini " + ini + " sect item", "$readini({F}data.ini,sect,item)", ""},
      {"", "$readini({F}data.ini,sect,sum)", "3"},
      {"/remini " + ini + " sect", "$readini({F}data.ini,sect,sum)", ""},
      {"", "$readini({F}data.ini,~odd~,it~em~)", "x"},
  };
  for (const row& r : rows) {
    if (!r.line.empty()) {
      ASSERT_EQ(run(r.line), COMMAND_DONE) << r.line << errors();
    }
    EXPECT_EQ(value(in_folder(r.text)), r.value) << r.line << " " << r.text;
  }
  // The file stays an ini file that $read can take line by line.
  EXPECT_EQ(value(in_folder("$read({F}data.ini,n,1)")), "[~odd~]");

  // A file of 64000 bytes or more is refused unless -n is given.
  std::string big = path("big.ini");
  write_file(big, "[a]\r\nb=c\r\n" + std::string(70000, ';'));
  EXPECT_EQ(run("/writeini " + big + " a b d"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /writeini: too large: '" + big + "']");
  ASSERT_EQ(run("/writeini -n " + big + " a b d"), COMMAND_DONE) << errors();
  EXPECT_EQ(value("$readini(" + big + ",a,b)"), "d");

  const std::vector<std::pair<std::string, std::string>> errors_of = {
      {"/writeini", "[* /writeini: insufficient parameters]"},
      {"/writeini " + ini + " sect", "[* /writeini: insufficient parameters]"},
      {"/writeini " + ini + " sect item", "[* /writeini: insufficient parameters]"},
      {"/writeini \"" + ini + " sect item x", "[* /writeini: invalid parameters]"},
      {"/remini " + ini, "[* /remini: insufficient parameters]"},
  };
  for (const auto& e : errors_of) {
    EXPECT_EQ(run(e.first), COMMAND_FAILED) << e.first;
    EXPECT_EQ(errors(), e.second) << e.first;
  }
  EXPECT_EQ(value("$readini(" + ini + ",sect)"), "FAILED * Invalid parameters: $readini");
}

}  // namespace
