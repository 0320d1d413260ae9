/*
 * Keeps each window's font in the Fonts ini section as "face,size+weight,charset", makes and
 * applies it, and runs the font chooser. A channel or query reads its own "f"-plus-name key first,
 * then its kind's key, then a built-in default. window_fonts_load turns that value into an HFONT
 * with a measured line height, and window_fonts_apply pushes it into the window's controls and
 * rewraps. font_choose seeds the chooser from the window's current font, FontHook records "Set as
 * default" in file-scope state set just before ChooseFontA, and window_fonts_save writes the
 * result and reloads the windows it affects.
 */
#include "ui/fonts.h"

#include <commdlg.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/ini_cache.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/window.h"

// The font chooser's hook is exported by its plain name: a linker directive, so that the
// 32-bit build's name goes without its stdcall decoration ("@16").
#if defined(__i386__)
__attribute__((section(".drectve"), used)) static const char font_hook_export[] =
    " -export:FontHook=FontHook@16";
#else
// Other targets carry no stdcall decoration, so the plain name is exported.
__attribute__((section(".drectve"), used)) static const char font_hook_export[] =
    " -export:FontHook";
#endif

namespace {

// Size and weight are held together: the parser takes off hundreds as weight, so 412 reads as size
// 12, weight 400.
constexpr int DEFAULT_SIZE_AND_WEIGHT = 412;
constexpr int TEMPLATE_FONT = 480;
constexpr int TEMPLATE_FONT_ALTERNATE = 481;
constexpr int ID_KIND_TEXT = 101;
constexpr int ID_SET_DEFAULT = 102;
constexpr int HELP_FONT = 980;
constexpr int CHOOSER_SIZE_MIN = 5;
constexpr int CHOOSER_SIZE_MAX = 30;
// The kinds of a chooser request: what "Set as default" would set.
enum { KIND_OTHER = 0, KIND_CHANNEL = 1, KIND_QUERY = 2 };

// The chooser's request: its kind, and "Set as default" as it was at OK.
int chooser_kind;
int chooser_set_default;

// These values have no weight part: "FixedSys,12" parses to size 12, weight 0.
const char* kind_default(const window_rec* rec) {
  return rec->type == WINDOW_DCC ? "Ms Sans Serif,8" : "FixedSys,12";
}

bool has_own_key(const window_rec* rec) {
  return rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY;
}

// The keys of the kinds of window. A query whose nick makes one of them ("fstatus" for a
// query with "status") has no key of its own: it neither reads nor writes that kind's font.
bool is_kind_key(const char* key) {
  // The same eleven keys that font_kind_key returns, compared without regard to case.
  static const char* const kinds[] = {"fstatus", "fchannel", "fmessage", "fquery",
                                      "fdccs",   "fdccg",    "flist",    "ffinger",
                                      "fwwwlist", "fnotify", "flinks"};
  for (const char* kind : kinds)
    if (_stricmp(key, kind) == 0) return true;
  return false;
}

// A window that would have a key of its own but whose name makes a kind's key.
bool own_key_taken(const window_rec* rec) {
  // Builds the key as font_own_key does, but reports the clash that font_own_key hides by
  // returning "".
  if (!has_own_key(rec) || !rec->name[0] || _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0)
    return false;
  char name[WINDOW_NAME_SIZE + 2], key[WINDOW_NAME_SIZE + 8];
  snprintf(name, sizeof name, "f%s", rec->name);
  ini_key_safe(key, sizeof key, name);
  return is_kind_key(key);
}

// Windows that take a font from the same keys as rec.
bool same_kind(const window_rec* a, const window_rec* b) {
  // Windows with their own keys still count as the kind; reloading them reads their own key first,
  // so they keep their font.
  return strcmp(font_kind_key(a), font_kind_key(b)) == 0;
}

int screen_dpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void font_replace(window_rec* rec, const font_setting* font) {
  HDC screen = GetDC(nullptr);
  int height = 0;
  // The negated size tells font_create the value is in points. The old font is freed only after a
  // new one is made, so on failure rec keeps everything; line height and average width come from
  // the new font's metrics.
  HFONT made = font_create(screen, font->face, -font->size, font->weight, font->charset, &height);
  TEXTMETRICA metrics = {};
  if (made) {
    HGDIOBJ old = SelectObject(screen, made);
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, old);
  }
  if (screen) ReleaseDC(nullptr, screen);
  if (!made) return;
  if (rec->font) DeleteObject(rec->font);
  rec->font = made;
  str_copy(rec->font_name, font->face, sizeof rec->font_name);
  rec->font_size = font->size;
  rec->font_weight = font->weight;
  rec->font_charset = font->charset;
  rec->line_height = metrics.tmHeight;
  rec->char_width = metrics.tmAveCharWidth;
}

}  // namespace

