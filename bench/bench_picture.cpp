// Draws coloured lines of 100 characters into a shown picture window of 400 x 300 pixels with
// /drawtext -p, each run through the command executor as a script line runs it, and reports
// the lines per second beside those of a shown channel window printing the same lines (its
// text printed and painted as bench_text does), so the two are measured side by side in one
// run, and then the rates of a few simpler commands that show where the time goes. The script
// loop around the commands is not part of it: bench/picture.py measures that.
//
//   varn_bench_picture [lines]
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
#include "core/window_text.h"
#include "script/command.h"
#include "ui/colours.h"

namespace {

double seconds_since(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The line of bench/picture.py: nick colours, a background, bold and underline.
const char LINE[] =
    "\x03" "4<nick>\x0f hello \x02" "bold\x02 \x03" "12,1inverse\x03 \x1f" "under\x1f"
    " and some plain words to fill the line up to its length";

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 100000;
  if (count <= 0) count = 100000;
  app_instance = GetModuleHandleA(nullptr);
  tables_install();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vbp", 0, ini_path);
  bench_classes_register({"channel", "custom", "status"});
  colours_load();
  option_set(OPT_BUFFER_SIZE, 5000);
  str_copy(line_separator, "", sizeof line_separator);
  RECT area;
  bench_frame_create("Varn picture benchmark", 1024, 768, &area);
  ShowWindow(main_window, SW_SHOWNORMAL);
  UpdateWindow(main_window);
  status_window = window_create("Status", WINDOW_STATUS, 0, 0);
  HWND channel = window_create("#bench", WINDOW_CHANNEL, 0, 0);
  if (!status_window || !channel) {
    fprintf(stderr, "could not create the windows\n");
    return 1;
  }
  MoveWindow(channel, 0, 0, 500, 400, TRUE);
  if (!command_run_line(status_window, "/window -p @bench 510 0 420 340", nullptr, COMMAND_MODE_COMMAND,
                        nullptr, nullptr)) {
    fprintf(stderr, "could not create the picture window\n");
    return 1;
  }
  bench_pump();

  // The text window: the line printed, messages dispatched every 20 lines as the reader does.
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; i++) {
    window_print(channel, LINE, 1);
    if (i % 20 == 19) bench_pump();
  }
  bench_pump();
  double text_seconds = seconds_since(start);

  // The picture window: the same line with /drawtext -p, through the command executor.
  std::string lines[20];
  for (int k = 0; k < 20; k++)
    lines[k] = "/drawtext -p @bench 1 Arial 9 0 " + std::to_string(k * 14) + " " + LINE;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; i++) {
    command_run_line(status_window, lines[i % 20].c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr,
                     nullptr);
    if (i % 20 == 19) bench_pump();
  }
  bench_pump();
  double picture_seconds = seconds_since(start);

  // Where the time of a command goes: without the screen, without the control codes, a
  // short text, and a command that draws one dot (the executor and the drawing frame).
  const char* probes[] = {"/drawtext -pn @bench 1 Arial 9 0 14 %s", "/drawtext -n @bench 1 Arial 9 0 14 %s",
                          "/drawtext -n @bench 1 Arial 9 0 14 x", "/drawdot -n @bench 1 1 5 5"};
  for (const char* probe : probes) {
    char text[1200];
    snprintf(text, sizeof text, probe, LINE);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < count / 4; i++)
      command_run_line(status_window, text, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
    printf("%-40.40s %.0f/s\n", probe, count / 4 / seconds_since(start));
  }
  printf("lines:                       %d\n", count);
  printf("text window lines/second:    %.0f\n", count / text_seconds);
  printf("/drawtext lines/second:      %.0f\n", count / picture_seconds);
  DestroyWindow(main_window);
  DeleteFileA(ini_path);
  return 0;
}
