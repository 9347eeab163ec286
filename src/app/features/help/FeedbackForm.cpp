/*
 * Lays out a rating form inside a host panel, with sliders from 1 to 10, plain-text areas and two
 * buttons. show() stores the caller's callbacks, clears earlier input, refreshes the labels and
 * brings up the panel. A tap on either button goes through press(), which runs the matching
 * callback and hides the panel. Callbacks get no arguments, so they read the answers from the
 * form's public widgets.
 */
#include "features/help/FeedbackForm.h"

#include "widgets/SliderSkins.h"
#include "widgets/TapLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>

FeedbackForm::FeedbackForm(QWidget *panel) : QWidget(panel), m_panel(panel)
{
    setObjectName(QStringLiteral("feedbackForm"));
    // A widget holds one layout at a time, so a layout the panel already has is reused.
    if (!panel->layout())
        new QVBoxLayout(panel);
    panel->layout()->addWidget(this);
    auto *column = new QVBoxLayout(this);
    // These helpers append to the column as they are called, so the order of the calls below is
    // the order on screen.
    const auto label = [this, column](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        column->addWidget(l);
        return l;
    };
    const auto slider = [this, column](const char *name) {
        auto *s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(1, 10);
        new HSliderSkin(s);
        column->addWidget(s);
        return s;
    };
    const auto area = [this, column](const char *name) {
        auto *t = new QTextEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        // What the member writes is plain text.
        t->setAcceptRichText(false);
        column->addWidget(t);
        return t;
    };
    lblTeachingQ = label("lblTeachingQ");
    hsTeachingPositionBar = slider("hsTeachingPositionBar");
    lblMatQ = label("lblMatQ");
    hsMaterialPositionBar = slider("hsMaterialPositionBar");
    lblCommQ = label("lblCommQ");
    hsCommPositionBar = slider("hsCommPositionBar");
    lblConFeedback = label("lblConFeedback");
    lblSug = label("lblSug");
    txtSuggestion = area("txtSuggestion");
    lblPraise = label("lblPraise");
    txtSuggestion1 = area("txtSuggestion1");
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("grpBottomConfirm"));
    auto *buttons = new QHBoxLayout(row);
    btnSend = new TapLabel(QString(), row);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnCancel = new TapLabel(QString(), row);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (TapLabel *b : {btnSend, btnCancel}) {
        b->setAlignment(Qt::AlignCenter);
        buttons->addWidget(b);
    }
    column->addWidget(row);
    // The member is looked up at the tap, so show() can replace the callbacks without
    // reconnecting.
    connect(btnSend, &TapLabel::clicked, this, [this] { press(m_ok); });
    connect(btnCancel, &TapLabel::clicked, this, [this] { press(m_cancel); });
    reset();
}

QString FeedbackForm::formatFeedbackDatatip(double value)
{
    // The cast cuts off the fraction and does not round: 7.9 gives "7".
    return QString::number(qint64(value));
}

void FeedbackForm::setLabels()
{
    if (!bundleText)
        return;
    // A key need not match its widget's name: lblTeachingQ takes its text from "lblConQ".
    const struct
    {
        QLabel *label;
        const char *key;
    } texts[] = {{lblTeachingQ, "lblConQ"}, {lblMatQ, "lblMatQ"},
                 {lblCommQ, "lblCommQ"},    {lblConFeedback, "lblFeedback"},
                 {lblSug, "lblSug"},        {lblPraise, "lblPraise"},
                 {btnSend, "btnOK"},        {btnCancel, "btnCancel"}};
    for (const auto &t : texts)
        t.label->setText(bundleText(QString::fromLatin1(t.key)));
}

void FeedbackForm::reset()
{
    for (QSlider *s : {hsTeachingPositionBar, hsMaterialPositionBar, hsCommPositionBar})
        s->setValue(9);
    txtSuggestion->clear();
    txtSuggestion1->clear();
}

void FeedbackForm::show(const Callback &ok, const Callback &cancel)
{
    m_ok = ok;
    m_cancel = cancel;
    reset();
    setLabels();
    // The qualifier is needed: a bare show() would call this method again without end.
    QWidget::show();
    // A panel the page layout has not placed yet covers its parent, so the form can be filled.
    if (m_panel->size().isEmpty() && m_panel->parentWidget())
        m_panel->setGeometry(m_panel->parentWidget()->rect());
    m_panel->show();
    m_panel->raise();
}

void FeedbackForm::closeFeedbackForm()
{
    m_panel->hide();
}

void FeedbackForm::press(Callback &callback)
{
    // The callback reads the form while it is still open.
    const Callback run = callback;
    // The copy runs, so a callback that calls show() and replaces the stored ones does not
    // overwrite the object being called. The panel is hidden afterwards even then.
    run();
    closeFeedbackForm();
}
