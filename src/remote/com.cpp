/*
 * Opens automation objects under names chosen by scripts, keeps them as records in the singly
 * linked com_list, and lets scripts call their members and read the results. cmd_comopen creates
 * an object from a ProgID and links its record, cmd_comclose releases it, and cmd_comreg runs a
 * library's register or unregister export. id_com reads a call's member, method bits and type and
 * value pairs into argument records, converting each text with com_value_from_text. It calls
 * invoke, keeps the result, status and argument error on the record, and then lets hand_back open
 * interfaces returned by reference as new named records. com_error_flag is shared by the open and
 * call paths, and a record's arguments stay readable by label until its next call.
 */
#include "remote/com.h"

#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "script/command.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "ui/colours.h"
#include "script/command_args.h"

// Head of the open records; com_link appends at the tail, so list order is open order, which the
// numeric form of id_com follows.
com_rec* com_list = nullptr;
// Set to 1 by a failed open or a failed invoke and to 0 by a successful one; comclose and comreg
// leave it as it is.
int com_error_flag = 0;

namespace {

// String-table ids read by format_id; the texts take the record name and, for STR_COM_OPENED, the
// ProgID as a second %s.
enum {
  STR_COM_ALREADY_OPEN = 421,  // "* Com '%s' already open"
  STR_COM_OPENED = 422,        // "* Opened Com '%s' (%s)"
  STR_COM_CLOSED = 423,        // "* Closed Com '%s'"
  STR_COM_NOT_OPEN = 424,      // "* No such Com '%s' open"
  STR_COM_REGISTERED = 6221,   // "* Registered Com '%s'"
  STR_COM_REG_FAILED = 6222,   // "* Unable to register Com '%s'"
  STR_COM_UNREGISTERED = 6223, // "* Unregistered Com '%s'"
  STR_COM_UNREG_FAILED = 6224, // "* Unable to unregister Com '%s'"
};

// Both texts are always passed, with null as "", and a format that uses only one %s ignores the
// other; the result is cut to the buffer size.
std::string format_id(int id, const char* a, const char* b = "") {
  char format[TEXT_MAX], text[TEXT_MAX * 2];
  string_table_get(id, format);
  snprintf(text, sizeof text, format, a ? a : "", b ? b : "");
  return text;
}

// Falls back to the status window when the given window cannot be printed to.
void print_id(HWND window, int id, const char* a, const char* b = "") {
  HWND target = window_is_printable(window) ? window : status_window;
  window_print(target, format_id(id, a, b).c_str(), colour_info);
}

// Case-insensitive; returns the first record with the name, or null.
com_rec* com_find(const char* name) {
  for (com_rec* rec = com_list; rec; rec = rec->next)
    if (!lstrcmpiA(rec->name, name)) return rec;
  return nullptr;
}

// VariantClear releases any BSTR or interface an argument's value holds; rec->args ends null.
void args_free(com_rec* rec) {
  while (rec->args) {
    com_arg_rec* next = rec->args->next;
    VariantClear(&rec->args->value);
    free(rec->args);
    rec->args = next;
  }
}

// Unlinks the record if it is in the list; a record never linked is just released and freed.
void com_release(com_rec* rec) {
  for (com_rec** link = &com_list; *link; link = &(*link)->next) {
    if (*link == rec) {
      *link = rec->next;
      break;
    }
  }
  if (rec->dispatch) rec->dispatch->Release();
  if (rec->unknown) rec->unknown->Release();
  args_free(rec);
  VariantClear(&rec->result);
  free(rec);
}

// calloc leaves the interfaces, arguments and list link null, so com_release works on a fresh
// record; the record is not linked here.
com_rec* com_new(const char* name) {
  com_rec* rec = static_cast<com_rec*>(calloc(1, sizeof(com_rec)));
  if (!rec) return nullptr;
  str_copy(rec->name, name, sizeof rec->name);
  VariantInit(&rec->result);
  rec->status = S_OK;
  return rec;
}

void com_link(com_rec* rec) {
  com_rec** link = &com_list;
  while (*link) link = &(*link)->next;
  *link = rec;
}

// Uses the ANSI code page; a conversion failure yields an empty string. For "abc", n is 4 (the
// null counted), and the resize trims the result to 3 characters.
std::wstring wide(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(wcslen(out.c_str()));
  return out;
}

// Joins argv[from] up to the null end with single blanks; only the first word goes through
// argv_word.
std::string argv_rest(char* const* argv, int from) {
  std::string text;
  for (int i = from; argv[i]; i++) text += i == from ? std::string(argv_word(argv[i])) : std::string(" ") + argv[i];
  return text;
}

// The words of a type parameter: "bstr* label", "variant i4 label".
std::vector<std::string> words_of(const char* text) {
  std::vector<std::string> out;
  std::string word;
  // Runs of blanks yield no empty words: "variant  i4 x" gives variant, i4 and x.
  for (const char* p = text;; p++) {
    if (!*p || *p == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return out;
}

// Resolves the member name to a DISPID on every call, then builds the argument array and invokes;
// returns the HRESULT of the first failing step.
int invoke(com_rec* rec) {
  std::wstring member = wide(rec->member);
  LPOLESTR names[1] = {&member[0]};
  DISPID id = 0;
  HRESULT hr = rec->dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  int count = 0;
  for (com_arg_rec* a = rec->args; a; a = a->next) count++;
  // A property put needs at least the new value.
  if ((rec->call_flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !count)
    return E_INVALIDARG;
  // calloc zeroes each VARIANT to VT_EMPTY, so clearing the whole array on the failure path below
  // also works for entries not yet filled.
  VARIANT* list = count ? static_cast<VARIANT*>(calloc(count, sizeof(VARIANT))) : nullptr;
  if (count && !list) return E_OUTOFMEMORY;
  int i = count;
  for (com_arg_rec* a = rec->args; a; a = a->next) {
    // IDispatch takes its arguments in reverse order: for script arguments x, y, z, list[2] is x
    // and list[0] is z.
    VARIANT& v = list[--i];  // the last script argument first
    VariantInit(&v);
    // Passing a pointer to the record's own value lets the callee change both type and value,
    // which the label read and hand_back see afterwards.
    if (a->variant) {
      v.vt = VT_VARIANT | VT_BYREF;
      v.pvarVal = &a->value;
    } else if (a->by_reference) {
      v.vt = static_cast<VARTYPE>(a->value.vt | VT_BYREF);
      // A DECIMAL does not sit with the other values in the VARIANT's inner union, so its own
      // field's address is taken.
      v.byref = a->value.vt == VT_DECIMAL ? static_cast<void*>(&a->value.decVal)
                                           : static_cast<void*>(&a->value.llVal);
    } else if (FAILED(VariantCopy(&v, &a->value))) {
      for (int k = 0; k < count; k++) VariantClear(&list[k]);
      free(list);
      return E_OUTOFMEMORY;
    }
  }
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {list, nullptr, static_cast<UINT>(count), 0};
  if (rec->call_flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // The named DISPID_PROPERTYPUT marks list[0], the last script argument, as the value being
    // set.
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  // The result, exception details and failing argument index are written straight onto the record.
  hr = rec->dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, rec->call_flags, &params,
                             &rec->result, &rec->exception, &rec->arg_error);
  // Only the copies are cleared; by-reference values stay in the argument records.
  for (int k = 0; k < count; k++) VariantClear(&list[k]);
  free(list);
  return hr;
}

// Opens the by-reference dispatch and unknown arguments that carry a label as objects.
int hand_back(com_rec* rec) {
  // Only labelled, plain by-reference arguments of interface type are handled; arguments wrapped
  // as variants are never opened.
  for (com_arg_rec* a = rec->args; a; a = a->next) {
    if (!a->by_reference || a->variant || !a->label[0]) continue;
    if (a->value.vt != VT_DISPATCH && a->value.vt != VT_UNKNOWN) continue;
    IDispatch* dispatch = nullptr;
    IUnknown* unknown = nullptr;
    if (a->value.vt == VT_DISPATCH) {
      dispatch = a->value.pdispVal;
      // AddRef because the argument's value keeps its own reference, released when the arguments
      // are next freed.
      if (dispatch) dispatch->AddRef();
    } else if (a->value.punkVal) {
      // The record keeps the unknown and, when the object has one, its dispatch as well.
      unknown = a->value.punkVal;
      unknown->AddRef();
      void* asked = nullptr;
      if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, &asked)))
        dispatch = static_cast<IDispatch*>(asked);
    }
    // A labelled interface that came back null makes id_com report invalid parameters; labels
    // handled earlier in the loop stay opened.
    if (!dispatch && !unknown) return 0;
    com_rec* target = com_find(a->label);
    // When the label names the called object, its interfaces are swapped in place, so the record
    // keeps its place and ProgID.
    if (target == rec) {  // the object of the call itself takes the new interfaces
      if (rec->dispatch) rec->dispatch->Release();
      if (rec->unknown) rec->unknown->Release();
      rec->dispatch = dispatch;
      rec->unknown = unknown;
      continue;
    }
    // Any other record with the label is closed and replaced by a new one with an empty ProgID,
    // appended at the tail.
    if (target) com_release(target);
    com_rec* opened = com_new(a->label);
    if (!opened) {
      if (dispatch) dispatch->Release();
      if (unknown) unknown->Release();
      return -1;
    }
    opened->dispatch = dispatch;
    opened->unknown = unknown;
    com_link(opened);
  }
  return 1;
}

}  // namespace

