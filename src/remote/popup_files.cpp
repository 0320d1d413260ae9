#include "remote/popup_files.h"

void popup_files_load_all() {}

void popup_files_save_list(int) {}

script_file_rec* popup_files = nullptr;
