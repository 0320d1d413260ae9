// The user-list commands on a users file: adding by address and by nick (through the address
// list or USERHOST), levels added and removed, /rlevel, /flush, /ulist and /dlevel; the
// USERHOST queue they share.
#include "talk_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/script_events.h"
#include "core/settings.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/ial.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/identifier.h"
#include "script/user_list.h"
#include "script/userhost.h"

namespace {

class UserCommands : public TalkFixture {
 protected:
  std::string users;   // the users file
  int saved_level_ = 1;

  void SetUp() override {
    TalkFixture::SetUp();
    saved_level_ = user_default_level;
    option_set(OPT_MASK_TYPE, 2);
    users = std::string(reserved) + ".users.ini";
    DeleteFileA(users.c_str());
    ini_set("rfiles", "n0", users.c_str());
    ASSERT_NE(open_channel("#c", {"@me", "bob"}), nullptr);
    ASSERT_NE(ial_set_address("bob", "bob!robert@host.example.net"), nullptr);
  }
  void TearDown() override {
    userhost_cancel_all();
    DeleteFileA(users.c_str());
    user_default_level = saved_level_;
    TalkFixture::TearDown();
  }
  // The users file's lines as the user list reads them.
  std::vector<std::string> user_lines() {
    std::vector<std::string> out;
    user_list_edit edit;
    user_list_open(&edit);
    for (line_list* node = edit.lines; node; node = node->next) out.push_back(node->text);
    user_list_close(&edit, 0);
    return out;
  }
  // The text is one of the last lines of the Status window (the reply's own line follows).
  bool status_shows(const std::string& text) {
    std::vector<std::string> shown = lines_of(status);
    for (size_t i = shown.size() > 3 ? shown.size() - 3 : 0; i < shown.size(); i++)
      if (shown[i] == text) return true;
    return false;
  }
  void write_users(const std::vector<std::string>& lines) {
    std::ofstream file(users);
    file << "[users]\n";
    for (size_t i = 0; i < lines.size(); i++) file << "n" << i << "=" << lines[i] << "\n";
  }
};

using lines = std::vector<std::string>;

TEST_F(UserCommands, AddingAndRemovingUsersAndTheirLevels) {
  struct step {
    const char* command;
    lines after;
    const char* shown;
  } steps[] = {
      {"/auser 3 nick!*@host friend of ours", {"3:nick!*@host friend of ours"},
       "* Added nick!*@host (3) to user list"},
      {"/auser -a 5,=7 nick!*@host", {"3,5,=7:nick!*@host friend of ours"},
       "* Added level(s) to user nick!*@host"},
      {"/guser 9 bob", {"3,5,=7:nick!*@host friend of ours", "9:*!*@host.example.net"},
       "* Added *!*@host.example.net (9) to user list"},
      {"/iuser 4 bob 3 the builder",
       {"3,5,=7:nick!*@host friend of ours", "9:*!*@host.example.net",
        "4:*!*robert@*.example.net the builder"},
       "* Added *!*robert@*.example.net (4) to user list"},
      {"/ruser 3 nick!*@host", {"5,=7:nick!*@host friend of ours", "9:*!*@host.example.net",
                                 "4:*!*robert@*.example.net the builder"},
       "* Removed level(s) from user nick!*@host"},
      {"/ruser bob", {"5,=7:nick!*@host friend of ours", "4:*!*robert@*.example.net the builder"},
       "* Removed *!*@host.example.net from user list"},
      {"/ruser bob 2", {"5,=7:nick!*@host friend of ours", "4:*!*robert@*.example.net the builder"},
       "* No such user in user list"},
      {"/auser 6 nick!*@host", {"6:nick!*@host friend of ours",
                                "4:*!*robert@*.example.net the builder"},
       "* Added nick!*@host (6) to user list"},
  };
  for (const step& s : steps) {
    EXPECT_EQ(1, run(s.command)) << s.command;
    EXPECT_EQ(s.after, user_lines()) << s.command;
    EXPECT_EQ(s.shown, last_line(status)) << s.command;
  }
}

TEST_F(UserCommands, GuserOfAnUnknownNickWaitsForItsAddress) {
  EXPECT_EQ(1, run("/guser 5 dave 2"));
  EXPECT_EQ("USERHOST dave\n", sent());
  EXPECT_EQ(lines(), user_lines());
  line(":irc.example.net 302 me :dave=+dv@far.example.org");
  EXPECT_EQ(lines({"5:*!*@far.example.org"}), user_lines());
  // A nick the server does not know.
  EXPECT_EQ(1, run("/guser 5 ghost"));
  line(":irc.example.net 302 me :");
  EXPECT_TRUE(status_shows("* /guser: no such user"));
  EXPECT_EQ(lines({"5:*!*@far.example.org"}), user_lines());
}

TEST_F(UserCommands, DnsAndFingerOfAnUnknownNickStartWithItsAddress) {
  // /dns: the host of the reply is looked up; a nick the server does not know is looked up
  // as a host name of its own.
  EXPECT_EQ(1, run("/dns dave"));
  EXPECT_EQ("USERHOST dave\n", sent());
  line(":irc.example.net 302 me :dave=+dv@127.0.0.2");
  ASSERT_NE(nullptr, dns_queue);
  EXPECT_STREQ("127.0.0.2", dns_queue->name);
  EXPECT_STREQ("dave", dns_queue->text);
  EXPECT_EQ(DNS_KIND_USERHOST, dns_queue->kind);
  dns_cancel_all();
  EXPECT_EQ(1, run("/dns localhost"));
  EXPECT_EQ("USERHOST localhost\n", sent());
  line(":irc.example.net 302 me :");
  ASSERT_NE(nullptr, dns_queue);
  EXPECT_STREQ("localhost", dns_queue->name);
  dns_cancel_all();
  // /finger: user@host of the reply, or its host alone for "/finger @nick".
  struct {
    const char* command;
    const char* user;
  } cases[] = {{"/finger dave", "dv"}, {"/finger @dave", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(1, run(c.command)) << c.command;
    EXPECT_EQ("USERHOST dave\n", sent()) << c.command;
    EXPECT_STREQ("", finger_client.target_host);
    line(":irc.example.net 302 me :dave=+dv@127.0.0.1");
    EXPECT_EQ(1, finger_state) << c.command;
    EXPECT_STREQ(c.user, finger_client.target_user) << c.command;
    EXPECT_STREQ("127.0.0.1", finger_client.target_host) << c.command;
    finger_close("");
  }
  EXPECT_EQ(1, run("/finger ghost"));
  line(":irc.example.net 302 me :");
  EXPECT_TRUE(status_shows("* /finger: no such user"));
  EXPECT_STREQ("", finger_client.target_host);
}

TEST_F(UserCommands, OneReplyCompletesEachNickOnceAndAnEmptyReplyOnlyTheOldest) {
  EXPECT_EQ(1, run("/guser 1 ann"));
  EXPECT_EQ(1, run("/guser 2 ben"));
  EXPECT_EQ(1, run("/guser 3 ann"));
  EXPECT_EQ(1, run("/guser 4 cat"));
  EXPECT_EQ("USERHOST ann\nUSERHOST ben\nUSERHOST ann\nUSERHOST cat\n", sent());
  line(":irc.example.net 302 me :ann=+a@a.org ben*=-b@b.org");
  EXPECT_EQ(lines({"1:*!*@a.org", "2:*!*@b.org"}), user_lines());
  EXPECT_EQ(2, userhost_queue_count());
  // A reply naming nobody answers the oldest request, no other.
  line(":irc.example.net 302 me :");
  EXPECT_TRUE(status_shows("* /guser: no such user"));
  EXPECT_EQ(1, userhost_queue_count());
  line(":irc.example.net 302 me :cat=+c@c.org");
  EXPECT_EQ(lines({"1:*!*@a.org", "2:*!*@b.org", "4:*!*@c.org"}), user_lines());
  // A reply for a nick nobody asked for changes nothing.
  line(":irc.example.net 302 me :zed=+z@z.org");
  EXPECT_EQ(3u, user_lines().size());
}

TEST_F(UserCommands, TheUsersOwnUserhostTakesItsReplyInTurn) {
  // Replies come in the order of the requests: a USERHOST the user sent himself is answered
  // before an action queued after it, and its reply completes no action.
  const char* asked[] = {"/userhost ghost", "/raw userhost ghost", "/quote USERHOST :ghost"};
  for (const char* command : asked) {
    DeleteFileA(users.c_str());
    EXPECT_EQ(1, run(command)) << command;
    EXPECT_EQ(1, run("/guser 7 dave")) << command;
    sent(50);
    line(":irc.example.net 302 me :");
    EXPECT_EQ("userhost: no such user", last_line(status)) << command;
    EXPECT_FALSE(status_shows("* /guser: no such user")) << command;
    EXPECT_EQ(1, userhost_queue_count()) << command;
    line(":irc.example.net 302 me :dave=+dv@far.example.org");
    EXPECT_EQ(lines({"7:*!*@far.example.org"}), user_lines()) << command;
    EXPECT_EQ(0, userhost_queue_count()) << command;
  }
  // A request of several nicks takes all its entries of the reply; the action for one of
  // them waits for its own reply.
  DeleteFileA(users.c_str());
  EXPECT_EQ(1, run("/userhost ann dave"));
  EXPECT_EQ(1, run("/guser 7 dave"));
  line(":irc.example.net 302 me :ann=+a@a.org dave=+dv@far.example.org");
  EXPECT_EQ(lines(), user_lines());
  EXPECT_EQ(1, userhost_queue_count());
  line(":irc.example.net 302 me :dave=+dv@far.example.org");
  EXPECT_EQ(lines({"7:*!*@far.example.org"}), user_lines());
  // A line without nicks gets no reply of its kind and waits for none.
  EXPECT_EQ(1, run("/raw userhost"));
  EXPECT_EQ(0, userhost_queue_count());
  // An empty reply that answers nothing queued completes nothing later on.
  line(":irc.example.net 302 me :");
  EXPECT_EQ(1, run("/guser 5 ghost"));
  line(":irc.example.net 302 me :");
  EXPECT_TRUE(status_shows("* /guser: no such user"));
}

TEST_F(UserCommands, TheQueueIsBoundedAndClearedOnDisconnect) {
  for (int i = 0; i < USERHOST_QUEUE_MAX; i++)
    ASSERT_EQ(1, run("/guser 1 nick" + std::to_string(i)));
  sent(300);
  EXPECT_EQ(0, run("/guser 1 onemore"));
  EXPECT_EQ("* /guser: too many address requests are waiting", last_line(status));
  EXPECT_EQ("", sent(50));
  server_disconnect("");
  EXPECT_EQ(0, userhost_queue_count());
}

TEST_F(UserCommands, RlevelFlushUlistAndDlevel) {
  write_users({"; a comment", "5,7:gone", "7:bob", "5:*!*@x.org note", "9:other", "rem 5:old"});
  EXPECT_EQ(1, run("/ulist 5"));
  std::vector<std::string> shown = lines_of(status);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(lines({"* Remote users list:", "5,7:gone", "5:*!*@x.org note", "* End of users list"}),
            lines(shown.end() - 4, shown.end()));
  EXPECT_EQ(1, run("/ulist >6"));
  shown = lines_of(status);
  EXPECT_EQ(lines({"* Remote users list:", "5,7:gone", "7:bob", "9:other", "* End of users list"}),
            lines(shown.end() - 5, shown.end()));
  // "gone" and "other" are on no channel; "bob" is on #c.
  EXPECT_EQ(1, run("/flush !9"));
  EXPECT_EQ("*** Flushed 1 nicks", last_line(status));
  EXPECT_EQ(lines({"; a comment", "7:bob", "5:*!*@x.org note", "9:other", "rem 5:old"}),
            user_lines());
  EXPECT_EQ(1, run("/flush 5"));
  EXPECT_EQ("*** No nicks needed to be flushed", last_line(status));
  EXPECT_EQ(1, run("/rlevel -r 5"));
  EXPECT_EQ("*** Removed level(s) from 1 users", last_line(status));
  EXPECT_EQ(lines({"; a comment", "7:bob", "9:other", "rem 5:old"}), user_lines());
  EXPECT_EQ(1, run("/rlevel 3"));
  EXPECT_EQ("*** No users in user list matched/removed", last_line(status));
  EXPECT_EQ(1, run("/dlevel 0"));
  EXPECT_EQ("* Remote default user level is set to 1", last_line(status));
  EXPECT_EQ(1, run("/dlevel 50"));
  EXPECT_EQ(50, user_default_level);
  // Kept in the settings for the next start: field 6 of [options] n1.
  char saved[TEXT_MAX];
  GetPrivateProfileStringA("options", "n1", "", saved, sizeof saved, ini_path);
  std::stringstream fields(saved);
  std::string field;
  for (int i = 0; i <= 6 && std::getline(fields, field, ','); i++) {}
  EXPECT_EQ("50", field) << saved;
  EXPECT_EQ(0, run("/dlevel high"));
  EXPECT_EQ("* /dlevel: invalid parameters", last_line(status));
}

TEST_F(UserCommands, TheLoadedUsersFileIsEditedInPlace) {
  script_file_rec file = {};
  str_copy(file.path, users.c_str(), sizeof file.path);
  str_copy(file.section, "[users]", sizeof file.section);
  file.kind = SCRIPT_FILE_USERS;
  file.lines = line_list_insert(nullptr, "2:someone!*@*", LINE_APPEND, 0);
  remote_files = &file;
  EXPECT_EQ(1, run("/auser -a 3 someone!*@*"));
  EXPECT_STREQ("2,3:someone!*@*", file.lines->text);
  remote_files = nullptr;
  EXPECT_EQ(lines({"2,3:someone!*@*"}), user_lines());   // written to the file as well
  line_list_free(file.lines);
}

TEST_F(UserCommands, LevelAndUlistReadTheLoadedUsersFile) {
  script_file_rec file = {};
  str_copy(file.path, users.c_str(), sizeof file.path);
  file.kind = SCRIPT_FILE_USERS;
  for (const char* text : {"; a comment", "5,=7:*!*@x.org info here", "3:bob"})
    file.lines = line_list_insert(file.lines, text, LINE_APPEND, 0);
  remote_files = &file;
  user_default_level = 2;
  EXPECT_EQ("2", eval("$level(nobody!n@n.net)"));
  EXPECT_EQ("", eval("$maddress(nobody!n@n.net)"));
  EXPECT_EQ("5", eval("$level(ann!a@x.org)"));
  EXPECT_EQ("*!*@x.org", eval("$maddress(ann!a@x.org)"));
  EXPECT_EQ("1", eval("$ulist(*!*@*.org,5,0)"));
  EXPECT_EQ("*!*@x.org", eval("$ulist(*!*@*.org,7,1)"));
  EXPECT_EQ("info here", eval("$ulist(*!*@*.org,5,1).info"));
  EXPECT_EQ("0", eval("$ulist(*!*@*.org,3,0)"));
  EXPECT_EQ("bob", eval("$ulist(bob,3)"));
  remote_files = nullptr;
  line_list_free(file.lines);
}

TEST_F(UserCommands, ErrorsOfTheUserCommands) {
  struct {
    const char* command;
    const char* error;
  } cases[] = {
      {"/auser 5", "* /auser: insufficient parameters"},
      {"/auser 5:6 x!*@*", "* /auser: invalid parameters"},
      {"/guser 5 bob 12", "* /guser: invalid parameters"},
      {"/ruser", "* /ruser: insufficient parameters"},
      {"/rlevel", "* /rlevel: insufficient parameters"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0, run(c.command)) << c.command;
    EXPECT_EQ(c.error, last_line(status)) << c.command;
  }
  server_connection.connected = 0;
  EXPECT_EQ(0, run("/guser 5 dave"));
  EXPECT_EQ("* /guser: not connected to server", last_line(status));
}

}  // namespace
