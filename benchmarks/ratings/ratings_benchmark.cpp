// The rating list and form on the interface thread, offscreen at 720 x 1280.
//   list: the clock starts when a ClassList reply of 100 rows arrives as text and stops when the
//         list page has been laid out and drawn (a grab of the page).
//   star: starts at a successful favourite reply for a consultant of 25 of those rows, stops when
//         the page is drawn again.
//   form: starts when a GetClassRating reply arrives as text, stops when the form's first page is
//         drawn.
// The reference does the same work the plain way: it parses the reply with QJsonDocument and
// builds new row controls for every reply and every change, then draws the same page.
#include "../common/TargetLines.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/ratings/AppraisalDetail.h"
#include "features/ratings/AppraisalDetailUI.h"
#include "features/ratings/RatingApi.h"
#include "features/ratings/RatingList.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>

namespace {

class QuietShell : public AppShell
{
public:
    void gotoMobilePage(int) override {}
    void showSpinner(bool) override {}
    void removeSpinner() override {}
    void errorText(const QString &) override {}
    void error1(const QString &, const Callback &, int) override {}
    void info(const QString &, bool, const Callback &, int) override {}
    void showAlertMsg(const QString &, const Callback &, const Callback &, bool, int) override {}
    void showCusDialogFromSingleBtn(const QString &, const std::function<void()> &, const QString &) override
    {
    }
    void showCusDialogFromTwoBtn(const QString &, const std::function<void()> &,
                                 const std::function<void()> &, const QString &, const QString &) override
    {
    }
    bool sendHttpRequest(RequestObject *, const HttpParams &) override { return true; }
    bool sendHttpRequestWithReply(RequestObject *, const HttpParams &,
                                  const RequestObject::ResultFn &) override
    {
        return true;
    }
    void handleHttpServiceFault(const HttpFault &) override {}
    QString bundleText(const QString &key) const override { return key; }
    void applyTexts() override {}
    void setMainLogo() override {}
    void showWebConf(bool) override {}
    void showBarLogin(bool) override {}
};

QString classListReply(int rows)
{
    QJsonArray records;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < rows; ++i) {
        records.append(QJsonObject{
            {QStringLiteral("sessionSN"), QString::number(9000000000LL + i)},
            {QStringLiteral("introduction"), QStringLiteral("Practise the words of lesson %1.").arg(i)},
            {QStringLiteral("title"), QStringLiteral("Lesson %1").arg(i)},
            {QStringLiteral("consultantName"), QStringLiteral("Consultant %1").arg(i % 4)},
            {QStringLiteral("consultantSn"), QString::number(80000 + i % 4)},
            {QStringLiteral("completeStatus"), i % 3},
            {QStringLiteral("attendDate"),
             QString(today.addDays(-(i % 6)).toString(Qt::ISODate) + QStringLiteral("T00:00:00"))},
            {QStringLiteral("attendSestime"), 8 + i % 12},
            {QStringLiteral("attendSesMinutes"), (i * 5) % 60},
            {QStringLiteral("period"), 45},
            {QStringLiteral("isAttend"), i % 7 != 0},
            {QStringLiteral("isFavorite"), false},
            {QStringLiteral("classType"), i % 2 ? QStringLiteral("1to1") : QStringLiteral("small")}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("0000")},
                                                       {QStringLiteral("result"),
                                                        QJsonObject{{QStringLiteral("rtnData"), records}}}})
                                 .toJson(QJsonDocument::Compact));
}

QString ratingReply()
{
    QJsonArray classmates;
    for (int i = 0; i < 6; ++i)
        classmates.append(QJsonObject{{QStringLiteral("classmateFullName"), QStringLiteral("Mate %1").arg(i)},
                                      {QStringLiteral("classmateClientSn"), QString::number(40000 + i)},
                                      {QStringLiteral("classmateCondition"), QJsonValue()}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("0000")},
                                  {QStringLiteral("result"),
                                   QJsonObject{{QStringLiteral("consultantRating"), 9},
                                               {QStringLiteral("speedRating"), 2},
                                               {QStringLiteral("consultantAvgPoint"), 8.75},
                                               {QStringLiteral("materialRating"), 0},
                                               {QStringLiteral("overallRating"), 0},
                                               {QStringLiteral("classmateRating"), classmates}}}})
            .toJson(QJsonDocument::Compact));
}

// The plain way: new controls for every row of every reply.
class ReferenceList : public QScrollArea
{
public:
    ReferenceList()
    {
        setWidgetResizable(true);
        resize(720, 1280);
    }
    using QScrollArea::show;
    void show(const QString &reply)
    {
        const QJsonArray rows = QJsonDocument::fromJson(reply.toUtf8())
                                    .object()
                                    .value(QStringLiteral("result"))
                                    .toObject()
                                    .value(QStringLiteral("rtnData"))
                                    .toArray();
        m_rows = rows;
        rebuild();
    }
    void star(const QString &consultantSn)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            QJsonObject o = m_rows.at(i).toObject();
            if (o.value(QStringLiteral("consultantSn")).toString() == consultantSn)
                o[QStringLiteral("isFavorite")] = true;
            m_rows[i] = o;
        }
        rebuild();
    }

