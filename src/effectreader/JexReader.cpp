#include "effectreader/JexReader.h"

#include "effectreader/AttributeTable.h"
#include "effectreader/JexReaderSteps.h"
#include "effectreader/MoxError.h"
#include "effectreader/VersionCollector.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mox
{
namespace jex
{

namespace
{

// The kinds of the root's children that are read, in the order they are read.
enum Kind
{
    Texture,
    Buffer,
    Shader,
    Pipeline,
    EffectElement,
    Kinds,
    Other = Kinds
};

// A child of the root, with its own children that the steps look at, if any.
struct RootChild
{
    Kind kind;
    pugi::xml_node node;
    size_t firstChild;
    size_t endChild;
};

// What the walk over a document fills.
struct ScanLists
{
    std::vector<RootChild> rootChildren;
    std::vector<ScannedChild> children;
};

// One walk over the whole document, by the library itself (without a call per step
// and without recursion): the versions every element below the root names, the
// root's children by kind, and the children of its shader and pipeline elements
// with their versions, so that their steps need not ask again.
class DocumentScan : public pugi::xml_tree_walker
{
public:
    /// Walks into the given empty lists.
    DocumentScan(std::set<StringHash>& found, ScanLists& lists)
        : rootChildren(lists.rootChildren), children(lists.children), versions(found)
    {
        rootChildren.reserve(64);
        children.reserve(256);
    }

    bool for_each(pugi::xml_node& node) override
    {
        // The versions as findVersions finds them, in the same walk.
        const char* version = versions.add(node);
        const int level = depth();
        if (level == 0)
        {
            static const KeyedName c_kinds[Kinds] = {"texture", "buffer", "shader", "pipeline", "effect"};
            const char* name = node.name();
            const uint64_t key = KeyedName::keyOf(name);
            Kind kind = Other;
            for (int k = 0; k < Kinds && kind == Other; ++k)
                if (c_kinds[k].matches(name, key))
                    kind = Kind(k);
            current = kind;
            if (kind != Other)
            {
                rootChildren.push_back({kind, node, children.size(), children.size()});
                ++perKind[kind];
            }
        }
        else if (level == 1 && (current == Shader || current == Pipeline))
        {
            children.push_back({node, version});
            rootChildren.back().endChild = children.size();
        }
        return true;
    }

    std::vector<RootChild>& rootChildren;
    std::vector<ScannedChild>& children;
    size_t perKind[Kinds] = {};

private:
    VersionCollector versions;
    Kind current = Other;
};

// Empties a list for the next read; one that a large document grew is given up,
// so that a thread does not keep a large document's room for as long as it lives.
template <typename T>
void emptyForNextRead(std::vector<T>& list)
{
    if (list.capacity() > 4096)
        std::vector<T>().swap(list);
    else
        list.clear();
}

// What a thread's reads work in, kept from one read to the next.
struct ThreadLists
{
    ReadLists read;
    ScanLists scan;
};

thread_local ThreadLists t_lists;

// The walk's lists, taken from the thread's (left empty meanwhile) and given back.
class BorrowedScanLists
{
public:
    BorrowedScanLists() : lists(std::move(t_lists.scan)) {}
    ~BorrowedScanLists()
    {
        emptyForNextRead(lists.rootChildren);
        emptyForNextRead(lists.children);
        t_lists.scan = std::move(lists);
    }
    BorrowedScanLists(const BorrowedScanLists&) = delete;
    BorrowedScanLists& operator=(const BorrowedScanLists&) = delete;

    ScanLists lists;
};

} // namespace

ReadContext::ReadContext(effect::Effect& target) : ReadLists(std::move(t_lists.read)), effect(target)
{
    // Enough for the elements most documents have.
    pipelineChildren.reserve(32);
    shaderPieces.reserve(8);
    shaderChildren.reserve(8);
}

ReadContext::~ReadContext()
{
    shaders.clear();
    emptyForNextRead(pipelineChildren);
    emptyForNextRead(otherVersions);
    emptyForNextRead(pipelineVersions);
    emptyForNextRead(definitions);
    emptyForNextRead(shaderPieces);
    emptyForNextRead(shaderChildren);
    t_lists.read = std::move(static_cast<ReadLists&>(*this));
}

void readJEX(const Stream& stream, const IAssetProvider* provider, effect::Effect& effect)
{
    // Parsed in place: the buffer must outlive the document. The bytes from the
    // position to the end, as Stream::readToEnd gives them, into memory that is not
    // cleared first, since the read fills it.
    const size_t size = stream._getSize();
    const size_t position = stream._getPosition();
    const size_t count = size > position ? size - position : 0;
    const std::unique_ptr<char[]> buffer(count != 0 ? new char[count] : nullptr);
    if (count != 0)
    {
        size_t dataRead = 0;
        stream.read(1, count, buffer.get(), dataRead);
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer_inplace(buffer.get(), count, pugi::parse_default, pugi::encoding_auto);
    if (!parsed || document.empty())
        throw InvalidDataError("[JexParser::readAsset_]: Failed to parse JEX file - not valid XML");
    const pugi::xml_node root = document.first_child();
    if (!root || std::strcmp(root.name(), "jex") != 0)
        throw InvalidDataError("[JexParser::readAsset_]: Failed to parse JEX file - root <jex> element not found");

    for (const pugi::xml_attribute attribute : root.attributes())
        effect.rootAttributes[StringHash(attribute.name())] = attribute.value();

    std::set<StringHash> versions{StringHash()};
    BorrowedScanLists scanLists;
    DocumentScan scan(versions, scanLists.lists);
    pugi::xml_node(root).traverse(scan);
    for (const StringHash& version : versions)
    {
        effect.shadersByVersion[version];
        effect.pipelinesByVersion[version];
    }

    // The kinds are read in this order, each in document order.
    const auto each = [&scan](Kind kind, auto&& read) {
        for (const RootChild& child : scan.rootChildren)
            if (child.kind == kind)
                read(child);
    };
    const ScannedChild* const scanned = scan.children.data();

    each(Texture, [&effect](const RootChild& child) { readTexture(effect, child.node); });
    each(Buffer, [&effect](const RootChild& child) { readBuffer(effect, child.node); });
    ReadContext context(effect);
    context.shaders.reserve(scan.perKind[Shader], versions.size());
    each(Shader, [&context, provider, scanned](const RootChild& child) {
        readShader(context, child.node, {scanned + child.firstChild, scanned + child.endChild}, provider);
    });
    each(Pipeline, [&context, scanned](const RootChild& child) {
        readPipeline(context, child.node, {scanned + child.firstChild, scanned + child.endChild});
    });
    bool defaultDepthTextureAdded = false;
    each(EffectElement, [&effect, &defaultDepthTextureAdded](const RootChild& child) {
        pugi::xml_node element = child.node;
        readEffect(effect, element, defaultDepthTextureAdded);
    });
}

effect::Effect readJEX(const Stream& stream, const IAssetProvider* provider)
{
    effect::Effect effect;
    readJEX(stream, provider, effect);
    return effect;
}

} // namespace jex
} // namespace mox
