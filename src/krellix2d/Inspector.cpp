/*
 * Fills a label and a two-column name/value table with the selected robot or base as it stands in
 * the frame shown. select and setGame reset the tracking, and showFrame is then called for each
 * frame shown. It fetches the frame from the recording and looks the selection up. It then either
 * lists the object's fields or, when the object is absent, uses the first frame it was seen in to
 * decide whether it is not built yet or destroyed. For a destroyed object, the last frame holding
 * it is found once by bisection and cached, and that snapshot is shown in a disabled table.
 */
#include "krellix2d/Inspector.h"

#include "krellix2d/Environment.h"
#include "krellix2d/Player.h"
#include "krellix2d/Scene.h"
#include "krellix2d/TextBuilder.h"
#include "krellix2d/ToolTips.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krellix2d {

namespace {

const char* const NOTHING_SELECTED = "Click a robot or base to inspect it.";

QString text(std::int32_t number)
{
    return QString::number(number);
}

QString text(const krellix::Coord& coord)
{
    TextBuilder builder(24);
    builder << coord;
    return builder.take();
}

} // namespace

Inspector::Inspector(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    status = new QLabel(NOTHING_SELECTED, this);
    status->setObjectName("inspectorStatus");
    status->setWordWrap(true);
    layout->addWidget(status);
    table = new QTableWidget(0, 2, this);
    table->setObjectName("inspectorTable");
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table, 1);
}

// Clearing also empties the table, so no row keeps describing an object of the previous game.
void Inspector::setGame(const Environment* newEnv, const Player* newRecording)
{
    env = newEnv;
    recording = newRecording;
    clearSelection();
}

void Inspector::select(const ObjectRef& object, int frameIndex)
{
    selection = object;
    // Tracking starts over: a seenIndex of -1 means the object has not been found since it was
    // selected, and a lastIndex of -1 means its last frame has not been looked up yet.
    seenIndex = -1;
    lastIndex = -1;
    showFrame(frameIndex);
}

void Inspector::clearSelection()
{
    selection = ObjectRef();
    present = false;
    status->setText(NOTHING_SELECTED);
    showRows(0);
}

void Inspector::showFrame(int frameIndex)
{
    // Without a selection or a recording there is nothing to look up, and the status and table
    // keep what they showed.
    if (selection.isNone() || !recording)
        return;
    const std::shared_ptr<const krellix::GameState> frame = recording->getFrame(frameIndex);
    const krellix::ActiveGameObjectState* state = findObject(*frame, selection);
    // The table is greyed while the object is absent, including while it shows a destroyed
    // object's last snapshot.
    present = state != nullptr;
    table->setEnabled(present);
    if (state) {
        // The first frame the object is found in after selection marks where its single unbroken
        // run lies: absences before that frame mean not built yet, absences after it mean
        // destroyed.
        if (seenIndex < 0)
            seenIndex = frameIndex;
        status->setText(describeSelection() + QStringLiteral(" (") + teamName(state->teamId) + QStringLiteral(")"));
        showObject(*state);
        return;
    }
    // Either the object has never been seen since selection, so built and destroyed cannot be told
    // apart, or the frame is earlier than one that held it.
    if (seenIndex < 0 || frameIndex < seenIndex) {
        status->setText(describeSelection() +
                        (seenIndex < 0 ? QStringLiteral(": not on the field") : QStringLiteral(": not built yet")));
        showRows(0);
        return;
    }
    // The bisection runs once per selection; every later frame past the end reuses the cached
    // index.
    if (lastIndex < 0)
        lastIndex = findLastPresence(seenIndex, frameIndex);
    const std::shared_ptr<const krellix::GameState> last = recording->getFrame(lastIndex);
    const krellix::ActiveGameObjectState* lastState = findObject(*last, selection);
    // If that frame does not hold the object after all, it is reported as absent, with no
    // snapshot.
    if (!lastState) {
        status->setText(describeSelection() + QStringLiteral(": not on the field"));
        showRows(0);
        return;
    }
    status->setText(describeSelection() + QStringLiteral(" (") + teamName(lastState->teamId) +
                    QStringLiteral("): destroyed in iteration ") + text(last->iteration));
    showObject(*lastState);
}

