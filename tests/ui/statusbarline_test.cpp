// The status line of the windows: every dot of a waiting exchange stays in
// its text, while the bar shows it a few times a second, elided, without
// ever asking for more room.

#include "statusbarline.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(StatusBarLine, KeepsEveryDotAndRepaintsAFewTimesASecond)
{
    QWidget window;
    auto *bar = new StatusBarLine(&window);
    window.resize(300, 40);
    bar->setGeometry(0, 0, 300, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter;
    for (QWidget *child : bar->findChildren<QWidget *>())
        child->installEventFilter(&counter);
    const QSize hint = bar->sizeHint();
    const QSize minimum = bar->minimumSizeHint();

    // A poll every 2 ms or so for a second and a half: a dot each.
    bar->setText(QStringLiteral("Waiting echo"));
    EXPECT_EQ(bar->shownText(), QStringLiteral("Waiting echo"));
    QElapsedTimer clock;
    clock.start();
    int dots = 0;
    while (clock.elapsed() < 1500) {
        bar->setText(bar->text() + QLatin1Char('.'));
        ++dots;
        QTest::qWait(2);
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(bar->text(), QStringLiteral("Waiting echo") + QString(dots, QLatin1Char('.')));
    EXPECT_EQ(bar->sizeHint(), hint);
    EXPECT_EQ(bar->minimumSizeHint(), minimum);
    // At most one repaint a quarter of a second (and the first at once),
    // however many dots came.
    EXPECT_LE(counter.paints, int(elapsed / StatusBarLine::RepaintIntervalMs) + 2);
    EXPECT_GT(dots, counter.paints);

    // The last text is shown once the interval has passed.
    bar->setText(QStringLiteral("No answer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->shownText() == bar->text(); }, 5000));
}

// A flow that keeps the event loop from running (a transfer whose blocks
// are acknowledged at once) still gets its texts shown, and painted, at the
// same pace.
TEST(StatusBarLine, ShowsAndPaintsTheLatestTextWithoutTheEventLoop)
{
    QWidget window;
    auto *bar = new StatusBarLine(&window);
    window.resize(300, 40);
    bar->setGeometry(0, 0, 300, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(2 * StatusBarLine::RepaintIntervalMs);
    PaintCounter counter;
    for (QWidget *child : bar->findChildren<QWidget *>())
        child->installEventFilter(&counter);

    bar->setText(QStringLiteral("Sending block: 1"));
    EXPECT_EQ(bar->shownText(), QStringLiteral("Sending block: 1"));
    const int paints = counter.paints;
    for (int block = 2; block <= 100; ++block) {
        bar->setText(QStringLiteral("Sending block: %1").arg(block));
        QThread::msleep(10); // no turn of the event loop
    }
    EXPECT_NE(bar->shownText(), QStringLiteral("Sending block: 1"));
    EXPECT_TRUE(bar->shownText().startsWith(QStringLiteral("Sending block: ")));
    EXPECT_GT(counter.paints, paints);
}

// The bar keeps to one line whatever breaks its text holds, and gives the
// text back as it was set.
struct BreakCase
{
    const char *name;
    const char *text;
    const char *shown;
};

void PrintTo(const BreakCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr BreakCase BreakCases[] = {
    {"cr_lf", "Update completed succesfully\r\n2048 bytes programmed",
     "Update completed succesfully 2048 bytes programmed"},
    {"lf", "first\nsecond", "first second"},
    {"cr", "first\rsecond", "first second"},
    {"none", "Scan for connected devices", "Scan for connected devices"},
};

class StatusBarLineBreaks : public testing::TestWithParam<BreakCase>
{
};

TEST_P(StatusBarLineBreaks, ShowsOneLine)
{
    const BreakCase &c = GetParam();
    StatusBarLine bar;
    bar.setText(QStringLiteral("Binary File was not downloaded"));
    const QSize oneLine = bar.sizeHint();

    const QString text = QString::fromLatin1(c.text);
    bar.setText(text);
    EXPECT_EQ(bar.text(), text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.shownText().toStdString() == c.shown; }, 5000))
        << bar.shownText().toStdString();
    EXPECT_EQ(bar.sizeHint(), oneLine);
}

INSTANTIATE_TEST_SUITE_P(Texts, StatusBarLineBreaks, testing::ValuesIn(BreakCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
