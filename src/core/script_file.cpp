/*
 * Defines the three script file list heads, each empty until loading fills it.
 */
#include "core/script_file.h"

script_file_rec* alias_files = nullptr;
script_file_rec* popup_files = nullptr;
script_file_rec* remote_files = nullptr;
