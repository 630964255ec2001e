#include "displaybox.h"

#include <gtest/gtest.h>

namespace modcfg {
namespace {

TEST(DisplayBox, LongTextShowsItsBeginningInADisplayLine)
{
    QWidget window;
    QLineEdit *display = makeDisplayLine(QStringLiteral("txtPName"), &window);
    QLineEdit editable(&window);
    const QString text =
        QStringLiteral("A module name moderately long so that it does not fit in the box");
    display->resize(80, display->sizeHint().height());
    syncText(display, text);
    syncText(&editable, text);
    EXPECT_EQ(display->text(), text);
    EXPECT_EQ(display->cursorPosition(), 0);
    // A box the technician types into keeps its cursor after the text.
    EXPECT_EQ(editable.cursorPosition(), text.size());
    // The display box holds the whole text as its tooltip, as the
    // characters it is.
    EXPECT_EQ(display->toolTip(), text);
    EXPECT_TRUE(editable.toolTip().isEmpty());
    syncText(display, QStringLiteral("<b>VIN</b>\x01"));
    EXPECT_EQ(display->toolTip(),
              QStringLiteral("<p style=\"white-space:pre\">&lt;b&gt;VIN&lt;/b&gt;\\x01</p>"));
}

} // namespace
} // namespace modcfg