// Releases from the head until the list is empty.
void com_close_all() {
  while (com_list) com_release(com_list);
}

// Case-insensitive aliases; an unknown word gives VT_EMPTY, which id_com rejects. VT_VARIANT is
// returned for id_com to treat as a wrapper.
VARTYPE com_type_of(const char* word) {
  static const struct {
    const char* word;
    VARTYPE vt;
  } types[] = {{"i1", VT_I1},        {"char", VT_I1},      {"i2", VT_I2},
               {"short", VT_I2},     {"integer", VT_I2},   {"i4", VT_I4},
               {"long", VT_I4},      {"ui1", VT_UI1},      {"byte", VT_UI1},
               {"ui2", VT_UI2},      {"ushort", VT_UI2},   {"ui4", VT_UI4},
               {"ulong", VT_UI4},    {"int", VT_INT},      {"uint", VT_UINT},
               {"r4", VT_R4},        {"float", VT_R4},     {"single", VT_R4},
               {"r8", VT_R8},        {"double", VT_R8},    {"cy", VT_CY},
               {"currency", VT_CY},  {"date", VT_DATE},    {"decimal", VT_DECIMAL},
               {"bool", VT_BOOL},    {"boolean", VT_BOOL}, {"bstr", VT_BSTR},
               {"string", VT_BSTR},  {"error", VT_ERROR},  {"dispatch", VT_DISPATCH},
               {"unknown", VT_UNKNOWN}, {"variant", VT_VARIANT}};
  for (const auto& t : types)
    if (!lstrcmpiA(word, t.word)) return t.vt;
  return VT_EMPTY;
}

