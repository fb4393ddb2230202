// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile input on the window: a picture whose header claims more pixels than
// the program decodes, or a progressive file of endless scans, is refused
// before it costs its memory and time; a bank with an over-long line is
// refused at start-up with the line named.
#include "window_fixture.h"

#include "peak_memory.h"
#include "platform/window/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

// A grey picture of width x height written by libjpeg: baseline when scans is
// 0, else progressive with exactly that many scans (one DC scan, then single
// coefficients refined bit by bit).
std::string GreyJpeg(int width, int height, int scans = 0) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    std::vector<jpeg_scan_info> script;
    if (scans > 0) {
        script.push_back({1, {0}, 0, 0, 0, 0});
        for (int k = 1; k <= 63 && static_cast<int>(script.size()) < scans; ++k) {
            script.push_back({1, {0}, k, k, 0, 10});
            for (int al = 9; al >= 0 && static_cast<int>(script.size()) < scans; --al)
                script.push_back({1, {0}, k, k, al + 1, al});
        }
        EXPECT_EQ(static_cast<int>(script.size()), scans);
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] =
                static_cast<JSAMPLE>((x * 7 + static_cast<int>(cinfo.next_scanline) * 3) % 251);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// A small picture whose frame header claims width x height.
std::string Claiming(unsigned width, unsigned height) {
    std::string bytes = GreyJpeg(16, 16);
    const std::size_t sof = bytes.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xFF);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

std::string Report(int code) {
    return "JPEG error #" + std::to_string(code);
}

struct BoundCase {
    const char* name;
    std::string (*bytes)();
    int error;          // 0: decodes
    QSize size{16, 16}; // then its size
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const BoundCase boundCases[] = {
    {"Claims65500x65500",   [] { return Claiming(65500, 65500); }, JERR_IMAGE_TOO_BIG},
    {"OneRowOverTheBound",  [] { return Claiming(4096, 4097); },   JERR_IMAGE_TOO_BIG},
    {"WideAndLow",          [] { return Claiming(65500, 257); },   JERR_IMAGE_TOO_BIG},
    // At the bound the header is let through; the scan data then runs out.
    {"ClaimsTheBound",      [] { return Claiming(4096, 4096); },   JWRN_HIT_MARKER},
    {"Progressive500Scans", [] { return GreyJpeg(16, 16, 500); },  0},
    {"Progressive501Scans", [] { return GreyJpeg(16, 16, 501); },  JERR_IMAGE_TOO_BIG},
    // A picture of 2 MiB pixels may have half the scans.
    {"LargeAtItsScanShare", [] { return GreyJpeg(2048, 1024, 250); }, 0, {2048, 1024}},
    {"LargeOverItsShare",   [] { return GreyJpeg(2048, 1024, 251); }, JERR_IMAGE_TOO_BIG},
};
// clang-format on

class PictureBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(PictureBound, DecodesOrIsRefusedWithTheLibrarysNumber) {
    const BoundCase& c = GetParam();
    const std::string bytes = c.bytes();
    std::string report;
    try {
        const QImage image =
            vcl::DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(image.size(), c.size);
    } catch (const vcl::EPictureError& e) {
        report = e.Message();
    }
    EXPECT_EQ(report, c.error ? Report(c.error) : "");
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureBound, ::testing::ValuesIn(boundCases),
                         [](const auto& info) { return std::string(info.param.name); });

class WindowBounds : public WindowTest {};

// One click on A with such a picture as its released look: the answer counts,
// the box keeps its pressed look and the report names the library's number,
// without the 12 GB the claimed picture would take.
TEST_F(WindowBounds, ClaimedHugePictureAsReleasedLookIsReported) {
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    WriteFile("Ap.jpg", Claiming(65500, 65500));
    const long before = PeakRssKiB();

    Click(Form1->Image2);

    EXPECT_EQ(errors, std::vector<std::string>{Report(JERR_IMAGE_TOO_BIG) + "."});
    EXPECT_EQ(Quiz.QuestionNo, 3);
    EXPECT_LT(PeakRssKiB() - before, 100 * 1024) << "KiB more at the peak";
}

TEST_F(WindowBounds, BankWithAnOverLongLineIsRefusedAtStartUp) {
    WriteFile("Tests.dat", "1\r\n" + vcl::Ansi("Вопрос?") + "\r\n2\r\n" +
                               std::string(vcl::MaxLineLength + 1, 'a') + "\r\nb\r\n\r\n");
    StartProgram();
    EXPECT_EQ(errors, std::vector<std::string>{"Строка 4 файла длиннее 1 МБ."});
    EXPECT_EQ(U(Form1->Label7->Caption()), "Вопрос") << "no question is put on the window";
}

} // namespace
