/*
 * Computes the CRC-32 of byte blocks and files. crc32_update builds its 256-entry table on first
 * use, and crc32_of_file feeds the file to it block by block, starting from 0.
 */
#include "script/crc32.h"

#include <cstdio>

unsigned long crc32_update(unsigned long crc, const void* data, size_t size) {
  static unsigned long table[256];
  static bool ready = false;
  if (!ready) {
    for (unsigned long n = 0; n < 256; n++) {
      unsigned long c = n;
      for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // The register is inverted on entry and on return, so a returned CRC can be passed back in to
  // continue over the next block.
  crc = ~crc & 0xFFFFFFFFUL;
  for (size_t i = 0; i < size; i++) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc & 0xFFFFFFFFUL;
}

int crc32_of_file(const char* path, unsigned long* crc) {
  *crc = 0;
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  unsigned char block[8192];
  size_t got;
  unsigned long value = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) value = crc32_update(value, block, got);
  // A read error also ends the loop, so ferror tells it from the file's end and no partial CRC is
  // reported.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return 0;
  *crc = value;
  return 1;
}
