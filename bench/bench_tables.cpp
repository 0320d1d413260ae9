// Script tables timed inside one process: /hload of many items into a table made with
// /hmake t 10, the hash core alone filing the same keys, /hsave of the table, and the
// evaluation of identifiers with parameters ($hget by name and by number, $len, $gettok) and
// of a script loop around them. Each figure is the thread's CPU time (and the wall time beside
// it), so a loaded machine changes them less than a round trip from outside would.
//
//   varn_bench_tables [items] [evaluations] [load]
// With "load" only the hash core and /hload are timed (for a profiler).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/tables.h"
#include "bench_frame.h"
#include "core/app.h"
#include "core/hash_index.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "script/command.h"
#include "script/identifier.h"
#include "ui/colours.h"

namespace {

bool run(const std::string& line) {
  return command_run_line(status_window, line.c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr) != 0;
}

void report(const char* what, const bench_clock& t, int count) {
  if (count > 1)
    printf("%-44s %8.2f us CPU  %8.2f us wall  (each of %d)\n", what, t.cpu * 1e6 / count,
           t.wall * 1e6 / count, count);
  else
    printf("%-44s %8.3f s CPU   %8.3f s wall\n", what, t.cpu, t.wall);
  fflush(stdout);
}

// Evaluates a text `count` times as a parameter text is evaluated.
void time_evaluation(const char* what, const char* text, int count) {
  char buffer[IDENTIFIER_BUFFER_SIZE];
  bench_clock start = bench_clock_now();
  for (int i = 0; i < count; i++) {
    str_copy(buffer, text, sizeof buffer);
    identifier_evaluate_text(status_window, buffer, sizeof buffer, nullptr, nullptr);
  }
  report(what, bench_clock_since(start), count);
}

}  // namespace

int main(int argc, char** argv) {
  int items = argc > 1 ? atoi(argv[1]) : 300000;
  int evaluations = argc > 2 ? atoi(argv[2]) : 20000;
  if (items <= 0) items = 300000;
  if (evaluations <= 0) evaluations = 20000;
  app_instance = GetModuleHandleA(nullptr);
  tables_install();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vbt", 0, ini_path);
  bench_classes_register({"status"});
  colours_load();
  RECT area;
  bench_frame_create("Varn tables benchmark", 800, 600, &area);
  if (!bench_status_open()) return 1;

  // The file: item1, its value, item2 ... as bench/tables.py writes it.
  char data_path[MAX_PATH], save_path[MAX_PATH];
  GetTempFileNameA(folder, "vbd", 0, data_path);
  GetTempFileNameA(folder, "vbs", 0, save_path);
  FILE* file = fopen(data_path, "wb");
  if (!file) return 1;
  for (int i = 1; i <= items; i++) fprintf(file, "item%d\nvalue of item %d\n", i, i);
  fclose(file);

  // The hash core alone: the keys filed into 11 buckets, data owned by no one.
  {
    hash_header header = {};
    hash_table_init(&header, 10);
    char key[32];
    bench_clock start = bench_clock_now();
    for (int i = 1; i <= items; i++) {
      snprintf(key, sizeof key, "item%d", i);
      hash_item_set(key, &header, HASH_TEXT, &header);
    }
    report("hash core: keys filed", bench_clock_since(start), 1);
    start = bench_clock_now();
    hash_table_clear(&header, 1);
    report("hash core: cleared", bench_clock_since(start), 1);
  }

  // Three loads into a new table each: the first one meets a heap that has not grown yet.
  bench_clock start;
  for (int n = 0; n < 3; n++) {
    if (n) run("/hfree t");
    run("/hmake t 10");
    start = bench_clock_now();
    if (!run(std::string("/hload t \"") + data_path + "\"")) fprintf(stderr, "/hload failed\n");
    report("/hload", bench_clock_since(start), 1);
  }
  if (argc > 3 && !strcmp(argv[3], "load")) {
    DeleteFileA(data_path);
    DeleteFileA(save_path);
    DeleteFileA(ini_path);
    return 0;
  }
  start = bench_clock_now();
  if (!run(std::string("/hsave -o t \"") + save_path + "\"")) fprintf(stderr, "/hsave failed\n");
  report("/hsave", bench_clock_since(start), 1);

  run("/hmake s 10");
  for (int i = 1; i <= 1000; i++) run("/hadd s item" + std::to_string(i) + " x");

  time_evaluation("$len(item1)", "$len(item1)", evaluations);
  time_evaluation("$hget(s,item1), 1,000 items", "$hget(s,item1)", evaluations);
  time_evaluation("$hget(t,item1), all items", "$hget(t,item1)", evaluations);
  time_evaluation("$hget(t,5).item", "$hget(t,5).item", evaluations);
  time_evaluation("$gettok(a b c d,2-3,32)", "$gettok(a b c d,2-3,32)", evaluations);
  time_evaluation("$hget(t,$gettok(item1 item2,2,32))", "$hget(t,$gettok(item1 item2,2,32))", evaluations);

  // A script loop as bench/tables.py runs it (one line, through the command executor).
  const char* loops[][2] = {
      {"loop step with $len", "$len(item1)"},
      {"loop step with $hget by name", "$hget(t,item1)"},
      {"loop step with $hget(t,N).item", "$hget(t,%i).item"},
  };
  for (const auto& loop : loops) {
    std::string line = "/var %i = 0 | while (%i < " + std::to_string(evaluations) + ") { !inc %i | !set %x " +
                       loop[1] + " }";
    start = bench_clock_now();
    run(line);
    report(loop[0], bench_clock_since(start), evaluations);
  }

  run("/hfree t");
  run("/hfree s");
  DeleteFileA(data_path);
  DeleteFileA(save_path);
  DestroyWindow(main_window);
  DeleteFileA(ini_path);
  return 0;
}
