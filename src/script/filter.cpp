#include "script/filter.h"

char filter_alias_name[FILTER_ALIAS_NAME_SIZE] = "";

int filter_compare_alias(const char* a, const char* b) {
  // The alias call ("$name(a,b)" through the identifier evaluator) comes with /filter;
  // until then the two texts count as equal and the sort keeps their order.
  (void)a;
  (void)b;
  return 0;
}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_filter(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }

ID_HANDLER_STUB(id_filtered)
