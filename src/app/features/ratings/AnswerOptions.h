#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One question's answer as a tree of small options: a choice can open a list of boxes, a box a
// further choice, a choice a free text. The tree gives the answer string the rating API takes,
// takes stored codes back one by one, resets itself and tells whether the answer is complete.
class IAppraisalOption
{
public:
    virtual ~IAppraisalOption() = default;
    virtual QString getReturnStr() const = 0;
    virtual void setDefault() = 0;
    // Takes one stored code; an option that does not own it passes it down. Only ever selects.
    virtual void setSubValue(const QString &code) = 0;
    virtual bool isOver() const = 0;
};

// A follow-up that a choice or box code opens.
struct AppraisalChildOptionMap
{
    QString mapValue;
    IAppraisalOption *mapOption = nullptr;
};

class CheckBoxOption : public IAppraisalOption
{
public:
    explicit CheckBoxOption(QString code) : m_option(std::move(code)) {}
    const QString &option() const { return m_option; }
    bool selected = false;

    QString getReturnStr() const override { return selected ? m_option : QString(); }
    void setDefault() override { selected = false; }
    void setSubValue(const QString &code) override
    {
        if (code == m_option)
            selected = true;
    }
    bool isOver() const override { return true; }

private:
    QString m_option;
};

class TextOption : public IAppraisalOption
{
public:
    QString textContext;

    // The text stands between the bars as typed: a "|" or "," in it is not escaped.
    QString getReturnStr() const override { return QStringLiteral("10|") + textContext + QLatin1Char('|'); }
    void setDefault() override { textContext.clear(); }
    void setSubValue(const QString &) override {}
    bool isOver() const override { return !textContext.isEmpty(); }
};

class CheckBoxOptionList : public IAppraisalOption
{
public:
    void addOptions(const QStringList &codes);
    void addChildOptionMap(AppraisalChildOptionMap map) { m_children.append(map); }
    void setOptionHaveSelected(const QString &code, bool flag);
    bool getIsSelectOption(const QString &code) const;
    int size() const { return int(m_boxes.size()); }

    QString getReturnStr() const override;
    void setDefault() override;
    void setSubValue(const QString &code) override;
    bool isOver() const override;

private:
    IAppraisalOption *childFor(const QString &code) const;
    QList<std::shared_ptr<CheckBoxOption>> m_boxes;
    QList<AppraisalChildOptionMap> m_children;
};

class RadioOption : public IAppraisalOption
{
public:
    QString currentOption;
    QString defaultOption;

    void addOptions(const QStringList &codes) { m_options += codes; }
    void addChildOptionMap(AppraisalChildOptionMap map) { m_children.append(map); }
    void setValue(const QString &code) { currentOption = code; }
    bool checkIsDefault() const { return currentOption.isEmpty(); }
    const QStringList &optionList() const { return m_options; }

    QString getReturnStr() const override;
    void setDefault() override;
    void setSubValue(const QString &code) override;
    bool isOver() const override;

private:
    IAppraisalOption *childFor(const QString &code) const;
    QStringList m_options;
    QList<AppraisalChildOptionMap> m_children;
};

// One classmate to rate, with the condition and performance trees.
class ClassmateInfo
{
public:
    ClassmateInfo();
    ClassmateInfo(const ClassmateInfo &) = delete;
    ClassmateInfo &operator=(const ClassmateInfo &) = delete;

    QString name;
    QString sn;

    RadioOption computerRadioOption;
    CheckBoxOptionList computerBadCheckOptions;
    RadioOption echoRadioOption;
    RadioOption soundRadioOption;
    RadioOption vedioRadioOption;
    RadioOption volumeRadioOption;
    RadioOption environmentRadioOption;
    RadioOption performanceRadioOption;
    CheckBoxOptionList performanceBadCheckOptions;

    void setDefault();
};
