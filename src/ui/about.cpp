/*
 * Runs the about box and decides at start-up whether it opens. The box shows the version text, one
 * of two bitmap resources picked by the [about] "tazel" setting, and an icon that timer 124 lifts
 * in a short hop; a click on the picture plays a sound resource, and five presses of the hidden
 * button flip the setting and swap the picture. Its state lives in file-scope variables that
 * WM_INITDIALOG resets, and about_close saves the "show" box and frees the bitmap before ending
 * the dialog.
 */
#include "ui/about.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/help.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/pictures.h"
#include "ui/toolbar.h"
#include "ui/url_list.h"

int about_shown_at_startup;

namespace {

constexpr int DIALOG_ABOUT = 10;
constexpr int ABOUT_ICON = 150;
constexpr int ABOUT_VERSION = 152;
constexpr int ABOUT_INTRODUCTION = 156;
constexpr int ABOUT_PICTURE = 158;
constexpr int ABOUT_AUTHOR = 159;
constexpr int ABOUT_ADDRESS = 161;
constexpr int ABOUT_VISIT = 162;
constexpr int ABOUT_SHOW = 163;
constexpr int ABOUT_HIDDEN = 164;
constexpr int PICTURE_FIRST = 24;
constexpr int PICTURE_SECOND = 25;
constexpr int SOUND_RESOURCE = 40;
// The hidden button's caption walks through these letters; the length without the terminator,
// five, is how many presses flip the picture setting.
const char HIDDEN_WORD[] = "tazel";

constexpr UINT_PTR ICON_TIMER = 124;
constexpr UINT ICON_TIMER_MS = 100;
constexpr int HELP_INTRODUCTION = 20;
constexpr int HELP_AUTHOR = 1070;

HBITMAP picture;
int picture_width, picture_height;
int hidden_presses;
// Pointer into the locked sound resource, found at the first click and kept for the rest of the
// run; a locked resource is not freed.
const void* sound_data;
int icon_ticks;     // ticks of timer 124 since the dialog opened
int icon_offset;    // how far the icon is lifted now, in pixels

// The rectangle the icon is drawn in, the room it is lifted into included.
RECT icon_area(HWND dialog) {
  RECT r = {0, 0, 0, 0};
  HWND frame = GetDlgItem(dialog, ABOUT_ICON);
  if (!frame) return r;
  GetWindowRect(frame, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  r.top -= about_icon_offset(-1);
  r.right = r.left + GetSystemMetrics(SM_CXICON);
  r.bottom = r.top + about_icon_offset(-1) + GetSystemMetrics(SM_CYICON);
  return r;
}

// Advances the tick count and repaints only when the lift changes, so during ticks 7 to 29 of each
// cycle the timer causes no painting.
void icon_timer_tick(HWND dialog) {
  int offset = about_icon_offset(++icon_ticks);
  if (offset == icon_offset) return;
  icon_offset = offset;
  RECT r = icon_area(dialog);
  InvalidateRect(dialog, &r, TRUE);
}

// Stops the icon's effect, the icon back in its place.
void icon_effect_stop(HWND dialog) {
  KillTimer(dialog, ICON_TIMER);
  if (!icon_offset) return;
  icon_offset = 0;
  RECT r = icon_area(dialog);
  InvalidateRect(dialog, &r, TRUE);
}

// A help file that is missing is reported in the Status window.
struct help_report_hook {
  help_report_hook() {
    help_missing_report = [](const char* text) {
      if (status_window) window_print(status_window, text, colour_info);
    };
  }
} help_report_hook_set;

// The old bitmap is deleted first so a reload after the hidden toggle does not leak; when
// GetObjectA fails, the sizes of the last successful load stay.
void picture_load_pair() {
  if (picture) DeleteObject(picture);
  picture = nullptr;
  char tazel[TEXT_MAX];
  GetPrivateProfileStringA("about", "tazel", "off", tazel, sizeof tazel, ini_path);
  picture = bitmap_from_resource(_stricmp(tazel, "on") == 0 ? PICTURE_SECOND : PICTURE_FIRST);
  BITMAP info = {};
  if (picture && GetObjectA(picture, sizeof info, &info)) {
    picture_width = info.bmWidth;
    picture_height = info.bmHeight;
  }
}

// A failed lookup leaves sound_data null and is retried at the next click. SND_NOSTOP keeps a
// sound that is already playing, and SND_NODEFAULT plays nothing when this one fails.
void sound_play() {
  if (!sound_data) {
    HRSRC found = FindResourceA(app_instance, MAKEINTRESOURCEA(SOUND_RESOURCE), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(app_instance, found) : nullptr;
    sound_data = loaded ? LockResource(loaded) : nullptr;
  }
  if (sound_data)
    sndPlaySoundA(static_cast<const char*>(sound_data),
                  SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP);
}

// The box is stored as "imaginary" when checked and "magnitude" otherwise; about_startup_check
// opens the box for any value but "magnitude".
void about_close(HWND dialog, int result) {
  int show = IsDlgButtonChecked(dialog, ABOUT_SHOW) == BST_CHECKED;
  ini_write("about", "show", show ? "imaginary" : "magnitude", ini_path);
  KillTimer(dialog, 123);
  KillTimer(dialog, 124);
  if (picture) DeleteObject(picture);
  picture = nullptr;
  EndDialog(dialog, result);
}

INT_PTR CALLBACK about_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      char text[TEXT_MAX];
      snprintf(text, sizeof text, "Varn %s", version_text);
      SetDlgItemTextA(dialog, ABOUT_VERSION, text);
      picture_load_pair();
      hidden_presses = 0;
      int toggle = 0;
      about_hidden_caption(0, text, &toggle);
      SetDlgItemTextA(dialog, ABOUT_HIDDEN, text);
      char show[TEXT_MAX];
      GetPrivateProfileStringA("about", "show", "imaginary", show, sizeof show, ini_path);
      CheckDlgButton(dialog, ABOUT_SHOW,
                     _stricmp(show, "imaginary") == 0 ? BST_CHECKED : BST_UNCHECKED);
      icon_ticks = 0;
      icon_offset = 0;
      SetTimer(dialog, ICON_TIMER, ICON_TIMER_MS, nullptr);
      dialog_place(dialog, dialog_place_mode);
      palette_realize(dialog);
      return TRUE;
    }
    case WM_TIMER:
      if (wparam == ICON_TIMER) icon_timer_tick(dialog);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(dialog, &paint);
      HWND frame = GetDlgItem(dialog, ABOUT_ICON);
      if (frame) {
        RECT r;
        GetWindowRect(frame, &r);
        POINT at = {r.left, r.top};
        ScreenToClient(dialog, &at);
        DrawIcon(dc, at.x, at.y - icon_offset, LoadIconA(app_instance, MAKEINTRESOURCEA(1)));
      }
      EndPaint(dialog, &paint);
      if (picture)
        picture_paint_in_dialog(dialog, ABOUT_PICTURE, picture, picture_width, picture_height);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      // The short casts keep coordinates left of or above the client area negative; the picture
      // control's rectangle is mapped to client coordinates before the test.
      POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      RECT r;
      GetWindowRect(GetDlgItem(dialog, ABOUT_PICTURE), &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      if (PtInRect(&r, at)) sound_play();
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
          about_close(dialog, LOWORD(wparam));
          return TRUE;
        case ABOUT_INTRODUCTION:
          icon_effect_stop(dialog);
          help_show_topic(HELP_INTRODUCTION);
          return TRUE;
        case ABOUT_AUTHOR:
          icon_effect_stop(dialog);
          help_show_topic(HELP_AUTHOR);
          return TRUE;
        case ABOUT_VISIT: {
          icon_effect_stop(dialog);
          char address[TEXT_MAX] = "";
          GetDlgItemTextA(dialog, ABOUT_ADDRESS, address, sizeof address);
          if (address[0]) open_url(address, 0);
          else sound_beep(0);
          return TRUE;
        }
        // Each press advances the caption by one letter; the fifth press returns toggle 1, resets
        // the count and caption, flips [about] "tazel" between "on" and "off", reloads the picture
        // and repaints the whole dialog.
        case ABOUT_HIDDEN: {
          char caption[8];
          int toggle = 0;
          about_hidden_caption(++hidden_presses, caption, &toggle);
          SetDlgItemTextA(dialog, ABOUT_HIDDEN, caption);
          if (toggle) {
            hidden_presses = 0;
            char tazel[TEXT_MAX];
            GetPrivateProfileStringA("about", "tazel", "off", tazel, sizeof tazel, ini_path);
            ini_write("about", "tazel", _stricmp(tazel, "on") == 0 ? "off" : "on", ini_path);
            picture_load_pair();
            InvalidateRect(dialog, nullptr, TRUE);
          }
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Trace: tick 33 is at 3 in the 30-tick cycle and gives hop[3] = 6; tick 10 is past the seven hop
// ticks and gives 0; a negative tick gives 6, which icon_area uses to size the repaint.
int about_icon_offset(int tick) {
  // Every three seconds the icon hops: up by two pixels a tick, then down again.
  static const int hop[] = {0, 2, 4, 6, 6, 4, 2};
  constexpr int HOP_TICKS = sizeof hop / sizeof hop[0];
  constexpr int CYCLE = 30;
  if (tick < 0) return 6;
  int at = tick % CYCLE;
  return at < HOP_TICKS ? hop[at] : 0;
}

// With five letters, presses 3 gives "&" and HIDDEN_WORD[3]; presses 5 or more sets *toggle and
// starts over at index 0. out must hold the eight bytes snprintf is given.
void about_hidden_caption(int presses, char* out, int* toggle) {
  int letters = static_cast<int>(sizeof HIDDEN_WORD - 1);
  *toggle = presses >= letters;
  int at = presses >= letters ? 0 : presses;
  snprintf(out, 8, "&%c", HIDDEN_WORD[at]);
}

// Any value but "magnitude", compared without case and "imaginary" when missing, opens the box;
// posting the command makes it open from the message loop after this call returns.
void about_startup_check() {
  char show[TEXT_MAX];
  GetPrivateProfileStringA("about", "show", "imaginary", show, sizeof show, ini_path);
  if (_stricmp(show, "magnitude") != 0) {
    about_shown_at_startup = 1;
    PostMessageA(main_window, WM_COMMAND, 133, 0);
  } else {
    connect_request();
  }
}

void about_dialog_run() { run_dialog(main_window, DIALOG_ABOUT, about_proc); }
