#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/types.h"
