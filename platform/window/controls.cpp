// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/controls.h"

#include "platform/runtime/errors.h"
#include "platform/window/fonts.h"
#include "platform/window/forms.h"
#include "platform/window/jpeg.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QTextLayout>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <qdrawutil.h>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

QString InstalledFace(const char* family) {
    // Looked up once per family in the list of installed families, so that
    // building a font never goes through the substitution table.
    static std::map<std::string, QString, std::less<>> faces;
    const auto known = faces.find(std::string_view(family));
    if (known != faces.end()) return known->second;
    const QString name = QString::fromLatin1(family);
    // A family that several foundries make is listed once per foundry, as
    // "Family [foundry]".
    QStringList installed;
    for (const QString& listed : QFontDatabase::families()) {
        const qsizetype bracket = listed.indexOf(u" [");
        installed.append(bracket < 0 ? listed : listed.left(bracket));
    }
    QString face = SystemFace(name);
    for (const QString& candidate : QStringList{face} + QFont::substitutes(name)) {
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            face = candidate;
            break;
        }
    }
    faces.emplace(family, face);
    return face;
}

QFont TFont::ToQt() const {
    QFont font(InstalledFace(Name));
    font.setPixelSize(Height);
    font.setBold(Bold);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

// --- TControl -----------------------------------------------------------------

TControl::TControl(QWidget* parent) : QWidget(TForm::ClientFor(parent)) {}

// NOLINTNEXTLINE(bugprone-virtual-near-miss): wraps QWidget::setVisible, not an override
void TControl::SetVisible(bool visible) {
    if (visible == !isHidden()) return;
    setVisible(visible);
}

// --- TLabel -------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : TControl(parent) {}

int TLabel::textFlags() const {
    return static_cast<int>(Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic |
                            Qt::TextExpandTabs |
                            (autoSize_ || !wordWrap_ ? Qt::TextSingleLine : Qt::TextWordWrap));
}

void TLabel::SetCaption(const AnsiString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    text_.clear();
    textValid_ = false;
    textChanged();
}

const QString& TLabel::text() const {
    if (!textValid_) {
        text_ = FromAnsi(caption_);
        textValid_ = true;
    }
    return text_;
}

void TLabel::SetFont(const TFont& font) {
    layoutFont_ = font;
    setFont(font.ToQt());
    color_ = font.Color;
    textChanged();
}

void TLabel::SetFontColor(const QColor& color) {
    color_ = color;
    update();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    textChanged();
}

void TLabel::SetWordWrap(bool wrap) {
    wordWrap_ = wrap;
    textChanged();
}

void TLabel::textChanged() {
    // A shown label of unchanged size and font repaints only where its old
    // and its new text are drawn.
    const bool hadLayout = layout_.valid;
    const QSize oldSize = layout_.size;
    const QFont oldFont = layout_.font;
    const QRect before = layout_.drawn;
    layout_.valid = false;
    adjustSize();
    if (!isVisible()) return update();
    const QRect after = layout().drawn;
    if (!hadLayout || oldSize != size() || oldFont != font()) return update();
    update(before | after);
}

void TLabel::setVisible(bool visible) {
    TControl::setVisible(visible);
    // Sized once it is no longer hidden, before it is painted.
    if (visible && sizePending_) adjustSize();
}

void TLabel::adjustSize() {
    sizePending_ = false;
    if (!autoSize_) return;
    if (isHidden()) {
        sizePending_ = true;
        return;
    }
    const QSize size = fontMetrics().size(textFlags(), text());
    resize(std::max(size.width(), 1), std::max(size.height(), fontMetrics().height()));
}

namespace {

// Places the lines of a text layout as the painter places those of a left-
// and top-aligned text: each `width` wide, on whole pixels, the leading
// between them. After each line, `more(n, line, bottom)` is told its number
// and the bottom of the text so far; it returns whether to go on.
template <class More>
void placeLines(QTextLayout& layout, const QFontMetricsF& metrics, qreal width, More&& more) {
    const qreal leading = metrics.leading();
    qreal bottom = -leading;
    layout.beginLayout();
    for (int n = 0;; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max<qreal>(0, width));
        bottom = std::ceil(bottom + leading);
        line.setPosition(QPointF(0, bottom));
        bottom += line.ascent() + line.descent();
        if (!more(n, line, bottom)) break;
    }
    layout.endLayout();
}

// A single line is laid out this wide: no caption reaches its end.
constexpr qreal kOneLine = 0x01000000;

// The caption as the painter lays it out: carriage returns become blanks,
// line feeds line separators (blanks on a single line), "&x" becomes x and
// "&&" one "&". `from[i]` is the caption position that character i comes from.
QString laidOutText(const QString& text, qsizetype length, bool singleLine,
                    std::vector<qsizetype>& from) {
    QString out;
    out.reserve(length);
    from.clear();
    from.reserve(static_cast<std::size_t>(length));
    for (qsizetype i = 0; i < length; ++i) {
        QChar c = text.at(i);
        const qsizetype at = i;
        if (c == u'&') {
            if (++i >= length) break;
            c = text.at(i);
        }
        if (c == u'\r' || (singleLine && c == u'\n'))
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
        out += c;
        from.push_back(at);
    }
    return out;
}

// Where a caption can be cut without changing what a label of `size` shows:
// after the last line that reaches into it, or, on a single line, well past
// its right edge. Returns the whole length when nothing can be cut. The lines
// are found as the painter finds them, on a growing head of the caption until
// the head holds two more lines than the label shows.
//
// The caption is converted a head at a time; -1 when a head does not convert
// to one character a byte.
qsizetype visibleLength(const AnsiString& caption, const QFont& font, QSize size, bool wrap) {
    const QFontMetricsF metrics(font);
    const auto captionSize = static_cast<qsizetype>(caption.size());
    // The first head: a quarter more than the characters of the lines needed, at the
    // font's average width; a head too short is doubled.
    const qreal lines = wrap ? size.height() / metrics.lineSpacing() + 4 : 1;
    const qreal perLine =
        (wrap ? size.width() : size.width() + 4 * metrics.height()) / metrics.averageCharWidth();
    qsizetype head = std::max<qsizetype>(64, static_cast<qsizetype>(1.25 * lines * (perLine + 1)));
    for (;; head *= 2) {
        const bool whole = head >= captionSize;
        if (whole) head = captionSize;
        const QString text =
            FromAnsi(std::string_view(caption).substr(0, static_cast<std::size_t>(head)));
        if (text.size() != head) return -1;
        std::vector<qsizetype> from;
        const QString laidOut = laidOutText(text, head, !wrap, from);
        QTextLayout layout(laidOut, font);
        QTextOption option;
        option.setTabStopDistance(qRound(metrics.horizontalAdvance(u'x') * 8));
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        qsizetype cut = -1;
        bool settled = !wrap; // the lines up to the cut break as in the whole caption
        if (wrap) {
            int lastShown = -1;
            placeLines(layout, metrics, size.width(),
                       [&](int n, const QTextLine& line, qreal bottom) {
                           if (lastShown < 0) {
                               if (bottom >= size.height()) lastShown = n;
                           } else if (n == lastShown + 2) {
                               // One line more is drawn below the last that reaches into
                               // the label, so that no ink from beyond can be missing.
                               cut = line.textStart();
                           } else if (n == lastShown + 3) {
                               // Line lastShown + 2 ended inside the head: the lines up to
                               // it break as they do in the whole caption.
                               settled = true;
                               return false;
                           }
                           return true;
                       });
        } else {
            placeLines(layout, metrics, kOneLine, [&](int, const QTextLine& line, qreal) {
                const qreal beyond = size.width() + 4 * metrics.height();
                if (line.naturalTextWidth() > beyond) cut = line.xToCursor(beyond);
                return false;
            });
        }
        if (!settled && !whole) cut = -1;
        if (cut >= 0 && static_cast<std::size_t>(cut) < from.size())
            return from[static_cast<std::size_t>(cut)];
        if (whole) return head;
    }
}

} // namespace

