// Picture files on the window: what a damaged or missing file reports, that a
// failed load keeps the picture a box had, that every load reads the file
// anew, and how file names that differ only in letter case are found.
#include "window_fixture.h"

#include <sys/stat.h>

#include <QBuffer>
#include <filesystem>

namespace {

std::string Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 90));
    return bytes.toStdString();
}

QImage Picture(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(Qt::gray);
    for (int x = 0; x < size.width(); ++x)
        for (int y = 0; y < size.height(); y += 2)
            image.setPixel(x, y, (x * 7 + y) % 255);
    return image;
}

std::string Valid() {
    return Encode(Picture({40, 30}), "JPG");
}

// The offset of a marker (0xFF, code) in a JPEG file.
std::size_t Marker(const std::string& jpeg, unsigned char code) {
    const std::size_t at = jpeg.find(std::string{'\xFF', static_cast<char>(code)});
    EXPECT_NE(at, std::string::npos);
    return at;
}

std::string BogusHuffmanTable() {
    std::string bytes = Valid();
    const std::size_t dht = Marker(bytes, 0xC4);
    for (int i = 0; i < 16; ++i)
        bytes[dht + 5 + i] = '\xFF'; // far more than 256 codes
    return bytes;
}

std::string JunkBeforeAMarker() {
    std::string bytes = Valid();
    bytes.insert(Marker(bytes, 0xC4), "\x01\x02\x03");
    return bytes;
}

struct Damage {
    const char* name;
    std::string (*bytes)(); // the content of "Ca.jpg"; see kind for other cases
    enum { File, Missing, Folder, Pipe } kind;
    const char* report; // nullptr: the picture loads
    QSize loaded;       // its size then
};

void PrintTo(const Damage& row, std::ostream* os) {
    *os << row.name;
}

std::string Nothing() {
    return {};
}
std::string Grey() {
    return Encode(Picture({16, 24}, QImage::Format_Grayscale8), "JPG");
}
std::string TrailingBytes() {
    return Valid() + "trailing bytes";
}
std::string Prose() {
    return "This is no picture at all.";
}
std::string Png() {
    return Encode(Picture({8, 8}), "PNG");
}
std::string HeaderCutShort() {
    return Valid().substr(0, 30);
}
std::string CutInsideScanData() {
    const std::string v = Valid();
    return v.substr(0, v.size() - 100);
}

// A pipe is refused at once: opening it for reading would wait for a writer.
// A cut inside the scan data is only a warning to libjpeg (premature end of
// file), which pads the picture; the load fails all the same.
// clang-format off
const Damage damages[] = {
    {"Valid",             Valid,             Damage::File,    nullptr,                    {40, 30}},
    {"Grey",              Grey,              Damage::File,    nullptr,                    {16, 24}},
    {"JunkBeforeAMarker", JunkBeforeAMarker, Damage::File,    nullptr,                    {40, 30}},
    {"TrailingBytes",     TrailingBytes,     Damage::File,    nullptr,                    {40, 30}},
    {"Missing",           Nothing,           Damage::Missing, "Cannot open file Ca.jpg.", {}},
    {"Folder",            Nothing,           Damage::Folder,  "Cannot open file Ca.jpg.", {}},
#ifndef _WIN32
    {"Pipe",              Nothing,           Damage::Pipe,    "Cannot open file Ca.jpg.", {}},
#endif
    {"Empty",             Nothing,           Damage::File,    "JPEG error #42.",          {}},
    {"NotAJpeg",          Prose,             Damage::File,    "JPEG error #53.",          {}},
    {"Png",               Png,               Damage::File,    "JPEG error #53.",          {}},
    {"HeaderCutShort",    HeaderCutShort,    Damage::File,    "JPEG error #51.",          {}},
    {"BogusHuffmanTable", BogusHuffmanTable, Damage::File,    "JPEG error #8.",           {}},
    {"CutInsideScanData", CutInsideScanData, Damage::File,    "JPEG error #120.",         {}},
};
// clang-format on