// ---------------------------------------------------------------- stored values

void font_setting_parse(const char* value, font_setting* out) {
  // Reads "face,number,charset": the face is the text before the first comma, cut to FONT_FACE_MAX
  // and right-trimmed, and becomes "FixedSys" when empty.
  memset(out, 0, sizeof *out);
  out->charset = DEFAULT_CHARSET;
  if (!value) value = "";
  const char* comma = strchr(value, ',');
  size_t face_length = comma ? static_cast<size_t>(comma - value) : strlen(value);
  if (face_length > static_cast<size_t>(FONT_FACE_MAX)) face_length = FONT_FACE_MAX;
  memcpy(out->face, value, face_length);
  out->face[face_length] = 0;
  str_trim_right(out->face);
  if (!out->face[0]) str_copy(out->face, "FixedSys", sizeof out->face);
  long number = comma ? strtol(comma + 1, nullptr, 10) : 0;
  // A number outside 1..100000 falls back to 412. Hundreds go to the weight until at most 100 is
  // left: 712 gives size 12, weight 700; 200 gives size 100, weight 100.
  if (number <= 0 || number > 100000) number = DEFAULT_SIZE_AND_WEIGHT;
  int weight = 0;
  while (number > 100) {
    number -= 100;
    weight += 100;
  }
  out->size = static_cast<int>(number);
  out->weight = weight;
  const char* second = comma ? strchr(comma + 1, ',') : nullptr;
  // The charset is the third field masked to a byte; when that field is missing or empty, it stays
  // DEFAULT_CHARSET.
  if (second && second[1]) out->charset = atoi(second + 1) & 0xFF;
}

void font_setting_text(const font_setting* font, char* out, size_t size) {
  // Size and weight are stored summed: Arial at 10 points, weight 700, charset 0 becomes
  // "Arial,710,0".
  snprintf(out, size, "%s,%d,%d", font->face, font->size + font->weight, font->charset);
}

const char* font_kind_key(const window_rec* rec) {
  switch (rec->type) {
    case WINDOW_CHANNEL: return "fchannel";
    // Among queries, only the window named MESSAGE_WINDOW_NAME uses "fmessage"; types not listed
    // fall to "fstatus".
    case WINDOW_QUERY: return _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0 ? "fmessage" : "fquery";
    case WINDOW_DCC: return rec->subtype == DCC_GET ? "fdccg" : "fdccs";
    case WINDOW_CHANNELS_LIST: return "flist";
    case WINDOW_FINGER: return "ffinger";
    case WINDOW_URL_LIST: return "fwwwlist";
    case WINDOW_NOTIFY: return "fnotify";
    case WINDOW_LINKS: return "flinks";
    default: return "fstatus";
  }
}

// Only channels and queries other than the message window get "f" plus the name, made key-safe. A
// result equal to a kind's key is cleared, so a query named "status" gets no key of its own.
void font_own_key(const window_rec* rec, char* out, size_t size) {
  out[0] = 0;
  if (!has_own_key(rec) || !rec->name[0] || _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0) return;
  char name[WINDOW_NAME_SIZE + 2];
  snprintf(name, sizeof name, "f%s", rec->name);
  ini_key_safe(out, size, name);
  if (is_kind_key(out)) out[0] = 0;
}

void font_value_for(const window_rec* rec, char* out, size_t size) {
  char key[WINDOW_NAME_SIZE + 8];
  char value[100] = "";
  font_own_key(rec, key, sizeof key);
  // Lookup order is the window's own key, then its kind's key, then kind_default.
  if (key[0]) ini_get("Fonts", key, "", value, sizeof value);
  if (!value[0])
    ini_get("Fonts", font_kind_key(rec), kind_default(rec), value, sizeof value);
  str_copy(out, value, size);
}

