// The KIV explorer on small scenes: the five categories, the rows of lights, cameras, meshes
// and materials with their exact texts, incremental rebuilds, texture icons through the
// texture library, and what double-click, right-click and the keys hand to the shell.

#include "panels/CContainerTreePanel.h"
#include "panels/TreePanelFormat.h"
#include "support/MoxFileBuilder.h"
#include "TreeTestSupport.h"
#include "support/TreeFixture.h"

#include "../support/PipeWatchdog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

namespace
{
using namespace TreePanel;
using treetest::ChildTexts;
using Texts = std::vector<std::string>;

// A 1 x 2 RGBA texture: red on the first stored row, blue on the second; with yOrientation
// the file carries orientation data with that byte for the y axis.
std::vector<uint8_t> TwoRowMox(int yOrientation = -1)
{
    moxtest::MoxFileBuilder b;
    // An orientation of 0 still writes the block; only a negative value leaves it out. The header
    // must announce the extra bytes exactly when the block follows, or a reader would look for the
    // pixels in the wrong place.
    const bool oriented = yOrientation >= 0;
    b.v3Header(moxtest::kRGBA8, 1, 2, 1, 1, 1, 1, oriented ? 12 + 3 : 0);
    if (oriented)
        b.block(moxtest::kMox3, 3, {0, static_cast<uint8_t>(yOrientation), 0});
    b.bytes({255, 0, 0, 255, 0, 0, 255, 255});
    return b.data();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps the bytes as given, and the stream closes on return, so the file is
    // complete before the tree reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ContainerTreeTest : public treetest::TreeFixture<CContainerTreePanel>
{
protected:
    // Four mesh nodes, three materials, two lights (a spot and a point light) and a camera.
    // Material 0 has the texture brick.mox beside the scene and the values the rows show.
    void Open(const std::function<void(SKIVScene&)>& edit = {})
    {
        scenefixture::SceneRecord record(4, 3, 1, 2, 1);
        SKIVScene& s = record.scene;
        // The old name is released with free and the new one made with strdup, so the replacement
        // comes from the same allocator as the string it replaces.
        std::free(s.textures[0].name);
        s.textures[0].name = strdup("brick.mox");
        SKIVMaterial& m = s.materials[0];
        m.diffuseTexture = 0;
        m.opacity = 1.0f;
        m.shininess = 0.25f;
        for (int c = 0; c < 3; ++c)
            m.ambient[c] = 0.2f, m.diffuse[c] = 0.7f, m.specular[c] = 0.3f;
        SKIVLight& spot = s.lights[0];
        spot.lightType = 2;
        spot.constantAttenuation = 1.0f;
        spot.falloffAngle = 0.7854f;
        spot.falloffExponent = 2.0f;
        s.lights[1].lightType = 0;
        s.cameras[0].fov = 0.785398f;
        s.cameras[0].nearPlane = 1.0f;
        s.cameras[0].farPlane = 5000.0f;
        // The edit runs after the defaults, so a test can override any of them, and before the
        // record is opened as the scene.
        if (edit)
            edit(s);
        // The texture and the directory have to be in place before ShowScene, because building the
        // tree already makes the icon, and a missing file would leave the icon cache empty.
        WriteBytes(dir.File("brick.mox"), TwoRowMox());
        host.treeSettings->kivDirectory = dir.Path();
        ShowScene(record);
    }
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const char* text) const
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
        {
            if (parent->child(i)->text(0).startsWith(QLatin1String(text)))
                return parent->child(i);
        }
        return nullptr;
    }
    // Looks the item up at each call, so it stays right after a rebuild; an index past the end
    // gives null.
    QTreeWidgetItem* Material(int m) const { return tree->MaterialsItem()->child(m); }
    void DoubleClick(QTreeWidgetItem* item)
    {
        // The item reaches the handler through the selection, not through the click position,
        // which is the same for each item. Clearing first makes a null item mean that nothing is
        // selected.
        tree->clearSelection();
        if (item)
            item->setSelected(true);
        // Item views receive mouse events on their viewport, so the event goes there and not to
        // the tree itself.
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &event);
    }
    void Key(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(tree.get(), &event);
    }
};

