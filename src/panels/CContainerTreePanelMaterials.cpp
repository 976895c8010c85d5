/*
 * Brings the child rows of one material in line with the scene, reusing rows that still fit. A
 * refresh recognises the rows left by the previous one, by kind or by label text, removes and adds
 * rows until the set fits, and then writes texts, icons and role data. The children of the effect
 * row form four groups in a fixed order, vertex shaders, fragment shaders, textures and uniforms,
 * and one running index fills them, so the groups must be sized before they are filled. Mouse and
 * key handling later reads the role data written here to find the file, texture or semantic behind
 * a row.
 */
#include "gui_common/SharedIcon.h"
#include "panels/CContainerTreePanel.h"

#include "engine/CScene.h"
#include "engine/CTexture.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/KalmirUtils.h"
#include "engine/SUniformDesc.h"
#include "engine/SceneFileNames.h"
#include "engine/SceneSettings.h"
#include "panels/CScenePanel.h"
#include "panels/TreePanelFormat.h"
#include "toolkit/MOXTArray.h"

#include <QBrush>
#include <QFileInfo>
#include <QtGlobal>

// A material's rows: the effect file with its shaders, textures and uniforms, or the texture
// and colours of a material without one, then the blending rows.

namespace
{
const char* const c_colourIcon = ":/MOXKalmir/Icons/ColourProperty_16.png";
const char* const c_otherIcon = ":/MOXKalmir/Icons/OtherProperty_16.png";
// The double-click handling reads the file path under a constant of its own with this same value;
// the two must stay equal, or rows open by their fallback name instead of their path.
constexpr int c_pathRole = Qt::UserRole + 1;

// The order matters: loops below run over eOpacity to eSpecular and over eBlendSrc to
// eBlendFactor, and eAmbient to eSpecular selects the colour icon. A new label has to go inside
// the range whose rules it shares.
enum ELabel
{
    eOpacity,
    eShininess,
    eAmbient,
    eDiffuse,
    eSpecular,
    eBlending,
    eBlendSrc,
    eBlendDest,
    eBlendOp,
    eBlendColour,
    eBlendFactor,
    eLabelCount
};

// Indexed by ELabel, so both lists must keep the same order. The words also serve to recognise
// rows on the next refresh: no label may be contained in the text of another label's row, or the
// earlier one in the list claims it.
const char* const c_labels[eLabelCount] = {"Opacity",  "Shininess",    "Ambient",     "Diffuse",
                                           "Specular", "Blending",     "Blend Src",   "Blend Dest",
                                           "Blend Op", "Blend Colour", "Blend Factor"};

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

// A null string pointer becomes an empty text.
QString Text(const CMOXTString& text)
{
    return QString::fromUtf8(text.c_str() ? text.c_str() : "");
}

// Shortens a path for display: "effects/wood.jex" gives "wood.jex". The full path has to be kept
// elsewhere, in the row's data.
QString FileNamePart(const std::string& path)
{
    return QFileInfo(Utf8(path)).fileName();
}

// A mode outside 0 to 4 gives an empty string, so the row then reads just "Blending: ".
QString BlendModeWord(int mode)
{
    static const char* const words[] = {"Disabled", "Translucent", "Additive", "Modulate", "Custom"};
    return mode >= 0 && mode <= 4 ? QString::fromLatin1(words[mode]) : QString();
}

// Index of the first child of kind at or after from, or -1.
int FirstOfKind(QTreeWidgetItem* parent, int kind)
{
    for (int i = 0; i < parent->childCount(); ++i)
    {
        if (parent->child(i)->type() == kind)
            return i;
    }
    return -1;
}

int CountOfKind(QTreeWidgetItem* parent, int kind)
{
    int n = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        n += parent->child(i)->type() == kind ? 1 : 0;
    return n;
}

// Brings the rows of one group to size; new rows go in at position at (-1: the end).
void SizeGroup(QTreeWidgetItem* parent, int kind, int size, int at, const QIcon& icon)
{
    // A new row at a fixed position pushes the older rows of its group to the right, so a row may
    // end up standing for another entry than before. That is harmless because the caller rewrites
    // the texts and data of the group afterwards.
    while (CountOfKind(parent, kind) < size)
    {
        auto* row = new QTreeWidgetItem(kind);
        row->setIcon(0, icon);
        if (at < 0)
            parent->addChild(row);
        else
            parent->insertChild(at, row);
    }
    // Surplus rows go from the front of the group. A count above size, which is never negative
    // here, means at least one row of the kind exists, so FirstOfKind cannot return -1.
    while (CountOfKind(parent, kind) > size)
        delete parent->takeChild(FirstOfKind(parent, kind));
}
} // namespace

