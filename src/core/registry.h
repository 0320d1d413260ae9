// Window transparency ([layers]) and single text values under the program's registry key.
#pragma once
#include <windows.h>
#include <cstddef>

// ---- transparency
constexpr int LAYERS_TYPES = 10;        // one flag per window type 0 to 9
extern int layers_percent;              // [layers] "varn": 0 to 100
extern int layers_enable[LAYERS_TYPES]; // [layers] "enable"
extern int layers_others;               // [layers] "others": the program's other windows

void layers_load();
void layers_save();
// The alpha of a window: 255 when its type is not enabled or the percent is 0, else
// 255 - percent * 0.01 * 255 kept within 63.75 and 255 and truncated.
int layers_alpha(int percent, int enabled);
// Applies the transparency to one window, or with all set to every window of window_list.
void layers_apply(HWND window, int all);
// 1 on success, 0 when the system lacks layered windows.
int window_set_alpha(HWND window, int alpha);
// The layered-window function, taken from "user32.dll" at first use; tests replace it.
typedef BOOL(WINAPI* set_layered_attributes_fn)(HWND, COLORREF, BYTE, DWORD);
extern set_layered_attributes_fn layers_function;
extern int layers_function_loaded;

// The transparency dialog: ten check boxes, a slider and the percent text.
enum {
  LAYERS_CHECK_FIRST = 101,             // 101 to 110: window types 0 to 9
  LAYERS_SLIDER = 111,
  LAYERS_PERCENT_TEXT = 112,
};
INT_PTR CALLBACK layers_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- registry values
// The program's key: "Varn" under HKEY_CLASSES_ROOT on the first Windows kind, else this
// path under HKEY_CURRENT_USER ("Software\Varn"; tests point it elsewhere).
extern const char* reg_program_key;
int reg_set_value(const char* subkey, const char* text);
// Empties the buffer first; 1 when the value was read.
int reg_get_value(const char* subkey, char* buffer, size_t size);
int reg_delete_key(const char* subkey);
