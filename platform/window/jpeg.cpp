// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/jpeg.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

#include <QFile>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace vcl {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warning; // first warning that fails the load, 0 if none
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && err->warning == 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA)
        err->warning = cinfo->err->msg_code;
}

void silent(j_common_ptr) {}

[[noreturn]] void raiseJpegError(int code) {
    throw EPictureError("JPEG error #" + std::to_string(code));
}

// A progressive file may hold any number of scans, each of which costs a pass
// over the whole picture. Up to MaxScans are taken for a picture of up to
// ScanSharePixels; a larger picture may have proportionally fewer, so that a
// picture at the pixel bound still has 31, more than any ordinary encoder
// writes (libjpeg's own progressive files have 10 at most).
constexpr int MaxScans = 500;
constexpr std::uint64_t ScanSharePixels = std::uint64_t{1} << 20;

void watchScans(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    const auto scans = static_cast<std::uint64_t>(cinfo->input_scan_number);
    const std::uint64_t pixels = std::uint64_t{cinfo->image_width} * cinfo->image_height;
    if (scans > MaxScans || scans * pixels > MaxScans * ScanSharePixels)
        ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
}

// Reads the picture from an open file in blocks, so that a large file is
// never held whole. A failing read ends the decoding; failed says so.
struct FileSource {
    jpeg_source_mgr pub;
    ReadFile* file;
    bool failed;
    bool atStart; // nothing read yet
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    const long got = src->file->Read(src->buffer, sizeof src->buffer);
    if (got < 0) {
        src->failed = true;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
    if (got == 0) {
        // As libjpeg's own sources do: an empty file is an error; at a later
        // end a warning (which fails the load here) and a fake end of image.
        if (src->atStart) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.bytes_in_buffer = 2;
    } else {
        src->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    }
    src->pub.next_input_byte = src->buffer;
    src->atStart = false;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        src->fill_input_buffer(cinfo);
    }
    if (count > 0) {
        src->next_input_byte += count;
        src->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void termSource(j_decompress_ptr) {}

// Decodes from whatever source setSource installs. Throws EPictureError with
// libjpeg's message number; a failing read of the file reports readFailed.
template <typename SetSource>
QImage decode(SetSource setSource, const bool* readFailed, const std::string& name) {
    // Everything that lives across setjmp is plain data; the image is created
    // only once the header is read and is filled row by row.
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.pub.output_message = silent;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = watchScans;
    QImage* volatile image = nullptr;
    volatile int failure = 0;

    if (setjmp(err.jump)) {
        failure = err.pub.msg_code ? err.pub.msg_code : 1;
    } else {
        jpeg_create_decompress(&cinfo);
        cinfo.progress = &progress;
        setSource(&cinfo);
        jpeg_read_header(&cinfo, TRUE);
        // Refused before anything the size of the picture is allocated.
        if (std::uint64_t{cinfo.image_width} * cinfo.image_height > MaxJpegPixels)
            ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
        // Decoded straight into the screen's 32-bit layout (0xffRRGGBB), so that
        // painting a picture is a plain copy.
        cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        jpeg_start_decompress(&cinfo);
        image = new QImage(static_cast<int>(cinfo.output_width),
                           static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
        if (image->isNull()) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = image->scanLine(static_cast<int>(cinfo.output_scanline));
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);

    if (failure || err.warning) {
        delete image;
        if (readFailed && *readFailed) throw EPictureError("Cannot open file " + name);
        raiseJpegError(failure ? failure : err.warning);
    }
    QImage result = std::move(*image);
    delete image;
    return result;
}

} // namespace

QImage DecodeJpeg(const unsigned char* data, std::size_t size) {
    return decode(
        [&](j_decompress_ptr cinfo) {
            jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
        },
        nullptr, std::string());
}

QImage LoadJpegFile(const std::string& name) {
    ReadFile file = OpenForReading(ResolveFileName(name));
    if (!file.IsOpen()) throw EPictureError("Cannot open file " + name);
    // The source is large; it lives on the heap rather than on the stack.
    auto source = std::make_unique<FileSource>();
    source->file = &file;
    source->failed = false;
    source->atStart = true;
    return decode(
        [&](j_decompress_ptr cinfo) {
            source->pub.init_source = initSource;
            source->pub.fill_input_buffer = fillInput;
            source->pub.skip_input_data = skipInput;
            source->pub.resync_to_restart = jpeg_resync_to_restart;
            source->pub.term_source = termSource;
            cinfo->src = &source->pub;
        },
        &source->failed, name);
}

QImage LoadStoredJpeg(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EPictureError("Cannot open file " + resourcePath.toStdString());
    const QByteArray bytes = file.readAll();
    return DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size()));
}

} // namespace vcl
