#pragma once
#include <cmath>

#include "platform/engine.h"