TEST_F(ContainerTreeTest, FiveCategoriesInOrderWithOneItemPerObject)
{
    Open();
    EXPECT_EQ(treetest::TopTexts(*tree), (Texts{"Lights", "Cameras", "Materials", "Meshes", "Dependency Chain"}));
    EXPECT_EQ(ChildTexts(tree->LightsItem()), (Texts{"Light 0", "Light 1"}));
    EXPECT_EQ(ChildTexts(tree->CamerasItem()), (Texts{"Camera 0"}));
    EXPECT_EQ(ChildTexts(tree->MaterialsItem()), (Texts{"Material0", "Material1", "Material2"}));
    EXPECT_EQ(ChildTexts(tree->MeshesItem()), (Texts{"Mesh 0", "Mesh 1", "Mesh 2", "Mesh 3"}));
    EXPECT_EQ(tree->DependencyChainItem()->childCount(), 0) << "no scene view, no chain";
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* category = tree->topLevelItem(i);
        EXPECT_EQ(category->type(), eCategory);
        EXPECT_EQ(category->flags(), Qt::ItemIsEnabled) << "a category can never be selected";
        EXPECT_TRUE(category->isExpanded());
    }
    // The item number is the object's index within its own kind: the fourth mesh answers 3.
    EXPECT_EQ(CTreePanel::ItemNumber(tree->MeshesItem()->child(3)), 3);
    EXPECT_EQ(tree->MeshesItem()->child(3)->type(), eMesh);
}

TEST_F(ContainerTreeTest, LightRowsFollowTheLightType)
{
    Open();
    QTreeWidgetItem* spot = tree->LightsItem()->child(0);
    EXPECT_EQ(spot->toolTip(0), QStringLiteral("LIGHT0"));
    EXPECT_EQ(tree->LightsItem()->child(1)->toolTip(0), QStringLiteral("LIGHT1"));
    const Texts rows = ChildTexts(spot);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "Colour = (1, 1, 1)");
    EXPECT_EQ(rows[1], "Type = Spot Light");
    // rfind with position 0 can only match at the start, which makes it a prefix test. It is used
    // for rows whose numbers this test does not fix.
    EXPECT_EQ(rows[2].rfind("Direction = (", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3], "Position = (10, 20, 30)");
    EXPECT_EQ(rows[4], "Attenuation:  Const=1, Lin=0, Quad=0");
    EXPECT_EQ(rows[5], "Falloff: Angle=0.7854, Exponent=2");
    EXPECT_EQ(ChildTexts(tree->LightsItem()->child(1)),
              (Texts{"Colour = (1, 1, 1)", "Type = Point Light", "Position = (20, 20, 30)"}));
    for (int i = 0; i < spot->childCount(); ++i)
    {
        EXPECT_EQ(spot->child(i)->type(), eLightData);
        // A data row carries the number of the light it belongs to, not its own place: all six
        // rows of light 0 answer 0. Opening the properties from a row relies on this.
        EXPECT_EQ(CTreePanel::ItemNumber(spot->child(i)), 0);
    }

    // A spot light turned into a point light keeps Colour, Type and Position in place...
    QTreeWidgetItem* position = spot->child(3);
    SLight light = scene->GetLight(0);
    light.type = 0;
    scene->SetLight(0, light);
    tree->OnUpdate(eLight);
    EXPECT_EQ(ChildTexts(spot), (Texts{"Colour = (1, 1, 1)", "Type = Point Light", "Position = (10, 20, 30)"}));
    // Comparing pointers shows that the row was kept and not made again: it moved from index 3 to
    // 2 when Direction before it was removed.
    EXPECT_EQ(spot->child(2), position);
    // ...and turned back, appends the others after them.
    light.type = 2;
    scene->SetLight(0, light);
    tree->OnUpdate(eLight);
    const Texts back = ChildTexts(spot);
    // The order now differs from a fresh build: Colour, Type, Position, Direction, Attenuation,
    // Falloff. Code that finds rows by index must not assume that Direction is third.
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[2], "Position = (10, 20, 30)");
    EXPECT_EQ(back[3].rfind("Direction", 0), 0u);
    EXPECT_EQ(back[4].rfind("Attenuation", 0), 0u);
}

