// Requests to the program's own DDE service: answered without the DDE library, and refused
// while one such request is being answered, so that no request can ask itself again.
#include <gtest/gtest.h>

#include <string>

#include "../core/window_fixture.h"
#include "core/app.h"
#include "remote/dde.h"

namespace {

class DdeOwnService : public IniFixture {
 protected:
  void SetUp() override {
    IniFixture::SetUp();
    saved_name = dde_service_name;
    ASSERT_EQ(dde_server_set(1, "VarnUnitOwn"), 1);
  }
  void TearDown() override {
    dde_server_set(0, saved_name.c_str());
    IniFixture::TearDown();
  }
  std::string ask(const char* service, const char* topic, const char* item, int* ok) {
    std::string answer = "untouched";
    *ok = dde_client_request(service, topic, item, nullptr, DDE_REQUEST, 1000, &answer);
    return answer;
  }
  std::string saved_name;
};

TEST_F(DdeOwnService, AnsweredHereAndNeverAskedAgainFromInside) {
  struct row {
    const char* service;
    const char* topic;
    const char* item;
    int ok;
    const char* answer;
  } rows[] = {
      {"VarnUnitOwn", "VERSION", "", 1, "Varn32 5.91"},
      {"varnunitown", "EVALUATE", "$calc(2*21)", 1, "42"},
      // The value asks the same service again: that inner request gets nothing.
      {"VarnUnitOwn", "EVALUATE", "< $dde(VarnUnitOwn,VERSION,x) >", 1, "<  >"},
      {"VarnUnitOwn", "COMMAND", "", 0, ""},
      {"VarnUnitOwn", "NOSUCH", "", 0, ""},
  };
  for (const row& r : rows) {
    int ok = -1;
    std::string answer = ask(r.service, r.topic, r.item, &ok);
    EXPECT_EQ(ok, r.ok) << r.topic << " " << r.item;
    EXPECT_EQ(answer, r.answer) << r.topic << " " << r.item;
  }
}

}  // namespace