// Numbers are read in base 10, trailing text is ignored, and casts narrow values out of range:
// "300" as ui1 becomes 44. Returns 0 on failure.
int com_value_from_text(VARTYPE vt, const char* text, VARIANT* out) {
  VariantInit(out);
  char* end = nullptr;
  switch (vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(strtol(text, &end, 10)); break;
    case VT_I2: out->iVal = static_cast<SHORT>(strtol(text, &end, 10)); break;
    case VT_I4: out->lVal = strtol(text, &end, 10); break;
    case VT_INT: out->intVal = static_cast<INT>(strtol(text, &end, 10)); break;
    case VT_ERROR: out->scode = strtol(text, &end, 10); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(strtoul(text, &end, 10)); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(strtoul(text, &end, 10)); break;
    case VT_UI4: out->ulVal = strtoul(text, &end, 10); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(strtoul(text, &end, 10)); break;
    case VT_R4: out->fltVal = static_cast<float>(strtod(text, &end)); break;
    case VT_R8: out->dblVal = strtod(text, &end); break;
    // Currency and date go through a double, so values are converted from its precision.
    case VT_CY:
      if (FAILED(VarCyFromR8(strtod(text, &end), &out->cyVal))) return 0;
      break;
    case VT_DATE:
      if (FAILED(VarDateFromR8(strtod(text, &end), &out->date))) return 0;
      break;
    case VT_DECIMAL: {
      VARIANT d;
      VariantInit(&d);
      d.vt = VT_R8;
      d.dblVal = strtod(text, &end);
      // Returns before the vt assignment below because the conversion has set out's type itself.
      if (FAILED(VariantChangeType(out, &d, 0, VT_DECIMAL))) return 0;
      return 1;
    }
    // "true" and "$true", and "false" and "$false", in any case; otherwise any nonzero number is
    // true, so "abc" is false.
    case VT_BOOL:
      if (!lstrcmpiA(text, "true") || !lstrcmpiA(text, "$true"))
        out->boolVal = VARIANT_TRUE;
      else if (!lstrcmpiA(text, "false") || !lstrcmpiA(text, "$false"))
        out->boolVal = VARIANT_FALSE;
      else
        out->boolVal = strtol(text, nullptr, 10) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_BSTR:
      // An empty text gives an empty BSTR; only an allocation failure fails.
      out->bstrVal = SysAllocString(wide(text).c_str());
      if (!out->bstrVal) return 0;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      // An empty text is a null interface (an out parameter to be filled).
      if (*text) {
        // Dispatch takes the record's dispatch; unknown prefers the record's unknown and falls
        // back to its dispatch. An unknown name or a null interface fails, and the AddRef gives
        // the VARIANT its own reference for VariantClear to release.
        com_rec* rec = com_find(text);
        IUnknown* p = !rec ? nullptr
                      : vt == VT_DISPATCH ? static_cast<IUnknown*>(rec->dispatch)
                                          : (rec->unknown ? rec->unknown : rec->dispatch);
        if (!p) return 0;
        p->AddRef();
        if (vt == VT_DISPATCH)
          out->pdispVal = static_cast<IDispatch*>(p);
        else
          out->punkVal = p;
      }
      break;
    }
    // Any other type, VT_VARIANT and VT_EMPTY included, fails.
    default: return 0;
  }
  out->vt = vt;
  return 1;
}

