#pragma once

/** Four-point Catmull-Rom interpolation between y0 and y1 at the fraction t. */
template <typename T>
inline T cubicInterpolate (T yMinus1, T y0, T y1, T y2, T t) noexcept
{
    const T c0 = y0;
    const T c1 = T (0.5) * (y1 - yMinus1);
    const T c2 = yMinus1 - T (2.5) * y0 + T (2) * y1 - T (0.5) * y2;
    const T c3 = T (1.5) * (y0 - y1) + T (0.5) * (y2 - yMinus1);
    return ((c3 * t + c2) * t + c1) * t + c0;
}
