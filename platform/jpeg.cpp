/*
 * Decodes JPEG data with libjpeg into RGB QImages, from memory, from a disk file or from a path Qt
 * can open. Both loaders collect the whole input first and pass it to DecodeJpeg, which does all
 * the decoding. libjpeg reports fatal errors through callbacks that must not return, so they jump
 * back into DecodeJpeg, which cleans up and only then throws EPictureError. Most warnings fail the
 * load as well, but only after decoding has run to its end.
 */
#include "jpeg.h"

#include "errors.h"
#include "files.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace vcl {

namespace {

struct ErrorManager {
    // Has to stay the first member: libjpeg keeps a pointer to pub, and the callbacks cast it back
    // to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warning; // first warning that fails the load, 0 if none
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// libjpeg passes -1 for a warning and 0 or more for trace messages, which are ignored. Extraneous
// bytes before a marker are tolerated; the first other warning is remembered.
void onMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && err->warning == 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA)
        err->warning = cinfo->err->msg_code;
}

void silent(j_common_ptr) {}

[[noreturn]] void raiseJpegError(int code) {
    throw EPictureError("JPEG error #" + std::to_string(code));
}

} // namespace

QImage DecodeJpeg(const unsigned char* data, std::size_t size) {
    // Everything that lives across setjmp is plain data; the image is created
    // only once the header is read and is filled row by row.
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.pub.output_message = silent;
    // Both are volatile because they change after setjmp; an ordinary local could have an
    // indeterminate value after the jump.
    QImage* volatile image = nullptr;
    volatile int failure = 0;

    // setjmp returns 0 on the first pass and 1 when onError jumps back. A message code of 0 is
    // turned into 1 so that failure still reads as true.
    if (setjmp(err.jump)) {
        failure = err.pub.msg_code ? err.pub.msg_code : 1;
    } else {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        jpeg_start_decompress(&cinfo);
        image = new QImage(static_cast<int>(cinfo.output_width),
                           static_cast<int>(cinfo.output_height), QImage::Format_RGB888);
        // A failed allocation takes the same route as a libjpeg error, so there is a single
        // cleanup path.
        if (image->isNull()) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Rows are fetched through scanLine because QImage pads each to a multiple of 4 bytes:
            // 5 RGB pixels take 15 bytes but occupy 16.
            JSAMPROW row = image->scanLine(static_cast<int>(cinfo.output_scanline));
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    // Reached after success and after a jump alike; it must precede the throw, which would
    // otherwise leak the decoder's memory.
    jpeg_destroy_decompress(&cinfo);

    if (failure || err.warning) {
        delete image;
        raiseJpegError(failure ? failure : err.warning);
    }
    QImage result = std::move(*image);
    delete image;
    return result;
}

QImage LoadJpegFile(const std::string& name) {
    const std::string path = ResolveFileName(name);
    // Without blocking, so that a pipe or a device of that name cannot hang
    // the program; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        if (fd >= 0) ::close(fd);
        throw EPictureError("Cannot open file " + name);
    }
    std::vector<unsigned char> bytes;
    // The size is only a hint for the allocation; the loop reads until read returns 0.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            ::close(fd);
            throw EPictureError("Cannot open file " + name);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    ::close(fd);
    return DecodeJpeg(bytes.data(), bytes.size());
}

QImage LoadStoredJpeg(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EPictureError("Cannot open file " + resourcePath.toStdString());
    // The byte array has to outlive the call, since the decoder reads directly from its memory.
    const QByteArray bytes = file.readAll();
    return DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size()));
}

} // namespace vcl
