// The cost of a new MDI child window, from the floor up, timed inside one process: N bare
// MDI children of a plain class (no controls), then N with a plain editbox, N with a rich
// editbox, N with a scroll bar, N with both (the parts of a query window), then N of the
// program's own query windows made by window_create, and N private messages from N new
// nicks parsed as server lines (query_open and everything around it). Each kind is made
// in a frame that is shown, as the program's is, with the window messages pumped after
// every 10 windows as the server reader does, and the frame arranging (tiling) the windows
// when it is asked to; the windows of one kind are destroyed before the next kind is made.
//
// Every row gives, per window, the wall time and the thread's CPU time of the making
// itself and of the pumps (the paints, the arrangement), and of the arrangements within the
// pumps with their number.
//
//   varn_bench_windows [windows per kind] [kinds]
//
// kinds is a list of letters, by default "berscqm": b bare, h bare shown without being
// activated (not by default), e editbox, r rich editbox, s scroll
// bar, c rich editbox and scroll bar, q window_create, m private messages; p times the scroll
// bar control's paint alone (see scroll_bar_paints).
//
// VARN_BENCH_MESSAGES=1 adds, under each row, the pumps' time by window class and message;
// VARN_BENCH_SENT=1 the time of the messages sent to the windows while they were made (each
// less the messages it sent in turn); VARN_BENCH_ARRANGE=0 leaves the windows where they
// open (no tiling).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/tables.h"
#include "bench_frame.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "ui/child_window.h"
#include "ui/colours.h"
#include "ui/scrollbar_cache.h"
#include "ui/window.h"

namespace {

constexpr int PUMP_EVERY = 10;

WNDPROC bench_frame_default;

// The time the frame spent arranging, within the pumps.
bench_clock arranging = {0, 0};
int arrangements;

// The frame arranges its children as the program's does; the rest is the bench frame's.
LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND &&
      (LOWORD(wparam) == CMD_TILE || LOWORD(wparam) == CMD_CASCADE || LOWORD(wparam) == CMD_ARRANGE)) {
    bench_clock start = bench_clock_now();
    frame_arrange_command(window, LOWORD(wparam));
    bench_clock spent = bench_clock_since(start);
    arranging.cpu += spent.cpu;
    arranging.wall += spent.wall;
    arrangements++;
    return 0;
  }
  return CallWindowProcA(bench_frame_default, window, message, wparam, lparam);
}

LRESULT CALLBACK bare_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefMDIChildProcA(window, message, wparam, lparam);
}

void bare_class_register() {
  WNDCLASSA bare = {};
  bare.style = CS_DBLCLKS;
  bare.lpfnWndProc = bare_proc;
  bare.hInstance = app_instance;
  bare.hCursor = LoadCursor(nullptr, IDC_ARROW);
  bare.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  bare.lpszClassName = "VarnBenchBare";
  RegisterClassA(&bare);
}

enum part_bits { PART_EDIT = 1, PART_RICH = 2, PART_SCROLL = 4, PART_HIDDEN = 8 };

