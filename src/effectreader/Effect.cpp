/*
 * Lists an effect's API versions through a cache filled on demand.
 */
#include "effectreader/Effect.h"

namespace mox
{
namespace effect
{

const std::vector<StringHash>& Effect::getVersions() const
{
    // An empty cache counts as unfilled, so a call before any pipeline exists fixes nothing.
    if (versions.empty())
        for (const auto& entry : pipelinesByVersion)
            versions.push_back(entry.first);
    return versions;
}

} // namespace effect
} // namespace mox
