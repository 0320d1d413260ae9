/*
 * Defines the $mp3 handler id_mp3 through the ID_HANDLER_STUB macro.
 */
#include "dcc/mp3.h"

ID_HANDLER_STUB(id_mp3)
