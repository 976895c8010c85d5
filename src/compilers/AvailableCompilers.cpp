/*
 * Builds the list of compiler configurations during static initialisation, lends it out by
 * reference and deletes its entries at exit through a static cleaner object.
 */
#include "compilers/AvailableCompilers.h"

#include "compilers/Mk1Compiler.h"
#include "compilers/Mk1bCompiler.h"
#include "compilers/Mk2Compiler.h"

namespace
{

QList<const ICompilerConfiguration*> buildConfigurations()
{
    QList<const ICompilerConfiguration*> list;
    list.reserve(3);
    // The position in this list is what a stored index refers to, so reordering or inserting
    // entries changes the meaning of saved choices.
    list.append(new Mk1Compiler());
    list.append(new Mk1bCompiler());
    list.append(new Mk2Compiler());
    return list;
}

// Defined before the cleaner, so it is destroyed after it.
QList<const ICompilerConfiguration*> skCompilerConfigurations = buildConfigurations();

/// Deletes the listed configurations at process exit.
class CCompileConfigCleaner
{
public:
    ~CCompileConfigCleaner()
    {
        for (const ICompilerConfiguration* configuration : skCompilerConfigurations)
            delete configuration;
    }
};

CCompileConfigCleaner g_compilerCleaner;

} // namespace

namespace CompilerWisdom
{

const QList<const ICompilerConfiguration*>& availableCompilers()
{
    return skCompilerConfigurations;
}

QString chosenCompilerPath(int storedIndex, const QString& customPath)
{
    const QList<const ICompilerConfiguration*>& list = availableCompilers();
    if (storedIndex >= 0 && storedIndex < list.size())
        return list.at(storedIndex)->getExecutablePath();
    // With three entries, index 3 returns customPath, while -1 or 4 returns a null string.
    return storedIndex == list.size() ? customPath : QString();
}

} // namespace CompilerWisdom
