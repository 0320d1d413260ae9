/*
 * Runs the DLL procedures that scripts call with /dll and $dll. dll_invoke loads a DLL on first
 * use, calls its LoadDll once, links a record into dll_list and calls the named procedure with two
 * zeroed buffers. Records are shared by every caller, and busy counts the procedures running, so
 * dll_unload only marks a busy DLL and the unload happens when its last call returns. dll_call
 * counts idle ticks (offering UnloadDll(1) after DLL_IDLE_UNLOAD) or, with flag 1, unloads all. A
 * procedure's result 2 runs the returned buffer as a command line one level deeper, and result 3
 * becomes $dll's value.
 */
#include "remote/dll.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "remote/dll_api.h"
#include "script/command.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "script/identifier.h"
#include "ui/lock.h"

dll_rec* dll_list = nullptr;

namespace {

enum {
  STR_DLL_NO_ROUTINE = 6211,     // "* /dll: no such routine '%s'"
  STR_ID_DLL_NO_OPEN = 6212,     // "* $dll: unable to open '%s'"
  STR_ID_DLL_NO_ROUTINE = 6213,  // "* $dll: no such routine '%s'"
};

// Formats the string-table text with the argument into error_text; a null argument is formatted as
// an empty string.
void error_set(int id, const char* argument) {
  char format[TEXT_MAX];
  string_table_get(id, format);
  snprintf(error_text, sizeof error_text, format, argument ? argument : "");
}

// Returns the text after the last '\', '/' or ':', e.g. "C:\x\a.dll" gives "a.dll"; with none it
// returns path itself, which dll_find uses to tell a bare name.
const char* file_part(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

void dll_free(dll_rec* rec) {
  // Walking the link pointers unlinks the head and inner records alike; a record not in the list
  // is still freed.
  for (dll_rec** link = &dll_list; *link; link = &(*link)->next) {
    if (*link == rec) {
      *link = rec->next;
      break;
    }
  }
  FreeLibrary(rec->module);
  free(rec);
}

// How a call ended.
enum { CALL_DONE = 0, CALL_NO_FILE = 1, CALL_NO_ROUTINE = 2, CALL_REFUSED = 3,
       CALL_MEMORY = 4 };

// Loads (or finds) the DLL and calls the procedure. data and parms are VARN_DLL_BUFFER bytes.
int dll_invoke(HWND window, const char* name, const char* procedure, const char* data_text,
               int show, int source, char* data, char* parms, int* result) {
  // Only the file part is tested, so a path whose folder merely contains these texts is not
  // refused by this check.
  const char* base = file_part(name);
  if (str_find_nocase(base, "lang.dll") || str_find_nocase(base, "lang32.dll"))
    return CALL_REFUSED;
  dll_rec* rec = dll_find(name);
  if (!rec) {
    char path[MAX_PATH];
    if (!dll_path_absolute(name, path)) return CALL_NO_FILE;
    // Keeps the system from showing error boxes while the DLL loads; the previous mode is restored
    // right after.
    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path);
    SetErrorMode(mode);
    if (!module) return CALL_NO_FILE;
    // calloc leaves idle, busy and unload_pending at 0.
    rec = static_cast<dll_rec*>(calloc(1, sizeof(dll_rec)));
    if (!rec) {
      FreeLibrary(module);
      return CALL_MEMORY;
    }
    str_copy(rec->path, path, sizeof rec->path);
    rec->module = module;
    rec->keep = 1;
    // Linked before LoadDll runs, so dll_find and dll_unload already see the record during that
    // call.
    rec->next = dll_list;
    dll_list = rec;
    auto load = reinterpret_cast<varn_load_proc>(
        reinterpret_cast<void*>(GetProcAddress(module, "LoadDll")));
    if (load) {
      varn_load_info info;
      info.version = dll_version_word(VARN_VERSION);
      info.window = main_window;
      info.keep = 1;
      // Raised around LoadDll so that an unload asked for inside it is only marked as pending.
      rec->busy++;
      load(&info);
      rec->busy--;
      rec->keep = info.keep ? 1 : 0;
    }
  }
  varn_dll_proc call = nullptr;
  // LoadDll and UnloadDll cannot be called as procedures: they end as CALL_NO_ROUTINE.
  if (lstrcmpiA(procedure, "LoadDll") && lstrcmpiA(procedure, "UnloadDll"))
    call = reinterpret_cast<varn_dll_proc>(
        reinterpret_cast<void*>(GetProcAddress(rec->module, procedure)));
  if (!call) {
    // A DLL that cleared keep is released even when the routine is missing, unless another call of
    // it is running.
    if (!rec->keep && !rec->busy) dll_unload(rec, 0);
    return CALL_NO_ROUTINE;
  }
  memset(data, 0, VARN_DLL_BUFFER);
  memset(parms, 0, VARN_DLL_BUFFER);
  // The data text is copied after zeroing, cut to fit VARN_DLL_BUFFER.
  str_copy(data, data_text ? data_text : "", VARN_DLL_BUFFER);
  rec->idle = 0;
  rec->busy++;
  *result = call(main_window, window, data, parms, show ? TRUE : FALSE, source ? TRUE : FALSE);
  rec->busy--;
  // Forces a terminator in case the DLL filled a buffer completely.
  data[VARN_DLL_BUFFER - 1] = 0;
  parms[VARN_DLL_BUFFER - 1] = 0;
  rec->idle = 0;
  // Here a pending unload, or the unload of a DLL that is not kept, takes place once no call of it
  // is running.
  if (!rec->busy && (rec->unload_pending || !rec->keep)) dll_unload(rec, 0);
  return CALL_DONE;
}

// Takes one parameter from argv at *at, joining words quoted with double quotes.
std::string argv_take(char** argv, int* at) {
  // Example: argv "\"my", "file.dll\"", "go" gives "my file.dll" and moves *at by 2; a quote never
  // closed returns the joined rest of argv.
  std::string word;
  if (!argv[*at]) return word;
  const char* first = argv[*at];
  while (*first == ' ') first++;
  if (*first != '"') {
    (*at)++;
    return first;
  }
  word = first + 1;
  (*at)++;
  while (word.empty() || word.back() != '"') {
    if (!argv[*at]) return word;
    word += std::string(" ") + argv[(*at)++];
  }
  word.pop_back();
  return word;
}

}  // namespace

