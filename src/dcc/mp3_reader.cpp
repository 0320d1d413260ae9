/*
 * Reads what $mp3 reports about an MP3 file and caches it in mp3_cache, keyed on path, write time
 * and size. mp3_read_info scans the first 200 KB byte by byte for a frame header that
 * mp3_header_decode accepts. It then looks for a Xing header just past that frame's side
 * information and reads an ID3v1 tag from the file's last 128 bytes. It derives the bitrate (an
 * average when a Xing frame count exists) and the play length. id_mp3 resolves the file name, runs
 * that read and copies one property out of the cache.
 */
#include "dcc/mp3_reader.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/util.h"
#include "script/id_state.h"
#include "script/id_text.h"

// The last successful read; a failed read clears its path, so no later call can match it.
mp3_info mp3_cache;
// Goes up once for each file actually opened, so a cache hit shows as no change.
int mp3_file_reads;

namespace {

// Indexed by the tag's genre byte; numbers past the end have no name here.
const char* const genres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul",
    "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes",
    "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion",
    "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
    "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
    "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet",
    "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall"};
constexpr int GENRE_COUNT = sizeof genres / sizeof genres[0];

// Kbit/s of MPEG 1, one row per layer (row 0 is Layer I), by the header's bitrate index; indexes 0
// and 15 never get here because mp3_header_decode rejects them.
const int bitrates_v1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
// The same for MPEG 2 and 2.5, which share this table.
const int bitrates_v2[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
// Hz by version row (MPEG 1, 2, 2.5) and the header's rate index; index 3 is rejected before any
// lookup.
const long sample_rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {32000, 16000, 8000}};

// A tag text field: trailing blanks and zero bytes removed.
void tag_text(char* out, const unsigned char* from, int length) {
  // out needs length + 1 bytes. For "Abc" followed by 27 blanks, n falls from 30 to 3 and out is
  // "Abc".
  memcpy(out, from, static_cast<size_t>(length));
  out[length] = 0;
  int n = length;
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == 0)) out[--n] = 0;
}

}  // namespace

// Negative numbers and numbers past the table both give "".
const char* mp3_genre_name(int genre) { return genre >= 0 && genre < GENRE_COUNT ? genres[genre] : ""; }

// Fields are written only after every check has passed, so a rejected header leaves info
// untouched. Example: 0xFFFB9064 gives MPEG 1, Layer 3, bitrate index 9 (128 kbit/s), rate index 0
// (44100 Hz), mode 1 and the protection bit set.
int mp3_header_decode(uint32_t h, mp3_info* info) {
  // The top 11 bits must all be set (frame sync).
  if ((h & 0xFFE00000u) != 0xFFE00000u) return 0;
  int version_bits = (h >> 19) & 3;
  int layer_bits = (h >> 17) & 3;
  int bitrate_index = (h >> 12) & 15;
  int rate_index = (h >> 10) & 3;
  int emphasis = h & 3;
  // Rejects the reserved or unusable values of each field.
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 ||
      rate_index == 3 || emphasis == 2)
    return 0;
  info->version = version_bits == 3 ? 1.0 : version_bits == 2 ? 2.0 : 2.5;
  // Layer bits 3, 2 and 1 give Layers I, II and III.
  info->layer = 4 - layer_bits;
  info->bitrate = version_bits == 3 ? bitrates_v1[info->layer - 1][bitrate_index]
                                    : bitrates_v2[info->layer - 1][bitrate_index];
  info->sample_rate = sample_rates[version_bits == 3 ? 0 : version_bits == 2 ? 1 : 2][rate_index];
  info->crc = (h >> 16) & 1;   // the protection bit as the header holds it
  info->private_bit = (h >> 8) & 1;
  info->mode = (h >> 6) & 3;
  info->copyright = (h >> 3) & 1;
  return 1;
}