// Follows chains of variants by reference to the value, reading by-reference values through their
// pointer; a null pointer or an unlisted type leaves out empty.
void com_variant_text(const VARIANT* value, char* out, size_t size) {
  out[0] = 0;
  if (!value) return;
  const VARIANT* v = value;
  while (v->vt == (VT_VARIANT | VT_BYREF)) {
    if (!v->pvarVal) return;
    v = v->pvarVal;
  }
  VARTYPE vt = v->vt & ~VT_BYREF;
  int ref = (v->vt & VT_BYREF) != 0;
  if (ref && !v->byref) return;
// Reads through byref for a by-reference value, else from the named union field.
#define VAL(field, type) (ref ? *reinterpret_cast<const type*>(v->byref) : v->field)
  switch (vt) {
    case VT_I1: snprintf(out, size, "%d", static_cast<int>(VAL(cVal, CHAR))); break;
    case VT_I2: snprintf(out, size, "%d", static_cast<int>(VAL(iVal, SHORT))); break;
    case VT_INT: snprintf(out, size, "%d", static_cast<int>(VAL(intVal, INT))); break;
    case VT_I4: snprintf(out, size, "%ld", static_cast<long>(VAL(lVal, LONG))); break;
    case VT_ERROR: snprintf(out, size, "%ld", static_cast<long>(VAL(scode, SCODE))); break;
    case VT_UI1: snprintf(out, size, "%u", static_cast<unsigned>(VAL(bVal, BYTE))); break;
    case VT_UI2: snprintf(out, size, "%u", static_cast<unsigned>(VAL(uiVal, USHORT))); break;
    case VT_UINT: snprintf(out, size, "%u", static_cast<unsigned>(VAL(uintVal, UINT))); break;
    case VT_UI4: snprintf(out, size, "%lu", static_cast<unsigned long>(VAL(ulVal, ULONG))); break;
    case VT_R4: snprintf(out, size, "%f", static_cast<double>(VAL(fltVal, FLOAT))); break;
    case VT_R8: snprintf(out, size, "%lf", VAL(dblVal, DOUBLE)); break;
    case VT_CY: {
      double d = 0;
      VarR8FromCy(VAL(cyVal, CY), &d);
      snprintf(out, size, "%lf", d);
      break;
    }
    case VT_DATE: {
      double d = 0;
      VarR8FromDate(VAL(date, DATE), &d);
      snprintf(out, size, "%lf", d);
      break;
    }
    case VT_DECIMAL: {
      VARIANT s, d;
      VariantInit(&s);
      VariantInit(&d);
      s.vt = VT_DECIMAL;
      s.decVal = ref ? *v->pdecVal : v->decVal;
      // Set again because copying decVal also writes the reserved word that shares its place with
      // vt.
      s.vt = VT_DECIMAL;
      if (SUCCEEDED(VariantChangeType(&d, &s, 0, VT_R8))) snprintf(out, size, "%lf", d.dblVal);
      break;
    }
    // Gives the same words that com_value_from_text accepts back.
    case VT_BOOL: str_copy(out, VAL(boolVal, VARIANT_BOOL) ? "$true" : "$false", size); break;
    case VT_BSTR: {
      BSTR b = VAL(bstrVal, BSTR);
      if (b) {
        // WideCharToMultiByte returns 0 when the text does not fit in size - 1 bytes, so a string
        // too long for out comes out empty rather than cut.
        int n = WideCharToMultiByte(CP_ACP, 0, b, static_cast<int>(SysStringLen(b)), out,
                                    static_cast<int>(size - 1), nullptr, nullptr);
        out[n > 0 ? n : 0] = 0;
      }
      break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // Prints the interface pointer's value as a number.
      snprintf(out, size, "%lu",
               static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(VAL(punkVal, IUnknown*))));
      break;
    default: break;
  }
#undef VAL
}

