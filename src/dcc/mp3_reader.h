// The MP3 reader: ID3 tags and MPEG properties of MP3 files ($mp3).
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/identifier.h"

struct mp3_info {
  char path[260];
  long long modified;
  long long size;             // the file size, the tag included
  char title[31], artist[31], album[31], year[5], comment[31];
  int track;                  // -1 when absent
  int genre;                  // -1 when absent
  double version;             // 1, 2 or 2.5
  int layer;                  // 1 to 3
  long bitrate;               // kbit/s (the average of a variable-bitrate file)
  long sample_rate;           // Hz
  int mode;                   // channel mode bits: 0 stereo, 1 joint, 2 dual, 3 single
  int copyright, private_bit, crc;   // the header's bits as they stand (crc: the protection bit)
  long frames;                // the Xing frame count, 0 without one
  int vbr;
  long long length;           // play length in milliseconds
};

// The result of the last file read.
extern mp3_info mp3_cache;

// Reads a file's tag and first frame into mp3_cache (reused when the path, modification
// time and size match). 1 when the file has a valid frame.
int mp3_read_info(const char* path);
// 1 when the 12 bytes hold a Xing header; *frames gets its frame count (0 without one) and
// *counted whether the header announces one (a count of 0 is a count all the same).
int mp3_read_xing(const unsigned char* bytes, long* frames, int* counted = nullptr);
// Decodes a frame header (most significant byte first) into info; 0 when it is not a
// valid header.
int mp3_header_decode(uint32_t header, mp3_info* info);
// The average bitrate of a variable-bitrate file and the play length of any file.
long mp3_vbr_bitrate(long long size, long frames, long sample_rate, int layer, double version);
long long mp3_length_ms(long long size, long bitrate);
// The genre name of a number; "" out of range.
const char* mp3_genre_name(int genre);
// Reads the files read so far (tests): the number of times a file was opened.
extern int mp3_file_reads;

// Identifier handlers (convention: script/identifier.h).
int id_mp3(ID_HANDLER_ARGS);
