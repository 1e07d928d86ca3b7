// The text form of a component and the components it owns, in the layout of
// a Delphi form file:
//
//   object Form1: TForm1
//     Tag = 7
//     object VUdORO1: VUdORO
//       OnFinished = Form1Finished
//       InFile = 'Caf'#233'.rtf'
//       Options = [qoGraphicsBinary, qoDotAsColon]
//       VarList.Strings = (
//         'a=1'
//         'b=2')
//       UDFList = QvUDFList1
//       VarDataTypes = {
//         020000000000000001000000}
//     end
//     object QvUDFList1: TQvUDFList
//       Functions = <
//         item
//           OnCalculate = Form1Sum2
//           Name = 'SUM2'
//           ArgMinCount = 2
//           ArgMaxCount = 2
//         end
//         item
//           Name = 'Logo'
//           ResultType = udfrTPicture
//         end>
//     end
//   end
//
// Values: strings in single quotes with '' for a quote and #nnn for a code
// unit outside printable ASCII, long ones split into pieces joined by "+";
// decimal integers; True/False; identifiers; sets in brackets; string lists
// in parentheses; binary data in braces as upper-case hex, 64 digits a line;
// a collection as an item list in angle brackets, one "item ... end" per
// item holding that item's stored properties ("<>" when read: no items),
// written only when it has items; an event as the name of the method it is
// bound to (see method_table.h), written only when bound to one by name.
// A component without a name is written as "object TClass".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/component.h>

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
// through unchanged; the setters of collection items and the checks of
// references run while the text is checked, so their failures too leave
// everything untouched. Raw UTF-8 inside quotes is accepted.
//
// A collection in the text replaces all items of the component's. An event
// names a method of Root (Root.Methods()); a method of another event type
// is an error ("Line N: Method M does not fit event E"), a missing one
// leaves the event unassigned and the text is read all the same. Returns a
// note for each such event: "Line N: Method M not found, E left unassigned".
std::vector<std::u16string> ReadComponentText(std::string_view Text, TComponent& Root);

}  // namespace rtfreport
