// The Channels List timed inside one process: a listing of many channels (321, the 322
// replies, 323) parsed and dispatched as the server reader does, the saved list shown again
// (the file read, filtered, sorted and put in the window) with each sort key, the rows shown
// sorted again by each key, and the list box alone. Each figure is the thread's CPU time and
// the wall time beside it.
//
//   varn_bench_channels_list [channels] [listing]
//
// With "listing" only the listing is timed (for counting what it asks of Wine).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/tables.h"
#include "bench_frame.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/chanlist.h"
#include "irc/parser.h"
#include "ui/colours.h"

namespace {

void report(const char* what, const bench_clock& start) {
  bench_clock now = bench_clock_now();
  printf("%-46s %7.3f s CPU  %7.3f s wall\n", what, now.cpu - start.cpu, now.wall - start.wall);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 50000;
  if (count <= 0) count = 50000;
  bool listing_only = argc > 2 && !strcmp(argv[2], "listing");
  app_instance = GetModuleHandleA(nullptr);
  tables_install();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vbc", 0, ini_path);
  // The list file goes to the program folder: a folder of its own.
  snprintf(program_folder, MAX_PATH, "%svarn-bench-channels-%lu\\", folder, GetCurrentProcessId());
  CreateDirectoryA(program_folder, nullptr);
  bench_classes_register({"status", "list"});
  colours_load();
  RECT area;
  bench_frame_create("Varn Channels List benchmark", 1024, 768, &area);
  ShowWindow(main_window, SW_SHOWNORMAL);
  UpdateWindow(main_window);
  if (!bench_status_open()) return 1;
  bench_pump();

  std::string* lines = new std::string[count];
  for (int i = 0; i < count; i++)
    lines[i] = ":bench 322 me #channel" + std::to_string(i) + " " + std::to_string(i % 500) +
               " :topic of channel " + std::to_string(i) + " about things";

  bench_clock start = bench_clock_now();
  irc_parse_server_line(":bench 321 me Channel :Users Name");
  for (int i = 0; i < count; i++) {
    irc_parse_server_line(lines[i].c_str());
    if ((i & 255) == 255) bench_pump();
  }
  irc_parse_server_line(":bench 323 me :End of /LIST");
  report("listing: replies parsed, shown and saved", start);
  start = bench_clock_now();
  bench_pump();
  report("listing: the window painted", start);
  if (listing_only) {
    delete[] lines;
    chanlist_window_clear();
    DestroyWindow(main_window);
    DeleteFileA(ini_path);
    return 0;
  }

  // The parse alone, for comparison: the same lines tokenized without a dispatch.
  static irc_message message;
  static char* tokens[64];
  message.tokens = tokens;
  message.capacity = 64;
  start = bench_clock_now();
  for (int i = 0; i < count; i++) irc_message_tokenize(&message, lines[i].c_str());
  report("the lines tokenized alone", start);

  const char* keys[] = {"shown again, sorted by name", "shown again, sorted by users",
                        "shown again, sorted by topic"};
  for (int key = 0; key < 3; key++) {
    chanlist_sort_key = key;
    start = bench_clock_now();
    chanlist_window_fill();
    report(keys[key], start);
    start = bench_clock_now();
    bench_pump();
    report("  the window painted", start);
  }
  // Sorted again from the rows shown (a choice of the window's sort menu).
  const char* sorts[] = {"sorted again, by name", "sorted again, by users", "sorted again, by topic"};
  for (int key : {1, 2, 0}) {
    chanlist_sort_key = key;
    start = bench_clock_now();
    chanlist_window_sort();
    report(sorts[key], start);
  }
  chanlist_options.min_users = 1;
  chanlist_sort_key = 0;
  start = bench_clock_now();
  chanlist_window_fill();
  report("shown again, a minimum of 1 user, by name", start);

  window_rec* rec = channels_list_window ? window_find_by_hwnd(channels_list_window) : nullptr;
  if (rec && rec->listbox) {
    start = bench_clock_now();
    chanlist_listbox_refill(rec->hwnd, rec->listbox);
    report("the list box alone filled again", start);
    printf("rows in the list box: %ld of %d\n",
           static_cast<long>(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0)), count);
  }
  delete[] lines;
  chanlist_window_clear();
  DestroyWindow(main_window);
  DeleteFileA(ini_path);
  return 0;
}
