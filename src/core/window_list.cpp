#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"

// The records of the child windows and their list (window_list); creating, activating and
// closing the windows is the interface's (ui/window.cpp, ui/window_create.cpp).

void* (*window_rec_alloc)(size_t count, size_t size) = calloc;
void (*window_rec_release)(void* record) = free;

// ---------------------------------------------------------------- records

window_rec* window_rec_new(int append) {
  window_rec* rec = static_cast<window_rec*>(window_rec_alloc(1, sizeof(window_rec)));
  if (!rec) return nullptr;
  rec->log_handle = -1;
  rec->text_rect.left = rec->text_rect.top = rec->text_rect.right = rec->text_rect.bottom = -1;
  rec->marker_state[2] = 1;
  rec->timestamp = TIMESTAMP_DEFAULT;
  rec->layout_mode = 2;
  rec->agent_speak = 2;
  rec->beeping = 1;
  rec->flashing = 1;
  for (int i = 0; i < WINDOW_TAB_STOPS; i++) rec->tab_stops[i] = (i + 1) * 8;
  str_copy(rec->font_name, "FixedSys", sizeof rec->font_name);
  if (append) {
    window_rec** link = &window_list;
    while (*link) link = &(*link)->next;
    *link = rec;
  }
  return rec;
}

void window_name_set(window_rec* rec, const char* name) {
  if (!name) name = "";
  size_t length = strlen(name);
  if (length > static_cast<size_t>(WINDOW_NAME_MAX)) {
    memcpy(rec->name, name, WINDOW_NAME_MAX);
    memcpy(rec->name + WINDOW_NAME_MAX, "...", 4);
  } else {
    memcpy(rec->name, name, length + 1);
  }
}

int window_rec_valid(const window_rec* rec) {
  if (!rec) return 0;
  for (const window_rec* r = window_list; r; r = r->next)
    if (r == rec) return 1;
  return 0;
}

int window_is_mdi_child(HWND window) {
  return window && mdi_client && GetParent(window) == mdi_client ? 1 : 0;
}

window_rec* window_find_by_hwnd(HWND window) {
  if (!window) return nullptr;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd == window) return rec;
  return nullptr;
}

const char* window_name_cut(const char* name, char* cut) {
  if (!name || strlen(name) <= static_cast<size_t>(WINDOW_NAME_MAX)) return name;
  memcpy(cut, name, WINDOW_NAME_MAX);
  memcpy(cut + WINDOW_NAME_MAX, "...", 4);
  return cut;
}

window_rec* window_find_by_name(const char* name) {
  if (!name || !*name) return nullptr;
  // A name too long for a window names the window made with it: compared in its cut form,
  // so that a second message from the same long nick finds its query instead of opening
  // another window.
  char cut[WINDOW_NAME_SIZE];
  name = window_name_cut(name, cut);
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->name[0] && _stricmp(rec->name, name) == 0) return rec;
  return nullptr;
}
