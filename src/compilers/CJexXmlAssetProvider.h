#pragma once

#include "effectreader/IAssetProvider.h"

#include <QString>

/// Opens the files an XML effect names relative to the effect's own folder,
/// so the effect can be read on any thread without making that folder the
/// process's current directory. Only regular files are opened: a FIFO or a
/// device would block the read or never end.
class CJexXmlAssetProvider : public mox::IAssetProvider
{
public:
    /// `directory` is the effect's folder; when empty, relative names are
    /// taken against the current directory.
    explicit CJexXmlAssetProvider(const QString& directory);

    /// A missing file throws mox::FileNotFoundError when `errorIfFileNotFound`
    /// is set; anything that is not a regular file gives a null stream.
    std::unique_ptr<mox::Stream> openAsset(const std::string& fileName,
                                           bool errorIfFileNotFound) const override;

    /// The path a name of the document stands for.
    QString resolve(const std::string& fileName) const;

private:
    QString m_directory;
};
