// The address book's Control page reaches the ignore, auto-op, auto-voice and protect lists
// through the frame's services: each list is read as a copy and replaced, switched and saved.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/routes.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/window_fixture.h"
#include "irc/ignore.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/protect.h"
#include "ui/address_book.h"

namespace {

// Collects each node's text from head to tail.
std::vector<std::string> texts(const line_list* list) {
  std::vector<std::string> out;
  for (const line_list* node = list; node; node = node->next) out.push_back(node->text);
  return out;
}

// Appends each pair in order; the int is passed to line_list_insert, and the ignore test reads it
// back as the node's tag.
line_list* make_list(const std::vector<std::pair<std::string, int>>& entries) {
  line_list* list = nullptr;
  for (const auto& entry : entries) list = line_list_insert(list, entry.first.c_str(), LINE_APPEND, entry.second);
  return list;
}

// TearDown frees the five global lists and clears the four options, so no state carries from one
// test to the next.
class AddressBookLists : public IniFixture {
 protected:
  const address_book_services* services = route_address_book_services();
  void TearDown() override {
    for (line_list** list : {&ignore_list, &ignore_timed_list, &autoop_list, &autovoice_list,
                             &protect_list}) {
      line_list_free(*list);
      *list = nullptr;
    }
    for (int option : {OPT_IGNORE_OFF, OPT_AUTOOP, OPT_AUTOVOICE, OPT_PROTECT})
      option_set(option, 0);
    IniFixture::TearDown();
  }
};

TEST_F(AddressBookLists, MaskListsAreReplacedSwitchedSavedAndReadBack) {
  // Each case gives the list id, the global head it replaces, its on/off option and the ini
  // section it is saved under.
  const struct {
    int list;
    line_list** head;
    int option;
    const char* section;
  } cases[] = {
      {ABOOK_LIST_OP, &autoop_list, OPT_AUTOOP, "autoop"},
      {ABOOK_LIST_VOICE, &autovoice_list, OPT_AUTOVOICE, "voice"},
      {ABOOK_LIST_PROTECT, &protect_list, OPT_PROTECT, "protect"},
  };
  for (const auto& c : cases) {
    *c.head = make_list({{"old!*@*", 0}});
    option_set(c.option, 0);
    line_list* entries = make_list({{"b!*@*.net,#a,#b", 0}, {"a!*@*", 0}});
    // Storing with enabled 1 replaces the old list, switches the option on, and saves the first
    // entry as n0.
    services->control_store(c.list, entries, 1);
    line_list_free(entries);
    EXPECT_EQ(texts(*c.head), (std::vector<std::string>{"b!*@*.net,#a,#b", "a!*@*"}))
        << c.section;
    EXPECT_EQ(option_get(c.option), 1) << c.section;
    char saved[256] = "";
    GetPrivateProfileStringA(c.section, "n0", "", saved, sizeof saved, ini.c_str());
    EXPECT_STREQ(saved, "b!*@*.net,#a,#b") << c.section;

    int enabled = -1;
    // Reading gives a separate copy, with a different head, and reports the switch.
    line_list* copy = services->control_read(c.list, &enabled);
    EXPECT_EQ(texts(copy), texts(*c.head)) << c.section;
    EXPECT_NE(copy, *c.head);
    EXPECT_EQ(enabled, 1);
    line_list_free(copy);

    // Storing null with enabled 0 empties the list and switches the option off.
    services->control_store(c.list, nullptr, 0);
    EXPECT_EQ(*c.head, nullptr) << c.section;
    EXPECT_EQ(option_get(c.option), 0) << c.section;
  }
}

TEST_F(AddressBookLists, IgnoreEntriesKeepOrNewTimersAndTheSwitchIsInverted) {
  ignore_list = make_list({{"gone!*@*,private", 0}, {"kept!*@*", 0}});
  ignore_timed_list = make_list({{"gone!*@*", 50}, {"kept!*@*", 70}});
  // The entry with an empty mask, ",private", is dropped from the stored list.
  line_list* entries =
      make_list({{"new!*@*,ctcp,dcc", 600}, {"kept!*@*,notice", 0}, {",private", 0}});
  services->control_store(ABOOK_LIST_IGNORE, entries, 0);
  line_list_free(entries);

  EXPECT_EQ(texts(ignore_list), (std::vector<std::string>{"new!*@*,ctcp,dcc", "kept!*@*,notice"}));
  std::vector<std::pair<std::string, intptr_t>> timers;
  for (const line_list* t = ignore_timed_list; t; t = t->next) timers.push_back({t->text, t->tag});
  // "kept" keeps its old timer of 70 although it is stored with 0, "new" gets 600, and "gone"
  // loses its timer.
  EXPECT_EQ(timers, (std::vector<std::pair<std::string, intptr_t>>{{"kept!*@*", 70},
                                                                    {"new!*@*", 600}}));
  // Inverted switch: storing with enabled 0 sets OPT_IGNORE_OFF to 1, and reading back reports
  // enabled 0.
  EXPECT_EQ(option_get(OPT_IGNORE_OFF), 1);
  char saved[256] = "";
  GetPrivateProfileStringA("ignore", "n1", "", saved, sizeof saved, ini.c_str());
  EXPECT_STREQ(saved, "kept!*@*,notice");

  int enabled = -1;
  line_list* copy = services->control_read(ABOOK_LIST_IGNORE, &enabled);
  EXPECT_EQ(texts(copy), texts(ignore_list));
  EXPECT_EQ(enabled, 0);
  line_list_free(copy);

  // Storing null with enabled 1 clears both ignore lists and sets OPT_IGNORE_OFF back to 0.
  services->control_store(ABOOK_LIST_IGNORE, nullptr, 1);
  EXPECT_EQ(ignore_list, nullptr);
  EXPECT_EQ(ignore_timed_list, nullptr);
  EXPECT_EQ(option_get(OPT_IGNORE_OFF), 0);
}

}  // namespace
