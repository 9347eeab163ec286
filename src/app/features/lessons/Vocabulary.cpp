// The vocabulary preview of a lesson's material: the words as a list, the chosen word with its
// explanation, and its pronunciation. Texts of the reply are escaped before the explanation's
// markup is built, so a word can never add markup of its own.
#include "features/lessons/Vocabulary.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/classroom/ClassroomController.h"
#include "features/lessons/RemoteMedia.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScroller>
#include <QTextEdit>
#include <QVBoxLayout>

#include <charconv>

namespace {

// Scales a design size by dpiRate and rounds it, with 1 as the floor so a small size never becomes
// zero. At a rate of 1.5, 14 gives 21; at 0.02, 20 gives 0.4, which rounds to 0 and is raised to
// 1.
int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

// One line of the explanation: the escaped text at that size, then a line break.
QString line(double size, double scale, const QString &text)
{
    // displayMarkup matches this exact tag form, so a change to the tag here needs the same change
    // in its pattern. The escaping turns each "<" of the text into an entity, which leaves the
    // tags written here as the only ones it can find.
    return QStringLiteral("<font size=") + Vocabulary::fontSizeText(size * scale) + QLatin1Char('>') +
           text.toHtmlEscaped() + QStringLiteral("</font><br>");
}

// The explanation as the text control draws it: each font size as a pixel size at the page's
// scale, where the markup's body size (20) is the app's body text and its title (32) a title.
QString displayMarkup(const QString &markup)
{
    // The class of characters includes "e", "+" and "-" because fontSizeText may write a very
    // large or small size with an exponent.
    static const QRegularExpression font(QStringLiteral("<font size=([0-9.e+-]+)>"));
    QString out;
    qsizetype at = 0;
    // The markup between two matches is copied unchanged; "at" holds the end of the last match.
    for (auto it = font.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += markup.mid(at, m.capturedStart() - at);
        // A title of 32 built at a dpiRate of 1.5 stands in the markup as 48, and 48 times 0.7 is
        // 33.6, drawn as 34px.
        const double size = m.captured(1).toDouble() * Vocabulary::EXPLANATION_DISPLAY_SCALE;
        out += QStringLiteral("<span style=\"font-size:%1px\">").arg(qMax(1, qRound(size)));
        at = m.capturedEnd();
    }
    // The tail after the last tag, or the whole markup when no tag matched.
    out += markup.mid(at);
    out.replace(QStringLiteral("</font>"), QStringLiteral("</span>"));
    return out;
}

} // namespace

Vocabulary::Vocabulary(LessonRoom &room, QObject *parent) : LessonPiece(room, parent) {}

// std::to_chars ignores the locale, so the decimal separator is a point whatever the user's
// language. It writes no terminating zero, hence the length taken from r.ptr. A size of 32 gives
// "32" and 22.5 gives "22.5".
QString Vocabulary::fontSizeText(double size)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, size);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Builds the lines in a fixed order: the title, three lines for each definition, then the
// examples. A word without a "define" array yields an empty one, so its loop adds nothing.
QString Vocabulary::explanationMarkup(const QJsonObject &word, const QString &wordTitle,
                                      const QString &exampleTitle, double scale)
{
    QString out = line(32, scale, wordTitle + QLatin1Char(':'));
    for (const QJsonValue &d : word.value(QStringLiteral("define")).toArray()) {
        out += line(20, scale, JsonReader::text(d, QStringLiteral("speech")));
        out += line(24, scale, JsonReader::text(d, QStringLiteral("name")));
        out += line(20, scale, JsonReader::text(d, QStringLiteral("EnglishDescription")));
    }
    const QJsonArray examples = word.value(QStringLiteral("sentence")).toArray();
    // The examples heading is written only when at least one example follows it.
    if (!examples.isEmpty()) {
        out += line(20, scale, exampleTitle);
        for (const QJsonValue &e : examples) {
            out += line(20, scale, JsonReader::text(e, QStringLiteral("English")));
            out += line(20, scale, JsonReader::text(e, QStringLiteral("description")));
        }
    }
    return out;
}

