// A cache of the reads of the configuration file that a new window makes (defined with the
// settings primitives in settings.cpp).
#pragma once
#include <cstddef>

// Reads a value of the configuration file (ini_path) as GetPrivateProfileStringA does, through
// a cache: the key names of each section read are kept, so a key the file does not hold
// gives `fallback` without reading the file, and the values found are kept too. Every
// ini_write (to any file) empties the cache, and so does a change of the file's time or size
// or of ini_path. Used for the many reads made when a window opens, each of which would
// otherwise open the file (and parse it again when it was written in the last seconds).
void ini_get(const char* section, const char* key, const char* fallback, char* out, size_t size);
// Empties the cache of ini_get.
void ini_cache_forget();
