#include "irc/links.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "core/app.h"
#include "core/util.h"
#include "core/window.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/list_windows.h"
#include "ui/switchbar.h"

namespace {

constexpr char WINDOW_NAME[] = "Links List";
constexpr size_t PENDING_MAX = 10000;   // replies kept until the 365
constexpr int DEPTH_MAX = 60;           // deeper lines are indented no further

std::vector<std::string> links_pending;
// The display option: 1 shows the tree as the window's text, 0 in its list box.
int links_as_text;

struct node {
  std::string server, hub, hops, info;
  bool used = false;
};

bool split(const std::string& text, node* out) {
  size_t first = text.find(',');
  if (first == std::string::npos) return false;
  size_t second = text.find(',', first + 1);
  if (second == std::string::npos) return false;
  out->server = text.substr(0, first);
  out->hub = text.substr(first + 1, second - first - 1);
  std::string rest = text.substr(second + 1);
  size_t blank = rest.find(' ');
  out->hops = rest.substr(0, blank);
  out->info = blank == std::string::npos ? "" : rest.substr(blank + 1);
  return true;
}

// A hub without wildcard characters matches a server of the same name (letters folded);
// hubs with them are kept apart and tried as patterns.
bool is_pattern(const std::string& hub) {
  for (size_t i = 0; i < hub.size(); i++) {
    char c = hub[i];
    if (c == '*' || c == '?') return true;
    if (c == '&' && (i + 1 == hub.size() || hub[i + 1] == ' ')) return true;
  }
  return false;
}

std::string folded(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool pattern_matches(const std::string& hub, const std::string& server) {
  if (list_hooks.match) return list_hooks.match(hub.c_str(), server.c_str(), 0) != 0;
  return folded(hub) == folded(server);
}

// The nodes of one hub text, in the order they came; `first` moves past the nodes used.
struct hub_group {
  std::string hub;
  std::vector<size_t> members;
  size_t first = 0;
};

size_t group_next(hub_group* group, const std::vector<node>& nodes) {
  while (group->first < group->members.size() && nodes[group->members[group->first]].used)
    group->first++;
  return group->first < group->members.size() ? group->members[group->first] : SIZE_MAX;
}

// The tree is walked with a stack of its own, so that a chain of any length (a hub of "*"
// makes one of every reply) takes no more of the program's stack than a short one. The
// next child of a server is always the earliest unused node whose hub matches it: a
// subtree only ever uses nodes up, never gives them back.
class tree_builder {
 public:
  tree_builder(std::vector<node>& nodes, std::vector<std::string>* lines, std::vector<int>* depths)
      : nodes_(nodes), lines_(lines), depths_(depths) {
    std::unordered_map<std::string, size_t> by_hub;
    for (size_t i = 0; i < nodes_.size(); i++) {
      bool pattern = is_pattern(nodes_[i].hub);
      std::string key = pattern ? nodes_[i].hub : folded(nodes_[i].hub);
      auto& index = pattern ? pattern_index_ : literal_index_;
      auto found = index.find(key);
      if (found == index.end()) {
        groups_.push_back(hub_group{nodes_[i].hub, {}, 0});
        found = index.emplace(key, groups_.size() - 1).first;
        if (pattern) patterns_.push_back(groups_.size() - 1);
      }
      groups_[found->second].members.push_back(i);
    }
  }

  void add(size_t root) {
    std::vector<frame> stack;
    push(&stack, root, 0);
    while (!stack.empty()) {
      size_t child = SIZE_MAX;
      for (size_t group : stack.back().groups) child = std::min(child, group_next(&groups_[group], nodes_));
      if (child == SIZE_MAX) {
        stack.pop_back();
        continue;
      }
      push(&stack, child, stack.back().depth + 1);
    }
  }

 private:
  struct frame {
    int depth;
    std::vector<size_t> groups;   // the hub groups that match the server
  };

  void push(std::vector<frame>* stack, size_t index, int depth) {
    node& n = nodes_[index];
    n.used = true;
    int shown = depth < DEPTH_MAX ? depth : DEPTH_MAX;
    std::string line(static_cast<size_t>(shown), '\t');
    line += n.server + " (" + n.hops + ")";
    if (!n.info.empty()) line += " " + n.info;
    lines_->push_back(line);
    if (depths_) depths_->push_back(depth);
    frame f{depth, {}};
    auto literal = literal_index_.find(folded(n.server));
    if (literal != literal_index_.end()) f.groups.push_back(literal->second);
    // Patterns whose nodes are all used are dropped on the way.
    size_t kept = 0;
    for (size_t group : patterns_) {
      if (group_next(&groups_[group], nodes_) == SIZE_MAX) continue;
      patterns_[kept++] = group;
      if (pattern_matches(groups_[group].hub, n.server)) f.groups.push_back(group);
    }
    patterns_.resize(kept);
    stack->push_back(std::move(f));
  }

  std::vector<node>& nodes_;
  std::vector<std::string>* lines_;
  std::vector<int>* depths_;
  std::vector<hub_group> groups_;
  std::unordered_map<std::string, size_t> literal_index_, pattern_index_;
  std::vector<size_t> patterns_;   // groups whose hub is a pattern, in the order they came
};

int depth_colour(int depth) {
  switch (depth) {
    case 0: return colour_item_table[COLOUR_ITEM_NORMAL].index;
    case 1: return colour_item_table[COLOUR_ITEM_INFO].index;
    case 2: return colour_item_table[COLOUR_ITEM_NOTICE].index;
    case 3: return colour_item_table[COLOUR_ITEM_ACTION].index;
    default: return colour_item_table[COLOUR_ITEM_OTHER].index;
  }
}

}  // namespace

int links_server_name_valid(const char* name) {
  if (!name || !*name || strlen(name) > 200) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
    if (!isalnum(*p) && *p != '.' && *p != '-') return 0;
  return 1;
}

void links_reply_add(const char* server, const char* hub, const char* info) {
  if (!server || !hub || links_pending.size() >= PENDING_MAX) return;
  std::string text = std::string(server) + "," + hub + "," + (info ? info : "");
  for (char& c : text)
    if (c == '\t' || static_cast<unsigned char>(c) < ' ') c = ' ';
  links_pending.push_back(text);
}

std::vector<std::string> links_tree(const std::vector<std::string>& pending,
                                    std::vector<int>* depths) {
  std::vector<node> nodes;
  for (const std::string& text : pending) {
    node n;
    if (split(text, &n)) nodes.push_back(n);
  }
  std::vector<std::string> lines;
  tree_builder tree(nodes, &lines, depths);
  // The roots: servers linked to themselves.
  for (size_t i = 0; i < nodes.size(); i++)
    if (!nodes[i].used && !_stricmp(nodes[i].server.c_str(), nodes[i].hub.c_str())) tree.add(i);
  // Servers whose hub never appeared.
  for (size_t i = 0; i < nodes.size(); i++)
    if (!nodes[i].used) tree.add(i);
  return lines;
}

void links_window_show() {
  std::vector<int> depths;
  std::vector<std::string> lines = links_tree(links_pending, &depths);
  links_pending.clear();
  window_rec* rec = window_find_by_name(WINDOW_NAME);
  if (!rec || rec->type != WINDOW_LINKS) {
    if (!window_create(WINDOW_NAME, WINDOW_LINKS, 0, 0)) return;
    rec = window_find_by_name(WINDOW_NAME);
    if (!rec) return;
  }
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HWND box = rec->listbox;
  if (box) {
    ShowWindow(box, SW_HIDE);
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
  }
  // The window's own text holds the same lines, their TABs turned into blanks (the text
  // view); it is written straight into the window, as printing to a list window would send
  // the lines to the Status window.
  window_clear(rec->hwnd, 1, 0);
  for (size_t i = 0; i < lines.size(); i++) {
    int colour = depth_colour(depths[i]);
    if (box) {
      LRESULT index = SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines[i].c_str()));
      if (index >= 0) SendMessageA(box, LB_SETITEMDATA, static_cast<WPARAM>(index), colour);
    }
    std::string text = lines[i];
    for (char& c : text)
      if (c == '\t') c = ' ';
    rec->lines = window_line_insert(rec, text.c_str(), 0, colour, 0, 0);
  }
  rec->scroll_pos = rec->line_count > 0 ? rec->line_count - 1 : 0;
  if (box && !lines.empty()) SendMessageA(box, LB_SETSEL, TRUE, 0);
  links_display_apply(rec, 0);
  SetCursor(cursor);
  // The window comes to the front, unless it is minimised or the switchbar is to show it.
  if (IsIconic(rec->hwnd) ||
      (rec->hwnd != active_window && option_get(OPT_SWITCHBAR_ALWAYS_HIGHLIGHT))) {
    rec->activity = 3;
    switchbar_refresh(rec->hwnd);
  } else if (rec->hwnd != active_window) {
    window_activate(rec->hwnd, active_window);
  }
}