int Inspector::findLastPresence(int presentIndex, int absentIndex) const
{
    // The object stays present at presentIndex and absent at absentIndex while the gap halves
    // until the two are adjacent. This finds the boundary only because the object appears in one
    // unbroken run. For example, with present 5 and absent 9 and no key frame between: middle 7 is
    // present, then middle 8 is absent, so the result is 7.
    while (absentIndex - presentIndex > 1) {
        int middle = presentIndex + (absentIndex - presentIndex) / 2;
        // A key frame nearby decodes on its own, without the frames before it.
        const int key = middle / krellix::FrameStore::KEY_FRAME_INTERVAL * krellix::FrameStore::KEY_FRAME_INTERVAL;
        // Snapping down keeps middle inside the gap: the key is at most middle, which is below
        // absentIndex, and it is used only when above presentIndex, so each step still narrows the
        // gap. From present 3 and absent 40, middle 21 becomes the key frame at or below 21 if
        // that lies above 3.
        if (key > presentIndex)
            middle = key;
        if (findObject(*recording->getFrame(middle), selection))
            presentIndex = middle;
        else
            absentIndex = middle;
    }
    return presentIndex;
}

QString Inspector::describeSelection() const
{
    // Any kind other than Robot is labelled a base.
    return (selection.kind == ObjectRef::Kind::Robot ? QStringLiteral("Robot ") : QStringLiteral("Base ")) +
           text(selection.id);
}

QString Inspector::teamName(std::int32_t teamId) const
{
    // Without an environment, a team is shown by its number.
    return env ? env->getTeamName(teamId) : text(teamId);
}

void Inspector::showObject(const krellix::ActiveGameObjectState& state)
{
    const auto* robot = dynamic_cast<const krellix::RobotState*>(&state);
    const auto* base = dynamic_cast<const krellix::BaseState*>(&state);
    // The common fields take 8 rows, a robot adds 8 and a base 1, giving 16 rows for a robot and 9
    // for a base. Resizing first lets setRow fill rows that exist.
    int rows = 8 + (robot ? 8 : 0) + (base ? 1 : 0);
    showRows(rows);
    int row = 0;
    setRow(row++, "Id", text(state.id));
    setRow(row++, "Team", teamName(state.teamId));
    setRow(row++, "Coord", text(state.coord));
    setRow(row++, "Hitpoints", text(state.hitpoints));
    setRow(row++, "Max hitpoints", text(state.maxHitpoints));
    setRow(row++, "Damage", text(state.damage));
    setRow(row++, "Cooldown", text(state.cooldown));
    setRow(row++, "Max cooldown", text(state.maxCooldown));
    if (robot) {
        const QString none = QStringLiteral("none");
        setRow(row++, "Move coord", robot->moving ? text(robot->moveCoord) : none);
        setRow(row++, "Shoot coord", robot->shooting ? text(robot->shootCoord) : none);
        setRow(row++, "Is transmitting", robot->transmitting ? QStringLiteral("yes") : QStringLiteral("no"));
        setRow(row++, "View distance", text(robot->viewDistance));
        setRow(row++, "Shoot distance", text(robot->shootDistance));
        setRow(row++, "Transmit distance", text(robot->transmitDistance));
        setRow(row++, "Work used", ToolTips::describeWorkUsed(*robot));
        setRow(row++, "Debug text",
               QString::fromUtf8(robot->debugText.data(), static_cast<int>(robot->debugText.size())));
    }
    if (base)
        setRow(row++, "Attack team", base->attackTeamId < 0 ? QStringLiteral("none") : teamName(base->attackTeamId));
}

void Inspector::showRows(int count)
{
    // Shrinking drops the items of the removed rows; growing adds rows without items, which setRow
    // then creates.
    if (table->rowCount() != count)
        table->setRowCount(count);
}

void Inspector::setRow(int row, const char* name, const QString& value)
{
    QTableWidgetItem* nameItem = table->item(row, 0);
    // Name and value items are created together, so a row with a name item always has a value item
    // too.
    if (!nameItem) {
        nameItem = new QTableWidgetItem;
        table->setItem(row, 0, nameItem);
        table->setItem(row, 1, new QTableWidgetItem);
    }
    const QLatin1String label(name);
    // Texts are set only when they differ, so unchanged cells are left alone from frame to frame.
    if (nameItem->text() != label)
        nameItem->setText(label);
    QTableWidgetItem* valueItem = table->item(row, 1);
    if (valueItem->text() != value)
        valueItem->setText(value);
}

QString Inspector::getStatus() const
{
    return status->text();
}

QStringList Inspector::getFieldNames() const
{
    QStringList names;
    // Every row counted here was filled by showObject, so the item lookups find items.
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 0)->text();
    return names;
}

QString Inspector::getField(const QString& name) const
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == name)
            return table->item(row, 1)->text();
    return QString();
}

} // namespace krellix2d