class JpegTest : public WindowTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(JpegTest, LoadIntoThePictureBox) {
    const Damage& row = GetParam();
    RemoveFile("Ca.jpg");
    if (row.kind == Damage::File) WriteFile("Ca.jpg", row.bytes());
    if (row.kind == Damage::Folder) std::filesystem::create_directory(FolderPath() / "Ca.jpg");
#ifndef _WIN32
    if (row.kind == Damage::Pipe) {
        ASSERT_EQ(mkfifo((Folder() + "/Ca.jpg").c_str(), 0644), 0);
    }
#endif
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    vcl::TImage* box = Find<vcl::TImage>("Image4");
    const QImage before = box->Picture();
    const QRect place = box->geometry();

    const bool loaded = vcl::Dispatch([&] { box->LoadFromFile("Ca.jpg"); });

    EXPECT_EQ(loaded, row.report == nullptr);
    if (row.report) {
        EXPECT_EQ(errors, std::vector<std::string>{row.report});
        EXPECT_EQ(box->Picture(), before) << "the box keeps its picture";
    } else {
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(box->Picture().size(), row.loaded);
        EXPECT_NE(box->Picture(), before);
    }
    EXPECT_EQ(box->geometry(), place);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegTest, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, EveryLoadReadsTheFileAnew) {
    StartProgram();
    vcl::TImage* box = Find<vcl::TImage>("Image5"); // sized to its picture
    for (const QSize size : {QSize(30, 40), QSize(44, 22), QSize(30, 40)}) {
        WriteFile("Da.jpg", Encode(Picture(size), "JPG"));
        ASSERT_TRUE(vcl::Dispatch([&] { box->LoadFromFile("Da.jpg"); }));
        EXPECT_EQ(box->Picture().size(), size);
        EXPECT_EQ(box->size(), size);
    }
    // A damaged file afterwards leaves the last good picture.
    WriteFile("Da.jpg", "damaged");
    EXPECT_FALSE(vcl::Dispatch([&] { box->LoadFromFile("Da.jpg"); }));
    EXPECT_EQ(box->size(), QSize(30, 40));
    EXPECT_EQ(errors, std::vector<std::string>{"JPEG error #53."});
}

// File names are found regardless of letter case, as on the file systems the
// program was made for, as long as exactly one file matches.
struct Names {
    const char* name;
    std::vector<const char*> files; // copies of the demo background
    std::vector<std::string> reports;
    bool loaded;
};

void PrintTo(const Names& row, std::ostream* os) {
    *os << row.name;
}

class FileNameCaseTest : public WindowTest, public ::testing::WithParamInterface<Names> {};

TEST_P(FileNameCaseTest, Background) {
    const Names& row = GetParam();
    RemoveFile("Backgrnd.jpg");
    for (const char* file : row.files)
        CopyDemoFile("Backgrnd.jpg", file);
    StartProgram();
    EXPECT_EQ(errors, row.reports);
    EXPECT_EQ(Find<vcl::TImage>("Image1")->Picture().isNull(), !row.loaded);
}

const Names nameCases[] = {
    {"Exact", {"Backgrnd.jpg"}, {}, true},
    {"AllCapitals", {"BACKGRND.JPG"}, {}, true},
    {"SmallLetters", {"backgrnd.jpg"}, {}, true},
    {"ExactBesideOthers", {"Backgrnd.jpg", "BACKGRND.JPG", "backgrnd.jpg"}, {}, true},
#ifndef _WIN32 // two names that differ in letter case are one file there
    {"TwoOthers", {"backgrnd.jpg", "BACKGRND.jpg"}, {"Cannot open file Backgrnd.jpg."}, false},
#endif
    {"None", {}, {"Cannot open file Backgrnd.jpg."}, false},
};

INSTANTIATE_TEST_SUITE_P(Folders, FileNameCaseTest, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
