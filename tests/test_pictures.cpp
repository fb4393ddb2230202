// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of a quiz folder as the checker judges them and as
// viktoriks-make --pictures makes them: the tools run as teachers run them,
// on folders of pictures of every kind and size.

#include "bank_text.h"
#include "kit/pictures.h"
#include "platform/window/jpeg.h"
#include "tempdir.h"
#include "tool_run.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// The folder that holds the demo quiz, found from the path of its bank. The tests take pictures
// from it by copying, so each works on its own temporary folder.
const std::filesystem::path DemoDir = std::filesystem::path(DEMO_BANK).parent_path();

// The expected messages are Cyrillic, so the literals are decoded as UTF-8 before being compared
// with QString text.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
// string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A demo quiz folder with three answers a question (so C is pressed too).
void demoFolder(const TempDir& dir) {
    for (const auto& f : std::filesystem::directory_iterator(DemoDir))
        if (f.path().extension() == ".jpg")
            std::filesystem::copy_file(f, dir.Path() / f.path().filename());
    // The third line is the count of answers; the answers follow it, and an empty string ends the
    // list.
    dir.Write("Tests.dat", crlf({"1", "Q", "3", "a", "b", "c", ""}));
}

// A plain one-colour JPEG of the wanted size. The tests that use it look at dimensions and file
// structure, so the content doesn't matter.
std::string jpegOf(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(40, 120, 200));
    return kit::EncodeJpeg(image, 90);
}

struct Checked {
    int status = -1;
    QJsonObject report;
};

// Runs the checker once in the folder and keeps both its exit status and its JSON report. Output
// that isn't JSON parses to an empty object, so a later lookup finds no message and the
// expectation fails without a crash.
Checked check(const TempDir& dir) {
    const ToolRun r = RunTool(VIKTORIKS_CHECK, dir.Path().string(), {"--json"});
    return {r.status, QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()};
}

// The name must match exactly, case included. A picture absent from the report gives an empty
// string, which contains none of the expected phrases.
QString pictureMessage(const Checked& c, const char* name) {
    for (const auto& v : c.report["pictures"].toArray())
        if (v.toObject()["name"].toString() == QLatin1String(name))
            return v.toObject()["message"].toString();
    return QString();
}

} // namespace

// A file named .jpg that is no JPEG is named for what it is, with the fix,
// and the check tells what the window then leaves undone.
TEST(Pictures, FilesThatAreNoJpegAreNamedWithTheFixAndTheConsequences) {
    // A small real JPEG whose frame header is rewritten to claim 6000 × 4000, so the size limit is
    // met without encoding 24 million pixels.
    std::string huge = jpegOf(16, 16);
    const std::size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come two of length and one of precision, so height starts at
    // offset 5 and width at 7, high byte first: 0x0FA0 is 4000 and 0x1770 is 6000.
    huge[sof + 5] = '\x0F', huge[sof + 6] = '\xA0'; // 4000 high
    huge[sof + 7] = '\x17', huge[sof + 8] = '\x70'; // 6000 wide
    QByteArray png;
    {
        QImage image(20, 20, QImage::Format_RGB888);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const struct {
        const char* name;
        // The binary samples give their length explicitly, since a bare literal would stop at its
        // first zero byte. The HEIC one is split in two because the f of ftyp would otherwise be
        // read as another hex digit of \x18.
        std::string bytes;
        // Every phrase must occur in the message; the first also labels the case in a failure.
        std::vector<const char*> said;
    } cases[] = {
        // clang-format off
        {"12.jpg", png.toStdString(), {"это картинка PNG", "viktoriks-make --force --pictures .", "не загрузит и фон (Backgrnd.jpg)", "«0:03» вместо «00:03»"}},
        {"Backgrnd.jpg", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), {"это картинка GIF", "Фон окна останется пустым", "«0:03» вместо «00:03»"}},
        {"Backgrnd.jpg", std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14), {"это картинка BMP"}},
        {"Aa.jpg", std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16), {"это картинка WebP", "графическом редакторе", "Кнопка с буквой A сохранит прежний вид"}},
        {"Cp.jpg", std::string("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00", 16), {"это фото HEIC", "Наиболее совместимый"}},
        {"ba.jpg", "", {"это пустой файл (0 байт)", "Скопируйте картинку"}},
        {"bp.jpg", "<html>Not found</html>\n", {"это текстовый файл", "«JPEG error #"}},
        {"Backgrnd.jpg", huge, {"снимок слишком большой (6000 × 4000 точек)", "viktoriks-make --force --pictures ."}},
        {"Dp.jpg", jpegOf(16, 16).substr(0, 200), {"файл JPEG повреждён"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.said.empty() ? "" : c.said.front()));
        TempDir dir;
        demoFolder(dir);
        // Replaces the three-answer bank with a four-answer one, so that the D pictures belong to
        // the quiz too.
        dir.Write("Tests.dat", crlf({"1", "Q", "4", "a", "b", "c", "d", ""}));
        // Written after the demo pictures, so the bad file takes the place of the good one with
        // the same name.
        dir.Write(c.name, c.bytes);
        const Checked r = check(dir);
        EXPECT_EQ(r.status, 1);
        const QString message = pictureMessage(r, c.name);
        for (const char* part : c.said)
            EXPECT_TRUE(message.contains(u(part))) << part << "\n" << message.toStdString();
    }
}

