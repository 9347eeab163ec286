#include "features/ratings/AnswerOptions.h"

void CheckBoxOptionList::addOptions(const QStringList &codes)
{
    for (const QString &c : codes)
        m_boxes.append(std::make_shared<CheckBoxOption>(c));
}

void CheckBoxOptionList::setOptionHaveSelected(const QString &code, bool flag)
{
    for (const auto &b : m_boxes) {
        if (b->option() == code) {
            b->selected = flag;
            return;
        }
    }
}

bool CheckBoxOptionList::getIsSelectOption(const QString &code) const
{
    for (const auto &b : m_boxes) {
        if (b->option() == code)
            return b->selected;
    }
    return false;
}

IAppraisalOption *CheckBoxOptionList::childFor(const QString &code) const
{
    for (const auto &m : m_children) {
        if (m.mapValue == code)
            return m.mapOption;
    }
    return nullptr;
}

QString CheckBoxOptionList::getReturnStr() const
{
    QStringList parts;
    for (const auto &b : m_boxes) {
        if (!b->selected)
            continue;
        parts << b->option();
        if (IAppraisalOption *child = childFor(b->option()))
            parts << child->getReturnStr();
    }
    return parts.join(QLatin1Char(','));
}

void CheckBoxOptionList::setDefault()
{
    for (const auto &b : m_boxes)
        b->setDefault();
    for (const auto &m : m_children)
        m.mapOption->setDefault();
}

void CheckBoxOptionList::setSubValue(const QString &code)
{
    for (const auto &b : m_boxes)
        b->setSubValue(code);
    for (const auto &m : m_children)
        m.mapOption->setSubValue(code);
}

bool CheckBoxOptionList::isOver() const
{
    bool any = false;
    for (const auto &b : m_boxes)
        any = any || b->selected;
    if (!any)
        return false;
    for (const auto &b : m_boxes) {
        if (!b->selected)
            continue;
        if (IAppraisalOption *child = childFor(b->option()); child && !child->isOver())
            return false;
    }
    return true;
}

IAppraisalOption *RadioOption::childFor(const QString &code) const
{
    for (const auto &m : m_children) {
        if (m.mapValue == code)
            return m.mapOption;
    }
    return nullptr;
}

QString RadioOption::getReturnStr() const
{
    if (checkIsDefault())
        return {};
    if (IAppraisalOption *child = childFor(currentOption))
        return currentOption + QLatin1Char(',') + child->getReturnStr();
    return currentOption;
}

void RadioOption::setDefault()
{
    currentOption = defaultOption;
    for (const auto &m : m_children)
        m.mapOption->setDefault();
}

void RadioOption::setSubValue(const QString &code)
{
    if (m_options.contains(code)) {
        currentOption = code;
        return;
    }
    for (const auto &m : m_children)
        m.mapOption->setSubValue(code);
}

bool RadioOption::isOver() const
{
    if (checkIsDefault())
        return false;
    IAppraisalOption *child = childFor(currentOption);
    return child ? child->isOver() : true;
}

ClassmateInfo::ClassmateInfo()
{
    computerRadioOption.addOptions({QStringLiteral("S1"), QStringLiteral("A"), QStringLiteral("B")});
    computerBadCheckOptions.addOptions({QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4"),
                                        QStringLiteral("S5"), QStringLiteral("S6")});
    const QList<QPair<QString, RadioOption *>> pairs{{QStringLiteral("S2"), &echoRadioOption},
                                                     {QStringLiteral("S3"), &soundRadioOption},
                                                     {QStringLiteral("S4"), &vedioRadioOption},
                                                     {QStringLiteral("S5"), &volumeRadioOption},
                                                     {QStringLiteral("S6"), &environmentRadioOption}};
    for (const auto &[code, radio] : pairs) {
        radio->addOptions({code + QLatin1Char('C'), code + QLatin1Char('S')});
        computerBadCheckOptions.addChildOptionMap({code, radio});
    }
    computerRadioOption.addChildOptionMap({QStringLiteral("B"), &computerBadCheckOptions});

    performanceRadioOption.addOptions({QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("B")});
    performanceBadCheckOptions.addOptions({QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"),
                                           QStringLiteral("P9"), QStringLiteral("P5"), QStringLiteral("P6"),
                                           QStringLiteral("P7"), QStringLiteral("P8"), QStringLiteral("P10"),
                                           QStringLiteral("P11")});
    performanceRadioOption.addChildOptionMap({QStringLiteral("B"), &performanceBadCheckOptions});
}

void ClassmateInfo::setDefault()
{
    computerRadioOption.setDefault();
    performanceRadioOption.setDefault();
}
