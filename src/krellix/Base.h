#pragma once

#include "krellix/Object.h"

namespace krellix {

// A base as a program sees it; the operations continue the virtual table of Object.
class Base : public virtual Object {
public:
    // A neutral base is not active.
    virtual bool isActive() const = 0;
    virtual int getConstructionCooldown() const = 0;
    virtual int getMaxConstructionCooldown() const = 0;
};

} // namespace krellix
