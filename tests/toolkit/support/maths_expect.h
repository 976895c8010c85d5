#pragma once

#include "toolkit/MOXTMatrix.h"

namespace mathstest
{

/// Expects every element of a within tol of the same element of b, naming the element.
void ExpectNear(const MOXTMATRIXf& a, const MOXTMATRIXf& b, float tol = 1e-5f);

} // namespace mathstest