// Both loadVocabData and vocabData call this, so the page exists whichever runs first. lstVocab
// doubles as the mark that the page was built: later calls wire the shell controls and return,
// since a second pass would add another list and header.
void Vocabulary::ensureVocabPage()
{
    wireShellControls();
    if (lstVocab)
        return;
    QWidget *page = ui.vboxVocabViewer;
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    if (!v)
        v = new QVBoxLayout(page);
    auto *words = new QScrollArea(page);
    words->setObjectName(QStringLiteral("lstVocabScroller"));
    words->setWidgetResizable(true);
    words->setFrameShape(QFrame::NoFrame);
    words->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    words->setFixedHeight(px(56));
    // The vertical scroll bar is off, so the list can also be moved by dragging with the left
    // button.
    QScroller::grabGesture(words->viewport(), QScroller::LeftMouseButtonGesture);
    // It needs no parent here because setWidget hands it to the scroll area, which then owns it.
    lstVocab = new QWidget;
    lstVocab->setObjectName(QStringLiteral("lstVocab"));
    auto *row = new QHBoxLayout(lstVocab);
    row->setContentsMargins(0, 0, 0, 0);
    words->setWidget(lstVocab);
    v->insertWidget(0, words);
    words->show();
    // The chosen word with its speaker, then its explanation.
    auto *head = new QWidget(page);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    // Moving a widget to a new parent hides it, which is why the word, the speaker and the
    // explanation each get a show() further down.
    ui.vocabulary->setParent(head);
    ui.vocabulary->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: 600; color: #1F2329;").arg(px(26)));
    ui.vocabSpeaker->setParent(head);
    ui.vocabSpeaker->setFixedSize(px(44), px(44));
    ui.vocabSpeaker->setCursor(Qt::PointingHandCursor);
    if (!ui.vocabSpeaker->hasPicture()) {
        auto *glyph = new QLabel(QStringLiteral("\u266A"), ui.vocabSpeaker);
        glyph->setObjectName(QStringLiteral("vocabSpeakerGlyph"));
        glyph->setAlignment(Qt::AlignCenter);
        // The radius of 22 is half the 44 side, so the square label is drawn as a disc.
        glyph->setStyleSheet(QStringLiteral("background: #AB0303; color: white; border-radius: %1px;"
                                            " font-size: %2px;").arg(px(22)).arg(px(20)));
        glyph->setGeometry(0, 0, px(44), px(44));
        // The glyph covers the whole speaker; without this it would take the clicks meant for the
        // speaker below.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // While a pronunciation is fetched or plays, the speaker says so beside it.
    auto *playing = new QLabel(text("lblVocabPlaying", "Playing..."), head);
    playing->setObjectName(QStringLiteral("vocabSpeakerPlaying"));
    playing->setStyleSheet(QStringLiteral("color: #AB0303; font-size: %1px;").arg(px(14)));
    playing->hide();
    // The text is read from the bundle again on each change, so it follows the current language.
    // The glyph is looked up by name because it exists only when the speaker has no picture.
    // setStyleSheet replaces the whole sheet, so radius and size are repeated along with the new
    // colour.
    connect(m_room.sounds, &SoundFetcher::playingChanged, playing, [this, playing](bool on) {
        playing->setText(text("lblVocabPlaying", "Playing..."));
        playing->setVisible(on);
        if (auto *glyph = ui.vocabSpeaker->findChild<QLabel *>(QStringLiteral("vocabSpeakerGlyph")))
            glyph->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: %2px;"
                                                " font-size: %3px;")
                                     .arg(on ? QStringLiteral("#E06060") : QStringLiteral("#AB0303"))
                                     .arg(px(22))
                                     .arg(px(20)));
    });
    h->addWidget(ui.vocabulary);
    h->addWidget(ui.vocabSpeaker);
    h->addWidget(playing);
    h->addStretch(1);
    v->insertWidget(1, head);
    head->show();
    ui.vocabulary->show();
    ui.vocabSpeaker->show();
    ui.richTxt->setParent(page);
    // Lifts any width limits the control already carries, so the layout alone decides its width.
    ui.richTxt->setMinimumWidth(0);
    ui.richTxt->setMaximumWidth(QWIDGETSIZE_MAX);
    // Only the explanation has a stretch factor among these three rows, so it takes the spare
    // height.
    v->insertWidget(2, ui.richTxt, 1);
    ui.richTxt->show();
    // The word reaches this label unescaped from the reply; as plain text, a "<" in it is shown
    // and not read as markup.
    ui.vocabulary->setTextFormat(Qt::PlainText);
    ui.richTxt->setReadOnly(true);
    ui.richTxt->setAcceptRichText(true);
}

