// Wildcard matching lives in core: core/wildcard.h.
#pragma once
#include "core/wildcard.h"
