#pragma once

/// The graphics API the application renders with. Values outside 0..5 can reach
/// the lookups that take one and are answered there.
enum EAPIType : int
{
    OGLES3 = 0,
    OGLES2 = 1,
    OGLES1 = 2,
    OGL = 3,
    DX9 = 4,
    DX10 = 5,
};
