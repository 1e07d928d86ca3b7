// Metafiles of our own making: a picture drawn as one device-independent
// bitmap (a StretchDIBits record) over the whole metafile, in the enhanced
// form (EMF) and the old Windows form (WMF, without the placeable header,
// as RTF's \wmetafile8 holds it). The physical size goes where each form
// keeps it: the frame of the EMF header; for a WMF, nowhere but in the
// document that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/picture.h>

namespace rtfreport {

// `Dib` stretched over Width x Height pixels of a device of `PixelsPerInch`,
// framed at MMWidth x MMHeight hundredths of a millimetre.
std::string EnhMetafileFromDib(const TDib& Dib, int32_t Width, int32_t Height, int32_t MMWidth,
                               int32_t MMHeight, int32_t PixelsPerInch);

// `Dib` stretched over a window of Width x Height in the anisotropic mapping
// mode. EInvalidGraphic when a size exceeds the form's 16-bit coordinates.
std::string WinMetafileFromDib(const TDib& Dib, int32_t Width, int32_t Height);

// An enhanced metafile with its frame set to MMWidth x MMHeight.
std::string EnhMetafileWithFrame(std::string_view Emf, int32_t MMWidth, int32_t MMHeight);

}  // namespace rtfreport
