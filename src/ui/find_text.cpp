/*
 * Runs the modal Find Text dialog for a text window and searches that window's stored lines. The
 * dialog proc fills its combo box from the [findtext2] history. Each Next or Previous moves the
 * typed text to the top of the list, copies it to find_text_last, rewrites the history and calls
 * find_text_show_match. That search ignores case and codes on both sides, rewraps the lines first
 * when they were wrapped for another width, and scrolls to the first match past the scroll
 * position.
 */
#include "ui/find_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/dialog.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/child_window.h"

// Holds at most FIND_TEXT_MAX characters plus the terminator; when set, it takes the n0 slot when
// the dialog fills its list.
char find_text_last[91];

namespace {

constexpr int FIND_COMBO = 130;
constexpr int FIND_NEXT = 133;
constexpr int FIND_PREV = 135;
constexpr int FIND_TEXT_MAX = 90;
constexpr int HISTORY_READ = 10;
constexpr int HISTORY_KEYS = 15;

// Only ASCII letters change; other bytes, including those above 127, stay as they are.
void lower(char* text) {
  for (; *text; text++)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

std::string combo_item(HWND combo, int index) {
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(strlen(text.c_str()));
  return text;
}

// Lines wrapped for another width are wrapped again before they are searched.
void rewrap_if_needed(window_rec* rec) {
  RECT area = rec->text_rect;
  if (area.left == -1 && rec->hwnd) window_text_rect(rec->hwnd, &area, 0);
  int looked = 0;
  // Walks back from the last line (the head's prev) over at most 64 lines. The first non-marker
  // line with a nonzero w5 decides: if it equals the area's right edge, the wrap is kept;
  // otherwise the whole window is rewrapped and stays at its end if it was there.
  for (const line_list* node = rec->lines ? rec->lines->prev : nullptr; node && looked < 64;
       looked++) {
    if (node->w5 != 0 && node->w8 != LINE_KIND_MARKER) {
      if (node->w5 == area.right) return;
      int at_end = window_text_at_end(rec);
      window_rewrap(rec);
      window_text_scroll_sync(rec, at_end);
      return;
    }
    if (node == rec->lines) break;
    node = node->prev;
  }
}

INT_PTR CALLBACK find_text2_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  HWND combo = GetDlgItem(dialog, FIND_COMBO);
  switch (message) {
    case WM_INITDIALOG: {
      SendMessageA(combo, CB_LIMITTEXT, FIND_TEXT_MAX, 0);
      for (int i = 0; i < HISTORY_READ; i++) {
        char key[8], text[FIND_TEXT_MAX + 1];
        snprintf(key, sizeof key, "n%d", i);
        GetPrivateProfileStringA("findtext2", key, "", text, sizeof text, ini_path);
        // A text searched earlier in this run takes the first slot instead of the stored n0.
        if (i == 0 && find_text_last[0]) str_copy(text, find_text_last, sizeof text);
        // Empty keys and entries already listed (matched without regard to case) are skipped, so
        // the list holds no duplicates.
        if (!text[0] || SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text)) != CB_ERR)
          continue;
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      }
      if (SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) SendMessageA(combo, CB_SETCURSEL, 0, 0);
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case FIND_NEXT:
        case FIND_PREV: {
          char text[FIND_TEXT_MAX + 1];
          GetWindowTextA(combo, text, sizeof text);
          if (!text[0]) {
            sound_beep(0);
            return TRUE;
          }
          LRESULT same = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text));
          if (same != CB_ERR) SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(same), 0);
          SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
          SetWindowTextA(combo, text);
          str_copy(find_text_last, text, sizeof find_text_last);
          find_text2_history_save(dialog);
          if (!find_text_show_match(LOWORD(wparam) == FIND_NEXT ? 1 : 0)) sound_beep(0);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL:
          find_text2_history_save(dialog);
          EndDialog(dialog, LOWORD(wparam));
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void find_text2_history_save(HWND dialog) {
  HWND combo = GetDlgItem(dialog, FIND_COMBO);
  char current[FIND_TEXT_MAX + 1];
  GetWindowTextA(combo, current, sizeof current);
  text_strip_codes(current, 15);
  // A null key clears the whole [findtext2] section, so keys left from a longer earlier list do
  // not survive.
  WritePrivateProfileStringA("findtext2", nullptr, nullptr, ini_path);
  int written = 0;
  char key[8];
  if (current[0]) {
    ini_write("findtext2", "n0", current, ini_path);
    written++;
  }
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  // For example, current "foo" with the list "foo", "bar" writes n0=foo and n1=bar; the list's own
  // "foo" is skipped by the case-insensitive compare.
  for (int i = 0; i < count && written < HISTORY_KEYS; i++) {
    std::string item = combo_item(combo, i);
    if (item.empty() || !_stricmp(item.c_str(), current)) continue;
    snprintf(key, sizeof key, "n%d", written++);
    ini_write("findtext2", key, item.c_str(), ini_path);
  }
}

int find_text_show_match(int direction) {
  window_rec* rec = window_find_by_hwnd(active_window);
  if (!rec || !rec->lines || rec->line_count <= 0 || !find_text_last[0]) return 0;
  char wanted[FIND_TEXT_MAX + 1];
  str_copy(wanted, find_text_last, sizeof wanted);
  lower(wanted);
  rewrap_if_needed(rec);
  // The start line is the scroll position clamped to the last line: scroll_pos 7 with 5 lines
  // gives 4. The start line itself is never tested, because the loop steps before it compares.
  int index = rec->scroll_pos < rec->line_count ? rec->scroll_pos : rec->line_count - 1;
  line_list* node = rec->lines;
  for (int i = 0; node && i < index; i++) node = node->next;
  while (node) {
    if (direction) {
      node = node->next;
      index++;
    } else {
      // Backwards, the search ends at the first line; forwards, it ends when next is null.
      if (node == rec->lines) break;
      node = node->prev;
      index--;
    }
    if (!node) break;
    char text[LINE_TEXT_MAX + 1];
    str_copy(text, node->text ? node->text : "", sizeof text);
    text_strip_codes(text, 15);
    lower(text);
    if (!strstr(text, wanted)) continue;
    window_text_scroll_to(rec, index);
    return 1;
  }
  return 0;
}

void find_text_open(HWND window) {
  if (find_dialog_open || !window_find_by_hwnd(window)) return;
  find_dialog_open = 1;
  run_dialog(window, 420, find_text2_dialog_proc);
  find_dialog_open = 0;
}
