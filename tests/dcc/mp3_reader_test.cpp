// $mp3 over small generated files: frame headers, Xing frame counts and ID3v1 tags.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dcc/mp3_reader.h"
#include "../script/eval_fixture.h"

namespace {

// A frame header: version bits (3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5), layer (1 to 3), bitrate
// and sample-rate index, channel mode, and the protection, private and copyright bits.
uint32_t header(int version_bits, int layer, int bitrate_index, int rate_index, int mode,
                int unprotected = 1, int private_bit = 0, int copyright = 0) {
  return 0xFFE00000u | (uint32_t(version_bits) << 19) | (uint32_t(4 - layer) << 17) |
         (uint32_t(unprotected) << 16) | (uint32_t(bitrate_index) << 12) |
         (uint32_t(rate_index) << 10) | (uint32_t(private_bit) << 8) | (uint32_t(mode) << 6) |
         (uint32_t(copyright) << 3);
}

void put32(std::string& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// An ID3v1 tag; track 0 leaves the 30-byte comment of version 1.0.
std::string tag(const std::string& title, const std::string& artist, const std::string& album,
                const std::string& year, const std::string& comment, int track, int genre) {
  std::string t = "TAG";
  auto field = [&t](const std::string& text, size_t size) {
    std::string f = text.substr(0, size);
    f.resize(size, '\0');
    t += f;
  };
  field(title, 30);
  field(artist, 30);
  field(album, 30);
  field(year, 4);
  field(comment, 30);
  if (track) {
    t[125] = 0;
    t[126] = static_cast<char>(track);
  }
  t += static_cast<char>(genre);
  return t;
}

class Mp3Reader : public EvalFixture {
 protected:
  std::string folder;
  std::vector<std::string> files;

  void SetUp() override {
    EvalFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "varn_mp3_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    mp3_cache = {};
  }
  void TearDown() override {
    for (const std::string& f : files) DeleteFileA(f.c_str());
    RemoveDirectoryA(folder.c_str());
    EvalFixture::TearDown();
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = folder + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_TRUE(f) << path;
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    files.push_back(path);
    return path;
  }
  std::string mp3(const std::string& path, const char* property) {
    evaluated e = eval("$mp3(" + path + ")." + property);
    EXPECT_EQ(1, e.result) << path << " " << property << ": " << e.error;
    return e.text;
  }
};

}  // namespace

TEST_F(Mp3Reader, ConstantBitrateFileWithTag) {
  std::string bytes(1920000, '\0');
  put32(bytes, 0, header(3, 3, 9, 0, 1, 0, 1, 1));   // MPEG 1 Layer 3, 128 kbit/s, 44100 Hz
  std::string t = tag("A Title", "Artist   ", "Album", "1999", "short", 7, 17);
  bytes.replace(bytes.size() - 128, 128, t);
  std::string path = write("cbr.mp3", bytes);
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"title", "A Title"}, {"artist", "Artist"}, {"album", "Album"}, {"year", "1999"},
      {"comment", "short"}, {"track", "7"}, {"genre", "Rock"}, {"length", "120000"},
      {"bitrate", "128"}, {"sample", "44100"}, {"version", "MPEG 1.0 Layer 3"},
      {"mode", "Joint Stereo"}, {"vbr", "$false"}, {"variable", "$false"},
      {"crc", "$false"}, {"private", "$true"}, {"copyright", "$true"}};
  int reads = mp3_file_reads;
  for (const auto& p : expected) EXPECT_EQ(p.second, mp3(path, p.first)) << p.first;
  // Every property of the unchanged file came from one read.
  EXPECT_EQ(reads + 1, mp3_file_reads);
  // Without an extension, ".mp3" is added.
  EXPECT_EQ("A Title", mp3(folder + "cbr", "title"));
}

TEST_F(Mp3Reader, TagsAndGenres) {
  struct tag_case {
    std::string tag;   // empty: no tag
    const char* comment;
    const char* track;
    const char* genre;
  };
  const std::vector<tag_case> cases = {
      {"", "", "", ""},
      {tag("t", "a", "b", "2001", std::string(30, 'c'), 0, 0), "cccccccccccccccccccccccccccccc", "", "Blues"},
      {tag("t", "a", "b", "2001", "with track", 12, 67), "with track", "12", "Psychadelic"},
      {tag("t", "a", "b", "2001", "x", 0, 85), "x", "", "Bebob"},
      {tag("t", "a", "b", "2001", "x", 0, 125), "x", "", "Dance Hall"},
      {tag("t", "a", "b", "2001", "x", 0, 126), "x", "", ""},
      {tag("t", "a", "b", "2001", "x", 0, 255), "x", "", ""},
  };
  int n = 0;
  for (const tag_case& c : cases) {
    std::string bytes(2000, '\0');
    put32(bytes, 0, header(3, 3, 9, 0, 0));
    if (!c.tag.empty()) bytes += c.tag;
    std::string path = write("tag" + std::to_string(n++) + ".mp3", bytes);
    EXPECT_EQ(c.comment, mp3(path, "comment")) << path;
    EXPECT_EQ(c.track, mp3(path, "track")) << path;
    EXPECT_EQ(c.genre, mp3(path, "genre")) << path;
    EXPECT_EQ(c.tag.empty() ? "" : "t", mp3(path, "title")) << path;
  }
}