HWND bare_create(int index, int parts) {
  std::string title = "bare" + std::to_string(index);
  MDICREATESTRUCTA create = {};
  create.szClass = "VarnBenchBare";
  create.szTitle = title.c_str();
  create.hOwner = app_instance;
  create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
  create.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (parts & PART_HIDDEN ? 0 : WS_VISIBLE);
  HWND window = reinterpret_cast<HWND>(
      SendMessageA(mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!window) return nullptr;
  // Made out of sight and then shown, the child is not activated: what the activation
  // (the captions repainted, the Z order, the focus) costs is the difference to kind b.
  if (parts & PART_HIDDEN) ShowWindow(window, SW_SHOWNOACTIVATE);
  RECT client;
  GetClientRect(window, &client);
  int scroll = GetSystemMetrics(SM_CXVSCROLL);
  DWORD edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL |
                     ES_WANTRETURN | ES_AUTOHSCROLL;
  if (parts & (PART_EDIT | PART_RICH))
    CreateWindowExA(0, parts & PART_RICH ? "richedit" : "edit", "", edit_style, 0,
                    client.bottom - 20, client.right, 20, window, nullptr, app_instance, nullptr);
  if (parts & PART_SCROLL)
    CreateWindowExA(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, client.right - scroll,
                    0, scroll, client.bottom - 20, window, nullptr, app_instance, nullptr);
  return window;
}

struct kind_figures {
  bench_clock make = {0, 0};
  bench_clock pump = {0, 0};
};

void add(bench_clock* total, const bench_clock& start) {
  bench_clock spent = bench_clock_since(start);
  total->cpu += spent.cpu;
  total->wall += spent.wall;
}

// The pumps' time by window class and message, for VARN_BENCH_MESSAGES=1.
struct message_cost {
  std::string key;
  bench_clock spent;
  int count;
};
std::vector<message_cost> message_costs;
bool message_costs_wanted;

void cost_add(std::vector<message_cost>* costs, const char* key, const bench_clock& spent) {
  for (message_cost& cost : *costs)
    if (cost.key == key) {
      cost.spent.cpu += spent.cpu;
      cost.spent.wall += spent.wall;
      cost.count++;
      return;
    }
  costs->push_back({key, spent, 1});
}

void message_cost_add(const MSG& message, const bench_clock& start) {
  char class_name[64] = "";
  if (message.hwnd) GetClassNameA(message.hwnd, class_name, sizeof class_name);
  char key[128];
  snprintf(key, sizeof key, "%s 0x%04X", class_name, message.message);
  cost_add(&message_costs, key, bench_clock_since(start));
}

// The messages sent (not posted) while windows are made, by window class and message, with
// the time spent in each less that of the messages it sent in turn, for VARN_BENCH_SENT=1.
struct sent_frame {
  bench_clock start;
  double child_cpu, child_wall;
};
std::vector<sent_frame> sent_stack;
std::vector<message_cost> sent_costs;

LRESULT CALLBACK sent_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) sent_stack.push_back({bench_clock_now(), 0, 0});
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK sent_return_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && !sent_stack.empty()) {
    const CWPRETSTRUCT* ret = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    sent_frame frame = sent_stack.back();
    sent_stack.pop_back();
    bench_clock inclusive = bench_clock_since(frame.start);
    if (!sent_stack.empty()) {
      sent_stack.back().child_cpu += inclusive.cpu;
      sent_stack.back().child_wall += inclusive.wall;
    }
    char class_name[64] = "";
    GetClassNameA(ret->hwnd, class_name, sizeof class_name);
    char key[128];
    snprintf(key, sizeof key, "sent %s 0x%04X", class_name, ret->message);
    cost_add(&sent_costs, key, {inclusive.cpu - frame.child_cpu, inclusive.wall - frame.child_wall});
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void timed_pump(kind_figures* figures) {
  bench_clock start = bench_clock_now();
  if (!message_costs_wanted) {
    bench_pump();
  } else {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      bench_clock one = bench_clock_now();
      TranslateMessage(&message);
      DispatchMessageA(&message);
      message_cost_add(message, one);
    }
  }
  add(&figures->pump, start);
}

void report(const char* what, const kind_figures& f, int count) {
  double n = count > 0 ? count : 1;
  printf("%-38s %7.2f %7.2f   %7.2f %7.2f   %7.2f %7.2f   %7.2f %7.2f %4d\n", what,
         1000 * f.make.wall / n, 1000 * f.make.cpu / n, 1000 * f.pump.wall / n,
         1000 * f.pump.cpu / n, 1000 * (f.make.wall + f.pump.wall) / n,
         1000 * (f.make.cpu + f.pump.cpu) / n, 1000 * arranging.wall / n,
         1000 * arranging.cpu / n, arrangements);
  fflush(stdout);
}

// Every MDI child but the Status window goes.
void children_destroy() {
  std::vector<HWND> children;
  for (HWND child = GetWindow(mdi_client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (child != status_window && !GetWindow(child, GW_OWNER)) children.push_back(child);
  for (HWND child : children) {
    if (window_find_by_hwnd(child))
      window_destroy(child);
    else
      SendMessageA(mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
  }
  bench_pump();
}

using maker = bool (*)(int index, int parts);

scrollbar_cache_stats cache_seen;

bool make_bare(int index, int parts) { return bare_create(index, parts) != nullptr; }

// Windows made by the program that were not left the active child with the focus in their
// editbox (the program makes a new text window the active one).
int not_active;

void check_active(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  HWND active = reinterpret_cast<HWND>(SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, 0));
  if (!rec || active != window || (rec->editbox && GetFocus() != rec->editbox)) not_active++;
}

bool make_query(int index, int) {
  std::string name = "nick" + std::to_string(index);
  HWND window = window_create(name.c_str(), WINDOW_QUERY, QUERY_PRIVATE, 1);
  if (window) check_active(window);
  return window != nullptr;
}

bool make_message(int index, int) {
  char line[200];
  snprintf(line, sizeof line, ":peer%03d!user@10.1.%d.%d PRIVMSG bench :hello from peer %d",
           index, index / 250, index % 250, index);
  int before = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) before++;
  irc_parse_server_line(line);
  int after = 0;
  window_rec* last = nullptr;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    after++;
    last = rec;
  }
  if (last) check_active(last->hwnd);
  return after == before + 1;
}

