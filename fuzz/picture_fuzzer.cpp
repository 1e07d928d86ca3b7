// Pictures from a blob: a graphic field's bytes are recognised by their
// signature (bitmap, icon, old and enhanced metafile, JPEG, PNG, GIF),
// their header read, their pixels decoded and the picture written as the
// report's \pict group (a metafile around the pixels).
//
// The first byte chooses: bit 0 qoGraphicsWmfCompatible, bit 1
// qoGraphicsBinary, bits 2-4 a picture kind the bytes are loaded as
// (0: by their signature, as a stored graphic is). The rest is the blob.
#include <string>

#include "fuzz_report.h"
#include "fuzz_target.h"
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/picture_writer.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>

using namespace rtfreport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 256 * 1024) return 0;
  fuzz::TTablesReport report;
  VUdOROOptions options;
  if (Data[0] & 1) options.Include(qoGraphicsWmfCompatible);
  if (Data[0] & 2) options.Include(qoGraphicsBinary);
  report.SetOptions(options);
  const int kind = (Data[0] >> 2) & 7;
  std::string blob(fuzz::Bytes(Data + 1, Size - 1));
  TPicture picture;
  try {
    if (kind == 0)
      picture.LoadFromStoredGraphic(std::move(blob));
    else
      picture.LoadFromBytes(std::move(blob), static_cast<TGraphicKind>(kind));
    if (picture.Empty()) return 0;
    TQvFieldFormat format;
    format.fmtnumber = fmtFIMG;
    format.precision = Data[0] >> 5;
    TMemoryStream out;
    WritePicture(report, out, picture, format);
  } catch (const Exception&) {
    // No picture, or one that does not decode: refused with a message.
  }
  return 0;
}
