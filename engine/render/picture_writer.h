// A picture in the report: a \pict group holding a metafile, the old-style
// one (\wmetafile8) under qoGraphicsWmfCompatible and the enhanced one
// (\emfblip) otherwise, written in hexadecimal or, under qoGraphicsBinary,
// as raw bytes after \bin.
//
// Writing one is split in two: recording the picture (decoding its pixels,
// which is what fails on a broken picture) and writing the group, so that a
// picture file that does not decode can still be replaced by a message
// before anything of it was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/picture.h>

namespace rtfreport {

class TStream;
class TQvRunContext;

// What the metafile of one picture will draw, and at what size.
struct TQvRecordedPicture {
  const TPicture* Picture = nullptr;
  TDib Dib;           // the pixels, for a picture that is not a metafile
  int32_t Width = 0;  // the metafile's size in pixels
  int32_t Height = 0;
  bool OldStyle = false;  // \wmetafile8 rather than \emfblip
};

// EInvalidGraphic when the picture's pixels do not decode. The picture must
// not be empty and must outlive the result.
TQvRecordedPicture RecordPicture(const TQvRunContext& Report, const TPicture& Picture);

// The \pict group of a recorded picture: header, then data.
void WriteRecordedPicture(TQvRunContext& Report, TStream& Out, const TQvRecordedPicture& Recorded,
                          const TQvFieldFormat& Format);

// One picture; nothing for an empty one. Format.ImgFmt goes to
// OnImageFormat.
void WritePicture(TQvRunContext& Report, TStream& Out, const TPicture& Picture,
                  const TQvFieldFormat& Format);

// The group's opening up to the picture data: size, scale, kind, border.
// Calls OnImageFormat, adds the border colour to the output colour table,
// and gives the metafile's physical size in 0.01 mm: the picture's size
// before the header's scale words apply.
std::string BuildPictHeader(TQvRunContext& Report, const TQvRecordedPicture& Recorded,
                            const TQvFieldFormat& Format, int32_t& MMWidth, int32_t& MMHeight);

// The metafile's bytes and the group's end: " " + hex digits, or "\binN " +
// the bytes, then a carriage return and "}".
void WritePictData(TQvRunContext& Report, TStream& Out, std::string_view Bytes);

}  // namespace rtfreport
