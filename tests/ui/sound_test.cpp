// Sound playback: the exact command strings sent to the multimedia devices, their fall-backs
// and queues, finding a sound file in its folder, and which names a peer may ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "commands/ctcp.h"
#include "core/options_irc.h"
#include "ui/sound.h"

namespace {

// The devices as the tests see them: every string sent is recorded; a string that begins
// with one of `refused` fails; an alias counts as open between its "open" and "close".
struct fake_devices {
  // Every command string, in the order it was sent.
  std::vector<std::string> sent;
  // Prefixes that make fake_send fail; a refused open is recorded in sent but never counted in
  // open.
  std::vector<std::string> refused;
  // Aliases opened and not yet closed, with duplicates kept.
  std::vector<std::string> open;
  // Paths given to the simple player; simple_flags holds the flags of the last call, and
  // simple_result is what every call returns.
  std::vector<std::string> simple_played;
  UINT simple_flags = 0;
  BOOL simple_result = TRUE;
} fake;

// Refusal is checked before open and close are tracked, so a refused command changes nothing but
// sent. The alias is the text after the last blank: for "open \"C:\\s\\a.wav\" type waveaudio
// alias varnwav" it is "varnwav". A close removes only the first entry equal to the text after
// "close ".
MCIERROR WINAPI fake_send(LPCSTR command, LPSTR result, UINT size, HWND) {
  std::string text = command;
  fake.sent.push_back(text);
  for (const std::string& prefix : fake.refused)
    if (!text.compare(0, prefix.size(), prefix)) return MCIERR_INVALID_DEVICE_NAME;
  std::string alias = text.substr(text.rfind(' ') + 1);
  if (!text.compare(0, 5, "open ")) fake.open.push_back(alias);
  if (!text.compare(0, 6, "close ")) {
    for (auto it = fake.open.begin(); it != fake.open.end(); ++it)
      if (*it == text.substr(6)) {
        fake.open.erase(it);
        break;
      }
  }
  // Any caller that passes a buffer gets "1234", cut to the buffer's size.
  if (result && size) str_copy(result, "1234", size);
  return 0;
}

// Reports a nonzero id only for an alias that fake_send left open, so the code under test sees
// exactly the devices the fake opened.
MCIDEVICEID WINAPI fake_device(LPCSTR alias) {
  for (const std::string& open : fake.open)
    if (open == alias) return 7;
  return 0;
}

BOOL WINAPI fake_simple(LPCSTR path, UINT flags) {
  fake.simple_played.push_back(path);
  fake.simple_flags = flags;
  return fake.simple_result;
}

// SetUp puts the fakes in place of the three device functions and clears any sounds still recorded
// as playing. TearDown clears them again before restoring the real functions, while the fakes are
// still installed.
class SoundPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = fake_devices();
    sound_mci_send = fake_send;
    sound_mci_device = fake_device;
    sound_wave_play = fake_simple;
    sound_playing_free_all();
  }
  void TearDown() override {
    sound_playing_free_all();
    sound_mci_send = mciSendStringA;
    sound_mci_device = mciGetDeviceIDA;
    sound_wave_play = sndPlaySoundA;
  }
};

using strings = std::vector<std::string>;

}  // namespace

