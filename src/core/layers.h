// Window transparency lives with the registry helpers.
#pragma once
#include "core/registry.h"
