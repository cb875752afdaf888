#pragma once

#include "krellix/Object.h"

namespace krellix {

// A robot as a program sees it; the operations continue the virtual table of Object.
class Robot : public virtual Object {
public:
    virtual int getWeaponCooldown() const = 0;
    virtual int getMaxWeaponCooldown() const = 0;
    virtual int getViewDistance() const = 0;
    virtual int getShootDistance() const = 0;
    virtual int getTransmitDistance() const = 0;
    virtual bool canShoot() const = 0;
};

} // namespace krellix
