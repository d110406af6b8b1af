// The main() of a Qt test program whose tests want a QGuiApplication and nothing else set up first. It is
// linked from a library, so a program that needs more (an audio backend chosen, a sound server started)
// defines its own main() and keeps it.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // test discovery runs without the test environment
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