int links_display_as_text() { return links_as_text; }

void links_display_apply(window_rec* rec, int focus) {
  if (!rec || rec->type != WINDOW_LINKS) return;
  rec->list_as_text = static_cast<unsigned char>(links_as_text ? 1 : 0);
  // The text view scrolls with a bar of its own, made the first time it is shown.
  if (links_as_text && !rec->scrollbar)
    rec->scrollbar = CreateWindowExA(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 0,
                                     0, rec->hwnd, nullptr, app_instance, nullptr);
  window_layout(rec->hwnd, LAYOUT_PARTS_CHANGED);
  if (rec->listbox) EnableWindow(rec->listbox, links_as_text ? FALSE : TRUE);
  if (rec->scrollbar) ShowWindow(rec->scrollbar, links_as_text ? SW_SHOWNA : SW_HIDE);
  window_scrollbar_update(rec->hwnd);
  InvalidateRect(rec->hwnd, nullptr, TRUE);
  if (focus && rec->hwnd == active_window) SetFocus(links_as_text || !rec->listbox ? rec->hwnd : rec->listbox);
}

std::string links_line_server(const char* line) {
  if (!line) return std::string();
  while (*line == '\t' || *line == ' ' || *line == '[' || *line == '(') line++;
  std::string name(line, strcspn(line, " \t])("));
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

void links_window_connect(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->listbox) return;
  LRESULT caret = SendMessageA(rec->listbox, LB_GETCARETINDEX, 0, 0);
  LRESULT length = caret >= 0 ? SendMessageA(rec->listbox, LB_GETTEXTLEN, static_cast<WPARAM>(caret), 0) : LB_ERR;
  if (caret < 0 || length == LB_ERR || length < 0) {
    sound_beep(0);
    return;
  }
  std::string line(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(rec->listbox, LB_GETTEXT, static_cast<WPARAM>(caret), reinterpret_cast<LPARAM>(&line[0]));
  std::string server = links_line_server(line.c_str());
  if (server.empty()) {
    sound_beep(0);
    return;
  }
  if (server[0] == '*' || !links_server_name_valid(server.c_str())) {
    window_print(window, "*** Server address not available", colour_info);
    return;
  }
  if (list_hooks.connect_server) list_hooks.connect_server(server.c_str());
}

int links_popup_command(HWND window, int id) {
  if (id == 0) return links_as_text;   // asked by the menu: which display is shown
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->listbox) return 0;
  if (id == 1302) {
    // The display changes whether a line is selected or not.
    links_as_text = !links_as_text;
    links_display_apply(rec, 1);
    return 1;
  }
  LRESULT caret = SendMessageA(rec->listbox, LB_GETCARETINDEX, 0, 0);
  if (caret == LB_ERR || caret < 0 || SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0) <= 0) return 0;
  switch (id) {
    case 1300:
      links_window_connect(window);
      return 1;
    case 1301: {
      LRESULT length = SendMessageA(rec->listbox, LB_GETTEXTLEN, static_cast<WPARAM>(caret), 0);
      if (length == LB_ERR || length < 0) return 0;
      std::string line(static_cast<size_t>(length) + 1, '\0');
      SendMessageA(rec->listbox, LB_GETTEXT, static_cast<WPARAM>(caret), reinterpret_cast<LPARAM>(&line[0]));
      line.resize(strlen(line.c_str()));
      size_t start = line.find_first_not_of('\t');
      clipboard_set_text(start == std::string::npos ? "" : line.c_str() + start, 0);
      return 1;
    }
    default:
      return 0;
  }
}
