/*
 * Builds the tooltip texts for robots and bases with TextBuilder. Both describe overloads start
 * from the same common lines and then add their own, and the robot one also calls
 * describeWorkUsed. Each builder reserves a capacity sized to its usual text.
 */
#include "krellix2d/ToolTips.h"

#include "krellix2d/Environment.h"
#include "krellix2d/TextBuilder.h"

namespace krellix2d {

namespace {

// The lines every object's tooltip starts with.
void appendCommonLines(TextBuilder& text, const krellix::ActiveGameObjectState& state, const Environment& env)
{
    // No line here ends with a newline, so each caller adds the break before its own next line.
    text << QLatin1String("Id: ") << state.id                          //
         << QLatin1String("\nTeam: ") << env.getTeamName(state.teamId) //
         << QLatin1String("\nCoord: ") << state.coord                  //
         << QLatin1String("\nHitpoints: ") << state.hitpoints          //
         << QLatin1String("\nMax hitpoints: ") << state.maxHitpoints   //
         << QLatin1String("\nDamage: ") << state.damage                //
         << QLatin1String("\nCooldown: ") << state.cooldown            //
         << QLatin1String("\nMax cooldown: ") << state.maxCooldown;
}

} // namespace

QString ToolTips::describe(const krellix::RobotState& robot, const Environment& env)
{
    TextBuilder text(400);
    appendCommonLines(text, robot, env);
    text << QLatin1String("\n");
    // The move and shoot lines end with their own newline and appear only while the robot moves or
    // shoots, so leaving them out leaves no blank line.
    if (robot.moving)
        text << QLatin1String("Move coord: ") << robot.moveCoord << QLatin1String("\n");
    if (robot.shooting)
        text << QLatin1String("Shoot coord: ") << robot.shootCoord << QLatin1String("\n");
    text << QLatin1String("Is transmitting: ") << (robot.transmitting ? QLatin1String("yes") : QLatin1String("no"))
         << QLatin1String("\nView distance: ") << robot.viewDistance         //
         << QLatin1String("\nShoot distance: ") << robot.shootDistance       //
         << QLatin1String("\nTransmit distance: ") << robot.transmitDistance //
         << QLatin1String("\nWork used: ") << describeWorkUsed(robot);
    // The debug text's bytes are read as UTF-8 and added only when there are any.
    if (!robot.debugText.empty())
        text << QLatin1String("\nDebug text: ")
             << QString::fromUtf8(robot.debugText.data(), static_cast<int>(robot.debugText.size()));
    return text.take();
}

QString ToolTips::describe(const krellix::BaseState& base, const Environment& env)
{
    TextBuilder text(320);
    appendCommonLines(text, base, env);
    text << QLatin1String("\nAttack team: ") << env.getTeamName(base.attackTeamId);
    return text.take();
}

QString ToolTips::describeWorkUsed(const krellix::RobotState& robot)
{
    if (robot.workUsed < 0)
        return QStringLiteral("unknown");
    TextBuilder text(40);
    // Exactly one step is singular: 1 gives "1 step", while 3 with the budget exceeded gives "3
    // steps, budget used up".
    text << robot.workUsed << QLatin1String(robot.workUsed == 1 ? " step" : " steps");
    if (robot.budgetExceeded)
        text << QLatin1String(", budget used up");
    return text.take();
}

} // namespace krellix2d
