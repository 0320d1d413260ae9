// DDE server and client.
#pragma once

#include <windows.h>
#include <cstddef>
#include <string>

struct link_target;

// Start-up: reads the settings and starts the DDE server.
void dde_server_start();
// Timer 123: runs the next queued DDE request.
void dde_request_timer();
// Writes the DDE settings.
void dde_settings_save();
// Frees the string handles and uninitialises DDE (after the message loop).
void dde_shutdown();

// One second of the DDE client: its idle counter; the conversation ends at 0.
void dde_client_tick();

// The server's settings ([dde]) and state.
extern char dde_service_name[100];   // "ServiceName", default "Varn"
extern int dde_server_status;        // "ServerStatus": 1 on
extern int dde_check_name;           // "CheckName": 1 refuses a name another program answers
extern int dde_server_running;       // the service name is registered

// Registers (on 1) or releases (on 0) the service name; an empty name keeps the current one.
// Returns 1 when the server runs as asked, 0 when it could not start (the reason printed in
// the Status window). Asked from inside a callback of the server (a client's command), the
// change is made on the next tick of timer 123, once the callback has returned, and 1 is
// returned at once.
int dde_server_set(int on, const char* name);

// Client transactions.
enum { DDE_REQUEST = 0, DDE_POKE = 1, DDE_EXECUTE = 2 };
// One client transaction in the open conversation (opened or replaced when service or topic
// differ). A request waits for its answer at most timeout_ms and puts the text into *answer;
// poke and execute hand the data over without waiting. 1 done, 0 failed.
int dde_client_request(const char* service, const char* topic, const char* item,
                       const char* data, int kind, DWORD timeout_ms, std::string* answer);
// The pause between two queued transactions: the "DDE delay" option in ms, kept within
// 10 and 60000.
unsigned dde_queue_delay_ms();
// Queues a transaction for timer 123 (/dde, /speak); the queued request's answer is dropped.
void dde_request_queue(const char* service, const char* topic, const char* item,
                       const char* data, int kind = DDE_POKE);
// 1 when a DDE service of that name answers the topic (NULL: any topic).
int dde_service_exists(const char* service, const char* topic);
// "IEXPLORE", "NETSCAPE", "OPERA" for a browser path that names one of them, else NULL.
const char* dde_browser_service(const char* path);
// The bodies of browser_dde_open and browser_dde_current_page (core/browser.h), set as its
// hooks at start-up.
int dde_browser_open(const char* address, int new_window, int activate);
int dde_browser_current_page(std::string* address, std::string* title);
// Hands a text to the speech program (/speak): the "MONOLOG" service when it answers, else
// "TASSDDE", topic "TALK", item "ITEM", through the request queue. 0 for an empty text.
int dde_speak(const char* text);
// Ends the client's open conversation.
void dde_client_disconnect();

// ---- pieces of the server, shown for tests
// The answer of a request topic (the item for EVALUATE and USERS); 0 for a topic that does
// not answer requests.
int dde_topic_answer(const char* topic, const char* item, std::string* answer);
// A CONNECT data text of the comma form: "server[:port][,channel[,activate]]". Fills the
// target's server, port and channel; activate becomes 1 for "1", else 0. 0 when the server
// or channel is not a single plain word or the port is not a number in range.
int dde_connect_parse(const char* data, link_target* target, int* activate);
// Acts on CONNECT data (an irc: link, a chat file or the comma form).
void dde_connect(const char* data);
// Acts on a request to connect: while connected (or connecting) to its server its channel is
// joined; while connected elsewhere the Link dialog asks; otherwise the server is connected
// to, after a question when the request asks for one (a chat file's confirm flag).
void dde_connect_target(const link_target* target);

// /dde [-re] service topic [item] [data]
int cmd_dde(char** argv, char* a);
// /ddeserver [on [service]|off]
int cmd_ddeserver(HWND window, char** argv, char* a, int show);
