#pragma once

#include "krellix/GameState.h"
#include "krellix2d/ObjectRef.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace krellix2d {

class Environment;
class Player;

// Shows every field of the selected robot or base as it is in the frame
// shown, and follows the same id from frame to frame. When the object is
// not in the frame it tells why: not built yet, or destroyed (with its last
// snapshot, greyed).
class Inspector : public QWidget {
    Q_OBJECT

public:
    explicit Inspector(QWidget* parent = nullptr);

    // The game whose recording the frame indexes refer to; clears the selection.
    // Both may be null (no game); neither is owned.
    void setGame(const Environment* env, const Player* recording);

    // Selects an object; frameIndex is the frame shown.
    void select(const ObjectRef& object, int frameIndex);
    void clearSelection();
    // Follows the selection into the frame now shown.
    void showFrame(int frameIndex);

    const ObjectRef& getSelection() const { return selection; }
    QString getStatus() const;
    QStringList getFieldNames() const;
    // The value shown for a field, or a null string when it is not shown.
    QString getField(const QString& name) const;
    // False while the object is not in the frame shown.
    bool isPresent() const { return present; }

private:
    void showObject(const krellix::ActiveGameObjectState& state);
    void showRows(int count);
    void setRow(int row, const char* name, const QString& value);
    QString teamName(std::int32_t teamId) const;
    QString describeSelection() const;
    // The index of the last frame in which the selection appears, looked up
    // between a frame where it is and a later one where it is not.
    int findLastPresence(int present, int absent) const;

    const Environment* env = nullptr;
    const Player* recording = nullptr;
    ObjectRef selection;
    // A frame in which the selection was seen; it appears in one unbroken run of frames.
    int seenIndex = 0;
    // Frame index of the last appearance once known, else -1.
    int lastIndex = -1;
    bool present = false;

    QLabel* status;
    QTableWidget* table;
};

} // namespace krellix2d
