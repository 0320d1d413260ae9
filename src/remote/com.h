// COM objects of the scripts.
#pragma once

#include <windows.h>
#include <oaidl.h>

constexpr int COM_NAME_MAX = 90;

// One argument of the last call on an object.
struct com_arg_rec {
  char label[COM_NAME_MAX + 1];  // name to read a by-reference value back by, or ""
  VARIANT value;
  int variant;                   // passed as VT_VARIANT | VT_BYREF
  int by_reference;
  com_arg_rec* next;
};

// One open object.
struct com_rec {
  char name[COM_NAME_MAX + 1];
  char progid[COM_NAME_MAX + 1];
  char member[COM_NAME_MAX + 1];
  IDispatch* dispatch;
  IUnknown* unknown;
  unsigned short call_flags;
  VARIANT result;
  EXCEPINFO exception;
  UINT arg_error;
  HRESULT status;
  com_arg_rec* args;
  com_rec* next;
};
extern com_rec* com_list;
// 1 after a failed /comopen or call, 0 after a successful call ($comerr).
extern int com_error_flag;

// Releases every open COM object (shut-down).
void com_close_all();

// The VARTYPE of an argument type word, or VT_EMPTY for a word that is none.
VARTYPE com_type_of(const char* word);
// Fills an argument's VARIANT of type vt from its text (bstr, numbers, bool, date, cy,
// decimal; dispatch and unknown by the name of an open object). 1, or 0 when the text cannot
// be converted.
int com_value_from_text(VARTYPE vt, const char* text, VARIANT* out);
// The text of a VARIANT (by-reference values followed) into out (size bytes).
void com_variant_text(const VARIANT* value, char* out, size_t size);
// The name of a failed dispatch status ("DISP_E_UNKNOWNNAME" ...), "" for another code.
const char* com_status_name(HRESULT status);

// Commands (handler convention: commands/command_common.h).
int cmd_comopen(HWND window, char** argv, char* a, char* b, int show);
int cmd_comclose(HWND window, char** argv, char* a, char* b, int show);
int cmd_comreg(HWND window, char** argv, char* a, char* b, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
int id_comerr(ID_HANDLER_ARGS);
int id_com(ID_HANDLER_ARGS);
