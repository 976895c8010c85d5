#pragma once

class CMOXTglExt;

/// The GL context record through which the toolkit's GL users reach a filled
/// extension table. It does not own the table; the table's owner outlives it.
struct SMOXTContext
{
    CMOXTglExt* pglesExt = nullptr;
};