// Leading non-digits are skipped; "v2.10" gives major 2 and minor 10, i.e. 0x000A0002, and a text
// without '.' gives minor 0.
DWORD dll_version_word(const char* version) {
  const char* p = version ? version : "";
  while (*p && (*p < '0' || *p > '9')) p++;
  unsigned long major = strtoul(p, const_cast<char**>(&p), 10);
  unsigned long minor = *p == '.' ? strtoul(p + 1, nullptr, 10) : 0;
  return static_cast<DWORD>((major & 0xFFFF) | ((minor & 0xFFFF) << 16));
}

int dll_path_absolute(const char* name, char* out) {
  char joined[MAX_PATH * 2];
  // A drive letter or a leading slash counts as absolute; any other name is prefixed with
  // program_folder.
  int absolute = (name[0] && name[1] == ':') || name[0] == '\\' || name[0] == '/';
  snprintf(joined, sizeof joined, "%s%s", absolute ? "" : program_folder, name);
  // An over-long name fails here instead of being resolved as a cut path.
  if (strlen(joined) >= MAX_PATH) return 0;
  DWORD n = GetFullPathNameA(joined, MAX_PATH, out, nullptr);
  // GetFullPathNameA returns the size it needs when out is too small, so n must be below MAX_PATH.
  return n > 0 && n < MAX_PATH;
}

dll_rec* dll_find(const char* name) {
  // A bare name matches the file part of any loaded DLL in any folder; the first in the list, the
  // most recently loaded, wins.
  int bare = file_part(name) == name;
  char path[MAX_PATH];
  int have_path = dll_path_absolute(name, path);
  for (dll_rec* rec = dll_list; rec; rec = rec->next) {
    if (bare ? !lstrcmpiA(file_part(rec->path), name) : have_path && !lstrcmpiA(rec->path, path))
      return rec;
  }
  return nullptr;
}

int dll_unload(dll_rec* rec, int idle_unload) {
  // A busy DLL is never freed here; only a forced request leaves the pending mark for dll_invoke
  // to act on.
  if (rec->busy) {
    if (!idle_unload) rec->unload_pending = 1;
    return 0;
  }
  auto unload = reinterpret_cast<varn_unload_proc>(
      reinterpret_cast<void*>(GetProcAddress(rec->module, "UnloadDll")));
  if (unload) {
    rec->busy++;
    int answer = unload(idle_unload ? 1 : 0);
    rec->busy--;
    // Only an idle unload can be declined; the idle count restarts so the offer repeats after
    // another DLL_IDLE_UNLOAD ticks.
    if (idle_unload && answer == 0) {
      rec->idle = 0;
      return 0;
    }
  }
  dll_free(rec);
  return 1;
}

void dll_call(int flag) {
  dll_rec* rec = dll_list;
  while (rec) {
    // Saved first because dll_unload may free rec.
    dll_rec* next = rec->next;
    if (flag) {
      dll_unload(rec, 0);
    } else if (!rec->busy && ++rec->idle >= DLL_IDLE_UNLOAD) {
      dll_unload(rec, 1);
    }
    rec = next;
  }
}

