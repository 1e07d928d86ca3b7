#include "engine/core/conscom.h"
