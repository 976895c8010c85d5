#include "effectreader/VersionCollector.h"

namespace mox
{
namespace jex
{
namespace
{

// The library walks its own tree, below the node it starts at.
class VersionWalker : public pugi::xml_tree_walker
{
public:
    explicit VersionWalker(std::set<StringHash>& versions) : collector(versions) {}

    bool for_each(pugi::xml_node& node) override
    {
        collector.add(node);
        return true;
    }

private:
    VersionCollector collector;
};

} // namespace

void findVersions(std::set<StringHash>& versions, const pugi::xml_node& node)
{
    VersionWalker walker(versions);
    pugi::xml_node(node).traverse(walker);
}

} // namespace jex
} // namespace mox
