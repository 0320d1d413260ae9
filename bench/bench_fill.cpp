// The fill of a big channel timed inside one process: the NAMES replies (353) of a channel of
// many nicks and their end (366), as bench/flood.py's server sends them, parsed and dispatched
// as the server reader does, into a shown channel window; then the same work again stage by
// stage (the parse alone, the members filed without the list box, the list box filled, the
// replies printed in the Status window, the list box painted). Each figure is the thread's CPU
// time (the mean of the runs) and the wall time beside it (their median).
//
//   varn_bench_fill [nicks] [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/tables.h"
#include "bench_frame.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/parser.h"
#include "ui/colours.h"
#include "ui/nicklist.h"

namespace {

const char* const kChannel = "#flood";
const char* const kOwnNick = "me";

// The replies of bench/flood.py: "n00000" to "n<count-1>", every 50th an operator, every
// 20th otherwise voiced, then the own nick; lines of a little over 400 characters.
std::vector<std::string> names_lines(int count, std::vector<std::string>* words) {
  std::vector<std::string> nicks;
  for (int i = 0; i < count; i++) {
    char nick[32];
    snprintf(nick, sizeof nick, "%sn%05d", i % 50 == 0 ? "@" : i % 20 == 0 ? "+" : "", i);
    nicks.push_back(nick);
  }
  nicks.push_back(kOwnNick);
  std::vector<std::string> lines;
  std::string chunk;
  auto flush = [&]() {
    lines.push_back(std::string(":irc.test 353 ") + kOwnNick + " = " + kChannel + " :" + chunk);
    words->push_back(chunk);
    chunk.clear();
  };
  for (const std::string& nick : nicks) {
    if (!chunk.empty()) chunk += ' ';
    chunk += nick;
    if (chunk.size() > 400) flush();
  }
  if (!chunk.empty()) flush();
  lines.push_back(std::string(":irc.test 366 ") + kOwnNick + " " + kChannel + " :End of /NAMES list.");
  return lines;
}

struct stage {
  const char* name;
  std::vector<bench_clock> runs;
};

// The mean CPU time (the thread's times move in steps of 10 ms under Wine, so only a mean
// over many runs says anything) and the median wall time.
bench_clock summary(std::vector<bench_clock> v) {
  std::vector<double> wall;
  double cpu = 0;
  for (const bench_clock& c : v) {
    cpu += c.cpu;
    wall.push_back(c.wall);
  }
  std::sort(wall.begin(), wall.end());
  return {cpu / static_cast<double>(v.size()), wall[wall.size() / 2]};
}

// Files the members of the replies' nick texts, word by word, as the names reply does.
void members_add(window_rec* channel, const std::vector<std::string>& words) {
  for (const std::string& chunk : words) {
    char entry[128];
    for (const char* p = chunk.c_str(); *p;) {
      while (*p == ' ') p++;
      size_t n = strcspn(p, " ");
      if (!n) break;
      size_t kept = n < sizeof entry ? n : sizeof entry - 1;
      memcpy(entry, p, kept);
      entry[kept] = 0;
      p += n;
      channel_nick_add(channel, entry);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 10000;
  int runs = argc > 2 ? atoi(argv[2]) : 5;
  if (count <= 0) count = 10000;
  if (runs <= 0) runs = 5;
  app_instance = GetModuleHandleA(nullptr);
  tables_install();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vbf", 0, ini_path);
  bench_classes_register({"status", "channel"});
  colours_load();
  RECT area;
  bench_frame_create("Varn fill benchmark", 1024, 768, &area);
  ShowWindow(main_window, SW_SHOWNORMAL);
  UpdateWindow(main_window);
  status_window = window_create("Status", WINDOW_STATUS, 0, 0);
  HWND channel_window = window_create(kChannel, WINDOW_CHANNEL, CHANNEL_JOINED, 0);
  window_rec* channel = channel_window ? window_find_by_hwnd(channel_window) : nullptr;
  if (!status_window || !channel) {
    fprintf(stderr, "could not create the windows\n");
    return 1;
  }
  bench_pump();

  std::vector<std::string> words;
  std::vector<std::string> lines = names_lines(count, &words);
  static irc_message message;
  static char* tokens[64];
  message.tokens = tokens;
  message.capacity = 64;

  stage whole = {"the fill: replies parsed and dispatched, pumped", {}};
  stage painted = {"  then the windows painted", {}};
  stage tokenize = {"the replies split into words alone", {}};
  stage emptied = {"the full list emptied (members and list box)", {}};
  stage members = {"the members filed (nick index, order), no list box", {}};
  stage listbox = {"the list box filled at the end", {}};
  stage printed = {"the replies printed in the Status window", {}};
  stage listpaint = {"the list box painted", {}};
  int rows = 0;
  // VARN_BENCH_ONLY=fill, members or listbox repeats that alone (for a profiler).
  const char* only = getenv("VARN_BENCH_ONLY");
  if (only && *only) {
    bench_clock start = bench_clock_now();
    for (int run = 0; run < runs; run++) {
      if (!strcmp(only, "fill")) {
        channel_nicks_clear(channel);
        channel_nick_add(channel, kOwnNick);
        OutputDebugStringA("bench fill start");
        for (size_t i = 0; i < lines.size(); i++) {
          irc_parse_server_line(lines[i].c_str());
          if (i % 10 == 9) bench_pump();
        }
        OutputDebugStringA("bench fill end");
        bench_pump();
        continue;
      }
      nicklist_batch(channel, 1);
      if (strcmp(only, "listbox") || run == 0) {
        channel_nicks_clear(channel);
        members_add(channel, words);
      }
      if (!strcmp(only, "listbox")) nicklist_batch(channel, 0);
    }
    bench_clock spent = bench_clock_since(start);
    printf("%s, %d runs: %.2f ms CPU %.2f ms wall a run\n", only, runs, spent.cpu * 1000.0 / runs,
           spent.wall * 1000.0 / runs);
    return 0;
  }
  for (int run = 0; run < runs; run++) {
    // As after the JOIN: the list holds the own nick alone.
    channel_nicks_clear(channel);
    channel_nick_add(channel, kOwnNick);
    bench_pump();
    // As the reader does: the window messages let through every 10 printed lines.
    bench_clock start = bench_clock_now();
    for (size_t i = 0; i < lines.size(); i++) {
      irc_parse_server_line(lines[i].c_str());
      if (i % 10 == 9) bench_pump();
    }
    whole.runs.push_back(bench_clock_since(start));
    start = bench_clock_now();
    bench_pump();
    painted.runs.push_back(bench_clock_since(start));
    rows = static_cast<int>(SendMessageA(channel->listbox, LB_GETCOUNT, 0, 0));

    start = bench_clock_now();
    for (const std::string& line : lines) irc_message_tokenize(&message, line.c_str());
    tokenize.runs.push_back(bench_clock_since(start));

    start = bench_clock_now();
    nicklist_batch(channel, 1);
    channel_nicks_clear(channel);
    emptied.runs.push_back(bench_clock_since(start));
    start = bench_clock_now();
    members_add(channel, words);
    members.runs.push_back(bench_clock_since(start));
    start = bench_clock_now();
    nicklist_batch(channel, 0);
    listbox.runs.push_back(bench_clock_since(start));

    start = bench_clock_now();
    for (const std::string& chunk : words) {
      std::string shown = std::string("= ") + kChannel + " " + chunk;
      window_print(status_window, shown.c_str(), colour_other);
    }
    printed.runs.push_back(bench_clock_since(start));

    bench_pump();
    start = bench_clock_now();
    InvalidateRect(channel->listbox, nullptr, TRUE);
    UpdateWindow(channel->listbox);
    listpaint.runs.push_back(bench_clock_since(start));
  }
  printf("%d nicks in %d replies, %d rows in the list box; %d runs: mean CPU, median wall\n", count,
         static_cast<int>(words.size()), rows, runs);
  for (stage* s : {&whole, &painted, &tokenize, &emptied, &members, &listbox, &printed, &listpaint}) {
    bench_clock m = summary(s->runs);
    printf("%-54s %8.2f ms CPU %8.2f ms wall\n", s->name, m.cpu * 1000.0, m.wall * 1000.0);
  }
  fflush(stdout);
  DestroyWindow(main_window);
  DeleteFileA(ini_path);
  return 0;
}
