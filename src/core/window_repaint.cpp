// When a window's text area is painted: the repaints that printing asks for are gathered
// and drawn at a frame's rate.
#include "core/ids.h"
#include "core/layout.h"
#include "core/stage_clock.h"
#include "core/window_rec.h"
#include "core/window_text.h"

int window_paint_deferred;

namespace {

// Windows whose text area must be drawn again whole. A print does not paint: it notes the
// window with the time, and the area is invalidated and painted when a timer of
// PAINT_INTERVAL_MS fires or, while lines keep coming and the queue is never idle enough for
// timers, by the first print after that time. A flood of lines is painted at that rate
// instead of once per line. `invalid` is set once the area was invalidated for WM_PAINT.
constexpr int PENDING_SLOTS = 64;
constexpr DWORD PAINT_INTERVAL_MS = 40;
constexpr UINT_PTR PAINT_TIMER_ID = TIMER_WINDOW_PAINT;
struct pending_entry {
  HWND window;
  DWORD since;
  int invalid;
};
pending_entry repaint_pending[PENDING_SLOTS];

pending_entry* pending_find(HWND window) {
  for (pending_entry& pending : repaint_pending)
    if (pending.window == window) return &pending;
  return nullptr;
}

pending_entry* pending_add(HWND window, int invalid) {
  for (pending_entry& pending : repaint_pending)
    if (!pending.window || !IsWindow(pending.window)) {
      pending = {window, GetTickCount(), invalid};
      return &pending;
    }
  return nullptr;
}

void pending_clear(HWND window) {
  for (pending_entry& pending : repaint_pending)
    if (pending.window == window) {
      if (!pending.invalid) KillTimer(window, PAINT_TIMER_ID);
      pending.window = nullptr;
    }
}

void paint_now(window_rec* rec) {
  STAGE_TIME(STAGE_PAINT);
  window_text_repaint(rec);
  UpdateWindow(rec->hwnd);
}

void CALLBACK paint_timer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  window_rec* rec = window_find_by_hwnd(window);
  if (rec && pending_find(window)) paint_now(rec);
}

bool text_area(window_rec* rec, RECT* out) {
  RECT area = rec->text_rect;
  if (area.left == -1 && rec->hwnd) window_text_rect(rec->hwnd, &area, 0);
  *out = area;
  return area.right > area.left && area.bottom > area.top;
}

}  // namespace

int window_paint_waiting(HWND window) { return pending_find(window) != nullptr; }

void window_paint_done(HWND window) { pending_clear(window); }

void window_paint_new_pieces(window_rec* rec, int count) {
  if (!rec || !rec->hwnd || count <= 0 || !rec->lines || rec->type == WINDOW_DCC) return;
  pending_entry* entry = pending_find(rec->hwnd);
  // While a paint waits and its 40 ms have not passed, a print changes nothing here: this is
  // known without asking the window system (two calls a printed line in a flood).
  if (entry && (window_paint_deferred || GetTickCount() - entry->since < PAINT_INTERVAL_MS)) return;
  if (!IsWindowVisible(rec->hwnd) || IsIconic(rec->hwnd)) return;
  if (!entry) {
    // The first print of a run: painted when the timer fires.
    entry = pending_add(rec->hwnd, 0);
    if (!entry || !SetTimer(rec->hwnd, PAINT_TIMER_ID, PAINT_INTERVAL_MS, paint_timer))
      window_text_repaint(rec);
    return;
  }
  paint_now(rec);
}

void window_text_repaint(window_rec* rec) {
  if (!rec || !rec->hwnd) return;
  pending_entry* entry = pending_find(rec->hwnd);
  // A window waiting for WM_PAINT is invalid already.
  if (entry && entry->invalid) return;
  RECT text;
  if (!text_area(rec, &text)) return;
  InvalidateRect(rec->hwnd, &text, FALSE);
  if (entry) {
    KillTimer(rec->hwnd, PAINT_TIMER_ID);
    entry->invalid = 1;
  } else {
    pending_add(rec->hwnd, 1);
  }
}
