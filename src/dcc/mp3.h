// The MP3 reader: ID3 tags and MPEG properties of MP3 files ($mp3).
#pragma once
#include "script/identifier.h"

// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_mp3(ID_HANDLER_ARGS);
