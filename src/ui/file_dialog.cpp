/*
 * Runs the common file dialog for plain files, saves, sounds, pictures, folders and DCC sends,
 * giving each kind a hook procedure. file_dialog_open fills an OPENFILENAMEA, picks FileHook for
 * DCC Send, FileHook3 for pictures and FileHook2 for the rest, and afterwards turns the raw result
 * into file_dialog_path. The hooks share module state: dialog_open refuses a second dialog,
 * ok_text supplies FileHook2's OK label, and the preview_ fields hold the loaded picture between
 * timer ticks. The DCC Send path also reads and writes file_dialog_nick and calls the optional
 * fill, store and chosen callbacks of file_dialog_send_hooks.
 */
#include "ui/file_dialog.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/folder_picker.h"
#include "ui/pictures.h"
#include "ui/sound.h"

// The hooks are exported by their plain names: a linker directive, so that the 32-bit
// build's names go without their stdcall decoration.
#if defined(__i386__)
__attribute__((section(".drectve"), used)) static const char file_hook_exports[] =
    " -export:FileHook=FileHook@16 -export:FileHook2=FileHook2@16"
    " -export:FileHook3=FileHook3@16 -export:fhfileok -export:fhshowwindow"
    " -export:fhupdatetotal -export:fh2fileok -export:fh2showit -export:fh2showwindow"
    " -export:fh3drawit -export:fh3showwindow -export:adjustcmb2";
#else
__attribute__((section(".drectve"), used)) static const char file_hook_exports[] =
    " -export:FileHook -export:FileHook2 -export:FileHook3 -export:fhfileok"
    " -export:fhshowwindow -export:fhupdatetotal -export:fh2fileok -export:fh2showit"
    " -export:fh2showwindow -export:fh3drawit -export:fh3showwindow -export:adjustcmb2";
#endif

// The result of the last dialog: one path, a folder, or for DCC Send several full paths joined by
// tabs; it is emptied at each open.
char file_dialog_path[FILE_DIALOG_PATH_SIZE];
// The nick of a DCC Send, set before the dialog and replaced by the trimmed text of the nick box
// once OK is accepted.
char file_dialog_nick[100];
// Each callback is called only when it is set.
file_dialog_send_hooks_rec file_dialog_send_hooks;

namespace {

constexpr int STR_DEFAULT_TITLE = 5101;   // "Varn Select File"
constexpr int STR_FILTER = 5102;
constexpr int STR_SEND_BUTTON = 5109;     // "&Send"
constexpr int STR_TOO_MANY = 26001;       // "Too many files selected!"

// Templates and their controls.
constexpr int TEMPLATE_DCC_SEND = 370;
constexpr int TEMPLATE_PICTURE = 340;
constexpr int TEMPLATE_SOUND = 345;
constexpr int SEND_TOTAL = 147;
constexpr int SEND_NICK = FILE_DIALOG_SEND_NICK;
constexpr int SEND_COUNT = 153;
constexpr int SEND_SELECTED_LABEL = 155;
constexpr int SOUND_PLAY = 346;
constexpr int PICTURE_FRAME = 341;
constexpr UINT_PTR PICTURE_TIMER = 100;

// Filter pairs preselected by kind (1 is the first pair, "No selection").
constexpr int FILTER_ALL = 2;
// These are 1-based indices into the filter pairs, the way nFilterIndex counts them.
constexpr int FILTER_SOUNDS = 6;
constexpr int FILTER_PICTURES = 7;

// The placeholder name that lets the file dialog accept any folder.
const char FOLDER_PLACEHOLDER[] = "jnukjnuk";

UINT message_file_ok;
UINT message_selection_changed;
// Set while a dialog runs; a second open during that time beeps and returns 0.
int dialog_open;
// The text of the OK button of the dialog being run ("": the dialog's own).
char ok_text[TEXT_MAX];
// The raw result of the dialog (multiple selections hold zero bytes).
char raw_result[FILE_DIALOG_PATH_SIZE];

// The picture shown in the preview, and its size.
HBITMAP preview_picture;
// The size picture_load reports, handed on to the painter.
int preview_width, preview_height;
char preview_path[MAX_PATH];

// The hook window is a child of the dialog, so the CDM_ messages go to its parent.
HWND dialog_of(HWND hook) { return GetParent(hook); }

// The selected names of the dialog: the folder and the names ("a" or "\"a\" \"b\""). The
// names are read whole, however many the user selected.
std::vector<std::string> selected_files(HWND hook, std::string* folder) {
  char path[MAX_PATH] = "";
  SendMessageA(dialog_of(hook), CDM_GETFOLDERPATH, sizeof path, reinterpret_cast<LPARAM>(path));
  *folder = path;
  // Asked with no buffer, CDM_GETSPEC gives the length, so the buffer is sized before the text is
  // read; the last byte is zeroed afterwards so the text always ends.
  LRESULT length = SendMessageA(dialog_of(hook), CDM_GETSPEC, 0, 0);
  std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, 0);
  if (length > 0)
    SendMessageA(dialog_of(hook), CDM_GETSPEC, static_cast<WPARAM>(text.size()),
                 reinterpret_cast<LPARAM>(text.data()));
  text.back() = 0;
  std::vector<std::string> names;
  const char* p = text.data();
  // Without quotes the text is one name: "a.txt" gives {a.txt}, and an empty text gives no names.
  if (!strchr(p, '"')) {
    if (*p) names.push_back(p);
    return names;
  }
  // Each quoted pair gives one name: "\"a b\" \"c\"" gives {a b, c}. Empty quotes are skipped, and
  // an unmatched quote ends the scan.
  while (*p) {
    const char* open = strchr(p, '"');
    if (!open) break;
    const char* close = strchr(open + 1, '"');
    if (!close) break;
    if (close > open + 1) names.push_back(std::string(open + 1, close));
    p = close + 1;
  }
  return names;
}