// What the window shows of a picture of each size.
TEST(Pictures, SizesAsTheWindowShowsThem) {
    const struct {
        const char* name;
        int w, h;
        // 0 means the picture is accepted, though the message may still mention scaling; 3 means
        // it loads but the teacher is warned. Files that can't be used give 1 in the test above.
        int status;
        // For 12.jpg each side is limited separately: 160 × 240 halves to 80 × 120 and keeps its
        // shape, while 200 × 100 becomes 80 × 100 and is distorted. For the background, 583 and
        // 582 wide at the same height stand on either side of the limit.
        const char* said;
    } cases[] = {
        // clang-format off
        {"Backgrnd.jpg", 4000, 3000, 3, "4000 × 3000 точек — больше места фона (588 × 375): окно покажет только левый верхний угол картинки, 580 × 372 точек"},
        {"Backgrnd.jpg", 588, 375, 0, "588 × 375 точек, читается"},
        {"Backgrnd.jpg", 583, 373, 0, "583 × 373 точек, читается"},
        {"Backgrnd.jpg", 582, 373, 3, "меньше окна (580 × 372): по краям ученик увидит серые поля"},
        {"12.jpg", 160, 240, 0, "угловая картинка будет сжата в рамку 80 × 120"},
        {"12.jpg", 200, 100, 3, "сжата в рамку 80 × 100 и искажена"},
        {"12.jpg", 60, 60, 0, "60 × 60 точек, читается"},
        {"12.jpg", 3, 10, 3, "растянута в рамку 5 × 20 и искажена"},
        {"Ca.jpg", 60, 60, 3, "кнопка с буквой C — 50 × 50: она покажет только левый верхний угол"},
        {"Cp.jpg", 40, 40, 3, "вокруг картинки будет виден фон"},
        {"Aa.jpg", 60, 60, 3, "станет размером с картинку и закроет соседние места окна"},
        {"bp.jpg", 40, 40, 3, "станет размером с картинку. Сделайте"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        TempDir dir;
        demoFolder(dir);
        dir.Write(c.name, jpegOf(c.w, c.h));
        const Checked r = check(dir);
        EXPECT_EQ(r.status, c.status);
        const QString message = pictureMessage(r, c.name);
        EXPECT_TRUE(message.contains(u(c.said))) << message.toStdString();
    }
}

namespace {

// Byte values of a JPEG file's markers.
bool hasMarker(const std::string& jpeg, unsigned char marker) {
    // Starts past the two-byte start-of-image marker and hops from segment to segment. The bound
    // guarantees that the marker and both length bytes can be read.
    for (std::size_t i = 2; i + 4 <= jpeg.size();) {
        // Anything but 0xFF here means the walk is no longer at a segment boundary.
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF) return false;
        const auto m = static_cast<unsigned char>(jpeg[i + 1]);
        if (m == marker) return true;
        if (m == 0xDA) return false; // scan data follows
        // The stored length counts its own two bytes but not the marker's, hence the extra 2. A
        // JFIF header of length 16 at offset 2 leads to offset 20.
        i += 2 + ((static_cast<unsigned char>(jpeg[i + 2]) << 8) |
                  static_cast<unsigned char>(jpeg[i + 3]));
    }
    return false;
}

// The first value of the first quantisation table.
int firstQuantiser(const std::string& jpeg) {
    // The first value follows the marker (2 bytes), the length (2) and the precision and table
    // number (1). Without a table the result is -1, which no byte can equal.
    const std::size_t dqt = jpeg.find("\xFF\xDB");
    return dqt == std::string::npos ? -1 : static_cast<unsigned char>(jpeg[dqt + 5]);
}

} // namespace