const TLabel::Layout& TLabel::layout() const {
    Layout& l = layout_;
    if (l.valid && l.size == size() && l.font == font()) return l;
    l.valid = true;
    l.size = size();
    l.font = font();
    const qsizetype length = autoSize_ || caption_.size() <= 256
                                 ? -1
                                 : visibleLength(caption_, font(), size(), wordWrap_);
    l.shown =
        length < 0
            ? text()
            : FromAnsi(std::string_view(caption_).substr(0, static_cast<std::size_t>(length)));
    l.lines.reset();
    l.drawn = QRect();
    if (l.shown.isEmpty()) return l;
    const QFontMetrics metrics(font());
    if (!l.shown.contains(u'&') && !l.shown.contains(u'\t')) {
        // As the painter lays out a left- and top-aligned text: carriage
        // returns are blanks, line feeds break lines (blanks on a single
        // line), and no line is laid out below the one that reaches the
        // bottom edge.
        const bool singleLine = (textFlags() & Qt::TextSingleLine) != 0;
        QString text = l.shown;
        for (QChar& c : text) {
            if (c == u'\r' || (singleLine && c == u'\n'))
                c = u' ';
            else if (c == u'\n')
                c = QChar::LineSeparator;
        }
        l.lines = std::make_unique<QTextLayout>(text, font());
        QTextOption option;
        option.setAlignment(Qt::AlignLeft);
        option.setTextDirection(layoutDirection());
        l.lines->setTextOption(option);
        l.lines->setCacheEnabled(true);
        qreal widest = 0, bottom = 0;
        placeLines(*l.lines, QFontMetricsF(font()), singleLine ? kOneLine : width(),
                   [&](int, const QTextLine& line, qreal lineBottom) {
                       widest = std::max(widest, line.naturalTextWidth());
                       bottom = lineBottom;
                       return bottom < height();
                   });
        l.linesBounds = QRectF(0, 0, widest, bottom);
    }
    // Ink may reach past a glyph's advance by its bearing.
    const int margin = std::max({0, -metrics.minLeftBearing(), -metrics.minRightBearing()}) + 2;
    const QRect drawn = l.lines ? l.linesBounds.toAlignedRect()
                                : metrics.boundingRect(rect(), textFlags(), l.shown);
    l.drawn = drawn.adjusted(-margin, -margin, margin, margin) & rect();
    return l;
}

