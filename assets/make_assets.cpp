// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every picture of Viktoriks: the pictures built into the program
// (letter tiles, answer marks, the exit dialog's paper, the icon) and the
// picture files of the demo quiz.
//
//   viktoriks-make-assets ASSETS_DIR DEMO_DIR
//   viktoriks-make-assets --icons ICON_DIR     (the icon in the menus' sizes)
//
// The output is the same on every run: all randomness comes from fixed seeds.
// The JPEGs are written with libjpeg as baseline JFIF 1.01, YCbCr with 2x2
// chroma subsampling, which is what the program's decoder is made for.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

constexpr int JpegQuality = 90;

// ---------------------------------------------------------------- writing

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Compresses rows of packed RGB into `out`. Only plain C objects live in this
// frame, so the longjmp out of libjpeg skips no destructor. On failure the
// library's message is left in `message`.
bool compressRgb(const unsigned char* pixels, int width, int height, int stride, std::FILE* out,
                 char* message) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onJpegError;
    if (setjmp(err.jump)) {
        std::strcpy(message, err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, JpegQuality, TRUE);
    // The defaults already say all of this; spelled out because the decoder
    // side relies on it.
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = 96;
    cinfo.Y_density = 96;
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool failed(const QString& path, const char* why) {
    std::fprintf(stderr, "viktoriks-make-assets: cannot write %s: %s\n",
                 qPrintable(QDir::toNativeSeparators(path)), why);
    return false;
}

bool writeJpeg(const QImage& image, const QString& path) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out) return failed(path, std::strerror(errno));
    char message[JMSG_LENGTH_MAX] = {};
    const bool encoded = compressRgb(rgb.constBits(), rgb.width(), rgb.height(),
                                     static_cast<int>(rgb.bytesPerLine()), out, message);
    const bool written = !std::ferror(out);
    const bool closed = std::fclose(out) == 0;
    if (!encoded) return failed(path, message);
    if (!written || !closed) return failed(path, "write error");
    return true;
}

bool writePng(const QImage& image, const QString& path) {
    return image.save(path, "PNG") || failed(path, "PNG write error");
}

// ---------------------------------------------------------------- helpers

// A small fixed-seed generator, so that every run draws the same grain.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [0, 1).
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
    // Roughly bell-shaped in (-1, 1).
    double bell() { return (unit() + unit() + unit()) / 1.5 - 1.0; }

private:
    std::uint32_t state_;
};

int clampByte(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(std::lround(v));
}