// The empty string for any code not listed, success codes included.
const char* com_status_name(HRESULT status) {
  switch (status) {
    case DISP_E_BADPARAMCOUNT: return "DISP_E_BADPARAMCOUNT";
    case DISP_E_BADVARTYPE: return "DISP_E_BADVARTYPE";
    case DISP_E_EXCEPTION: return "DISP_E_EXCEPTION";
    case DISP_E_MEMBERNOTFOUND: return "DISP_E_MEMBERNOTFOUND";
    case DISP_E_NONAMEDARGS: return "DISP_E_NONAMEDARGS";
    case DISP_E_OVERFLOW: return "DISP_E_OVERFLOW";
    case DISP_E_PARAMNOTFOUND: return "DISP_E_PARAMNOTFOUND";
    case DISP_E_TYPEMISMATCH: return "DISP_E_TYPEMISMATCH";
    case DISP_E_UNKNOWNINTERFACE: return "DISP_E_UNKNOWNINTERFACE";
    case DISP_E_UNKNOWNLCID: return "DISP_E_UNKNOWNLCID";
    case DISP_E_PARAMNOTOPTIONAL: return "DISP_E_PARAMNOTOPTIONAL";
    case DISP_E_UNKNOWNNAME: return "DISP_E_UNKNOWNNAME";
    case DISP_E_NOTACOLLECTION: return "DISP_E_NOTACOLLECTION";
    default: return "";
  }
}

