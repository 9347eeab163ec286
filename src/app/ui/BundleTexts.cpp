#include "ui/BundleTexts.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

QString BundleTexts::text(const QString &key) const
{
    return m_model->text(key);
}

QString BundleTexts::nameFor(int langId)
{
    switch (langId) {
    case KavantConstants::ENGLISH_ID:
        return KavantConstants::ENGLISH;
    case KavantConstants::CHINESE_SIMPLIFIED_ID:
        return KavantConstants::CHINESE_SIMPLIFIED;
    default:
        return KavantConstants::CHINESE_TRADITIONAL;
    }
}

void BundleTexts::applyTo(const QList<QWidget *> &widgets) const
{
    for (QWidget *w : widgets) {
        // Both keys are dynamic properties: asking for them by name would first search every
        // declared property of the control's classes.
        const QList<QByteArray> names = w->dynamicPropertyNames();
        if (names.isEmpty())
            continue;
        const QString key = names.contains("bundleKey") ? w->property("bundleKey").toString() : QString();
        if (!key.isEmpty()) {
            if (auto *label = qobject_cast<QLabel *>(w))
                label->setText(text(key));
            else if (auto *button = qobject_cast<QPushButton *>(w))
                button->setText(text(key));
        }
        const QString placeholder =
            names.contains("bundlePlaceholder") ? w->property("bundlePlaceholder").toString() : QString();
        if (!placeholder.isEmpty()) {
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                edit->setPlaceholderText(text(placeholder));
        }
        const QString tip =
            names.contains("bundleToolTip") ? w->property("bundleToolTip").toString() : QString();
        if (!tip.isEmpty())
            w->setToolTip(text(tip));
    }
}

void BundleTexts::setToolTip(QWidget *control, const QString &key) const
{
    control->setProperty("bundleToolTip", key);
    control->setToolTip(text(key));
}
