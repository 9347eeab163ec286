#pragma once

#include <QStringList>

struct CheckedRoutes;
class LessonBook;

// The video review API ("/SelectedVideoAPI/VideoRecordingAPP/..."), the video library
// ("/recording/services/list.ashx", and the edition-one path) and the vocabulary preview
// ("/smarttv/webapi/vocabulary/1/preview"), with the pictures and sounds they name
// ("/lessons/materials/", "/recording/thumbs/", "/vocab/audio/": made at build time, served from
// the roots first and then from the generated folder).
void addContentRoutes(CheckedRoutes &routes, LessonBook *book, const QStringList &roots);