TEST_F(ContainerTreeTest, CameraAndMeshRows)
{
    Open();
    const Texts camera = ChildTexts(tree->CamerasItem()->child(0));
    ASSERT_EQ(camera.size(), 6u);
    EXPECT_EQ(camera[0], "FOV = 0.785398");
    EXPECT_EQ(camera[1], "Far = 5000");
    EXPECT_EQ(camera[2], "Near = 1");
    EXPECT_EQ(camera[3].rfind("From = (", 0), 0u);
    EXPECT_EQ(camera[4].rfind("To = (", 0), 0u);
    EXPECT_EQ(camera[5].rfind("Up = (", 0), 0u);
    EXPECT_EQ(tree->CamerasItem()->child(0)->toolTip(0), QString()) << "only lights have tooltips";

    QTreeWidgetItem* mesh = tree->MeshesItem()->child(1);
    // Each mesh node of the record holds a single triangle, hence three vertices and one face.
    EXPECT_EQ(ChildTexts(mesh), (Texts{"Vertices = 3", "Faces = 1"}));
    // A row that is neither goes at the next rebuild of the meshes.
    mesh->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("Stranger")}, eMeshData));
    // The update has to remove rows it does not recognise as well as refresh its own; otherwise
    // the added row would stay as a third child.
    tree->OnUpdate(eMesh);
    EXPECT_EQ(ChildTexts(mesh), (Texts{"Vertices = 3", "Faces = 1"}));
}

TEST_F(ContainerTreeTest, MaterialWithoutEffectFileShowsItsTextureAndColours)
{
    Open();
    // Two number formats meet here: opacity and shininess print in their shortest form, while
    // colours have two fixed decimals, so 0.2 shows as 0.20.
    EXPECT_EQ(ChildTexts(Material(0)),
              (Texts{"brick.mox", "Opacity = 1", "Shininess = 0.25", "Ambient = (0.20, 0.20, 0.20)",
                     "Diffuse = (0.70, 0.70, 0.70)", "Specular = (0.30, 0.30, 0.30)", "Blending: Disabled"}));
    QTreeWidgetItem* texture = Material(0)->child(0);
    EXPECT_EQ(texture->type(), eTexture);
    // The row shows the name, and keeps the file the texture manager holds and the tool opens.
    EXPECT_EQ(texture->data(0, Qt::UserRole).toString(), QString::fromStdString(dir.File("brick.mox")));
    EXPECT_EQ(texture->data(0, Qt::UserRole + 1).toString(), QString::fromStdString(dir.File("brick.mox")));
    // With no texture row, opacity moves up to index 0; its value is the one the record came with,
    // as Open sets only material 0.
    EXPECT_EQ(Material(1)->child(0)->text(0), QStringLiteral("Opacity = 0")) << "no texture, no texture row";

    // Custom blending adds its five rows.
    scene->SetMaterialBlendMode(0, static_cast<EBlendMode>(4));
    tree->OnUpdate(eMaterial);
    const Texts rows = ChildTexts(Material(0));
    // The seven rows from before plus five for blending. The assertion guards the indexing up to
    // 11 below.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[6], "Blending: Custom");
    EXPECT_EQ(rows[7], "Blend Src: RGB=ONE, Alpha=ONE");
    // The two spaces before Alpha are part of the expected text; the source row above has only
    // one.
    EXPECT_EQ(rows[8], "Blend Dest: RGB=ZERO,  Alpha=ZERO");
    EXPECT_EQ(rows[9].rfind("Blend Op: RGB=", 0), 0u);
    EXPECT_EQ(rows[10], "Blend Colour = (0.00, 0.00, 0.00, 0.00)");
    EXPECT_EQ(rows[11], "Blend Factor = (0.00, 0.00, 0.00, 0.00)");
    scene->SetMaterialBlendMode(0, static_cast<EBlendMode>(0));
    tree->OnUpdate(eMaterial);
    // Leaving custom blending has to take its five rows away again: 12 - 5 = 7.
    EXPECT_EQ(ChildTexts(Material(0)).size(), 7u);
}

TEST_F(ContainerTreeTest, SwitchingToAnEffectFileAndBack)
{
    Open();
    const std::string effect = dir.File("shiny.jex");
    scene->SetMaterialToUseEffectFile(0, effect, "Gloss");
    tree->OnUpdate(eMaterial);
    const Texts rows = ChildTexts(Material(0));
    // The count stays at seven because the effect row takes the place of the texture row at index
    // 0. The row shows the file name without its directory, with the technique in brackets.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "shiny.jex (Gloss)");
    EXPECT_EQ(Material(0)->child(0)->type(), eJexFile);
    EXPECT_EQ(rows[1], "Opacity = 1") << "colour rows stay and are refreshed";
    // No scene view describes the effect: the material turns red.
    EXPECT_EQ(Material(0)->foreground(0).color(), QColor(255, 0, 0, 255));

    scene->SetMaterialToUseNoEffectFileEffect(0, dir.File("brick.mox"));
    tree->OnUpdate(eMaterial);
    EXPECT_EQ(ChildTexts(Material(0)).front(), "brick.mox");
    EXPECT_EQ(Material(0)->child(0)->type(), eTexture);
}

