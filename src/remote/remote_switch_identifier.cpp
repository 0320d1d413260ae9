// $remote: whether remote scripting is on.
#include "core/script_events.h"
#include "remote/events.h"
#include "remote/remote_identifiers.h"
#include "script/id_state.h"
#include "script/id_system.h"

// $remote: "$true" while any of the remote sections (ctcps, events, raw) is on, "$false" when
// /remote off turned all three off.
int id_remote(ID_HANDLER_ARGS) {
  (void)window;
  (void)first;
  (void)word;
  (void)work_a;
  (void)work_b;
  (void)run;
  return id_result_truth(result, remote_enabled() || remote_ctcps_enabled || remote_raw_enabled);
}
