#pragma once
#include "game/keys.h"
#include "play/level.h"