int cmd_dll(HWND window, char** argv, char*, char*, char*, char**, int send, int show,
            event_frame_rec* frame, line_list*, intptr_t, script_file_rec* file, int depth) {
  // The lock's "disable /dll" covers the command and the identifier alike.
  if (lock_disabled(LOCK_DLL)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_LOCKED);
  int at = 1;
  int unload = 0;
  if (argv[1]) {
    const char* first = argv[1];
    while (*first == ' ') first++;
    // A switch word containing 'u' asks for an unload; other switch letters are skipped with it.
    if (first[0] == '-') {
      unload = strchr(first, 'u') != nullptr;
      at = 2;
    }
  }
  std::string name = argv_take(argv, &at);
  if (name.empty()) return script_error(nullptr, "dll", nullptr, SCRIPT_ERROR_PARAMETERS);
  if (unload) {
    dll_rec* rec = dll_find(name.c_str());
    // Unloading a name that is not loaded is not an error.
    if (rec) dll_unload(rec, 0);
    return 1;
  }
  std::string procedure = argv_take(argv, &at);
  if (procedure.empty()) return script_error(nullptr, "dll", nullptr, SCRIPT_ERROR_PARAMETERS);
  std::string data;
  if (argv[at]) {
    const char* first = argv[at];
    while (*first == ' ') first++;
    data = first;
    // The remaining words are joined with single spaces as the data text.
    for (int i = at + 1; argv[i]; i++) data += std::string(" ") + argv[i];
  }
  char buffer[VARN_DLL_BUFFER], parms[VARN_DLL_BUFFER];
  int result = 0;
  switch (dll_invoke(window, name.c_str(), procedure.c_str(), data.c_str(), show, send, buffer,
                     parms, &result)) {
    case CALL_NO_FILE: return script_error(nullptr, "dll", name.c_str(), SCRIPT_ERROR_OPEN);
    case CALL_NO_ROUTINE: error_set(STR_DLL_NO_ROUTINE, procedure.c_str()); return 0;
    case CALL_REFUSED: return script_error(nullptr, "dll", nullptr, SCRIPT_ERROR_INVALID);
    case CALL_MEMORY: return script_error(nullptr, "dll", nullptr, SCRIPT_ERROR_ALLOCATION);
    default: break;
  }
  // Result 0 halts the script; results 1 and 3 just go on for the command.
  if (result == 0) return COMMAND_HALTED;
  if (result == 2 && buffer[0]) {
    int mode = send ? COMMAND_MODE_EVENT : COMMAND_MODE_COMMAND;
    line_list* node = line_list_insert(nullptr, buffer, LINE_APPEND, 0);
    if (!node) return script_error(nullptr, "dll", nullptr, SCRIPT_ERROR_ALLOCATION);
    // One level deeper than the /dll line, with buffers of its own.
    int ran = command_execute(window, node, parms[0] ? parms : nullptr, mode, depth + 1, nullptr,
                             nullptr, nullptr, nullptr, 1, 0, frame, nullptr, 1, nullptr, 0,
                             nullptr, file);
    line_list_free(node);
    return ran == COMMAND_FAILED ? COMMAND_FAILED : COMMAND_DONE;
  }
  return COMMAND_DONE;
}

int id_dll(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  if (lock_disabled(LOCK_DLL)) {
    identifier_error(IDERR_LOCKED, "dll");
    return 0;
  }
  std::string name = identifier_param_text(word, 1);
  std::string procedure = identifier_param_text(word, 2);
  std::string data = identifier_param_text(word, 3);
  char buffer[VARN_DLL_BUFFER], parms[VARN_DLL_BUFFER];
  int answer = 0;
  result[0] = 0;
  switch (dll_invoke(window, name.c_str(), procedure.c_str(), data.c_str(), run->show,
                     run->source_mode, buffer, parms, &answer)) {
    case CALL_NO_FILE:
    // A refused name is reported like a file that could not be opened.
    case CALL_REFUSED: error_set(STR_ID_DLL_NO_OPEN, name.c_str()); return 0;
    case CALL_NO_ROUTINE: error_set(STR_ID_DLL_NO_ROUTINE, procedure.c_str()); return 0;
    case CALL_MEMORY: return identifier_error(IDERR_MEMORY, word->text);
    default: break;
  }
  if (answer == 0) return 0;
  // id_finish with 2 gives an empty value; result 3 gives buffer's text, cut by id_result_cut.
  if (answer == 1) return id_finish(first, word, 2);
  if (answer == 3) return id_finish(first, word, id_result_cut(result, buffer));
  if (!buffer[0]) return id_finish(first, word, 2);
  // A command line to run; its /return value becomes the value.
  char* a = static_cast<char*>(calloc(3, COMMAND_BUFFER_SIZE));
  line_list* node = line_list_insert(nullptr, buffer, LINE_APPEND, 0);
  if (!a || !node) {
    free(a);
    line_list_free(node);
    return identifier_error(IDERR_MEMORY, word->text);
  }
  int mode = run->source_mode ? COMMAND_MODE_EVENT : COMMAND_MODE_COMMAND;
  int ran = command_execute(window, node, parms[0] ? parms : nullptr, mode, run->depth + 1, a,
                            a + COMMAND_BUFFER_SIZE, a + 2 * COMMAND_BUFFER_SIZE, nullptr,
                            run->show, 0, run->frame, nullptr, 1, nullptr, 0, nullptr, run->file);
  if (ran == COMMAND_RETURNED) id_result_cut(result, a + 2 * COMMAND_BUFFER_SIZE);
  line_list_free(node);
  free(a);
  // A failed command line fails $dll; any other end gives the value set so far, empty unless
  // /return set it.
  if (ran == COMMAND_FAILED) return 0;
  return id_finish(first, word, 2);
}
