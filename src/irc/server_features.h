// What the program knows of the connected server's features: member prefixes and more.
#pragma once

struct server_features_rec {
  // Member prefix symbols in rank order, highest first (at most 40 used).
  char prefix_symbols[50];
};

// The one record of the connection.
extern server_features_rec server_features;

// Rebuilds the prefix, channel-type and channel-mode tables.
void prefix_table_build();
