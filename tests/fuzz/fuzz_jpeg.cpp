// SPDX-License-Identifier: GPL-3.0-or-later
// The picture decoder on any bytes, from memory and from a file: both ways
// decode the same picture or fail with the same report, never larger than
// the pixel bound.
#include "memory_file.h"
#include "platform/runtime/errors.h"
#include "platform/window/jpeg.h"

#include <cstdlib>

namespace {

struct Outcome {
    QImage image;
    std::string report;
};

template <typename Load> Outcome attempt(Load load) {
    Outcome o;
    try {
        o.image = load();
    } catch (const vcl::EPictureError& e) {
        o.report = e.Message();
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome fromMemory = attempt([&] { return vcl::DecodeJpeg(data, size); });
    const std::string& path = MemoryFile(data, size);
    const Outcome fromFile = attempt([&] { return vcl::LoadJpegFile(path); });
    if (fromMemory.report != fromFile.report || fromMemory.image != fromFile.image) std::abort();
    if (std::uint64_t(fromMemory.image.width()) * std::uint64_t(fromMemory.image.height()) >
        vcl::MaxJpegPixels)
        std::abort();
    return 0;
}
