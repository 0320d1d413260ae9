#include <winsock2.h>

#include "irc/dns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/service_socket.h"
#include "ui/colours.h"

dns_request_rec* dns_queue;
dns_request_rec* dns_current;

namespace {

constexpr int STR_LOOKING_UP = 4285;
constexpr int STR_RESOLVED = 4286;
constexpr int STR_UNRESOLVED = 4287;
constexpr int STR_NO_SUCH_USER = 4288;

void status_show(const char* text) {
  if (status_window && text && *text) window_print(status_window, text, colour_info);
}

void status_format(int id, const char* a, const char* b = nullptr) {
  char format[TEXT_MAX], text[TEXT_MAX];
  string_table_get(id, format);
  snprintf(text, sizeof text, format, a, b ? b : "");
  status_show(text);
}

// The requesters above this floor, by kind (DCC get, chat and send, script sockets).
dns_result_handler dcc_get_handler, dcc_chat_handler, dcc_send_handler, socket_handler;

dns_result_handler* handler_of(int kind) {
  switch (kind) {
    case DNS_KIND_DCC_GET: return &dcc_get_handler;
    case DNS_KIND_DCC_CHAT: return &dcc_chat_handler;
    case DNS_KIND_DCC_SEND: return &dcc_send_handler;
    case DNS_KIND_SOCKET: return &socket_handler;
    default: return nullptr;
  }
}

int queue_length() {
  int n = 0;
  for (dns_request_rec* r = dns_queue; r; r = r->next) n++;
  return n;
}

void unlink(dns_request_rec* record) {
  dns_request_rec** p = &dns_queue;
  while (*p && *p != record) p = &(*p)->next;
  if (*p) *p = record->next;
}

// Requests whose lookup was cancelled while it ran, newest first. The platform may still
// write the lookup's answer into the record's buffer and post its message (Wine's
// WSACancelAsyncRequest cancels nothing), so such a record is kept until its message comes.
// Where a cancel does stop the lookup no message comes: the oldest records beyond a few
// dozen are freed, their lookups long over.
dns_request_rec* cancelled;
constexpr int CANCELLED_KEPT = 32;

// Requests whose answers are being delivered, innermost last (deliveries nest when an event's
// script lets messages through). A requester that goes away during the delivery of its own
// answer (a script socket closed by its event) takes the request off the queue; the
// delivery frees it when it ends.
std::vector<dns_request_rec*> delivering;

// Frees a record taken off the queue, or keeps it while its lookup may still answer or its
// answer is being delivered.
void retire(dns_request_rec* record) {
  if (std::find(delivering.begin(), delivering.end(), record) != delivering.end()) return;
  if (!record->handle) {
    delete record;
    return;
  }
  WSACancelAsyncRequest(record->handle);
  record->next = cancelled;
  cancelled = record;
  // The list grows by one at a time: at most its last record goes.
  dns_request_rec* last_kept = cancelled;
  for (int kept = 1; last_kept->next && kept < CANCELLED_KEPT; kept++) last_kept = last_kept->next;
  delete last_kept->next;
  last_kept->next = nullptr;
}

// The cancelled record of a lookup's handle, taken off the cancelled list; NULL if none.
dns_request_rec* cancelled_take(HANDLE handle) {
  for (dns_request_rec** p = &cancelled; *p; p = &(*p)->next) {
    if ((*p)->handle != handle) continue;
    dns_request_rec* record = *p;
    *p = record->next;
    return record;
  }
  return nullptr;
}

// Kinds 0 and 1: the DNS event's "^" pass, the report, the normal pass.
void report(dns_request_rec* r) {
  int events = remote_enabled();
  if (event_before(nullptr, "DNS", EVENT_CODE_DNS, events)) {
    if (r->result[0])
      status_format(STR_RESOLVED, r->shown, r->result);
    else if (r->kind == DNS_KIND_USERHOST)
      status_format(STR_NO_SUCH_USER, r->text);
    else
      status_format(STR_UNRESOLVED, r->shown);
  }
  event_after(nullptr, "DNS", EVENT_CODE_DNS, events);
}

}  // namespace

// A lookup that could not start is reported through the ordinary completion path, as a
// refused lookup.
static void start_failed(dns_request_rec* record) {
  record->start_failed = 1;
  if (service_window())
    PostMessageA(service_window(), WM_DNS_LOOKUP, 0, WSAMAKEASYNCREPLY(0, WSAECONNREFUSED));
}

// Starts the head of the queue when nothing runs.
static void queue_advance() {
  if (dns_queue && !dns_start_next(nullptr)) start_failed(dns_queue);
}

int dns_request_number(dns_request_rec* record) {
  for (int n = 1;; n++) {
    int used = 0;
    for (dns_request_rec* r = dns_queue; r && !used; r = r->next)
      used = r != record && r->number == n;
    if (!used) return n;
  }
}

dns_request_rec* dns_request_find(int number) {
  if (number <= 0) return nullptr;
  for (dns_request_rec* r = dns_queue; r; r = r->next)
    if (r->number == number) return r;
  return nullptr;
}

void dns_handler_set(int kind, dns_result_handler handler) {
  if (dns_result_handler* slot = handler_of(kind)) *slot = handler;
}

