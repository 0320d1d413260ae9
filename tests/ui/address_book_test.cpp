// The address book: its record file, section names, the [usercentral] move and the WHOIS
// capture of the Info record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_fixture.h"
#include "ui/address_book.h"

namespace {

// Fixture that gives each test its own book file, named from the fixture's reserved name plus
// ".book". The file is deleted before and after each test. TearDown also clears any pending WHOIS
// nick, because that state is kept between calls and would otherwise carry into the next test.
class AddressBookTest : public IniFixture {
 protected:
  std::string book;

  void SetUp() override {
    IniFixture::SetUp();
    book = std::string(reserved) + ".book";
    // Removes a book left by an earlier run, so every test starts from a missing file.
    DeleteFileA(book.c_str());
  }
  void TearDown() override {
    DeleteFileA(book.c_str());
    // abook_whois_begin(nullptr) leaves nothing pending (see ShortOrStrayRepliesAreSafe), which
    // resets the shared Info capture.
    abook_whois_begin(nullptr);
    IniFixture::TearDown();
  }

  // Writes the text byte for byte in binary mode, so "\r\n" line ends reach the reader exactly as
  // given.
  void write(const char* text) {
    FILE* f = fopen(book.c_str(), "wb");
    fputs(text, f);
    fclose(f);
  }
  // Reads the whole file back in binary mode, so tests can compare exact bytes, line ends
  // included. A missing file reads as "".
  std::string contents() {
    std::string text;
    FILE* f = fopen(book.c_str(), "rb");
    if (!f) return text;
    int c;
    while ((c = fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
    fclose(f);
    return text;
  }
  // With a null nick and ABOOK_LIST_NICKS, the reader returns one node per section name in file
  // order. The list is freed here once copied.
  std::vector<std::string> nicks() {
    std::vector<std::string> out;
    line_list* list = abook_read_record(book.c_str(), nullptr, ABOOK_LIST_NICKS);
    for (line_list* node = list; node; node = node->next) out.push_back(node->text);
    line_list_free(list);
    return out;
  }
  // Keeps only the nodes tagged ABOOK_NOTE, in list order, so tests can check note order apart
  // from the other fields.
  std::vector<std::string> notes(const line_list* record) {
    std::vector<std::string> out;
    for (const line_list* node = record; node; node = node->next)
      if (node->tag == ABOOK_NOTE) out.push_back(node->text);
    return out;
  }
};

// A line is a header when, after leading blanks, it opens with '['; the name runs up to the last
// ']'. Without a closing bracket it is not a header and the name comes back empty.
TEST(AddressBookSection, NameRunsFromTheFirstOpenToTheLastCloseBracket) {
  const struct {
    const char* line;
    int header;
    const char* name;
  } cases[] = {
      {"[bob]", 1, "bob"},
      {"[[bob]]", 1, "[bob]"},
      {"[a]b]", 1, "a]b"},
      {"[b[o]b", 1, "b[o"},
      {"  [bob]", 1, "bob"},
      {"[]", 1, ""},
      {"[bob", 0, ""},
      {"name=[bob]", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    char name[64];
    EXPECT_EQ(c.header, abook_section_name(c.line, name, sizeof name)) << c.line;
    EXPECT_STREQ(c.name, name) << c.line;
  }
  // With a 4-byte buffer, "[abcdefgh]" still counts as a header, but its name is cut to "abc" plus
  // the terminator.
  char small[4];
  EXPECT_EQ(1, abook_section_name("[abcdefgh]", small, sizeof small));
  EXPECT_STREQ("abc", small);
}

// whois is the text before the first tab and sound is the text after the last tab. The note is
// everything between, so it may hold tabs. With a single tab, all the rest is the note.
TEST(AddressBookNotifyFields, TheNoteLiesBetweenTheFirstAndTheLastTab) {
  const struct {
    const char* text;
    const char* whois;
    const char* note;
    const char* sound;
  } cases[] = {
      {"1\tfriend\tC:\\bell.wav", "1", "friend", "C:\\bell.wav"},
      {"0\t\t", "0", "", ""},
      {"0\tone\ttwo\tC:\\bell.wav", "0", "one\ttwo", "C:\\bell.wav"},
      {"0\tone\ttwo\t", "0", "one\ttwo", ""},
      {"1\tonly a note", "1", "only a note", ""},
      {"1", "1", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    abook_notify_fields fields = abook_notify_fields_split(c.text);
    EXPECT_EQ(c.whois, fields.whois) << c.text;
    EXPECT_EQ(c.note, fields.note) << c.text;
    EXPECT_EQ(c.sound, fields.sound) << c.text;
  }
}

TEST_F(AddressBookTest, ARecordIsWrittenAndReadBackWithItsNotesInOrder) {
  line_list* record = nullptr;
  record = line_list_insert(record, "Bob Smith", LINE_APPEND, ABOOK_NAME);
  record = line_list_insert(record, "bob@example.org", LINE_APPEND, ABOOK_EMAIL);
  record = line_list_insert(record, "first", LINE_APPEND, ABOOK_NOTE);
  record = line_list_insert(record, "second", LINE_APPEND, ABOOK_NOTE);
  record = line_list_insert(record, "third", LINE_APPEND, ABOOK_NOTE);
  ASSERT_EQ(1, abook_write_record(book.c_str(), "Bob", record));
  line_list_free(record);

  // The record is written with "\n" line ends, and the notes are renumbered note0, note1, note2 in
  // list order.
  EXPECT_EQ("[Bob]\nname=Bob Smith\nemail=bob@example.org\nnote0=first\nnote1=second\n"
            "note2=third\n",
            contents());
  // "BOB" finds the "[Bob]" section, so nick lookup ignores case. A field the record lacks reads
  // as "", not null.
  line_list* back = abook_read_record(book.c_str(), "BOB", ABOOK_READ_NICK);
  EXPECT_STREQ("Bob Smith", abook_field_get(back, ABOOK_NAME));
  EXPECT_STREQ("bob@example.org", abook_field_get(back, ABOOK_EMAIL));
  EXPECT_STREQ("", abook_field_get(back, ABOOK_WEBSITE));
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), notes(back));
  line_list_free(back);
}

TEST_F(AddressBookTest, ReplacingARecordLeavesTheOtherSectionsAsTheyWere) {
  write("[amy]\r\nname=Amy\r\n\r\n[bob]\r\nname=Old\r\nnote0=gone\r\n\r\n[cat]\r\nemail=c@d\r\n");
  line_list* record = line_list_insert(nullptr, "New", LINE_APPEND, ABOOK_NAME);
  ASSERT_EQ(1, abook_write_record(book.c_str(), "Bob", record));
  line_list_free(record);
  // "Bob" replaces "[bob]" whatever its case. The old section is removed where it stood and the
  // new one goes at the end. The whole file comes back with "\n" line ends and one blank line
  // between sections.
  EXPECT_EQ("[amy]\nname=Amy\n\n[cat]\nemail=c@d\n\n[Bob]\nname=New\n", contents());
  EXPECT_EQ((std::vector<std::string>{"amy", "cat", "Bob"}), nicks());
}

TEST_F(AddressBookTest, NicksHoldingBracketsKeepTheirOwnRecords) {
  for (const char* nick : {"[away]", "a]b", "x[y"}) {
    line_list* record = line_list_insert(nullptr, nick, LINE_APPEND, ABOOK_NAME);
    ASSERT_EQ(1, abook_write_record(book.c_str(), nick, record)) << nick;
    line_list_free(record);
  }
  // Nicks holding brackets still round-trip through the section name, since the name runs to the
  // last ']'.
  EXPECT_EQ((std::vector<std::string>{"[away]", "a]b", "x[y"}), nicks());
  for (const char* nick : {"[away]", "a]b", "x[y"}) {
    line_list* back = abook_read_record(book.c_str(), nick, ABOOK_READ_NICK);
    EXPECT_STREQ(nick, abook_field_get(back, ABOOK_NAME));
    line_list_free(back);
  }
  // Deleting "a]b" removes only that record and leaves "[away]" and "x[y" in place.
  ASSERT_EQ(1, abook_delete_record(book.c_str(), "a]b"));
  EXPECT_EQ((std::vector<std::string>{"[away]", "x[y"}), nicks());
}

TEST_F(AddressBookTest, ReadingTakesEveryNoteKeyAndLeavesOutAMissingPicture) {
  write("[bob]\nname=Bob\nnotes=one\nnote7=two\npicture=no\\such\\file.bmp\nother=x\n[amy]\n"
        "name=Amy\n");
  line_list* back = abook_read_record(book.c_str(), "bob", ABOOK_READ_NICK);
  // Any key starting with "note" counts as a note, so "notes" and "note7" both come back, in file
  // order.
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), notes(back));
  // A picture whose file does not exist is left out, and reads as "".
  EXPECT_STREQ("", abook_field_get(back, ABOOK_PICTURE));
  EXPECT_STREQ("Bob", abook_field_get(back, ABOOK_NAME));
  line_list_free(back);
  // A nick with no section gives a null list.
  EXPECT_EQ(nullptr, abook_read_record(book.c_str(), "nobody", ABOOK_READ_NICK));
}

TEST_F(AddressBookTest, AValueWithALineBreakCannotStartASection) {
  line_list* record = line_list_insert(nullptr, "Eve\n[bob]", LINE_APPEND, ABOOK_NAME);
  // The line break in the value does not start a new "[bob]" section: the file holds only
  // "name=Eve".
  ASSERT_EQ(1, abook_write_record(book.c_str(), "eve", record));
  // A nick holding a line break, or an empty nick, is refused with 0, and the file is left as it
  // was.
  EXPECT_EQ(0, abook_write_record(book.c_str(), "a\nb", record));
  EXPECT_EQ(0, abook_write_record(book.c_str(), "", record));
  line_list_free(record);
  EXPECT_EQ("[eve]\nname=Eve\n", contents());
}

TEST_F(AddressBookTest, DeletingAnAbsentNickChangesNothing) {
  write("[amy]\nname=Amy\n");
  // An absent nick returns 0 and leaves the file untouched.
  EXPECT_EQ(0, abook_delete_record(book.c_str(), "bob"));
  EXPECT_EQ("[amy]\nname=Amy\n", contents());
}

TEST_F(AddressBookTest, DeletingFromABookThatCannotBeRewrittenSaysSoAndKeepsIt) {
  write("[bob]\nname=Bob\n");
  // The book is rewritten through a file beside it; a folder of that name stops it.
  std::string beside = book + ".tmp";
  ASSERT_TRUE(CreateDirectoryA(beside.c_str(), nullptr));
  // -1 means the rewrite failed. The book then keeps its old contents.
  EXPECT_EQ(-1, abook_delete_record(book.c_str(), "bob"));
  RemoveDirectoryA(beside.c_str());
  EXPECT_EQ("[bob]\nname=Bob\n", contents());
}

TEST_F(AddressBookTest, UsercentralLinesBecomeRecordsAndTheSectionGoes) {
  FILE* f = fopen(ini.c_str(), "wb");
  fputs("[text]\r\nquit=bye\r\n[usercentral]\r\nbob : Bob Smith : bob@example.org\r\n"
        "amy : Amy : \r\n",
        f);
  fclose(f);
  write("[cat]\nname=Cat\n");
  // Each "nick : name : email" line becomes a record appended after the existing ones, and the
  // count of records made is returned. An empty email is kept as "email=".
  EXPECT_EQ(2, abook_migrate_usercentral(ini.c_str(), book.c_str()));
  EXPECT_EQ("[cat]\nname=Cat\n\n[bob]\nname=Bob Smith\nemail=bob@example.org\n\n[amy]\n"
            "name=Amy\nemail=\n\n",
            contents());
  line_list* back = abook_read_record(book.c_str(), "bob", ABOOK_READ_NICK);
  EXPECT_STREQ("Bob Smith", abook_field_get(back, ABOOK_NAME));
  line_list_free(back);
  char value[64];
  // GetPrivateProfileSectionA returns 0 characters for a section that is gone, while "[text]"
  // stays.
  EXPECT_EQ(0u, GetPrivateProfileSectionA("usercentral", value, sizeof value, ini.c_str()));
  EXPECT_EQ("bye", ini_get("text", "quit"));
  // A second run finds no section and makes no records.
  EXPECT_EQ(0, abook_migrate_usercentral(ini.c_str(), book.c_str()));
}

// A reply as the parser gives it: "prefix numeric me nick ..." with the trailing words, and
// what its row says it gives the Info record.
struct reply {
  // Which WHOIS reply this is, as the capture expects it.
  int part;
  std::vector<const char*> words;
  // Index in words of the first trailing word. For example, 7 in the 311 row makes "Bob" "Smith"
  // the name "Bob Smith".
  int trailing;
};

int capture(const reply& r) {
  return abook_whois_capture(r.part, r.words.data(), static_cast<int>(r.words.size()),
                             r.trailing);
}

// The nick given to begin is matched ignoring case. Each reply about it returns 1. END returns 1
// too and clears the pending nick.
TEST_F(AddressBookTest, WhoisRepliesAboutThePendingNickFillTheInfoRecord) {
  abook_whois_begin("Bob");
  EXPECT_TRUE(abook_whois_pending("bob"));
  const reply replies[] = {
      {ABOOK_WHOIS_USER, {"srv", "311", "me", "bob", "~b", "host.example", "*", "Bob", "Smith"}, 7},
      {ABOOK_WHOIS_CHANNELS, {"srv", "319", "me", "bob", "@#a", "#b"}, 4},
      {ABOOK_WHOIS_SERVER, {"srv", "312", "me", "bob", "irc.example", "The", "server"}, 5},
      {ABOOK_WHOIS_IDLE, {"srv", "317", "me", "bob", "65", "1700000000", "seconds", "idle"}, 6},
      {ABOOK_WHOIS_OPERATOR, {"srv", "313", "me", "bob", "is", "an", "IRC", "operator"}, 4},
  };
  for (const reply& r : replies) EXPECT_EQ(1, capture(r)) << r.words[1];
  // Replies about another nick are not taken.
  EXPECT_EQ(0, capture({ABOOK_WHOIS_AWAY, {"srv", "301", "me", "amy", "gone"}, 4}));
  EXPECT_EQ(1, capture({ABOOK_WHOIS_END, {"srv", "318", "me", "bob", "End"}, 4}));
  EXPECT_FALSE(abook_whois_pending("bob"));

  EXPECT_STREQ("Bob Smith", abook_info_get(ABOOK_INFO_NAME));
  // The address joins words[4] and words[5] with '@'. The channels join the trailing words with
  // blanks. The server name is followed by its trailing words in brackets.
  EXPECT_STREQ("~b@host.example", abook_info_get(ABOOK_INFO_ADDRESS));
  EXPECT_STREQ("@#a #b", abook_info_get(ABOOK_INFO_CHANNELS));
  EXPECT_STREQ("irc.example (The server)", abook_info_get(ABOOK_INFO_SERVER));
  // An operator is named as such, whatever the server's words.
  EXPECT_STREQ("IRC Operator", abook_info_get(ABOOK_INFO_STATUS));
  // No away reply came for bob, so the away field shows "none".
  EXPECT_STREQ("none", abook_info_get(ABOOK_INFO_AWAY));
  EXPECT_STRNE("", abook_info_get(ABOOK_INFO_IDLE));
}

TEST_F(AddressBookTest, ShortOrStrayRepliesAreSafe) {
  abook_whois_begin("bob");
  // Replies too short to hold their fields return 0, as does a null word array.
  EXPECT_EQ(0, capture({ABOOK_WHOIS_USER, {"srv", "311", "me", "bob"}, 0}));
  EXPECT_EQ(0, capture({ABOOK_WHOIS_SERVER, {"srv", "312", "me", "bob"}, 0}));
  EXPECT_EQ(0, capture({ABOOK_WHOIS_IDLE, {"srv", "317", "me"}, 0}));
  EXPECT_EQ(0, abook_whois_capture(ABOOK_WHOIS_USER, nullptr, 0, 0));
  // No-such-nick returns 2, sets the status text and ends the pending WHOIS, so the same reply
  // afterwards returns 0.
  EXPECT_EQ(2, capture({ABOOK_WHOIS_NO_SUCH_USER,
                        {"srv", "401", "me", "bob", "No", "such", "nick"}, 4}));
  EXPECT_STREQ("No such user on IRC", abook_info_get(ABOOK_INFO_STATUS));
  // Nothing is pending any more.
  EXPECT_EQ(0, capture({ABOOK_WHOIS_NO_SUCH_USER,
                        {"srv", "401", "me", "bob", "No", "such", "nick"}, 4}));
  abook_whois_begin(nullptr);
  // With nothing pending, even the empty nick is not pending.
  EXPECT_FALSE(abook_whois_pending(""));
}

// A server may answer a WHOIS with replies without end: the fields they add to stay bounded,
// what came first kept.
TEST_F(AddressBookTest, EndlessRepliesFillTheirFieldsOnlySoFar) {
  abook_whois_begin("bob");
  std::string channels(600, 'c');
  channels[0] = '#';
  // 2000 rounds of 600-byte channel lists and status lines would grow without end if unbounded.
  for (int i = 0; i < 2000; i++) {
    capture({ABOOK_WHOIS_CHANNELS, {"srv", "319", "me", "bob", channels.c_str()}, 4});
    capture({ABOOK_WHOIS_STATUS, {"srv", "320", "me", "bob", "is", "identified"}, 4});
  }
  std::string shown = abook_info_get(ABOOK_INFO_CHANNELS);
  EXPECT_LE(shown.size(), 4000u);
  // The first channel list is kept intact, followed by the blank that separates the next one.
  EXPECT_EQ(shown.compare(0, channels.size() + 1, channels + " "), 0);
  std::string status = abook_info_get(ABOOK_INFO_STATUS);
  EXPECT_LE(status.size(), 4000u);
  // Status replies are joined with ", ".
  EXPECT_EQ(status.compare(0, 26, "is identified, is identifi"), 0);
  // Hitting the bound does not end the WHOIS: END is still taken.
  EXPECT_EQ(1, capture({ABOOK_WHOIS_END, {"srv", "318", "me", "bob", "End"}, 4}));
}

TEST_F(AddressBookTest, CopyAllOnAnEmptyInfoPageCopiesTheLabels) {
  abook_whois_begin(nullptr);
  char text[512];
  abook_info_copy_text("", text, sizeof text);
  // With no WHOIS data, only the labels are copied, separated by "\r\n" with no line end after the
  // last.
  EXPECT_STREQ("Nick: \r\nName: \r\nAddress: \r\nChannels: \r\nIdle time: \r\nAway info: \r\n"
               "Server: \r\nStatus: ",
               text);
}

}  // namespace