// ---------------------------------------------------------------- commands

int cmd_comopen(HWND window, char** argv, char*, char*, int show) {
  // The ProgID is every word after the name, joined by blanks.
  if (!argv[1] || !argv[2]) return script_error(nullptr, "comopen", nullptr, SCRIPT_ERROR_PARAMETERS);
  char name[COM_NAME_MAX + 1], progid[COM_NAME_MAX + 1];
  str_copy(name, argv_word(argv[1]), sizeof name);
  str_copy(progid, argv_rest(argv, 2).c_str(), sizeof progid);
  // A duplicate name is reported whatever show says, and returns 0.
  if (com_find(name)) {
    print_id(window, STR_COM_ALREADY_OPEN, name);
    return 0;
  }
  com_rec* rec = com_new(name);
  if (!rec) return script_error(nullptr, "comopen", nullptr, SCRIPT_ERROR_MEMORY);
  str_copy(rec->progid, progid, sizeof rec->progid);
  CLSID clsid;
  IUnknown* unknown = nullptr;
  void* dispatch = nullptr;
  // Creates the object in process or in a local server, then keeps only its IDispatch;
  // rec->unknown stays null for records opened here.
  HRESULT hr = CLSIDFromProgID(wide(progid).c_str(), &clsid);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                          IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr)) {
    hr = unknown->QueryInterface(IID_IDispatch, &dispatch);
    unknown->Release();
  }
  // The unlinked record is freed; the failure is shown only through com_error_flag, and the
  // command still returns 1.
  if (FAILED(hr) || !dispatch) {
    free(rec);
    com_error_flag = 1;
    return 1;
  }
  rec->dispatch = static_cast<IDispatch*>(dispatch);
  com_link(rec);
  com_error_flag = 0;
  if (show) print_id(window, STR_COM_OPENED, name, progid);
  return 1;
}

int cmd_comclose(HWND window, char** argv, char*, char*, int show) {
  if (!argv[1]) return script_error(nullptr, "comclose", nullptr, SCRIPT_ERROR_PARAMETERS);
  char name[COM_NAME_MAX + 1];
  str_copy(name, argv_word(argv[1]), sizeof name);
  com_rec* rec = com_find(name);
  if (!rec) {
    print_id(window, STR_COM_NOT_OPEN, name);
    return 1;
  }
  com_release(rec);
  if (show) print_id(window, STR_COM_CLOSED, name);
  return 1;
}

// A switch word containing u unregisters; the library path is the rest of the words.
int cmd_comreg(HWND window, char** argv, char*, char*, int show) {
  int at = 1, unregister = 0;
  if (argv[1] && argv_is_switch(argv[1])) {
    unregister = argv_switch_has(argv[1], 'u');
    at = 2;
  }
  std::string file = argv[at] ? argv_rest(argv, at) : "";
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
    file = file.substr(1, file.size() - 2);
  if (file.empty()) return script_error(nullptr, "comreg", nullptr, SCRIPT_ERROR_PARAMETERS);
  char joined[MAX_PATH * 2], path[MAX_PATH];
  // A path is absolute when it starts with a drive letter and colon, or with a backslash;
  // "sub\x.dll" becomes program_folder followed by "sub\x.dll".
  int absolute = (file.size() > 1 && file[1] == ':') || file[0] == '\\';
  snprintf(joined, sizeof joined, "%s%s", absolute ? "" : program_folder, file.c_str());
  // GetFullPathNameA returns the size it needs when the buffer is too small, so n >= MAX_PATH
  // means the path did not fit.
  DWORD n = strlen(joined) < MAX_PATH ? GetFullPathNameA(joined, MAX_PATH, path, nullptr) : 0;
  if (n == 0 || n >= MAX_PATH) return script_error(nullptr, "comreg", nullptr, SCRIPT_ERROR_INVALID);
  const char* base = path;
  // base is the last path component, used in the message.
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') base = p + 1;
  int ok = 0;
  // Stops the system from showing error dialogs while the library loads, then restores the
  // previous mode.
  UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(path);
  SetErrorMode(mode);
  if (module) {
    using reg_proc = HRESULT(WINAPI*)();
    auto proc = reinterpret_cast<reg_proc>(reinterpret_cast<void*>(
        GetProcAddress(module, unregister ? "DllUnregisterServer" : "DllRegisterServer")));
    // Succeeds only when the export exists and returns a success HRESULT.
    ok = proc && SUCCEEDED(proc());
    FreeLibrary(module);
  }
  int id = unregister ? (ok ? STR_COM_UNREGISTERED : STR_COM_UNREG_FAILED)
                      : (ok ? STR_COM_REGISTERED : STR_COM_REG_FAILED);
  // Failures are printed even when show is 0.
  if (show || !ok) print_id(window, id, base);
  return 1;
}

