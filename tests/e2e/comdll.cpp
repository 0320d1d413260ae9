// An automation server of the tests' own, in a DLL that registers itself (DllRegisterServer,
// DllUnregisterServer) under the ProgID "Varn.TestObject". Its objects answer through
// IDispatch alone:
//   Name       string property (get and put; a new object is "object", a child "child")
//   Echo(s)    returns s
//   Fail()     raises an exception: DISP_E_EXCEPTION with the source "TestObject" and the
//              description "failed on purpose"
//   Twice(s, out)  sets the by-reference out (a string, or a variant holding one) to s twice
//   Child(out)     sets the by-reference out to a new object named "child"
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <cstdio>
#include <cwchar>

namespace {

// {2FB4C3A4-7E30-4FB4-888E-C431E7A698CC}
const CLSID CLSID_TestObject = {0x2fb4c3a4, 0x7e30, 0x4fb4,
                                {0x88, 0x8e, 0xc4, 0x31, 0xe7, 0xa6, 0x98, 0xcc}};
// The same CLSID as CLSID_TestObject in its braced text form. Registration writes it both as the
// key name under CLSID and as the ProgID's CLSID value, while DllGetClassObject compares the
// binary form, so the two must stay equal.
const char* const CLSID_TEXT = "{2FB4C3A4-7E30-4FB4-888E-C431E7A698CC}";
const char* const PROGID = "Varn.TestObject";

// Set on process attach in DllMain; DllRegisterServer reads it to write this DLL's own path as the
// InprocServer32 value.
HMODULE self_module = nullptr;
// live_objects rises in each test_object constructor and falls in its destructor; locks follows
// LockServer. DllCanUnloadNow answers S_OK only when both are zero.
LONG live_objects = 0;
LONG locks = 0;

// GetIDsOfNames matches names against the members table without regard to case, so "echo" and
// "ECHO" both give 2.
enum { ID_NAME = 1, ID_ECHO = 2, ID_FAIL = 3, ID_TWICE = 4, ID_CHILD = 5 };
struct member_name {
  const wchar_t* name;
  DISPID id;
};
const member_name members[] = {
    {L"Name", ID_NAME}, {L"Echo", ID_ECHO}, {L"Fail", ID_FAIL},
    {L"Twice", ID_TWICE}, {L"Child", ID_CHILD},
};

// The string an argument holds (by value, by reference, or a variant reference to one).
const VARIANT* argument_value(const VARIANT* v) {
  while (v && v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
  return v;
}

// Returns the caller's own BSTR, not a copy, so anything kept must be copied first. A non-string
// argument such as VT_I4 gives null, which the callers turn into DISP_E_TYPEMISMATCH.
BSTR argument_text(const VARIANT* v) {
  v = argument_value(v);
  if (!v) return nullptr;
  if (v->vt == VT_BSTR) return v->bstrVal;
  if (v->vt == (VT_BSTR | VT_BYREF)) return *v->pbstrVal;
  return nullptr;
}

struct test_object : IDispatch {
  // Starts at 1, so whoever calls new owns the first reference; Release deletes the object when
  // the count reaches zero.
  LONG references = 1;
  BSTR name;

  explicit test_object(const wchar_t* first_name) : name(SysAllocString(first_name)) {
    InterlockedIncrement(&live_objects);
  }
  virtual ~test_object() {
    SysFreeString(name);
    InterlockedDecrement(&live_objects);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      // Each successful QueryInterface adds a reference that the caller must release;
      // CreateInstance depends on this.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&references);
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // No type information is offered, so clients can reach members only through GetIDsOfNames and
    // Invoke.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    // Every name gets an id, or DISPID_UNKNOWN when it is not in the table. One unknown name makes
    // the whole call DISP_E_UNKNOWNNAME, yet the known names keep their ids: {"Echo", "Nope"}
    // gives {2, DISPID_UNKNOWN}.
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; i++) {
      ids[i] = DISPID_UNKNOWN;
      for (const member_name& m : members)
        if (!_wcsicmp(names[i], m.name)) ids[i] = m.id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  static HRESULT text_result(VARIANT* result, const wchar_t* text, UINT length) {
    // A null result means the caller wants no value, which still counts as success.
    if (!result) return S_OK;
    VariantInit(result);
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(text, length);
    // A null BSTR is accepted for zero length, since automation treats a null BSTR as the empty
    // string.
    return result->bstrVal || !length ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument_error) override {
    // params may be null, which gives a count of zero; every case that calls arg checks count
    // first. Example: for Twice(s, out) the count is 2, so arg(0) is rgvarg[1] (s) and arg(1) is
    // rgvarg[0] (out).
    UINT count = params ? params->cArgs : 0;
    // The arguments come last first.
    auto arg = [&](UINT i) -> VARIANT* { return &params->rgvarg[count - 1 - i]; };
    switch (id) {
      case ID_NAME:
        // The put path runs only when the property-put flag is set. Any other call on this id
        // reads the name and must pass no arguments.
        if (flags & DISPATCH_PROPERTYPUT) {
          BSTR text = count == 1 ? argument_text(arg(0)) : nullptr;
          if (!text) return count == 1 ? DISP_E_TYPEMISMATCH : DISP_E_BADPARAMCOUNT;
          // The old name is freed only after the new text is known to be a string. The text is
          // copied because it belongs to the caller's argument.
          SysFreeString(name);
          name = SysAllocString(text);
          return S_OK;
        }
        if (count) return DISP_E_BADPARAMCOUNT;
        // The name is copied into the result, so the caller owns what it receives and name stays
        // untouched.
        return text_result(result, name, SysStringLen(name));
      case ID_ECHO: {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        BSTR text = argument_text(arg(0));
        if (!text) {
          if (argument_error) *argument_error = 0;
          return DISP_E_TYPEMISMATCH;
        }
        return text_result(result, text, SysStringLen(text));
      }
      case ID_FAIL:
        if (exception) {
          // EXCEPINFO is zeroed so that the help and deferred-fill fields are null. The caller
          // receives the two BSTRs and must free them.
          ZeroMemory(exception, sizeof *exception);
          exception->bstrSource = SysAllocString(L"TestObject");
          exception->bstrDescription = SysAllocString(L"failed on purpose");
          exception->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
      case ID_TWICE: {
        if (count != 2) return DISP_E_BADPARAMCOUNT;
        BSTR text = argument_text(arg(0));
        VARIANT* out = arg(1);
        while (out->vt == (VT_VARIANT | VT_BYREF)) out = out->pvarVal;
        if (!text) return DISP_E_TYPEMISMATCH;
        UINT length = SysStringLen(text);
        // SysAllocStringLen with null allocates length*2 characters plus a terminator. Example:
        // "ab" has length 2, the buffer holds 4 characters, and the two copies make "abab".
        BSTR doubled = SysAllocStringLen(nullptr, length * 2);
        if (!doubled) return E_OUTOFMEMORY;
        memcpy(doubled, text, length * sizeof(WCHAR));
        memcpy(doubled + length, text, length * sizeof(WCHAR));
        // A BSTR reference has the caller's old string freed and replaced. A variant that is not a
        // reference is cleared and then takes the BSTR. Any other reference type gets a type
        // mismatch, and the copy is freed.
        if (out->vt == (VT_BSTR | VT_BYREF)) {
          SysFreeString(*out->pbstrVal);
          *out->pbstrVal = doubled;
        } else if (!(out->vt & VT_BYREF)) {
          VariantClear(out);
          out->vt = VT_BSTR;
          out->bstrVal = doubled;
        } else {
          SysFreeString(doubled);
          if (argument_error) *argument_error = 1;
          return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
      }
      case ID_CHILD: {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT* out = arg(0);
        while (out->vt == (VT_VARIANT | VT_BYREF)) out = out->pvarVal;
        // Only a reference to an IDispatch pointer can take the child.
        if (out->vt != (VT_DISPATCH | VT_BYREF)) {
          if (argument_error) *argument_error = 0;
          return DISP_E_TYPEMISMATCH;
        }
        // In and out: the reference handed in is given up for the new object.
        if (*out->ppdispVal) (*out->ppdispVal)->Release();
        *out->ppdispVal = new test_object(L"child");
        // The child starts with one reference, and that reference now belongs to the caller's
        // slot.
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// A single global instance serves every request. AddRef and Release return constants and never
// delete anything, which is why QueryInterface adds no reference.
struct test_factory : IClassFactory {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The object is created with one reference and QueryInterface adds a second for out; Release
    // then drops the creator's. When the iid is not supported, that Release takes the count to
    // zero, the object is deleted and out stays null.
    test_object* object = new test_object(L"object");
    HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&locks);
    else
      InterlockedDecrement(&locks);
    return S_OK;
  }
};

test_factory factory;

bool set_key(const char* key, const char* name, const char* value) {
  HKEY handle;
  // Creates the key under HKEY_CLASSES_ROOT, or opens it if it exists. A null name writes the
  // key's default value, stored as REG_SZ with its terminating zero (strlen + 1).
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(handle);
  return r == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self_module = instance;
    // DllMain acts only on process attach, so thread notifications are switched off.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                               void** out) {
  // Only this one class is served; the requested interface is left to the factory's
  // QueryInterface.
  if (!IsEqualCLSID(clsid, CLSID_TestObject)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return live_objects == 0 && locks == 0 ? S_OK : S_FALSE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(self_module, path, MAX_PATH);
  // A result of MAX_PATH or more means the path was cut short.
  if (!n || n >= MAX_PATH) return SELFREG_E_CLASS;
  char key[200];
  snprintf(key, sizeof key, "CLSID\\%s", CLSID_TEXT);
  char server[200];
  snprintf(server, sizeof server, "%s\\InprocServer32", key);
  char progid[200];
  snprintf(progid, sizeof progid, "%s\\ProgID", key);
  char progid_clsid[200];
  snprintf(progid_clsid, sizeof progid_clsid, "%s\\CLSID", PROGID);
  // The && chain stops at the first write that fails and leaves the keys already written in place.
  bool ok = set_key(key, nullptr, "Varn test object") && set_key(server, nullptr, path) &&
            set_key(server, "ThreadingModel", "Apartment") && set_key(progid, nullptr, PROGID) &&
            set_key(PROGID, nullptr, "Varn test object") &&
            set_key(progid_clsid, nullptr, CLSID_TEXT);
  return ok ? S_OK : SELFREG_E_CLASS;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  char key[200];
  // The key names are built exactly as in DllRegisterServer, so each key written there is deleted
  // here.
  snprintf(key, sizeof key, "CLSID\\%s", CLSID_TEXT);
  char server[200];
  snprintf(server, sizeof server, "%s\\InprocServer32", key);
  char progid[200];
  snprintf(progid, sizeof progid, "%s\\ProgID", key);
  char progid_clsid[200];
  snprintf(progid_clsid, sizeof progid_clsid, "%s\\CLSID", PROGID);
  // Leaves first; a key that is not there is no failure, any other is.
  const char* keys[] = {server, progid, key, progid_clsid, PROGID};
  for (const char* k : keys) {
    LONG r = RegDeleteKeyA(HKEY_CLASSES_ROOT, k);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  }
  return S_OK;
}

}  // extern "C"