TEST_F(ContainerTreeTest, AnUpdateRebuildsOnlyItsCategory)
{
    Open();
    QTreeWidgetItem* colour = tree->LightsItem()->child(0)->child(0);
    // The false text serves as a marker: it survives until something rebuilds the lights, so it
    // tells whether an update touched them.
    colour->setText(0, QStringLiteral("Colour = stale"));
    tree->OnUpdate(eMesh);
    // eLightData is the kind of a row and not of a category, so even an update naming it leaves
    // the lights alone.
    tree->OnUpdate(eLightData);
    EXPECT_EQ(colour->text(0), QStringLiteral("Colour = stale"));
    tree->OnUpdate(eLight);
    EXPECT_EQ(colour->text(0), QStringLiteral("Colour = (1, 1, 1)"));
}

// Rows rebuilt at every update paint the one icon of their kind: icons made
// anew would each leave a scaled picture in the pixmap cache, update after update.
TEST_F(ContainerTreeTest, RebuiltRowsShareTheIconsOfTheirKind)
{
    Open();
    // Copies of one QIcon share a cache key and separately built icons do not, so equal keys show
    // that the very same icon is reused.
    const qint64 light = tree->LightsItem()->child(0)->icon(0).cacheKey();
    const qint64 material = Material(0)->icon(0).cacheKey();
    EXPECT_EQ(tree->LightsItem()->child(1)->icon(0).cacheKey(), light);
    EXPECT_EQ(tree->LightsItem()->icon(0).cacheKey(), light);
    tree->OnUpdate(eLight);
    tree->OnUpdate(eMaterial);
    EXPECT_EQ(tree->LightsItem()->child(0)->icon(0).cacheKey(), light);
    EXPECT_EQ(Material(0)->icon(0).cacheKey(), material);
    EXPECT_EQ(Material(1)->icon(0).cacheKey(), material);
}

TEST_F(ContainerTreeTest, ADroppedMaterialKeepsTheOthersAndTheirExpansion)
{
    Open();
    QTreeWidgetItem* first = Material(0);
    QTreeWidgetItem* second = Material(1);
    first->setExpanded(true);
    // The last material is deleted so that materials 0 and 1 keep their numbers and their items
    // can be compared by pointer.
    scene->DeleteMaterial(2);
    tree->OnUpdate(eMaterial);
    ASSERT_EQ(tree->MaterialsItem()->childCount(), 2);
    EXPECT_EQ(Material(0), first);
    EXPECT_EQ(Material(1), second);
    // An item made anew would start collapsed, so the expansion also shows that the old one was
    // kept.
    EXPECT_TRUE(first->isExpanded());
}

TEST_F(ContainerTreeTest, TheCurrentItemSaysWhetherItIsAMaterial)
{
    Open();
    QSignalSpy spy(tree.get(), &CContainerTreePanel::MaterialSelected);
    // The first current item is the opacity row of a material and the second a material itself, so
    // the signal must say false and then true, once for each change.
    tree->setCurrentItem(Material(0)->child(1));
    tree->setCurrentItem(Material(1));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());
}

TEST_F(ContainerTreeTest, TextureIconsAreMadeOncePerPath)
{
    // Materials 0 and 1 now share texture 0, so two rows ask for the same file while the tree is
    // built.
    Open([](SKIVScene& s) { s.materials[1].diffuseTexture = 0; });
    ASSERT_EQ(tree->ImageIcons().size(), 1u) << "two materials, one texture file";
    EXPECT_EQ(tree->ImageIcons()[0].fileName, QString::fromStdString(dir.File("brick.mox")));

    // Names differing in case are two files, both decoded as MOX files.
    WriteBytes(dir.File("BRICK.MOX"), TwoRowMox());
    EXPECT_FALSE(tree->GetImageIcon("BRICK.MOX").availableSizes().isEmpty());
    // Had the cache ignored case, BRICK.MOX would have found the entry of brick.mox and the size
    // would have stayed at 1.
    EXPECT_EQ(tree->ImageIcons().size(), 2u);
    // An absolute name is taken as it stands; a missing file is not cached.
    tree->GetImageIcon(dir.File("brick.mox"));
    tree->GetImageIcon("missing.mox");
    EXPECT_EQ(tree->ImageIcons().size(), 2u);
    // A file that is no MOX texture keeps an empty icon and is not read again.
    WriteBytes(dir.File("broken.mox"), {1, 2, 3});
    EXPECT_TRUE(tree->GetImageIcon("broken.mox").availableSizes().isEmpty());
    EXPECT_EQ(tree->ImageIcons().size(), 3u);
    // An image the toolkit cannot load is not cached either.
    WriteBytes(dir.File("broken.png"), {1, 2, 3});
    tree->GetImageIcon("broken.png");
    EXPECT_EQ(tree->ImageIcons().size(), 3u);
    tree->ClearAll();
    EXPECT_EQ(tree->ImageIcons().size(), 3u) << "the cache outlives the scene";
}

