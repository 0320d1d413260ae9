/*
 * Runs one window procedure for every child window: creation, sizing, focus, system-menu commands,
 * close and destruction go to the window list and layout, and the rest goes to DefMDIChildProc or
 * DefWindowProc, depending on whether the window is a child of the MDI client. Subclassing an
 * editbox keeps its own procedure in a window property. editbox_subclass installs the forwarding
 * procedure once, editbox_subclass_proc passes every message on and restores the procedure at
 * WM_NCDESTROY, and editbox_unsubclass restores it earlier on request. The arrangement flags are
 * references into the options table.
 */
#include "core/child_window.h"

#include "core/app.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/window.h"

// An option id is split into a row (id / 100) and a column (id % 100) of option_values, so 1234
// would be row 12, column 34. Writing through a reference changes the stored option itself.
int& window_tile_flag = option_values[OPT_VIEW_TILE / 100][OPT_VIEW_TILE % 100];
int& window_cascade_flag = option_values[OPT_VIEW_CASCADE / 100][OPT_VIEW_CASCADE % 100];
int& window_arrange_flag = option_values[OPT_VIEW_ARRANGE / 100][OPT_VIEW_ARRANGE % 100];

namespace {

// The same property name is used to store, read and remove the editbox's own procedure.
constexpr const char* EDITBOX_PROC_PROPERTY = "VarnEditboxProc";

// Child windows of the MDI client use the MDI default handling; desktop windows the plain
// one.
bool is_mdi_child(HWND window) {
  // Both tests are needed: a window counts as an MDI child only when it has WS_CHILD and its
  // parent is the MDI client, so while mdi_client is null every window uses DefWindowProc.
  return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && mdi_client &&
         GetParent(window) == mdi_client;
}

LRESULT default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (is_mdi_child(window)) return DefMDIChildProcA(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

void focus_control(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  // The editbox takes the focus unless the window is minimised; then the listbox takes it. A
  // window with neither keeps the focus itself.
  if (rec->editbox && !IsIconic(window))
    SetFocus(rec->editbox);
  else if (rec->listbox)
    SetFocus(rec->listbox);
}

}  // namespace

LRESULT CALLBACK mdi_child_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      // WM_NCCREATE arrives before CreateWindow returns, so the record being created gets its
      // handle here and the messages sent during creation can be matched to it; a handle already
      // set is kept.
      if (window_create_pending && !window_create_pending->hwnd) window_create_pending->hwnd = window;
      break;
    case WM_SIZE:
      window_layout(window, static_cast<int>(wparam));
      break;
    case WM_SETFOCUS:
      // Only windows found in the window list become active_window.
      if (window_find_by_hwnd(window)) {
        active_window = window;
        focus_control(window);
      }
      break;
    case WM_SYSCOMMAND: {
      int id = static_cast<int>(wparam);
      // System-menu ids 150 to 191 are handled here and not passed on; every other id goes to the
      // default procedure.
      if (id >= 150 && id <= 191) {
        window_sysmenu_command(window, id);
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      // When window_close returns 0 the window stays open, because returning 0 keeps the default
      // procedure from closing it. An MDI child is handed on to DefMDIChildProc, which destroys
      // it.
      if (window_close(window)) {
        if (is_mdi_child(window)) break;   // DefMDIChildProc destroys it
        DestroyWindow(window);
      }
      return 0;
    case WM_NCDESTROY:
      window_on_destroy(window);
      break;
    default:
      break;
  }
  return default_proc(window, message, wparam, lparam);
}

LRESULT CALLBACK editbox_subclass_proc(HWND editbox, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC own = reinterpret_cast<WNDPROC>(GetPropA(editbox, EDITBOX_PROC_PROPERTY));
  // At the last message the editbox's own procedure is put back and the property removed before
  // forwarding, so the property does not outlive the window; the message itself still reaches the
  // own procedure.
  if (message == WM_NCDESTROY && own) {
    SetWindowLongPtrA(editbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropA(editbox, EDITBOX_PROC_PROPERTY);
  }
  if (!own) return DefWindowProcA(editbox, message, wparam, lparam);
  return CallWindowProcA(own, editbox, message, wparam, lparam);
}

WNDPROC editbox_subclass(HWND editbox) {
  if (!editbox) return nullptr;
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editbox, GWLP_WNDPROC));
  // Subclassing twice returns the procedure already stored, rather than storing the forwarding
  // procedure as the own one, which would make it call itself.
  if (own == editbox_subclass_proc)
    return reinterpret_cast<WNDPROC>(GetPropA(editbox, EDITBOX_PROC_PROPERTY));
  // The property is set before the procedure is swapped, so a message arriving at once finds it.
  SetPropA(editbox, EDITBOX_PROC_PROPERTY, reinterpret_cast<HANDLE>(own));
  SetWindowLongPtrA(editbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editbox_subclass_proc));
  return own;
}

void editbox_unsubclass(HWND editbox) {
  WNDPROC own = reinterpret_cast<WNDPROC>(GetPropA(editbox, EDITBOX_PROC_PROPERTY));
  if (!own) return;
  // The own procedure is put back only while the forwarding procedure is still installed; a
  // procedure installed later is left in place, but the property is removed either way.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editbox, GWLP_WNDPROC)) == editbox_subclass_proc)
    SetWindowLongPtrA(editbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
  RemovePropA(editbox, EDITBOX_PROC_PROPERTY);
}
