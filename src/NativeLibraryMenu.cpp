/*
 * Keeps the native-library choices in QSettings. The checkable action writes its state as soon as
 * it is toggled, and the limits dialog writes all three numbers only when accepted. getSettings
 * reads the stored values again on each call. Stored numbers are checked against the same ranges
 * the dialog's spin boxes allow, so a missing, non-numeric or out-of-range value falls back to the
 * NativeLibrarySettings default.
 */
#include "NativeLibraryMenu.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSettings>
#include <QSpinBox>

namespace {

// Keys in the settings store: IN_PROCESS holds a bool, the others whole numbers.
const char* const IN_PROCESS = "native/in_process";
const char* const TURN_DEADLINE = "native/turn_deadline_ms";
const char* const MEMORY = "native/memory_mib";
const char* const CPU = "native/cpu_seconds";

int storedNumber(const char* key, int fallback, int lowest, int highest)
{
    bool valid = false;
    const int value = QSettings().value(key, fallback).toInt(&valid);
    // A value that fails to convert or lies outside lowest..highest yields fallback. For example,
    // a stored memory of 32 against a lowest of 64 gives the default.
    return valid && value >= lowest && value <= highest ? value : fallback;
}

QSpinBox* numberBox(QWidget* parent, int lowest, int highest, int value, const QString& suffix)
{
    auto* box = new QSpinBox(parent);
    // The range is set before the value, so setValue clamps into it.
    box->setRange(lowest, highest);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// The ranges krellix-run accepts.
constexpr int MAX_DEADLINE_MS = 3600 * 1000;
constexpr int MIN_MEMORY_MIB = 64;
// 1024 * 1024 MiB, that is one TiB.
constexpr int MAX_MEMORY_MIB = 1024 * 1024;
// One week, in seconds.
constexpr int MAX_CPU_SECONDS = 7 * 24 * 3600;

} // namespace

NativeLibraryMenu::NativeLibraryMenu(QWidget* parent) : QMenu("Native libraries", parent)
{
    setObjectName("menuNative");
    inProcessAction = addAction("Run in process (unsafe)");
    inProcessAction->setObjectName("actionInProcess");
    inProcessAction->setCheckable(true);
    // The stored state is restored before the toggled connection exists, so restoring it does not
    // write it back.
    inProcessAction->setChecked(QSettings().value(IN_PROCESS, false).toBool());
    inProcessAction->setToolTip("Faster, but a library then has all your rights and its crash ends Krellix: only "
                                "for libraries you wrote yourself");
    connect(inProcessAction, &QAction::toggled, this, &NativeLibraryMenu::setInProcess);
    limitsAction = addAction("Sandbox limits...");
    limitsAction->setObjectName("actionSandboxLimits");
    connect(limitsAction, &QAction::triggered, this, &NativeLibraryMenu::editLimits);
}

krellix::NativeLibrarySettings NativeLibraryMenu::getSettings() const
{
    using krellix::NativeLibrarySettings;
    NativeLibrarySettings settings;
    settings.inProcess = inProcessAction->isChecked();
    settings.turnDeadlineMs =
        storedNumber(TURN_DEADLINE, NativeLibrarySettings::DEFAULT_TURN_DEADLINE_MS, 1, MAX_DEADLINE_MS);
    settings.memoryMiB =
        storedNumber(MEMORY, NativeLibrarySettings::DEFAULT_MEMORY_MIB, MIN_MEMORY_MIB, MAX_MEMORY_MIB);
    settings.cpuSeconds = storedNumber(CPU, NativeLibrarySettings::DEFAULT_CPU_SECONDS, 1, MAX_CPU_SECONDS);
    return settings;
}

void NativeLibraryMenu::setInProcess(bool inProcess)
{
    QSettings().setValue(IN_PROCESS, inProcess);
}

void NativeLibraryMenu::editLimits()
{
    // The spin boxes open on the validated values, which already lie within their ranges.
    const krellix::NativeLibrarySettings current = getSettings();
    QDialog dialog(parentWidget());
    dialog.setObjectName("sandboxLimitsDialog");
    dialog.setWindowTitle("Sandbox limits");
    // The layout, spin boxes and buttons are children of the dialog on the stack, so they are
    // freed with it when the function returns.
    auto* layout = new QFormLayout(&dialog);
    QSpinBox* deadline = numberBox(&dialog, 1, MAX_DEADLINE_MS, current.turnDeadlineMs, " ms");
    QSpinBox* memory = numberBox(&dialog, MIN_MEMORY_MIB, MAX_MEMORY_MIB, current.memoryMiB, " MiB");
    QSpinBox* cpu = numberBox(&dialog, 1, MAX_CPU_SECONDS, current.cpuSeconds, " s");
    layout->addRow("Time per turn and team:", deadline);
    layout->addRow("Memory of a library's process:", memory);
    layout->addRow("CPU time of a library's process in a game:", cpu);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    // Cancel or closing the dialog writes nothing, so the earlier values stay.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The values are written as they are, since the spin boxes kept them within the ranges
    // getSettings accepts.
    QSettings settings;
    settings.setValue(TURN_DEADLINE, deadline->value());
    settings.setValue(MEMORY, memory->value());
    settings.setValue(CPU, cpu->value());
}
