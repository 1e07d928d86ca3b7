// The address a hyperlink field points to, from the address as people type
// it: "www.example.com" is a web address and "ann@example.com" a mail
// address, though neither says so; spaces and letters outside ASCII are
// written as the web writes them (UTF-8, percent-encoded), so that every
// reader takes the whole address and the same letters. The text the link
// shows is not this: it stays as typed.
#pragma once

#include <string>
#include <string_view>

namespace rtfreport {

// `Typed` without the blanks around it, then:
//   "www." at its start (any case)     -> "https://" before it
//   a scheme ("http:", "mailto:", ...) -> as it is
//   name@domain.tld, nothing else      -> "mailto:" before it
//   anything else (a file, "#mark")    -> as it is
// and in every case a space, a control character, a double quote (which
// would end the field's argument) and every character from 128 on as "%XX"
// of its UTF-8 bytes. A "%" already there is kept: people paste addresses
// that are encoded already. The result is plain ASCII.
std::u16string LinkAddress(std::u16string_view Typed);

}  // namespace rtfreport
