#include <gtest/gtest.h>

#include <rtfreport/engine/render/link_address.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

// Addresses as people type them, and where the link must point.
TEST(LinkAddress, TypedAddressesPointWhereTheyMean) {
  struct Case {
    const char16_t* typed;
    const char16_t* target;
  };
  const Case cases[] = {
      // A web address without its scheme, in any case.
      {u"www.example.com", u"https://www.example.com"},
      {u"WWW.Example.com/a?b=1", u"https://WWW.Example.com/a?b=1"},
      {u"  www.example.com  ", u"https://www.example.com"},
      // A mail address alone.
      {u"ann@example.com", u"mailto:ann@example.com"},
      {u"ann.lee+news@mail.example.co.uk", u"mailto:ann.lee+news@mail.example.co.uk"},
      // Addresses that say what they are stay as they are.
      {u"https://example.org/report?id=7", u"https://example.org/report?id=7"},
      {u"mailto:ann@example.com", u"mailto:ann@example.com"},
      {u"ftp://user@files.example.com/x", u"ftp://user@files.example.com/x"},
      // Not mail addresses: no domain dot, two "@", a path, a blank.
      {u"ann@localhost", u"ann@localhost"},
      {u"a@b@example.com", u"a@b@example.com"},
      {u"@example.com", u"@example.com"},
      {u"ann@example.", u"ann@example."},
      // Files, drives and marks are left to the reader, as typed.
      {u"report.pdf", u"report.pdf"},
      {u"C:\\reports\\q1.pdf", u"C:\\reports\\q1.pdf"},
      {u"#totals", u"#totals"},
      {u"wwwexample.com", u"wwwexample.com"},
      // Spaces, quotes and letters beyond ASCII as UTF-8, percent-encoded;
      // what is encoded already stays so.
      {u"https://example.org/my file.pdf", u"https://example.org/my%20file.pdf"},
      {u"www.example.com/a\"b", u"https://www.example.com/a%22b"},
      {u"https://example.org/café", u"https://example.org/caf%C3%A9"},
      {u"https://ru.example.org/Москва",
       u"https://ru.example.org/%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0"},
      {u"https://example.org/東京", u"https://example.org/%E6%9D%B1%E4%BA%AC"},
      {u"https://example.org/\U0001F600", u"https://example.org/%F0%9F%98%80"},
      {u"https://example.org/a%20b", u"https://example.org/a%20b"},
      {u"https://example.org/a\tb\x7F", u"https://example.org/a%09b%7F"},
      {u"josé@example.es", u"mailto:jos%C3%A9@example.es"},
      // Half a surrogate pair stands for no letter.
      {u"https://example.org/\xD800x", u"https://example.org/%EF%BF%BDx"},
      {u"", u""},
      {u"   ", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(LinkAddress(c.typed)), ToUtf8(c.target)) << ToUtf8(c.typed);
}

}  // namespace
}  // namespace rtfreport
