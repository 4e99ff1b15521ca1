#pragma once
#include "platform/engine.h"
