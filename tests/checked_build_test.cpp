// A checked build keeps the engine's invariant checks (assert) live whatever
// the configuration, RelWithDebInfo included: NDEBUG coming back through
// some configuration's flags would switch them off without a word.
#include <gtest/gtest.h>

#include <rtfreport/engine/core/command_ids.h>
#include <rtfreport/engine/core/command_stream.h>

namespace rtfreport {
namespace {

#ifdef RTFREPORT_CHECKED

// The check fires inside the engine library, so this also shows the library
// was compiled as checked, not only this test.
TEST(CheckedBuild, BrokenEngineInvariantStopsTheProgram) {
  TQvCommandStream cs;
  cs.OpenCommandStream();
  TQvRowContent content;
  EXPECT_DEATH(cs.WriteRowContent(cmStart, 1, content), "IsRowContentCommand");
}

#else

TEST(CheckedBuild, BrokenEngineInvariantStopsTheProgram) {
  GTEST_SKIP() << "not a checked build (configure with -DRTFREPORT_CHECKED=ON)";
}

#endif

}  // namespace
}  // namespace rtfreport
