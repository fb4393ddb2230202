// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG pictures, decoded with libjpeg to 24-bit RGB at full size.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

// The largest picture decoded, in pixels (4096 x 4096). A larger one, and a
// progressive file of more than 500 scans (fewer for a picture of more than
// 1 MiB pixels: 500 x 2^20 scan pixels in all), is refused with
// "JPEG error #%d" and libjpeg's number for a too large image
// (JERR_IMAGE_TOO_BIG), before it costs its memory and time: an ordinary
// picture of the program is far smaller, and a damaged header must not cost
// gigabytes and minutes.
inline constexpr std::uint64_t MaxJpegPixels = std::uint64_t{16} << 20;

// Decodes a complete JPEG image held in memory. A damaged or unreadable image
// raises EPictureError "JPEG error #%d" with libjpeg's message number. Corrupt
// data that libjpeg only warns about (a file cut short inside its scan data,
// a bad marker) fails the same way; only extraneous bytes before a marker,
// which many cameras write, are let through. libjpeg never prints.
QImage DecodeJpeg(const unsigned char* data, std::size_t size);

// Reads and decodes a JPEG file anew (nothing is cached). A file that cannot
// be opened raises EPictureError "Cannot open file %s" with the name exactly
// as given. The name is found as ResolveFileName finds it.
QImage LoadJpegFile(const std::string& name);

// A picture stored in the program (a Qt resource path such as ":/assets/TileA.jpg").
QImage LoadStoredJpeg(const QString& resourcePath);

} // namespace vcl
