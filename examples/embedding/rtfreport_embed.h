// The rtfreport headers this example uses, in one place: when the library's
// headers move, only this file changes.
#pragma once

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>
