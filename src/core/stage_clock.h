// Where the time of a server line goes, counted only in a build made with
// -DCMAKE_CXX_FLAGS=-DVARN_STAGE_CLOCK (see bench/README.md, "The flood"): each STAGE_TIME
// adds the performance counter's ticks of the rest of its block, and a call, to its stage;
// STAGE_SPAN and STAGE_STOP count a span inside a block; stage_clock_write puts the totals in "stage_clock.txt" in the program folder. In a normal
// build the macros are empty.
#pragma once

#ifdef VARN_STAGE_CLOCK
#include <windows.h>

#include <cstdio>

enum stage_clock_id {
  STAGE_RECEIVE,       // the socket read
  STAGE_PUMP,          // the window messages let through by the read loop
  STAGE_LINE,          // one server line: parse, handler, print, events
  STAGE_TOKENIZE,      // the parser's split of the line
  STAGE_BEFORE_PRINT,  // the PRIVMSG handler up to its event: notify, flood, text, nick, address, ignore
  STAGE_EVENT_BEFORE,  // the "^" lines of the line's event
  STAGE_FORMAT,        // the channel line made (nick colour, mode prefix)
  STAGE_PRINT,         // window_print: observers, timestamp, wrap, buffer
  STAGE_PRINT_BEGIN,   // the observers before the line is added (URL catcher, highlight)
  STAGE_WRAP,          // the wrap and the buffer (with the log observer of the first piece)
  STAGE_PRINT_SHOWN,   // the observers after (switchbar, beep, flash)
  STAGE_PAINT,         // a paint of the text made by a print
  STAGE_EVENT_AFTER,   // the other lines of the line's event
  STAGE_COUNT
};

struct stage_clock_total {
  long long ticks;
  long long calls;
};

inline stage_clock_total stage_clock_totals[STAGE_COUNT];

// Counts from its making to stop(), or to the end of its block when not stopped.
struct stage_clock_timer {
  int id;
  LARGE_INTEGER start;
  explicit stage_clock_timer(int stage) : id(stage) { QueryPerformanceCounter(&start); }
  void stop() {
    if (id < 0) return;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    stage_clock_totals[id].ticks += end.QuadPart - start.QuadPart;
    stage_clock_totals[id].calls++;
    id = -1;
  }
  ~stage_clock_timer() { stop(); }
};

// The first message the read loop's pump finds, by message number (0xFFFF: an empty queue).
inline int stage_clock_messages[0x10000];
inline void stage_clock_count(unsigned message) { stage_clock_messages[message & 0xFFFF]++; }

inline void stage_clock_write(const char* folder) {
  static const char* const names[STAGE_COUNT] = {
      "receive", "pump", "line", "tokenize", "before print", "event before", "format",
      "print", "print begin", "wrap and buffer", "print shown", "paint", "event after"};
  char path[MAX_PATH + 32];
  snprintf(path, sizeof path, "%sstage_clock.txt", folder);
  FILE* f = fopen(path, "w");
  if (!f) return;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < STAGE_COUNT; i++)
    fprintf(f, "%-16s %12lld calls %14.6f s\n", names[i], stage_clock_totals[i].calls,
            static_cast<double>(stage_clock_totals[i].ticks) / static_cast<double>(frequency.QuadPart));
  for (int i = 0; i < 0x10000; i++)
    if (stage_clock_messages[i]) fprintf(f, "message 0x%04X %d\n", i, stage_clock_messages[i]);
  fclose(f);
}

#define STAGE_CLOCK_JOIN2(a, b) a##b
#define STAGE_CLOCK_JOIN(a, b) STAGE_CLOCK_JOIN2(a, b)
#define STAGE_TIME(stage) stage_clock_timer STAGE_CLOCK_JOIN(stage_clock_at_, __LINE__)(stage)
#define STAGE_SPAN(name, stage) stage_clock_timer name(stage)
#define STAGE_STOP(name) name.stop()
#define STAGE_CLOCK_WRITE(folder) stage_clock_write(folder)
#define STAGE_COUNT_MESSAGE(message) stage_clock_count(message)
#else
#define STAGE_COUNT_MESSAGE(message) ((void)0)
#define STAGE_SPAN(name, stage) ((void)0)
#define STAGE_STOP(name) ((void)0)
#define STAGE_TIME(stage) ((void)0)
#define STAGE_CLOCK_WRITE(folder) ((void)0)
#endif
