#pragma once

/** A usage-statistics collector that the about box switches on and off. */
class MOXStats
{
public:
    virtual ~MOXStats() = default;
    virtual void startCollecting() = 0;
    virtual void stopCollecting() = 0;
};
