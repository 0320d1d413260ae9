#include "irc/server_features.h"

// Before any server has sent its prefixes, the default table applies: op, half-op, voice.
server_features_rec server_features = {"@%+"};

void prefix_table_build() {}
