// The identifiers that report DCC settings: $creq, $sreq, $dccport and the bare $dccignore.
#include "core/settings.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_identifiers.h"
#include "dcc/dcc_server.h"
#include "script/id_state.h"
#include "script/id_system.h"

// $creq and $sreq: what happens with an incoming DCC Chat or Send request: "ask", "auto" or
// "ignore".
int id_dccreq(ID_HANDLER_ARGS) {
  (void)window;
  (void)first;
  (void)work_a;
  (void)work_b;
  (void)run;
  int policy = option_get(id_name_is(word, "creq") ? OPT_DCC_CHAT_REQUEST : OPT_DCC_SEND_REQUEST);
  return id_result_cut(result, policy == 1 ? "auto" : policy == 2 ? "ignore" : "ask");
}

// $dccport: the port of the DCC Server.
int id_dccport(ID_HANDLER_ARGS) {
  (void)window;
  (void)first;
  (void)word;
  (void)work_a;
  (void)work_b;
  (void)run;
  return id_result_long(result, dcc_server_options.port);
}

// $dccignore: "$true" while the file-type ignore of DCC offers is on.
int id_dccignore_switch(ID_HANDLER_ARGS) {
  (void)window;
  (void)first;
  (void)word;
  (void)work_a;
  (void)work_b;
  (void)run;
  return id_result_truth(result, dcc_settings.ignore_on != 0);
}
