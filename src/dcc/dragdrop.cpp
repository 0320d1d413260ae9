#include "dcc/dragdrop.h"

void dragdrop_load() {}

// Not yet available: the drop rules come with their own feature; the drop is released.
void dragdrop_on_drop(HWND, HDROP drop) {
  if (drop) DragFinish(drop);
}
