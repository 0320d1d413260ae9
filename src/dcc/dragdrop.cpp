#include "dcc/dragdrop.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/send.h"
#include "irc/server_features.h"
#include "script/command.h"
#include "ui/clicks.h"

line_list* dragdrop_rules = nullptr;
line_list* dragdrop_shift_rules = nullptr;

namespace {

const char* const PLAIN_DEFAULTS[] = {"*.wav:/sound $1 $2-", "*.*:/dcc send $1 $2-"};
const char* const SHIFT_DEFAULTS[] = {"*.*:/dcc send $1 $2-"};

line_list* read_rules(const char* prefix, const char* const* defaults, size_t count) {
  line_list* list = ini_read_list("dragdrop", prefix, nullptr, ini_path, INI_LIST_PLAIN);
  if (list) return list;
  for (size_t i = 0; i < count; i++) list = line_list_insert(list, defaults[i], LINE_APPEND, 0);
  return list;
}

// The nick a drop on a window is meant for: a query's or chat's nick, or in a channel the
// member under the point (without its mode prefix); "" when there is none.
std::string drop_target(const window_rec* rec, POINT point) {
  if (rec->type == WINDOW_QUERY && (rec->subtype == QUERY_CHAT || rec->subtype == QUERY_FSERV)) {
    // A chat's window is named "Chat nick" ("Serve nick"): the nick is its chat's.
    for (const dcc_chat_rec* chat = dcc_chat_list; chat; chat = chat->next)
      if (chat->window == rec->hwnd) return chat->nick;
    const char* last = strrchr(rec->name, ' ');
    return last ? last + 1 : rec->name;
  }
  if (rec->type == WINDOW_QUERY) return rec->name[0] == '=' ? rec->name + 1 : rec->name;
  if (rec->type != WINDOW_CHANNEL || !rec->listbox) return std::string();
  POINT in_box = point;
  MapWindowPoints(rec->hwnd, rec->listbox, &in_box, 1);
  RECT box;
  GetClientRect(rec->listbox, &box);
  if (!PtInRect(&box, in_box)) return std::string();
  LRESULT hit = SendMessageA(rec->listbox, LB_ITEMFROMPOINT, 0, MAKELPARAM(in_box.x, in_box.y));
  if (hit == LB_ERR || HIWORD(hit)) return std::string();
  std::string nick = listbox_line_text(rec->listbox, LOWORD(hit));
  size_t start = 0;
  while (start < nick.size() && nick[start] &&
         strchr(server_features.prefix_symbols, nick[start]))
    start++;
  return nick.substr(start);
}

}  // namespace

void dragdrop_load() {
  line_list_free(dragdrop_rules);
  line_list_free(dragdrop_shift_rules);
  dragdrop_rules = read_rules("n", PLAIN_DEFAULTS, sizeof PLAIN_DEFAULTS / sizeof *PLAIN_DEFAULTS);
  dragdrop_shift_rules =
      read_rules("s", SHIFT_DEFAULTS, sizeof SHIFT_DEFAULTS / sizeof *SHIFT_DEFAULTS);
}

void dragdrop_save() {
  // Both lists share the section: it is emptied once, then each list is written.
  ini_write("dragdrop", nullptr, nullptr, ini_path);
  const struct {
    const char* prefix;
    const line_list* list;
  } lists[] = {{"n", dragdrop_rules}, {"s", dragdrop_shift_rules}};
  for (const auto& l : lists) {
    int i = 0;
    for (const line_list* node = l.list; node; node = node->next, i++) {
      char key[16];
      snprintf(key, sizeof key, "%s%d", l.prefix, i);
      ini_write("dragdrop", key, node->text, ini_path);
    }
  }
}

const char* dragdrop_find_command(const char* file, int shift) {
  if (!file) return nullptr;
  for (const line_list* rule = shift ? dragdrop_shift_rules : dragdrop_rules; rule;
       rule = rule->next) {
    const char* colon = strchr(rule->text, ':');
    if (!colon) continue;
    std::string mask(rule->text, static_cast<size_t>(colon - rule->text));
    if (wildcard_match(mask.c_str(), file, 0)) return colon + 1;
  }
  return nullptr;
}

void dragdrop_on_drop(HWND window, HDROP drop) {
  if (!drop) return;
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) {
    DragFinish(drop);
    return;
  }
  // Shift as it is at the drop: the drop comes as a posted message, which may be handled
  // before the key messages that came ahead of it, so the key as it is now counts too.
  int shift = GetKeyState(VK_SHIFT) < 0 || GetAsyncKeyState(VK_SHIFT) < 0;
  POINT point = {};
  DragQueryPoint(drop, &point);
  std::string nick = drop_target(rec, point);
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    char path[MAX_PATH];
    if (!DragQueryFileA(drop, i, path, sizeof path)) continue;
    const char* name = path;
    for (const char* p = path; *p; p++)
      if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    if (nick.empty()) {
      // Dropped where no nick is meant (the Status window, a channel away from its nick
      // list): the rules have no $1 to give, so the file goes to the DCC Send dialog, which
      // asks for the nick.
      dcc_send_start("", path, 0, 0, 0);
      if (!IsWindow(window)) break;
      continue;
    }
    const char* command = dragdrop_find_command(name, shift);
    if (!command || !*command) continue;
    // The nick and the path as the command's $1 and $2-.
    char parameters[TEXT_MAX];
    snprintf(parameters, sizeof parameters, strchr(path, ' ') ? "%s \"%s\"" : "%s %s",
             nick.c_str(), path);
    command_run_line(window, command, parameters, COMMAND_MODE_COMMAND, nullptr, nullptr);
    if (!IsWindow(window)) break;
  }
  DragFinish(drop);
  if (IsWindow(window) && rec == window_find_by_hwnd(window) && rec->editbox)
    SetFocus(rec->editbox);
}
