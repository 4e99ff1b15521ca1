#pragma once
// An interface header that pulls in the runtime.
#include "runtime/core/world.h"
