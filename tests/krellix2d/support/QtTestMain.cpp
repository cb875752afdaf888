// Runs the viewer suites inside a QApplication on the offscreen platform, with
// settings kept apart from the user's own.
#include "krellix2d/SnapshotMetaTypes.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KRELLIX_LSAN_DISABLE() __lsan_disable()
#define KRELLIX_LSAN_ENABLE() __lsan_enable()
#else
#define KRELLIX_LSAN_DISABLE()
#define KRELLIX_LSAN_ENABLE()
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // Qt 5.15's platform plugins never free the screen and cursor they make
    // when the application starts; that is not ours to report.
    KRELLIX_LSAN_DISABLE();
    QApplication app(argc, argv);
    KRELLIX_LSAN_ENABLE();
    QApplication::setOrganizationName("Quorvan");
    QApplication::setApplicationName("Krellix");
    QApplication::setApplicationVersion("2.0.3");
    krellix2d::registerSnapshotMetaTypes();
    // CTest runs suites side by side; each process gets a settings store of its own.
    QTemporaryDir settingsDirectory;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDirectory.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