// Layout: "Xing", then 4 flag bytes, most significant first; flag bit 0 means bytes 8 to 11 hold
// the frame count.
int mp3_read_xing(const unsigned char* b, long* frames, int* counted) {
  *frames = 0;
  if (counted) *counted = 0;
  if (memcmp(b, "Xing", 4)) return 0;
  uint32_t flags = (uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
  if (counted) *counted = (flags & 1) != 0;
  if (flags & 1)
    *frames = static_cast<long>((uint32_t(b[8]) << 24) | (uint32_t(b[9]) << 16) |
                                (uint32_t(b[10]) << 8) | b[11]);
  return 1;
}

// Example: 1,000,000 bytes in 2,400 frames gives 416 bytes a frame; at 44100 Hz, Layer III, MPEG
// 1, that is 44100 × 416 / 144000 = 127 kbit/s.
long mp3_vbr_bitrate(long long size, long frames, long sample_rate, int layer, double version) {
  long long per_frame = frames > 0 ? size / frames : 1;
  // Bytes per frame are 48 x bitrate / rate for Layer I, 144 x for Layers II and III, and
  // 72 x for Layer III of MPEG 2 and 2.5 (half the samples per frame).
  int divisor = layer == 1 ? 48 : (layer == 3 && version != 1.0) ? 72 : 144;
  return static_cast<long>(static_cast<long long>(sample_rate) * per_frame / (divisor * 1000LL));
}

long long mp3_length_ms(long long size, long bitrate) {
  // Bits divided by kbit/s gives milliseconds: 4,000,000 bytes at 128 is 250,000 ms. A bitrate of
  // 0 counts as 1.
  return size * 8 / (bitrate > 0 ? bitrate : 1);
}

int mp3_read_info(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  long long size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  long long modified = (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
  // A cache hit needs the same path (case ignored), write time and size; an edited file misses
  // even when its path matches.
  if (mp3_cache.path[0] && !_stricmp(mp3_cache.path, path) && mp3_cache.modified == modified &&
      mp3_cache.size == size)
    return 1;
  mp3_cache.path[0] = 0;
  // An empty file is refused before it is opened.
  if (size <= 0) return 0;
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  mp3_file_reads++;
  char buffer[4096];
  // The buffer lives on this stack frame, so f is closed before every return below.
  setvbuf(f, buffer, _IOFBF, sizeof buffer);
  mp3_info info = {};
  info.size = size;
  info.modified = modified;
  // -1 marks an absent track or genre; {} zeroes everything else, including frames and vbr.
  info.track = info.genre = -1;
  int found = 0;
  long at = 0;
  // Positions 0 to 204800 are tried in turn, each with a seek and a 4-byte read. The first header
  // that decodes wins, and the decode fills info's frame fields.
  for (long position = 0; position <= 204800; position++) {
    unsigned char b[4];
    if (fseek(f, position, SEEK_SET) || fread(b, 1, 4, f) != 4) break;
    uint32_t header = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    // Checking b[0] first skips the decode at most offsets.
    if (b[0] == 0xFF && mp3_header_decode(header, &info)) {
      found = 1;
      at = position;
      break;
    }
  }
  if (!found) {
    fclose(f);
    return 0;
  }
  int single = info.mode == 3;
  // Side-information bytes that follow the 4 header bytes: fewer for a single-channel frame and
  // for MPEG 2 and 2.5.
  long side = info.version == 1.0 ? (single ? 17 : 32) : (single ? 9 : 17);
  // The place of a Xing header must be there in full: a frame too near the file's end is
  // no frame of a file that can be read.
  unsigned char xing[12];
  // Example: for an MPEG 1 stereo frame at offset 0, the Xing check reads bytes 36 to 47.
  if (fseek(f, at + 4 + side, SEEK_SET) || fread(xing, 1, 12, f) != 12) {
    fclose(f);
    return 0;
  }
  // An announced count makes the file variable-bitrate, whatever it counts: a count that is
  // not positive gives one byte a frame.
  long frames = 0;
  int counted = 0;
  // Only a header with flag bit 0 set makes the file variable-bitrate.
  if (mp3_read_xing(xing, &frames, &counted) && counted) {
    info.frames = frames;
    info.vbr = 1;
  }
  unsigned char tag[128];
  // _fseeki64 reaches the tag even when the size does not fit in a long.
  if (size >= 128 && !_fseeki64(f, size - 128, SEEK_SET) && fread(tag, 1, 128, f) == 128 &&
      !memcmp(tag, "TAG", 3)) {
    tag_text(info.title, tag + 3, 30);
    tag_text(info.artist, tag + 33, 30);
    tag_text(info.album, tag + 63, 30);
    tag_text(info.year, tag + 93, 4);
    // ID3v1.1: a zero at byte 125 followed by a nonzero byte 126 makes byte 126 the track and cuts
    // the comment to 28 bytes.
    if (tag[125] == 0 && tag[126] != 0) {
      tag_text(info.comment, tag + 97, 28);
      info.track = tag[126];
    } else {
      tag_text(info.comment, tag + 97, 30);
    }
    // A genre byte past the table's end reads as "" in id_mp3.
    info.genre = tag[127];
  }
  fclose(f);
  // A variable-bitrate file replaces the first frame's bitrate with the file-wide average.
  if (info.vbr)
    info.bitrate = mp3_vbr_bitrate(size, info.frames, info.sample_rate, info.layer, info.version);
  // The length is computed from the whole size, tag bytes included.
  info.length = mp3_length_ms(size, info.bitrate);
  str_copy(info.path, path, sizeof info.path);
  // The whole record is stored only on success, path included, so a later call can match it.
  mp3_cache = info;
  return 1;
}

// $mp3(file).property
int id_mp3(ID_HANDLER_ARGS) {
  (void)run;
  // Any step other than ID_STEP_COMPUTE is returned unchanged.
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  char name[MAX_PATH];
  str_copy(name, identifier_param_text(word, 1), sizeof name);
  str_unquote(name);
  // An empty name, after its quotes are removed, is an invalid-parameters error.
  if (!name[0]) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  char drive[_MAX_DRIVE], dir[_MAX_DIR], stem[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(name, drive, dir, stem, extension);
  char path[MAX_PATH * 2];
  // A name with no drive and no folder is looked up in mp3s_dir, and a name with no extension gets
  // ".mp3": "song" becomes mp3s_dir + "song.mp3".
  snprintf(path, sizeof path, "%s%s%s%s%s", drive[0] || dir[0] ? "" : mp3s_dir, drive, dir, stem,
           extension[0] ? extension : ".mp3");
  if (!mp3_read_info(path)) return id_finish(first, word, 2);
  const mp3_info& m = mp3_cache;
  char text[TEXT_MAX];
  text[0] = 0;
  // Indexed by mode & 3, so every value has an entry.
  static const char* const modes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Single Channel"};
  if (id_property_is(word, "album")) str_copy(text, m.album, sizeof text);
  else if (id_property_is(word, "title")) str_copy(text, m.title, sizeof text);
  else if (id_property_is(word, "artist")) str_copy(text, m.artist, sizeof text);
  else if (id_property_is(word, "year")) str_copy(text, m.year, sizeof text);
  else if (id_property_is(word, "comment")) str_copy(text, m.comment, sizeof text);
  else if (id_property_is(word, "genre")) str_copy(text, mp3_genre_name(m.genre), sizeof text);
  else if (id_property_is(word, "track")) {
    // An absent track (-1) gives an empty result.
    if (m.track >= 0) snprintf(text, sizeof text, "%d", m.track);
  } else if (id_property_is(word, "length")) snprintf(text, sizeof text, "%lld", m.length);
  else if (id_property_is(word, "version"))
    snprintf(text, sizeof text, "MPEG %0.1f Layer %d", m.version, m.layer);
  else if (id_property_is(word, "bitrate")) snprintf(text, sizeof text, "%ld", m.bitrate);
  else if (id_property_is(word, "vbr") || id_property_is(word, "variable"))
    return id_finish(first, word, id_result_truth(result, m.vbr));
  else if (id_property_is(word, "sample")) snprintf(text, sizeof text, "%ld", m.sample_rate);
  else if (id_property_is(word, "mode")) str_copy(text, modes[m.mode & 3], sizeof text);
  else if (id_property_is(word, "copyright")) return id_finish(first, word, id_result_truth(result, m.copyright));
  else if (id_property_is(word, "private")) return id_finish(first, word, id_result_truth(result, m.private_bit));
  else if (id_property_is(word, "crc")) return id_finish(first, word, id_result_truth(result, m.crc));
  // An unknown property also ends here, with the empty text.
  return id_finish(first, word, id_result_cut(result, text));
}
