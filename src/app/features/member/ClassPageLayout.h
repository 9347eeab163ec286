#pragma once

#include <QString>

class QWidget;
class SignInPages;
struct AppContext;
struct LumoraControls;

// The class page's two layouts: the demonstration's (the attendee panel beside the video) and
// the member's (the chat column), over the named parts of the page it adds where missing.
class ClassPageLayout
{
public:
    ClassPageLayout(AppContext &context, LumoraControls &controls, SignInPages &pages);

    void changeLayout(bool demoLayout);
    // A named part of the class page, created there when the page has none yet.
    QWidget *classPagePart(const QString &name);

private:
    AppContext &m_ctx;
    LumoraControls &ui;
    SignInPages &m_pages;
};
