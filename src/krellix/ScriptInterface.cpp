/*
 * Registers the script-visible API on an AngelScript engine: global rand and print, the value type
 * Coord, and the view types Object, Robot, Base, Message, Cell and RobotController as uncounted
 * reference types. View methods are bound through Forward, which takes apart each member pointer's
 * class, result and argument types and produces a generic-convention wrapper. That wrapper,
 * invoke, reads the arguments with Argument, calls the virtual method inside a ScriptMemoryPause,
 * stores the result with setResult and turns a std::exception into a script exception.
 * registerCasts adds explicit down-casts and implicit up-casts between paired view types.
 */
#include "krellix/ScriptInterface.h"

#include "krellix/Coord.h"
#include "krellix/Random.h"
#include "krellix/RobotController.h"
#include "krellix/ScriptGameLog.h"
#include "krellix/ScriptMemory.h"

#include <angelscript.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace krellix {

namespace {

using ::AngelScript::asIScriptEngine;

// An error thrown by a host operation becomes a script exception with the
// error's text, instead of unwinding through the engine's call frames.
void raiseScriptException(const char* text)
{
    // With no active context the text is dropped and nothing is raised.
    if (::AngelScript::asIScriptContext* context = ::AngelScript::asGetActiveContext())
        context->SetException(text);
}

// The views' methods use the generic calling convention: on x86-64 the
// engine's native call path costs several times more per call, and robot
// scripts are little else than calls to these methods.
template <typename T> struct Argument;

template <> struct Argument<int> {
    static int get(::AngelScript::asIScriptGeneric* call, ::AngelScript::asUINT index)
    {
        // GetArgDWord returns the raw 32 bits; the cast back to int restores negative values such
        // as -1.
        return static_cast<int>(call->GetArgDWord(index));
    }
};

template <> struct Argument<const Coord&> {
    static const Coord& get(::AngelScript::asIScriptGeneric* call, ::AngelScript::asUINT index)
    {
        // A reference argument arrives as an address, and the returned reference points at the
        // script's own object.
        return *static_cast<const Coord*>(call->GetArgAddress(index));
    }
};

template <> struct Argument<const Message&> {
    static const Message& get(::AngelScript::asIScriptGeneric* call, ::AngelScript::asUINT index)
    {
        // Message arguments, as in copy(const Message &in), are read the same way as Coord.
        return *static_cast<const Message*>(call->GetArgAddress(index));
    }
};

void setResult(::AngelScript::asIScriptGeneric* call, int value)
{
    call->SetReturnDWord(static_cast<::AngelScript::asDWORD>(value));
}

void setResult(::AngelScript::asIScriptGeneric* call, bool value)
{
    // A script bool is one byte, so it is set with SetReturnByte.
    call->SetReturnByte(value ? 1 : 0);
}

void setResult(::AngelScript::asIScriptGeneric* call, const Coord& value)
{
    // Coord is a value type, so it is constructed in place in the return location the engine
    // provides for it.
    new (call->GetAddressOfReturnLocation()) Coord(value);
}

template <typename View> void setResult(::AngelScript::asIScriptGeneric* call, View* value)
{
    // SetReturnAddress takes a non-const pointer, so constness is removed. The script-side
    // declaration alone sets how the handle may be used.
    call->SetReturnAddress(const_cast<std::remove_const_t<View>*>(value));
}

// Calls a virtual operation on the script's object, seen through the
// interface that declares the operation (a virtual base where needed).
template <typename Self, typename Interface, typename Result, typename Target, typename Method, typename... Args,
          std::size_t... Index>
void invoke(::AngelScript::asIScriptGeneric* call, Method method, std::index_sequence<Index...>)
{
    // GetObject gives the address registered for Self. Converting Self* to Target adjusts it to
    // the Interface subobject, which is needed when Interface is a virtual base, as Base is for
    // ScriptBase.
    Target target = static_cast<Self*>(call->GetObject());
    const ScriptMemoryPause uncounted;
    try {
        if constexpr (std::is_void_v<Result>)
            (target->*method)(Argument<Args>::get(call, static_cast<::AngelScript::asUINT>(Index))...);
        else
            setResult(call, (target->*method)(Argument<Args>::get(call, static_cast<::AngelScript::asUINT>(Index))...));
    } catch (const std::exception& error) {
        raiseScriptException(error.what());
    }
}

// One auto parameter carries the member pointer. The two specialisations below split it into
// class, result and arguments, one for const methods and one for the rest; a pointer of any other
// shape matches neither and does not compile.
template <typename Self, auto Method> struct Forward;

template <typename Self, typename Interface, typename Result, typename... Args,
          Result (Interface::*Method)(Args...) const>
struct Forward<Self, Method> {
    static void call(::AngelScript::asIScriptGeneric* generic)
    {
        // Const methods are called through a const Interface*, non-const ones below through a
        // plain Interface*.
        invoke<Self, Interface, Result, const Interface*, decltype(Method), Args...>(
            generic, Method, std::index_sequence_for<Args...>());
    }
};

template <typename Self, typename Interface, typename Result, typename... Args, Result (Interface::*Method)(Args...)>
struct Forward<Self, Method> {
    static void call(::AngelScript::asIScriptGeneric* generic)
    {
        invoke<Self, Interface, Result, Interface*, decltype(Method), Args...>(generic, Method,
                                                                               std::index_sequence_for<Args...>());
    }
};

template <typename Self, auto Method> void forward(asIScriptEngine* engine, const char* type, const char* declaration)
{
    // Every view method is registered with asCALL_GENERIC through the Forward wrapper for its Self
    // and Method pair.
    engine->RegisterObjectMethod(type, declaration, ::AngelScript::asFunctionPtr(&Forward<Self, Method>::call),
                                 ::AngelScript::asCALL_GENERIC);
}

template <typename From, typename To> To* castDown(From* object)
{
    // dynamic_cast yields null when the object is not a To, which the script receives as a null
    // handle.
    return dynamic_cast<To*>(object);
}

template <typename From, typename To> To* castUp(From* object)
{
    // The up-cast is the implicit conversion from derived to base pointer.
    return object;
}

template <typename Wider, typename Narrower>
void registerCasts(asIScriptEngine* engine, const char* widerName, const char* narrowerName)
{
    const std::string wider(widerName);
    const std::string narrower(narrowerName);
    const auto down = ::AngelScript::asFunctionPtr(&castDown<Wider, Narrower>);
    const auto up = ::AngelScript::asFunctionPtr(&castUp<Narrower, Wider>);
    const auto convention = ::AngelScript::asCALL_CDECL_OBJLAST;
    // For <Object, Robot> this gives Object "Robot@ opCast()" for explicit casts and Robot
    // "Object@ opImplCast()" for implicit ones. Each is also registered in a const form, so const
    // handles convert too.
    engine->RegisterObjectMethod(widerName, (narrower + "@ opCast()").c_str(), down, convention);
    engine->RegisterObjectMethod(narrowerName, (wider + "@ opImplCast()").c_str(), up, convention);
    engine->RegisterObjectMethod(widerName, ("const " + narrower + "@ opCast() const").c_str(), down, convention);
    engine->RegisterObjectMethod(narrowerName, ("const " + wider + "@ opImplCast() const").c_str(), up, convention);
}

template <typename Self> void registerObjectMethods(asIScriptEngine* engine, const char* type)
{
    // Self fixes which registered type the generic object pointer is cast from before it is viewed
    // as Object.
    forward<Self, &Object::getCoord>(engine, type, "Coord getCoord() const");
    forward<Self, &Object::getTeamId>(engine, type, "int getTeamId() const");
    forward<Self, &Object::isEnemy>(engine, type, "bool isEnemy() const");
    forward<Self, &Object::isNeutral>(engine, type, "bool isNeutral() const");
    forward<Self, &Object::getDistanceTo>(engine, type, "int getDistanceTo() const");
    forward<Self, &Object::isInViewRange>(engine, type, "bool isInViewRange() const");
    forward<Self, &Object::isInShootRange>(engine, type, "bool isInShootRange() const");
    forward<Self, &Object::isInTransmitRange>(engine, type, "bool isInTransmitRange() const");
    forward<Self, &Object::getHitpoints>(engine, type, "int getHitpoints() const");
    forward<Self, &Object::getMaxHitpoints>(engine, type, "int getMaxHitpoints() const");
}

template <typename Self> void registerRobotMethods(asIScriptEngine* engine, const char* type)
{
    registerObjectMethods<Self>(engine, type);
    // Robot adds its own queries on top of the ten Object ones.
    forward<Self, &Robot::getWeaponCooldown>(engine, type, "int getWeaponCooldown() const");
    forward<Self, &Robot::getMaxWeaponCooldown>(engine, type, "int getMaxWeaponCooldown() const");
    forward<Self, &Robot::getViewDistance>(engine, type, "int getViewDistance() const");
    forward<Self, &Robot::getShootDistance>(engine, type, "int getShootDistance() const");
    forward<Self, &Robot::getTransmitDistance>(engine, type, "int getTransmitDistance() const");
    forward<Self, &Robot::canShoot>(engine, type, "bool canShoot() const");
}

void scriptRand(::AngelScript::asIScriptGeneric* call)
{
    // The int from nextRandom leaves through the DWORD form of setResult.
    setResult(call, nextRandom());
}

// The engine may keep a string argument on its own stack, which it aligns to
// four bytes only; x86-64 reads such strings fine.
__attribute__((no_sanitize("alignment"))) void scriptPrint(::AngelScript::asIScriptGeneric* call)
{
    const ScriptMemoryPause uncounted;
    const auto* text = static_cast<const std::string*>(call->GetArgObject(0));
    // The text is copied into a new string by data and size, so print works on its own copy rather
    // than on the argument itself.
    ScriptGameLog::current().print(std::string(text->data(), text->size()));
}

// A string argument may be only four-byte aligned, as for print.
__attribute__((no_sanitize("alignment"))) void scriptSetDebugText(::AngelScript::asIScriptGeneric* call)
{
    const auto* text = static_cast<const std::string*>(call->GetArgObject(0));
    const ScriptMemoryPause uncounted;
    // Registered only on RobotController, so the object is always a controller.
    static_cast<RobotController*>(call->GetObject())->setDebugText(text->c_str());
}

void constructCoord(void* memory)
{
    // Placement-new into memory the engine owns; the engine never asks the host to allocate a
    // Coord.
    new (memory) Coord();
}

void constructCoordFrom(int x, int y, void* memory)
{
    new (memory) Coord(x, y);
}

// Coord holds nothing to release, so its destruct behaviour is empty.
void destroyCoord(void*) {}

} // namespace