QFont letterFont(int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// ---------------------------------------------------------------- letter tiles

struct TileLook {
    QColor face;  // colour of the tile's face
    bool pressed; // sunken bevel, letter pushed down and right
};

QImage drawTile(QChar letter, const TileLook& look) {
    constexpr int Size = 50;
    constexpr int Bevel = 4;
    QImage image(Size, Size, QImage::Format_RGB32);
    QPainter p(&image);

    // The face: a gentle light from above on a raised tile, from below on a
    // pushed one.
    QLinearGradient faceLight(0, Bevel, 0, Size - Bevel);
    faceLight.setColorAt(0, look.pressed ? look.face.darker(108) : look.face.lighter(112));
    faceLight.setColorAt(1, look.pressed ? look.face.lighter(104) : look.face.darker(110));
    p.fillRect(image.rect(), faceLight);

    // The bevel, ring by ring from the outer edge inwards; the outer rings
    // are the strongest.
    static constexpr int lightShades[Bevel] = {190, 165, 145, 125};
    static constexpr int darkShades[Bevel] = {330, 240, 185, 145};
    for (int ring = 0; ring < Bevel; ++ring) {
        const QColor light = look.face.lighter(lightShades[ring]);
        const QColor dark = look.face.darker(darkShades[ring]);
        const QColor& upperLeft = look.pressed ? dark : light;
        const QColor& lowerRight = look.pressed ? light : dark;
        const int far = Size - 1 - ring;
        const int span = Size - 2 * ring;
        p.fillRect(ring, ring, span - 1, 1, upperLeft); // top
        p.fillRect(ring, ring, 1, span - 1, upperLeft); // left
        p.fillRect(ring, far, span, 1, lowerRight);     // bottom
        p.fillRect(far, ring, 1, span, lowerRight);     // right
    }

    // The letter, centred on the face, with its shadow.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath glyph;
    glyph.addText(0, 0, letterFont(40), QString(letter));
    const QRectF box = glyph.boundingRect();
    const double push = look.pressed ? 2 : 0;
    const QPointF at((Size - box.width()) / 2 - box.left() + push,
                     (Size - box.height()) / 2 - box.top() + push - 1);
    const double shadow = look.pressed ? 1.5 : 2.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(glyph.translated(at + QPointF(shadow + 1, shadow + 1)));
    p.setBrush(Qt::black);
    p.drawPath(glyph.translated(at + QPointF(shadow, shadow)));
    p.setBrush(look.pressed ? QColor(236, 236, 236) : QColor(Qt::white));
    p.drawPath(glyph.translated(at));
    return image;
}

// ---------------------------------------------------------------- marks

QImage drawMark(const QColor& field, const QColor& border) {
    QImage image(58, 23, QImage::Format_RGB32);
    image.fill(border);
    QPainter p(&image);
    p.fillRect(image.rect().adjusted(1, 1, -1, -1), field);
    return image;
}

// ---------------------------------------------------------------- paper

// Light grey, finely grained: soft blotches, per-pixel grain and a few
// short fibres.
QImage drawPaper() {
    constexpr int W = 217;
    constexpr int H = 108;
    Noise noise(0x5EED1234u);

    // Blotches: a coarse random lattice, smoothly interpolated.
    constexpr int Cell = 9;
    constexpr int GW = W / Cell + 2;
    constexpr int GH = H / Cell + 2;
    double lattice[GH][GW];
    for (auto& row : lattice)
        for (double& v : row)
            v = noise.bell();

    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const int gx = x / Cell, gy = y / Cell;
            double fx = double(x % Cell) / Cell, fy = double(y % Cell) / Cell;
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            const double top = lattice[gy][gx] * (1 - fx) + lattice[gy][gx + 1] * fx;
            const double bottom = lattice[gy + 1][gx] * (1 - fx) + lattice[gy + 1][gx + 1] * fx;
            const double blotch = top * (1 - fy) + bottom * fy;
            const double v = 212 + 5 * blotch + 9 * noise.bell();
            line[x] = qRgb(clampByte(v + 1), clampByte(v + 1), clampByte(v - 1));
        }
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 70; ++i) {
        const QPointF from(noise.unit() * W, noise.unit() * H);
        const double angle = noise.unit() * 6.2832;
        const double length = 3 + noise.unit() * 7;
        const QPointF to = from + QPointF(std::cos(angle), std::sin(angle)) * length;
        const bool dark = noise.unit() < 0.6;
        p.setPen(QPen(dark ? QColor(120, 120, 115, 45) : QColor(255, 255, 255, 80), 0.8));
        p.drawLine(from, to);
    }
    return image;
}

// ---------------------------------------------------------------- icon

void paintOwl(QPainter& p);

// The owl of the demo's corner picture, without its sky and branch, on a
// transparent square of `size` pixels.
QImage drawIcon(int size = 32) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The owl spans x 11…69 and y 20…101 of the corner picture.
    const double scale = size / 82.0;
    p.translate(size / 2.0, size / 2.0);
    p.scale(scale, scale);
    p.translate(-40, -60.5);
    paintOwl(p);
    return image;
}

// ---------------------------------------------------------------- demo background

// A sheet of squared exercise-book paper in a soft light: calm enough for
// the teal, purple and blue texts written over it.
QImage drawBackground() {
    constexpr int W = 588;
    constexpr int H = 375;
    QImage image(W, H, QImage::Format_RGB32);
    QPainter p(&image);

    QLinearGradient sky(0, 0, W * 0.35, H);
    sky.setColorAt(0, QColor(250, 252, 255));
    sky.setColorAt(0.55, QColor(240, 247, 252));
    sky.setColorAt(1, QColor(228, 242, 236));
    p.fillRect(image.rect(), sky);

    // The squares of the exercise book.
    constexpr int Square = 16;
    p.setPen(QPen(QColor(150, 190, 225, 70), 1));
    for (int x = 4; x < W; x += Square)
        p.drawLine(x, 0, x, H);
    for (int y = 4; y < H; y += Square)
        p.drawLine(0, y, W, y);

    // The margin line between the letter tiles and the answers.
    p.setPen(QPen(QColor(230, 120, 130, 110), 1));
    p.drawLine(75, 0, 75, H);

    // A soft glow behind the text area and a gentle shade at the edges.
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(W * 0.42, H * 0.45), W * 0.6);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(0.7, QColor(255, 255, 255, 0));
    glow.setColorAt(1, QColor(90, 130, 150, 30));
    p.fillRect(image.rect(), glow);

    return image;
}

