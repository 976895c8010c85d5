/*
 * Compares two matrices over sixteen floats and goes on after a mismatch, so one run reports every
 * differing element.
 */
#include "support/maths_expect.h"

#include <gtest/gtest.h>

namespace mathstest
{

void ExpectNear(const MOXTMATRIXf& a, const MOXTMATRIXf& b, float tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.f[i], b.f[i], tol) << "element " << i;
}

} // namespace mathstest
