// FIMG: pictures from files named by a value, and from picture fields.
#include <string>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/picture_writer.h>
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/engine/render/txt2rtf.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

void WriteTrailing(TQvRunContext& report, TStream& out, std::u16string_view trailing,
                   std::string bytes = {}) {
  report.CodePage().EncodeAppend(trailing, bytes);
  out.WriteBytes(bytes);
}

// A stored graphic shorter than this holds no picture.
constexpr int64_t kMinPictureBlob = 21;

}  // namespace

// A file that does not load or decode is named in the report instead; the
// run goes on. Errors of OnImageFormat are not the file's and pass on.
void WriteImageFile(TQvRunContext& Report, TStream& Out, std::u16string_view FileName,
                    const TQvFieldFormat& Format, std::u16string_view Trailing) {
  // No path, no picture: a record without one prints nothing.
  if (FileName.find_first_not_of(u" \t") == std::u16string_view::npos) {
    WriteTrailing(Report, Out, Trailing);
    return;
  }
  TPicture picture;
  TQvRecordedPicture recorded;
  try {
    picture.LoadFromFile(std::u16string(FileName));
    if (!picture.Empty()) recorded = RecordPicture(Report, picture);
  } catch (const std::exception&) {
    WriteTrailing(Report, Out, Trailing,
                  txt2rtf(Report, u"#Can't load file " + std::u16string(FileName)));
    return;
  }
  if (!picture.Empty()) WriteRecordedPicture(Report, Out, recorded, Format);
  WriteTrailing(Report, Out, Trailing);
}

// A text names a picture file; its blanks around are no part of the name
// (a CSV cell, a padded column); an empty one prints nothing, as a blank
// path does.
void WriteImageField(TQvRunContext& Report, TStream& Out, TField& Field,
                     const TQvFieldFormat& Format, std::u16string_view Trailing) {
  if (FieldKindOf(Field.DataType()) != TFieldKind::fkText) {
    WriteImageBlob(Report, Out, Field, Format, Trailing);
    return;
  }
  WriteImageFile(Report, Out, Trim(Field.AsStringView()), Format, Trailing);
}

// The first bytes tell a JPEG ("JFIF") and a GIF ("GIF8") from a stored
// graphic, which is read by its signature. A blob that is not a picture
// ends the run with the loader's error.
void WriteImageBlob(TQvRunContext& Report, TStream& Out, TField& Field,
                    const TQvFieldFormat& Format, std::u16string_view Trailing) {
  if (!Field.IsBlob()) throw EInvalidCast(u"Invalid class typecast");
  if (!Field.IsNull() && Field.BlobSize() >= kMinPictureBlob) {
    std::string bytes = Field.AsBytes();
    const std::string_view head = std::string_view(bytes).substr(0, 20);
    TPicture picture;
    if (head.find("GIF8") != std::string_view::npos)
      picture.LoadFromBytes(std::move(bytes), TGraphicKind::gkGif);
    else if (head.find("JFIF") != std::string_view::npos)
      picture.LoadFromBytes(std::move(bytes), TGraphicKind::gkJpeg);
    else
      picture.LoadFromStoredGraphic(std::move(bytes));
    WritePicture(Report, Out, picture, Format);
  }
  WriteTrailing(Report, Out, Trailing);
}

}  // namespace rtfreport