void registerScriptInterface(asIScriptEngine* engine)
{
    using namespace ::AngelScript;

    // Scripts draw from the worker thread's generator and write lines to
    // standard output, within the caps of ScriptGameLog.
    engine->RegisterGlobalFunction("int rand()", asFUNCTION(scriptRand), asCALL_GENERIC);
    engine->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(scriptPrint), asCALL_GENERIC);

    // Coord is a plain value: scripts create, copy and pass it freely. Its
    // flags follow the C++ type, so that native calls return it the way the
    // compiler does (in registers: its copy and destruction are trivial).
    engine->RegisterObjectType("Coord", sizeof(Coord),
                               asOBJ_VALUE | asOBJ_APP_CLASS_ALLINTS | asGetTypeTraits<Coord>());
    // Two constructors: Coord() and Coord(int, int), with the object's memory passed last.
    engine->RegisterObjectBehaviour("Coord", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(constructCoord),
                                    asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour("Coord", asBEHAVE_CONSTRUCT, "void f(int, int)", asFUNCTION(constructCoordFrom),
                                    asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour("Coord", asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destroyCoord),
                                    asCALL_CDECL_OBJLAST);
    // asMETHODPR picks the copy assignment by its exact signature among Coord's operator=
    // overloads.
    engine->RegisterObjectMethod("Coord", "Coord& opAssign(const Coord &in)",
                                 asMETHODPR(Coord, operator=, (const Coord&), Coord&), asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "int getX() const", asMETHOD(Coord, getX), asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "int getY() const", asMETHOD(Coord, getY), asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "int getRow() const", asMETHOD(Coord, getRow), asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "int getCol() const", asMETHOD(Coord, getCol), asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "Coord plus(const Coord &in) const", asMETHOD(Coord, plus), asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "Coord atDirection(int) const", asMETHOD(Coord, atDirection),
                                 asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "int distanceTo(const Coord &in) const", asMETHOD(Coord, distanceTo),
                                 asCALL_THISCALL);
    engine->RegisterObjectMethod("Coord", "int directionTo(const Coord &in) const", asMETHOD(Coord, directionTo),
                                 asCALL_THISCALL);

    // Views are owned by the host and live for one program call: scripts hold
    // references and handles to them but can neither create nor copy them.
    for (const char* type : {"Object", "Robot", "Base", "Message", "Cell", "RobotController"})
        engine->RegisterObjectType(type, 0, asOBJ_REF | asOBJ_NOCOUNT);

    // The cast pairs are Object with Robot, Object with Base, and Robot with RobotController.
    registerCasts<Object, Robot>(engine, "Object", "Robot");
    registerCasts<Object, Base>(engine, "Object", "Base");
    registerCasts<Robot, RobotController>(engine, "Robot", "RobotController");

    // Robot and Base each get the Object methods registered on their own type, with Self set to
    // that type for the cast.
    registerObjectMethods<Object>(engine, "Object");
    registerRobotMethods<Robot>(engine, "Robot");
    registerObjectMethods<Base>(engine, "Base");
    // Base's own three queries follow its Object methods.
    forward<Base, &Base::getConstructionCooldown>(engine, "Base", "int getConstructionCooldown() const");
    forward<Base, &Base::getMaxConstructionCooldown>(engine, "Base", "int getMaxConstructionCooldown() const");
    forward<Base, &Base::isActive>(engine, "Base", "bool isActive() const");

    forward<Message, &Message::getSize>(engine, "Message", "int getSize() const");
    forward<Message, &Message::read>(engine, "Message", "int read(int) const");
    // write and clear are non-const, so they go through the non-const Forward and take a plain
    // Message*.
    forward<Message, &Message::write>(engine, "Message", "void write(int, int)");
    forward<Message, &Message::clear>(engine, "Message", "void clear()");
    forward<Message, &Message::copy>(engine, "Message", "void copy(const Message &in)");

    forward<Cell, &Cell::getCoord>(engine, "Cell", "Coord getCoord() const");
    forward<Cell, &Cell::isEmpty>(engine, "Cell", "bool isEmpty() const");
    forward<Cell, &Cell::isRobotHere>(engine, "Cell", "bool isRobotHere() const");
    forward<Cell, &Cell::isBaseHere>(engine, "Cell", "bool isBaseHere() const");
    // These return whatever Cell::getRobot and getBase give, through the pointer form of
    // setResult.
    forward<Cell, &Cell::getRobot>(engine, "Cell", "Robot& getRobot() const");
    forward<Cell, &Cell::getBase>(engine, "Cell", "Base& getBase() const");

    // The controller: what the robot sees this turn, and its intents.
    const char* controller = "RobotController";
    // A controller is also a Robot, so it gets every Robot and Object query as well as its own.
    registerRobotMethods<RobotController>(engine, controller);
    forward<RobotController, &RobotController::getNumOfRobotsInView>(engine, controller,
                                                                     "int getNumOfRobotsInView() const");
    forward<RobotController, &RobotController::getNumOfBasesInView>(engine, controller,
                                                                    "int getNumOfBasesInView() const");
    forward<RobotController, &RobotController::getRobotInView>(engine, controller, "Robot& getRobotInView(int) const");
    forward<RobotController, &RobotController::getBaseInView>(engine, controller, "Base& getBaseInView(int) const");
    forward<RobotController, &RobotController::getNumOfMessages>(engine, controller, "int getNumOfMessages() const");
    forward<RobotController, &RobotController::getMessage>(engine, controller, "Message& getMessage(int) const");
    forward<RobotController, &RobotController::getMemory>(engine, controller, "Message& getMemory() const");
    forward<RobotController, &RobotController::getOwnMessage>(engine, controller, "Message& getOwnMessage() const");
    forward<RobotController, &RobotController::isShooting>(engine, controller, "bool isShooting() const");
    forward<RobotController, &RobotController::isMoving>(engine, controller, "bool isMoving() const");
    forward<RobotController, &RobotController::isTransmitting>(engine, controller, "bool isTransmitting() const");
    forward<RobotController, &RobotController::canMoveAt>(engine, controller, "bool canMoveAt(int) const");
    forward<RobotController, &RobotController::canShootAt>(engine, controller,
                                                           "bool canShootAt(const Coord &in) const");
    forward<RobotController, &RobotController::moveAt>(engine, controller, "void moveAt(int)");
    forward<RobotController, &RobotController::moveTo>(engine, controller, "void moveTo(const Coord &in)");
    forward<RobotController, &RobotController::shootAt>(engine, controller, "void shootAt(const Coord &in)");
    forward<RobotController, &RobotController::transmit>(engine, controller, "void transmit()");
    forward<RobotController, &RobotController::cancelMove>(engine, controller, "void cancelMove()");
    forward<RobotController, &RobotController::cancelShoot>(engine, controller, "void cancelShoot()");
    forward<RobotController, &RobotController::cancelTransmit>(engine, controller, "void cancelTransmit()");
    forward<RobotController, &RobotController::cellExists>(engine, controller,
                                                           "bool cellExists(const Coord &in) const");
    forward<RobotController, &RobotController::getCell>(engine, controller, "Cell& getCell(const Coord &in) const");
    // setDebugText is bound directly rather than through forward, because its string argument
    // needs the alignment-tolerant read in scriptSetDebugText.
    engine->RegisterObjectMethod(controller, "void setDebugText(const string &in)", asFUNCTION(scriptSetDebugText),
                                 asCALL_GENERIC);
}

} // namespace krellix