std::string full_path(const std::string& folder, const std::string& name) {
  if (name.size() > 1 && (name[1] == ':' || name[0] == '\\')) return name;
  if (folder.empty() || folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

long long measured_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Missing files and folders give -1 so that callers skip them; a size joins the high and low
  // 32-bit halves.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Puts back the keyboard state saved before a dialog; Shift, Ctrl and Alt, which the user may
// have pressed or let go of while the dialog was up, count as the keyboard holds them now.
void keyboard_state_restore(BYTE keys[256]) {
  static const int modifiers[] = {VK_SHIFT,   VK_LSHIFT,   VK_RSHIFT, VK_CONTROL, VK_LCONTROL,
                                  VK_RCONTROL, VK_MENU,     VK_LMENU,  VK_RMENU};
  for (int key : modifiers)
    keys[key] = static_cast<BYTE>((keys[key] & 1) | (GetAsyncKeyState(key) < 0 ? 0x80 : 0));
  SetKeyboardState(keys);
}

void picture_free() {
  if (preview_picture) DeleteObject(preview_picture);
  preview_picture = nullptr;
  // Emptying the path makes the next draw load the picture again.
  preview_path[0] = 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers

int file_dialog_filter_index(int kind) {
  return kind == FILE_DIALOG_SOUND ? FILTER_SOUNDS : kind == FILE_DIALOG_PICTURE ? FILTER_PICTURES
                                                                                : FILTER_ALL;
}

void file_dialog_filter(const char* text, char* out, size_t size) {
  if (!size) return;
  size_t n = 0;
  // Each '|' becomes a zero byte, and room is always left for the closing double zero. For
  // example, "All|*.*|" with size 10 becomes "All\0*.*\0\0"; a text too long is cut off but still
  // ends in zeros.
  for (const char* p = text ? text : ""; *p && n + 2 < size; p++) out[n++] = *p == '|' ? 0 : *p;
  out[n] = 0;
  if (n + 1 < size) out[n + 1] = 0;
}

int file_dialog_join_selection(const char* result, char* out, size_t size) {
  if (!size) return 0;
  out[0] = 0;
  const char* first = result;
  // A single selection has nothing after the first string's zero; a multiple one has the folder
  // first, then the names.
  const char* name = first + strlen(first) + 1;
  if (!*name) {
    // When the result does not fit, the function returns 0 and out stays empty.
    if (strlen(first) + 1 > size) return 0;
    str_copy(out, first, size);
    return 1;
  }
  std::string joined;
  std::string folder = first;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  // For example, "C:\d\0a\0b\0\0" becomes "C:\d\a", a tab, then "C:\d\b".
  for (; *name; name += strlen(name) + 1) {
    if (!joined.empty()) joined += '\t';
    joined += folder + name;
  }
  if (joined.size() + 1 > size) return 0;
  str_copy(out, joined.c_str(), size);
  return 1;
}

void file_dialog_count_text(int count, unsigned long long total, char* count_out,
                            size_t count_size, char* total_out, size_t total_size) {
  // A count of zero or below reads "0 files".
  if (count <= 0)
    snprintf(count_out, count_size, "0 files");
  else if (count == 1)
    snprintf(count_out, count_size, "1 %s", "file");
  else
    snprintf(count_out, count_size, "%d %s", count, "files");
  // Below 1024 bytes the total is exact; from 1024 up it is whole kilobytes rounded down, so 1536
  // shows as "1k".
  if (total == 0)
    snprintf(total_out, total_size, "0 bytes");
  else if (total < 1024)
    snprintf(total_out, total_size, "%lu %s", static_cast<unsigned long>(total), "bytes");
  else
    snprintf(total_out, total_size, "%luk", static_cast<unsigned long>(total / 1024));
}

void file_dialog_split(const char* path, char* folder, size_t folder_size, char* name,
                       size_t name_size) {
  const char* p = path ? path : "";
  const char* slash = strrchr(p, '\\');
  if (!slash) {
    // "C:name" keeps its drive as the folder.
    const char* colon = strchr(p, ':');
    // With no backslash, a drive colon splits "C:x" into "C:" and "x"; with neither, the folder is
    // empty and the whole text is the name.
    slash = colon ? colon : nullptr;
  }
  if (slash) {
    size_t length = static_cast<size_t>(slash - p) + 1;
    if (length >= folder_size) length = folder_size - 1;
    memcpy(folder, p, length);
    folder[length] = 0;
    str_copy(name, slash + 1, name_size);
  } else {
    folder[0] = 0;
    str_copy(name, p, name_size);
  }
}

// ---------------------------------------------------------------- the DCC Send hook

void adjustcmb2(HWND hook) {
  // The template sits below the dialog's own controls; the nick box lines its left edge up
  // with the file-name box so that the extra combo boxes follow the standard ones, and ends
  // before the "Selected:" count beside it.
  HWND dialog = dialog_of(hook);
  // cmb13 is the file-name combo box of the dialog; edt1 is tried when there is none.
  HWND name_box = GetDlgItem(dialog, cmb13);
  if (!name_box) name_box = GetDlgItem(dialog, edt1);
  HWND nick = GetDlgItem(hook, SEND_NICK);
  if (!name_box || !nick) return;
  RECT box, own, dropped;
  GetWindowRect(name_box, &box);
  GetWindowRect(nick, &own);
  // The height comes from the dropped-down rectangle so the combo's list keeps its length; the
  // closed rectangle is used when that rectangle cannot be read.
  if (!SendMessageA(nick, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)))
    dropped = own;
  POINT at = {box.left, own.top};
  ScreenToClient(hook, &at);
  POINT left = {own.left, own.top};
  ScreenToClient(hook, &left);
  int width = own.right - own.left;
  HWND label = GetDlgItem(hook, SEND_SELECTED_LABEL);
  if (label) {
    RECT beside;
    GetWindowRect(label, &beside);
    POINT end = {beside.left, beside.top};
    ScreenToClient(hook, &end);
    int gap = GetSystemMetrics(SM_CXEDGE) * 2;
    // Where the file-name box leaves too little room, the nick box stays where it was.
    if (end.x - gap - at.x < width / 2) at.x = left.x;
    if (at.x + width > end.x - gap) width = end.x - gap - at.x;
  }
  SetWindowPos(nick, nullptr, at.x, at.y, width, dropped.bottom - dropped.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void fhshowwindow(HWND hook) {
  HWND dialog = dialog_of(hook);
  dialog_place(dialog, dialog_place_mode);
  adjustcmb2(hook);
  // The OK button takes the send label.
  SendMessageA(dialog, CDM_SETCONTROLTEXT, IDOK,
               reinterpret_cast<LPARAM>(string_table_get(STR_SEND_BUTTON)));
  if (file_dialog_send_hooks.fill) file_dialog_send_hooks.fill(hook);
  // The nick is set after fill has run, so it replaces any text fill put in the box.
  SetWindowTextA(GetDlgItem(hook, SEND_NICK), file_dialog_nick);
  // Counts the files at once, so a name given at the start shows its total.
  fhupdatetotal(hook);
}

void fhupdatetotal(HWND hook) {
  std::string folder;
  std::vector<std::string> names = selected_files(hook, &folder);
  unsigned long long total = 0;
  int files = 0;
  for (const std::string& name : names) {
    long long size = measured_size(full_path(folder, name));
    // Folders and files that cannot be read are left out of both the count and the total.
    if (size < 0) continue;
    files++;
    total += static_cast<unsigned long long>(size);
  }
  char count_text[40], total_text[40];
  file_dialog_count_text(files, total, count_text, sizeof count_text, total_text,
                         sizeof total_text);
  SetDlgItemTextA(hook, SEND_COUNT, count_text);
  SetDlgItemTextA(hook, SEND_TOTAL, total_text);
}

int fhfileok(HWND hook) {
  char nick[sizeof file_dialog_nick] = "";
  GetDlgItemTextA(hook, SEND_NICK, nick, sizeof nick);
  // Spaces are trimmed from both ends in place; an empty nick, or one made only of spaces, is
  // refused with a beep and the focus goes back to the box.
  char* start = nick;
  while (*start == ' ') start++;
  size_t length = strlen(start);
  while (length && start[length - 1] == ' ') start[--length] = 0;
  if (!*start) {
    sound_beep(0);
    SetFocus(GetDlgItem(hook, SEND_NICK));
    return 0;
  }
  // The selection must fit the result buffer once joined.
  std::string folder;
  std::vector<std::string> names = selected_files(hook, &folder);
  // One byte for the end zero plus each full path with a separator; two 10-character paths need
  // 1+11+11 = 23 bytes.
  size_t needed = 1;
  for (const std::string& name : names) needed += full_path(folder, name).size() + 1;
  if (needed > FILE_DIALOG_PATH_SIZE) {
    MessageBoxA(dialog_of(hook), string_table_get(STR_TOO_MANY), "Varn DCC Send",
                MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The nick is stored only after the size check passes, so a refused OK keeps the old nick.
  str_copy(file_dialog_nick, start, sizeof file_dialog_nick);
  if (file_dialog_send_hooks.store) file_dialog_send_hooks.store(hook);
  return 1;
}

UINT_PTR CALLBACK FileHook(HWND hook, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_NOTIFY) return 0;
  const OFNOTIFYA* notify = reinterpret_cast<const OFNOTIFYA*>(lparam);
  switch (notify->hdr.code) {
    case CDN_INITDONE:
      fhshowwindow(hook);
      break;
    case CDN_SELCHANGE:
    case CDN_FOLDERCHANGE:
      // A folder change recounts too, since the selection may no longer exist there.
      fhupdatetotal(hook);
      break;
    case CDN_FILEOK:
      if (!fhfileok(hook)) {
        // For CDN_FILEOK, a nonzero DWLP_MSGRESULT keeps the dialog open.
        SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
        return 1;
      }
      break;
  }
  return 0;
}

// ---------------------------------------------------------------- plain, sound and folder hook

void file_dialog_show_item(HWND hook, int id, int show) {
  HWND item = GetDlgItem(hook, id);
  if (item) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void fh2showit(HWND hook, int id, int show) { file_dialog_show_item(hook, id, show); }

void fh2showwindow(HWND hook) {
  HWND dialog = dialog_of(hook);
  dialog_place(dialog, dialog_place_mode);
  // An empty ok_text leaves the dialog's own OK label.
  if (ok_text[0]) SendMessageA(dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(ok_text));
}

// Accepts every file.
int fh2fileok(HWND) { return 1; }

UINT_PTR CALLBACK FileHook2(HWND hook, UINT message, WPARAM wparam, LPARAM lparam) {
  // The Play button plays the chosen path when sound_kind_of knows it and the file exists, and
  // beeps otherwise; returning 1 marks the command handled.
  if (message == WM_COMMAND && LOWORD(wparam) == SOUND_PLAY) {
    char path[MAX_PATH] = "";
    SendMessageA(dialog_of(hook), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    if (sound_kind_of(path) && file_exists(path, FILE_PLAIN))
      play_sound_file(path, 0);
    else
      sound_beep(0);
    return 1;
  }
  if (message != WM_NOTIFY) return 0;
  const OFNOTIFYA* notify = reinterpret_cast<const OFNOTIFYA*>(lparam);
  switch (notify->hdr.code) {
    case CDN_INITDONE:
      fh2showwindow(hook);
      break;
    case CDN_SELCHANGE: {
      char path[MAX_PATH] = "";
      SendMessageA(dialog_of(hook), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      // Play is enabled only for names that sound_kind_of recognises.
      EnableWindow(GetDlgItem(hook, SOUND_PLAY), sound_kind_of(path) != 0);
      break;
    }
    case CDN_FILEOK:
      if (!fh2fileok(hook)) {
        SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
        return 1;
      }
      break;
  }
  return 0;
}

// ---------------------------------------------------------------- picture hook

void fh3showwindow(HWND hook) { dialog_place(dialog_of(hook), dialog_place_mode); }

void fh3drawit(HWND hook) {
  // Killing the timer first makes each series of selection changes lead to a single load.
  KillTimer(hook, PICTURE_TIMER);
  char path[MAX_PATH] = "";
  SendMessageA(dialog_of(hook), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
  const char* dot = strrchr(path, '.');
  // Only .bmp, .jpg, .jpeg and .png files, in any case, are previewed; any other selection clears
  // the preview.
  int supported = dot && (_stricmp(dot, ".bmp") == 0 || _stricmp(dot, ".jpg") == 0 ||
                          _stricmp(dot, ".jpeg") == 0 || _stricmp(dot, ".png") == 0);
  if (!supported || !file_exists(path, FILE_PLAIN)) {
    picture_free();
  } else if (_stricmp(path, preview_path) != 0) {
    picture_free();
    preview_picture = picture_load(path, hook, &preview_width, &preview_height);
    if (preview_picture) str_copy(preview_path, path, sizeof preview_path);
  }
  HWND frame = GetDlgItem(hook, PICTURE_FRAME);
  // The whole hook window is repainted, so an old picture is erased as well.
  if (frame) InvalidateRect(hook, nullptr, TRUE);
}

UINT_PTR CALLBACK FileHook3(HWND hook, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == PICTURE_TIMER) fh3drawit(hook);
      return 0;
    case WM_PAINT:
      if (preview_picture) {
        // The default painting runs before the picture is drawn into the frame; with no picture,
        // the default painting alone is used.
        DefWindowProcA(hook, message, wparam, lparam);
        picture_paint_in_dialog(hook, PICTURE_FRAME, preview_picture, preview_width,
                                preview_height);
        return 1;
      }
      return 0;
    case WM_DESTROY:
      KillTimer(hook, PICTURE_TIMER);
      // The bitmap is freed when the dialog closes, so the next picture dialog starts with none.
      picture_free();
      return 0;
    case WM_NOTIFY: {
      const OFNOTIFYA* notify = reinterpret_cast<const OFNOTIFYA*>(lparam);
      if (notify->hdr.code == CDN_INITDONE) fh3showwindow(hook);
      // Quick changes of the selection load only the last picture.
      if (notify->hdr.code == CDN_SELCHANGE) SetTimer(hook, PICTURE_TIMER, 200, nullptr);
      return 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- running a dialog

int file_dialog_open(HWND owner, int kind, const char* title, int flags, const char* initial,
                     const char* ok_button) {
  // Registered on the first call and kept for later ones.
  if (!message_file_ok) {
    message_file_ok = RegisterWindowMessageA(FILEOKSTRINGA);
    message_selection_changed = RegisterWindowMessageA(LBSELCHSTRINGA);
  }
  if (dialog_open) {
    sound_beep(0);
    return 0;
  }
  dialog_open = 1;
  str_copy(ok_text, ok_button ? ok_button : "", sizeof ok_text);
  // A dialog owned by a hidden or minimised window would not be seen: it is owned only by a
  // window that shows.
  int owner_shown = owner && IsWindow(owner) && IsWindowVisible(owner) && !IsIconic(owner);
  // Without a visible owner the dialog has no owner at all.
  if (!owner_shown) owner = nullptr;
  // The dialog must not leave Shift or Ctrl changed.
  BYTE keys[256];
  // Saved only when GetKeyboardState succeeds; every return from here on restores it.
  int have_keys = GetKeyboardState(keys);

  char title_text[TEXT_MAX];
  str_copy(title_text, title && *title ? title : string_table_get(STR_DEFAULT_TITLE),
           sizeof title_text);
  char folder[MAX_PATH], name[MAX_PATH];
  file_dialog_split(initial, folder, sizeof folder, name, sizeof name);
  // An empty or missing folder falls back to program_folder: "C:\gone\a.wav" opens in the program
  // folder with the name a.wav.
  if (!folder[0] || !file_exists(folder, FILE_FOLDER)) str_copy(folder, program_folder, sizeof folder);

  int result = 0;
  file_dialog_path[0] = 0;
  if (kind == FILE_DIALOG_FOLDER) {
    str_copy(folder_picker_path, folder, sizeof folder_picker_path);
    // The folder picker is tried first; when folder_browse returns 0, the file dialog runs with
    // the placeholder name instead.
    if (folder_browse(owner, title_text)) {
      str_copy(file_dialog_path, folder_picker_path, sizeof file_dialog_path);
      // An empty picker path counts as nothing chosen.
      result = file_dialog_path[0] != 0;
      dialog_open = 0;
      if (have_keys) keyboard_state_restore(keys);
      return result;
    }
    str_copy(name, FOLDER_PLACEHOLDER, sizeof name);
  }

  char filter[TEXT_MAX + 2];
  file_dialog_filter(string_table_get(STR_FILTER), filter, sizeof filter);
  memset(raw_result, 0, sizeof raw_result);
  // raw_result carries the starting name into the dialog and receives its result.
  str_copy(raw_result, name, sizeof raw_result);

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = app_instance;
  ofn.lpstrFilter = filter;
  // A positive flags value picks the filter pair directly; otherwise the kind's default is used.
  ofn.nFilterIndex = flags > 0 ? static_cast<DWORD>(flags)
                                : static_cast<DWORD>(file_dialog_filter_index(kind));
  ofn.lpstrFile = raw_result;
  ofn.nMaxFile = sizeof raw_result;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = title_text;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
              OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
  ofn.lpfnHook = FileHook2;
  switch (kind) {
    case FILE_DIALOG_DCC_SEND:
      ofn.Flags |= OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATE;
      ofn.lpTemplateName = MAKEINTRESOURCEA(TEMPLATE_DCC_SEND);
      ofn.lpfnHook = FileHook;
      break;
    case FILE_DIALOG_SOUND:
      ofn.Flags |= OFN_ENABLETEMPLATE;
      ofn.lpTemplateName = MAKEINTRESOURCEA(TEMPLATE_SOUND);
      break;
    case FILE_DIALOG_PICTURE:
      ofn.Flags |= OFN_ENABLETEMPLATE;
      ofn.lpTemplateName = MAKEINTRESOURCEA(TEMPLATE_PICTURE);
      ofn.lpfnHook = FileHook3;
      break;
    default:
      break;
  }
  // The extra controls come from the language module's template when it has one.
  if ((ofn.Flags & OFN_ENABLETEMPLATE) && language_module &&
      FindResourceA(language_module, ofn.lpTemplateName, RT_DIALOG))
    ofn.hInstance = language_module;
  // Critical-error boxes, such as those for an empty drive, are held back during the dialog, and
  // the old mode is put back afterwards.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  BOOL chosen = kind == FILE_DIALOG_SAVE ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  SetErrorMode(old_mode);
  if (chosen) {
    if (kind == FILE_DIALOG_FOLDER) {
      char chosen_folder[MAX_PATH], chosen_name[MAX_PATH];
      // A folder dialog keeps only the folder part of the chosen path, whatever name it carries.
      file_dialog_split(raw_result, chosen_folder, sizeof chosen_folder, chosen_name,
                        sizeof chosen_name);
      str_copy(file_dialog_path, chosen_folder, sizeof file_dialog_path);
      result = file_dialog_path[0] != 0;
    } else if (kind == FILE_DIALOG_DCC_SEND) {
      // Joined with tabs, this is 0 when the result does not fit; chosen is called only on
      // success, with the stored nick.
      result = file_dialog_join_selection(raw_result, file_dialog_path, sizeof file_dialog_path);
      if (result && file_dialog_send_hooks.chosen) file_dialog_send_hooks.chosen(file_dialog_nick);
    } else {
      str_copy(file_dialog_path, raw_result, sizeof file_dialog_path);
      result = 1;
    }
  } else {
    CommDlgExtendedError();   // cancelled or failed: nothing is shown
  }
  // Cleared on this path as well as on the picker path, so a later open is allowed.
  dialog_open = 0;
  if (have_keys) keyboard_state_restore(keys);
  return result;
}

int file_dialog_dcc_send(HWND owner, const char* nick, const char* initial) {
  str_copy(file_dialog_nick, nick ? nick : "", sizeof file_dialog_nick);
  // The title is fixed, and flags 0 chooses the DCC Send default filter.
  return file_dialog_open(owner, FILE_DIALOG_DCC_SEND, "Varn DCC Send", 0, initial);
}
