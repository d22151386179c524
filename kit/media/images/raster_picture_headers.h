#pragma once

// The headers of the plain raster formats (PNG, GIF, BMP, TIFF, TGA and the
// portable maps): each gives its size in a few fixed fields, and its loader
// holds the whole picture (and, for TIFF, one strip or tile of it besides).
// A TGA or TIFF of uncompressed pixels shorter than them is refused: its
// loader shows nothing of it.
// Part of `PictureHeader::read`; each reader is handed a file that starts
// with its format's signature.

#include <cstdint>

#include "kit/media/images/picture_header.h"

namespace pellucor::kit::raster_picture_headers {

PictureHeader readPng(const PictureHeader::Reader& reader);
PictureHeader readGif(const PictureHeader::Reader& reader);
PictureHeader readBmp(const PictureHeader::Reader& reader, std::uint64_t fileBytes);
PictureHeader readTiff(const PictureHeader::Reader& reader, std::uint64_t fileBytes);
PictureHeader readTga(const PictureHeader::Reader& reader, std::uint64_t fileBytes);
PictureHeader readPnm(const PictureHeader::Reader& reader);

}  // namespace pellucor::kit::raster_picture_headers
