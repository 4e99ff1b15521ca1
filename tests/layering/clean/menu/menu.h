#pragma once
#include "game/keys.h"