// A texture row's icon is made without waiting on a pipe or reading a device under the name: such
// a file shows the placeholder and is not cached, as a missing one.
TEST_F(ContainerTreeTest, TextureFilesThatAreNoRegularFilesGetThePlaceholder)
{
    Open();
    // The count is taken after Open, which already cached brick.mox, so the check at the end sees
    // only what the lookups below would add.
    const size_t cached = tree->ImageIcons().size();
    const qint64 placeholder = PlaceholderIcon().cacheKey();
    // Both suffixes are tried because MOX files and ordinary images are decoded in different ways,
    // and each way has to refuse such files before opening them.
    for (const char* suffix : {".png", ".mox"})
    {
        SCOPED_TRACE(suffix);
        moxtest::PipeWatchdog pipe(dir.File(std::string("pipe") + suffix));
        ASSERT_TRUE(pipe.Made());
        const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, dir.Path(), suffix);
        ASSERT_EQ(files.size(), 4u);
        for (const moxtest::NotRegularFile& file : files)
        {
            SCOPED_TRACE(file.kind);
            // Matching the placeholder's cache key is stricter than testing for an empty icon: the
            // very same shared icon must come back.
            EXPECT_EQ(tree->GetImageIcon(file.path).cacheKey(), placeholder);
        }
        EXPECT_FALSE(pipe.Released()) << "the icon waited on the pipe";
    }
    EXPECT_EQ(tree->ImageIcons().size(), cached);
    // A regular image beside them still gets its icon.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.File("fine.png"))));
    EXPECT_FALSE(tree->GetImageIcon("fine.png").availableSizes().isEmpty());
}

TEST_F(ContainerTreeTest, TexturesWithoutOrientationDataAreFlipped)
{
    Open();
    struct SCase
    {
        const char* name;
        int orientation;
        QRgb top;
    };
    // The file stores red first and blue second, so blue on top means flipped. No orientation
    // block and a y byte of 0 both flip; a y byte of 2 keeps red on top.
    const SCase cases[] = {{"plain.mox", -1, qRgba(0, 0, 255, 255)},
                           {"zero.mox", 0, qRgba(0, 0, 255, 255)},
                           {"up.mox", 2, qRgba(255, 0, 0, 255)}};
    for (const SCase& c : cases)
    {
        WriteBytes(dir.File(c.name), TwoRowMox(c.orientation));
        const QIcon icon = tree->GetImageIcon(c.name);
        ASSERT_FALSE(icon.availableSizes().isEmpty()) << c.name;
        // The pixmap is asked for at the icon's own size, so no scaling blends the two rows before
        // the top pixel is read.
        const QImage image = icon.pixmap(icon.availableSizes().front()).toImage();
        ASSERT_EQ(image.size(), QSize(1, 2)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.top) << c.name;
    }
}

