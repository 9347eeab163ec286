#pragma once

#include <QList>
#include <QString>

class KavantModelLocator;
class QWidget;

// The texts of the loaded bundle: looked up by key, and given to the controls that carry a key
// of their own (the "bundleKey", "bundlePlaceholder" and "bundleToolTip" properties).
class BundleTexts
{
public:
    explicit BundleTexts(const KavantModelLocator *model) : m_model(model) {}

    // The text of a bundle key ("" when absent).
    QString text(const QString &key) const;
    void applyTo(const QList<QWidget *> &widgets) const;
    // A tool tip from the bundle: now, and again whenever a bundle comes in.
    void setToolTip(QWidget *control, const QString &key) const;
    // The bundle file of a language.
    static QString nameFor(int langId);

private:
    const KavantModelLocator *m_model;
};
