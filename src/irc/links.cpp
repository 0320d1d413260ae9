#include "irc/links.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/window_text.h"
#include "irc/chanlist.h"
#include "ui/colours.h"
#include "ui/list_windows.h"
#include "ui/switchbar.h"
#include "ui/window.h"

namespace {

constexpr char WINDOW_NAME[] = "Links List";
constexpr size_t PENDING_MAX = 10000;   // replies kept until the 365
constexpr int DEPTH_MAX = 60;           // deeper lines are indented no further
constexpr DWORD FILL_SLICE_MS = 25;     // the window messages wait no longer while it fills

std::vector<std::string> links_pending;
// The display option: 1 shows the tree as the window's text, 0 in its list box.
int links_as_text;

// One reply: where its parts lie in its text ("server,hub,hops info").
struct node {
  const std::string* text;
  size_t hub_at, hub_length;   // the server is the text before the hub, less its comma
  size_t rest_at;              // the hop count and the information
  size_t next_of_hub;          // the next node of the same hub group, SIZE_MAX at the end
  bool used;
};

bool split(const std::string& text, node* out) {
  size_t first = text.find(',');
  if (first == std::string::npos) return false;
  size_t second = text.find(',', first + 1);
  if (second == std::string::npos) return false;
  *out = node{&text, first + 1, second - first - 1, second + 1, SIZE_MAX, false};
  return true;
}

const char* server_of(const node& n) { return n.text->c_str(); }
size_t server_length(const node& n) { return n.hub_at - 1; }

// A hub without wildcard characters matches a server of the same name (letters folded);
// hubs with them are kept apart and tried as patterns.
bool is_pattern(const char* hub, size_t length) {
  for (size_t i = 0; i < length; i++) {
    char c = hub[i];
    if (c == '*' || c == '?') return true;
    if (c == '&' && (i + 1 == length || hub[i + 1] == ' ')) return true;
  }
  return false;
}

std::string folded(const char* text, size_t length) {
  std::string out(text, length);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool pattern_matches(const std::string& hub, const std::string& server) {
  if (list_hooks.match) return list_hooks.match(hub.c_str(), server.c_str(), 0) != 0;
  return folded(hub.c_str(), hub.size()) == folded(server.c_str(), server.size());
}

// The nodes of one hub text, linked in the order they came; `first` moves past the used ones.
struct hub_group {
  std::string hub;   // a pattern's text (literal hubs are found by their folded name)
  size_t first, last;
};

// The tree is walked with a stack of its own, so that a chain of any length (a hub of "*"
// makes one of every reply) takes no more of the program's stack than a short one. The
// next child of a server is always the earliest unused node whose hub matches it: a
// subtree only ever uses nodes up, never gives them back.
class tree_builder {
 public:
  tree_builder(std::vector<node>& nodes, std::vector<std::string>* lines, std::vector<int>* depths)
      : nodes_(nodes), lines_(lines), depths_(depths) {
    literal_index_.reserve(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); i++) {
      const node& n = nodes_[i];
      const char* hub = n.text->c_str() + n.hub_at;
      bool pattern = is_pattern(hub, n.hub_length);
      std::string key = pattern ? std::string(hub, n.hub_length) : folded(hub, n.hub_length);
      auto& index = pattern ? pattern_index_ : literal_index_;
      auto found = index.find(key);
      if (found == index.end()) {
        groups_.push_back(hub_group{pattern ? key : std::string(), i, i});
        index.emplace(std::move(key), groups_.size() - 1);
        if (pattern) patterns_.push_back(groups_.size() - 1);
        continue;
      }
      hub_group& group = groups_[found->second];
      nodes_[group.last].next_of_hub = i;
      group.last = i;
    }
  }

  void add(size_t root) {
    push(root, 0);
    while (!stack_.empty()) {
      const frame& top = stack_.back();
      size_t child = top.literal == SIZE_MAX ? SIZE_MAX : group_next(top.literal);
      for (size_t i = top.matched_at; i < matched_.size(); i++)
        child = std::min(child, group_next(matched_[i]));
      if (child == SIZE_MAX) {
        matched_.resize(top.matched_at);
        stack_.pop_back();
        continue;
      }
      push(child, top.depth + 1);
    }
  }

 private:
  struct frame {
    int depth;
    size_t literal;      // the group of hubs named as the server, SIZE_MAX for none
    size_t matched_at;   // where its pattern groups begin in matched_
  };

  size_t group_next(size_t index) {
    hub_group& group = groups_[index];
    while (group.first != SIZE_MAX && nodes_[group.first].used) group.first = nodes_[group.first].next_of_hub;
    return group.first;
  }

  void push(size_t index, int depth) {
    node& n = nodes_[index];
    n.used = true;
    const char* text = n.text->c_str();
    const char* rest = text + n.rest_at;
    const char* blank = strchr(rest, ' ');
    size_t hops = blank ? static_cast<size_t>(blank - rest) : strlen(rest);
    std::string line(static_cast<size_t>(depth < DEPTH_MAX ? depth : DEPTH_MAX), '\t');
    line.append(text, server_length(n)).append(" (").append(rest, hops).append(")");
    if (blank && blank[1]) line.append(blank);
    lines_->push_back(std::move(line));
    if (depths_) depths_->push_back(depth);
    std::string server = folded(text, server_length(n));
    auto literal = literal_index_.find(server);
    stack_.push_back(frame{depth, literal == literal_index_.end() ? SIZE_MAX : literal->second,
                           matched_.size()});
    if (patterns_.empty()) return;
    // Patterns whose nodes are all used are dropped on the way.
    server.assign(text, server_length(n));
    size_t kept = 0;
    for (size_t group : patterns_) {
      if (group_next(group) == SIZE_MAX) continue;
      patterns_[kept++] = group;
      if (pattern_matches(groups_[group].hub, server)) matched_.push_back(group);
    }
    patterns_.resize(kept);
  }

  std::vector<node>& nodes_;
  std::vector<std::string>* lines_;
  std::vector<int>* depths_;
  std::vector<hub_group> groups_;
  std::unordered_map<std::string, size_t> literal_index_, pattern_index_;
  std::vector<size_t> patterns_;   // groups whose hub is a pattern, in the order they came
  std::vector<frame> stack_;
  std::vector<size_t> matched_;    // the pattern groups matching each server of the stack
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
  // A leading "-" would be read as the switches of /server.
  if (!name || !*name || *name == '-' || strlen(name) > 200) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
    if (!isalnum(*p) && *p != '.' && *p != '-') return 0;
  return 1;
}

void links_reply_add(const char* server, const char* hub, const char* info) {
  // The replies print nothing: the reader is asked to let the window messages through now
  // and then while thousands of them come in one read.
  chanlist_reader_pump_ask(GetTickCount());
  if (!server || !hub || links_pending.size() >= PENDING_MAX) return;
  std::string text = std::string(server) + "," + hub + "," + (info ? info : "");
  for (char& c : text)
    if (c == '\t' || static_cast<unsigned char>(c) < ' ') c = ' ';
  links_pending.push_back(text);
}

std::vector<std::string> links_tree(const std::vector<std::string>& pending,
                                    std::vector<int>* depths) {
  std::vector<node> nodes;
  nodes.reserve(pending.size());
  for (const std::string& text : pending) {
    node n;
    if (split(text, &n)) nodes.push_back(n);
  }
  std::vector<std::string> lines;
  lines.reserve(nodes.size());
  if (depths) depths->reserve(nodes.size());
  tree_builder tree(nodes, &lines, depths);
  // The roots: servers linked to themselves.
  for (size_t i = 0; i < nodes.size(); i++) {
    const node& n = nodes[i];
    if (!n.used && server_length(n) == n.hub_length &&
        !_strnicmp(server_of(n), n.text->c_str() + n.hub_at, n.hub_length))
      tree.add(i);
  }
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
  HWND window = rec->hwnd;
  DWORD slice = GetTickCount();
  for (size_t i = 0; i < lines.size(); i++) {
    // Thousands of lines let the window messages through now and then; a window closed
    // meanwhile ends the filling.
    if ((i & 63) == 63 && GetTickCount() - slice >= FILL_SLICE_MS) {
      chanlist_messages_let_through();
      rec = window_find_by_hwnd(window);
      if (!rec || rec->listbox != box) {
        SetCursor(cursor);
        return;
      }
      slice = GetTickCount();
    }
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