// ---------------------------------------------------------------- making and applying

HFONT font_create(HDC dc, const char* face, int size, int weight, int charset, int* height) {
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : screen_dpi();
  // Negative sizes are points scaled by the DC's vertical DPI: -12 at 96 dpi gives MulDiv(12, 96,
  // 72) = 16, so the height is -16. Positive sizes are used directly as the character height in
  // pixels.
  int lf_height = size < 0 ? -MulDiv(-size, dpi, 72) : -size;
  // The default face is the system's fixed font itself (a raster font of one size), so a
  // system without a font of that name does not swap in a proportional one.
  bool fixed = face && _stricmp(face, "FixedSys") == 0;
  // FixedSys is the stock object, so size, weight and charset are not used for it.
  HFONT font = fixed ? static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT))
                     : CreateFontA(lf_height, 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                   static_cast<DWORD>(charset), OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                   face ? face : "");
  // height is written only when a DC is given and its metrics are read.
  if (font && height && dc) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    if (GetTextMetricsA(dc, &metrics)) *height = metrics.tmHeight;
    SelectObject(dc, old);
  }
  return font;
}

void window_fonts_load(window_rec* rec) {
  if (!rec) return;
  char value[100];
  font_value_for(rec, value, sizeof value);
  font_setting font;
  font_setting_parse(value, &font);
  font_replace(rec, &font);
}

void window_fonts_apply(window_rec* rec) {
  // Needs a window and a made font. The list box's item height follows the font's line height,
  // then the lines are rewrapped for the new width and the scroll stays at the end if it was
  // there.
  if (!rec || !rec->hwnd || !rec->font) return;
  if (rec->editbox) SendMessageA(rec->editbox, WM_SETFONT, reinterpret_cast<WPARAM>(rec->font), 1);
  if (rec->listbox) {
    SendMessageA(rec->listbox, WM_SETFONT, reinterpret_cast<WPARAM>(rec->font), 0);
    if (rec->line_height > 0) SendMessageA(rec->listbox, LB_SETITEMHEIGHT, 0, rec->line_height);
  }
  window_rewrap(rec);
  window_layout(rec->hwnd, LAYOUT_PARTS_CHANGED);
  window_text_scroll_sync(rec, window_text_at_end(rec));
  InvalidateRect(rec->hwnd, nullptr, TRUE);
  if (rec->listbox) InvalidateRect(rec->listbox, nullptr, TRUE);
}

void window_fonts_save(window_rec* rec, const font_setting* font, int as_default) {
  if (!rec || !font) return;
  char value[TEXT_MAX];
  font_setting_text(font, value, sizeof value);
  char own[WINDOW_NAME_SIZE + 8];
  font_own_key(rec, own, sizeof own);
  // There are three outcomes. A name that clashes with a kind key gets the font in memory only,
  // with nothing written. As default, or with no key of its own, the kind's key is written, the
  // own key is written with a null value, and every open window of that kind reloads, rec
  // included. Otherwise only the own key is written and only rec reloads.
  if (!as_default && own_key_taken(rec)) {
    // Its font is for this window alone and is not kept.
    font_replace(rec, font);
    window_fonts_apply(rec);
    return;
  }
  if (as_default || !own[0]) {
    ini_write("fonts", font_kind_key(rec), value, ini_path);
    if (own[0]) ini_write("fonts", own, nullptr, ini_path);
    // Every window that follows the kind's font takes it.
    for (window_rec* other = window_list; other; other = other->next) {
      if (!same_kind(other, rec) || !other->hwnd) continue;
      window_fonts_load(other);
      window_fonts_apply(other);
    }
    return;
  }
  ini_write("fonts", own, value, ini_path);
  window_fonts_load(rec);
  window_fonts_apply(rec);
}

void fonts_shared_free() {}

// ---------------------------------------------------------------- the chooser