TEST_F(ContainerTreeTest, DoubleClickOpensWhatTheItemStandsFor)
{
    Open();
    struct SCase
    {
        QTreeWidgetItem* item;
        Texts calls;
    };
    // A data row opens the dialog of the object it belongs to, while meshes, categories and an
    // empty selection open nothing.
    const std::vector<SCase> cases = {
        {tree->LightsItem()->child(1), {"OpenLightPropertiesDialog(1)"}},
        {tree->LightsItem()->child(0)->child(2), {"OpenLightPropertiesDialog(0)"}},
        {tree->CamerasItem()->child(0)->child(0), {"OpenCameraPropertiesDialog(0)"}},
        {Material(2), {"OpenMaterialPropertiesDialog(2)"}},
        {Material(0)->child(3), {"OpenMaterialPropertiesDialog(0)"}},
        {tree->MeshesItem()->child(1), {}},
        {tree->MeshesItem(), {}},
        {nullptr, {}},
    };
    for (const SCase& c : cases)
    {
        host.calls.clear();
        // Qt's default double-click toggles the expansion of an item with children, so the state
        // is noted first and compared afterwards.
        const bool expanded = c.item && c.item->isExpanded();
        DoubleClick(c.item);
        EXPECT_EQ(host.calls, c.calls) << (c.item ? c.item->text(0).toStdString() : "nothing selected");
        if (c.item)
        {
            EXPECT_EQ(c.item->isExpanded(), expanded) << "the tree's own double-click does not run";
        }
    }
    // The cases included a row of camera 0, which opened the dialog without making that camera
    // current; only the camera item itself does both.
    EXPECT_TRUE(host.treeSettings->cameraNumbers.empty());

    // A camera item makes its camera current, then opens its properties.
    host.calls.clear();
    DoubleClick(tree->CamerasItem()->child(0));
    EXPECT_EQ(host.treeSettings->cameraNumbers, std::vector<int>{0});
    EXPECT_EQ(host.calls, Texts{"OpenCameraPropertiesDialog(0)"});
}

TEST_F(ContainerTreeTest, DoubleClickOnAnEffectFileOpensItOrReportsItMissing)
{
    Open();
    const std::string missing = dir.File("missing.jex");
    scene->SetMaterialToUseEffectFile(1, missing, "Any");
    const std::string present = dir.File("present.jex");
    // One byte is enough, as only the existence of the file matters here: its path is expected to
    // go to the editor whatever it holds.
    WriteBytes(present, {'x'});
    scene->SetMaterialToUseEffectFile(2, present, "Any");
    tree->OnUpdate(eMaterial);

    // Rows written while the scene was opened and the effects were set are dropped, so the single
    // row expected below comes from the double-click.
    host.output.rows.clear();
    DoubleClick(Material(1)->child(0));
    ASSERT_EQ(host.output.rows.size(), 1u);
    EXPECT_EQ(host.output.rows[0].first, "Can't open file: " + missing + ".");
    EXPECT_EQ(host.output.rows[0].second, 0) << "an error row";
    EXPECT_TRUE(host.calls.empty());

    DoubleClick(Material(2)->child(0));
    EXPECT_EQ(host.calls, Texts{"OpenInEditor(" + present + ")"});
}

TEST_F(ContainerTreeTest, RightClickOffersTheMenuOfTheCurrentItemsKind)
{
    Open();
    scene->SetMaterialToUseEffectFile(1, dir.File("shiny.jex"), "Gloss");
    tree->OnUpdate(eMaterial);
    tree->resize(300, 600);
    tree->show();
    struct SCase
    {
        QTreeWidgetItem* item;
        Texts calls;
    };
    const std::vector<SCase> cases = {
        {tree->LightsItem()->child(0), {"objectContextMenu"}},
        {tree->CamerasItem()->child(0), {"objectContextMenu"}},
        {tree->MeshesItem()->child(2), {"objectContextMenu"}},
        {Material(0), {"materialContextMenu(" + Material(0)->text(0).toStdString() + ")"}},
        {Material(0)->child(0), {"textureContextMenu(brick.mox)"}},
        {Material(1)->child(0), {"jexContextMenu(shiny.jex (Gloss))"}},
        {Material(0)->child(2), {}},
        {tree->MaterialsItem(), {}},
    };
    for (const SCase& c : cases)
    {
        tree->setCurrentItem(c.item);
        host.calls.clear();
        // The release lands on the same spot for each case, so the menu can only depend on the
        // current item, not on what lies under the pointer.
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(host.calls, c.calls) << c.item->text(0).toStdString();
    }

    // An effect-file row of the other effect-file kind offers no menu.
    host.treeSettings->effectFileExt = "fx";
    tree->OnUpdate(eMaterial);
    // The extension setting decides the kind of effect row, and takes effect at the next material
    // update. The row is fetched again afterwards because the update may have replaced it.
    QTreeWidgetItem* fx = Material(1)->child(0);
    ASSERT_EQ(fx->type(), eMsfxFile);
    tree->setCurrentItem(fx);
    host.calls.clear();
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ContainerTreeTest, DeleteActsOnMaterialsOnlyAndArrowsDoNotMove)
{
    Open();
    tree->setCurrentItem(Material(0)->child(0));
    Key(Qt::Key_Delete);
    tree->setCurrentItem(Material(0)->child(1));
    Key(Qt::Key_Delete);
    EXPECT_TRUE(host.calls.empty()) << "texture and colour rows are not deleted";
    tree->setCurrentItem(Material(1));
    Key(Qt::Key_Delete);
    EXPECT_EQ(host.calls, Texts{"DeleteMaterial(1)"});
    // By default a tree view moves the current item on the Down key; here it must stay on material
    // 1.
    Key(Qt::Key_Down);
    EXPECT_EQ(tree->currentItem(), Material(1));
}