// ---------------------------------------------------------------- demo corner picture

// A wise owl with a school cap, sitting on a branch.
QImage drawOwl() {
    constexpr int W = 80;
    constexpr int H = 120;
    QImage image(W, H, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(178, 214, 245));
    sky.setColorAt(1, QColor(236, 246, 255));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(14, 16), 9, 5);
    p.drawEllipse(QPointF(22, 13), 8, 6);
    p.drawEllipse(QPointF(66, 28), 7, 4);

    // Branch with leaves
    p.setBrush(QColor(110, 70, 35));
    p.drawRoundedRect(QRectF(-4, 98, 88, 8), 4, 4);
    const auto leaf = [&p](QPointF stem, double angle) {
        QPainterPath shape;
        shape.moveTo(0, 0);
        shape.quadTo(5, -4.5, 12, 0);
        shape.quadTo(5, 4.5, 0, 0);
        p.save();
        p.translate(stem);
        p.rotate(angle);
        p.setBrush(QColor(76, 160, 66));
        p.drawPath(shape);
        p.setPen(QPen(QColor(40, 110, 40), 0.7));
        p.drawLine(QPointF(1, 0), QPointF(10, 0));
        p.restore();
    };
    leaf(QPointF(64, 99), -35);
    leaf(QPointF(68, 101), 20);
    leaf(QPointF(10, 104), 150);

    paintOwl(p);

    // A thin frame
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(90, 120, 150));
    p.drawRect(0, 0, W - 1, H - 1);
    return image;
}

// The owl itself: body, face, wings, feet and the school cap.
void paintOwl(QPainter& p) {
    p.setPen(Qt::NoPen);
    // Body
    const QColor brown(139, 94, 52);
    QLinearGradient fur(0, 30, 0, 100);
    fur.setColorAt(0, brown.lighter(115));
    fur.setColorAt(1, brown.darker(115));
    p.setBrush(fur);
    QPainterPath body;
    body.addEllipse(QRectF(14, 34, 52, 66));
    // Ear tufts
    QPainterPath tufts;
    tufts.moveTo(17, 46);
    tufts.lineTo(14, 29);
    tufts.lineTo(31, 38);
    tufts.closeSubpath();
    tufts.moveTo(63, 46);
    tufts.lineTo(66, 29);
    tufts.lineTo(49, 38);
    tufts.closeSubpath();
    p.drawPath(body.united(tufts));

    // Belly with feather scallops
    p.setBrush(QColor(230, 200, 160));
    p.drawEllipse(QRectF(25, 62, 30, 35));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(170, 125, 80), 1));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3 - (row == 2 ? 1 : 0); ++col) {
            const double x = 31 + col * 7 + (row == 2 ? 3.5 : 0);
            const double y = 70 + row * 8;
            p.drawArc(QRectF(x - 3, y - 3, 6, 6), 200 * 16, 140 * 16);
        }

    // Wings
    p.setPen(Qt::NoPen);
    p.setBrush(brown.darker(135));
    p.drawEllipse(QRectF(11, 58, 13, 32));
    p.drawEllipse(QRectF(56, 58, 13, 32));

    // Face disc and eyes
    p.setBrush(QColor(205, 160, 110));
    p.drawEllipse(QRectF(19, 42, 21, 21));
    p.drawEllipse(QRectF(40, 42, 21, 21));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(29.5, 52.5), 8, 8);
    p.drawEllipse(QPointF(50.5, 52.5), 8, 8);
    p.setBrush(QColor(245, 170, 30));
    p.drawEllipse(QPointF(30.5, 53), 5, 5);
    p.drawEllipse(QPointF(49.5, 53), 5, 5);
    p.setBrush(QColor(25, 20, 15));
    p.drawEllipse(QPointF(30.5, 53), 3, 3);
    p.drawEllipse(QPointF(49.5, 53), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(31.6, 51.8), 1.1, 1.1);
    p.drawEllipse(QPointF(50.6, 51.8), 1.1, 1.1);

    // Beak
    QPainterPath beak;
    beak.moveTo(36.5, 59);
    beak.lineTo(43.5, 59);
    beak.lineTo(40, 66);
    beak.closeSubpath();
    p.setBrush(QColor(240, 140, 20));
    p.drawPath(beak);

    // Feet on the branch
    p.setBrush(QColor(240, 140, 20));
    for (double x : {30.0, 35.0, 45.0, 50.0})
        p.drawEllipse(QPointF(x, 98.5), 2.4, 2.0);

    // School cap: the board in perspective, the crown and a golden tassel.
    const QColor navy(30, 40, 80);
    p.setBrush(navy.lighter(130));
    p.drawRect(QRectF(29, 30, 22, 8));
    QPainterPath board;
    board.moveTo(40, 20);
    board.lineTo(62, 27);
    board.lineTo(40, 34);
    board.lineTo(18, 27);
    board.closeSubpath();
    p.setBrush(navy);
    p.drawPath(board);
    p.setPen(QPen(QColor(235, 190, 40), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 27), QPointF(58, 29));
    p.drawLine(QPointF(58, 29), QPointF(58, 38));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 190, 40));
    p.drawEllipse(QPointF(40, 27), 1.5, 1.2);
    p.drawRoundedRect(QRectF(56.4, 37, 3.2, 5), 1, 1);
}