void run_kind(const char* what, maker make, int parts, int count) {
  kind_figures figures;
  arranging = {0, 0};
  arrangements = 0;
  // The private messages come as the server reader takes them: marked as being read, with
  // the arrangements that wait for the end of the read run after it.
  bool reading = make == make_message;
  if (reading) in_read_loop = 1;
  for (int i = 0; i < count; i++) {
    bench_clock start = bench_clock_now();
    bool made = make(i, parts);
    add(&figures.make, start);
    if (!made) {
      fprintf(stderr, "%s: window %d was not made\n", what, i);
      break;
    }
    if (i % PUMP_EVERY == PUMP_EVERY - 1) timed_pump(&figures);
  }
  if (reading) {
    in_read_loop = 0;
    bench_clock start = bench_clock_now();
    frame_arrangements_resume();
    add(&figures.pump, start);
    add(&arranging, start);
  }
  timed_pump(&figures);
  report(what, figures, count);
  scrollbar_cache_stats cache = scrollbar_cache_stats_get();
  if (cache.drawn + cache.copied + cache.passed > cache_seen.drawn + cache_seen.copied + cache_seen.passed)
    printf("   scroll bar paints: %lld drawn, %lld copied from the cache, %lld left to the control\n",
           cache.drawn - cache_seen.drawn, cache.copied - cache_seen.copied,
           cache.passed - cache_seen.passed);
  cache_seen = cache;
  if (not_active) printf("   %d windows were not left the active one with the focus\n", not_active);
  not_active = 0;
  for (const message_cost& cost : message_costs)
    printf("   %-30s %5d %8.2f %8.2f\n", cost.key.c_str(), cost.count, 1000 * cost.spent.wall / count,
           1000 * cost.spent.cpu / count);
  message_costs.clear();
  for (const message_cost& cost : sent_costs)
    if (1000 * cost.spent.wall / count >= 0.1)
      printf("   %-30s %5d %8.2f %8.2f\n", cost.key.c_str(), cost.count,
             1000 * cost.spent.wall / count, 1000 * cost.spent.cpu / count);
  sent_costs.clear();
  children_destroy();
}