TEST_F(ContainerTreeTest, UniformRowsOpenAndDeleteOnlyStoredUserSemantics)
{
    Open();
    scene->SetMaterialToUseEffectFile(1, dir.File("shiny.jex"), "Gloss");
    tree->OnUpdate(eMaterial);
    // Without a renderer no uniform is described: rows as the renderer would list them.
    QTreeWidgetItem* effect = Material(1)->child(0);
    // Appends a row to the effect item with its semantic number under Qt::UserRole, where the tree
    // reads it. The item owns the row, so a rebuild that clears the item's children also deletes
    // it.
    auto addUniform = [&](const char* name, unsigned semantic)
    {
        auto* row = new QTreeWidgetItem(QStringList{QString::fromLatin1(name)}, eUniformData);
        row->setData(0, Qt::UserRole, semantic);
        effect->addChild(row);
        return row;
    };
    SGenericUniform value{};
    value.desc = {SGenericUniformDesc::eScalar, SGenericUniformDesc::eFloat, 1, 1};
    value.values[0].f = 0.5f;
    // The value is stored for material 1 under semantic 80, the number that the Wobble row
    // carries; this match is what makes the row editable.
    scene->SetClientData(1, 80, value);
    QTreeWidgetItem* stored = addUniform("Wobble", 80);
    DoubleClick(stored);
    EXPECT_EQ(host.calls, Texts{"OpenEditSemanticDialog(1, 80, Wobble, kind 0, 0.500000)"});
    // The pointer in stored is dangling from here on, since the rebuild deleted the row. That is
    // why a new one is added before the deletion is tested.
    EXPECT_EQ(effect->childCount(), 0) << "the materials were rebuilt after the dialog";

    host.calls.clear();
    // No client data was set for semantic 3, so neither the double-click nor the Delete key may
    // reach the shell.
    QTreeWidgetItem* plain = addUniform("World", 3);
    DoubleClick(plain);
    // Delete works on the current item, so it is set explicitly and not left to the selection made
    // by DoubleClick.
    tree->setCurrentItem(plain);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(host.calls.empty()) << "a uniform without a stored value opens and deletes nothing";

    stored = addUniform("Wobble", 80);
    tree->setCurrentItem(stored);
    Key(Qt::Key_Delete);
    // The semantic comes first and the material second here, the reverse of the order in the
    // dialog call above.
    EXPECT_EQ(host.calls, Texts{"DeleteUserSemantic(80, 1)"});
}