// Fitted copies: the sizes the window uses, baseline JPEG of quality 90, the
// teacher's originals untouched, nothing replaced without --force, and then
// the old picture kept as NAME.bak.
TEST(Pictures, MakePicturesWritesFittedBaselineCopies) {
    TempDir src, quiz;
    QImage photo(4000, 3000, QImage::Format_RGB888);
    photo.fill(QColor(10, 200, 30));
    // The sources differ from the window's names in case and extension, yet must still be
    // recognised and written under the names listed below.
    ASSERT_TRUE(photo.save(QString::fromStdString(src / "backgrnd.PNG"), "PNG"));
    src.Write("12.JPEG", jpegOf(300, 200));
    QImage tile(60, 90, QImage::Format_RGB888);
    tile.fill(Qt::blue);
    ASSERT_TRUE(tile.save(QString::fromStdString(src / "Ca.png"), "PNG"));
    // Read before the tool runs, so that the later comparison can show a change to the source.
    const std::string original12 = readFile(src / "12.JPEG");
    quiz.Write("Tests.dat", crlf({"1", "Q", "3", "a", "b", "c", ""}));

    ToolRun r = RunTool(VIKTORIKS_MAKE, quiz.Path().string(), {"--pictures", src.Path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const struct {
        const char* name;
        int w, h;
    } made[] = {{"Backgrnd.jpg", 588, 375}, {"12.jpg", 80, 53}, {"Ca.jpg", 50, 50}};
    for (const auto& m : made) {
        SCOPED_TRACE(m.name);
        const std::string bytes = readFile(quiz / m.name);
        // The size comes from the decoded image, but the coding has to be read from the raw bytes,
        // as decoding loses it.
        const QImage image = vcl::LoadJpegFile(quiz / m.name);
        EXPECT_EQ(image.size(), QSize(m.w, m.h));
        EXPECT_TRUE(hasMarker(bytes, 0xE0)) << "no JFIF header";
        EXPECT_TRUE(hasMarker(bytes, 0xC0)) << "not baseline";
        EXPECT_FALSE(hasMarker(bytes, 0xC2)) << "progressive";
        // libjpeg scales its base value 16 by 20 % at quality 90: (16 × 20 + 50) / 100 is 3 in
        // whole numbers.
        EXPECT_EQ(firstQuantiser(bytes), 3) << "not libjpeg's quality 90";
    }
    EXPECT_EQ(readFile(src / "12.JPEG"), original12);
    EXPECT_TRUE(std::filesystem::exists(src / "backgrnd.PNG"));

    // The made pictures pass where they stand.
    for (const char* name : kit::PictureNames())
        if (!std::filesystem::exists(quiz / name))
            std::filesystem::copy_file(DemoDir / name, quiz / name);
    // The demo fills in only the names still missing, so the made pictures are the ones judged,
    // and status 0 means not even a warning.
    EXPECT_EQ(RunTool(VIKTORIKS_CHECK, quiz.Path().string(), {}).status, 0);

    const std::string before = readFile(quiz / "Backgrnd.jpg");
    r = RunTool(VIKTORIKS_MAKE, quiz.Path().string(), {"--pictures", src.Path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("уже есть; чтобы заменить его, добавьте --force"), std::string::npos)
        << r.err;
    // A refused run must leave the existing picture byte for byte as it was.
    EXPECT_EQ(readFile(quiz / "Backgrnd.jpg"), before);
    r = RunTool(VIKTORIKS_MAKE, quiz.Path().string(),
                {"--force", "--pictures", src.Path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // A missing backup would read as empty and so differ from the saved bytes.
    EXPECT_EQ(readFile(quiz / "Backgrnd.jpg.bak"), before);
    // In the quiz folder itself, pictures that fit are left alone.
    r = RunTool(VIKTORIKS_MAKE, quiz.Path().string(), {"--force", "--pictures", "."});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Backgrnd.jpg: уже подходит"), std::string::npos) << r.out;
}

// Without a desktop session the tools say only their own words.
TEST(Pictures, ToolsPrintNothingOfQtsOwnWithoutADesktop) {
    TempDir dir;
    demoFolder(dir);
    dir.Write("in.txt", "Q\na\nb\n");
    const struct {
        const char* tool;
        QStringList args;
    } cases[] = {
        {VIKTORIKS_CHECK, {}},
        {VIKTORIKS_CHECK, {QStringLiteral("Tests.dat")}},
        {VIKTORIKS_MAKE,
         {QStringLiteral("in.txt"), QStringLiteral("-o"), QStringLiteral("new.dat")}},
        {VIKTORIKS_MAKE,
         {QStringLiteral("--force"), QStringLiteral("--pictures"), QStringLiteral(".")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.join(' ').toStdString());
        // Started directly, not through RunTool, because the child needs its own environment.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Any of these could let Qt find a display or choose a platform plugin, and a missing
        // XDG_RUNTIME_DIR can itself draw a warning from Qt.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM",
                                 "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        process.start(QString::fromUtf8(c.tool), c.args);
        // Also false when the tool fails to start; the exit code means nothing then, so the test
        // stops here.
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), 0);
        // Standard error must be completely empty: a single line of Qt's diagnostics fails the
        // case.
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    }
}