UINT_PTR CALLBACK FontHook(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    // The kind label and the "Set as default" box are shown only for channel and query requests;
    // focus goes to the control after OK in tab order.
    case WM_INITDIALOG: {
      HWND text = GetDlgItem(dialog, ID_KIND_TEXT);
      if (chooser_kind == KIND_CHANNEL) {
        SetWindowTextA(text, "channel font");
      } else if (chooser_kind == KIND_QUERY) {
        SetWindowTextA(text, "query/chat font");
      } else {
        ShowWindow(GetDlgItem(dialog, ID_SET_DEFAULT), SW_HIDE);
        ShowWindow(text, SW_HIDE);
      }
      dialog_place(dialog, chooser_kind < 0 ? 30 : 7);
      HWND next = GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDOK), FALSE);
      if (next) SetFocus(next);
      return 0;
    }
    case WM_HELP:
      help_context = HELP_FONT;
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK)
        chooser_set_default = IsDlgButtonChecked(dialog, ID_SET_DEFAULT) == BST_CHECKED;
      return 0;
    default:
      return 0;
  }
}

int font_choose(HWND owner, window_rec* rec) {
  if (!rec) return 0;
  LOGFONTA logfont = {};
  logfont.lfHeight = -MulDiv(rec->font_size > 0 ? rec->font_size : 12, screen_dpi(), 72);
  logfont.lfWeight = rec->font_weight;
  logfont.lfCharSet = static_cast<BYTE>(rec->font_charset);
  str_copy(logfont.lfFaceName, rec->font_name, sizeof logfont.lfFaceName);
  // The face the window is drawn in, which the chooser's list holds: a stored face the system
  // lacks ("FixedSys" where there is none) was replaced by another when the font was made.
  if (rec->font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = dc ? SelectObject(dc, rec->font) : nullptr;
    char face[LF_FACESIZE] = "";
    TEXTMETRICA metrics = {};
    if (dc && GetTextFaceA(dc, sizeof face, face) > 0 && face[0] && GetTextMetricsA(dc, &metrics)) {
      str_copy(logfont.lfFaceName, face, sizeof logfont.lfFaceName);
      logfont.lfCharSet = metrics.tmCharSet;
    }
    if (dc) {
      SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
    }
  }
  CHOOSEFONTA choose = {};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = owner;
  choose.lpLogFont = &logfont;
  choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | CF_ENABLETEMPLATE |
                 CF_LIMITSIZE | CF_FORCEFONTEXIST;
  choose.nSizeMin = CHOOSER_SIZE_MIN;
  choose.nSizeMax = CHOOSER_SIZE_MAX;
  choose.lpTemplateName =
      MAKEINTRESOURCEA(option_get(OPT_FONT_ALT_TEMPLATE) ? TEMPLATE_FONT_ALTERNATE : TEMPLATE_FONT);
  // The language module's template when it has one, else the program's own.
  choose.hInstance =
      language_module && FindResourceA(language_module, choose.lpTemplateName, RT_DIALOG)
          ? language_module
          : app_instance;
  choose.lpfnHook = FontHook;
  // Both values are set right before ChooseFontA because FontHook reads the kind and writes the
  // default flag; the reset keeps an earlier run's answer from being reused.
  chooser_kind = rec->type == WINDOW_CHANNEL ? KIND_CHANNEL
                 : rec->type == WINDOW_QUERY ? KIND_QUERY
                                             : KIND_OTHER;
  chooser_set_default = 0;
  // SEM_FAILCRITICALERRORS keeps the system from showing critical-error boxes while the chooser
  // runs; the previous mode is restored afterwards.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  BOOL chosen = ChooseFontA(&choose);
  SetErrorMode(previous);
  if (!chosen) return 0;
  font_setting font = {};
  str_copy(font.face, logfont.lfFaceName, sizeof font.face);
  // iPointSize is in tenths, so 105 gives 10. Without it, the height is turned back into points:
  // 16 pixels at 96 dpi gives 12.
  font.size = choose.iPointSize > 0 ? choose.iPointSize / 10
                                    : MulDiv(logfont.lfHeight < 0 ? -logfont.lfHeight : logfont.lfHeight,
                                             72, screen_dpi());
  if (font.size <= 0) font.size = 12;
  font.weight = logfont.lfWeight;
  font.charset = logfont.lfCharSet;
  // The chooser may have been closed with the window.
  if (!window_rec_valid(rec)) return 0;
  window_fonts_save(rec, &font, chooser_set_default);
  return 1;
}

void font_dialog_for_window(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) {
    sound_beep(0);
    return;
  }
  // Beeps for a window it does not know; the chooser is owned by the main window when there is
  // one.
  font_choose(main_window ? main_window : window, rec);
}
