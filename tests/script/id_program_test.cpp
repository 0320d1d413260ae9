// Identifiers that read what the program shows, plays or keeps: the Links List and Notify
// List windows, the sounds that play, the size of picture files, the lock and the address book.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../irc/channel_fixture.h"
#include "../ui/picture_files.h"
#include "core/settings.h"
#include "irc/links.h"
#include "irc/notify.h"
#include "script/text_value.h"
#include "ui/lock.h"
#include "ui/sound.h"

namespace {

// The notify list and notify_show_all are globals set by a test below, so they are cleared before
// the shared fixture tears down.
class IdProgramTest : public ChannelFixture {
 protected:
  void TearDown() override {
    notify_list_free();
    notify_show_all = 0;
    ChannelFixture::TearDown();
  }
  static void check(const std::vector<text_value_row>& rows) { check_text_values(rows); }
};

// The Links List as the server's replies built it: a row per server in tree order.
TEST_F(IdProgramTest, LinksListRows) {
  EXPECT_EQ(text_value("$link(0)"), "0");
  // The last text starts with the level and the rest is the info: "1 A leaf" gives level 1 and
  // info "A leaf", while "2" has no info. Only the server named by a dotted address has an .ip.
  links_reply_add("hub.example.net", "hub.example.net", "0 The hub");
  links_reply_add("leaf.example.net", "hub.example.net", "1 A leaf");
  links_reply_add("127.0.0.9", "leaf.example.net", "2");
  links_window_show();
  check({
      {"$link(0)", "3"},
      {"$link(1)", "hub.example.net"},
      {"$link(2).addr", "leaf.example.net"},
      {"$link(1).level $link(2).level $link(3).level", "0 1 2"},
      {"$link(2).info", "A leaf"},
      {"$link(3).info", ""},
      {"$link(3).ip", "127.0.0.9"},
      {"$link(1).ip", ""},
      {"$link(LEAF.example.net).level", "1"},
      {"$link(4)", ""},
      {"$link(nowhere.example.net)", ""},
  });
}

// The nick of the Notify List row the user selected.
TEST_F(IdProgramTest, SelectedNotifyNick) {
  // The text after a blank is kept with the entry, but the row's nick is only the word before it.
  notify_add("alice");
  notify_add("bob note");
  // With notify_show_all set, the window lists both entries, as the loop over two rows needs.
  notify_show_all = 1;
  notify_window_open();
  window_rec* rec = window_find_by_name("Notify List");
  ASSERT_TRUE(rec && rec->listbox);
  EXPECT_EQ(text_value("$snotify"), "");
  for (int row = 0; row < 2; row++) {
    // LB_GETSELCOUNT returns LB_ERR for a single-selection list box, which is selected with
    // LB_SETCURSEL. A multiple-selection one is cleared with -1 and then given one row.
    if (SendMessageA(rec->listbox, LB_GETSELCOUNT, 0, 0) == LB_ERR) {
      SendMessageA(rec->listbox, LB_SETCURSEL, row, 0);
    } else {
      SendMessageA(rec->listbox, LB_SETSEL, FALSE, -1);
      SendMessageA(rec->listbox, LB_SETSEL, TRUE, row);
    }
    char text[256] = "";
    SendMessageA(rec->listbox, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    std::string nick(text, strcspn(text, " "));
    EXPECT_TRUE(nick == "alice" || nick == "bob") << text;
    EXPECT_EQ(text_value("$snotify"), nick);
  }
}

// What the sound devices report while a sound of each kind plays.
struct device_answers {
  std::vector<std::string> asked;
};
device_answers answers;

// Stands in for mciSendStringA and records every command. A position query is answered "1500" and
// a length query "90000"; anything else gets an empty reply. The reply is copied only when a
// buffer is given.
MCIERROR WINAPI answering_send(LPCSTR command, LPSTR result, UINT size, HWND) {
  std::string text = command;
  answers.asked.push_back(text);
  const char* reply = text.find(" position") != std::string::npos ? "1500"
                      : text.find(" length") != std::string::npos ? "90000"
                                                                  : "";
  if (result && size) str_copy(result, reply, size);
  return 0;
}

MCIDEVICEID WINAPI answering_device(LPCSTR) { return 1; }

TEST_F(IdProgramTest, SoundsThatPlay) {
  sound_mci_send = answering_send;
  sound_mci_device = answering_device;
  sound_playing_free_all();
  EXPECT_EQ(text_value("$inwave $inmidi $inmp3"), "$false $false $false");
  EXPECT_EQ(text_value("$len($inwave.pos) $len($inwave.fname)"), "0 0");
  ASSERT_EQ(play_sound_file("C:\\sounds\\song.mp3", 0), 1);
  ASSERT_EQ(play_sound_file("C:\\sounds\\ding.wav", 0), 1);
  // Cleared after playing, so only the queries made by the checks below are recorded.
  answers.asked.clear();
  check({
      {"$inwave $inmidi $inmp3", "$true $false $true"},
      {"$inmp3.fname", "C:\\sounds\\song.mp3"},
      {"$inwave.fname", "C:\\sounds\\ding.wav"},
      {"$inmp3.pos $inmp3.length", "1500 90000"},
      {"$inmidi.pos", ""},
  });
  // Only the mp3's .pos and .length reach the device. $inmidi.pos asks nothing while no midi
  // plays, and .fname is answered without a query.
  EXPECT_EQ(answers.asked, (std::vector<std::string>{"status varnmp3 position",
                                                     "status varnmp3 length"}));
  sound_playing_free_all();
  // The real MCI functions are restored so that later tests play through the device.
  sound_mci_send = mciSendStringA;
  sound_mci_device = mciGetDeviceIDA;
}

// A picture file's size in bytes and in pixels; other files and missing ones give nothing.
TEST_F(IdProgramTest, PictureSizes) {
  // A 7 by 3 bitmap. .width and .height must read these numbers from the file, and a text file
  // gives nothing.
  picture_files::bytes bmp = picture_files::bmp_halves(7, 3, RGB(255, 0, 0), RGB(0, 0, 255));
  std::string picture = picture_files::temp_file("size.bmp", bmp);
  std::string text = picture_files::temp_file("size.txt", {'h', 'i'});
  std::string size = std::to_string(bmp.size());
  check({
      {"$pic(" + picture + ")", size},
      {"$pic(" + picture + ").size", size},
      {"$pic(" + picture + ").width $pic(" + picture + ").height", "7 3"},
      {"$pic(" + text + ")", ""},
      {"$pic(" + picture + ".missing.bmp)", ""},
  });
  DeleteFileA(picture.c_str());
  DeleteFileA(text.c_str());
}

// $lock: the features the lock switches off, and the channels it lets the user join.
TEST_F(IdProgramTest, LockedFeatures) {
  // The lock is global state: it is saved here and restored at the end of the test.
  int flags = lock_flags;
  unsigned long hash = lock_hash;
  line_list* channels = lock_channels;
  lock_channels = nullptr;
  lock_channels = line_list_insert(nullptr, "#open", LINE_APPEND, 0);
  lock_hash = 1;
  // LOCK_LIMIT_CHANNELS makes $lock(channels) $true. A channel on the list is then open ($false)
  // and one off it is locked ($true).
  lock_flags = LOCK_DCC_GET | LOCK_DLL | LOCK_LIMIT_CHANNELS;
  check({
      {"$lock(get) $lock(send) $lock(DLL) $lock(run)", "$true $false $true $false"},
      {"$lock(fserve) $lock(chat)", "$false $false"},
      {"$lock(channels) $lock(#open) $lock(#shut)", "$true $false $true"},
  });
  // With no flags nothing is locked, whatever the channel list holds.
  lock_flags = 0;
  check({{"$lock(channels) $lock(#shut) $lock(get)", "$false $false $false"}});
  line_list_free(lock_channels);
  lock_channels = channels;
  lock_flags = flags;
  lock_hash = hash;
}

// $abook: a nick's record in the address book file, by nick or by number.
TEST_F(IdProgramTest, AddressBookRecords) {
  char saved[MAX_PATH];
  str_copy(saved, addrbk_file, sizeof saved);
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  // The process id keeps concurrent runs from sharing one book file.
  std::string book = std::string(folder) + "varn-abook-" + std::to_string(GetCurrentProcessId()) + ".ini";
  FILE* f = fopen(book.c_str(), "wb");
  ASSERT_TRUE(f);
  // note0 and note1 are joined with a blank, and a key the record lacks gives an empty value.
  // Numbers count sections from 1, and one past the end gives nothing.
  fputs("[alice]\nname=Alice Liddell\nemail=alice@example.net\nwebsite=www.example.net\n"
        "ipaddr=127.0.0.5\nnote0=first line\nnote1=second line\n\n[bob]\nname=Bob\n", f);
  fclose(f);
  str_copy(addrbk_file, book.c_str(), sizeof addrbk_file);
  check({
      {"$abook(0)", "2"},
      {"$abook(2) $abook(2).info", "bob Bob"},
      {"$abook(ALICE).info", "Alice Liddell"},
      {"$abook(alice).email $abook(alice).website", "alice@example.net www.example.net"},
      {"$abook(alice).ipaddr", "127.0.0.5"},
      {"$abook(alice).note", "first line second line"},
      {"$abook(bob).email", ""},
      {"$abook(carol)", ""},
      {"$abook(3)", ""},
  });
  // addrbk_file is global and is put back before the file goes.
  str_copy(addrbk_file, saved, sizeof addrbk_file);
  DeleteFileA(book.c_str());
}

}  // namespace
