#pragma once

#include "features/lessons/LessonPiece.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QWidget;

// The vocabulary preview of a lesson's material: the words as chips, the chosen word with its
// explanation, and its pronunciation.
class Vocabulary : public LessonPiece
{
    Q_OBJECT
public:
    Vocabulary(LessonRoom &room, QObject *parent);

    void loadVocabData();
    void vocabData(const QString &text);
    void chooseVocab(int index);
    void playVocab();
    // The explanation's sizes as drawn, against the markup's (which keeps the wire sizes).
    static constexpr double EXPLANATION_DISPLAY_SCALE = 0.7;
    // A font size times the scale, written as the shortest text that reads back the same.
    static QString fontSizeText(double size);
    // The explanation of one word; every text from the reply or the bundle is escaped.
    static QString explanationMarkup(const QJsonObject &word, const QString &wordTitle,
                                     const QString &exampleTitle, double scale);

    QJsonArray vocabItemList;
    QString vocab;
    QString htmlTextAsHTML;
    QString vocabMp3URL;
    QWidget *lstVocab = nullptr;

Q_SIGNALS:
    // After each reply was handled (shown or dropped).
    void vocabShown();

private:
    void ensureVocabPage();
    quint64 m_vocabRequest = 0;
};
