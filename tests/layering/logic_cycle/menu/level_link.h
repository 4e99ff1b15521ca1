#pragma once
#include "play/level.h"