int dns_request(intptr_t owner, const char* text, const char* name, int show, int kind,
                const char* shown) {
  dns_result_handler* handler = handler_of(kind);
  if (kind != DNS_KIND_COMMAND && kind != DNS_KIND_USERHOST && kind != DNS_KIND_LOCAL_HOST &&
      kind != DNS_KIND_PROXY && kind != DNS_KIND_SOCKET && !(handler && *handler))
    return 0;
  if (!name) return 0;
  if (const char* at = strrchr(name, '@')) name = at + 1;
  while (*name == ' ') name++;
  char looked_up[DNS_NAME_MAX + 1];
  str_copy(looked_up, name, sizeof looked_up);
  looked_up[strcspn(looked_up, " ")] = 0;
  if (!looked_up[0]) return 0;
  if (kind == DNS_KIND_LOCAL_HOST || kind == DNS_KIND_PROXY || kind == DNS_KIND_DCC_GET) {
    for (dns_request_rec* r = dns_queue; r; r = r->next)
      if (r->kind == kind && !_stricmp(r->name, looked_up) &&
          (kind != DNS_KIND_PROXY || r->owner == owner))
        return 2;
  }
  if (queue_length() >= DNS_QUEUE_MAX) return 0;
  dns_request_rec* record = new (std::nothrow) dns_request_rec();
  if (!record) return 0;
  record->owner = owner;
  str_copy(record->text, text ? text : "", sizeof record->text);
  str_copy(record->name, looked_up, sizeof record->name);
  str_copy(record->shown, shown && *shown ? shown : looked_up, sizeof record->shown);
  record->show = show;
  record->kind = kind;
  record->number = dns_request_number(record);
  int was_empty = dns_queue == nullptr;
  dns_request_rec** tail = &dns_queue;
  while (*tail) tail = &(*tail)->next;
  *tail = record;
  if (was_empty) {
    if (!dns_start_next(record)) start_failed(record);
  } else if (show) {
    status_format(STR_LOOKING_UP, record->shown);
  }
  return 1;
}

int dns_start_next(dns_request_rec* record) {
  if (record && record->show) status_format(STR_LOOKING_UP, record->shown);
  dns_request_rec* head = dns_queue;
  if (!head || head->handle || head->start_failed) return 1;
  unsigned long address = inet_addr(head->name);
  head->reverse = server_is_dotted(head->name, nullptr) && address != INADDR_NONE;
  if (head->reverse) {
    head->address = address;
    head->handle = WSAAsyncGetHostByAddr(service_window(), WM_DNS_LOOKUP,
                                         reinterpret_cast<const char*>(&head->address), 4,
                                         AF_INET, head->host_entry, sizeof head->host_entry);
  } else {
    head->handle = WSAAsyncGetHostByName(service_window(), WM_DNS_LOOKUP, head->name,
                                         head->host_entry, sizeof head->host_entry);
  }
  return head->handle != nullptr;
}

void dns_on_lookup(HANDLE handle, LPARAM lParam) {
  if (handle) delete cancelled_take(handle);
  dns_request_rec* record = nullptr;
  for (dns_request_rec* r = dns_queue; r && !record; r = r->next)
    if ((handle && r->handle == handle) || (!handle && r->start_failed)) record = r;
  if (!record) {
    // A lookup whose request was cancelled: nothing to deliver; the queue moves on.
    queue_advance();
    return;
  }
  record->handle = nullptr;
  record->result[0] = 0;
  if (!WSAGETASYNCERROR(lParam) && !record->start_failed) {
    const hostent* host = reinterpret_cast<const hostent*>(record->host_entry);
    if (record->reverse) {
      if (host->h_name && host->h_name[0]) str_copy(record->result, host->h_name, sizeof record->result);
    } else if (host->h_addr_list && host->h_addr_list[0]) {
      in_addr first;
      memcpy(&first, host->h_addr_list[0], sizeof first);
      str_copy(record->result, inet_ntoa(first), sizeof record->result);
    }
  }
  dns_request_rec* saved = dns_current;
  dns_current = record;
  delivering.push_back(record);
  dns_deliver_result(record);
  delivering.pop_back();
  dns_current = saved;
  unlink(record);
  delete record;
  queue_advance();
}

void dns_deliver_result(dns_request_rec* r) {
  switch (r->kind) {
    case DNS_KIND_COMMAND:
    case DNS_KIND_USERHOST:
      report(r);
      break;
    case DNS_KIND_LOCAL_HOST:
      if (!r->result[0]) {
        status_format(STR_UNRESOLVED, r->shown);
        break;
      }
      str_copy(local_host_setting, r->name, 100);
      str_copy(local_address_setting, r->result, sizeof local_address_setting);
      local_address_number = ntohl(inet_addr(r->result));
      server_set_local_host();
      break;
    case DNS_KIND_PROXY:
      firewall_on_lookup(r->owner, r->result);
      break;
    case DNS_KIND_SOCKET:
      // The socket opens or fails in its own words.
      if (socket_handler) socket_handler(r);
      break;
    case DNS_KIND_DCC_GET:
      if (r->result[0] && dcc_get_handler)
        dcc_get_handler(r);
      else if (!r->result[0])
        report(r);
      break;
    case DNS_KIND_DCC_CHAT:
    case DNS_KIND_DCC_SEND:
      // The chat or send fails in its own words when the name did not resolve.
      if (dns_result_handler handler = *handler_of(r->kind)) handler(r);
      break;
  }
}

void dns_request_free(dns_request_rec* record) {
  if (!record) return;
  int was_head = record == dns_queue;
  unlink(record);
  retire(record);
  if (was_head) queue_advance();
}

void dns_cancel_owner(int kind, intptr_t owner) {
  for (dns_request_rec* r = dns_queue; r;) {
    dns_request_rec* next = r->next;
    if (r->kind == kind && r->owner == owner) dns_request_free(r);
    r = next;
  }
}

void dns_cancel_all() {
  while (dns_queue) {
    dns_request_rec* r = dns_queue;
    dns_queue = r->next;
    retire(r);
  }
  dns_current = nullptr;
}

void dns_lookup_local_host(const char* name) {
  dns_request(0, "", name, 0, DNS_KIND_LOCAL_HOST);
}
