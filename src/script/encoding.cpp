#include "script/encoding.h"

ID_HANDLER_STUB(id_encode)
