/*
 * Makes scroll bar controls answer a plain WM_PAINT by copying a bitmap kept for a bar that looked
 * exactly the same, instead of having the control paint again. Attaching stores the control's own
 * window procedure in a window property and puts scrollbar_cache_proc in its place; that procedure
 * finds the original through the property and passes every message on to it. On a miss, the
 * control paints into a new memory bitmap, and up to 8 such bitmaps are shared by all attached
 * bars, the least recently used going first. The bitmaps are dropped when the theme, system
 * colours or settings change, and when the last attached bar is destroyed.
 */
#include "ui/scrollbar_cache.h"

#include <cstring>
#include <vector>

namespace {

// Holds the control's original window procedure; its presence also marks a bar as attached, so a
// second attach does nothing.
constexpr const char* PROC_PROPERTY = "VarnScrollbarProc";
constexpr size_t PICTURES_MAX = 8;

// The system colours a scroll bar is drawn in; a change of any of them makes a new look.
constexpr int LOOK_COLOURS[8] = {COLOR_SCROLLBAR,  COLOR_BTNFACE,    COLOR_BTNHIGHLIGHT,
                                 COLOR_BTNSHADOW,  COLOR_3DDKSHADOW, COLOR_3DLIGHT,
                                 COLOR_BTNTEXT,    COLOR_GRAYTEXT};

// A kept bitmap selected into its own memory DC; used is the use_clock value of its last find or
// make, so the smallest value marks the least recently used.
struct picture {
  scrollbar_look look;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old_bitmap;
  unsigned long long used;
};

std::vector<picture> pictures;
// Bars subclassed and not yet destroyed; when it falls to 0 the pictures are freed.
int attached;
unsigned long long use_clock;
scrollbar_cache_stats stats;

void picture_free(picture& p) {
  // The original bitmap goes back into the DC first, because GDI cannot delete a bitmap while it
  // is selected into a DC.
  SelectObject(p.dc, p.old_bitmap);
  DeleteObject(p.bitmap);
  DeleteDC(p.dc);
}

void pictures_free() {
  for (picture& p : pictures) picture_free(p);
  pictures.clear();
}

picture* picture_find(const scrollbar_look& look) {
  for (picture& p : pictures)
    if (memcmp(&p.look, &look, sizeof look) == 0) {
      p.used = ++use_clock;
      return &p;
    }
  return nullptr;
}

// Has the control paint its picture into a bitmap like `like`, and keeps it (the least used
// picture goes when the cache is full).
picture* picture_make(HWND bar, WNDPROC proc, const scrollbar_look& look, HDC like) {
  HDC dc = CreateCompatibleDC(like);
  // The bitmap is made compatible with the paint DC, not with the new memory DC, whose initial
  // bitmap is monochrome and would give a monochrome picture.
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(like, look.width, look.height) : nullptr;
  if (!bitmap) {
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  // The original procedure is called directly with the memory DC in wparam, so the control paints
  // into the bitmap without passing through the cache again.
  CallWindowProcA(proc, bar, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  // Eviction happens after the new picture is painted; for example, with 8 kept pictures whose
  // used values are 3 to 10, the one at 3 is freed.
  if (pictures.size() >= PICTURES_MAX) {
    size_t oldest = 0;
    for (size_t i = 1; i < pictures.size(); i++)
      if (pictures[i].used < pictures[oldest].used) oldest = i;
    picture_free(pictures[oldest]);
    pictures.erase(pictures.begin() + static_cast<long>(oldest));
  }
  pictures.push_back({look, dc, bitmap, old_bitmap, ++use_clock});
  // push_back may reallocate, so a picture pointer is only good until the next make; callers use
  // it at once.
  return &pictures.back();
}

// WM_PAINT of a bar that looks as a kept picture does (or as one that can be kept): the
// picture is copied. 0 leaves the paint to the control.
int paint_from_cache(HWND bar, WNDPROC proc) {
  scrollbar_look look;
  if (!scrollbar_look_of(bar, &look)) {
    stats.passed++;
    return 0;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  // Without a paint DC the paint counts as handled and the control is not asked to paint.
  if (!dc) return 1;
  picture* kept = picture_find(look);
  if (kept) {
    stats.copied++;
  } else {
    kept = picture_make(bar, proc, look, dc);
    stats.drawn++;
  }
  // When no bitmap could be made, the control paints straight into the paint DC.
  if (kept)
    BitBlt(dc, 0, 0, look.width, look.height, kept->dc, 0, 0, SRCCOPY);
  else
    CallWindowProcA(proc, bar, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  EndPaint(bar, &paint);
  return 1;
}

LRESULT CALLBACK scrollbar_cache_proc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = reinterpret_cast<WNDPROC>(GetPropA(bar, PROC_PROPERTY));
  // After WM_NCDESTROY removes the property, any later message goes to the default procedure.
  if (!proc) return DefWindowProcA(bar, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      // Only a paint with no DC in wparam is served from the cache; one that brings its own DC
      // goes to the control unchanged.
      if (!wparam && paint_from_cache(bar, proc)) return 0;
      break;
    case WM_THEMECHANGED:
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // The theme is not part of the look, so every picture is dropped; the message still reaches
      // the control.
      pictures_free();
      break;
    case WM_NCDESTROY:
      // The original procedure is restored before the message is passed on, so the control
      // finishes its destruction on its own procedure.
      SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
      RemovePropA(bar, PROC_PROPERTY);
      if (--attached <= 0) {
        attached = 0;
        pictures_free();
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(proc, bar, message, wparam, lparam);
}

}  // namespace

void scrollbar_cache_attach(HWND scrollbar) {
  if (!scrollbar || GetPropA(scrollbar, PROC_PROPERTY)) return;
  LONG_PTR proc = GetWindowLongPtrA(scrollbar, GWLP_WNDPROC);
  // If the property cannot be stored, the bar stays as it was; the property must exist before the
  // swap, since the new procedure reads it on its first message.
  if (!proc || !SetPropA(scrollbar, PROC_PROPERTY, reinterpret_cast<HANDLE>(proc))) return;
  SetWindowLongPtrA(scrollbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(scrollbar_cache_proc));
  attached++;
}

int scrollbar_look_of(HWND scrollbar, scrollbar_look* out) {
  // Cleared first, so even a look returned early holds zeros in every unset field.
  memset(out, 0, sizeof *out);
  // A bar being used or pointed at may be drawn pressed or highlighted.
  if (GetCapture() == scrollbar || GetFocus() == scrollbar) return 0;
  RECT window;
  POINT cursor;
  if (!GetWindowRect(scrollbar, &window)) return 0;
  // A bar under the cursor may be drawn hot-tracked.
  if (GetCursorPos(&cursor) && PtInRect(&window, cursor)) return 0;
  RECT client;
  GetClientRect(scrollbar, &client);
  out->width = client.right - client.left;
  out->height = client.bottom - client.top;
  if (out->width <= 0 || out->height <= 0) return 0;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(scrollbar, SB_CTL, &info)) return 0;
  out->min = info.nMin;
  out->max = info.nMax;
  out->page = static_cast<int>(info.nPage);
  out->pos = info.nPos;
  SCROLLBARINFO bar = {};
  bar.cbSize = sizeof bar;
  if (!GetScrollBarInfo(scrollbar, OBJID_CLIENT, &bar)) return 0;
  // Any pressed arrow, thumb or track part makes the look unusable.
  for (int i = 0; i < 6; i++) {
    if (bar.rgstate[i] & STATE_SYSTEM_PRESSED) return 0;
    out->states[i] = bar.rgstate[i];
  }
  out->style = GetWindowLongA(scrollbar, GWL_STYLE);
  out->enabled = IsWindowEnabled(scrollbar) ? 1 : 0;
  for (int i = 0; i < 8; i++) out->colours[i] = GetSysColor(LOOK_COLOURS[i]);
  return 1;
}

scrollbar_cache_stats scrollbar_cache_stats_get() {
  // A copy, with the count of pictures taken as they stand now.
  scrollbar_cache_stats now = stats;
  now.pictures = static_cast<int>(pictures.size());
  return now;
}
