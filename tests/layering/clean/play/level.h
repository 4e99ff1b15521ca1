#pragma once
#include <vector>

#include "platform/engine.h"