// ---------------------------------------------------------------- identifiers

int id_comerr(ID_HANDLER_ARGS) {
  (void)window;
  (void)work_a;
  (void)work_b;
  (void)run;
  return id_finish(first, word, id_result_long(result, com_error_flag));
}

int id_com(ID_HANDLER_ARGS) {
  (void)run;
  // Returns early unless the parameters are ready to compute.
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 99);
  if (r != ID_STEP_COMPUTE) return r;
  int count = 0;
  while (identifier_param(word, count + 1)) count++;
  result[0] = 0;
  char name[COM_NAME_MAX + 1];
  str_copy(name, identifier_param_text(word, 1), sizeof name);
  // With one parameter the name may be an index: 0 gives the number of records, and n gives the
  // nth in open order, so for 2 the loop advances once.
  if (count == 1) {
    com_rec* rec = nullptr;
    long n = 0;
    if (id_list_number(name, &n)) {
      if (n == 0) {
        long total = 0;
        for (com_rec* c = com_list; c; c = c->next) total++;
        return id_finish(first, word, id_result_long(result, total));
      }
      for (rec = com_list; rec && --n > 0; rec = rec->next) {
      }
    } else {
      rec = com_find(name);
    }
    if (!rec) return id_finish(first, word, 2);
    const char* prop = identifier_property(word);
    if (!prop) return id_finish(first, word, id_result_cut(result, rec->name));
    if (!lstrcmpiA(prop, "progid")) return id_finish(first, word, id_result_cut(result, rec->progid));
    if (!lstrcmpiA(prop, "result")) {
      if (rec->status >= 0) com_variant_text(&rec->result, result, IDENTIFIER_VALUE_MAX + 1);
      return id_finish(first, word, 2);
    }
    if (!lstrcmpiA(prop, "error")) {
      // Only the low 16 bits are given: DISP_E_EXCEPTION, 0x80020009, reads as 9.
      if (rec->status < 0) id_result_long(result, static_cast<long>(rec->status & 0xFFFF));
      return id_finish(first, word, 2);
    }
    if (!lstrcmpiA(prop, "errortext")) {
      if (rec->status < 0) id_result_cut(result, com_status_name(rec->status));
      return id_finish(first, word, 2);
    }
    if (!lstrcmpiA(prop, "argerr"))
      return id_finish(first, word, id_result_long(result, static_cast<long>(rec->arg_error)));
    if (!lstrcmpiA(prop, "dispatch"))
      return id_finish(first, word, id_result_truth(result, rec->dispatch != nullptr));
    if (!lstrcmpiA(prop, "unknown"))
      return id_finish(first, word, id_result_truth(result, rec->unknown != nullptr));
    return id_finish(first, word, 2);
  }
  com_rec* rec = com_find(name);
  // A label read needs only the record; a call also needs its dispatch.
  if (!rec || (count >= 3 && !rec->dispatch)) {
    snprintf(error_text, sizeof error_text, "%s", format_id(STR_COM_NOT_OPEN, name).c_str());
    return 0;
  }
  if (count == 2) {
    const char* label = identifier_param_text(word, 2);
    // Only a by-reference argument hands a value back; a label on a by-value one names
    // nothing to read.
    for (com_arg_rec* a = rec->args; a; a = a->next) {
      // Reads the first matching label among the last call's arguments.
      if (a->by_reference && a->label[0] && !lstrcmpiA(a->label, label)) {
        com_variant_text(&a->value, result, IDENTIFIER_VALUE_MAX + 1);
        break;
      }
    }
    return id_finish(first, word, 2);
  }
  // A call: member, method bits, then type and value pairs.
  long method = id_read_long(identifier_param_text(word, 3));
  unsigned short flags = 0;
  if (method & 1) flags |= DISPATCH_METHOD;
  if (method & 2) flags |= DISPATCH_PROPERTYGET;
  if (method & 4) flags |= DISPATCH_PROPERTYPUT;
  if (method & 8) flags |= DISPATCH_PROPERTYPUTREF;
  if (!flags || (count - 3) % 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  str_copy(rec->member, identifier_param_text(word, 2), sizeof rec->member);
  rec->call_flags = flags;
  // The previous call's result, exception texts and arguments are cleared before parsing; with
  // status E_FAIL, a parse error leaves the result unreadable.
  VariantClear(&rec->result);
  VariantInit(&rec->result);
  SysFreeString(rec->exception.bstrSource);
  SysFreeString(rec->exception.bstrDescription);
  SysFreeString(rec->exception.bstrHelpFile);
  memset(&rec->exception, 0, sizeof rec->exception);
  rec->arg_error = 0;
  rec->status = E_FAIL;
  com_error_flag = 0;
  args_free(rec);
  com_arg_rec** tail = &rec->args;
  // Pairs start at the fourth parameter: with 7 parameters they are (4,5) and (6,7).
  for (int i = 4; i + 1 <= count; i += 2) {
    std::vector<std::string> words = words_of(identifier_param_text(word, i));
    if (words.empty()) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    std::string type = words[0];
    // A trailing * marks by reference, as in "bstr* label".
    int by_reference = !type.empty() && type.back() == '*';
    if (by_reference) type.pop_back();
    VARTYPE vt = com_type_of(type.c_str());
    int variant = vt == VT_VARIANT;
    size_t label_at = 1;
    // "variant i4 label" wraps an inner type; the wrapper is always by reference, its label is the
    // third word, and "variant variant" is rejected.
    if (variant) {
      if (words.size() < 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
      std::string inner = words[1];
      if (!inner.empty() && inner.back() == '*') inner.pop_back();
      vt = com_type_of(inner.c_str());
      if (vt == VT_VARIANT) vt = VT_EMPTY;
      label_at = 2;
      by_reference = 1;
    }
    if (vt == VT_EMPTY) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    // Linked before its value is parsed so that a parse error still leaves it on the list for
    // args_free.
    com_arg_rec* arg = static_cast<com_arg_rec*>(calloc(1, sizeof(com_arg_rec)));
    if (!arg) return identifier_error(IDERR_MEMORY, word->text);
    *tail = arg;
    tail = &arg->next;
    if (words.size() > label_at) str_copy(arg->label, words[label_at].c_str(), sizeof arg->label);
    arg->variant = variant;
    arg->by_reference = by_reference;
    if (!com_value_from_text(vt, identifier_param_text(word, i + 1), &arg->value))
      return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  }
  // A failed invoke sets com_error_flag and returns "0"; a success returns "1" once hand_back has
  // opened returned interfaces.
  rec->status = invoke(rec);
  if (rec->status < 0) {
    com_error_flag = 1;
    return id_finish(first, word, id_result_cut(result, "0"));
  }
  com_error_flag = 0;
  int back = hand_back(rec);
  if (back < 0) return identifier_error(IDERR_MEMORY, word->text);
  if (back == 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  return id_finish(first, word, id_result_cut(result, "1"));
}