QString TLabel::ShownText() const {
    return layout().shown;
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_);
    const Layout& l = layout();
    if (l.lines) {
        if (!QRectF(rect()).contains(l.linesBounds)) painter.setClipRect(rect(), Qt::IntersectClip);
        for (int i = 0; i < l.lines->lineCount(); ++i)
            l.lines->lineAt(i).draw(&painter, QPointF(0, 0));
        return;
    }
    painter.drawText(rect(), textFlags(), l.shown);
}

// --- TImage -------------------------------------------------------------------

TImage::TImage(QWidget* parent) : TControl(parent) {}

void TImage::SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    minW_ = minWidth;
    minH_ = minHeight;
    maxW_ = maxWidth;
    maxH_ = maxHeight;
}

void TImage::LoadFromFile(const AnsiString& fileName) {
    SetPicture(LoadJpegFile(fileName)); // a failed load raises and keeps the old picture
}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    if (autoSize_ && picture.width() > 0 && picture.height() > 0) {
        int w = picture.width(), h = picture.height();
        if (maxW_ > 0) w = std::min(w, maxW_);
        if (maxH_ > 0) h = std::min(h, maxH_);
        w = std::max(w, minW_);
        h = std::max(h, minH_);
        resize(w, h);
    }
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    if (stretch_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture_);
        return;
    }
    // One rectangle of the repainted area at a time: under a plain rectangle a
    // picture in the screen's layout is copied as it stands, where an area of
    // several rectangles takes the painter's general path (and its threads).
    for (const QRect& r : event->region()) {
        painter.setClipRect(r);
        painter.drawImage(0, 0, picture_);
    }
}

namespace {

TMouseButton buttonOf(const QMouseEvent* event) {
    switch (event->button()) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

TShiftState shiftOf(const QMouseEvent* event, bool doubleClick) {
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::AltModifier) s |= 2;
    if (m & Qt::ControlModifier) s |= 4;
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::LeftButton) s |= 8;
    if (b & Qt::RightButton) s |= 16;
    if (b & Qt::MiddleButton) s |= 32;
    if (doubleClick) s |= 64;
    return s;
}

} // namespace

void TImage::press(QMouseEvent* event, bool doubleClick) {
    const bool left = event->button() == Qt::LeftButton;
    if (left) clickArmed_ = false;
    const QPoint p = event->position().toPoint();
    const bool ok = Dispatch([&] {
        if (OnMouseDown)
            OnMouseDown(this, buttonOf(event), shiftOf(event, doubleClick), p.x(), p.y());
    });
    if (left && ok && !doubleClick) clickArmed_ = true;
}

