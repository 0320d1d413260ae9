// Time, folder, clipboard, drive and port identifiers; the identifiers whose features are not
// built yet.
#include "script/id_system.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/ports.h"
#include "irc/server.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "ui/address_book.h"
#include "ui/pictures.h"
#include "ui/sound.h"

// $abook(nick) with .nick .info .email .website .ipaddr .note .picture: the nick's record in
// the address book file (the nick itself without a property, empty when it has none);
// $abook(N) the N-th record's, N = 0 their number.
int id_abook(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  std::string nick = identifier_param_text(word, 1);
  if (nick.empty()) return id_finish(first, word, 2);
  int numbered = 1;
  for (char c : nick) numbered = numbered && isdigit(static_cast<unsigned char>(c));
  if (numbered) {
    long n = id_read_long(nick.c_str());
    line_list* nicks = abook_read_record(addrbk_file, nullptr, ABOOK_LIST_NICKS);
    long counted = 0;
    std::string found;
    for (const line_list* node = nicks; node; node = node->next)
      if (node->text && ++counted == n) found = node->text;
    line_list_free(nicks);
    if (n == 0) return id_finish(first, word, id_result_long(result, counted));
    if (found.empty()) return id_finish(first, word, 2);
    nick = found;
  }
  line_list* record = abook_read_record(addrbk_file, nick.c_str(), ABOOK_READ_NICK);
  if (!record) return id_finish(first, word, 2);
  static const struct {
    const char* property;
    int field;
  } fields[] = {{"info", ABOOK_NAME},       {"email", ABOOK_EMAIL}, {"website", ABOOK_WEBSITE},
                {"ipaddr", ABOOK_ADDRESS}, {"picture", ABOOK_PICTURE}};
  std::string text = nick;
  for (const auto& f : fields)
    if (id_property_is(word, f.property)) text = abook_field_get(record, f.field);
  if (id_property_is(word, "note")) {
    // The note's lines, one after another with a blank between.
    text.clear();
    for (const line_list* node = record; node; node = node->next) {
      if (node->tag != ABOOK_NOTE || !node->text) continue;
      if (!text.empty()) text += ' ';
      text += node->text;
    }
  }
  line_list_free(record);
  id_result_cut(result, text.c_str());
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- time

namespace {

// "%02d/%02d/%04d" of the local date, day first or month first.
void date_text(char* out, int month_first) {
  time_t now = time_limit(time_now());
  struct tm* t = localtime(&now);
  if (!t) {
    out[0] = 0;
    return;
  }
  snprintf(out, IDENTIFIER_VALUE_MAX + 1, "%02d/%02d/%04d",
           month_first ? t->tm_mon + 1 : t->tm_mday, month_first ? t->tm_mday : t->tm_mon + 1,
           t->tm_year + 1900);
}

}  // namespace

// $asctime([N[,format]]), $gmt(N[,format]), $date(N[,format]), $time(N[,format]): the time
// value N (now when missing or empty) in the format; $gmt adds the time zone offset.
int id_asctime(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 0, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* format = "ddd mmm dd HH:nn:ss yyyy";
  if (id_name_is(word, "date"))
    format = "dd/mm/yy";
  else if (id_name_is(word, "time"))
    format = "HH:nn:ss";
  time_t t = time_now();
  const char* value = identifier_param_text(word, 1);
  if (*value) t = static_cast<time_t>(id_read_number(value));
  if (word->w2 >= 2 && *identifier_param_text(word, 2)) format = identifier_param_text(word, 2);
  if (id_name_is(word, "gmt")) t += timezone_bias;
  return id_finish(first, word, id_result_text(result, format_time(t, format), word));
}

// $date and $adate: today, day first or month first; $fulldate: the full date and time.
int id_date(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (id_name_is(word, "fulldate")) {
    const char* text = time_to_ctime(time_now());
    id_result_cut(result, text ? text : "");
    result[strcspn(result, "\n")] = 0;
  } else {
    date_text(result, id_name_is(word, "adate"));
  }
  return 2;
}

// $ctime(text): the time value of a date text.
int id_ctime(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  return id_finish(
      first, word,
      id_result_long(result, static_cast<long long>(date_read(identifier_param_text(word, 1)))));
}

// $day: the name of the week day.
int id_day(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  time_t now = time_limit(time_now());
  struct tm* t = localtime(&now);
  if (t) strftime(result, IDENTIFIER_VALUE_MAX + 1, "%A", t);
  return 2;
}

// $uptime(varn|server|system[,form]): milliseconds since the program started, since the
// connection was made, or since the system started; form 1 the whole seconds as a duration,
// 2 the same without the seconds past a minute, 3 the whole seconds.
int id_uptime(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  unsigned long long ms;
  if (!_stricmp(which, "varn")) {
    ms = static_cast<DWORD>(GetTickCount() - start_ticks);
  } else if (!_stricmp(which, "server")) {
    time_t since = server_connection.connected ? time_now() - server_connection.connect_time : 0;
    ms = since > 0 ? static_cast<unsigned long long>(since) * 1000ULL : 0;
  } else if (!_stricmp(which, "system")) {
    ms = GetTickCount();
  } else {
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  }
  long form = word->w2 >= 2 ? id_read_long(identifier_param_text(word, 2)) : 0;
  unsigned long long seconds = ms / 1000ULL;
  if (form == 1 || form == 2)
    id_result_cut(result, duration_text(static_cast<long double>(seconds), form));
  else if (form == 3)
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%llu", seconds);
  else
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%llu", ms);
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- folders of the program

namespace {

// A folder as the folder identifiers give it: ending with a backslash.
int folder_result(char* result, const char* folder) {
  id_result_cut(result, folder);
  size_t length = strlen(result);
  if (length && result[length - 1] != '\\' && length < static_cast<size_t>(IDENTIFIER_VALUE_MAX)) {
    result[length] = '\\';
    result[length + 1] = 0;
  }
  return 2;
}

int folder_step(HWND window, line_list* first, line_list* word, char* work_a, char* work_b) {
  return id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
}

}  // namespace

#define FOLDER_HANDLER(name, folder)                                 \
  int name(ID_HANDLER_ARGS) {                                        \
    (void)run;                                                       \
    int r = folder_step(window, first, word, work_a, work_b);        \
    return r == ID_STEP_COMPUTE ? folder_result(result, folder) : r; \
  }
FOLDER_HANDLER(id_logdir, log_dir)
FOLDER_HANDLER(id_wavedir, waves_dir)
FOLDER_HANDLER(id_mididir, midis_dir)
FOLDER_HANDLER(id_mp3dir, mp3s_dir)
FOLDER_HANDLER(id_varndir, program_folder)
#undef FOLDER_HANDLER

// $varnexe: the program's file, in lower case.
int id_varnexe(ID_HANDLER_ARGS) {
  (void)run;
  int r = folder_step(window, first, word, work_a, work_b);
  if (r != ID_STEP_COMPUTE) return r;
  char path[MAX_PATH] = "";
  str_copy(path, program_file, sizeof path);
  CharLowerA(path);
  return id_result_cut(result, path);
}

// $varnini: the configuration file.
int id_varnini(ID_HANDLER_ARGS) {
  (void)run;
  int r = folder_step(window, first, word, work_a, work_b);
  return r == ID_STEP_COMPUTE ? id_result_cut(result, ini_path) : r;
}

// ---------------------------------------------------------------- clipboard

namespace {

// The lines of a text: cut at line feeds, carriage returns dropped at their ends; a line
// feed at the end starts no further line.
std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// $cb: the first line of the clipboard's text; $cb(N): its N-th line (N 0 their number);
// .len the line's length. A line is cut at IDENTIFIER_VALUE_MAX characters.
int id_cb(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  std::vector<std::string> lines = text_lines(clipboard_text());
  long n = word->w2 ? id_read_long(identifier_param_text(word, 1)) : 1;
  if (word->w2 && n == 0)
    return id_finish(first, word, id_result_long(result, static_cast<long long>(lines.size())));
  if (n < 1 || n > static_cast<long>(lines.size())) return id_finish(first, word, 2);
  const std::string& line = lines[static_cast<size_t>(n - 1)];
  if (id_property_is(word, "len"))
    return id_finish(first, word, id_result_long(result, static_cast<long long>(line.size())));
  return id_finish(first, word, id_result_cut(result, line.c_str()));
}

// ---------------------------------------------------------------- drives

namespace {

// The drive letter of the n-th drive that exists (from 1), or 0; *count their number.
char drive_number(long n, int* count) {
  DWORD drives = GetLogicalDrives();
  int seen = 0;
  char found = 0;
  for (int i = 0; i < 26; i++)
    if ((drives & (1UL << i)) && ++seen == n) found = static_cast<char>('a' + i);
  *count = seen;
  return found;
}

const char* drive_type_word(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return "removable";
    case DRIVE_FIXED:
      return "fixed";
    case DRIVE_REMOTE:
      return "remote";
    case DRIVE_CDROM:
      return "cdrom";
    case DRIVE_RAMDISK:
      return "ramdisk";
    default:
      return "unknown";
  }
}

// The network name a drive is mapped to: the remote name of the connected disk resource
// whose local name is "X:" ("" when it is not a mapped drive). The network functions are
// looked up in the system's network module when it is there.
std::string drive_unc(char letter) {
  using open_fn = DWORD(WINAPI*)(DWORD, DWORD, DWORD, LPNETRESOURCEA, LPHANDLE);
  using enum_fn = DWORD(WINAPI*)(HANDLE, LPDWORD, LPVOID, LPDWORD);
  using close_fn = DWORD(WINAPI*)(HANDLE);
  std::string remote;
  HMODULE module = LoadLibraryA("mpr.dll");
  if (!module) return remote;
  auto open =
      reinterpret_cast<open_fn>(reinterpret_cast<void*>(GetProcAddress(module, "WNetOpenEnumA")));
  auto next = reinterpret_cast<enum_fn>(
      reinterpret_cast<void*>(GetProcAddress(module, "WNetEnumResourceA")));
  auto close =
      reinterpret_cast<close_fn>(reinterpret_cast<void*>(GetProcAddress(module, "WNetCloseEnum")));
  HANDLE walk = nullptr;
  if (open && next && close &&
      open(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &walk) == NO_ERROR) {
    char local[3] = {letter, ':', 0};
    std::vector<char> block(16384);
    for (int rounds = 0; remote.empty() && rounds < 1000; rounds++) {
      DWORD count = static_cast<DWORD>(-1), size = static_cast<DWORD>(block.size());
      if (next(walk, &count, block.data(), &size) != NO_ERROR) break;
      const NETRESOURCEA* found = reinterpret_cast<const NETRESOURCEA*>(block.data());
      for (DWORD i = 0; i < count && remote.empty(); i++)
        if (found[i].lpLocalName && !_stricmp(found[i].lpLocalName, local) && found[i].lpRemoteName)
          remote = found[i].lpRemoteName;
    }
    close(walk);
  }
  FreeLibrary(module);
  return remote;
}

// A property of an existing drive.
int drive_property(char letter, const char* property, char* result) {
  char root[4] = {letter, ':', '\\', 0};
  if (!_stricmp(property, "type"))
    return id_result_cut(result, drive_type_word(GetDriveTypeA(root)));
  if (!_stricmp(property, "label")) {
    char label[MAX_PATH] = "";
    if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
      id_result_cut(result, label);
    return 2;
  }
  if (!_stricmp(property, "free") || !_stricmp(property, "size")) {
    ULARGE_INTEGER available = {}, total = {}, free_bytes = {};
    if (GetDiskFreeSpaceExA(root, &available, &total, &free_bytes))
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%llu",
               static_cast<unsigned long long>(!_stricmp(property, "free") ? available.QuadPart
                                                                           : total.QuadPart));
    return 2;
  }
  if (!_stricmp(property, "unc")) return id_result_cut(result, drive_unc(letter).c_str());
  return id_result_truth(result, 1);
}

}  // namespace

// $disk(N|drive): the N-th drive letter that exists (0 their number), or "$true" when the
// drive exists; .label .free .size .type .unc.
int id_disk(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  const char* property = identifier_property(word);
  long n = 0;
  char letter = 0;
  if (id_list_number(which, &n)) {
    int count = 0;
    letter = drive_number(n, &count);
    if (n == 0) return id_finish(first, word, id_result_long(result, count));
    if (!letter) return id_finish(first, word, 2);
    if (!property) {
      result[0] = letter;
      result[1] = 0;
      return id_finish(first, word, 2);
    }
  } else {
    letter = static_cast<char>(tolower(static_cast<unsigned char>(which[0])));
    if (letter < 'a' || letter > 'z')
      return id_finish(first, word, property ? 2 : id_result_truth(result, 0));
  }
  // No system dialog for a drive without its medium.
  UINT saved = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  int exists = (GetLogicalDrives() >> (letter - 'a')) & 1;
  if (!property)
    id_result_truth(result, exists);
  else if (exists)
    drive_property(letter, property, result);
  SetErrorMode(saved);
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- ports, menu styles

// $portfree(port): "$true" when the port can be opened for listening.
int id_portfree(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  long port = id_read_long(identifier_param_text(word, 1));
  return id_finish(
      first, word,
      id_result_truth(result, port > 0 && port < 65536 && port_is_free(static_cast<int>(port))));
}

// $style(N): "$style(N)", which the popup-menu builder reads as an item's style.
int id_style(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "$style(%ld)",
           id_read_long(identifier_param_text(word, 1)));
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- sound and pictures

// $inwave, $inmidi, $inmp3: "$true" while a sound of that kind plays; .fname its path, .pos
// and .length what its device reports (empty while nothing plays).
int id_inwave(ID_HANDLER_ARGS) {
  (void)window;
  (void)first;
  (void)work_a;
  (void)work_b;
  (void)run;
  int kind = id_name_is(word, "inmidi")  ? SOUND_KIND_MIDI
             : id_name_is(word, "inmp3") ? SOUND_KIND_MP3
                                         : SOUND_KIND_WAVE;
  const char* playing = sound_playing_name(kind);
  result[0] = 0;
  if (id_property_is(word, "fname")) return id_result_cut(result, playing);
  int position = id_property_is(word, "pos");
  if (position || id_property_is(word, "length")) {
    if (!*playing) return 2;
    char command[64];
    snprintf(command, sizeof command, "status %s %s", sound_alias(kind),
             position ? "position" : "length");
    char reply[128] = "";
    if (sound_mci_command(command, nullptr, reply, sizeof reply) != 0) reply[0] = 0;
    return id_result_cut(result, reply);
  }
  return id_result_truth(result, *playing != 0);
}

// $pic(file): for a ".bmp", ".png" or ".jpg" file its size in bytes (also without a property),
// .width and .height its size in pixels; empty for another file or one that cannot be read.
int id_pic(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* name = identifier_param_text(word, 1);
  char path[MAX_PATH] = "";
  if (*name) str_copy(path, path_absolute(name), sizeof path);
  if (!*path || !picture_kind(path) || !file_exists(path, FILE_PLAIN)) return id_finish(first, word, 2);
  int wide = id_property_is(word, "width");
  if (wide || id_property_is(word, "height")) {
    int width = 0, height = 0;
    if (!picture_get_size(path, &width, &height)) return id_finish(first, word, 2);
    return id_finish(first, word, id_result_long(result, wide ? width : height));
  }
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return id_finish(first, word, 2);
  long long size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return id_finish(first, word, id_result_long(result, size));
}
