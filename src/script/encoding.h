// Text and binary encoding identifiers ($encode, $decode).
#pragma once
#include "script/identifier.h"

// Identifier handlers (convention: script/identifier.h). Not yet available.
// $encode, $decode
int id_encode(ID_HANDLER_ARGS);
