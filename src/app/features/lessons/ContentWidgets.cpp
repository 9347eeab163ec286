// The live-broadcast card, the review row and the library tiles. Every text from a reply is
// shown as plain text.
#include "features/lessons/ContentWidgets.h"

#include "core/util/JsonReader.h"
#include "widgets/LayoutScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// Builds the cards, rows and tiles that show lesson records. Each widget creates its labels and
// layout once in its constructor and is refilled through a setter, so the same widget can show one
// record after another. The record last set is kept, and a tap reports it, the topic's id or the
// card itself through a signal; the widgets send no request themselves. Sizes pass through one
// scaling helper that never returns less than one pixel.
int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

// Makes a label whose text is never read as markup: a title such as "<b>A</b>" is shown with its
// tags. The object name lets the label be found from outside; wrap is switched off for texts meant
// to stay on one line.
QLabel *plainLabel(QWidget *parent, const char *name, bool wrap = true)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

} // namespace

ShortSessionDetails::ShortSessionDetails(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ShortSessionDetails"));
    setFixedSize(px(294), px(320));
    // The first rule names the class, so the ground applies to the card and not to its children;
    // the second reaches every label inside it. A label's own style sheet, as on imgSSSTag,
    // overrides it for the properties it sets.
    setStyleSheet(QStringLiteral("ShortSessionDetails { background: #2F2F2F; border-radius: %1px; }"
                                 "QLabel { color: white; font-size: %2px; }")
                      .arg(px(6))
                      .arg(px(13)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(px(4), px(4), px(4), px(4));
    v->setSpacing(px(3));
    auto *pictures = new QWidget(this);
    auto *h = new QHBoxLayout(pictures);
    h->setContentsMargins(0, 0, 0, 0);
    imgMat = plainLabel(pictures, "imgMat", false);
    imgMat->setFixedHeight(px(181));
    imgMat->setAlignment(Qt::AlignCenter);
    imgMat->setStyleSheet(QStringLiteral("background: #444;"));
    imgCon = plainLabel(pictures, "imgCon", false);
    imgCon->setFixedSize(px(60), px(60));
    imgCon->setAlignment(Qt::AlignCenter);
    // The material picture takes the width that is left beside the fixed consultant picture, which
    // stands at the bottom edge.
    h->addWidget(imgMat, 1);
    h->addWidget(imgCon, 0, Qt::AlignBottom);
    v->addWidget(pictures);
    imgSSSTag = plainLabel(this, "imgSSSTag", false);
    imgSSSTag->setStyleSheet(QStringLiteral("color: #FFB27A; font-weight: 600;"));
    v->addWidget(imgSSSTag);
    txtSSSTopic = plainLabel(this, "txtSSSTopic");
    txtSSSTopic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The topic is the only stretching item in the column, so it absorbs the height the pictures,
    // tag and button leave free in the fixed-size card.
    v->addWidget(txtSSSTopic, 1);
    btnOrder = new QPushButton(this);
    btnOrder->setObjectName(QStringLiteral("btnOrder"));
    btnOrder->setFixedHeight(px(35));
    v->addWidget(btnOrder);
    // The signal hands over the card itself, so the receiver can read its record through sss() and
    // change its button through setLook.
    connect(btnOrder, &QPushButton::clicked, this, [this] { Q_EMIT btnClicked(this); });
    setLook(ButtonLook::Enabled);
}

// Sets colours and clickability together. Only Enabled accepts a tap, so a card set to InFlight
// emits no second btnClicked until its look is changed back.
void ShortSessionDetails::setLook(ButtonLook look)
{
    const char *text = look == ButtonLook::Enabled ? "#FFFFFF" : look == ButtonLook::InFlight ? "#FFFFFF" : "#000000";
    const char *ground = look == ButtonLook::Enabled ? "#FF6600" : look == ButtonLook::InFlight ? "#333333" : "#FFFFFF";
    btnOrder->setEnabled(look == ButtonLook::Enabled);
    // The look is also kept as a number on the button, 0 for Enabled, 1 for Disabled and 2 for
    // InFlight, following the order of the enum. Reordering the enum changes these values.
    btnOrder->setProperty("look", int(look));
    // The two colours are filled in by one arg() call, which takes %1 and %2; the later calls then
    // fill the lowest numbers left, %3 and %4.
    btnOrder->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                           " border-radius: %3px; font-size: %4px; }")
                                .arg(QLatin1String(text), QLatin1String(ground))
                                .arg(px(4))
                                .arg(px(20)));
}

void ShortSessionDetails::setButtonText(const QString &t)
{
    btnOrder->setText(t);
}

