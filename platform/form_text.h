// The text form of a component and the components it owns, in the layout of
// a Delphi form file:
//
//   object Form1: TForm1
//     Tag = 7
//     object VUdORO1: VUdORO
//       InFile = 'Caf'#233'.rtf'
//       Options = [qoGraphicsBinary, qoDotAsColon]
//       VarList.Strings = (
//         'a=1'
//         'b=2')
//       UDFList = QvUDFList1
//       VarDataTypes = {
//         020000000000000001000000}
//     end
//   end
//
// Values: strings in single quotes with '' for a quote and #nnn for a code
// unit outside printable ASCII, long ones split into pieces joined by "+";
// decimal integers; True/False; identifiers; sets in brackets; string lists
// in parentheses; binary data in braces as upper-case hex, 64 digits a line.
// A component without a name is written as "object TClass".
#pragma once

#include <string>
#include <string_view>

#include "platform/component.h"

namespace rtfreport {

// The component, its stored properties and, nested, the owned components
// that have a name (nothing could find an unnamed one again). A reference
// is written as the name of the root or the dotted path of names below it;
// a reference to a component outside that tree is not written.
std::string WriteComponentText(const TComponent& Root);

// Sets the properties of Root and of the components it owns (found by name,
// ignoring case) from a text written as above. The components must exist
// already: this reader creates none, so every nested object must name an
// owned component of the class given. The root takes the name of the
// outermost object. Properties the text does not mention keep their values.
// The whole text is parsed and checked before any property is set, so a
// syntax error, an unknown property or component, a class mismatch or a
// value that does not fit leaves every component untouched; these raise
// Exception "Line N: REASON". Exceptions raised by a property's setter pass
// through unchanged. Raw UTF-8 inside quotes is accepted.
void ReadComponentText(std::string_view Text, TComponent& Root);

}  // namespace rtfreport
