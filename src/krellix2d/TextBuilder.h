#pragma once

#include "krellix/Coord.h"

#include <QLatin1String>
#include <QString>

#include <charconv>
#include <cstdint>

namespace krellix2d {

// Appends numbers and coordinates to a QString without the temporary string
// that QString::arg and QString::number make for every value.
class TextBuilder {
public:
    explicit TextBuilder(int capacity) { text.reserve(capacity); }

    TextBuilder& operator<<(QLatin1String part)
    {
        text.append(part);
        return *this;
    }
    TextBuilder& operator<<(const QString& part)
    {
        text.append(part);
        return *this;
    }
    TextBuilder& operator<<(std::int32_t number)
    {
        char digits[12];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
        text.append(QLatin1String(digits, static_cast<int>(end.ptr - digits)));
        return *this;
    }
    // The text form of a coordinate: "(column, row)".
    TextBuilder& operator<<(const krellix::Coord& coord)
    {
        return *this << QLatin1String("(") << coord.getCol() << QLatin1String(", ") << coord.getRow()
                     << QLatin1String(")");
    }

    QString take() { return std::move(text); }

private:
    QString text;
};

} // namespace krellix2d
