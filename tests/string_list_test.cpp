#include <functional>

#include "support/test_support.h"
#include <rtfreport/platform/string_list.h>

namespace rtfreport {
namespace {

// IndexOfName remembers its last answer; every change that can move, add,
// remove or rename a line must make it look again.
TEST(StringList, NameLookUpFollowsEveryChange) {
  struct Change {
    const char* what;
    std::function<void(TStringList&)> apply;
    int expected;  // IndexOfName(u"total") afterwards
  };
  const Change changes[] = {
      {"nothing", [](TStringList&) {}, 1},
      {"value rewritten in place", [](TStringList& l) { l.SetNameValue(1, u"Total", u"9"); }, 1},
      {"renamed in place", [](TStringList& l) { l.SetNameValue(1, u"Sum", u"9"); }, -1},
      {"renamed by SetStrings", [](TStringList& l) { l.SetStrings(0, u"TOTAL=1"); }, 0},
      {"inserted before", [](TStringList& l) { l.Insert(0, u"total=0"); }, 0},
      {"deleted", [](TStringList& l) { l.Delete(1); }, -1},
      {"cleared and added",
       [](TStringList& l) {
         l.Clear();
         l.Add(u"x=1");
         l.Add(u"total=2");
       },
       1},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    TStringList list;
    list.Add(u"count=3");
    list.Add(u"Total=5");
    ASSERT_EQ(list.IndexOfName(u"total"), 1);  // remembered from here on
    c.apply(list);
    EXPECT_EQ(list.IndexOfName(u"total"), c.expected);
  }
}

}  // namespace
}  // namespace rtfreport
