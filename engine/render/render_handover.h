// Where the value writers hand a value over to the picture, hyperlink and
// fragment renderers. Each entry point writes to `Out`, the report's current
// output, which must allow seeking back within what was written (the
// fragment merge overwrites its last paragraph mark in place).
//
// Pictures are written by image_writer.cpp and picture_writer.*, hyperlinks
// by hyperlink_writer.cpp, fragments by the merge (qvstream.*).
#pragma once

#include <string_view>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

class TField;
class TStream;
class TQvRunContext;

// FIMG on a value given as text: `FileName` names a picture file. Writes the
// picture (Format.ImgFmt goes to OnImageFormat), then `Trailing`. An empty
// (or blank) name writes only `Trailing`. A file that cannot be loaded is
// replaced by the escaped text "#Can't load file " + FileName.
void WriteImageFile(TQvRunContext& Report, TStream& Out, std::u16string_view FileName,
                    const TQvFieldFormat& Format, std::u16string_view Trailing);

// FIMG on a dataset field: a text field (a CSV or JSON value, a text column
// of a database, a memo) names a picture file, written as WriteImageFile
// does, trimmed; an empty one writes only `Trailing`. Any other field is
// a picture blob, written by WriteImageBlob.
void WriteImageField(TQvRunContext& Report, TStream& Out, TField& Field,
                     const TQvFieldFormat& Format, std::u16string_view Trailing);

// Every graphic field, and FIMG on a field that is no text: the field is a
// picture blob. Writes the picture, then `Trailing`; a null blob or one of 20 bytes
// or less only `Trailing`. EInvalidCast "Invalid class typecast" for a
// field that is not a blob, EInvalidGraphic for a blob that is no picture.
void WriteImageBlob(TQvRunContext& Report, TStream& Out, TField& Field,
                    const TQvFieldFormat& Format, std::u16string_view Trailing);

// FLNK: `Text`, "address|text" or "address", becomes a hyperlink field;
// writes `Trailing` itself.
void WriteHyperlink(TQvRunContext& Report, TStream& Out, std::u16string_view Text,
                    std::u16string_view Trailing);

// FRTF: `Fragment` (RTF bytes in the output code page) is merged into the
// output with its font, colour and style tables renumbered (qvstream.h);
// the report's header tables then hold every font, colour and style the
// merged text names. Without `KeepLastPar` its last paragraph mark is
// blanked. The caller writes the trailing RTF. Raises EConvertError for a
// renumbered word or style number without digits.
void MergeRtfFragment(TQvRunContext& Report, TStream& Out, std::string_view Fragment,
                      bool KeepLastPar);

}  // namespace rtfreport