// ---------------------------------------------------------------- all of it

bool makeAssets(const QString& dir) {
    const TileLook stored{QColor(160, 160, 160), false};
    const char* letters = "ABCD";
    for (int i = 0; i < 4; ++i)
        if (!writeJpeg(drawTile(QChar(letters[i]), stored),
                       dir + QStringLiteral("/Tile%1.jpg").arg(QChar(letters[i]))))
            return false;
    return writeJpeg(drawMark(QColor(0x04, 0xFC, 0x05), QColor(0x10, 0x50, 0x10)),
                     dir + QStringLiteral("/MarkRight.jpg")) &&
           writeJpeg(drawMark(QColor(0xF8, 0x02, 0x02), QColor(0x50, 0x10, 0x10)),
                     dir + QStringLiteral("/MarkWrong.jpg")) &&
           writeJpeg(drawPaper(), dir + QStringLiteral("/Paper.jpg")) &&
           writePng(drawIcon(), dir + QStringLiteral("/Icon.png"));
}

// The icon in the sizes a desktop's menus ask for, named viktoriks-SIZE.png.
bool makeIcons(const QString& dir) {
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        if (!writePng(drawIcon(size), dir + QStringLiteral("/viktoriks-%1.png").arg(size)))
            return false;
    return true;
}

bool makeDemo(const QString& dir) {
    // The file looks are a touch bluer than the stored tiles, so one can see
    // that the files took over.
    const TileLook released{QColor(152, 162, 178), false};
    const TileLook pressed{QColor(132, 142, 158), true};
    // Pressed and released file names of the four buttons, letter case as the
    // program asks for them.
    static const struct {
        char letter;
        const char* pressedName;
        const char* releasedName;
    } buttons[] = {{'A', "Aa.jpg", "Ap.jpg"},
                   {'B', "ba.jpg", "bp.jpg"},
                   {'C', "Ca.jpg", "Cp.jpg"},
                   {'D', "Da.jpg", "Dp.jpg"}};
    for (const auto& b : buttons)
        if (!writeJpeg(drawTile(QChar(b.letter), pressed),
                       dir + '/' + QLatin1String(b.pressedName)) ||
            !writeJpeg(drawTile(QChar(b.letter), released),
                       dir + '/' + QLatin1String(b.releasedName)))
            return false;
    return writeJpeg(drawBackground(), dir + QStringLiteral("/Backgrnd.jpg")) &&
           writeJpeg(drawOwl(), dir + QStringLiteral("/12.jpg"));
}

} // namespace

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: viktoriks-make-assets ASSETS_DIR DEMO_DIR\n"
                             "       viktoriks-make-assets --icons ICON_DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    for (int i = icons ? 2 : 1; i < 3; ++i)
        if (!QDir().mkpath(QFile::decodeName(argv[i]))) {
            std::fprintf(stderr, "viktoriks-make-assets: cannot create directory %s\n", argv[i]);
            return 1;
        }
    if (icons) return makeIcons(QFile::decodeName(argv[2])) ? 0 : 1;
    return makeAssets(QFile::decodeName(argv[1])) && makeDemo(QFile::decodeName(argv[2])) ? 0 : 1;
}
