#pragma once
// A new logic folder that nobody declared: its includes would go unchecked.
#include "play/level.h"