void TImage::mousePressEvent(QMouseEvent* event) {
    press(event, false);
}
void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event, true);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const bool over = rect().contains(p);
    const TMouseButton button = buttonOf(event);
    const TShiftState shift = shiftOf(event, false);
    if (button == mbLeft) {
        const bool click = clickArmed_ && over;
        clickArmed_ = false;
        Dispatch([&] {
            if (click && OnClick) OnClick(this);
            if (OnMouseUp) OnMouseUp(this, button, shift, p.x(), p.y());
        });
    } else if (over) {
        Dispatch([&] {
            if (OnMouseUp) OnMouseUp(this, button, shift, p.x(), p.y());
        });
    }
}

// --- TSpeedButton -------------------------------------------------------------

namespace {

// One-pixel 3-D edges: white for the lit side, the given shadow colour for
// the other.
QPalette edgeColours(const QColor& shadow) {
    QPalette colours;
    colours.setColor(QPalette::Light, Qt::white);
    colours.setColor(QPalette::Dark, shadow);
    return colours;
}

} // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : TControl(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void TSpeedButton::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    update();
}

void TSpeedButton::SetFont(const TFont& font) {
    layoutFont_ = font;
    setFont(font.ToQt());
    color_ = font.Color;
    update();
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Flat: a frame only while the pointer is over it, sunken while pressed.
    if (hover_ || down_) {
        qDrawShadePanel(&painter, rect(), edgeColours(QColor(0x80, 0x80, 0x80)), down_ && hover_,
                        1);
    }
    painter.setFont(font());
    painter.setPen(color_);
    QRect textRect = rect();
    if (down_ && hover_) textRect.translate(1, 1);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                     FromAnsi(caption_));
}

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    update();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
    const bool over = rect().contains(event->position().toPoint());
    if (over != hover_) {
        hover_ = over;
        update();
    }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) return;
    down_ = false;
    update();
    if (rect().contains(event->position().toPoint()))
        Dispatch([this] {
            if (OnClick) OnClick(this);
        });
}

void TSpeedButton::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void TSpeedButton::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

// --- TBevel -------------------------------------------------------------------

TBevel::TBevel(QWidget* parent) : TControl(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    // Lowered box: shadow on the upper and left edges, highlight below and right.
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), edgeColours(QColor(0xA0, 0xA0, 0xA0)), true, 1);
}

// --- TMaskEdit ----------------------------------------------------------------

namespace {

// One "*" for every character, shown at once.
class StarEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Keeps out every character that Windows-1251 lacks, typed, pasted or dropped
// alike, so that the edit's text is exactly the bytes that are compared.
class Windows1251Only : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int keptPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            // Each half of a surrogate pair fails on its own.
            if (c.unicode() < 0x80 || FromAnsi(ToAnsi(QString(c))) == c)
                kept += c;
            else if (i < pos)
                --keptPos;
        }
        input = kept;
        pos = keptPos;
        return Acceptable;
    }
};

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(TForm::ClientFor(parent)) {
    setValidator(new Windows1251Only(this));
    auto* style = new StarEchoStyle;
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
    setMaxLength(std::numeric_limits<int>::max()); // no length limit of its own
    setContextMenuPolicy(Qt::NoContextMenu);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
}

AnsiString TMaskEdit::Text() const {
    return ToAnsi(text());
}
void TMaskEdit::SetText(const AnsiString& text) {
    setText(FromAnsi(text));
}

void TMaskEdit::SetFont(const TFont& font) {
    setFont(font.ToQt());
    QPalette p = palette();
    p.setColor(QPalette::Text, font.Color);
    setPalette(p);
}

void TMaskEdit::keyPressEvent(QKeyEvent* event) {
    // Typing nothing with Alt held: Alt+F4 goes on to the form.
    if (event->modifiers().testFlag(Qt::AltModifier)) return event->ignore();
    char key = TForm::KeyChar(event);
    if (key == 0) return QLineEdit::keyPressEvent(event);
    auto* form = qobject_cast<TForm*>(window());
    Dispatch([&] {
        if (form) form->PreviewKey(key);
        if (OnKeyPress) OnKeyPress(this, key);
        // Enter and Esc have no use in the edit itself.
        if (key != 13 && key != 27) QLineEdit::keyPressEvent(event);
    });
}

// --- TTimer -------------------------------------------------------------------

TTimer::TTimer() {
    source_ = CurrentClock().CreateTimerSource([this] {
        Dispatch([this] {
            if (OnTimer) OnTimer(this);
        });
    });
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    if (enabled_) update();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    update();
}

void TTimer::update() {
    if (enabled_ && interval_ > 0)
        source_->Start(interval_);
    else
        source_->Stop();
}

} // namespace vcl
