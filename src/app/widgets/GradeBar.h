#pragma once

#include <QWidget>

// One skill's grade bar on the session intro card: level n of 1 to 12 shows grade-bar picture n
// (drawn as n filled steps of twelve); any other level shows no picture.
class GradeBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLevel = 12;

    explicit GradeBar(QWidget *parent = nullptr);

    void setLevel(int level);
    int level() const { return m_level; }
    // "gradeBar9" for level 9; empty when no picture shows.
    QString pictureName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_level = 0;
};
