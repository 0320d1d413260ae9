// The CRC-32 of files and blocks of bytes ($crc).
#pragma once
#include <cstddef>

// The CRC-32 (reflected polynomial 0xEDB88320) of a file's contents into *crc; 0 when the
// file cannot be read (*crc is then 0).
int crc32_of_file(const char* path, unsigned long* crc);
// The CRC-32 of a block of bytes, continuing from `crc` (0 to begin).
unsigned long crc32_update(unsigned long crc, const void* data, size_t size);
