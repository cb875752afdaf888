// Runs the viewer suites inside a QApplication on the offscreen platform, with
// settings kept apart from the user's own.
#include "krellix2d/SnapshotMetaTypes.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quorvan");
    QApplication::setApplicationName("Krellix");
    QApplication::setApplicationVersion("2.0.3");
    krellix2d::registerSnapshotMetaTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