// Serves a new item and a repeated refresh alike: a row that still fits keeps its QTreeWidgetItem,
// and with it its selection and expansion. Needs a loaded scene, as the pointer is used without a
// check, while missing settings fall back to "jex" and OGLES2. m and um are the same material
// number, signed and unsigned, as the scene's getters take it.
void CContainerTreePanel::UpdateMaterial(QTreeWidgetItem* item)
{
    CScene* scene = GetScene();
    const std::shared_ptr<IEngineSettings> settings = GetKalmirData();
    const int m = ItemNumber(item);
    const unsigned um = static_cast<unsigned>(m);
    const std::string ext = settings ? settings->GetEffectFileExt() : std::string("jex");
    const EAPIType api = settings ? settings->GetAPIType() : OGLES2;

    // 1. The effect-file row's kind and icon.
    const int effectKind = ext == "fx" ? TreePanel::eMsfxFile : TreePanel::eJexFile;
    // Decides between the placeholder and an empty icon: "jex" with OGLES3, OGLES2 or OGL gets the
    // placeholder, "jex" with another API gets none, and "fx" gets the placeholder whatever the
    // API.
    const bool effectPlaceholder =
        (ext == "jex" && (api == OGLES3 || api == OGLES2 || api == OGL)) || ext == "fx";
    const QIcon effectIcon = effectPlaceholder ? PlaceholderIcon() : QIcon();
    const QIcon colourIcon = SharedIcon(QString::fromLatin1(c_colourIcon));
    const QIcon otherIcon = SharedIcon(QString::fromLatin1(c_otherIcon));

    // 2. Recognise the existing rows; anything else goes.
    QTreeWidgetItem* effectRow = nullptr;
    QTreeWidgetItem* textureRow = nullptr;
    QTreeWidgetItem* rows[eLabelCount] = {};
    // The index moves on only past a row that is kept. After a removal the next sibling slides
    // into position c and must be looked at there.
    for (int c = 0; c < item->childCount();)
    {
        QTreeWidgetItem* child = item->child(c);
        if (child->type() == effectKind)
            effectRow = child;
        else if (child->type() == TreePanel::eTexture)
            textureRow = child;
        else
        {
            const QString text = child->text(0);
            int found = -1;
            for (int l = 0; l < eLabelCount && found < 0; ++l)
            {
                // The value follows the label in the text, so the test is for containment, not
                // equality: "Opacity = 0.5" is found as eOpacity. The first label that matches
                // wins.
                if (text.contains(QLatin1String(c_labels[l])))
                    found = l;
            }
            if (found < 0)
            {
                delete item->takeChild(c);
                continue;
            }
            rows[found] = child;
        }
        ++c;
    }

    // 3. Which rows the material has.
    const bool hasEffectFile = scene->IsMaterialEffectFileEffect(um);
    const std::string textureFile = scene->GetMaterialTextureFileName(um);
    // A material shows either an effect row or a texture row. The wrong one goes before the right
    // one is created; deleting a QTreeWidgetItem also detaches it from its parent and deletes its
    // children, so the shader, texture and uniform rows go along.
    if (effectRow && !hasEffectFile)
    {
        delete effectRow;
        effectRow = nullptr;
    }
    if (textureRow && hasEffectFile)
    {
        delete textureRow;
        textureRow = nullptr;
    }
    if (!effectRow && hasEffectFile)
    {
        effectRow = new QTreeWidgetItem(effectKind);
        effectRow->setIcon(0, effectIcon);
        // Position 0 keeps the file row ahead of the value rows, which are appended at the end.
        item->insertChild(0, effectRow);
    }
    if (!textureRow && !hasEffectFile && !textureFile.empty())
    {
        textureRow = new QTreeWidgetItem(TreePanel::eTexture);
        item->insertChild(0, textureRow);
    }
    // Creates a row only where step 2 found none, which makes repeated calls harmless. The text is
    // left empty until step 6 fills it.
    auto need = [&](int label)
    {
        if (!rows[label])
            rows[label] = AppendRow(item, TreePanel::eMaterialData,
                                    label >= eAmbient && label <= eSpecular ? colourIcon : otherIcon);
    };
    if (!hasEffectFile)
    {
        for (int l = eOpacity; l <= eSpecular; ++l)
            need(l);
    }
    need(eBlending);
    const int blendMode = scene->GetMaterialBlendMode(m);
    // The five detail rows belong to mode 4, "Custom". In the other modes they are deleted;
    // deleting an empty slot does nothing, and clearing the slot keeps step 6 from touching a
    // deleted row.
    for (int l = eBlendSrc; l <= eBlendFactor; ++l)
    {
        if (blendMode == 4)
            need(l);
        else
        {
            delete rows[l];
            rows[l] = nullptr;
        }
    }

    // 4. The effect file and what it holds.
    if (effectRow)
    {
        const std::string effectFile = scene->GetMaterialEffectFileName(um);
        effectRow->setText(0, FileNamePart(effectFile) + QStringLiteral(" (") +
                                  Utf8(scene->GetMaterialEffectName(m)) + QStringLiteral(")"));
        effectRow->setData(0, Qt::UserRole, m);

        std::vector<std::string> vertexFiles;
        std::vector<std::string> fragmentFiles;
        std::vector<CEffectManager::STextureDesc> textures;
        CMOXTArray<SUniformDesc> uniforms;
        CScenePanel* view = IEngineHost::Get().GetMainScenePanel();
        // Without a main scene panel the effect counts as not described, just as when the panel
        // reports failure.
        const bool described =
            view && view->GetShaderEffectDetails(um, &vertexFiles, &fragmentFiles, &textures, &uniforms);
        // A failed call may have filled some of the lists already. Emptying them makes SizeGroup
        // below remove the old child rows rather than show half an effect.
        if (!described)
        {
            vertexFiles.clear();
            fragmentFiles.clear();
            textures.clear();
            uniforms.Clear();
        }
        // The material's name turns red while its effect cannot be described and black again once
        // it can; both are set explicitly so that an earlier red does not stay.
        item->setForeground(0, QBrush(described ? QColor(0, 0, 0, 255) : QColor(255, 0, 0, 255)));

        const int vs = static_cast<int>(vertexFiles.size());
        const int fs = static_cast<int>(fragmentFiles.size());
        // The groups are sized from front to back, so each insert position is valid when it is
        // used. With 2 vertex and 1 fragment shader, fragment rows go in at 2 and textures at 3;
        // uniforms come last and are simply appended.
        SizeGroup(effectRow, TreePanel::eVertexShaderFile, vs, 0, PlaceholderIcon());
        SizeGroup(effectRow, TreePanel::eFragmentShaderFile, fs, vs, PlaceholderIcon());
        SizeGroup(effectRow, TreePanel::eTexture, static_cast<int>(textures.size()), vs + fs,
                  PlaceholderIcon());
        SizeGroup(effectRow, TreePanel::eUniformData, static_cast<int>(uniforms.GetSize()), -1, otherIcon);

        // The names the effect holds lead from its own folder, whatever folder is current: the
        // scene keeps its effect's path whole, and one kept as given (a registered effect) is
        // taken from the scene's folder.
        const std::string effectPath =
            scenefilenames::Resolve(scenesettings::KivDirectory(scene->GetKIVFilePath()), effectFile);
        // Runs on through all four groups and is never reset. It depends on the order set up by
        // the SizeGroup calls above.
        int i = 0;
        for (const std::vector<std::string>* files : {&vertexFiles, &fragmentFiles})
        {
            for (const std::string& name : *files)
            {
                QTreeWidgetItem* row = effectRow->child(i++);
                row->setText(0, Utf8(name));
                row->setData(0, Qt::UserRole, m);
                row->setData(0, c_pathRole, Utf8(scenefilenames::FromEffect(effectPath, name)));
            }
        }
        const std::shared_ptr<CTextureManager> textureManager = IEngineHost::Get().GetTextureManager();
        for (const CEffectManager::STextureDesc& desc : textures)
        {
            QTreeWidgetItem* row = effectRow->child(i);
            if (!row)
                break;
            if (row->type() != TreePanel::eTexture)
            {
                // The groups are kept in order above, so this cannot happen; when it does, the
                // tree as it stands goes to the debug output.
                for (const std::string& line : DumpTree(this))
                    qWarning("%s", line.c_str());
            }
            // The manager holds each texture by what the view loaded for it: a render target by
            // its name, a file texture by the file its name leads to from the effect's folder.
            const std::string& file = desc.path;
            const CTexture* texture = textureManager ? textureManager->Find(CMOXTString(file.c_str())) : nullptr;
            if (!texture || !texture->Written())
            {
                // The index stays put, because the next row moves up into the freed place. With 1
                // vertex shader, 1 fragment shader and 2 textures, the first not yet written, row
                // 2 is deleted, the second texture then fills row 2 and the uniforms start at 3.
                // The next refresh creates the missing row again and repeats the test.
                delete row;
                continue;
            }
            // The icon follows the file, which another effect or folder may change under the
            // same name.
            const QString path = Utf8(file);
            // Must compare before the path is overwritten below. A freshly made row has no path
            // yet, so it gets its icon here too.
            if (row->data(0, c_pathRole).toString() != path)
                row->setIcon(0, desc.renderToTexture ? PlaceholderIcon() : GetImageIcon(file));
            row->setText(0, Utf8(desc.fileName));
            row->setData(0, c_pathRole, path);
            // The double-click looks the texture up in the manager by this name, and uses the path
            // role for the file to open.
            row->setData(0, Qt::UserRole, Text(texture->GetFilename()));
            ++i;
        }
        for (unsigned u = 0; u < uniforms.GetSize(); ++u)
        {
            QTreeWidgetItem* row = effectRow->child(i++);
            if (!row)
                break;
            const SUniformDesc& desc = uniforms[u];
            row->setText(0, Text(desc.variableName));
            row->setIcon(0, UniformIconLookup(desc.desc));
            row->setToolTip(
                0, (desc.builtIn ? QStringLiteral("Kalmir Semantic: ") : QStringLiteral("User Semantic: ")) +
                       Text(desc.semanticName) + QStringLiteral(" [") + Text(desc.typeName) +
                       QStringLiteral("]\n") + Text(desc.valueText));
            // Editing and deleting a uniform read the semantic from this role; the material comes
            // from the parent rows, so it is not stored here.
            row->setData(0, Qt::UserRole, static_cast<unsigned>(desc.semantic));
        }
    }

    // 5. The texture of a material without effect file.
    if (textureRow)
    {
        const QString name = FileNamePart(textureFile);
        // The texture manager holds the texture by the file the material draws with, and that
        // file, not the name shown, is what the texture tool opens and the icon shows.
        const std::string file = scene->GetMaterialTextureFile(um);
        // Name and path are both compared with the previous refresh, before they are replaced, so
        // an unchanged row keeps its icon without another lookup.
        if (textureRow->text(0) != name || textureRow->data(0, c_pathRole).toString() != Utf8(file))
            textureRow->setIcon(0, GetImageIcon(file));
        textureRow->setText(0, name);
        textureRow->setData(0, c_pathRole, Utf8(file));
        textureRow->setData(0, Qt::UserRole, Utf8(file));
    }

    // 6. The material's own values.
    auto set = [&](int label, const QString& value)
    {
        // Labels without a row are passed over, so the calls below need not know which rows this
        // material has.
        if (!rows[label])
            return;
        // The text has to contain the label, since step 2 recognises the row by it on the next
        // refresh.
        rows[label]->setText(0, QLatin1String(c_labels[label]) + value);
        rows[label]->setData(0, Qt::UserRole, m);
    };
    using KalmirUtils::AsString;
    using KIVUtils::GetStringFromEnumBlendFunc;
    using KIVUtils::GetStringFromEnumBlendOp;
    set(eOpacity, QStringLiteral(" = ") + GNumber(scene->GetMaterialOpacity(m)));
    set(eShininess, QStringLiteral(" = ") + GNumber(scene->GetMaterialShininess(m)));
    set(eAmbient, QStringLiteral(" = ") + Text(AsString(scene->GetMaterialAmbient(m))));
    set(eDiffuse, QStringLiteral(" = ") + Text(AsString(scene->GetMaterialDiffuse(m))));
    set(eSpecular, QStringLiteral(" = ") + Text(AsString(scene->GetMaterialSpecular(m))));
    set(eBlending, QStringLiteral(": ") + BlendModeWord(blendMode));
    // The detail rows exist in this mode only, so the blend getters are not called for the others.
    if (blendMode == 4)
    {
        set(eBlendSrc, QStringLiteral(": RGB=") +
                           Text(GetStringFromEnumBlendFunc(scene->GetMaterialBlendSourceRGB(m))) +
                           QStringLiteral(",") + QStringLiteral(" Alpha=") +
                           Text(GetStringFromEnumBlendFunc(scene->GetMaterialBlendSourceAlpha(m))));
        set(eBlendDest, QStringLiteral(": RGB=") +
                            Text(GetStringFromEnumBlendFunc(scene->GetMaterialBlendDestRGB(m))) +
                            QStringLiteral(", ") + QStringLiteral(" Alpha=") +
                            Text(GetStringFromEnumBlendFunc(scene->GetMaterialBlendDestAlpha(m))));
        set(eBlendOp, QStringLiteral(": RGB=") +
                          Text(GetStringFromEnumBlendOp(scene->GetMaterialBlendRGBOp(m))) +
                          QStringLiteral(", ") + QStringLiteral(" Alpha=") +
                          Text(GetStringFromEnumBlendOp(scene->GetMaterialBlendAlphaOp(m))));
        set(eBlendColour, QStringLiteral(" = ") + Text(AsString(scene->GetMaterialBlendColour(m))));
        set(eBlendFactor, QStringLiteral(" = ") + Text(AsString(scene->GetMaterialBlendFactor(m))));
    }
}