// One scroll bar control painted 50 times in each of several states (its range, position,
// enabled state and height), with the system's theme and without it; then whether a picture
// the control paints into a memory bitmap (as the scroll bar cache has it do) is the one it
// paints on the screen.
void scroll_bar_paints() {
  HWND window = bare_create(0, PART_SCROLL);
  HWND bar = GetWindow(window, GW_CHILD);
  bench_pump();
  struct state {
    const char* name;
    int min, max, pos;
    int enable;
    int height;
  };
  static const state states[] = {{"range 0..0", 0, 0, 0, -1, 400},
                                 {"range 0..10, at 10", 0, 10, 10, -1, 400},
                                 {"range 0..0, disabled", 0, 0, 0, ESB_DISABLE_BOTH, 400},
                                 {"range 0..10, enabled", 0, 10, 5, ESB_ENABLE_BOTH, 400},
                                 {"range 0..0, 60 high", 0, 0, 0, -1, 60}};
  typedef HRESULT(WINAPI * set_theme_fn)(HWND, LPCWSTR, LPCWSTR);
  HMODULE theme_module = LoadLibraryA("uxtheme.dll");
  set_theme_fn set_theme = theme_module ? reinterpret_cast<set_theme_fn>(reinterpret_cast<void*>(
                                              GetProcAddress(theme_module, "SetWindowTheme")))
                                        : nullptr;
  const int paints = 50;
  for (int themed = 1; themed >= 0; themed--) {
    if (!themed && !set_theme) break;
    if (!themed) set_theme(bar, L"", L"");
    for (const state& st : states) {
      SetScrollRange(bar, SB_CTL, st.min, st.max, FALSE);
      SetScrollPos(bar, SB_CTL, st.pos, FALSE);
      if (st.enable >= 0) EnableScrollBar(bar, SB_CTL, st.enable);
      MoveWindow(bar, 0, 0, GetSystemMetrics(SM_CXVSCROLL), st.height, TRUE);
      bench_pump();
      bench_clock start = bench_clock_now();
      for (int i = 0; i < paints; i++) {
        InvalidateRect(bar, nullptr, TRUE);
        UpdateWindow(bar);
      }
      bench_clock spent = bench_clock_since(start);
      printf("scroll bar paint, %-7s %-22s %7.2f %7.2f\n", themed ? "themed," : "plain,",
             st.name, 1000 * spent.wall / paints, 1000 * spent.cpu / paints);
    }
  }
  // The picture painted into memory (first filled with magenta) against the screen's.
  HDC dc = GetDC(bar);
  for (const state& st : states) {
    SetScrollRange(bar, SB_CTL, st.min, st.max, FALSE);
    SetScrollPos(bar, SB_CTL, st.pos, FALSE);
    if (st.enable >= 0) EnableScrollBar(bar, SB_CTL, st.enable);
    MoveWindow(bar, 0, 0, GetSystemMetrics(SM_CXVSCROLL), st.height, TRUE);
    bench_pump();
    RECT r;
    GetClientRect(bar, &r);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(memory, &r, magenta);
    DeleteObject(magenta);
    SendMessageA(bar, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    int differ = 0;
    for (int y = 0; y < r.bottom; y++)
      for (int x = 0; x < r.right; x++)
        if (GetPixel(memory, x, y) != GetPixel(dc, x, y)) differ++;
    printf("picture painted into memory, %-22s %d of %ld pixels differ from the screen's\n",
           st.name, differ, r.right * r.bottom);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  ReleaseDC(bar, dc);
  fflush(stdout);
  children_destroy();
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 200;
  if (count <= 0) count = 200;
  const char* kinds = argc > 2 ? argv[2] : "berscqm";

  app_instance = GetModuleHandleA(nullptr);
  tables_install();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vbw", 0, ini_path);
  LoadLibraryA("riched32.dll");
  bench_classes_register({"status", "query"});
  bare_class_register();
  message_costs_wanted = getenv("VARN_BENCH_MESSAGES") != nullptr;
  if (getenv("VARN_BENCH_SENT")) {
    SetWindowsHookExA(WH_CALLWNDPROC, sent_hook, nullptr, GetCurrentThreadId());
    SetWindowsHookExA(WH_CALLWNDPROCRET, sent_return_hook, nullptr, GetCurrentThreadId());
  }
  options_load();
  colours_load();
  // VARN_BENCH_ARRANGE=0: the windows stay where they open (the arrangement toggles all on).
  const char* arrange = getenv("VARN_BENCH_ARRANGE");
  if (arrange && arrange[0] == '0') window_tile_flag = window_cascade_flag = window_arrange_flag = 1;

  RECT area;
  bench_frame_create("Varn windows benchmark", 1024, 768, &area);
  // The program's MDI client takes its children's styles as they are given.
  SetWindowLongA(mdi_client, GWL_STYLE, GetWindowLongA(mdi_client, GWL_STYLE) | MDIS_ALLCHILDSTYLES);
  bench_frame_default = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_proc)));
  ShowWindow(main_window, SW_SHOWNORMAL);
  UpdateWindow(main_window);
  if (!bench_status_open()) return 1;
  str_copy(server_connection.nick[0], "bench", sizeof server_connection.nick[0]);
  bench_pump();

  printf("%d windows of each kind, pumped every %d; per window, in ms:\n", count, PUMP_EVERY);
  printf("%-38s %15s   %15s   %15s   %20s\n", "", "made", "pumps", "in all",
         "(pumps: arranging)");
  printf("%-38s %7s %7s   %7s %7s   %7s %7s   %7s %7s %4s\n", "kind", "wall", "CPU", "wall",
         "CPU", "wall", "CPU", "wall", "CPU", "n");
  for (const char* k = kinds; *k; k++) {
    switch (*k) {
      case 'b': run_kind("bare MDI child", make_bare, 0, count); break;
      case 'h': run_kind("bare, shown, not activated", make_bare, PART_HIDDEN, count); break;
      case 'e': run_kind("... with an editbox", make_bare, PART_EDIT, count); break;
      case 'r': run_kind("... with a rich editbox", make_bare, PART_RICH, count); break;
      case 's': run_kind("... with a scroll bar", make_bare, PART_SCROLL, count); break;
      case 'c': run_kind("... with a rich editbox and scroll bar", make_bare, PART_RICH | PART_SCROLL, count); break;
      case 'q': run_kind("query window (window_create)", make_query, 0, count); break;
      case 'p': scroll_bar_paints(); break;
      case 'm': run_kind("private message (query_open)", make_message, 0, count); break;
      default: break;
    }
  }

  DestroyWindow(main_window);
  DeleteFileA(ini_path);
  return 0;
}