// Each kind opens with its own device type and fixed alias: waveaudio for waves, sequencer for
// MIDI, and no type for MP3. The path keeps its case, as in b.MID.
TEST_F(SoundPlayTest, WaveMidiAndMp3Strings) {
  EXPECT_EQ(play_sound_file("C:\\s\\a.wav", 0), 1);
  EXPECT_EQ(play_sound_file("C:\\s\\b.MID", 0), 1);
  EXPECT_EQ(play_sound_file("C:\\s\\c.mp3", 0), 1);
  EXPECT_EQ(fake.sent, (strings{
                           "open \"C:\\s\\a.wav\" type waveaudio alias varnwav",
                           "set varnwav time format milliseconds",
                           "play varnwav notify",
                           "open \"C:\\s\\b.MID\" type sequencer alias varnmid",
                           "set varnmid time format milliseconds",
                           "play varnmid notify",
                           "open \"C:\\s\\c.mp3\" alias varnmp3",
                           "set varnmp3 time format milliseconds",
                           "play varnmp3 notify",
                       }));
  // A wave and an MP3 play at the same time.
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "C:\\s\\a.wav");
  // The wave and MP3 aliases differ, so both are recorded as playing at once.
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_MP3), "C:\\s\\c.mp3");

  // A second wave stops the first.
  fake.sent.clear();
  // A new wave closes the wave alias before opening the new file under the same alias.
  EXPECT_EQ(play_sound_file("C:\\s\\d.wav", 0), 1);
  EXPECT_EQ(fake.sent[0], "close varnwav");
  EXPECT_EQ(fake.sent[1], "open \"C:\\s\\d.wav\" type waveaudio alias varnwav");
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "C:\\s\\d.wav");

  // Files the devices cannot name.
  EXPECT_EQ(play_sound_file("C:\\s\\e.ogg", 0), 0);
  // A quote inside the path cannot sit inside the quoted open string, so the file is refused
  // without playing; an empty path is refused too.
  EXPECT_EQ(play_sound_file("C:\\s\\\"x.wav", 0), 0);
  EXPECT_EQ(play_sound_file("", 0), 0);
}

// The first two refused prefixes match the untyped open and the mpegvideo open, so only the third
// try, mpegvideo2, succeeds, and play follows it.
TEST_F(SoundPlayTest, FallBacks) {
  // The MP3 device types are tried in turn.
  fake.refused = {"open \"C:\\m.mp3\" alias", "open \"C:\\m.mp3\" type mpegvideo alias"};
  EXPECT_EQ(play_sound_file("C:\\m.mp3", 0), 1);
  EXPECT_EQ(fake.sent, (strings{
                           "open \"C:\\m.mp3\" alias varnmp3",
                           "open \"C:\\m.mp3\" type mpegvideo alias varnmp3",
                           "open \"C:\\m.mp3\" type mpegvideo2 alias varnmp3",
                           "set varnmp3 time format milliseconds",
                           "play varnmp3 notify",
                       }));
  // None opens: closed again, nothing plays.
  fake = fake_devices();
  // The state left from the first part is cleared, so these cases start with nothing playing.
  sound_playing_free_all();
  // Refusing "open " makes every open fail. After each failure a close of the kind's alias is
  // still sent.
  fake.refused = {"open "};
  EXPECT_EQ(play_sound_file("C:\\m.mp3", 0), 0);
  EXPECT_EQ(fake.sent.back(), "close varnmp3");
  EXPECT_EQ(play_sound_file("C:\\m.mid", 0), 0);
  EXPECT_EQ(fake.sent.back(), "close varnmid");
  // MP3 and MIDI failures never reach the simple player.
  EXPECT_TRUE(fake.simple_played.empty());

  // A wave the device refuses goes to the simple player, keeping or stopping a sound.
  EXPECT_EQ(play_sound_file("C:\\w.wav", 0), 1);
  EXPECT_EQ(fake.sent.back(), "close varnwav");
  EXPECT_EQ(fake.simple_played, strings{"C:\\w.wav"});
  EXPECT_EQ(fake.simple_flags, 3u);
  EXPECT_EQ(play_sound_file("C:\\w.wav", SOUND_NO_STOP), 1);
  EXPECT_EQ(fake.simple_flags, 19u);
  // When the simple player fails too, the call returns 0 and no wave is recorded as playing.
  fake.simple_result = FALSE;
  EXPECT_EQ(play_sound_file("C:\\w.wav", 0), 0);
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "");
}

