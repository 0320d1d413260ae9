// Links List: the answer to LINKS shown as a tree.
#pragma once

// One 364 reply: the server, the hub it is linked to and the rest ("hops info").
void links_reply_add(const char* server, const char* hub, const char* info);
// 365: shows the collected replies in the "Links List" window.
void links_window_show();
