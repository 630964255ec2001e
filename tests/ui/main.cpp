// The window tests need a QApplication before the first widget exists.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("modcfg"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
