// Prints 100,000 lines of mixed coloured text into one channel window of a shown MDI frame
// (buffer size 5000), pumping window messages every 20 lines as the server reader does, and
// reports the lines per second, the time of one full repaint of the text area and the peak
// working set.
//
//   varn_bench_text [lines] [buffer size]
//
// VARN_BENCH_MODE may hold "hidden" (the frame is never shown, so nothing is painted),
// "deferred" (new pieces are not painted at once, only the full repaints happen) and
// "nopump" (window messages are never dispatched during the run).
#include <windows.h>
#include <psapi.h>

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
#include "ui/colours.h"

namespace {

// The lines: a deterministic mix of nick prefixes, colours with and without backgrounds,
// bold, underline, reverse, and one line in eight long enough to wrap several times. Lines
// are made as they are printed, so the memory figures are the buffer's.
struct line_maker {
  unsigned seed = 12345;
  unsigned next() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  }
  std::string make(int i);
};

std::string line_maker::make(int i) {
  static const char* const words[] = {"hello", "channel", "\x02" "bold\x02", "\x03" "4red\x03",
                                      "\x03" "12,1inverse\x03", "\x1f" "under\x1f", "a",
                                      "\x16" "rev\x16", "http://example.org/path", "the",
                                      "\x03" "3green", "wrapping", "text", "\x0f", "words"};
  std::string line = "<\x03" + std::to_string(next() % 16) + "nick" + std::to_string(next() % 50) + "\x0f> ";
  int length = (i % 8 == 0) ? 60 + static_cast<int>(next() % 60) : 4 + static_cast<int>(next() % 16);
  for (int w = 0; w < length; w++) {
    line += words[next() % (sizeof words / sizeof *words)];
    line += ' ';
  }
  if (line.size() > static_cast<size_t>(LINE_TEXT_MAX)) line.resize(LINE_TEXT_MAX);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 100000;
  int buffer_size = argc > 2 ? atoi(argv[2]) : 5000;
  if (count <= 0) count = 100000;

  app_instance = GetModuleHandleA(nullptr);
  tables_install();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vbn", 0, ini_path);
  bench_classes_register({"channel"}, CS_DBLCLKS);
  colours_load();
  option_set(OPT_BUFFER_SIZE, buffer_size);
  str_copy(line_separator, "", sizeof line_separator);

  RECT area;
  bench_frame_create("Varn text benchmark", 1024, 768, &area);
  const char* mode = getenv("VARN_BENCH_MODE");
  mode = mode ? mode : "";
  if (!strstr(mode, "hidden")) ShowWindow(main_window, SW_SHOWNORMAL);
  if (strstr(mode, "deferred")) window_paint_deferred = 1;
  UpdateWindow(main_window);
  HWND channel = window_create("#bench", WINDOW_CHANNEL, 0, 0);
  if (!channel) {
    fprintf(stderr, "could not create the window\n");
    return 1;
  }
  MoveWindow(channel, 0, 0, area.right - 20, area.bottom - 20, TRUE);
  bench_pump();
  window_rec* rec = window_find_by_hwnd(channel);
  rec->timestamp = TIMESTAMP_ON;
  int no_pump = strstr(mode, "nopump") != nullptr;

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  long long pieces = 0;
  line_maker maker;
  for (int i = 0; i < count; i++) {
    print_timestamp = 1;
    line_from_message = i % 3 == 0;
    std::string line = maker.make(i);
    window_print(channel, line.c_str(), i % 16);
    for (line_list* node = rec->lines->prev; node->w2 == rec->lines->prev->w2; node = node->prev) {
      pieces++;
      if (node == rec->lines) break;
    }
    if (i % 20 == 19 && !no_pump) bench_pump();
  }
  bench_pump();
  QueryPerformanceCounter(&end);
  double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);

  // Full repaints of the text area, as WM_PAINT makes them.
  const int repaints = 200;
  LARGE_INTEGER paint_start, paint_end;
  QueryPerformanceCounter(&paint_start);
  for (int i = 0; i < repaints; i++) {
    HDC dc = GetDC(channel);
    window_paint_text(rec, dc, nullptr);
    ReleaseDC(channel, dc);
  }
  QueryPerformanceCounter(&paint_end);
  double paint_ms = 1000.0 * static_cast<double>(paint_end.QuadPart - paint_start.QuadPart) /
                    static_cast<double>(frequency.QuadPart) / repaints;

  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  RECT text = rec->text_rect;
  printf("lines printed:      %d\n", count);
  printf("buffer size:        %d (pieces kept at the end: %d)\n", buffer_size, rec->line_count);
  printf("pieces printed:     %lld (%.2f per line)\n", pieces, static_cast<double>(pieces) / count);
  printf("text area:          %ld x %ld pixels\n", text.right - text.left, text.bottom - text.top);
  printf("seconds:            %.3f\n", seconds);
  printf("lines per second:   %.0f\n", seconds > 0 ? count / seconds : 0.0);
  printf("full repaint:       %.2f ms\n", paint_ms);
  printf("peak working set:   %.1f MB\n", memory.PeakWorkingSetSize / (1024.0 * 1024.0));
  printf("working set at end: %.1f MB\n", memory.WorkingSetSize / (1024.0 * 1024.0));

  DestroyWindow(main_window);
  DeleteFileA(ini_path);
  return 0;
}
