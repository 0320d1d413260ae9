#include "ui/list_windows.h"

#include "core/app.h"
#include "core/ids.h"
#include "core/util.h"
#include "ui/completion.h"
#include "ui/mouse.h"
#include "ui/popup_menu.h"

list_services list_hooks;

int list_window_command(HWND window, int id) {
  if (id < POPUP_ID_FIRST) return 0;
  int kind = popup_menu_kind;
  if (mouse_menu_command(window, kind, id)) {
    if (kind >= 0) popup_menu_destroy();
    return 1;
  }
  if (kind < 0) {
    // The "Commands" menu of the menu bar keeps its lines while it is on the bar.
    if (!popup_item_run(window, POPUP_MENUBAR, id)) return 0;
    return 1;
  }
  // The list windows' own menus come with those windows.
  if (kind > POPUP_CUSTOM) return 0;
  if (main_window) KillTimer(main_window, TIMER_POPUP_DESTROY);
  if (kind != POPUP_MENUBAR && window != popup_menu_window)
    input_beep(0);
  else if (!popup_item_run(window, kind, id))
    input_beep(0);
  popup_menu_destroy();
  return 1;
}
