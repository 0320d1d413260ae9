// The finger client's line assembler and the finger server answering from its file.
#include "service_fixture.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "irc/finger.h"

namespace {

class Finger : public ServiceFixture {
 protected:
  std::string file_;
  char saved_file_[MAX_PATH];

  void SetUp() override {
    ServiceFixture::SetUp();
    str_copy(saved_file_, finger_file, sizeof saved_file_);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    file_ = std::string(temp) + "varn_finger_" + std::to_string(GetCurrentProcessId()) + ".txt";
  }
  void TearDown() override {
    finger_close("");
    finger_server_close(0);
    DeleteFileA(file_.c_str());
    str_copy(finger_file, saved_file_, sizeof finger_file);
    ServiceFixture::TearDown();
  }
  // Asks the program's finger server; everything it sent before closing.
  std::string ask(const std::string& query) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(finger_port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pump_for(100);
    send(s, query.data(), static_cast<int>(query.size()), 0);
    std::string reply;
    bool closed = pump_until([&] {
      char chunk[512];
      int got = recv(s, chunk, sizeof chunk, 0);
      if (got > 0) reply.append(chunk, static_cast<size_t>(got));
      return got == 0;
    });
    EXPECT_TRUE(closed) << reply;
    closesocket(s);
    return reply;
  }
};

TEST_F(Finger, AnswerLinesExpandTabsWithinTheirBound) {
  HWND window = window_create(FINGER_WINDOW_NAME, WINDOW_FINGER, 0, 0);
  ASSERT_NE(window, nullptr);
  finger_state = 1;
  struct { std::string in; std::vector<std::string> out; } cases[] = {
      {"a\tb\r\n", {"a       b"}},
      {"\tx\n\n", {"        x", " "}},
  };
  for (const auto& c : cases) {
    window_clear(window, 0, 0);
    // In two pieces: a partial line waits for the rest.
    size_t half = c.in.size() / 2;
    finger_assemble(c.in.data(), static_cast<int>(half));
    finger_assemble(c.in.data() + half, static_cast<int>(c.in.size() - half));
    EXPECT_EQ(lines_of(window), c.out);
  }
  // A TAB near the end of a full line: the line is printed at 1018 characters and the
  // expansion stops there (the window wraps such lines for showing them).
  for (int length : {1017, 1010}) {
    window_clear(window, 0, 0);
    std::string in = std::string(static_cast<size_t>(length), 'a') + "\tb\n";
    finger_assemble(in.data(), static_cast<int>(in.size()));
    std::vector<std::string> lines = lines_of(window);
    ASSERT_FALSE(lines.empty());
    // At 1017 the TAB's one blank fills the line: "b" begins the next. At 1010 the TAB
    // and "b" stay in the line.
    if (length == 1017)
      EXPECT_EQ(lines.back(), "b");
    else
      EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("b")), 0);
  }
  finger_state = 0;
}

TEST_F(Finger, TheServerAnswersFromTheSectionOfTheUser) {
  unsigned short port;
  closesocket(service_fixture::listen_any(&port));
  WritePrivateProfileStringA("ports", "finger", std::to_string(port).c_str(), ini_path);
  {
    std::ofstream out(file_, std::ios::binary);
    out << "[default]\nNobody special here.\n\n[alice]\nAlice works here.\n\n"
           "$ Three is three.\n\n\n[bob]\nBob.\n";
  }
  str_copy(finger_file, file_.c_str(), sizeof finger_file);
  finger_server_show = 1;
  finger_server_listen();
  ASSERT_NE(finger_server.listen_socket, INVALID_SOCKET);
  EXPECT_EQ(ask("alice\r\n"), "Alice works here.\n\nThree is three.\n");
  EXPECT_EQ(ask("ALICE\r\n"), "Alice works here.\n\nThree is three.\n");
  EXPECT_EQ(ask("carol\r\n"), "Nobody special here.\n");
  EXPECT_EQ(ask("\r\n"), "Nobody special here.\n");
  // A name is only ever a section name, never a path.
  EXPECT_EQ(ask("..\\..\\varn.ini\r\n"), "Nobody special here.\n");
  EXPECT_TRUE(window_has(status, "* Finger server query [alice] by 127.0.0.1"));
  {
    std::ofstream out(file_, std::ios::binary);
    out << "[bob]\nBob.\n";
  }
  EXPECT_EQ(ask("carol\r\n"), "No such user!\n");
  str_copy(finger_file, (file_ + ".missing").c_str(), sizeof finger_file);
  EXPECT_EQ(ask("bob\r\n"), "[unable to open finger file]\n");
  EXPECT_TRUE(window_has(status, "(unable to open "));
  WritePrivateProfileStringA("ports", "finger", nullptr, ini_path);
}

TEST_F(Finger, IdleClientsHoldUpNobodyAndTimeOut) {
  unsigned short port;
  closesocket(service_fixture::listen_any(&port));
  WritePrivateProfileStringA("ports", "finger", std::to_string(port).c_str(), ini_path);
  {
    std::ofstream out(file_, std::ios::binary);
    out << "[default]\nNobody.\n[alice]\nAlice works here.\n";
  }
  str_copy(finger_file, file_.c_str(), sizeof finger_file);
  finger_server_listen();
  ASSERT_NE(finger_server.listen_socket, INVALID_SOCKET);
  // Clients that never ask, more than are served at once: the ones waiting longest make
  // room, and a query is answered all the same.
  std::vector<SOCKET> idle;
  for (int i = 0; i < FINGER_SERVER_CLIENTS_MAX + 10; i++) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    idle.push_back(s);
  }
  unsigned long accepted = finger_server.accepted;
  ASSERT_TRUE(pump_until([&] { return finger_server.accepted - accepted >= idle.size(); }, 20000));
  EXPECT_EQ(finger_server_client_count(), FINGER_SERVER_CLIENTS_MAX);
  EXPECT_EQ(ask("alice\r\n"), "Alice works here.\n");
  // Each idle client is closed when its own time is up.
  for (int second = 0; second < FINGER_SERVER_SECONDS; second++) finger_server_tick();
  EXPECT_EQ(finger_server_client_count(), 0);
  for (SOCKET s : idle) {
    char byte;
    EXPECT_TRUE(pump_until([&] { return recv(s, &byte, 1, 0) == 0; }));
    closesocket(s);
  }
  WritePrivateProfileStringA("ports", "finger", nullptr, ini_path);
}

}  // namespace