TEST_F(Mp3Reader, VariableBitrateFrameCounts) {
  struct vbr_case {
    const char* name;
    uint32_t header;
    size_t xing_at;     // side information after the 4 header bytes
    uint32_t flags;
    uint32_t frames;
    size_t size;
    const char* bitrate;
    const char* vbr;
    const char* version;
    const char* mode;
  };
  const std::vector<vbr_case> cases = {
      // MPEG 1 Layer 3 stereo: 418 bytes a frame at 44100 Hz is 128 kbit/s.
      {"v1l3.mp3", header(3, 3, 9, 0, 0), 32, 1, 100, 41800, "128", "$true", "MPEG 1.0 Layer 3", "Stereo"},
      // Single channel: the side information is 17 bytes.
      {"v1mono.mp3", header(3, 3, 9, 0, 3), 17, 0xF, 100, 41800, "128", "$true", "MPEG 1.0 Layer 3", "Single Channel"},
      // MPEG 2 Layer 3 has half the samples a frame: 209 bytes at 22050 Hz is 64 kbit/s.
      {"v2l3.mp3", header(2, 3, 8, 0, 2), 17, 1, 50, 10450, "64", "$true", "MPEG 2.0 Layer 3", "Dual Channel"},
      // MPEG 2.5 Layer 3 mono: 9 bytes of side information; 90 bytes at 8000 Hz is 10 kbit/s.
      {"v25.mp3", header(0, 3, 2, 2, 3), 9, 1, 40, 3600, "10", "$true", "MPEG 2.5 Layer 3", "Single Channel"},
      // Layer 1: 418 bytes a frame at 44100 Hz is 384 kbit/s.
      {"v1l1.mp3", header(3, 1, 14, 0, 0), 32, 1, 10, 4180, "384", "$true", "MPEG 1.0 Layer 1", "Stereo"},
      // Flags without the frame count: a constant-bitrate file at the header's rate.
      {"noframes.mp3", header(3, 3, 9, 0, 0), 32, 6, 100, 41800, "128", "$false", "MPEG 1.0 Layer 3", "Stereo"},
  };
  for (const vbr_case& c : cases) {
    std::string bytes(c.size, '\0');
    put32(bytes, 0, c.header);
    bytes.replace(4 + c.xing_at, 4, "Xing");
    put32(bytes, 8 + c.xing_at, c.flags);
    put32(bytes, 12 + c.xing_at, c.frames);
    std::string path = write(c.name, bytes);
    EXPECT_EQ(c.bitrate, mp3(path, "bitrate")) << c.name;
    EXPECT_EQ(c.vbr, mp3(path, "vbr")) << c.name;
    EXPECT_EQ(c.version, mp3(path, "version")) << c.name;
    EXPECT_EQ(c.mode, mp3(path, "mode")) << c.name;
    EXPECT_EQ(std::to_string(c.size * 8 / atoi(c.bitrate)), mp3(path, "length")) << c.name;
  }
}

TEST_F(Mp3Reader, WhereTheFirstFrameMayLie) {
  struct offset_case {
    size_t at;
    uint32_t header;
    const char* bitrate;   // "": no result
  };
  const std::vector<offset_case> cases = {
      {0, header(3, 3, 9, 0, 0), "128"},
      {204800, header(3, 3, 9, 0, 0), "128"},
      {204801, header(3, 3, 9, 0, 0), ""},
      {10, header(3, 3, 0, 0, 0), ""},     // free format
      {10, header(3, 3, 15, 0, 0), ""},    // bad bitrate index
      {10, header(3, 3, 9, 3, 0), ""},     // reserved sample rate
      {10, header(1, 3, 9, 0, 0), ""},     // reserved version
      {10, header(3, 3, 9, 0, 0) | 2, ""},  // reserved emphasis
      {10, header(3, 3, 9, 0, 0) & ~(3u << 17), ""},  // reserved layer
  };
  int n = 0;
  for (const offset_case& c : cases) {
    std::string bytes(c.at + 1000, '\0');
    put32(bytes, c.at, c.header);
    std::string path = write("at" + std::to_string(n++) + ".mp3", bytes);
    EXPECT_EQ(c.bitrate, mp3(path, "bitrate")) << c.at;
  }
  EXPECT_EQ("", mp3(folder + "missing.mp3", "title"));
  EXPECT_EQ("", mp3(write("empty.mp3", ""), "title"));
  EXPECT_EQ("", mp3(write("short.mp3", "\xFF\xFB"), "bitrate"));
}

TEST(Mp3Length, LargeFilesDoNotOverflow) {
  EXPECT_EQ(187500000ll, mp3_length_ms(3000000000ll, 128));
  EXPECT_EQ(24000000000ll, mp3_length_ms(3000000000ll, 0));
  EXPECT_EQ(1ll << 33, mp3_length_ms(1ll << 30, 1));
}