void ShortSessionDetails::setShortSessionData(const QJsonObject &record, bool branded, bool liveSlot,
                                              const Texts &texts)
{
    // The record is stored before anything is drawn from it, so sss() returns the one shown when
    // the button is tapped.
    m_sss = record;
    const bool booked = JsonReader::flag(record, QStringLiteral("HasBooked"));
    // A branded card carries no length tag. It is cleared rather than skipped because the card may
    // have shown another record before.
    if (branded)
        imgSSSTag->clear();
    else
        imgSSSTag->setText(JsonReader::wholeNumber(record, QStringLiteral("SessionType")) == 98
                               ? QStringLiteral("10 min")
                               : QStringLiteral("20 min"));
    // Three lines: topic, category, then level and consultant parted by a blank. The line breaks
    // stay in place when a field is empty, so the other fields keep their lines.
    txtSSSTopic->setText(JsonReader::text(record, QStringLiteral("Topic")) + QLatin1Char('\n') +
                         JsonReader::text(record, QStringLiteral("Category")) + QLatin1Char('\n') +
                         JsonReader::text(record, QStringLiteral("Level")) + QLatin1Char(' ') +
                         JsonReader::text(record, QStringLiteral("Consultant")));
    setLook(booked ? ButtonLook::Disabled : ButtonLook::Enabled);
    // The live-slot text is used only on cards that are not branded; a branded card chooses
    // between the two booking texts.
    if (branded)
        setButtonText(booked ? texts.alreadyBooking : texts.booking);
    else
        setButtonText(liveSlot ? texts.viewNow : booked ? texts.alreadyBooking : texts.booking);
}

// Lays the row out as three columns: date, time and status, then title, level and consultant, then
// the play button. The status label is created with the left column although it is filled last.
ClassReviewDetailItemRenderer::ClassReviewDetailItemRenderer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ClassReviewDetailItemRenderer"));
    setStyleSheet(QStringLiteral("ClassReviewDetailItemRenderer { background: white; border: 1px solid #D5D8DC;"
                                 " border-radius: %1px; } QLabel { color: #1F2329; font-size: %2px; }")
                      .arg(px(6))
                      .arg(px(14)));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(px(10), px(8), px(10), px(8));
    auto *left = new QVBoxLayout;
    lblDate = plainLabel(this, "lblDate", false);
    lblDate->setStyleSheet(QStringLiteral("font-weight: 600;"));
    lblTimeDuration = plainLabel(this, "lblTimeDuration", false);
    lblStatus = plainLabel(this, "lblStatus", false);
    left->addWidget(lblDate);
    left->addWidget(lblTimeDuration);
    left->addWidget(lblStatus);
    auto *mid = new QVBoxLayout;
    lblTitle = plainLabel(this, "lblTitle");
    lblTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    lblLevel = plainLabel(this, "lblLevel", false);
    lblConsultantName = plainLabel(this, "lblConsultantName");
    mid->addWidget(lblTitle);
    mid->addWidget(lblLevel);
    mid->addWidget(lblConsultantName);
    imgPlayReviewVideo = new QPushButton(QStringLiteral("\u25B6"), this);
    imgPlayReviewVideo->setObjectName(QStringLiteral("imgPlayReviewVideo"));
    imgPlayReviewVideo->setFixedSize(px(44), px(44));
    // Rows without a recording keep their columns where the others have them.
    QSizePolicy keep = imgPlayReviewVideo->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    imgPlayReviewVideo->setSizePolicy(keep);
    // The corner radius is half the button's side, 22 of 44 before scaling, which makes the square
    // button round.
    imgPlayReviewVideo->setStyleSheet(QStringLiteral("QPushButton { background: #AB0303; color: white; border: none;"
                                                     " border-radius: %1px; font-size: %2px; }")
                                          .arg(px(22))
                                          .arg(px(18)));
    // Spare width is shared 2 to 3 between the two text columns; the button has a fixed size and
    // takes none of it.
    h->addLayout(left, 2);
    h->addLayout(mid, 3);
    h->addWidget(imgPlayReviewVideo, 0, Qt::AlignVCenter);
    // The row is read when the button is tapped, so a reused widget reports the data last given to
    // setDetailData.
    connect(imgPlayReviewVideo, &QPushButton::clicked, this, [this] { Q_EMIT playClicked(m_data); });
}

// Strings and numbers are tested apart, because the field may come as either. A string is trimmed
// first, so " 0 " and a text of blanks count as no recording, while "512" and the number 512 count
// as one.
bool ClassReviewDetailItemRenderer::hasRecording(const QJsonObject &row)
{
    const QJsonValue v = row.value(QStringLiteral("fileSn"));
    if (v.isUndefined() || v.isNull())
        return false;
    if (v.isString())
        return !v.toString().trimmed().isEmpty() && v.toString().trimmed() != QLatin1String("0");
    return JsonReader::wholeNumber(v) != 0;
}

