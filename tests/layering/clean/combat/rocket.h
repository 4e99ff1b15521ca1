#pragma once
#include "game/keys.h"
#include "platform/engine.h"
