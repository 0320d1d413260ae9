// The auto-op, auto-voice and protect lists: entries merged by mask with their channels,
// matching by address and channel, the plain nicks of the protect list, the switches, the
// commands and the identifiers that read the lists.
#include "../commands/talk_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "irc/ial.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/command.h"
#include "script/identifier.h"
#include "script/protect.h"
#include "script/userhost.h"

namespace {

class MaskLists : public TalkFixture {
 protected:
  // Each test starts from mask type 2. Commands later in this file that give their own type, 3,
  // use that one instead.
  void SetUp() override {
    TalkFixture::SetUp();
    option_set(OPT_MASK_TYPE, 2);
  }
  void TearDown() override {
    // Drops lookups still waiting on a USERHOST reply, such as the one for dave. It then frees all
    // three global lists and nulls them, so the next test starts with each list empty.
    userhost_cancel_all();
    for (line_list** list : {&autoop_list, &autovoice_list, &protect_list}) {
      line_list_free(*list);
      *list = nullptr;
    }
    TalkFixture::TearDown();
  }
  // Collects each entry's text in list order. An entry's text is the lowered mask, followed by its
  // channels in a comma-separated run.
  static std::vector<std::string> texts(const line_list* list) {
    std::vector<std::string> out;
    for (; list; list = list->next) out.push_back(list->text);
    return out;
  }
};

using texts_t = std::vector<std::string>;

TEST_F(MaskLists, ChannelsMergeIntoOneEntryAndComeOutAgain) {
  // Each step holds the mode, address and channels passed to autovoice_command, then the list
  // expected afterwards and the last status line.
  struct step {
    int mode;
    const char* address;
    const char* channels;
    texts_t after;
    const char* shown;
  } steps[] = {
      {MASK_LIST_ADD, "Nick!*@*.NET", "#A,#b", {"nick!*@*.net,#a,#b"},
       "*** Added nick!*@*.net to auto-voice list"},
      {MASK_LIST_ADD, "nick!*@*.net", "#B", {"nick!*@*.net,#a,#b"},
       "*** Updated auto-voice channels for nick!*@*.net"},
      {MASK_LIST_ADD, "nick!*@*.net", "#c", {"nick!*@*.net,#a,#b,#c"},
       "*** Updated auto-voice channels for nick!*@*.net"},
      {MASK_LIST_ADD, "nick!*@*.net", "", {"nick!*@*.net,#a,#b,#c"},
       "*** Updated auto-voice for nick!*@*.net"},
      {MASK_LIST_REMOVE, "nick!*@*.net", "#a,#c", {"nick!*@*.net,#b"},
       "*** Updated auto-voice channels for nick!*@*.net"},
      {MASK_LIST_REMOVE, "nick!*@*.net", "#b", {}, "*** Removed nick!*@*.net from auto-voice list"},
      {MASK_LIST_REMOVE, "nick!*@*.net", "", {}, "*** nick!*@*.net isn't in auto-voice list"},
      // A bare nick becomes a whole mask; the toggle adds, then removes.
      {MASK_LIST_TOGGLE, "Someone", "#", {"someone!*@*"},
       "*** Added someone!*@* to auto-voice list"},
      {MASK_LIST_TOGGLE, "someone", "", {}, "*** Removed someone!*@* from auto-voice list"},
  };
  // The steps share one list, so each acts on what the step before left. "#B" is already there as
  // "#b" and adds nothing, yet still reports an update. An empty channel list reports "Updated
  // auto-voice", not "channels". Removing the last channel removes the whole entry.
  for (const step& s : steps) {
    autovoice_command(status, s.mode, s.address, s.channels, 1);
    EXPECT_EQ(s.after, texts(autovoice_list)) << s.address << " " << s.channels;
    EXPECT_EQ(s.shown, last_line(status)) << s.address << " " << s.channels;
  }
  // An empty address does nothing and says nothing.
  window_clear(status, 0, 0);
  // The window was cleared just before, so an empty last line shows the call printed nothing.
  autovoice_command(status, MASK_LIST_ADD, "", "#a", 1);
  EXPECT_EQ("", last_line(status));
}

TEST_F(MaskLists, MatchingByAddressAndChannel) {
  // The other rows show the last argument at 1 printing a status line. These calls pass 0.
  autoop_command(status, MASK_LIST_ADD, "*!*@*.example.net", "#a", 0);
  autoop_command(status, MASK_LIST_ADD, "*!*@other.org", "", 0);
  struct match_case {
    const char* address;
    const char* channel;
    const char* entry;   // nullptr: none
  } cases[] = {
      {"bob!b@host.EXAMPLE.net", "#A", "*!*@*.example.net,#a"},
      {"bob!b@host.example.net", "#z", nullptr},
      {"bob!b@host.example.net", nullptr, "*!*@*.example.net,#a"},
      {"ann!a@other.org", "#anything", "*!*@other.org"},
      {"ann!a@elsewhere.org", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const match_case& c : cases) {
    // autoop_match gives back the matching list entry, or null when none applies.
    line_list* entry = autoop_match(c.address, c.channel);
    if (c.entry)
      EXPECT_STREQ(c.entry, entry ? entry->text : "(none)") << c.address;
    else
      EXPECT_EQ(nullptr, entry) << c.address;
  }
}

TEST_F(MaskLists, ProtectMatchesPlainNicksWhateverTheirAddress) {
  // "guard" is a plain nick with no mask. It matches any address whose nick is guard in any case,
  // and a bare "guard" too, but not the longer nick guardian.
  protect_list = line_list_insert(nullptr, "guard", LINE_APPEND, 0);
  protect_list = line_list_insert(protect_list, "*!*@safe.org,#c", LINE_APPEND, 0);
  EXPECT_NE(nullptr, protect_find("Guard!any@where.net"));
  EXPECT_NE(nullptr, protect_find("guard"));
  EXPECT_EQ(nullptr, protect_find("guardian!x@y.net"));
  EXPECT_NE(nullptr, protect_match("x!y@safe.org", "#c"));
  EXPECT_EQ(nullptr, protect_match("x!y@safe.org", "#d"));
  // protect_applies needs the switch, and reads the nick's address from the address list.
  ASSERT_NE(nullptr, ial_set_address("x", "x!y@safe.org"));
  // OPT_PROTECT is still off, so even a matching entry gives 0.
  EXPECT_EQ(0, protect_applies("#c", "x"));
  option_set(OPT_PROTECT, 1);
  EXPECT_EQ(1, protect_applies("#c", "x"));
  // guard has no address in the address list, yet as a plain nick entry it applies on any channel.
  EXPECT_EQ(1, protect_applies("#zzz", "guard"));
  // x matches the safe.org entry only on #c, its sole channel.
  EXPECT_EQ(0, protect_applies("#d", "x"));
}

TEST_F(MaskLists, CommandsSwitchTheListsAndTakeNicksThroughTheirAddress) {
  // With no argument the command reports the switch; "on" and "off" set it, and each form returns
  // 1.
  EXPECT_EQ(1, run("/aop"));
  EXPECT_EQ("*** Auto-Op is OFF", last_line(status));
  EXPECT_EQ(1, run("/avoice on"));
  EXPECT_EQ("*** Auto-Voice is ON", last_line(status));
  EXPECT_EQ(1, run("/protect off"));
  EXPECT_EQ("*** Protect is OFF", last_line(status));
  // Adding an entry switches the list on.
  EXPECT_EQ(1, run("/protect -a keeper!*@* #c"));
  // Protect was turned off two commands earlier, so this shows the add switching it back on.
  EXPECT_EQ(1, option_get(OPT_PROTECT));
  EXPECT_EQ(texts_t({"keeper!*@*,#c"}), texts(protect_list));
  // A nick of the address list gives the mask of its address, of the type given.
  ASSERT_NE(nullptr, ial_set_address("bob", "bob!robert@host.example.net"));
  // The final "3" is the mask type. bob's address from the address list becomes
  // "*!*robert@*.example.net".
  EXPECT_EQ(1, run("/aop -a bob #c,#d 3"));
  EXPECT_EQ(texts_t({"*!*robert@*.example.net,#c,#d"}), texts(autoop_list));
  // /auto reaches the auto-op list. Removing #c leaves the entry with #d alone, while the entry
  // stays.
  EXPECT_EQ(1, run("/auto -r bob #c 3"));
  EXPECT_EQ(texts_t({"*!*robert@*.example.net,#d"}), texts(autoop_list));
  // An unknown nick is asked for.
  EXPECT_EQ(1, run("/avoice -a dave #c"));
  // dave has no address in the list, so the command sends USERHOST and adds nothing yet.
  EXPECT_EQ("USERHOST dave\n", sent());
  // The 302 reply supplies dave's address, and only then is the entry added, with the channel
  // given earlier. No type was given, so SetUp's type applies.
  line(":irc.example.net 302 me :dave=+dv@far.example.org");
  EXPECT_EQ(texts_t({"*!*@far.example.org,#c"}), texts(autovoice_list));
  EXPECT_EQ(1, run("/protect -a eve"));
  EXPECT_EQ("USERHOST eve\n", sent());
  line(":irc.example.net 302 me :eve=+e@e.org");
  // Two entries: keeper from before and eve's, added once her reply came.
  EXPECT_EQ(2, line_list_count(protect_list));
  // A type of 99 is refused: the command returns 0, prints the error and leaves the list as it
  // was.
  EXPECT_EQ(0, run("/aop -a bob #c 99"));
  EXPECT_EQ("* /aop: invalid parameters", last_line(status));
}

TEST_F(MaskLists, IdentifiersReadTheLists) {
  autoop_command(status, MASK_LIST_ADD, "*!*@one.org", "#a,#b", 0);
  autoop_command(status, MASK_LIST_ADD, "two!*@*", "", 0);
  ASSERT_NE(nullptr, ial_set_address("ann", "ann!a@one.org"));
  // $aop(0) is the entry count. $aop(N) is the Nth mask, counting from 1, with .type giving its
  // channels, and "" past the end. An address gives the mask that matches it. A nick is first
  // looked up in the address list. A second argument limits the match to that channel, and $auto
  // reads the same list as $aop.
  struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"$aop(0)", "2"},
      {"$aop(1)", "*!*@one.org"},
      {"$aop(1).type", "#a,#b"},
      {"$aop(2).type", ""},
      {"$aop(3)", ""},
      {"$aop(x!y@one.org)", "*!*@one.org"},
      {"$auto(ann)", "*!*@one.org"},
      {"$aop(ann,#b)", "*!*@one.org"},
      {"$aop(ann,#c)", ""},
      {"$aop(two!x@y)", "two!*@*"},
      {"$avoice(0)", "0"},
      {"$protect(0)", "0"},
  };
  // eval expands the identifier text and returns its value as a string.
  for (const auto& c : cases) EXPECT_EQ(c.value, eval(c.text)) << c.text;
}

}  // namespace
