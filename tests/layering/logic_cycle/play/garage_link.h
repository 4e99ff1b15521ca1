#pragma once
// play and menu include each other.
#include "menu/menu.h"
