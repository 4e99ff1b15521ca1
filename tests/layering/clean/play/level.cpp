#include "play/level.h"

#include "combat/rocket.h"
#include "game/keys.h"
