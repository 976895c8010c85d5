// Texture, buffer and shader elements of an XML effect.
#include "effectreader/AttributeTable.h"
#include "effectreader/FileStream.h"
#include "effectreader/JexKeywords.h"
#include "effectreader/JexReaderSteps.h"
#include "effectreader/Logger.h"
#include "effectreader/MoxError.h"
#include "effectreader/Strings.h"

#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace mox
{
namespace jex
{
namespace
{

// Turns the texture, buffer and shader elements of a document into definitions stored in the
// effect. Textures and buffers are read straight from their attributes and children and filed
// under their names. A shader takes several passes over its scanned children: one piece is made
// per version, code sizes are added up, text and file contents are appended in document order, and
// only then do the finished pieces enter the effect and the shader index. The piece and child
// lists belong to the ReadContext and are reused from one element to the next.
bool named(const pugi::xml_node& node, const char* name)
{
    return sameText(node.name(), name);
}

// A FIFO or device named by a document would block the read or never end, so
// only regular files are opened from disk.
std::unique_ptr<Stream> openShaderFile(const std::string& path, const IAssetProvider* provider)
{
    // With a provider the disk is never consulted, so the regular-file check below applies only
    // without one.
    if (provider)
        return provider->openAsset(path, true);
    struct stat info;
    // An empty path or a failed stat is not refused here; it goes on to FileStream, and
    // appendFile's isReadable check decides.
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return nullptr;
    return std::make_unique<FileStream>(path, "r", true);
}

// Throws when the file cannot be opened. That leaves readShader before its storing loop, so no
// version of the shader being read reaches the effect.
void appendFile(std::string& source, const std::string& path, const IAssetProvider* provider)
{
    const std::unique_ptr<Stream> stream = openShaderFile(path, provider);
    if (!stream || !stream->isReadable())
        throw FileIOError(path, "JexParser: - File not found");
    const size_t size = stream->_getSize();
    if (size == 0)
        return;
    const size_t start = source.size();
    // The text grows first so that the stream writes directly behind what is there: with 100 bytes
    // present and a 40-byte file, the size becomes 140 and reading starts at offset 100.
    source.resize(start + size);
    size_t dataRead = 0;
    stream->read(1, size, &source[start], dataRead);
}

bool isText(const pugi::xml_node& node)
{
    const pugi::xml_node_type type = node.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

// Appends the text of an element: every text and CDATA child, in order.
void appendText(std::string& source, const pugi::xml_node& element)
{
    for (const pugi::xml_node child : element.children())
        if (isText(child))
            source += child.value();
}

// The size of what appendText appends; `only` is set to the one text it appends,
// or to null when it appends several or none.
size_t textSize(const pugi::xml_node& element, const char*& only)
{
    size_t size = 0;
    size_t texts = 0;
    for (const pugi::xml_node child : element.children())
        if (isText(child))
        {
            only = child.value();
            size += std::strlen(only);
            ++texts;
        }
    // The loop leaves the last text met in `only`, which stands for the whole element just when
    // there was exactly one. Texts of 10 and 5 bytes give 15 and null, which sends readShader to
    // appendText.
    if (texts != 1)
        only = nullptr;
    return size;
}

} // namespace

void readTexture(effect::Effect& effect, const pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    effect::TextureDefinition texture;
    if (const pugi::xml_attribute name = attributes["name"])
        texture.name = StringHash(name.value());
    if (const pugi::xml_attribute path = attributes["path"])
        texture.path = StringHash(path.value());
    texture.height = attributes.asInt("height", 0);
    texture.width = attributes.asInt("width", 0);
    texture.format = getFormat(attributes["format"]);
    // A texture without a "name" attribute keeps the name a fresh definition starts with and is
    // filed under that. Assigning to an existing key replaces the earlier definition.
    const StringHash key = texture.name;
    effect.textures[key] = std::move(texture);
}

void readBuffer(effect::Effect& effect, const pugi::xml_node& element)
{
    effect::BufferDefinition buffer;
    if (const pugi::xml_attribute name = element.attribute("name"))
        buffer.name = StringHash(name.value());
    buffer.scope = scopeFromString(element.attribute("scope"));
    buffer.multibuffering = element.attribute("multibuffering").as_bool(false);
    // Each child node becomes an entry whatever its element name, in document order.
    for (const pugi::xml_node child : element.children())
    {
        effect::BufferDefinition::Entry entry;
        if (const pugi::xml_attribute count = child.attribute("arrayElements"))
            entry.arrayElements = count.as_int();
        // pugixml gives an empty string, not null, for a missing attribute, so these conversions
        // need no check of their own.
        entry.semantic = StringHash(child.attribute("semantic").value());
        entry.dataType = dataTypeFromString(child.attribute("dataType").value());
        buffer.entries.push_back(std::move(entry));
    }
    const StringHash key = buffer.name;
    effect.buffers[key] = std::move(buffer);
}

// Stores one shader per version its children name, all under the same name. Code A without a
// version, B for version x and C for version y give A under the empty version, AB under x and AC
// under y.
void readShader(ReadContext& context, const pugi::xml_node& element, const ScannedChildren& elementChildren,
                const IAssetProvider* provider)
{
    StringHash name;
    ShaderType type = ShaderType::Unspecified;
    for (const pugi::xml_attribute attribute : element.attributes())
    {
        const char* attributeName = attribute.name();
        if (sameText(attributeName, "name"))
            name = StringHash(attribute.value());
        else if (sameText(attributeName, "type"))
            type = shaderTypeFromString(attribute.value());
    }
    // Both checks come before the lists are touched, so a rejected element stores nothing. An
    // element lacking type and name is reported for its type alone.
    if (type == ShaderType::Unspecified)
    {
        Log(Error, "JEXReader: Shader with name [%s] was defined without the [type] attribute, or value was unrecognised.",
            name.c_str());
        return;
    }
    if (name.empty())
    {
        Log(Error, "JEXReader: <shader> element did not have a [name] attribute, and will be skipped as it will not "
                   "be possible to be referenced by other elements.");
        return;
    }

    // One piece per version the children name, in the order of the versions: few,
    // so a sorted list serves.
    using Piece = ShaderPiece;
    using Child = ShaderChild;
    std::vector<Piece>& pieces = context.shaderPieces;
    std::vector<Child>& children = context.shaderChildren;
    pieces.clear();
    children.clear();
    for (const ScannedChild& scanned : elementChildren)
    {
        const pugi::xml_node child = scanned.node;
        // A missing and an empty apiVersion share the empty version's piece; `versioned` below
        // keeps them apart.
        const char* versionText = scanned.version ? scanned.version : "";
        // Mostly a version met before: found by its text, without hashing it.
        auto at = pieces.begin();
        while (at != pieces.end() && !sameText(at->version.text, versionText))
            ++at;
        if (at == pieces.end())
        {
            const StringHash version(versionText);
            at = pieces.begin();
            while (at != pieces.end() && at->version < version)
                ++at;
            // Children refer to pieces by index, since inserting may move the pieces in memory.
            // Indices at or behind the insertion point shift: when a piece goes in at 1, a child
            // of piece 1 now refers to 2 and a child of piece 0 stays.
            for (Child& earlier : children)
                earlier.piece += earlier.piece >= size_t(at - pieces.begin()) ? 1 : 0;
            at = pieces.insert(at, Piece{version, ShaderType::Unspecified, std::string(), 0});
        }
        children.push_back({child, size_t(at - pieces.begin()), scanned.version != nullptr, named(child, "code"), nullptr, 0});
    }

    // Each version's text is mostly code shared by all of them: its size is known
    // before anything is copied, so each text is allocated once.
    for (Child& child : children)
    {
        if (!child.isCode)
            continue;
        const size_t size = textSize(child.node, child.text);
        child.textSize = size;
        // This needs the complete list of pieces, as shared code counts for versions first named
        // further down too. With 900 shared bytes and 100 for version x, x reserves 1000 and the
        // empty version 900. File contents are not counted, so they can still make a text grow.
        if (child.versioned)
            pieces[child.piece].codeSize += size;
        else
            for (Piece& piece : pieces)
                piece.codeSize += size;
    }
    for (Piece& piece : pieces)
        piece.source.reserve(piece.codeSize);

    for (const Child& child : children)
    {
        const bool isCode = child.isCode;
        if (!isCode && !named(child.node, "file"))
        {
            Log(Warning, "JexParser: Found node that was neither <code> nor <file> while parsing a <shader>. Skipping.");
            continue;
        }
        Piece& piece = pieces[child.piece];
        // Only a code or file child sets the type. A version named solely by other nodes keeps
        // Unspecified, though it still receives the shared text.
        piece.type = type;
        std::string& source = piece.source;
        // Marks where this child's text begins, so that the loop below copies only the new tail to
        // the other pieces, not what they already hold.
        const size_t start = source.size();
        // A single text is appended with its known size; several texts, or none, leave `text` null
        // and go through appendText.
        if (isCode && child.text)
            source.append(child.text, child.textSize);
        else if (isCode)
            appendText(source, child.node);
        else if (const pugi::xml_attribute path = child.node.attribute("path"))
            appendFile(source, path.value(), provider);
        else
        {
            Log(Warning, "JexParser: Found <file> element in <shader>, but no 'path' attribute. Skipping. Syntax "
                         "should be <file path=\"pathname...\".");
            continue;
        }
        // Code without the attribute belongs to every version the shader names;
        // an empty apiVersion names the empty version alone.
        if (child.versioned)
            continue;
        for (Piece& other : pieces)
            if (&other != &piece)
                other.source.append(source, start, std::string::npos);
    }

    // Without children there are no pieces, and nothing is stored.
    for (Piece& piece : pieces)
    {
        const auto byVersion = context.effect.shadersByVersion.try_emplace(piece.version).first;
        effect::Shader& shader = byVersion->second[name];
        shader.name = name;
        shader.source = std::move(piece.source);
        shader.type = piece.type;
        // Added once the shader is filled in, and with the key and shader held by the effect,
        // because the pieces are cleared for the next shader element.
        context.shaders.add(byVersion->first, shader);
    }
}

} // namespace jex
} // namespace mox