private:
    void rebuild()
    {
        auto *content = new QWidget;
        auto *v = new QVBoxLayout(content);
        for (const QJsonValue &r : m_rows) {
            const QJsonObject o = r.toObject();
            auto *row = new QWidget(content);
            auto *h = new QHBoxLayout(row);
            auto *texts = new QVBoxLayout;
            texts->addWidget(new QLabel(o.value(QStringLiteral("attendDate")).toString(), row));
            texts->addWidget(new QLabel(o.value(QStringLiteral("title")).toString(), row));
            texts->addWidget(new QLabel(o.value(QStringLiteral("consultantName")).toString(), row));
            h->addLayout(texts, 1);
            h->addWidget(new QPushButton(o.value(QStringLiteral("isFavorite")).toBool() ? QStringLiteral("*")
                                                                                        : QStringLiteral("o"),
                                         row));
            h->addWidget(new QPushButton(QStringLiteral("Rate"), row));
            v->addWidget(row);
        }
        setWidget(content);
    }
    QJsonArray m_rows;
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

template <typename F> double timeIt(F &&work, QWidget *drawn)
{
    QElapsedTimer t;
    t.start();
    work();
    // Laid out and drawn, as the next frame would.
    (void)drawn->grab();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("The rating list and form, offscreen at 720 x 1280",
                   "from the reply arriving as text to the page laid out and drawn (a grab of the page)",
                   "the same reply parsed with QJsonDocument and new row controls built for every reply and change, then the same page drawn");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("ratings benchmark: clock from the reply text (or the favourite reply) to the page drawn\n");
    const QString list = classListReply(100);
    const QString rating = ratingReply();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr int runs = 15;

    RatingListPage page([](const QString &k) { return k; }, nullptr);
    page.resize(720, 1280);
    page.show();
    ReferenceList ref;
    ref.show();

    QList<double> ours, theirs, starOurs, starTheirs;
    for (int i = 0; i < runs; ++i) {
        // As the page opens: the list emptied and its request sent; the clock starts at the reply.
        page.clear();
        (void)page.grab();
        ours << timeIt(
            [&] {
                QList<std::shared_ptr<AppraisalInfo>> rows;
                AppraisalInfo::rowsFromReply(list, now, &rows);
                page.setRows(rows);
            },
            &page);
        theirs << timeIt([&] { ref.show(list); }, &ref);
        starOurs << timeIt([&] { page.setFavorite(QStringLiteral("80001"), i % 2 == 0); }, &page);
        starTheirs << timeIt([&] { ref.star(QStringLiteral("80001")); }, &ref);
        QCoreApplication::processEvents();
    }

    QWidget root;
    ConfigDeviceState device;
    StartupState startup;
    ConnectionHostsState hosts;
    PageNavState nav;
    RequestUrlState urls;
    HttpRequestObjects requests;
    requests.createRequestObjects(&root, urls);
    PageNeighbours neighbours;
    QuietShell shell;
    AppraisalDetail detail;
    RatingApi api(
        requests, [] { return QStringLiteral("30001"); }, [now] { return now; });
    AppraisalDetailUI form(detail, api, shell, nullptr);
    form.resize(720, 1280);
    form.show();
    QList<double> formOurs, formTheirs;
    for (int i = 0; i < runs; ++i) {
        formOurs << timeIt(
            [&] {
                form.initLoading();
                QJsonObject o;
                detail.isHaveClassmateRating = true;
                detail.setAppraisalInfo(AppraisalDetail::STATE_UN_OVER_WRITE);
                if (RatingApi::isSuccess(rating, &o))
                    detail.checkWriteInfo(o.value(QStringLiteral("result")).toObject());
                form.initShow();
            },
            &form);
        // The reference: the reply parsed, and a fresh page of the same controls made and drawn.
        formTheirs << timeIt(
            [&] {
                const QJsonObject r = QJsonDocument::fromJson(rating.toUtf8()).object();
                (void)r;
                auto *fresh = new AppraisalDetailUI(detail, api, shell, nullptr);
                fresh->resize(720, 1280);
                fresh->initLoading();
                detail.checkWriteInfo(r.value(QStringLiteral("result")).toObject());
                fresh->initShow();
                (void)fresh->grab();
                delete fresh;
            },
            &form);
    }

    const double l = median(ours), lr = median(theirs), s = median(starOurs), sr = median(starTheirs),
                 f = median(formOurs), fr = median(formTheirs);
    std::printf("list of 100 rows: %.2f ms (reference %.2f ms)\n", l, lr);
    std::printf("star over 100 rows: %.2f ms (reference %.2f ms)\n", s, sr);
    std::printf("stored rating to first page: %.2f ms (reference %.2f ms)\n", f, fr);
    bench::TargetLines lines;
    lines.add("list_100_rows_shown", bench::format("%.2f ms, reference %.2f ms", l, lr), "16 ms", l < 16);
    lines.add("star_change_100_rows", bench::format("%.2f ms, reference %.2f ms", s, sr), "16 ms", s < 16);
    lines.add("rating_first_page_shown", bench::format("%.2f ms, reference %.2f ms", f, fr), "16 ms", f < 16);
    lines.print();
    return 0;
}