// A queued file returns 1 without replacing the playing name. Each remove followed by a notify for
// the wave kind starts the next queued file, and after the last one the name is empty.
TEST_F(SoundPlayTest, QueuedFilesPlayInTurn) {
  play_sound_file("C:\\1.wav", 0);
  EXPECT_EQ(play_sound_file("C:\\2.wav", SOUND_QUEUE), 1);
  EXPECT_EQ(play_sound_file("C:\\3.wav", SOUND_QUEUE), 1);
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "C:\\1.wav");
  // The device reports the end: the frame closes it and the next one starts.
  sound_playing_remove(SOUND_KIND_WAVE);
  sound_mci_notify(SOUND_KIND_WAVE);
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "C:\\2.wav");
  sound_playing_remove(SOUND_KIND_WAVE);
  sound_mci_notify(SOUND_KIND_WAVE);
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "C:\\3.wav");
  sound_playing_remove(SOUND_KIND_WAVE);
  sound_mci_notify(SOUND_KIND_WAVE);
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_WAVE), "");
  // Queued with nothing playing: it plays at once.
  EXPECT_EQ(play_sound_file("C:\\4.mp3", SOUND_QUEUE), 1);
  EXPECT_STREQ(sound_playing_name(SOUND_KIND_MP3), "C:\\4.mp3");
  // Notifies for kinds 0 and 9 are only called; the test checks nothing beyond their return.
  sound_mci_notify(0);
  sound_mci_notify(9);
}

// The extension is matched in any case and anywhere in the name, so "A.WAV.bak" counts as a wave.
// Null, an unknown extension and kind 4 give 0 or an empty alias.
TEST(SoundKind, ByExtensionAnywhereInTheName) {
  EXPECT_EQ(sound_kind_of("a.wav"), SOUND_KIND_WAVE);
  EXPECT_EQ(sound_kind_of("A.WAV.bak"), SOUND_KIND_WAVE);
  EXPECT_EQ(sound_kind_of("x.Mid"), SOUND_KIND_MIDI);
  EXPECT_EQ(sound_kind_of("x.mp3"), SOUND_KIND_MP3);
  EXPECT_EQ(sound_kind_of("x.ogg"), 0);
  EXPECT_EQ(sound_kind_of(nullptr), 0);
  EXPECT_STREQ(sound_alias(SOUND_KIND_MIDI), "varnmid");
  EXPECT_STREQ(sound_alias(4), "");
}

// A peer may name only a bare file with a sound extension and a stem. Any "..", drive, UNC prefix,
// slash, quote, wildcard, control character or empty name is refused; an apostrophe is allowed.
TEST(SoundRequestName, OnlyBareSoundFileNames) {
  struct name_case {
    const char* name;
    int valid;
  };
  const name_case cases[] = {
      {"bell.wav", 1},         {"Song One.MP3", 1},   {"tune.mid", 1},
      {"bell", 0},             {"bell.txt", 0},       {".wav", 0},
      {"..\\x.wav", 0},        {"../x.wav", 0},       {"a..b.wav", 0},
      {"C:x.wav", 0},          {"\\\\host\\share\\x.wav", 0},
      {"sub/x.wav", 0},        {"\"x.wav", 0},        {"x*.wav", 0},
      {"x\x01.wav", 0},        {"", 0},              {"don't.wav", 1},
  };
  for (const name_case& c : cases) EXPECT_EQ(sound_request_name_valid(c.name), c.valid) << c.name;
  // A CTCP SOUND may leave the extension out; the rest holds the same.
  EXPECT_EQ(sound_name_is_bare("bell"), 1);
  EXPECT_EQ(sound_name_is_bare("..\\bell"), 0);
  EXPECT_EQ(sound_name_is_bare("\\\\host\\bell"), 0);
  EXPECT_EQ(sound_name_is_bare("c:bell"), 0);
}

namespace {

// The three folder settings are saved and restored whole, MAX_PATH bytes each. GetTempFileNameA
// makes a unique file whose name is deleted and reused as the test's root folder. secret.wav sits
// in the root, outside every kind's folder.
class SoundFolderTest : public ::testing::Test {
 protected:
  char saved[3][MAX_PATH];
  std::string root;

