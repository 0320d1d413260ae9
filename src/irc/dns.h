// DNS request queue: every host-name or address lookup outside the server connection runs
// here, one asynchronous lookup at a time, its answer handed to the requester by kind.
#pragma once
#include <windows.h>

#include <cstdint>

// Who asked (dns_request_rec.kind).
enum {
  DNS_KIND_COMMAND = 0,      // /dns: reported in the Status window, DNS event
  DNS_KIND_USERHOST = 1,     // the DNS action of a USERHOST reply: as /dns
  DNS_KIND_DCC_GET = 3,      // a DCC get's peer host name: the handler of the kind takes it
  DNS_KIND_SOCKET = 4,       // /sockopen of a host name: the owner is the socket record
  DNS_KIND_LOCAL_HOST = 5,   // the client's own host as the server reported it
  DNS_KIND_PROXY = 6,        // the proxy host: the owner is the proxy attempt
  DNS_KIND_DCC_CHAT = 7,     // a DCC chat to a host name: the owner is the chat record
  DNS_KIND_DCC_SEND = 8,     // a DCC send to a host name: the owner is the send record
};

constexpr int DNS_TEXT_MAX = 250;
constexpr int DNS_NAME_MAX = 255;
constexpr int DNS_HOST_ENTRY = 1024;
// Most lookups waiting at once; a further request is refused.
constexpr int DNS_QUEUE_MAX = 32;

struct dns_request_rec {
  char text[DNS_TEXT_MAX + 1];   // the requester's own text (a nick, a record name)
  char name[DNS_NAME_MAX + 1];   // what is looked up: a host name or a dotted address
  char shown[DNS_NAME_MAX + 16]; // the name as the reports show it
  int show;                      // print "*** Looking up %s" when queued
  int kind;                      // DNS_KIND_*
  intptr_t owner;                // the requester's value, handed back with the result
  HANDLE handle;                 // the running lookup, 0 while queued
  int start_failed;              // the lookup could not start: its failure is on its way
  int reverse;                   // a dotted address: the host name is looked up
  unsigned long address;         // the address in network order, for a reverse lookup
  int number;                    // the request's number among the queued ones, from 1
  char host_entry[DNS_HOST_ENTRY];
  char result[DNS_NAME_MAX + 1]; // the dotted address, or the host name; "" on failure
  dns_request_rec* next;
};

// The queue, head first; the head is the running lookup.
extern dns_request_rec* dns_queue;
// The record whose result is being delivered (the DNS event's identifiers read it), or NULL.
extern dns_request_rec* dns_current;

struct dns_request_rec;
// A requester above this floor that takes its answers by kind: the handler gets every
// successful answer of the kind; failures are reported as /dns reports them, except for the
// DCC chat and send kinds, whose handler gets them too (an empty result).
using dns_result_handler = void (*)(const dns_request_rec* record);
void dns_handler_set(int kind, dns_result_handler handler);

// Queues a lookup. 0 for an empty name, a full queue or a kind without a requester;
// 2 when the same lookup of kind 3, 5 or 6 is already queued; else 1 (queued or started).
// With a name holding "@" only the text after it is looked up. shown, when given, is the
// name as the reports show it.
int dns_request(intptr_t owner, const char* text, const char* name, int show, int kind,
                const char* shown = nullptr);
// Starts the head of the queue when nothing runs; record (may be NULL) is the request just
// queued, whose "Looking up" line is printed when it asks for one. 0 when a start failed.
int dns_start_next(dns_request_rec* record);
// WM_DNS_LOOKUP: the answer of the running lookup.
void dns_on_lookup(HANDLE handle, LPARAM lParam);
// Hands the result to the requester by kind.
void dns_deliver_result(dns_request_rec* record);
// Cancels the record's lookup when it runs, unlinks and frees it.
void dns_request_free(dns_request_rec* record);
// Drops every request of an owner of a kind (the requester went away): its answer, when it
// comes, is dropped quietly.
void dns_cancel_owner(int kind, intptr_t owner);
// Frees every request (disconnect and shut-down).
void dns_cancel_all();
// A number no other queued record holds, from 1.
int dns_request_number(dns_request_rec* record);
// The queued record with that number, or NULL (it was answered and freed, or cancelled).
dns_request_rec* dns_request_find(int number);
// Resolves the client's own host name as the server reported it and reports it as the
// local host.
void dns_lookup_local_host(const char* name);