void Vocabulary::loadVocabData()
{
    using K = KavantConstants;
    ensureVocabPage();
    m_shell.showSpinner();
    const QString language = text("lbUrlArgsLanguage", "en");
    // Each opening takes the next number, and the reply handler compares its own copy with the
    // latest. If openings 1 and 2 overlap, the reply to 1 finds 2 here and its words are not used.
    const quint64 request = ++m_vocabRequest;
    sendRequest(m_ctx.requests.vocabService, m_ctx.urls.vocabServiceURL,
                QStringLiteral("http://") + K::LUMORA_VOCAB_API_HOST,
                {{QStringLiteral("materialSn"), m_classroom.materialPreviewNum},
                 {QStringLiteral("clientSn"), QString::number(m_member.clientSn)},
                 {QStringLiteral("wordCount"), QStringLiteral("100")},
                 {QStringLiteral("scope"), QStringLiteral("7")},
                 {QStringLiteral("language"), language},
                 {QStringLiteral("brandId"), K::APP_TYPE == K::MESTREL_ON_THE_GO_APP ? QStringLiteral("2")
                                                                                      : QStringLiteral("1")}},
                [this, request](const QString &reply) {
                    // The words of an earlier opening are dropped.
                    if (request == m_vocabRequest)
                        vocabData(reply);
                    Q_EMIT vocabShown();
                },
                [this](const HttpFault &) { Q_EMIT vocabShown(); });
}

// An empty reply only removes the spinner and leaves the earlier words in place; any other reply
// replaces the list.
void Vocabulary::vocabData(const QString &reply)
{
    ensureVocabPage();
    if (reply.isEmpty()) {
        m_shell.removeSpinner();
        return;
    }
    const QJsonArray words = replyArray(reply);
    vocabItemList = {};
    const QString title = text("lbExplanationTitle", "Explanation");
    const QString wordTitle = text("lbExplanationWordTitle", "Word");
    const QString exampleTitle = text("lbExplanationExampleTitle", "Examples");
    for (const QJsonValue &w : words) {
        const QJsonObject word = w.toObject();
        // The explanation is built once per word here, at the dpiRate and with the bundle titles
        // of this moment, so choosing a word later only reads the stored text.
        vocabItemList.append(QJsonObject{
            {QStringLiteral("vocab"), JsonReader::text(word, QStringLiteral("name"))},
            {QStringLiteral("mp3Url"), JsonReader::text(word, QStringLiteral("mp3"))},
            {QStringLiteral("exp"), title},
            {QStringLiteral("content"), explanationMarkup(word, wordTitle, exampleTitle, LayoutScale::dpiRate)}});
    }
    m_shell.removeSpinner();
    // An empty list passes -1, meaning no chip is selected; otherwise chip 0 is marked and
    // chooseVocab(0) below shows the matching word.
    fillDayChips(lstVocab, QStringLiteral("lstVocab_"), vocabItemList, vocabItemList.isEmpty() ? -1 : 0,
                 [this](int i) { chooseVocab(i); }, QStringLiteral("vocab"));
    if (!vocabItemList.isEmpty())
        chooseVocab(0);
}

// Copies the entry into the public fields that playVocab and the page use; an index outside the
// list changes nothing. htmlTextAsHTML keeps the markup's own sizes, and only the copy given to
// the control goes through displayMarkup.
void Vocabulary::chooseVocab(int index)
{
    if (index < 0 || index >= vocabItemList.size())
        return;
    const QJsonObject entry = vocabItemList[index].toObject();
    htmlTextAsHTML = JsonReader::text(entry, QStringLiteral("content"));
    vocabMp3URL = JsonReader::text(entry, QStringLiteral("mp3Url"));
    vocab = JsonReader::text(entry, QStringLiteral("vocab"));
    ui.vocabulary->setText(vocab);
    ui.richTxt->setHtml(displayMarkup(htmlTextAsHTML));
}

void Vocabulary::playVocab()
{
    // The address is empty until a word has been chosen.
    if (vocabMp3URL.isEmpty())
        return;
    m_room.sounds->play(vocabMp3URL);
}
