// The scroll bar cache: a bar painted through it looks exactly as the control paints it, in
// every state, and a bar that changed is painted anew.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "ui/scrollbar_cache.h"

namespace {

// Gives the parent window class the default handling for every message; RegisterClassA needs a
// window procedure, and the bars' paints need nothing more from their parent.
LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// The fixture shares one parent across the suite. Each test adds its own bars with add_bar, and
// TearDown destroys them. Tests compare pixel vectors taken two ways: from the screen after a real
// paint, which the attached cache handles, and from a memory DC the control paints into itself.
class ScrollbarCacheTest : public ::testing::Test {
 protected:
  // Shown, so that its bars are painted; one for the suite, since a shown window takes the
  // display a while to take down.
  static HWND parent;
  std::vector<HWND> bars;

  // If CreateWindowExA fails, parent stays null and the ASSERT in SetUp stops every test instead
  // of letting them create bars without a parent.
  static void SetUpTestSuite() {
    WNDCLASSA type = {};
    type.lpfnWndProc = parent_proc;
    type.hInstance = GetModuleHandleA(nullptr);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszClassName = "VarnScrollbarCacheTest";
    RegisterClassA(&type);
    parent = CreateWindowExA(WS_EX_TOOLWINDOW, "VarnScrollbarCacheTest", "", WS_POPUP | WS_VISIBLE,
                             10, 10, 200, 320, nullptr, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
  }
  // The pump after DestroyWindow dispatches whatever the destruction left queued, so nothing from
  // this suite reaches a later one.
  static void TearDownTestSuite() {
    if (parent) DestroyWindow(parent);
    parent = nullptr;
    pump();
  }
  // Moving the pointer to the last pixel column and row of the screen keeps hover effects out of
  // the pictures being compared.
  void SetUp() override {
    ASSERT_NE(parent, nullptr);
    // The pointer is kept off the bars.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  // IsWindow is checked because a test may already have destroyed its own bars, as
  // ThePicturesGoWithTheLastBar does.
  void TearDown() override {
    for (HWND bar : bars)
      if (IsWindow(bar)) DestroyWindow(bar);
    pump();
  }

  // Drains every queued message for the thread without translating keys, so posted work finishes
  // before the next step.
  static void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  // The bar is attached to the cache before its first paint and recorded in bars so TearDown can
  // destroy it. Its width is the system's vertical scroll bar width.
  HWND add_bar(int x, int height) {
    HWND bar = CreateWindowExA(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, x, 0,
                               GetSystemMetrics(SM_CXVSCROLL), height, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    scrollbar_cache_attach(bar);
    bars.push_back(bar);
    return bar;
  }

  // Rows run in the outer loop, so two vectors compare equal only when every pixel matches at the
  // same position. A 16 by 200 client area gives 3200 entries.
  static std::vector<COLORREF> pixels_of(HDC dc, int width, int height) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
  }

  // The picture as the control itself paints it (a paint into a given DC is left to it).
  static std::vector<COLORREF> own_picture(HWND bar) {
    // The bitmap is compatible with the screen DC so its pixels have the same format as those read
    // from the screen. The old object is put back before the bitmap is deleted, because a bitmap
    // still selected into a DC cannot be freed.
    RECT r;
    GetClientRect(bar, &r);
    HDC screen = GetDC(bar);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(bar, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    std::vector<COLORREF> pixels = pixels_of(memory, r.right, r.bottom);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(bar, screen);
    return pixels;
  }

  // The picture on the screen after a paint of the whole bar.
  static std::vector<COLORREF> painted_picture(HWND bar) {
    // Invalidating with erase and then calling UpdateWindow sends WM_PAINT through the bar's
    // window procedure at once, so the cache's path runs before the pixels are read back from the
    // shown window.
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    RECT r;
    GetClientRect(bar, &r);
    HDC screen = GetDC(bar);
    std::vector<COLORREF> pixels = pixels_of(screen, r.right, r.bottom);
    ReleaseDC(bar, screen);
    return pixels;
  }
};

// One row of STATES: min, max, pos and page go to SetScrollInfo; arrows goes to EnableScrollBar;
// height becomes the bar's window height.
struct bar_state {
  const char* name;
  int min, max, pos, page;
  UINT arrows;   // EnableScrollBar
  int height;
};

HWND ScrollbarCacheTest::parent = nullptr;

// Each row covers a different picture. The second row has pos equal to max (40). The third row's
// page of 20 out of 0 to 100 sizes the thumb. The last two rows change only the height from the
// usual 200.
const bar_state STATES[] = {
    {"empty range", 0, 0, 0, 0, ESB_ENABLE_BOTH, 200},
    {"at the end", 0, 40, 40, 0, ESB_ENABLE_BOTH, 200},
    {"in the middle, with a page", 0, 100, 30, 20, ESB_ENABLE_BOTH, 200},
    {"arrows disabled", 0, 40, 10, 0, ESB_DISABLE_BOTH, 200},
    {"up arrow disabled", 0, 40, 0, 0, ESB_DISABLE_UP, 200},
    {"short", 0, 40, 20, 0, ESB_ENABLE_BOTH, 60},
    {"tall", 0, 40, 20, 0, ESB_ENABLE_BOTH, 300},
};

// Both arrows are enabled first so that a state with disabled arrows does not carry over into the
// next state. The window rect is mapped from screen coordinates to the parent's client coordinates
// so that MoveWindow keeps the bar's x and only sets y to 0 and the new height. Every call passes
// no-redraw, so the test's own paint is the first one.
void state_apply(HWND bar, const bar_state& s) {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  info.nMin = s.min;
  info.nMax = s.max;
  info.nPos = s.pos;
  info.nPage = static_cast<UINT>(s.page);
  SetScrollInfo(bar, SB_CTL, &info, FALSE);
  EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
  if (s.arrows != ESB_ENABLE_BOTH) EnableScrollBar(bar, SB_CTL, s.arrows);
  RECT r;
  GetWindowRect(bar, &r);
  MapWindowPoints(nullptr, GetParent(bar), reinterpret_cast<POINT*>(&r), 2);
  MoveWindow(bar, r.left, 0, r.right - r.left, s.height, FALSE);
}

// For each state, the first paint must draw (drawn goes up by 1) and the repeated paint must copy
// (copied goes up by 1, drawn unchanged). Both results must match the control's own picture.
TEST_F(ScrollbarCacheTest, EveryStateLooksAsTheControlPaintsItFirstAndAgain) {
  HWND bar = add_bar(0, 200);
  for (const bar_state& s : STATES) {
    SCOPED_TRACE(s.name);
    state_apply(bar, s);
    scrollbar_cache_stats before = scrollbar_cache_stats_get();
    std::vector<COLORREF> first = painted_picture(bar);
    scrollbar_cache_stats between = scrollbar_cache_stats_get();
    std::vector<COLORREF> again = painted_picture(bar);
    scrollbar_cache_stats after = scrollbar_cache_stats_get();
    std::vector<COLORREF> own = own_picture(bar);
    EXPECT_TRUE(first == own);
    EXPECT_TRUE(again == own);
    EXPECT_EQ(between.drawn, before.drawn + 1);
    EXPECT_EQ(after.copied, between.copied + 1);
    EXPECT_EQ(after.drawn, between.drawn);
  }
}

// Two bars of the same size and state share one picture, so the second bar's first paint is a
// copy. Moving the second bar's position from 40 to 39 makes a new picture: drawn goes up by 1,
// and the result differs from the first bar's.
TEST_F(ScrollbarCacheTest, AChangedBarIsPaintedAnewAndABarLikeAnotherIsCopied) {
  HWND first = add_bar(0, 200);
  HWND second = add_bar(40, 200);
  state_apply(first, STATES[1]);
  state_apply(second, STATES[1]);
  painted_picture(first);
  scrollbar_cache_stats before = scrollbar_cache_stats_get();
  EXPECT_TRUE(painted_picture(second) == own_picture(second));
  scrollbar_cache_stats after = scrollbar_cache_stats_get();
  EXPECT_EQ(after.copied, before.copied + 1);
  EXPECT_EQ(after.drawn, before.drawn);

  // One step of the position is another picture, not the one kept.
  SetScrollPos(second, SB_CTL, STATES[1].pos - 1, FALSE);
  std::vector<COLORREF> moved = painted_picture(second);
  EXPECT_TRUE(moved == own_picture(second));
  EXPECT_FALSE(moved == own_picture(first));
  EXPECT_EQ(scrollbar_cache_stats_get().drawn, after.drawn + 1);
}

// While the bar holds the mouse capture, its paint goes to the control: passed goes up by 1, and
// the drawn and copied counts together stay the same.
TEST_F(ScrollbarCacheTest, ABarInUseIsLeftToTheControl) {
  HWND bar = add_bar(0, 200);
  state_apply(bar, STATES[2]);
  SetCapture(bar);
  scrollbar_cache_stats before = scrollbar_cache_stats_get();
  EXPECT_TRUE(painted_picture(bar) == own_picture(bar));
  ReleaseCapture();
  scrollbar_cache_stats after = scrollbar_cache_stats_get();
  EXPECT_EQ(after.passed, before.passed + 1);
  EXPECT_EQ(after.drawn + after.copied, before.drawn + before.copied);
}

// The two bars differ in height (200 and 100), so they keep 2 pictures. Destroying one bar leaves
// both pictures; they are freed only once no attached bar is left.
TEST_F(ScrollbarCacheTest, ThePicturesGoWithTheLastBar) {
  HWND first = add_bar(0, 200);
  HWND second = add_bar(40, 100);
  painted_picture(first);
  painted_picture(second);
  EXPECT_EQ(scrollbar_cache_stats_get().pictures, 2);
  DestroyWindow(first);
  EXPECT_EQ(scrollbar_cache_stats_get().pictures, 2);
  DestroyWindow(second);
  EXPECT_EQ(scrollbar_cache_stats_get().pictures, 0);
}

}  // namespace
