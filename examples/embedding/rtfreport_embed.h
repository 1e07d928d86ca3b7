// The rtfreport headers this example uses, in one place: when the library's
// headers move, only this file changes.
#pragma once

#include "engine/report/vudoro.h"
#include "platform/locale_settings.h"
#include "platform/memory_dataset.h"
#include "platform/stream.h"
