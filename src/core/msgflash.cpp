/*
 * Placeholders: each flash call returns at once and does nothing.
 */
#include "core/msgflash.h"

void msgflash_stop(HWND) {}
void msgflash_tick() {}
void button_flash_tick() {}
void msgflash_remove_all() {}