  void SetUp() override {
    memcpy(saved[0], waves_dir, MAX_PATH);
    memcpy(saved[1], midis_dir, MAX_PATH);
    memcpy(saved[2], mp3s_dir, MAX_PATH);
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "vs", 0, name);
    DeleteFileA(name);
    root = std::string(name) + "\\";
    CreateDirectoryA(name, nullptr);
    for (const char* sub : {"w", "m", "p"}) CreateDirectoryA((root + sub).c_str(), nullptr);
    str_copy(waves_dir, (root + "w\\").c_str(), MAX_PATH);
    str_copy(midis_dir, (root + "m\\").c_str(), MAX_PATH);
    str_copy(mp3s_dir, (root + "p\\").c_str(), MAX_PATH);
    for (const char* file : {"w\\bell.wav", "m\\tune.mid", "p\\song.mp3", "p\\only.mp3",
                             "w\\ding2.wav", "secret.wav"})
      touch(root + file);
  }
  void TearDown() override {
    for (const char* file : {"w\\bell.wav", "m\\tune.mid", "p\\song.mp3", "p\\only.mp3",
                             "w\\ding2.wav", "secret.wav"})
      DeleteFileA((root + file).c_str());
    for (const char* sub : {"w", "m", "p"}) RemoveDirectoryA((root + sub).c_str());
    RemoveDirectoryA(root.c_str());
    memcpy(waves_dir, saved[0], MAX_PATH);
    memcpy(midis_dir, saved[1], MAX_PATH);
    memcpy(mp3s_dir, saved[2], MAX_PATH);
  }
  // Creates an empty file, truncating any earlier one.
  static void touch(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
};

}  // namespace

TEST_F(SoundFolderTest, NamesFoundInTheFolderOfTheirKind) {
  struct find_case {
    const char* name;
    int kind;
    std::string found;   // relative to root; "" when none
  };
  const find_case cases[] = {
      {"bell.wav", 0, "w\\bell.wav"},
      {"BELL.WAV", 0, "w\\BELL.WAV"},
      {"tune.mid", 0, "m\\tune.mid"},
      {"song.mp3", 0, "p\\song.mp3"},
      {"song.mp3", SOUND_KIND_WAVE, ""},     // the wave folder holds no such file
      {"bell", 0, "w\\bell.wav"},            // tried as .wav first
      {"tune", 0, "m\\tune.mid"},
      {"only", 0, "p\\only.mp3"},
      {"ding?.wav", 0, "w\\ding2.wav"},      // a wildcard against the folder's files
      {"missing.wav", 0, ""},
      {"*.wav", 0, ""},
      {"..\\secret.wav", 0, ""},             // a folder in the name is taken as it stands
      {"", 0, ""},
  };
  for (const find_case& c : cases) {
    std::string expected = c.found.empty() ? "" : root + c.found;
    EXPECT_STREQ(find_sound_file(c.name, c.kind), expected.c_str()) << c.name;
  }
  std::string full = root + "secret.wav";
  // A full path to an existing file comes back unchanged, even outside the sound folders.
  EXPECT_STREQ(find_sound_file(full.c_str(), 0), full.c_str());
}

namespace {

// Requests are ignored only when the option is 1 and a sound of any kind is playing. The last case
// leaves the MP3 playing, so removing it makes the check return 0. The saved option is restored
// only if no ASSERT stopped the test first.
TEST_F(SoundPlayTest, SoundRequestsAreIgnoredWhileASoundPlaysWithTheOption) {
  int saved = option_get(OPT_SOUND_IGNORE_PLAYING);
  struct ignore_case {
    int option;
    const char* playing;   // "" nothing plays
    int ignored;
  };
  const ignore_case cases[] = {
      {0, "", 0}, {0, "C:\\s\\a.wav", 0}, {1, "", 0},
      {1, "C:\\s\\a.wav", 1}, {1, "C:\\s\\b.mid", 1}, {1, "C:\\s\\c.mp3", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.playing) + std::to_string(c.option));
    sound_playing_free_all();
    // Emptied so that the fake reports no device still open from the previous case.
    fake.open.clear();
    if (c.playing[0]) {
      ASSERT_EQ(1, play_sound_file(c.playing, 0));
    }
    option_set(OPT_SOUND_IGNORE_PLAYING, c.option);
    EXPECT_EQ(c.ignored, ctcp_sound_request_ignored());
  }
  // The sound ended: requests are taken again.
  sound_playing_remove(SOUND_KIND_MP3);
  EXPECT_EQ(0, ctcp_sound_request_ignored());
  option_set(OPT_SOUND_IGNORE_PLAYING, saved);
}

}  // namespace