TEST_F(ContainerTreeTest, TheMouseEnteringRebuildsTheMaterials)
{
    Open();
    QTreeWidgetItem* opacity = Material(0)->child(1);
    scene->SetMaterialOpacity(0, 0.5f);
    // The scene changed without the tree being told; updating the lights must leave the material
    // row stale, so that the refresh below can only come from the Enter event.
    tree->OnUpdate(eLight);
    EXPECT_EQ(opacity->text(0), QStringLiteral("Opacity = 1"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tree.get(), &enter);
    EXPECT_EQ(opacity->text(0), QStringLiteral("Opacity = 0.5"));
}

TEST_F(ContainerTreeTest, TheTreeDumpNamesKindsAndDepths)
{
    Open();
    const std::vector<std::string> lines = DumpTree(tree.get());
    ASSERT_GT(lines.size(), 10u);
    // Each level of depth adds one dash before the bar: none for a category, one for a light, two
    // for its rows.
    EXPECT_EQ(lines[0], "|[eCategory] Lights");
    EXPECT_EQ(lines[1], "-|[eLight] Light 0");
    EXPECT_EQ(lines[2], "--|[eLightData] Colour = (1, 1, 1)");
    EXPECT_EQ(lines.size(), treetest::AllItems(*tree).size());
    EXPECT_EQ(lines.back(), "|[eCategory] Dependency Chain");
}

TEST_F(ContainerTreeTest, CrossHighlightingMatchesNodesAndObjects)
{
    Open();
    // Light 1 is placed by node 5 (four mesh nodes, then the lights' nodes).
    tree->highlightItems({KIVObject{eLight, 5}, KIVObject{eMaterial, 2}, KIVObject{eMesh, 3}});
    std::vector<std::string> selected;
    for (QTreeWidgetItem* item : treetest::AllItems(*tree))
    {
        // Categories are left out so that the list holds just the object items. It comes out in
        // tree order, lights before materials before meshes, whatever order the highlight was
        // given in.
        if (item->isSelected() && item->type() != eCategory)
            selected.push_back(item->text(0).toStdString());
    }
    EXPECT_EQ(selected, (Texts{"Light 1", "Material2", "Mesh 3"}));
    EXPECT_TRUE(Material(2)->isExpanded()) << "a highlighted material opens";
    EXPECT_FALSE(Material(0)->isExpanded());

    // A light number that names no light node is taken as the light itself.
    tree->highlightItems({KIVObject{eLight, 0}});
    // Node 0 is a mesh node, so the number cannot name a light's node and falls back to light 0.
    EXPECT_TRUE(tree->LightsItem()->child(0)->isSelected());

    tree->setCurrentItem(tree->LightsItem());
    tree->showSelectedItemReferences();
    ASSERT_EQ(host.highlightedInScene.size(), 2);
    // A light category refers to all its lights, here two. They are reported by light number, 0
    // and 1, not by the numbers of their nodes, 4 and 5.
    EXPECT_EQ(host.highlightedInScene[0].itemIndex, 0);
    EXPECT_EQ(host.highlightedInScene[1].itemIndex, 1);
    EXPECT_EQ(host.highlightedInScene[1].itemKind, eLight);
}

TEST_F(ContainerTreeTest, WithoutASceneTheTreeIsEmpty)
{
    Open();
    // Only the host's pointer is cleared; the fixture still owns the scene, so it can be handed
    // back below.
    host.scene = nullptr;
    // Even an update of a single category has to empty the whole tree when there is no scene, and
    // the category accessors then return null.
    tree->OnUpdate(eMaterial);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->MaterialsItem(), nullptr);
    host.scene = scene.get();
    tree->OnUpdate();
    EXPECT_EQ(ChildTexts(tree->MaterialsItem()).size(), 3u);
}

TEST(TreePanelFormatTest, NumbersAndKindNames)
{
    // Numbers keep six significant digits and drop trailing zeros: 0.1234567 becomes 0.123457. The
    // next two cases check that 100000 and 0.000125 do not switch to an exponent.
    EXPECT_EQ(MakeQString(MOXTVec3(0.5f, 1.0f, 0.1234567f)), QStringLiteral("(0.5, 1, 0.123457)"));
    EXPECT_EQ(MakeQString(MOXTVec3(1.0f, 0.25f, 100000.0f)), QStringLiteral("(1, 0.25, 100000)"));
    EXPECT_EQ(MakeQString(MOXTVec3(0.5f, 2.0f, 0.000125f)), QStringLiteral("(0.5, 2, 0.000125)"));
    // The unknown kinds probe both ends and a gap: 999 lies just below eLight, 1018 just above
    // eNode, and 1014 between named values, so a plain range check would not do.
    const std::pair<int, const char*> kinds[] = {
        {1014, "Unknown"}, {999, "Unknown"}, {1018, "Unknown"}, {1016, "eCategory"}, {1000, "eLight"}, {1017, "eNode"}};
    for (const auto& [kind, name] : kinds)
        EXPECT_STREQ(EnumToText(kind).c_str(), name) << kind;
}

TEST(TreePanelFormatTest, UniformIconsForTheShapesTheEditorsHandle)
{
    struct SCase
    {
        SGenericUniformDesc desc;
        bool placeholder;
    };
    // Neighbouring cases differ in one field: the first two in the component type, 2 against 3,
    // and the next two in the rows, 3 against 5. Either change alone is enough to lose the icon.
    const SCase cases[] = {
        {{0, 2, 1, 1}, true},  {{0, 3, 1, 1}, false}, {{1, 2, 3, 1}, true}, {{1, 2, 5, 1}, false},
        {{2, 2, 4, 4}, true},  {{3, 2, 1, 1}, true},  {{4, 2, 4, 1}, true}, {{6, 6, 0, 0}, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(UniformIconLookup(c.desc).isNull(), !c.placeholder) << c.desc.kind << "/" << c.desc.rows;
}
} // namespace
