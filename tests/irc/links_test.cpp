// irc: links, chat files and the hostile values they may carry.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "irc/command_line.h"

namespace {

// A link and what irc_url_open is expected to return and leave in server, port and channel.
struct link_case {
  std::string link;
  int result;
  const char* server;
  int port;
  const char* channel;
};

// The label names the input in every failure message, since the cases run in one loop.
void expect_target(const link_target& t, const char* server, int port, const char* channel,
                   const std::string& label) {
  EXPECT_STREQ(t.server, server) << label;
  EXPECT_EQ(t.port, port) << label;
  EXPECT_STREQ(t.channel, channel) << label;
}

TEST(LinksUrl, Forms) {
  // The scheme matches in any case and takes zero, one or two slashes; a channel gains "#" unless
  // it starts with "#" or "&"; trailing slashes go; an absent port or port 0 gives 0.
  const std::vector<link_case> cases = {
      {"irc://irc.example.net:7000/help", 1, "irc.example.net", 7000, "#help"},
      {"irc:irc.example.net", 1, "irc.example.net", 0, ""},
      {"irc://irc.example.net", 1, "irc.example.net", 0, ""},
      {"irc://irc.example.net/", 1, "irc.example.net", 0, ""},
      {"IRC://host/#chan//", 1, "host", 0, "#chan"},
      {"irc://host/&local", 1, "host", 0, "&local"},
      {"irc:/host:6668/x", 1, "host", 6668, "#x"},
      {"irc://host:0/x", 1, "host", 0, "#x"},
      {"irc://", 0, "", 0, ""},
      {"irc:", 0, "", 0, ""},
      {"http://host/x", 0, "", 0, ""},
  };
  for (const auto& c : cases) {
    link_target t;
    // Fills the target with non-zero bytes first, so each check proves irc_url_open wrote the
    // field itself, on failure too, where all fields are expected empty or 0.
    std::memset(&t, 0x55, sizeof t);
    EXPECT_EQ(irc_url_open(c.link.c_str(), &t), c.result) << c.link;
    expect_target(t, c.server, c.port, c.channel, c.link);
    EXPECT_STREQ(t.password, "") << c.link;
    EXPECT_EQ(t.confirm, 0) << c.link;
  }
}

TEST(LinksUrl, HostileValues) {
  // A channel ends at its first comma or blank; control characters are removed from host, port and
  // channel (CR and LF too, joining "QUIT" on); a port out of range, non-numeric or with trailing
  // letters gives 0.
  const std::vector<link_case> cases = {
      {"irc://host/#a,#b", 1, "host", 0, "#a"},
      {"irc://host/#a b", 1, "host", 0, "#a"},
      {"irc://host/a,0", 1, "host", 0, "#a"},
      {"irc://host/#a\r\nQUIT", 1, "host", 0, "#aQUIT"},
      {"irc://ho\x01st\x7f:70\x02" "00/ch\x03" "an", 1, "host", 7000, "#chan"},
      {"irc://host:70000/x", 1, "host", 0, "#x"},
      {"irc://host:abc/x", 1, "host", 0, "#x"},
      {"irc://host:-1/x", 1, "host", 0, "#x"},
      {"irc://host:6667abc/x", 1, "host", 0, "#x"},
      {"irc://host:99999999999999999999/x", 1, "host", 0, "#x"},
      {"irc://host/$me|quit", 1, "host", 0, "#$me|quit"},  // data, never evaluated
      {"irc://\x01\x02:7000/x", 0, "", 0, ""},
  };
  for (const auto& c : cases) {
    link_target t;
    EXPECT_EQ(irc_url_open(c.link.c_str(), &t), c.result) << c.link;
    expect_target(t, c.server, c.port, c.channel, c.link);
  }
}

TEST(LinksUrl, OverlongNamesAreCut) {
  // Host and channel are both far longer than their buffers; each is cut to its buffer's size less
  // the terminator, and the port after the long host is still read.
  std::string link = "irc://" + std::string(500, 'h') + ":6667/" + std::string(500, 'c');
  link_target t;
  ASSERT_EQ(irc_url_open(link.c_str(), &t), 1);
  EXPECT_EQ(std::strlen(t.server), sizeof t.server - 1);
  EXPECT_EQ(t.port, 6667);
  EXPECT_EQ(std::strlen(t.channel), sizeof t.channel - 1);
  EXPECT_EQ(t.channel[0], '#');
  // A link of only an overlong host, with no port or path, is still accepted and cut.
  std::string huge = "irc://" + std::string(5000, 'x');
  EXPECT_EQ(irc_url_open(huge.c_str(), &t), 1);
  EXPECT_EQ(std::strlen(t.server), sizeof t.server - 1);
}

// Chat files written into a temporary folder.
class LinksChatFile : public ::testing::Test {
 protected:
  // files lists every path written, so TearDown can delete each before removing the folder, which
  // Windows refuses to remove while it holds files.
  std::string folder;
  std::vector<std::string> files;
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // A folder of this process's own: the tests run in parallel processes.
    folder = std::string(temp) + "varn_links_" + std::to_string(GetCurrentProcessId()) + "\\";
    // Failure, such as a folder left from an earlier run, is not checked.
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  void TearDown() override {
    for (const auto& f : files) DeleteFileA(f.c_str());
    RemoveDirectoryA(folder.c_str());
  }
  std::string write(const std::string& name, const std::string& content) {
    std::string path = folder + name;
    // Binary mode writes "\r\n" exactly as given; the temporary stream is closed at the end of
    // this statement, before the file is read.
    std::ofstream(path, std::ios::binary) << content;
    files.push_back(path);
    return path;
  }
};

struct chat_case {
  const char* name;
  std::string content;
  int result;
  const char* server;
  int port;
  const char* channel;
  const char* password;
  int confirm;
};

TEST_F(LinksChatFile, BothForms) {
  // Both the "[nschat]" form and plain key lines are read, with "=", ": " or a blank between key
  // and value and LF or CRLF endings; a server without a port gets 6667; "yes" sets confirm;
  // without a server the result is 0.
  const std::vector<chat_case> cases = {
      {"links_a.chat", "[nschat]\r\nserverName=irc.example.net\r\nport=7000\r\n"
                       "channelName=help\r\nconfirmPrompt=1\r\n",
       1, "irc.example.net", 7000, "#help", "", 1},
      {"links_b.chat", "[nschat]\r\nserverName=irc.example.net\r\nchannelName=#x\r\n",
       1, "irc.example.net", 6667, "#x", "", 0},
      {"links_c.cha", "server=irc.example.net\nport=6668\nchannel=&loc\npassword=secret\n"
                      "confirm=yes\n",
       1, "irc.example.net", 6668, "&loc", "secret", 1},
      {"links_d.chat", "server: host\r\nchannel: chan\r\n", 1, "host", 6667, "#chan", "", 0},
      {"links_e.chat", "server host\nconfirm=0\n", 1, "host", 6667, "", "", 0},
      {"links_f.chat", "port=7000\nchannel=x\n", 0, "", 0, "", "", 0},
      {"links_g.chat", "", 0, "", 0, "", "", 0},
  };
  for (const auto& c : cases) {
    std::string path = write(c.name, c.content);
    link_target t;
    // As with links, the junk fill shows every checked field is written, failures included.
    std::memset(&t, 0x55, sizeof t);
    EXPECT_EQ(chat_file_open(path.c_str(), &t), c.result) << c.name;
    expect_target(t, c.server, c.port, c.channel, c.name);
    EXPECT_STREQ(t.password, c.password) << c.name;
    EXPECT_EQ(t.confirm, c.confirm) << c.name;
  }
}

TEST_F(LinksChatFile, HostileValues) {
  // Unlike links, port 0, 70000 or "abc" gives the default 6667; channels end at a comma or blank,
  // control characters are removed from server, channel and password, and "6667 ; /quit" reads as
  // 6667.
  const std::vector<chat_case> cases = {
      {"links_h1.chat", "[nschat]\r\nserverName=host\r\nport=0\r\nchannelName=#a,#b\r\n",
       1, "host", 6667, "#a", "", 0},
      {"links_h2.chat", "[nschat]\r\nserverName=host\r\nport=70000\r\nchannelName=#a b\r\n",
       1, "host", 6667, "#a", "", 0},
      {"links_h3.chat", "server=ho\x01st\nport=abc\nchannel=#c\x07h\x02\npassword=p\x1bw\n",
       1, "host", 6667, "#ch", "pw", 0},
      {"links_h4.chat", "server=host\nport=6667 ; /quit\nchannel=x\n", 1, "host", 6667, "#x",
       "", 0},
  };
  for (const auto& c : cases) {
    std::string path = write(c.name, c.content);
    link_target t;
    EXPECT_EQ(chat_file_open(path.c_str(), &t), c.result) << c.name;
    expect_target(t, c.server, c.port, c.channel, c.name);
    EXPECT_STREQ(t.password, c.password) << c.name;
  }
}

TEST_F(LinksChatFile, OverlongLinesAndValues) {
  std::string content = "server=" + std::string(3000, 's') + "\nchannel=" +
                        std::string(3000, 'c') + "\nport=7001\n";
  link_target t;
  ASSERT_EQ(chat_file_open(write("links_long.chat", content).c_str(), &t), 1);
  EXPECT_EQ(std::strlen(t.server), sizeof t.server - 1);
  EXPECT_EQ(std::strlen(t.channel), sizeof t.channel - 1);
  EXPECT_EQ(t.port, 7001);
  // The rest of an overlong line is not read as a line of its own.
  std::string forged = "channel=" + std::string(2000, 'c') + "server=evil\n";
  EXPECT_EQ(chat_file_open(write("links_forged.chat", forged).c_str(), &t), 0);
  EXPECT_STREQ(t.server, "");
}

TEST_F(LinksChatFile, MissingFile) {
  link_target t;
  // A missing file and an empty path both return 0, the first leaving an empty server.
  EXPECT_EQ(chat_file_open((folder + "links_none.chat").c_str(), &t), 0);
  EXPECT_STREQ(t.server, "");
  EXPECT_EQ(chat_file_open("", &t), 0);
}

// The switches hold the same rules for channels and ports, and take links and chat files.
TEST_F(LinksChatFile, CommandLineValues) {
  // No port in the file, so its link gets 6667.
  std::string chat = write("links_cl.chat", "server=chat.example.net\nchannel=room\n");
  struct cl_case {
    std::string line;
    const char* server;
    int port;
    const char* channel;
    const char* nick;
  };
  // -j cuts at a comma or blank and strips control characters like -n does; -s keeps port 0 as 0;
  // a bare link and a quoted chat file path are read as targets.
  const std::vector<cl_case> cases = {
      {"-j \"#a,#b\"", "", 0, "#a", ""},
      {"-j \"#a b\"", "", 0, "#a", ""},
      {"-j #x\x01y -n Ni\x02" "ck", "", 0, "#xy", "Nick"},
      {"-s host:0", "host", 0, "", ""},
      {"-s h\x03ost:66\x01" "67", "host", 6667, "", ""},
      {"irc://irc.example.net:7000/help", "irc.example.net", 7000, "#help", ""},
      {"\"" + chat + "\"", "chat.example.net", 6667, "#room", ""},
  };
  for (const auto& c : cases) {
    // Left uninitialised, so the checks show command_line_parse writing empty strings and 0 for
    // values the line does not give.
    command_line_rec r;
    command_line_parse(c.line.c_str(), &r);
    EXPECT_STREQ(r.target.server, c.server) << c.line;
    EXPECT_EQ(r.target.port, c.port) << c.line;
    EXPECT_STREQ(r.target.channel, c.channel) << c.line;
    EXPECT_STREQ(r.nick, c.nick) << c.line;
  }
}

}  // namespace