// Overwrites every label, so nothing of the row shown before remains in a reused widget.
void ClassReviewDetailItemRenderer::setDetailData(const QJsonObject &row, const Texts &texts)
{
    m_data = row;
    lblDate->setText(JsonReader::text(row, QStringLiteral("ClassAtendDate")));
    lblTimeDuration->setText(JsonReader::text(row, QStringLiteral("ClassStartTime")) + QLatin1Char('~') +
                             JsonReader::text(row, QStringLiteral("ClassEndTime")));
    lblTitle->setText(JsonReader::text(row, QStringLiteral("Title")));
    lblLevel->setText(texts.level + QLatin1Char(':') + JsonReader::text(row, QStringLiteral("Level")));
    lblConsultantName->setText(texts.consult + QLatin1Char(':') +
                               JsonReader::text(row, QStringLiteral("ConsultantName")));
    // A ClassStatus of 2 shows the unClass text; any other number shows showUpClass.
    lblStatus->setText(JsonReader::wholeNumber(row, QStringLiteral("ClassStatus")) == 2 ? texts.unClass
                                                                                          : texts.showUpClass);
    imgPlayReviewVideo->setVisible(hasRecording(row));
}

CategoryImage::CategoryImage(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CategoryImage"));
    setMinimumSize(px(90), px(90));
    // The tile grows with its grid cell in both directions; paintEvent then centres a square
    // picture in whatever size results.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CategoryImage::setCategory(const QString &id, const QString &url)
{
    categoryId = id;
    // Looking up the packed picture is skipped when the same url was already found. A url that was
    // not found before is tried again, and a changed url, even an empty one, drops the old
    // picture.
    if (url != imgUrl || (!hasPicture() && !url.isEmpty())) {
        imgUrl = url;
        // The packed assets: the picture under its own name, or an SVG of the same name.
        const QString packed = QStringLiteral(":/") + url;
        m_picture = QPixmap(packed);
        m_svg.clear();
        if (m_picture.isNull()) {
            QString svg = packed;
            // Only the ending is replaced: "pics/4.png" is tried as "pics/4.svg". A name without
            // an ending made of letters is tried unchanged.
            svg.replace(QRegularExpression(QStringLiteral("\\.[A-Za-z]+$")), QStringLiteral(".svg"));
            if (QSvgRenderer(svg).isValid())
                m_svg = svg;
        }
    }
    // Repaints even when the picture stayed the same, since the drawing without a picture depends
    // on the id.
    update();
}

// Tries the sources in order: the SVG, the pixmap, then a coloured tile with the id. setCategory
// sets m_svg only when the pixmap is null, so the first two never compete.
void CategoryImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = rect().adjusted(2, 2, -2, -2);
    // The topic's picture, square, in the middle of its cell.
    const int side = qMin(box.width(), box.height());
    const QRect square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    if (!m_svg.isEmpty()) {
        // The SVG is drawn at the size of the square on each paint, so it stays sharp however
        // large the cell becomes.
        QSvgRenderer(m_svg).render(&p, QRectF(square));
        return;
    }
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(square, m_picture);
        return;
    }
    // No packed picture: a colour of its own per topic, and the topic's number.
    const int n = categoryId.toInt();
    // Topic 1 gets the hue 47, topic 2 gets 94 and topic 8 gets 376 % 360 = 16. As 47 and 360
    // share no factor, positive ids repeat a hue only after 360 steps.
    const QColor ground = QColor::fromHsv((n * 47) % 360, 150, 170);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(rect().adjusted(2, 2, -2, -2), px(8), px(8));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(px(28));
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, categoryId);
}

void CategoryImage::mouseReleaseEvent(QMouseEvent *e)
{
    // The release goes to the tile where the press began, so testing the position lets a user drag
    // off the tile to cancel the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked(categoryId);
}

VideoRecordingThumb::VideoRecordingThumb(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("VideoRecordingThumb"));
    setStyleSheet(QStringLiteral("VideoRecordingThumb { background: #2F2F2F; }"
                                 "QLabel { color: white; font-size: %1px; }")
                      .arg(px(12)));
    setMinimumHeight(px(172));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(px(4), px(4), px(4), px(4));
    v->setSpacing(px(2));
    imgThumbNail = plainLabel(this, "imgThumbNail", false);
    imgThumbNail->setFixedHeight(px(120));
    imgThumbNail->setAlignment(Qt::AlignCenter);
    // The ignored width keeps a wide picture from widening the tile: the grid decides the width
    // and the label follows.
    imgThumbNail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblTitle = plainLabel(this, "lblTitle", false);
    lblTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    lblConsultant = plainLabel(this, "lblConsultant", false);
    // These labels do not wrap, and a long title would otherwise force its full width on the tile.
    // With the hint ignored, the title is cut at the tile's edge.
    for (QLabel *l : {lblTitle, lblConsultant})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(imgThumbNail);
    v->addWidget(lblTitle);
    v->addWidget(lblConsultant);
}

void VideoRecordingThumb::setVideoRecordingThumbData(const QJsonValue &record)
{
    // Stored even when it is no object, because mouseReleaseEvent tests it: a tile holding null
    // still shows its old texts but no longer answers a tap.
    m_info = record;
    if (!record.isObject())
        return;
    const QJsonObject r = record.toObject();
    lblTitle->setText(JsonReader::text(r, QStringLiteral("title")));
    lblConsultant->setText(JsonReader::text(r, QStringLiteral("consultName")));
}

void VideoRecordingThumb::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_info.isObject())
        Q_EMIT clicked(m_info.toObject());
}
