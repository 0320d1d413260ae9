/*
 * Makes a custom window's drawing bitmap when the picture option is set, and remakes it on each
 * resize.
 */
#include "remote/custom_window.h"

#include "core/window_rec.h"
#include "remote/picture.h"

void custom_window_setup(window_rec* rec) {
  if (!rec) return;
  if (window_create_custom_options & CUSTOM_PICTURE) {
    // This flag lets custom_window_resize remake the bitmap later.
    rec->picture_window = 1;
    draw_window_bitmap_create(rec);
  }
}

void custom_window_resize(window_rec* rec) {
  if (rec && rec->picture_window) draw_window_bitmap_create(rec);
}