// ---- entries of the Control page's lists

TEST(AddressBookControl, AnAddressBecomesAMaskOrNothing) {
  // A bare nick becomes "nick!*@*" after trimming, while text already holding '!' or '@' stays as
  // it is. Blank, null, comma-holding, blank-holding or 500-character input gives "".
  const struct {
    const char* address;
    const char* mask;
  } cases[] = {
      {"bob", "bob!*@*"},
      {"  bob  ", "bob!*@*"},
      {"bob!*@*.net", "bob!*@*.net"},
      {"*@host.example", "*@host.example"},
      {"*!ident@*", "*!ident@*"},
      {"", ""},
      {"   ", ""},
      {"bob,alice", ""},     // a comma would split the stored entry
      {"bob alice", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(abook_address_mask(c.address), c.mask) << (c.address ? c.address : "(null)");
  EXPECT_EQ(abook_address_mask(std::string(500, 'a').c_str()), "");
}

// Switch words follow the mask in a fixed order: private, channel, notice, ctcp, dcc, invite,
// codes, exclude. An address with no mask gives an empty entry whatever the switches.
TEST(AddressBookControl, IgnoreEntriesCarryTheCheckedSwitchWordsAndSplitBack) {
  const struct {
    const char* address;
    int switches;
    const char* entry;
  } cases[] = {
      {"bob", 0, "bob!*@*"},
      {"bob", ABOOK_IGNORE_PRIVATE | ABOOK_IGNORE_CTCP, "bob!*@*,private,ctcp"},
      {"*!*@spam.net", ABOOK_IGNORE_CHANNEL | ABOOK_IGNORE_NOTICE | ABOOK_IGNORE_DCC |
                           ABOOK_IGNORE_INVITE | ABOOK_IGNORE_CODES,
       "*!*@spam.net,channel,notice,dcc,invite,codes"},
      {"Friend!*@*", ABOOK_IGNORE_EXCLUDE | ABOOK_IGNORE_PRIVATE, "Friend!*@*,private,exclude"},
      {"", ABOOK_IGNORE_PRIVATE, ""},
  };
  for (const auto& c : cases) {
    std::string entry = abook_ignore_entry(c.address, c.switches);
    EXPECT_EQ(entry, c.entry) << c.address;
    if (entry.empty()) continue;
    std::string mask;
    int switches = -1;
    abook_ignore_entry_split(entry.c_str(), &mask, &switches);
    // Splitting an entry gives back the mask the address made and the same switch bits.
    EXPECT_EQ(mask, abook_address_mask(c.address));
    EXPECT_EQ(switches, c.switches) << entry;
  }
}

// "all" sets every switch but exclude, and "all,exclude" gives 0xff. Words are matched ignoring
// case, and empty or unknown words are skipped.
TEST(AddressBookControl, StoredIgnoreSwitchesSplitIntoBoxes) {
  const struct {
    const char* entry;
    const char* mask;
    int switches;
  } cases[] = {
      {"a!*@*,all", "a!*@*",
       ABOOK_IGNORE_PRIVATE | ABOOK_IGNORE_CHANNEL | ABOOK_IGNORE_NOTICE | ABOOK_IGNORE_CTCP |
           ABOOK_IGNORE_DCC | ABOOK_IGNORE_INVITE | ABOOK_IGNORE_CODES},
      {"a!*@*,all,exclude", "a!*@*", 0xff},
      {"a!*@*,PRIVATE,,bogus", "a!*@*", ABOOK_IGNORE_PRIVATE},
      {"a!*@*", "a!*@*", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    std::string mask;
    int switches = -1;
    abook_ignore_entry_split(c.entry, &mask, &switches);
    EXPECT_EQ(mask, c.mask) << c.entry;
    EXPECT_EQ(switches, c.switches) << c.entry;
  }
}

// The mask and channels are lowercased. Channels may be split by commas or blanks and come back
// comma-joined. A lone "#" or null channels adds none.
TEST(AddressBookControl, ChannelEntriesAreLowerCaseWithTheirChannels) {
  const struct {
    const char* address;
    const char* channels;
    const char* entry;
    const char* split_channels;
  } cases[] = {
      {"Bob", "", "bob!*@*", ""},
      {"Bob", "#", "bob!*@*", ""},
      {"Bob!*@*.NET", "#A,#b", "bob!*@*.net,#a,#b", "#a,#b"},
      {"bob", " #a  #b ,#c", "bob!*@*,#a,#b,#c", "#a,#b,#c"},
      {"bob", nullptr, "bob!*@*", ""},
      {"", "#a", "", ""},
  };
  for (const auto& c : cases) {
    std::string entry = abook_channel_entry(c.address, c.channels);
    EXPECT_EQ(entry, c.entry) << c.address;
    if (entry.empty()) continue;
    std::string mask, channels;
    abook_channel_entry_split(entry.c_str(), &mask, &channels);
    // The split mask is the text before the first comma, and the channels are everything after it.
    EXPECT_EQ(mask, entry.substr(0, entry.find(',')));
    EXPECT_EQ(channels, c.split_channels);
  }
}
